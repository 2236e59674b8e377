/*
 * Runs picture jobs on several threads and writes their results on one, in submission order. Each
 * accepted job takes a sequence number, and its result waits in a map until m_nextWrite reaches
 * that number. The numbers must have no gaps, so a failed or cancelled job still passes through,
 * as a write that does nothing. One mutex covers queues, counts and flags, and is released while a
 * job runs.
 */
#include "AppExtention/Convert/VCConverterStages.h"

#include "AppExtention/VelmoraLog.h"

#include <graphics/ImageKernels.h>
#include <image/LMFFImageColorspaceConverter.h>
#include <threads/ThreadName.h>

#include <algorithm>
#include <exception>

VCConverterStages::VCConverterStages(int pictureThreads, int capacity, LMFFVideoFormat format)
    : m_capacity(std::max(capacity, 1))
{
    // Started in the constructor's body, when every member the threads use has been built.
    for (int i = 0; i < std::max(pictureThreads, 1); ++i)
        m_threads.emplace_back([this, format] { preparing(format); });
    m_threads.emplace_back([this] { writing(); });
}

VCConverterStages::~VCConverterStages()
{
    {
        // Set under the lock, so a thread that has just tested its condition cannot miss the
        // wake-up. The threads must be joined before the members they use are destroyed.
        std::lock_guard guard(m_mutex);
        m_cancelled = true;
        m_stopping = true;
    }
    m_work.notify_all();
    m_ready.notify_all();
    m_written.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

int VCConverterStages::defaultPictureThreads(
    int cores, int64_t sourcePixels, int64_t outputPixels, bool drawn)
{
    // The rest of the cores, less the decoder's and the encoder's. Drawn pictures have no
    // decoder, and drawing one takes a fraction of converting it: two threads at least, or
    // the converting alone holds the run back.
    int threads = drawn ? std::clamp(cores - 1, 2, kMaxPictureThreads)
                        : std::clamp(cores - 2, 1, kMaxPictureThreads);
    // Measured: about ten bytes a source pixel (the decoded picture, its RGBA copy and the
    // allocator's slack) and sixteen a canvas pixel (the edits' pictures in turn).
    const int64_t perPicture = sourcePixels * 10 + outputPixels * 16;
    // For 1920x1080 in and out a picture counts as 53,913,600 bytes, so 134,217,728 allow 2
    // threads; for 3840x2160 the division gives 0, raised to 1. Unknown sizes of 0 skip this limit
    // and the division by zero.
    if (perPicture > 0)
        threads = int(std::clamp<int64_t>(kPictureMemory / perPicture, 1, threads));
    return threads;
}

void VCConverterStages::submit(PrepareJob job)
{
    std::unique_lock lock(m_mutex);
    // Cancelling is part of the condition; otherwise a submit waiting for space would sleep on
    // until a picture was written.
    m_written.wait(lock, [this] { return m_cancelled || m_pictures < m_capacity; });
    if (m_cancelled)
        return;
    ++m_pictures;
    m_pending.emplace_back(m_submitted++, std::move(job));
    lock.unlock();
    m_work.notify_one();
}

void VCConverterStages::submitWrite(WriteJob job)
{
    std::unique_lock lock(m_mutex);
    if (m_cancelled)
        return;
    const uint64_t sequence = m_submitted++;
    m_prepared.emplace(sequence, Ready { std::move(job), false });
    // The writer is woken only when this is the job it waits for; otherwise it finds the entry
    // when its turn comes.
    const bool next = sequence == m_nextWrite;
    lock.unlock();
    if (next)
        m_ready.notify_one();
}

void VCConverterStages::finish()
{
    std::unique_lock lock(m_mutex);
    // Cancelling does not end this wait early: dropped jobs still advance m_nextWrite, so no job
    // is running any more when it returns.
    m_written.wait(lock, [this] { return m_nextWrite == m_submitted; });
}

void VCConverterStages::cancel()
{
    {
        std::lock_guard guard(m_mutex);
        // The threads are not stopped, only made to skip their jobs, so that the numbers already
        // given out are still counted through.
        m_cancelled = true;
    }
    m_written.notify_all();
    m_ready.notify_all();
}

bool VCConverterStages::isCancelled() const
{
    std::lock_guard guard(m_mutex);
    return m_cancelled;
}

int VCConverterStages::failures() const
{
    return m_failures.get();
}

void VCConverterStages::run(const WriteJob &job)
{
    if (!job)
        return;
    // An exception leaving a thread's function would end the whole program, so it is logged and
    // counted here.
    try {
        job();
    } catch (const std::exception &error) {
        qCWarning(lcVelmora) << "converter write job failed:" << error.what();
        m_failures.modify([](int &failures) { ++failures; });
    }
}

void VCConverterStages::preparing(LMFFVideoFormat format)
{
    Platform::nameThisThread(QStringLiteral("vc-picture"));
    // The picture threads work on pictures side by side: each picture on its own thread.
    const Platform::ImageKernels::SerialScope serial;
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat(format);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
        // Returns only once the queue is empty: when stopping, the jobs left are still taken out,
        // though not run.
        if (m_pending.empty())
            return; // stopping
        auto [sequence, job] = std::move(m_pending.front());
        m_pending.pop_front();
        const bool cancelled = m_cancelled;
        lock.unlock();
        WriteJob write;
        bool failed = false;
        if (!cancelled && job) {
            try {
                write = job(converter);
            } catch (const std::exception &error) {
                qCWarning(lcVelmora) << "converter picture job failed:" << error.what();
                failed = true;
            }
        }
        job = nullptr; // what it holds goes before the next job
        if (failed)
            m_failures.modify([](int &failures) { ++failures; });
        lock.lock();
        // Entered even when the write is empty. Without it the writer would wait at this number
        // for good, and finish with it.
        m_prepared.emplace(sequence, Ready { std::move(write), true });
        if (sequence == m_nextWrite)
            m_ready.notify_one();
    }
}

void VCConverterStages::writing()
{
    Platform::nameThisThread(QStringLiteral("vc-writer"));
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Waits for one particular number: if job 3 is prepared before job 2, it stays in the map
        // until 2 is written.
        m_ready.wait(lock, [this] { return m_stopping || m_prepared.count(m_nextWrite) != 0; });
        const auto next = m_prepared.find(m_nextWrite);
        if (next == m_prepared.end())
            return; // stopping
        Ready ready = std::move(next->second);
        m_prepared.erase(next);
        const bool cancelled = m_cancelled;
        lock.unlock();
        if (!cancelled)
            run(ready.job);
        ready.job = nullptr;
        lock.lock();
        // Advanced only after the job has run, so finish cannot return while the last write is
        // still going on.
        ++m_nextWrite;
        // Only pictures were counted by submit; lowering the count for sound would let in more
        // pictures than the capacity.
        if (ready.picture)
            --m_pictures;
        m_written.notify_all();
    }
}
