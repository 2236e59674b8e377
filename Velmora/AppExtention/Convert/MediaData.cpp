/*
 * Builds, loads, copies and archives the clips of the content list. A clip's movie comes from its
 * range's source through loadVCMovie, and the edits in movieAttributes and the audio track are
 * then put on that movie. Saving goes the other way: the edits are read back from the movie into
 * movieAttributes before the base class encodes the object. segmentMovies turns the clip and its
 * range into pieces placed in source time, and the preview pictures are made from the first of
 * these. Chapters can play from one common movie, which takeOwnMovieIfShared splits when a chapter
 * needs its own.
 */
#include "AppExtention/Convert/MediaData.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDFileSource.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/MediaDataView.h"
#include "AppExtention/Convert/MediaSectionItem.h"
#include "AppExtention/Convert/MovieAttributes.h"
#include "AppExtention/Convert/SectionDataResource.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>
#include <threads/MainThread.h>
#include <threads/SerialQueue.h>
#include <timeline/LMFFMovie.h>

#include <QColor>

#include <algorithm>
#include <set>

// Runs during static initialization, so the class is registered under this name without any call.
static const bool registered = Platform::ClassRegistry::add<MediaData>(
    QStringLiteral("MediaData"), QStringLiteral("CodingBase"));

// The edits start as an empty map rather than as no value, so a new clip already has a
// movieAttributes to test and hand on.
MediaData::MediaData()
    : m_movieAttributes(Platform::ValueMap())
{
}

MediaData::~MediaData()
{
    // The row may outlive the clip. Its weak link would read empty anyway, but setMedia is
    // virtual, so a derived row gets a call when its clip goes.
    if (const auto view = mediaDataView())
        view->setMedia(nullptr);
}

// Leaves the clip with one parent: the title is set and the link to a merged clip cleared, the
// reverse of flushSuperMediaData.
void MediaData::flushSuperTitleData(const std::shared_ptr<DVDTitleData> &title)
{
    setSuperTitleData(title);
    setIsSubMedia(false);
    setSuperMediaData(nullptr);
}

void MediaData::flushSuperMediaData(const std::shared_ptr<MediaData> &merged)
{
    setSuperTitleData(nullptr);
    setHasSubMedia(false);
    setIsSubMedia(true);
    setSubMediaArray({});
    setSuperMediaData(merged);
}

void MediaData::loadVCMovie(const std::shared_ptr<DVDResource> &dvd)
{
    const auto range = sectionItem();
    const auto source = range ? range->superResource() : nullptr;
    // Without a range, or once the source it points to is gone, the old clip movie is dropped
    // rather than kept.
    if (!source) {
        setVcmovie(nullptr);
        return;
    }
    setVcmovie(SectionDataResource::createVcmovieWithSectionDataSource(
        source, dvd ? dvd : ControllerFunction::appDelegate().dvd()));
}

void MediaData::loadVCMovieFromProject(const std::shared_ptr<DVDResource> &dvd)
{
    // This has to come first: the next two calls work on whatever vcmovie holds at that moment,
    // and the fresh clip carries none of the saved edits or the saved track.
    loadVCMovie(dvd);
    updateMovieAttributesToMovie();
    applyAudioTreamTag();
}

void MediaData::newMediaEditDic()
{
    if (auto attributes = MovieAttributes::attributesOfMovie(vcmovie(), movieAttributes()))
        setMovieAttributes(std::move(attributes));
}

std::shared_ptr<DVDFileSource> MediaData::subtitleFileSource() const
{
    return MovieAttributes::subtitleSource(movieAttributes());
}

// Selects one stream by index. With two audio streams, tag 1 selects the second, while 2 and the
// default 99 both fail the range test and return with the movie untouched. A movie that is not an
// LMFFMovie is left alone too.
void MediaData::applyAudioTreamTag()
{
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(ffmovie());
    const int64_t tag = audioTreamTag();
    if (!movie || tag < 0 || tag >= movie->audioStreams().size())
        return;
    movie->setSelectAudioStreams(std::set<int> { int(tag) });
}

// The chapters themselves are shared, not cloned, and their superMediaData still leads to s
// afterwards. copyMediaEditEndWithMedia on the copy points them at it.
std::shared_ptr<MediaData> MediaData::copyMediaFromMedia(const std::shared_ptr<MediaData> &s)
{
    if (!s)
        return {};
    auto copy = std::make_shared<MediaData>();
    copy->setIsImageData(s->isImageData());
    copy->setImageDataDuration(s->imageDataDuration());
    copy->setPath(s->path());
    copy->setName(s->name());
    copy->setPreviewImage(s->previewImage());
    copy->setVcmovie(s->vcmovie());
    copy->setSubMediaArray(s->subMediaArray());
    copy->setIsSubMedia(s->isSubMedia());
    copy->setHasSubMedia(s->hasSubMedia());
    copy->setSuperMediaData(s->superMediaData());
    copy->setSuperTitleData(s->superTitleData());
    // The saved edits and the track go with the clip: a clip whose source is missing has
    // no movie to read them from again, and the track is applied again on load.
    copy->setMovieAttributes(s->movieAttributes());
    copy->setAudioTreamTag(s->audioTreamTag());
    // Both clips hold the same range after this, but its associatedMedia can name just one, and
    // from here that is the copy. A clip with chapters passes no range on, so the copy's
    // sectionItem stays null.
    if (!s->hasSubMedia()) {
        const auto range = s->sectionItem();
        copy->setSectionItem(range);
        if (range)
            range->setAssociatedMedia(copy);
    }
    return copy;
}

void MediaData::copyMediaEditEndWithMedia(const std::shared_ptr<MediaData> &merged)
{
    if (!merged)
        return;
    // subMediaArray returns a copy of the list, so the loop is unaffected if the merged clip's own
    // list changes meanwhile. Entries need no null test because setSubMediaArray removes nulls.
    for (const auto &chapter : merged->subMediaArray())
        chapter->flushSuperMediaData(merged);
}

MediaData::MovieList MediaData::segmentMovies() const
{
    const auto clip = vcmovie();
    if (!clip)
        return {};
    MovieList pieces = clip->validVCMovies();
    const auto range = sectionItem();
    if (!range)
        return pieces;
    // Trims count from the start of the range, so its start is added to reach source time. With a
    // range starting at 60,000,000 microseconds, a piece from 5,000,000 to 10,000,000 becomes
    // 65,000,000 to 70,000,000.
    if (!clip->trimArray().empty()) {
        const int64_t offset = range->startTimeInMedia();
        for (const auto &piece : pieces) {
            piece->setTrimStart(piece->trimStart() + offset);
            piece->setTrimStop(piece->trimStop() + offset);
        }
    } else if (!pieces.empty()) {
        // Without trims the first piece takes the range's bounds as they are, replacing its own
        // times instead of shifting them.
        pieces.front()->setTrimStart(range->startTimeInMedia());
        pieces.front()->setTrimStop(range->endTimeInMedia());
    }
    return pieces;
}

void MediaData::decodePendingPreview(std::function<void()> shown)
{
    // The exchange reads and clears the flag in one step, so of several threads calling at once
    // just one queues the decoding.
    if (!m_previewPending.exchange(false))
        return;
    // One worker for every chapter: they share their file's movie, which decodes one
    // picture at a time anyway, and a list of chapters asks for many at once.
    static Platform::SerialQueue previews(QStringLiteral("chapter-previews"));
    // The queued job holds the clip weakly: a clip deleted before its turn is skipped instead of
    // being kept alive by the queue.
    const std::weak_ptr<MediaData> weak = std::static_pointer_cast<MediaData>(shared_from_this());
    previews.async([weak, shown = std::move(shown)] {
        const auto self = weak.lock();
        if (!self)
            return;
        const MovieList pieces = self->segmentMovies();
        const QImage picture = pieces.empty() ? QImage() : thumbnailForVcMovie(pieces.front());
        // A failed decode leaves the old picture in place and does not run shown. The flag is
        // already cleared, so another try needs setPreviewPending(true).
        if (picture.isNull())
            return;
        self->setPreviewImage(picture);
        if (const auto clip = self->vcmovie())
            clip->setThumbnail(picture);
        if (shown)
            Platform::MainThread::perform(shown, false);
    });
}

QImage MediaData::thumbnailForVcMovie(const std::shared_ptr<VCMovie> &clip)
{
    return clip ? clip->previewThumbnail() : QImage();
}

QImage MediaData::thumbnailForMovie(const std::shared_ptr<PlayableMovie> &movie)
{
    return thumbnailForVcMovie(VCMovie::movieWithFFmovie<VCMovie>(movie));
}

QImage MediaData::defaultImage()
{
    QImage image(160, 90, QImage::Format_RGB32);
    // A QImage made from a size has undefined pixels until it is filled.
    image.fill(QColor(48, 48, 48));
    return image;
}

// Compares movies by pointer and leaves this clip out of the search. If chapters A, B and C play
// from one movie and each calls this in turn, A and B load their own and C, now alone on it, keeps
// the first and gets false. The new movie receives the edits held in movieAttributes; they are not
// read from the old movie here.
bool MediaData::takeOwnMovieIfShared(const std::shared_ptr<DVDResource> &dvd)
{
    const auto movie = ffmovie();
    const auto merged = superMediaData();
    if (!movie || !merged || !sectionItem())
        return false;
    const MediaList siblings = merged->subMediaArray();
    const bool shared = std::any_of(siblings.begin(), siblings.end(),
        [&](const auto &sibling) { return sibling.get() != this && sibling->ffmovie() == movie; });
    if (!shared)
        return false;
    loadVCMovieFromProject(dvd);
    return true;
}

void MediaData::updateMovieAttributesToMovie()
{
    MovieAttributes::applyToMovie(movieAttributes(), vcmovie());
}

const QStringList &MediaData::movieAttributesKeys()
{
    return MovieAttributes::movieAttributesKeys();
}

const QStringList &MediaData::vcmovieAttributesKeys()
{
    return MovieAttributes::vcmovieAttributesKeys();
}

std::shared_ptr<PlayableMovie> MediaData::ffmovie() const
{
    const auto clip = vcmovie();
    return clip ? clip->movie() : nullptr;
}

void MediaData::setSubMediaArray(MediaList chapters)
{
    // Code that walks the chapters, such as takeOwnMovieIfShared, dereferences entries without a
    // test and relies on this.
    std::erase(chapters, nullptr);
    m_subMediaArray.set(std::move(chapters));
}

const Platform::KeyValueTable &MediaData::keyValueTable() const
{
    using M = MediaData;
    // Built once, on first use, on top of the base class's table. The two links up the tree pass
    // through as weak pointers, so reading them here takes no ownership of the parent; a link
    // whose target is gone is set to null.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<M>(
                  QStringLiteral("superTitleData"),
                  [](const M &m) { return std::weak_ptr<DVDTitleData>(m.superTitleData()); },
                  [](M &m, const std::weak_ptr<DVDTitleData> &v) { m.setSuperTitleData(v.lock()); })
              .property<M>(QStringLiteral("isImageData"), &M::isImageData, &M::setIsImageData)
              .property<M>(QStringLiteral("imageDataDuration"), &M::imageDataDuration,
                  &M::setImageDataDuration)
              .property<M>(QStringLiteral("path"), &M::path, &M::setPath)
              .property<M>(QStringLiteral("name"), &M::name, &M::setName)
              .property<M>(QStringLiteral("previewImage"), &M::previewImage, &M::setPreviewImage)
              .property<M>(QStringLiteral("sectionItem"), &M::sectionItem, &M::setSectionItem)
              .property<M>(QStringLiteral("hasSubMedia"), &M::hasSubMedia, &M::setHasSubMedia)
              .property<M>(QStringLiteral("subMediaArray"), &M::subMediaArray, &M::setSubMediaArray)
              .property<M>(QStringLiteral("isSubMedia"), &M::isSubMedia, &M::setIsSubMedia)
              .property<M>(
                  QStringLiteral("superMediaData"),
                  [](const M &m) { return std::weak_ptr<MediaData>(m.superMediaData()); },
                  [](M &m, const std::weak_ptr<MediaData> &v) { m.setSuperMediaData(v.lock()); })
              .property<M>(QStringLiteral("isTitle"), &M::isTitle, &M::setIsTitle)
              .property<M>(QStringLiteral("menuItem"), &M::menuItem, &M::setMenuItem)
              .property<M>(
                  QStringLiteral("movieAttributes"), &M::movieAttributes, &M::setMovieAttributes)
              .property<M>(
                  QStringLiteral("audioTreamTag"), &M::audioTreamTag, &M::setAudioTreamTag);
    return table;
}

// Each key has a property of the same name in keyValueTable, so the two lists must be changed
// together. The clip movie, the row and the pending flag are in neither.
QStringList MediaData::allCoderKeys() const
{
    return { QStringLiteral("superTitleData"), QStringLiteral("isImageData"),
        QStringLiteral("imageDataDuration"), QStringLiteral("path"), QStringLiteral("name"),
        QStringLiteral("previewImage"), QStringLiteral("sectionItem"),
        QStringLiteral("hasSubMedia"), QStringLiteral("subMediaArray"),
        QStringLiteral("isSubMedia"), QStringLiteral("superMediaData"), QStringLiteral("isTitle"),
        QStringLiteral("menuItem"), QStringLiteral("movieAttributes"),
        QStringLiteral("audioTreamTag") };
}

void MediaData::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    // Must run before the base class encodes, or the archive would get the edits of the last save.
    // It writes from a const method, which is why m_movieAttributes is mutable. When no attributes
    // come back, the earlier ones stay.
    if (auto attributes = MovieAttributes::attributesOfMovie(vcmovie(), movieAttributes()))
        m_movieAttributes.set(std::move(attributes));
    CodingBase::encodeWithCoder(coder);
}

void MediaData::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    // The size is that of the list after setSubMediaArray has dropped null entries.
    if (coder.failed()
        || !ArchivedValues::checkListCount(
            coder, QStringLiteral("subMediaArray"), subMediaArray().size()))
        return;
    if (const auto attributes = movieAttributes()) {
        const QString why = MovieAttributes::invalidReason(*attributes);
        if (!why.isEmpty()) {
            coder.fail(why);
            return;
        }
    }
    // Reached after the checks have passed, so a refused clip does not become its range's clip.
    // The range does not archive this link and depends on this line to get it back.
    if (const auto range = sectionItem())
        range->setAssociatedMedia(std::static_pointer_cast<MediaData>(shared_from_this()));
}

// Lists what hangs below the clip; the title and the merged clip above it are left out, as the
// links to them are weak.
std::vector<Platform::ObjectPtr> MediaData::ownedObjects() const
{
    std::vector<Platform::ObjectPtr> owned;
    addOwned(owned, sectionItem());
    addOwned(owned, subMediaArray());
    addOwned(owned, menuItem());
    return owned;
}

// The range stays set; its link back to the clip is weak, so the two form no ownership cycle.
void MediaData::releaseOwned()
{
    setSubMediaArray({});
    setMenuItem(nullptr);
}
