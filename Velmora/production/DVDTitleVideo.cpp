/*
 * Flattens a title's chapters into the clips to play, fusing neighbours that continue one another
 * in the same source. vcmovies passes a copy of the guarded chapter list to vcmoviesForChapters,
 * which asks canJoinVideo whether a clip continues the last piece kept, then lengthens that piece
 * or appends the clip's own. A join changes nothing but a trim stop, so canJoinVideo first
 * compares the sources, trims, fades and picture edits.
 */
#include "production/DVDTitleVideo.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "production/DVDChapterVideo.h"

#include <core/LMFFTypes.h>
#include <source/LMFFMedia.h>
#include <source/LMMediaSource.h>
#include <timeline/LMFFMovie.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

namespace {

// Segments this close continue one another: about a third of an NTSC frame.
constexpr double joinGapSeconds = 0.01;
constexpr double rotateTolerance = 0.1; // degrees
constexpr double colourTolerance = 0.001;

// The file the movie's last media reads; false when it has none.
bool lastSourcePath(const LMFFMovie &movie, QString &path)
{
    const LMFFMovie::MediaList medias = movie.medias();
    // Tested first, as back() is undefined on an empty list; path is left alone on false.
    if (medias.empty() || !medias.back())
        return false;
    const auto source = medias.back()->source();
    if (!source)
        return false;
    path = source->path();
    return true;
}

bool near(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

} // namespace

DVDTitleVideo::DVDTitleVideo() = default;

DVDTitleVideo::~DVDTitleVideo() = default;

bool DVDTitleVideo::canJoinVideo(
    const std::shared_ptr<VCMovie> &clip, const std::shared_ptr<VCMovie> &old)
{
    if (!clip)
        return false;
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(clip->movie());
    if (!movie)
        return false;
    const auto oldPlayable = old ? old->movie() : nullptr;
    if (!oldPlayable)
        return false;
    const PlayableMovie &newType = *movie, &oldType = *oldPlayable;
    // The casts also accept classes derived from LMFFMovie; a join needs both movies to be of
    // exactly the same type.
    if (typeid(newType) != typeid(oldType))
        return false;
    const auto oldMovie = std::dynamic_pointer_cast<LMFFMovie>(oldPlayable);
    if (!oldMovie)
        return false;

    QString path, oldPath;
    if (!lastSourcePath(*movie, path) || !lastSourcePath(*oldMovie, oldPath) || path != oldPath)
        return false;
    // A join moves one trim stop, which cannot describe a clip made of several kept ranges.
    if (!clip->trimArray().empty() || !old->trimArray().empty())
        return false;
    if (!clip->watermark().isNull())
        return false;
    if (movie->subtitle() || oldMovie->subtitle())
        return false;
    // The joined clip keeps old's fades, so a fade-out of old would move to the joined end.
    if (clip->fadeIn() != 0 || clip->fadeOut() != 0 || old->fadeOut() != 0)
        return false;
    // At 1000000 units a second the limit would be 10000. The distance is compared without its
    // sign, so a clip starting slightly before old's stop joins as well as one starting slightly
    // after.
    const int64_t gapLimit = int64_t(joinGapSeconds * lm_default_time_base());
    if (std::llabs(clip->trimStart() - old->trimStop()) > gapLimit)
        return false;

    // After a join the pictures come from old's movie and clip's movie is not used, so the edits
    // compared from here on have to match.
    if (movie->hflip() != oldMovie->hflip() || movie->vflip() != oldMovie->vflip())
        return false;
    if (!near(movie->rotate(), oldMovie->rotate(), rotateTolerance))
        return false;
    if (!near(movie->saturation(), oldMovie->saturation(), colourTolerance)
        || !near(movie->brightness(), oldMovie->brightness(), colourTolerance)
        || !near(movie->contrast(), oldMovie->contrast(), colourTolerance)
        || !near(movie->hue(), oldMovie->hue(), colourTolerance))
        return false;
    if (movie->effectName() != oldMovie->effectName())
        return false;
    if (movie->zoomType() != oldMovie->zoomType())
        return false;
    return movie->cropRectString() == oldMovie->cropRectString()
        && movie->outputVideoSizeString() == oldMovie->outputVideoSizeString();
}

DVDTitleVideo::MovieList DVDTitleVideo::vcmoviesForChapters(const ChapterList &chapters)
{
    MovieList result;
    std::shared_ptr<VCMovie> last;
    for (const auto &chapter : chapters) {
        if (!chapter)
            continue;
        for (const auto &clip : chapter->movies()) {
            if (!clip)
                continue;
            // last is an object already in result, so moving its stop lengthens the returned
            // piece. It is kept across chapters: joinable clips of 0-10, 10-20 and 20-30 s in
            // three chapters become one piece of 0-30 s, each tested against the stop just moved.
            if (canJoinVideo(clip, last)) {
                last->setTrimStop(clip->trimStop());
                continue;
            }
            // Every kept range of the clip plays, in order.
            const VCMovie::MovieList pieces = clip->validVCMovies();
            // A clip with nothing to play leaves last alone, so the next clip is compared with the
            // piece before it.
            if (pieces.empty())
                continue;
            result.insert(result.end(), pieces.begin(), pieces.end());
            last = pieces.back();
        }
    }
    return result;
}

DVDTitleVideo::MovieList DVDTitleVideo::vcmovies() const
{
    return vcmoviesForChapters(chapterList());
}

double DVDTitleVideo::duration() const
{
    double total = 0;
    for (const auto &chapter : chapterList())
        total += chapter->duration();
    return total;
}

QList<Platform::ObjectPtr> DVDTitleVideo::chapters() const
{
    QList<Platform::ObjectPtr> list;
    for (const auto &chapter : chapterList())
        list.push_back(chapter);
    return list;
}

void DVDTitleVideo::setChapters(ChapterList chapters)
{
    // Nulls go before the list is stored, because duration calls every entry unchecked.
    chapters.erase(std::remove(chapters.begin(), chapters.end(), nullptr), chapters.end());
    m_chapters.set(std::move(chapters));
}
