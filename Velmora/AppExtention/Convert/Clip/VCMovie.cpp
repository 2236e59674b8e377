/*
 * Joins a movie with a clip's own edits and expands the clip into the pieces that are played.
 * validTrimArray is the centre: it lays the kept ranges end to end, or makes one range of the
 * whole clip, and validVCMovies turns each range into a new clip over the same movie.
 * getChapterMovies cuts at the source's chapter marks instead, while copyOverMovie rebuilds the
 * clip over another movie. Since pieces share their movie, what is set on it, such as output size
 * and watermark, shows in all of them. Range and region lists are stored without null entries,
 * which the loops here count on.
 */
#include "AppExtention/Convert/Clip/VCMovie.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/Clip/MosaicItem.h"
#include "AppExtention/Convert/Clip/MovieTrimItem.h"

#include <archive/KeyValueTable.h>
#include <base/RectGeometry.h>
#include <core/LMFFTypes.h>
#include <image/LMZoomType.h>
#include <image/PlayableFrame.h>
#include <source/LMFFMedia.h>
#include <source/LMMediaSource.h>
#include <timeline/LMFFMovie.h>

#include <algorithm>
#include <cmath>
#include <set>

VCMovie::VCMovie()
{
    resetWatermark();
}

VCMovie::~VCMovie() = default;

std::shared_ptr<VCMovie> VCMovie::movieWithSource(const std::shared_ptr<LMMediaSource> &source)
{
    auto clip = LMSegmentMovie::movieWithSource<VCMovie>(source);
    if (clip && source && source->isDVD()) {
        // Stream selection belongs to LMFFMovie; a clip over another kind of movie is returned
        // with its streams as they are.
        if (auto movie = std::dynamic_pointer_cast<LMFFMovie>(clip->movie())) {
            movie->setSelectAudioStreams(std::set<int> { 0 });
            movie->setSelectSubtitleStreams(std::set<int>());
        }
    }
    return clip;
}

std::shared_ptr<VCMovie> VCMovie::movieWithPath(const QString &path)
{
    return movieWithSource(LMMediaSource::mediaWithPath(path));
}

std::shared_ptr<VCMovie> VCMovie::movieWithEmptyFFMovie()
{
    auto movie = LMFFMovie::create();
    movie->openMedias({});
    auto clip = std::make_shared<VCMovie>();
    clip->setMovie(movie);
    clip->setTrimStart(0);
    // Widened before multiplying: 360000 s in microseconds is 360,000,000,000, too large for 32
    // bits.
    clip->setTrimStop(int64_t(360000) * lm_default_time_base());
    return clip;
}

PlayableClip::ClipList VCMovie::moviesFromTrimMovies(const ClipList &clips)
{
    ClipList pieces;
    for (const auto &clip : clips) {
        if (!clip)
            continue;
        const ClipList own = clip->validClips();
        pieces.insert(pieces.end(), own.begin(), own.end());
    }
    return pieces;
}

PlayableClip::ClipList VCMovie::moviesFromTrimMovies(const MovieList &clips)
{
    return moviesFromTrimMovies(ClipList(clips.begin(), clips.end()));
}

std::shared_ptr<PlayableSegment> VCMovie::playableSegment()
{
    // shared_from_this needs the clip to be owned by a shared_ptr already, so this must not be
    // called on a clip on the stack or from the constructor.
    return std::dynamic_pointer_cast<VCMovie>(shared_from_this());
}

bool VCMovie::hasAudio() const
{
    const auto m = movie();
    return m && m->hasAudio();
}

bool VCMovie::hasVideo() const
{
    const auto m = movie();
    return m && m->hasVideo();
}

PlayableClip::ClipList VCMovie::validClips() const
{
    const MovieList pieces = validVCMovies();
    return ClipList(pieces.begin(), pieces.end());
}

int64_t VCMovie::trimArrayDuration() const
{
    const TrimList ranges = validTrimArray();
    // back() relies on validTrimArray never being empty. The last range's base is the sum of the
    // lengths before it: ranges of 10 s and 5 s give 10 s + 5 s = 15 s.
    return ranges.back()->base() + ranges.back()->durationTime();
}

QSizeF VCMovie::videoOutputSize() const
{
    const auto m = movie();
    return m ? m->outputVideoSize() : QSizeF();
}

void VCMovie::setVideoOutputSize(const QSizeF &size)
{
    // The cache is in output pixels, so it does not fit another size. Clearing the movie's
    // watermark as well lets updateMovieWatermarkImageIfNeeded hand over a newly rendered one.
    dropWatermarkCache();
    if (const auto m = movie()) {
        m->setOutputVideoSize(size);
        m->setWatermark({});
    }
}

QSizeF VCMovie::roatedSize(const QSizeF &size) const
{
    const auto m = movie();
    const double degrees = m ? double(m->rotate()) : 0.0;
    // NaN or infinity has no whole-degree value to round to, so such a rotation counts as none.
    if (!std::isfinite(degrees))
        return size;
    // Whole degrees, then a modulo that stays positive: -180 is a half turn, -90 a quarter.
    const long turned = ((std::lround(std::fmod(degrees, 360.0)) % 360) + 360) % 360;
    // -90 becomes 270, and 270 % 180 is 90, so the sides swap. 359.7 rounds to 360, wraps to 0 and
    // leaves the size alone. Any angle off the half turns swaps them, 45 included.
    return turned % 180 == 0 ? size : size.transposed();
}

QSizeF VCMovie::rotatedVideoSize() const
{
    const auto m = movie();
    return roatedSize(m ? m->videoSize() : QSizeF());
}

QSizeF VCMovie::contentImageSize() const
{
    const auto m = std::dynamic_pointer_cast<LMFFMovie>(movie());
    return roatedSize(m ? m->cropRect().size() : QSizeF());
}

int VCMovie::defaultZoomType() const
{
    const auto m = std::dynamic_pointer_cast<LMFFMovie>(movie());
    const auto videos = m ? m->videos() : LMFFMovie::MediaList();
    // The last video stream's source decides; without a video, or with a movie that is no
    // LMFFMovie, the clip is treated as a file.
    const auto source = videos.empty() ? nullptr : videos.back()->source();
    if (!source || !source->isDVD())
        return LMZoomType::AspectFitDefault;
    return LMSegmentMovie::defaultZoomType();
}

VCMovie::TrimList VCMovie::trimArray() const
{
    return m_trimArray.get();
}

void VCMovie::setTrimArray(TrimList ranges)
{
    std::erase(ranges, nullptr);
    m_trimArray.set(std::move(ranges));
}

int VCMovie::addTrim(const std::shared_ptr<MovieTrimItem> &range, double axisLength)
{
    // The duration test is negated so that NaN is refused along with anything shorter than 1 s.
    if (!range || !(range->duration() >= 1.0) || range->start() < 0 || range->stop() > axisLength)
        return -1;
    int index = -1;
    // Checking and inserting happen within one modify, so that no other edit of the list can come
    // between them. An early return leaves index at -1 and the list as it was.
    m_trimArray.modify([&](TrimList &ranges) {
        if (int(ranges.size()) >= kMaxTrimCount)
            return;
        for (const auto &other : ranges) {
            // Both comparisons are strict, so touching ranges pass: for 0..10 and 10..20, 10 < 10
            // is false. 9..12 against 0..10 gives 9 < 10 and 0 < 12, an overlap.
            if (range->start() < other->stop() && other->start() < range->stop())
                return;
        }
        // The first range that starts later marks the place; if there is none, the new range goes
        // at the end. This keeps the list in order of start.
        const auto at = std::find_if(ranges.begin(), ranges.end(),
            [&](const auto &other) { return other->start() > range->start(); });
        index = int(at - ranges.begin());
        ranges.insert(at, range);
    });
    return index;
}

VCMovie::TrimList VCMovie::validTrimArray() const
{
    // Only the list is copied: the items are the clip's own, so setBase below writes to objects
    // that other holders of the list see, although this method is const.
    TrimList ranges = trimArray();
    int64_t base = 0;
    for (const auto &range : ranges) {
        // Summing the truncated durationTime values makes each base the exact end of the range
        // before it: lengths of 10 s, 5 s and 3 s get bases 0, 10,000,000 and 15,000,000.
        range->setBase(base);
        base += range->durationTime();
    }
    if (ranges.empty()) {
        auto whole = std::make_shared<MovieTrimItem>();
        const double tb = lm_default_time_base();
        whole->setFadeIn(double(fadeIn()) / tb);
        whole->setFadeOut(double(fadeOut()) / tb);
        whole->setStart(double(trimStart()) / tb);
        // A stop before the start gives an empty range rather than a negative length.
        whole->setDuration(std::max(double(trimStop()) / tb - whole->start(), 0.0));
        ranges.push_back(std::move(whole));
    }
    return ranges;
}

VCMovie::MovieList VCMovie::validVCMovies() const
{
    // Must come before the pieces are made: they start with the watermark disabled, as the
    // constructor resets it, and show it only through the movie they share with this clip.
    updateMovieWatermarkImageIfNeeded();
    MovieList pieces;
    const auto m = movie();
    const QImage picture = thumbnail();
    const MosaicList regions = mosaicArray();
    const double tb = lm_default_time_base();
    for (const auto &range : validTrimArray()) {
        auto piece = std::make_shared<VCMovie>();
        piece->setMovie(m);
        piece->setThumbnail(picture);
        piece->setTrimStart(range->startTime());
        piece->setTrimStop(range->stopTime());
        // Fades come from the range, not from the clip; the clip's own fades get here only through
        // the whole-clip range, when there are no kept ranges.
        piece->setFadeIn(int64_t(range->fadeIn() * tb));
        piece->setFadeOut(int64_t(range->fadeOut() * tb));
        piece->setMosaicArray(regions);
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::shared_ptr<PlayableClip> VCMovie::copyOverMovie(
    const std::shared_ptr<PlayableMovie> &movie) const
{
    if (!movie)
        return nullptr;
    auto copy = std::make_shared<VCMovie>();
    copy->setMovie(movie);
    copy->setTrimStart(trimStart());
    copy->setTrimStop(trimStop());
    copy->setFadeIn(fadeIn());
    copy->setFadeOut(fadeOut());
    copy->setAudioFades(audioFades());
    TrimList ranges;
    // The items are cloned because validTrimArray writes their base: shared ones would be written
    // from both clips' threads. The base itself is left out, since that method sets it again.
    for (const auto &range : trimArray()) {
        auto own = std::make_shared<MovieTrimItem>();
        own->setStart(range->start());
        own->setDuration(range->duration());
        own->setFadeIn(range->fadeIn());
        own->setFadeOut(range->fadeOut());
        own->setBaseStartTime(range->baseStartTime());
        own->setBaseStopTime(range->baseStopTime());
        ranges.push_back(std::move(own));
    }
    copy->setTrimArray(std::move(ranges));
    copy->setMosaicArray(mosaicArray());
    // Qualified with this because the parameter hides the method of the same name.
    const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(this->movie());
    const bool subtitled = decoded && decoded->subtitle();
    if (!subtitlePath().isEmpty()) {
        // The encoding must be set before opening, as openSubtitlePath reads the file in the
        // clip's encoding.
        copy->setSubtitleEncoding(subtitleEncoding());
        // Compares outcomes instead of asking for success: a file that gave no subtitle here must
        // give none in the copy either, or the two would show different pictures.
        if (copy->openSubtitlePath(subtitlePath()) != subtitled)
            return nullptr;
    } else if (subtitled) {
        return nullptr; // opened by someone else: nothing to open it again from
    }
    return copy;
}

namespace {

std::shared_ptr<LMMediaSource> firstSource(const std::shared_ptr<PlayableMovie> &movie)
{
    const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(movie);
    const auto medias = decoded ? decoded->medias() : LMFFMovie::MediaList();
    return medias.empty() ? nullptr : medias.front()->source();
}

} // namespace

bool VCMovie::hasChaptersInSource() const
{
    const auto source = firstSource(movie());
    return source && !source->find_chapters().empty();
}

VCMovie::MovieList VCMovie::getChapterMovies() const
{
    const auto m = movie();
    Platform::ValueList chapters;
    Platform::ValueMap first;
    // A piece from 0 is added in case the first mark comes later. If there is a mark at 0 too, one
    // of the two pieces ends up empty and is dropped at the end.
    first[QStringLiteral("start")] = int64_t(0);
    chapters.push_back(std::move(first));
    if (const auto source = firstSource(m)) {
        const Platform::ValueList marks = source->find_chapters();
        chapters.insert(chapters.end(), marks.begin(), marks.end());
    }

    const int64_t end = m ? m->duration() : 0;
    const QImage picture = thumbnail();
    MovieList pieces;
    for (const Platform::Value &chapter : chapters) {
        const auto it = chapter.toMap().find(QStringLiteral("start"));
        const int64_t start = it == chapter.toMap().end() ? 0 : it->second.toInt64();
        if (start < 0)
            continue;
        auto piece = std::make_shared<VCMovie>();
        piece->setMovie(m);
        piece->setThumbnail(picture);
        piece->setTrimStart(start);
        // Provisional: each piece runs to the movie's end until the loop after the sort shortens
        // it.
        piece->setTrimStop(end);
        pieces.push_back(std::move(piece));
    }
    // The marks may come in any order, and the next loop compares neighbours, so the sort has to
    // come first.
    std::stable_sort(pieces.begin(), pieces.end(),
        [](const auto &a, const auto &b) { return a->trimStart() < b->trimStart(); });
    // In a 100 s movie with marks at 0 and 60 s, the pieces become 0..0, 0..60 and 60..100. The
    // minimum keeps a piece from running past the movie's end when the next mark lies beyond it.
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        pieces[i]->setTrimStop(std::min(pieces[i]->trimStop(), pieces[i + 1]->trimStart()));

    // 10,000 microseconds; this also removes the empty pieces left by marks at the same time.
    const double shortest = 0.01 * lm_default_time_base();
    MovieList kept;
    for (auto &piece : pieces)
        if (double(piece->duration()) > shortest)
            kept.push_back(std::move(piece));
    return kept;
}

Platform::ValueList VCMovie::chaptersToMarks(const Platform::ValueList &chapters)
{
    (void)chapters;
    return {};
}

QImage VCMovie::thumbnail() const
{
    return m_thumbnail.get();
}

void VCMovie::setThumbnail(const QImage &image)
{
    m_thumbnail.set(image);
}

QImage VCMovie::previewThumbnail() const
{
    const auto m = movie();
    if (!m)
        return {};
    // Clips shorter than 11 s use their middle, so the time stays inside the clip: 4 s gives 2 s
    // in, while 60 s gives 5.5 s in.
    const int64_t time = trimStart() + std::min<int64_t>(5500000, trimDuration() / 2);
    QSizeF size = m->videoSize();
    if (size.width() > 480 || size.height() > 320)
        size
            = RectGeometry::scaleRectIn(QRectF(QPointF(0, 0), size), QRectF(0, 0, 480, 320)).size();
    if (!hasOwnPictureEditsAtTime(time))
        return m->thumbnailAtTime(time, size);
    // The blur regions are the clip's, not the movie's: the frame goes through the clip's
    // edits, as a title's frames do.
    std::shared_ptr<PlayableFrame> decoded;
    // The callback writes to a local by reference, so it must have run before this call returns;
    // decoded stays null when no frame arrives.
    m->decodeImageAtTime(
        time, [&decoded](std::shared_ptr<PlayableFrame> frame) { decoded = std::move(frame); },
        true);
    const Platform::CIImage picture
        = decoded ? editedImageOfFrame(*decoded, time) : Platform::CIImage();
    // An infinite extent has no pixel size to render, so this falls back to the movie's own
    // thumbnail, which is without the blur regions.
    if (picture.isNull() || picture.isInfinite())
        return m->thumbnailAtTime(time, size);
    return picture.render(picture.extent(), size.toSize());
}

VCMovie::MosaicList VCMovie::mosaicArray() const
{
    return m_mosaicArray.get();
}

void VCMovie::setMosaicArray(MosaicList regions)
{
    std::erase(regions, nullptr);
    m_mosaicArray.set(std::move(regions));
}

const Platform::KeyValueTable &VCMovie::keyValueTable() const
{
    using V = VCMovie;
    // hasAudio and hasVideo are worked out from the movie, so this setter accepts a value by key
    // and ignores it.
    const auto none = [](V &, bool) {};
    // Built once and chained to the base's table, so keys of LMSegmentMovie can be looked up here
    // too.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&LMSegmentMovie::keyValueTable())
              .property<V>(QStringLiteral("trimStart"), &V::trimStart, &V::setTrimStart)
              .property<V>(QStringLiteral("trimStop"), &V::trimStop, &V::setTrimStop)
              .property<V>(QStringLiteral("trimArray"), &V::trimArray, &V::setTrimArray)
              .property<V>(
                  QStringLiteral("enableWatermark"), &V::enableWatermark, &V::setEnableWatermark)
              .property<V>(QStringLiteral("watermarkType"), &V::watermarkType, &V::setWatermarkType)
              .property<V>(QStringLiteral("watermarkText"), &V::watermarkText, &V::setWatermarkText)
              .property<V>(QStringLiteral("watermarkTextFont"), &V::watermarkTextFont,
                  &V::setWatermarkTextFont)
              .property<V>(QStringLiteral("watermarkTextColor"), &V::watermarkTextColor,
                  &V::setWatermarkTextColor)
              .property<V>(
                  QStringLiteral("watermarkImage"), &V::watermarkImage, &V::setWatermarkImage)
              .property<V>(QStringLiteral("watermarkImagePath"), &V::watermarkImagePath,
                  &V::setWatermarkImagePath)
              .property<V>(QStringLiteral("watermarkRectString"), &V::watermarkRectString,
                  &V::setWatermarkRectString)
              .property<V>(QStringLiteral("watermarkTextSizeString"), &V::watermarkTextSizeString,
                  &V::setWatermarkTextSizeString)
              .property<V>(
                  QStringLiteral("watermarkOpacity"), &V::watermarkOpacity, &V::setWatermarkOpacity)
              .property<V>(QStringLiteral("mosaicArray"), &V::mosaicArray, &V::setMosaicArray)
              .property<V>(QStringLiteral("subtitlePath"), &V::subtitlePath, &V::setSubtitlePath)
              .property<V>(
                  QStringLiteral("subtitleEncoding"), &V::subtitleEncoding, &V::setSubtitleEncoding)
              .property<V>(QStringLiteral("hasAudio"), &V::hasAudio, none)
              .property<V>(QStringLiteral("hasVideo"), &V::hasVideo, none);
    return table;
}
