#pragma once

#include "AppExtention/ProjectFileCopy.h"

#include <archive/Object.h>
#include <archive/Value.h>
#include <threads/Guarded.h>

#include <QImage>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class PlayableMovie;
class VCMovie;

// One music clip of a slideshow: a sound (or video) file with its own trim range and
// fades, kept in a RenderItem's audioItems in playing order. The project save copies the
// file into the package's "slideshow-audio" under itemPathName ("item-", the SHA-256 digest
// of the chosen file's path, ".", its file name); opening a project points path there.
//
// Threads: the fields are guarded; the decoded movie is opened on first use under the
// item's own lock, so callers on several threads share one.
class MediaItem : public Platform::Object
{
public:
    using ItemList = std::vector<std::shared_ptr<MediaItem>>;

    MediaItem();
    ~MediaItem() override;

    // The file as a clip of its whole length without fades; null when it cannot be opened
    // or lasts 0.2 s or less.
    static std::shared_ptr<MediaItem> itemWithPath(const QString &path);
    // itemWithPath, then name, itemPathName, fades and trims from the attributes.
    static std::shared_ptr<MediaItem> itemWithPath(
        const QString &path, const Platform::ValueMap &attributes);
    static QString shaString(const QString &string);

    // "name", "itemPathName" (each left out when empty) and "fadeIn", "fadeOut",
    // "trimStart", "trimStop" (microseconds).
    Platform::ValueMap itemAttributes() const;

    // Copies the file into the folder (the package's "slideshow-audio") as itemPathName;
    // an existing copy that is not the same file is replaced.
    ProjectFileCopy::Result saveSourceAtPath(const QString &folder);
    // path = folder/itemPathName.
    void loadSourceAtPath(const QString &folder);

    QString itemName() const { return name(); }
    // The clip; opens path on first use and hands the decoded movie to the stored clip,
    // which keeps its trims and fades. Never null.
    std::shared_ptr<VCMovie> getVcMovie();
    // The clip's trimmed length, seconds.
    double length() const;
    // The movie's picture at min(5.5 s, half its length), at its video size fitted into
    // 480 x 320; null when it has none.
    static QImage thumbnailForMovie(const std::shared_ptr<PlayableMovie> &movie);
    // The segments that play the music for duration microseconds: the list repeated from
    // its first item, clips under 0.5 s skipped, the last piece cut to the time left and
    // faded out over at least 1 s, a final piece of 0.1 s or less dropped.
    static std::vector<std::shared_ptr<VCMovie>> getVcMovies(
        const ItemList &items, int64_t duration);

    QString path() const { return m_path.get(); }
    void setPath(const QString &path) { m_path.set(path); }
    QString name() const { return m_name.get(); }
    void setName(const QString &name) { m_name.set(name); }
    QImage image() const { return m_image.get(); }
    void setImage(const QImage &image) { m_image.set(image); }
    QString itemPathName() const { return m_itemPathName.get(); }
    void setItemPathName(const QString &name) { m_itemPathName.set(name); }
    std::shared_ptr<VCMovie> vcmovie() const { return m_vcmovie.get(); }
    void setVcmovie(std::shared_ptr<VCMovie> clip) { m_vcmovie.set(std::move(clip)); }

    // One key, "attrs", holding itemAttributes. An itemPathName that is not one a project
    // makes fails the coder: it is joined to a package folder.
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    void applyAttributes(const Platform::ValueMap &attributes);

    std::mutex m_openMutex; // one opening of the decoded movie at a time
    Platform::Guarded<QString> m_path;
    Platform::Guarded<QString> m_name;
    Platform::Guarded<QImage> m_image;
    Platform::Guarded<QString> m_itemPathName;
    Platform::Guarded<std::shared_ptr<VCMovie>> m_vcmovie;
};
