#pragma once

#include "AppExtention/Convert/ExcerptFrameSource.h"

#include <graphics/CIImage.h>

#include <cstdint>
#include <functional>
#include <memory>

class OwnDrawingThread;

// A moving excerpt that never keeps a picture waiting on its decoder: a request returns at
// once with what is at hand (the latest frame decoded, or the still picture until the first
// one has come) and has the frame at that time decoded on the excerpt's own thread, from a
// source made there on the first request. The preview's menu draws its moving buttons
// through it, so that its first picture waits for no button's decoder.
//
// Requests that run ahead of the decoder are caught up in steps forward the source decodes
// without a seek, unless they are far ahead: a slow source (a 1080p or long-GOP clip) then
// lags behind the menu's clock for a while instead of seeking on every frame. A step back
// (the excerpt starting again) seeks.
//
// Threads: any, and concurrently. Going, it waits for nothing: a decode under way ends on
// the excerpt's thread, which then catches up on no request left and lets the source go.
class ExcerptAtHand : public ExcerptFrameSource
{
public:
    using SourceMaker = std::function<std::shared_ptr<ExcerptFrameSource>()>;

    // How far behind the requests the decoder may fall before it seeks to them rather than
    // catching up: 5 s. Microseconds.
    static constexpr int64_t longestCatchUp = 5000000;

    // make: the source that decodes (null: none, the still stays); duration: the excerpt's
    // length (microseconds); still: shown until the first frame (null: nothing).
    ExcerptAtHand(SourceMaker make, int64_t duration, Platform::CIImage still);
    ~ExcerptAtHand() override;
    ExcerptAtHand(const ExcerptAtHand &) = delete;
    ExcerptAtHand &operator=(const ExcerptAtHand &) = delete;

    int64_t duration() const override { return m_duration; }
    // The latest frame decoded, else the still; asks for the frame at the time.
    Platform::CIImage ciImageAtTime(int64_t time) override;
    // Whether a decoded frame has come.
    bool hasFrame() const;

    // The time the decoder asks for next after decoded (-1: none yet) when wanted is
    // requested; decoded itself when it has caught up.
    static int64_t nextDecodeTime(int64_t decoded, int64_t wanted);

private:
    struct State;
    // Decodes on the excerpt's thread until it has caught up with the requests.
    static void decode(const std::shared_ptr<State> &state);

    const int64_t m_duration;
    std::shared_ptr<State> m_state;
    std::unique_ptr<OwnDrawingThread> m_thread;
};
