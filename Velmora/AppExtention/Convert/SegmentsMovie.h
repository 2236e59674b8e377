#pragma once

#include "AppExtention/Convert/ExcerptFrameSource.h"

#include <graphics/CIImage.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class PlayableFrame;
class VCMovie;

// Clips laid end to end on one timeline, with the edited frame at any time of it: the
// moving excerpt of a menu title. Each clip contributes its trimmed part (trimStart to
// trimStart + trimDuration of its movie). Requests that move forward inside one clip by
// 0.1 s or less decode forward; a step back, a longer step forward (further than the movie
// decodes forward in one request) or leaving the clip seeks, so a menu rendered in time
// order decodes each clip once through.
//
// Threads: any thread, one request at a time (the object's lock is held across a request);
// ciImageAtTime blocks until the clip's movie has decoded the frame. The clips' movies are
// shared with the clips' other users: the movie is sought and decoded here.
class SegmentsMovie : public ExcerptFrameSource
{
public:
    using MovieList = std::vector<std::shared_ptr<VCMovie>>;

    // The longest step forward that decodes on without a seek: the movie decodes a few
    // frames forward per request (ten) and then gives the frame it has reached; a menu
    // rendered in time order steps 40 ms at most. Microseconds.
    static constexpr int64_t longestStepWithoutSeek = 100000;

    explicit SegmentsMovie(MovieList movies);
    // Null entries are dropped.
    static std::shared_ptr<SegmentsMovie> movieWithMovies(MovieList movies);

    // The clips' trimDuration together (a negative one counts as 0); microseconds.
    int64_t duration() const override;
    // The first clip whose span [start, start + trimDuration) holds the time, start being
    // the length of the clips before it, with that start in *baseTime; null when none does,
    // with the total length in *baseTime. baseTime may be null.
    std::shared_ptr<VCMovie> get_cur_movie_at_time(int64_t time, int64_t *baseTime) const;
    // The edited frame at a time of the timeline (microseconds). Where no clip holds the
    // time, or the clip's movie gives no frame, the previous frame stays; null before the
    // first frame.
    Platform::CIImage ciImageAtTime(int64_t time) override;
    // The same with the span of the timeline its source frame shows at (within its clip's
    // part); none for the previous frame kept, for a movie that cannot tell, and where the
    // clip's own edits (blur regions) change over that span.
    Frame frameAtTime(int64_t time) override;

    // The times of the timeline a source sought there starts decoding on without reading
    // back: its clips' key frames within their parts, ascending; none from a movie that
    // cannot tell.
    std::vector<int64_t> keyFrameTimes() const;

    const MovieList &vcmovies() const { return m_vcmovies; }
    std::shared_ptr<VCMovie> cur_movie() const;
    int64_t movie_base_time() const; // microseconds
    int64_t last_time() const; // microseconds
    std::shared_ptr<PlayableFrame> frame_image() const;

private:
    Platform::CIImage previousImageLocked() const;

    const MovieList m_vcmovies;
    mutable std::mutex m_mutex; // the five below change together, across a request
    std::shared_ptr<VCMovie> m_cur_movie;
    int64_t m_movie_base_time = 0;
    int64_t m_last_time = 0;
    std::shared_ptr<PlayableFrame> m_frame_image;
    // m_frame_image as its clip edits it (blur regions included).
    Platform::CIImage m_frame_picture;
};
