#pragma once

#include "AppExtention/ProjectFileCopy.h"
#include "AppExtention/SkippedFiles.h"

#include <archive/Object.h>
#include <archive/Value.h>
#include <threads/Guarded.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <memory>
#include <vector>

class MediaItem;
class PhotoItem;
class SlideshowItem;
class VCMovie;

// A photo slideshow, one imported source of the project: the photos in showing order, the
// template and timing (SlideshowItem) and the background music (MediaItem). The project
// model keeps it as a source section's imageSource; production presents it as a movie of
// slideshowDuration seconds with audioVcMovies as its music.
//
// Timing guards: a non-finite or non-positive ratio (a template without "FirstRatio", or a
// per-photo time of 0 divided into the template's) counts as 1, and a non-finite or
// non-positive per-photo time makes an empty slideshow of length 0, so no reader divides
// by zero.
//
// Threads: the lists are Guarded values handed out as copies; the photos,
// the music and the timing lock their own fields.
class RenderItem : public Platform::Object
{
public:
    using PhotoList = std::vector<std::shared_ptr<PhotoItem>>;
    using MusicList = std::vector<std::shared_ptr<MediaItem>>;

    // No photos, no music, the standard ratio kept, and the timing of the default template
    // (RenderController::defaultInformation) when the template library has it.
    RenderItem();
    ~RenderItem() override;

    // A new slideshow of the readable photos; *refused (when given) lists every path left
    // out, with the reason.
    static std::shared_ptr<RenderItem> renderItemWithPhotoPaths(
        const QStringList &paths, SkippedFiles::List *refused = nullptr);
    // Appends a photo for every path that gives one, in order; returns the paths left out
    // with why: unreadable pictures and photos whose working copy cannot be written.
    SkippedFiles::List addPhotoPaths(const QStringList &paths);
    // The same for file URLs (a drop's, a panel's): each local file's path; a URL that names
    // no local file is left out (by its text, "not a local file") rather than read as a path.
    static std::shared_ptr<RenderItem> renderItemWithPhotoURLs(
        const QList<QUrl> &urls, SkippedFiles::List *refused = nullptr);
    SkippedFiles::List addPhotoURLs(const QList<QUrl> &urls);
    // Appends the photos, each given the slideshow's bKeepStandardRatio (as setMtAryPhotoItems
    // does).
    void addPhotoItems(const PhotoList &items);
    void slideshowMergeFrom(const Platform::ValueMap &information);

    // The photos as shown: one photo is shown twice.
    PhotoList slideshowPhotoItems() const;
    // Seconds: the first photo lasts the first ratio times the per-photo time, the last the
    // last ratio times it, every other the per-photo time; 0 without photos; at most 100
    // hours.
    double slideshowDuration() const;
    double slideshowMetaDuration() const;
    // Per-photo time over the template's natural time: the speed of its time line.
    double slideshowMetaRatio() const;
    double slideshowFirstRatio() const;
    double slideshowLastRatio() const;
    QString slideshowName() const;
    // The music laid out over slideshowDuration.
    std::vector<std::shared_ptr<VCMovie>> audioVcMovies() const;

    // The music into folder/"slideshow-audio", then the photos into folder/"slideshow-photo";
    // stops at the first copy that fails and returns it. With missing, a file that is gone
    // is skipped and its entry added there.
    ProjectFileCopy::Result saveSourceAtPath(const QString &folder, QStringList *missing = nullptr);
    void loadSourceAtPath(const QString &folder);
    // The package entries the slideshow's copies take, relative to the package.
    QStringList packageEntries() const;

    bool bKeepStandardRatio() const { return m_keepStandardRatio; }
    // Also sets the flag on every photo.
    void setBKeepStandardRatio(bool keep);
    MusicList audioItems() const;
    void setAudioItems(MusicList items);
    std::shared_ptr<SlideshowItem> oSlideshowItem() const;
    void setOSlideshowItem(std::shared_ptr<SlideshowItem> item);
    PhotoList mtAryPhotoItems() const;
    void setMtAryPhotoItems(PhotoList items);

    // Keys "RI_SlideshowItem", "RI_PhotoItems", "RI_KeepStandardRatio", "audioItems";
    // missing keys decode as null, an empty list and false.
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    std::atomic<bool> m_keepStandardRatio { true };
    Platform::Guarded<MusicList> m_audioItems;
    Platform::Guarded<std::shared_ptr<SlideshowItem>> m_slideshowItem;
    Platform::Guarded<PhotoList> m_photoItems;
};
