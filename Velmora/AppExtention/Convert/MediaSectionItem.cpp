/*
 * Turns a time range of an imported source into a clip of the content list, and archives the
 * range. createMediaData opens a new movie for the source and passes it to
 * createMediaDataWithClip, which checks it, links clip and range to each other, and fills in the
 * label and picture. The range keeps just a weak link to its source, so a clip can be made only
 * while something else holds that source.
 */
#include "AppExtention/Convert/MediaSectionItem.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDFileSource.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/SectionDataResource.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "slideshow/RenderItem.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>
#include <core/LMFFTypes.h>
#include <timeline/PlayableMovie.h>

#include <QFileInfo>

static const bool registered = Platform::ClassRegistry::add<MediaSectionItem>(
    QStringLiteral("MediaSectionItem"), QStringLiteral("CodingBase"));

MediaSectionItem::MediaSectionItem() = default;

MediaSectionItem::~MediaSectionItem() = default;

std::shared_ptr<MediaData> MediaSectionItem::createMediaData(
    const std::shared_ptr<DVDResource> &dvd)
{
    const auto source = superResource();
    // With the source gone the clip is null, and createMediaDataWithClip then returns null.
    const auto clip = source ? SectionDataResource::createVcmovieWithSectionDataSource(
                          source, dvd ? dvd : ControllerFunction::appDelegate().dvd())
                             : nullptr;
    return createMediaDataWithClip(clip, QImage());
}

std::shared_ptr<MediaData> MediaSectionItem::createMediaDataWithClip(
    const std::shared_ptr<VCMovie> &clip, const QImage &preview)
{
    const auto source = superResource();
    const auto movie = clip ? clip->movie() : nullptr;
    // The length tested is that of the whole movie, not of the range: a half-second range in a
    // ten-minute movie passes. A non-null movie also means a non-null clip, so hasVideo can be
    // called on it.
    if (!source || !movie || lm_ff_time_to_double(movie->duration()) < 1.0 || !clip->hasVideo())
        return {};
    auto media = std::make_shared<MediaData>();
    media->setVcmovie(clip);
    // The range must be set before segmentMovies is called below, which reads it to place the
    // piece; otherwise the picture would not be taken from the range's part of the source.
    // shared_from_this needs the range to be held by a shared_ptr already.
    media->setSectionItem(std::static_pointer_cast<MediaSectionItem>(shared_from_this()));
    setAssociatedMedia(media);
    if (const auto slideshow = source->imageSource()) {
        media->setIsImageData(true);
        media->setImageDataDuration(slideshow->slideshowDuration());
        media->setName(QStringLiteral("PhotoSlideshow"));
    } else {
        const auto file = source->fileSource();
        media->setPath(file ? file->path() : QString());
        // Drops the folder and the last suffix: "trip.day1.mp4" gives "trip.day1". Without a file
        // both path and name end up empty.
        media->setName(QFileInfo(media->path()).completeBaseName());
    }
    // Tries the given picture, then one decoded from the first piece, then the grey default, so
    // the clip and its row have something to show even if decoding fails.
    QImage picture = preview;
    if (picture.isNull()) {
        const MediaData::MovieList pieces = media->segmentMovies();
        picture = pieces.empty() ? QImage() : MediaData::thumbnailForVcMovie(pieces.front());
    }
    if (picture.isNull())
        picture = MediaData::defaultImage();
    media->setPreviewImage(picture);
    clip->setThumbnailNSImage(picture);
    return media;
}

const Platform::KeyValueTable &MediaSectionItem::keyValueTable() const
{
    using M = MediaSectionItem;
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<M>(
                  QStringLiteral("superResource"),
                  [](const M &m) { return std::weak_ptr<SectionDataResource>(m.superResource()); },
                  [](M &m, const std::weak_ptr<SectionDataResource> &v) {
                      m.setSuperResource(v.lock());
                  })
              .property<M>(
                  QStringLiteral("startTimeInMedia"), &M::startTimeInMedia, &M::setStartTimeInMedia)
              .property<M>(
                  QStringLiteral("endTimeInMedia"), &M::endTimeInMedia, &M::setEndTimeInMedia);
    return table;
}

// associatedMedia is not among the keys; MediaData::initWithCoder sets it again.
QStringList MediaSectionItem::allCoderKeys() const
{
    return { QStringLiteral("superResource"), QStringLiteral("startTimeInMedia"),
        QStringLiteral("endTimeInMedia") };
}

void MediaSectionItem::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    // The end time is checked only when loading worked and the start time passed.
    if (!coder.failed()
        && ArchivedValues::checkMediaTime(
            coder, QStringLiteral("startTimeInMedia"), startTimeInMedia()))
        ArchivedValues::checkMediaTime(coder, QStringLiteral("endTimeInMedia"), endTimeInMedia());
}
