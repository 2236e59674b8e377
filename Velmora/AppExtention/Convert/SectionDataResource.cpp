/*
 * Turns a file path or a photo list into a source and builds from it a clip, a range over its
 * whole length and the media data an import returns. The steps nest: createMediaDataWithResource
 * asks the source for a range, and the range is measured on a clip made for that purpose and then
 * dropped. File source, image source and ranges sit in separate guarded fields. The key table, the
 * key list and the archive hooks at the end name the same three.
 */
#include "AppExtention/Convert/SectionDataResource.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDFileSource.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/DataResource.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/MediaSectionItem.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "slideshow/RenderItem.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>
#include <core/LMFFTypes.h>
#include <image/LMZoomType.h>
#include <source/LMMediaSource.h>
#include <timeline/LMFFMovie.h>

#include <algorithm>

// The call runs during static initialization; the constant only gives it a place to run.
static const bool registered = Platform::ClassRegistry::add<SectionDataResource>(
    QStringLiteral("SectionDataResource"), QStringLiteral("CodingBase"));

namespace {

Platform::Guarded<SectionDataResource::SlideshowMovieMaker> &slideshowMovieMaker()
{
    // Built on first use, so a maker registered from another file's static initializer finds it
    // ready whatever the initialization order.
    static Platform::Guarded<SectionDataResource::SlideshowMovieMaker> maker;
    return maker;
}

} // namespace

SectionDataResource::SectionDataResource() = default;

SectionDataResource::~SectionDataResource() = default;

std::shared_ptr<SectionDataResource> SectionDataResource::resourceWithPath(const QString &path)
{
    auto source = std::make_shared<SectionDataResource>();
    source->setFileSource(DVDFileSource::sourceWithPath(path));
    return source;
}

std::shared_ptr<SectionDataResource> SectionDataResource::resourceWithImagePaths(
    const QStringList &paths, SkippedFiles::List *refused)
{
    auto source = std::make_shared<SectionDataResource>();
    source->setImageSource(RenderItem::renderItemWithPhotoPaths(paths, refused));
    return source;
}

std::shared_ptr<VCMovie> SectionDataResource::createVcmovieWithSectionDataSource(
    const std::shared_ptr<SectionDataResource> &source)
{
    return createVcmovieWithSectionDataSource(source, ControllerFunction::appDelegate().dvd());
}

std::shared_ptr<VCMovie> SectionDataResource::createVcmovieWithSectionDataSource(
    const std::shared_ptr<SectionDataResource> &source, const std::shared_ptr<DVDResource> &dvd)
{
    if (!source)
        return {};
    std::shared_ptr<VCMovie> clip;
    // A source that has both kinds counts as a file; the photos are looked at only when there is
    // no file source.
    if (const auto file = source->fileSource()) {
        clip = VCMovie::movieWithSource(LMMediaSource::mediaWithPath(file->path()));
        const auto movie = clip ? clip->movie() : nullptr;
        // The movie test comes first because it also covers a null clip, which hasVideo would
        // otherwise be called on. A length of exactly 0.1 s is refused.
        if (!movie || !clip->hasVideo() || lm_ff_time_to_double(movie->duration()) <= 0.1)
            return {};
        if (const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(movie))
            decoded->setZoomType(LMZoomType::AspectFit);
    } else if (const auto slideshow = source->imageSource()) {
        clip = std::make_shared<VCMovie>();
        // The maker is called through a local copy, so registering another one meanwhile does not
        // replace it halfway.
        const SlideshowMovieMaker maker = slideshowMovieMaker().get();
        const auto movie = maker ? maker(slideshow) : nullptr;
        clip->setMovie(movie);
        clip->setTrimStart(0);
        // Without a movie the slideshow's seconds are scaled to time units and the fraction is cut
        // off: with 1,000,000 units a second, 2.5 s gives 2,500,000.
        clip->setTrimStop(movie ? movie->duration()
                                : int64_t(slideshow->slideshowDuration() * lm_default_time_base()));
    } else {
        return {};
    }
    // Without a disc root the clip is returned with its output size untouched.
    if (dvd)
        dvd->changeVideoOutputSizeWithVCMovie(clip);
    return clip;
}

std::shared_ptr<MediaSectionItem> SectionDataResource::createMediaSectionItem()
{
    // The object must already be held by a shared_ptr, as the two factory methods make it.
    const auto self = std::static_pointer_cast<SectionDataResource>(shared_from_this());
    // This clip serves only to check that the source is usable and to read its length; the range
    // keeps the source, not the clip.
    const auto clip = createVcmovieWithSectionDataSource(self);
    if (!clip)
        return {};
    auto range = std::make_shared<MediaSectionItem>();
    range->setSuperResource(self);
    range->setStartTimeInMedia(0);
    // A photo-set clip may have no movie; its trimStop then carries the slideshow's length.
    range->setEndTimeInMedia(clip->movie() ? clip->movie()->duration() : clip->trimStop());
    return range;
}

std::shared_ptr<MediaData> SectionDataResource::createMediaDataWithResource(
    const std::shared_ptr<SectionDataResource> &source, const ProjectRoots::Snapshot &roots)
{
    // One given root is enough to use the caller's pair, and the other then stays null: with only
    // dvd given, the source joins no content root.
    const ProjectRoots::Snapshot project
        = roots.dvd || roots.dateResource ? roots : ControllerFunction::appDelegate().snapshot();
    const auto range = source ? source->createMediaSectionItem() : nullptr;
    const auto media = range ? range->createMediaData(project.dvd) : nullptr;
    if (!media)
        return {};
    // The range goes in first, so the source already holds it when the content root receives the
    // source.
    source->addMediaSectionItem(range);
    if (project.dateResource)
        project.dateResource->addSectionDataResourceToArray(source);
    return media;
}

void SectionDataResource::setSlideshowMovieMaker(SlideshowMovieMaker maker)
{
    // Affects clips made from now on. An empty maker puts photo-set clips back to having no movie.
    slideshowMovieMaker().set(std::move(maker));
}

void SectionDataResource::setMediaSectionArray(RangeList ranges)
{
    // Erased before the list is stored, so readers do not meet null entries.
    std::erase(ranges, nullptr);
    m_ranges.set(std::move(ranges));
}

void SectionDataResource::addMediaSectionItem(const std::shared_ptr<MediaSectionItem> &range)
{
    if (!range)
        return;
    // Changed in place in one step: a separate get, push and set could lose a range another thread
    // added in between. Adding the same range twice lists it twice.
    m_ranges.modify([&](RangeList &ranges) { ranges.push_back(range); });
}

void SectionDataResource::removeMediaSectionItem(const std::shared_ptr<MediaSectionItem> &range)
{
    // Compares pointers, not times, and removes every entry for this object; a range that is not
    // listed changes nothing.
    m_ranges.modify([&](RangeList &ranges) { std::erase(ranges, range); });
}

const Platform::KeyValueTable &SectionDataResource::keyValueTable() const
{
    using S = SectionDataResource;
    // Built once, starting from a copy of the base class's table so that its properties stay
    // reachable. The names here have to stay in step with allCoderKeys.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<S>(QStringLiteral("mediaSectionArray"), &S::mediaSectionArray,
                  &S::setMediaSectionArray)
              .property<S>(QStringLiteral("fileSource"), &S::fileSource, &S::setFileSource)
              .property<S>(QStringLiteral("imageSource"), &S::imageSource, &S::setImageSource);
    return table;
}

QStringList SectionDataResource::allCoderKeys() const
{
    return { QStringLiteral("mediaSectionArray"), QStringLiteral("fileSource"),
        QStringLiteral("imageSource") };
}

void SectionDataResource::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    // The check follows the base's reading because it takes the size of the list as it then
    // stands; a coder that has already failed is not checked further.
    if (!coder.failed())
        ArchivedValues::checkListCount(
            coder, QStringLiteral("mediaSectionArray"), mediaSectionArray().size());
}

std::vector<Platform::ObjectPtr> SectionDataResource::ownedObjects() const
{
    // Each field is read through its own guard, so the three are not one common snapshot.
    std::vector<Platform::ObjectPtr> owned;
    addOwned(owned, mediaSectionArray());
    addOwned(owned, fileSource());
    addOwned(owned, imageSource());
    return owned;
}
