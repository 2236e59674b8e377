/*
 * Turns file paths into clips for the content list and gives a reason for each path it cannot use.
 * The batch method takes the paths in order: each is checked for damage, then registered as a
 * source and made into a clip, and a clip with chapter marks may then be split into chapter clips.
 * Splitting adds a section of the source for each chapter, and the batch then takes the section of
 * the whole clip away. Picture sets skip these checks and become one clip from one source. The
 * methods keep no state between calls; results travel in the returned values and the Refusal
 * pointers.
 */
#include "View/ListEditView/ListImport.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/MediaSectionItem.h"
#include "AppExtention/Convert/SectionDataResource.h"
#include "AppExtention/Function/ControllerFunction.h"

#include <core/LMFFTypes.h>
#include <disc/DVDLibrary.h>
#include <source/LMMediaSource.h>
#include <timeline/PlayableMovie.h>

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

ListImport::Batch ListImport::createMediaDataAlertApplyChaptersWithPaths(const QStringList &paths,
    const ChapterQuestion &ask, const ProjectRoots::Snapshot &roots, const Progress &progress)
{
    Batch batch;
    bool apply = false;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (progress && !progress(int(i), int(paths.size())))
            break;
        const QString &path = paths[i];
        Refusal refusal;
        const auto media = createMediaDataWithPath(path, roots, &refusal);
        if (!media) {
            batch.refused.push_back(refusal);
            continue;
        }
        std::vector<std::shared_ptr<MediaData>> chapters;
        const auto clip = media->vcmovie();
        if (clip && clip->hasChaptersInSource()) {
            if (!batch.asked) {
                batch.asked = true;
                // Without a callback the answer is no, and files with marks come in whole.
                apply = ask ? ask() : false;
            }
            if (apply) {
                Refusal cut;
                chapters = createMediaDataChaptersForMediaData(media, roots, &cut);
                // A filled reason here does not refuse the file: its first chapters were made and
                // the clip still goes into medias. The reason is the sign that the limit was
                // passed.
                if (!cut.reason.isEmpty())
                    batch.cut.push_back(std::move(cut));
            }
        }
        // Empty when the marks were declined or no chapter could be made; the clip then keeps its
        // section and comes in whole.
        if (!chapters.empty()) {
            media->setHasSubMedia(true);
            // The chapter sections already cover the same source. Leaving the section of the whole
            // clip in place would make the source list that range twice, so it is taken out before
            // the clip becomes the parent of its chapters.
            if (const auto whole = media->sectionItem()) {
                if (const auto source = whole->superResource())
                    source->removeMediaSectionItem(whole);
            }
            media->setSectionItem(nullptr);
            // Each chapter learns its parent before the parent lists it.
            for (const auto &chapter : chapters)
                chapter->flushSuperMediaData(media);
            media->setSubMediaArray(chapters);
        }
        batch.medias.push_back(media);
    }
    return batch;
}

std::shared_ptr<MediaData> ListImport::createMediaDataWithPath(
    const QString &path, const ProjectRoots::Snapshot &roots, Refusal *refusal)
{
    // Before the source is registered: a refused file leaves nothing in the project. A
    // picture refused as a clip is named for what it is, not as a damaged video.
    if (const QString damage = damageReason(path); !damage.isEmpty()) {
        if (refusal)
            *refusal = Refusal { path, isPicturePath(path) ? refusalReason(path) : damage };
        return {};
    }
    auto media = SectionDataResource::createMediaDataWithResource(
        SectionDataResource::resourceWithPath(path), roots);
    // The reason is worked out after the failure and only for a caller that wants it, because
    // refusalReason may open the file again.
    if (!media && refusal)
        *refusal = Refusal { path, refusalReason(path) };
    return media;
}

std::shared_ptr<MediaData> ListImport::createMediaDataWithImagePaths(
    const QStringList &paths, const ProjectRoots::Snapshot &roots, std::vector<Refusal> *refused)
{
    // Collected apart because the caller may pass null, and because its list may already hold
    // entries that must stay: the new ones are appended.
    std::vector<Refusal> unread;
    const auto source = SectionDataResource::resourceWithImagePaths(paths, &unread);
    if (refused)
        refused->insert(refused->end(), unread.begin(), unread.end());
    return SectionDataResource::createMediaDataWithResource(source, roots);
}

std::vector<std::shared_ptr<MediaData>> ListImport::createMediaDataChaptersForMediaData(
    const std::shared_ptr<MediaData> &media, const ProjectRoots::Snapshot &roots, Refusal *cut)
{
    std::vector<std::shared_ptr<MediaData>> chapters;
    // Each step of this chain may be null. Without both a source and an opened movie there is
    // nothing to divide, and the empty result tells the caller to keep the whole clip.
    const auto whole = media ? media->sectionItem() : nullptr;
    const auto source = whole ? whole->superResource() : nullptr;
    const auto clip = media ? media->vcmovie() : nullptr;
    const auto movie = clip ? clip->movie() : nullptr;
    if (!source || !movie)
        return chapters;
    VCMovie::MovieList pieces = clip->getChapterMovies();
    if (pieces.size() > size_t(DVDLibrary::maxChaptersPerTitle)) {
        // The message is built before the list is shortened, so that %1 still gives the full
        // count; the second arg fills both places of %2. With 120 pieces it names 120 and 99, and
        // piece 99 then ends where piece 120 did.
        if (cut)
            *cut = Refusal { media->path(),
                QStringLiteral("has %1 chapters, more than the %2 a DVD title holds: only the "
                               "first %2 were made, the last running to the end")
                    .arg(pieces.size())
                    .arg(DVDLibrary::maxChaptersPerTitle) };
        // The last chapter kept runs to the end: no part of the film is lost with the marks.
        const int64_t end = pieces.back()->trimStop();
        pieces.resize(DVDLibrary::maxChaptersPerTitle);
        pieces.back()->setTrimStop(end);
    }
    // Every chapter plays from the file's one opened movie and shows the file's picture
    // until its row first shows it, rather than opening and decoding the file once more
    // for each mark.
    const QImage picture = media->previewImage();
    // The DVD of the snapshot comes first; the one of the running application stands in when the
    // snapshot has none. With neither, the output size is left as it is.
    const auto dvd = roots.dvd ? roots.dvd : ControllerFunction::appDelegate().dvd();
    for (const auto &piece : pieces) {
        auto section = std::make_shared<MediaSectionItem>();
        section->setSuperResource(source);
        section->setStartTimeInMedia(piece->trimStart());
        section->setEndTimeInMedia(piece->trimStop());
        source->addMediaSectionItem(section);
        // A separate VCMovie for each chapter over the shared movie, so that the chapters do not
        // share one clip object.
        auto own = VCMovie::movieWithFFmovie<VCMovie>(movie);
        if (own && dvd)
            dvd->changeVideoOutputSizeWithVCMovie(own);
        if (auto chapter = section->createMediaDataWithClip(own, picture)) {
            chapter->setPreviewPending(true);
            chapters.push_back(std::move(chapter));
        }
    }
    return chapters;
}

QString ListImport::refusalReason(const QString &path)
{
    if (isPicturePath(path)) {
        // The header is enough to tell a picture from a file that only has the name of one.
        QImageReader reader(path);
        return reader.size().isValid() ? SkippedFiles::pictureAmongVideos()
                                       : SkippedFiles::notAPicture();
    }
    // Decided by the extension alone, in either case of letters, before anything is opened.
    if (QFileInfo(path).suffix().compare(QLatin1String("vob"), Qt::CaseInsensitive) == 0)
        return SkippedFiles::dvdVideoFile();
    // The tests run from the most basic to the most specific, and the first that fails names the
    // reason: opening, protection, a video stream, then length.
    const auto source = LMMediaSource::mediaWithPath(path);
    if (source)
        source->open();
    if (!source || !source->isOpen())
        return SkippedFiles::notAMediaFile();
    if (source->isDRM())
        return SkippedFiles::protectedByDRM();
    if (source->find_best_video_stream() < 0)
        return SkippedFiles::withoutVideo();
    // A length of 0.05 s is reported as not longer than 0.1 s, and one of 0.6 s as shorter than 1
    // s. From 1 s on, the general reason at the end is used.
    const double seconds = lm_ff_time_to_double(source->duration());
    if (seconds <= 0.1)
        return SkippedFiles::notLongerThan(0.1);
    if (seconds < 1.0)
        return SkippedFiles::shorterThan(1);
    return QStringLiteral("could not be imported");
}

QString ListImport::damageReason(const QString &path)
{
    const auto clip = VCMovie::movieWithSource(LMMediaSource::mediaWithPath(path));
    const auto movie = clip ? clip->movie() : nullptr;
    if (!movie || !clip->hasVideo())
        return {};
    const int64_t duration = movie->duration();
    // Tiny, since it only matters whether a picture decodes, not how it looks.
    const QSizeF probe(16, 16);
    if (movie->thumbnailAtTime(0, probe).isNull())
        return SkippedFiles::damagedPictures();
    // A header still gives the whole length of a file cut short.
    const int64_t nearEnd = std::max<int64_t>(0, duration - lm_default_time_base() / 2);
    if (movie->thumbnailAtTime(nearEnd, probe).isNull())
        return SkippedFiles::damagedBeforeEnd(lm_ff_time_to_double(duration));
    return {};
}

QString ListImport::refusalMessage(const std::vector<Refusal> &refused)
{
    return SkippedFiles::message(refused);
}

bool ListImport::isPicturePath(const QString &path)
{
    // Lower case, as Qt lists its formats: "Photo.PNG" gives "png". A name without an extension is
    // not a picture.
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toUtf8();
    return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}
