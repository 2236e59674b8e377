#pragma once

#include <archive/Value.h>
#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QImage>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DVDFileSource;
class DVDPageItem;
class DVDResource;
class DVDTitleData;
class MediaDataView;
class MediaSectionItem;
class PlayableMovie;
class VCMovie;

// One clip of the content list: a title-level clip of a DVDTitleData, a merged clip that
// holds chapters, or a chapter of a merged clip. It owns its clip movie with the user's
// edits (never archived: the edits are saved in movieAttributes and applied again to a
// movie rebuilt from the source on load), its source range, label and thumbnail. The links
// up the tree (superTitleData, superMediaData) are non-owning, and so is its range's link
// back to it (MediaSectionItem::associatedMedia): once the clip is gone the range's link
// reads empty, unless a copy that took the range over has set it since.
class MediaData : public CodingBase
{
public:
    using MediaList = std::vector<std::shared_ptr<MediaData>>;
    using MovieList = std::vector<std::shared_ptr<VCMovie>>;

    MediaData();
    ~MediaData() override;

    // The clip of a range: MediaSectionItem::createMediaData.
    // A new clip with s's label, pictures, flags and links, the same clip movie (the copy
    // shares the edits) and its saved edits and audio track, and a new list of the same
    // chapters. Without chapters the range moves to the copy. Not copied: isTitle, menuItem,
    // mediaDataView. Null for null.
    static std::shared_ptr<MediaData> copyMediaFromMedia(const std::shared_ptr<MediaData> &s);
    // Makes every chapter of the merged clip a chapter of it (flushSuperMediaData).
    static void copyMediaEditEndWithMedia(const std::shared_ptr<MediaData> &merged);

    // The pieces to play and author: one per kept range (or one over the range without
    // trims), placed in the source by the range's start; they share the clip's movie.
    // Empty without a clip movie.
    MovieList segmentMovies() const;
    // The clip's preview picture (VCMovie::previewThumbnail); null without one.
    static QImage thumbnailForVcMovie(const std::shared_ptr<VCMovie> &clip);
    // That of a clip over the whole movie.
    static QImage thumbnailForMovie(const std::shared_ptr<PlayableMovie> &movie);
    // The picture a clip without a thumbnail shows ("DefaultImage"): 160 x 90, dark grey.
    static QImage defaultImage();

    // Gives the movie the audio track of audioTreamTag: that stream alone for a stream
    // index the movie has; 99 (all tracks) and an index it lacks keep the fresh movie's
    // choice.
    void applyAudioTreamTag();

    // Makes this a title-level clip of the title; hasSubMedia and the chapters stay.
    void flushSuperTitleData(const std::shared_ptr<DVDTitleData> &title);
    // Makes this a chapter of the merged clip; its own chapter list is emptied.
    void flushSuperMediaData(const std::shared_ptr<MediaData> &merged);

    // vcmovie = a fresh clip of the range's source (null without a range), sized by the
    // disc root given, or by the open project's when none is.
    void loadVCMovie(const std::shared_ptr<DVDResource> &dvd = nullptr);
    // loadVCMovie, then updateMovieAttributesToMovie and applyAudioTreamTag.
    void loadVCMovieFromProject(const std::shared_ptr<DVDResource> &dvd = nullptr);
    // A chapter imported over its file's one movie gets a movie of its own (loaded from the
    // project) while a sibling chapter still plays from the same one: the picture settings
    // live on the movie, so an edit would reach the siblings. True when it did.
    bool takeOwnMovieIfShared(const std::shared_ptr<DVDResource> &dvd = nullptr);
    // movieAttributes read afresh from the clip; unchanged while the clip has no movie.
    void newMediaEditDic();
    // The subtitle file of the saved edits; null without one.
    std::shared_ptr<DVDFileSource> subtitleFileSource() const;
    void updateMovieAttributesToMovie();
    static const QStringList &movieAttributesKeys();
    static const QStringList &vcmovieAttributesKeys();

    std::shared_ptr<PlayableMovie> ffmovie() const;

    std::shared_ptr<DVDTitleData> superTitleData() const { return m_superTitleData.get().lock(); }
    void setSuperTitleData(const std::shared_ptr<DVDTitleData> &title)
    {
        m_superTitleData.set(title);
    }
    bool isImageData() const { return m_isImageData; }
    void setIsImageData(bool v) { m_isImageData = v; }
    double imageDataDuration() const { return m_imageDataDuration; } // seconds
    void setImageDataDuration(double seconds) { m_imageDataDuration = seconds; }
    // The imported file's path as imported; empty for a photo clip.
    QString path() const { return m_path.get(); }
    void setPath(const QString &path) { m_path.set(path); }
    QString name() const { return m_name.get(); }
    void setName(const QString &name) { m_name.set(name); }
    QImage previewImage() const { return m_previewImage.get(); }
    void setPreviewImage(const QImage &image) { m_previewImage.set(image); }
    // A chapter made with its file's picture decodes its own when first shown: the first
    // call after setPreviewPending(true) decodes it on a worker thread, sets previewImage
    // and the clip's thumbnail, then runs shown on the main thread; later calls do nothing.
    bool previewPending() const { return m_previewPending; }
    void setPreviewPending(bool pending) { m_previewPending = pending; }
    void decodePendingPreview(std::function<void()> shown);
    std::shared_ptr<VCMovie> vcmovie() const { return m_vcmovie.get(); }
    void setVcmovie(std::shared_ptr<VCMovie> clip) { m_vcmovie.set(std::move(clip)); }
    std::optional<Platform::ValueMap> movieAttributes() const { return m_movieAttributes.get(); }
    void setMovieAttributes(std::optional<Platform::ValueMap> attributes)
    {
        m_movieAttributes.set(std::move(attributes));
    }
    std::shared_ptr<MediaSectionItem> sectionItem() const { return m_sectionItem.get(); }
    void setSectionItem(std::shared_ptr<MediaSectionItem> range)
    {
        m_sectionItem.set(std::move(range));
    }
    // The row in the content list; not archived.
    std::shared_ptr<MediaDataView> mediaDataView() const { return m_mediaDataView.get(); }
    void setMediaDataView(std::shared_ptr<MediaDataView> view)
    {
        m_mediaDataView.set(std::move(view));
    }
    bool hasSubMedia() const { return m_hasSubMedia; }
    void setHasSubMedia(bool v) { m_hasSubMedia = v; }
    MediaList subMediaArray() const { return m_subMediaArray.get(); }
    // Null entries are dropped.
    void setSubMediaArray(MediaList chapters);
    bool isSubMedia() const { return m_isSubMedia; }
    void setIsSubMedia(bool v) { m_isSubMedia = v; }
    std::shared_ptr<MediaData> superMediaData() const { return m_superMediaData.get().lock(); }
    void setSuperMediaData(const std::shared_ptr<MediaData> &merged)
    {
        m_superMediaData.set(merged);
    }
    // A stream index, or 99 for all tracks.
    int64_t audioTreamTag() const { return m_audioTreamTag; }
    void setAudioTreamTag(int64_t tag) { m_audioTreamTag = tag; }
    bool isTitle() const { return m_isTitle; }
    void setIsTitle(bool v) { m_isTitle = v; }
    std::shared_ptr<DVDPageItem> menuItem() const { return m_menuItem.get(); }
    void setMenuItem(std::shared_ptr<DVDPageItem> item) { m_menuItem.set(std::move(item)); }

    const Platform::KeyValueTable &keyValueTable() const override;
    // "superTitleData", "isImageData", "imageDataDuration", "path", "name", "previewImage",
    // "sectionItem", "hasSubMedia", "subMediaArray", "isSubMedia", "superMediaData",
    // "isTitle", "menuItem", "movieAttributes", "audioTreamTag".
    QStringList allCoderKeys() const override;
    std::vector<Platform::ObjectPtr> ownedObjects() const override;
    void releaseOwned() override;
    // Saves the clip's edits into movieAttributes first.
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    // Checks the chapter count and the saved edits, then makes itself its range's clip.
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    Platform::Guarded<std::weak_ptr<DVDTitleData>> m_superTitleData;
    std::atomic<bool> m_isImageData { false };
    std::atomic<double> m_imageDataDuration { 0 };
    Platform::Guarded<QString> m_path;
    Platform::Guarded<QString> m_name;
    Platform::Guarded<QImage> m_previewImage;
    Platform::Guarded<std::shared_ptr<VCMovie>> m_vcmovie;
    mutable Platform::Guarded<std::optional<Platform::ValueMap>> m_movieAttributes;
    Platform::Guarded<std::shared_ptr<MediaSectionItem>> m_sectionItem;
    Platform::Guarded<std::shared_ptr<MediaDataView>> m_mediaDataView;
    std::atomic<bool> m_hasSubMedia { false };
    Platform::Guarded<MediaList> m_subMediaArray;
    std::atomic<bool> m_isSubMedia { false };
    Platform::Guarded<std::weak_ptr<MediaData>> m_superMediaData;
    std::atomic<int64_t> m_audioTreamTag { 99 };
    std::atomic<bool> m_isTitle { false };
    std::atomic<bool> m_previewPending { false };
    Platform::Guarded<std::shared_ptr<DVDPageItem>> m_menuItem;
};
