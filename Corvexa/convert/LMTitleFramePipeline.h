#pragma once

// The pictures of a run of a title's output frame grid, decoded, edited and converted into
// an encoder's format. Frame i of the grid lies at i x frame duration (rounded to the
// microsecond); the movie gives the picture of that time. Three stages, one thread each,
// a few pictures in flight at most: the calling thread decodes (on the movie's queue); a
// convert queue scales each picture (straight from the decoder when it has no edits,
// through the edit pipeline's picture otherwise) into the output format; the sink queue
// receives the pictures in grid order. Work a caller adds after each frame (the single
// pipeline's sound) passes the convert queue untouched, so the sink queue gets everything
// in the order read.
//
// A run that starts inside the title first moves the movie there (setCurrentTime, then
// flushOperation), so that its own decoder starts at that frame. A movie whose sound the
// caller does not read keeps its clock at each frame's time (LMFFMovie), so that it changes
// medias at the same frames as a movie whose clock its sound moves.
//
// Threads: run() is called from one thread at a time; it returns after the sink has
// received the last picture.

#include "core/LMFFTypes.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <functional>
#include <memory>

struct AVFrame;
class PlayableMovie;

class LMTitleFramePipeline
{
public:
    // On the sink queue: the converted picture of frame index (in the output format; a
    // black one when the movie has none there), or null when it could not be converted.
    // The picture is the sink's for the call only; av_frame_clone keeps it.
    using Sink = std::function<void(int64_t index, const AVFrame *picture)>;
    // On the calling thread after frame index was decoded: work for the sink queue, or
    // an empty function.
    using After = std::function<std::function<void()>(int64_t index)>;

    // frameDuration in seconds (1001/30000 for NTSC).
    LMTitleFramePipeline(
        std::shared_ptr<PlayableMovie> movie, LMFFVideoFormat output, AVRational frameDuration);

    // Start of frame index, microseconds.
    int64_t frameTime(int64_t index) const;

    // Whether the caller reads the movie's sound between frames (which moves its clock);
    // false at first.
    void setSoundRead(bool read) { m_soundRead = read; }

    // Frames [first, end). after, cancelled and frameRead may be empty; frameRead runs on
    // the calling thread after each frame was read. Stops early (false) as soon as
    // cancelled answers true before a frame.
    bool run(int64_t first, int64_t end, const Sink &sink, const After &after,
        const std::function<bool()> &cancelled, const std::function<void()> &frameRead = {});

private:
    std::shared_ptr<PlayableMovie> m_movie;
    LMFFVideoFormat m_output;
    AVRational m_frameDuration;
    bool m_soundRead = false;
};
