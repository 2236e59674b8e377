/*
 * Plays trimmed clips as one timeline by mapping each requested time to a clip and a time in that
 * clip's movie. frameAtTime does the main work: it remembers the current clip, where it starts and
 * the last time asked for, and chooses from these between decoding on and seeking. The clip list
 * is fixed at construction and is walked without the lock; the remembered state and last picture
 * share one mutex.
 */
#include "AppExtention/Convert/SegmentsMovie.h"

#include "AppExtention/Convert/Clip/VCMovie.h"

#include <image/PlayableFrame.h>
#include <source/LMFFMedia.h>
#include <timeline/LMFFMovie.h>
#include <timeline/PlayableMovie.h>

#include <algorithm>

namespace {

// Whether a request at time after one at previous must seek rather than decode forward.
bool stepsAway(int64_t previous, int64_t time)
{
    // The subtraction is checked because two extreme times can lie further apart than int64_t
    // holds; that counts as a long step. From 0, a request at 100000 decodes on and one at 100001
    // seeks.
    int64_t step = 0;
    return time < previous || __builtin_sub_overflow(time, previous, &step)
        || step > SegmentsMovie::longestStepWithoutSeek;
}

int64_t spanOf(const VCMovie &clip)
{
    // A clip with a negative trim takes up no time, so the start of the next clip never moves
    // backwards.
    return std::max<int64_t>(clip.trimDuration(), 0);
}

} // namespace

SegmentsMovie::SegmentsMovie(MovieList movies)
    : m_vcmovies([&] {
        // Cleaned before the const member is set, because the loops below dereference every entry
        // untested.
        std::erase(movies, nullptr);
        return std::move(movies);
    }())
{
}

std::shared_ptr<SegmentsMovie> SegmentsMovie::movieWithMovies(MovieList movies)
{
    return std::make_shared<SegmentsMovie>(std::move(movies));
}

int64_t SegmentsMovie::duration() const
{
    int64_t total = 0;
    for (const auto &clip : m_vcmovies)
        total += spanOf(*clip);
    return total;
}

std::vector<int64_t> SegmentsMovie::keyFrameTimes() const
{
    std::vector<int64_t> times;
    int64_t base = 0;
    for (const auto &clip : m_vcmovies) {
        const int64_t span = spanOf(*clip);
        const auto movie = std::dynamic_pointer_cast<LMFFMovie>(clip->movie());
        if (const auto media = movie ? movie->videoMedia() : nullptr)
            for (const int64_t key : media->videoKeyFrameTimes())
                if (key >= clip->trimStart() && key - clip->trimStart() < span)
                    times.push_back(base + key - clip->trimStart());
        base += span;
    }
    return times;
}

std::shared_ptr<VCMovie> SegmentsMovie::get_cur_movie_at_time(int64_t time, int64_t *baseTime) const
{
    int64_t start = 0;
    for (const auto &clip : m_vcmovies) {
        const int64_t span = spanOf(*clip);
        // The end is exclusive, so a boundary belongs to the later clip: with clips of 2 s and 3
        // s, 2,000,000 finds the second and 5,000,000 finds none.
        if (time >= start && time < start + span) {
            if (baseTime)
                *baseTime = start;
            return clip;
        }
        start += span;
    }
    if (baseTime)
        *baseTime = start;
    return nullptr;
}

Platform::CIImage SegmentsMovie::ciImageAtTime(int64_t time)
{
    return frameAtTime(time).picture;
}

ExcerptFrameSource::Frame SegmentsMovie::frameAtTime(int64_t time)
{
    std::lock_guard lock(m_mutex);
    const int64_t previous = m_last_time;
    m_last_time = time;

    std::shared_ptr<VCMovie> clip = m_cur_movie;
    int64_t local = 0;
    // A distance that overflows cannot lie in the current clip, so the lookup below is forced.
    if (__builtin_sub_overflow(time, m_movie_base_time, &local))
        clip = nullptr;
    if (stepsAway(previous, time) || !clip || local < 0 || local >= spanOf(*clip)) {
        int64_t base = 0;
        clip = get_cur_movie_at_time(time, &base);
        m_cur_movie = clip;
        // Outside all clips the time itself becomes the base, which makes local 0 without a
        // subtraction that could overflow.
        m_movie_base_time = clip ? base : time;
        local = time - m_movie_base_time;
        if (clip)
            if (const auto movie = clip->movie())
                movie->setCurrentTime(clip->trimStart() + local);
    }
    // No clip holds the time: the last frame stays.
    if (!clip)
        return { previousImageLocked() };
    const auto movie = clip->movie();
    if (!movie)
        return { previousImageLocked() };
    std::shared_ptr<PlayableFrame> decoded;
    const int64_t movieTime = clip->trimStart() + local;
    // The callback writes to a local variable, so it has to run before this call returns.
    movie->decodeImageAtTime(
        movieTime, [&decoded](std::shared_ptr<PlayableFrame> frame) { decoded = std::move(frame); },
        true);
    // A movie that gives no frame there keeps the last one showing. The picture goes through
    // the clip's edits, as a title's frames do, so its blur regions show here too.
    if (!decoded)
        return { previousImageLocked() };
    // The edits are looked up by the movie's time, not the timeline's. Picture and frame are
    // replaced together, so the next line already returns the new picture.
    m_frame_picture = clip->editedImageOfFrame(*decoded, movieTime);
    m_frame_image = std::move(decoded);
    Frame frame { previousImageLocked() };
    const auto *ff = dynamic_cast<const LMFFMovie *>(movie.get());
    if (!ff)
        return frame;
    const auto [first, end] = ff->lastVideoFrameSpan();
    // Cut to the clip's part: a frame spanning 1,990,000 to 2,030,000 with trimStart 2,000,000 and
    // base 5,000,000 is reported as 5,000,000 to 5,030,000.
    const int64_t from = std::max(first, clip->trimStart());
    const int64_t to = std::min(end, clip->trimStart() + spanOf(*clip));
    if (to > from && !clip->hasOwnPictureEditsBetween(from, to)) {
        frame.start = m_movie_base_time + (from - clip->trimStart());
        frame.end = m_movie_base_time + (to - clip->trimStart());
    }
    return frame;
}

Platform::CIImage SegmentsMovie::previousImageLocked() const
{
    // The caller must hold m_mutex; locking it again here would deadlock.
    return m_frame_image ? m_frame_picture : Platform::CIImage();
}

std::shared_ptr<VCMovie> SegmentsMovie::cur_movie() const
{
    // Waits while a frame request is running, as the getters below do too.
    std::lock_guard lock(m_mutex);
    return m_cur_movie;
}

int64_t SegmentsMovie::movie_base_time() const
{
    std::lock_guard lock(m_mutex);
    return m_movie_base_time;
}

int64_t SegmentsMovie::last_time() const
{
    std::lock_guard lock(m_mutex);
    return m_last_time;
}

std::shared_ptr<PlayableFrame> SegmentsMovie::frame_image() const
{
    std::lock_guard lock(m_mutex);
    return m_frame_image;
}
