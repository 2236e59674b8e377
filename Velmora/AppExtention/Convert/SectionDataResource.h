#pragma once

#include "AppExtention/Function/ProjectRoots.h"
#include "AppExtention/SkippedFiles.h"

#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class DVDFileSource;
class DVDResource;
class MediaData;
class MediaSectionItem;
class PlayableMovie;
class RenderItem;
class VCMovie;

// One imported source of the project: a video or audio file (fileSource) or a set of photos
// shown as a slideshow (imageSource), with the ranges the list and chapter editors cut
// from it. A source makes a fresh clip movie of itself on request; clips are rebuilt from
// their sources whenever a clip is made or a project is opened.
class SectionDataResource : public CodingBase
{
public:
    using RangeList = std::vector<std::shared_ptr<MediaSectionItem>>;
    // Makes the movie that plays a slideshow (production's ImageRenderVideo registers it when
    // the application library loads); null when none.
    using SlideshowMovieMaker
        = std::function<std::shared_ptr<PlayableMovie>(const std::shared_ptr<RenderItem> &)>;

    SectionDataResource();
    ~SectionDataResource() override;

    // A file source; nothing is opened yet.
    static std::shared_ptr<SectionDataResource> resourceWithPath(const QString &path);
    // A photo set of the readable photos; *refused (when given) lists the photos left out.
    static std::shared_ptr<SectionDataResource> resourceWithImagePaths(
        const QStringList &paths, SkippedFiles::List *refused = nullptr);

    // A fresh clip of the whole source, or null: a file is opened again and kept when it
    // has video and lasts more than 0.1 s (its zoom type set to 2); a photo set gets a clip
    // over the slideshow's movie from 0 to the slideshow's length. The disc root then gives
    // the clip the project's output size. The one-argument form reads the open project's
    // disc root through a snapshot (ControllerFunction::appDelegate), as import threads do.
    static std::shared_ptr<VCMovie> createVcmovieWithSectionDataSource(
        const std::shared_ptr<SectionDataResource> &source);
    static std::shared_ptr<VCMovie> createVcmovieWithSectionDataSource(
        const std::shared_ptr<SectionDataResource> &source,
        const std::shared_ptr<DVDResource> &dvd);
    // A new range over the whole source, not yet added to mediaSectionArray; null when the
    // source gives no clip.
    std::shared_ptr<MediaSectionItem> createMediaSectionItem();
    // The import of a source (what the list editor does with every file and photo set
    // taken in): a range over the whole source and the clip of it. The range joins the
    // source and the source the content root only once the clip is made, so a source that
    // gives a range but no clip (a video of 0.1 s to 1 s) leaves nothing behind to be
    // copied into every save. Null when there is no clip. Without roots given, those of the
    // open project (ControllerFunction::appDelegate).
    static std::shared_ptr<MediaData> createMediaDataWithResource(
        const std::shared_ptr<SectionDataResource> &source,
        const ProjectRoots::Snapshot &roots = {});

    // The slideshow movie of photo-set clips. Until one is registered a photo-set clip has
    // no movie and spans the slideshow's length.
    static void setSlideshowMovieMaker(SlideshowMovieMaker maker);

    std::shared_ptr<DVDFileSource> fileSource() const { return m_fileSource.get(); }
    void setFileSource(std::shared_ptr<DVDFileSource> source)
    {
        m_fileSource.set(std::move(source));
    }
    std::shared_ptr<RenderItem> imageSource() const { return m_imageSource.get(); }
    void setImageSource(std::shared_ptr<RenderItem> source)
    {
        m_imageSource.set(std::move(source));
    }
    RangeList mediaSectionArray() const { return m_ranges.get(); }
    // Null entries are dropped.
    void setMediaSectionArray(RangeList ranges);
    void addMediaSectionItem(const std::shared_ptr<MediaSectionItem> &range);
    void removeMediaSectionItem(const std::shared_ptr<MediaSectionItem> &range);

    const Platform::KeyValueTable &keyValueTable() const override;
    // "mediaSectionArray", "fileSource", "imageSource".
    QStringList allCoderKeys() const override;
    std::vector<Platform::ObjectPtr> ownedObjects() const override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    Platform::Guarded<std::shared_ptr<DVDFileSource>> m_fileSource;
    Platform::Guarded<std::shared_ptr<RenderItem>> m_imageSource;
    Platform::Guarded<RangeList> m_ranges;
};
