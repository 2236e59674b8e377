/*
 * Drives a render callback from a worker thread at the pace of the steady clock. open stores the
 * callback and starts run, which renders a block and then sleeps until its due time; close sets
 * the stop flag, wakes the thread and joins it. The two sides share that flag under m_lock.
 */
#include "audio/LMAudioSinkNull.h"

#include "core/CorvexaLog.h"

#include <threads/ThreadName.h>

#include <chrono>
#include <system_error>

LMAudioSinkNull::~LMAudioSinkNull()
{
    close();
}

bool LMAudioSinkNull::open(int sampleRate, int channels, int framesPerBlock, RenderFunction render)
{
    // Joins an earlier run first: assigning to a std::thread that is still joinable terminates the
    // process.
    close();
    if (m_failOpen || !render || sampleRate <= 0 || channels <= 0 || framesPerBlock <= 0)
        return false;
    m_render = std::move(render);
    {
        std::lock_guard guard(m_lock);
        m_stopping = false;
    }
    try {
        m_thread = std::thread(&LMAudioSinkNull::run, this, sampleRate, channels, framesPerBlock);
    } catch (const std::system_error &error) {
        qCWarning(lcCorvexa) << "null audio sink: no thread:" << error.what();
        m_render = nullptr;
        return false;
    }
    return true;
}

void LMAudioSinkNull::close()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // Cleared only after the join, because run calls m_render without holding the lock.
    m_render = nullptr;
}

void LMAudioSinkNull::run(int sampleRate, int channels, int framesPerBlock)
{
    Platform::nameThisThread(QStringLiteral("audio-null"));
    using Clock = std::chrono::steady_clock;
    std::vector<float> block(size_t(framesPerBlock) * size_t(channels));
    const auto blockDuration = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(framesPerBlock) / sampleRate));
    // Block k is due at start + k × duration, computed from the count so that rounding of
    // one block's duration never accumulates.
    auto start = Clock::now();
    uint64_t rendered = 0;
    std::unique_lock lock(m_lock);
    while (!m_stopping) {
        // Unlocked while rendering, so close can set the flag during a block; its join then waits
        // for that block to end.
        lock.unlock();
        m_render(block.data(), framesPerBlock);
        ++rendered;
        lock.lock();
        // With 1024 frames at 44,100 Hz, block 1 is due after about 23.2 ms and block 441 after
        // 10.24 s.
        const auto due = start
            + std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(double(rendered) * framesPerBlock / sampleRate));
        const auto now = Clock::now();
        if (now - due > blockDuration * kMaxLagBlocks) {
            // Stalled (suspended machine, debugger): go on from now rather than catch up.
            start = now;
            rendered = 0;
            continue;
        }
        m_wake.wait_until(lock, due, [this] { return m_stopping; });
    }
}
