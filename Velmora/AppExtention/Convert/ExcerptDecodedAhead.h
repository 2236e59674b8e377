#pragma once

#include "AppExtention/Convert/ExcerptFrameSource.h"

#include <graphics/CIImage.h>

#include <cstdint>
#include <memory>

class OwnDrawingThread;

// A moving excerpt whose next frame is decoded while the present one is drawn: after each
// request it asks its source, on a thread of its own, for the time one step further (the
// step between the last two requests, a little early, so that the source is never asked
// to step back). A request at or just after that time takes the frame decoded ahead; any
// other waits for the decode under way and asks the source itself, as without it.
// Production's menu pieces draw their moving buttons through it: a piece's frame then
// waits for its slowest button's decoder, not for that decoding and the drawing one after
// the other.
//
// Threads: one request at a time (the item draws under its own lock); the source sees one
// request at a time, on either thread.
class ExcerptDecodedAhead : public ExcerptFrameSource
{
public:
    // How far before the foreseen time the frame is decoded ahead, and after it still taken:
    // frame times rounded to microseconds step by one more or less. Microseconds.
    static constexpr int64_t kSlack = 4;

    explicit ExcerptDecodedAhead(std::shared_ptr<ExcerptFrameSource> source);
    ~ExcerptDecodedAhead() override;
    ExcerptDecodedAhead(const ExcerptDecodedAhead &) = delete;
    ExcerptDecodedAhead &operator=(const ExcerptDecodedAhead &) = delete;

    int64_t duration() const override { return m_duration; }
    Platform::CIImage ciImageAtTime(int64_t time) override;

    // The time decoded ahead after a request at time that followed one at previous (-1:
    // none), for an excerpt of that duration; -1 when nothing is foreseen.
    static int64_t aheadTime(int64_t previous, int64_t time, int64_t duration);

private:
    struct Ahead;

    const std::shared_ptr<ExcerptFrameSource> m_source;
    const int64_t m_duration;
    std::shared_ptr<Ahead> m_ahead;
    int64_t m_previous = -1;
    std::unique_ptr<OwnDrawingThread> m_thread;
};
