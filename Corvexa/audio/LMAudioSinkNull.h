#pragma once

#include "audio/LMAudioSink.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A sink without a device: an ideal output that consumes one block every block duration on its
// own thread, so the play clock advances in real time headless. The thread sleeps until the
// next block is due by the monotonic clock (never spins); when it falls more than
// kMaxLagBlocks behind (a stalled machine) it resumes from now instead of rendering a burst.
class LMAudioSinkNull : public LMAudioSink
{
public:
    // Knob for tests: when failOpen is true, open fails as a device would.
    explicit LMAudioSinkNull(bool failOpen = false)
        : m_failOpen(failOpen)
    {
    }
    ~LMAudioSinkNull() override;

    bool open(int sampleRate, int channels, int framesPerBlock, RenderFunction render) override;
    void close() override;
    const char *name() const override { return "null"; }

    static constexpr int kMaxLagBlocks = 8;

private:
    void run(int sampleRate, int channels, int framesPerBlock);

    const bool m_failOpen;
    RenderFunction m_render;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false; // under m_lock
};
