/*
 * Overlaps decoding with drawing by passing one frame at a time through the shared Ahead slot.
 * ciImageAtTime waits until no job runs, takes or drops the slot's frame, asks the source itself
 * on a miss, then queues a job for the next foreseen time. That wait keeps the two threads from
 * using the source at once. Calls must not overlap, since m_previous has no lock.
 */
#include "AppExtention/Convert/ExcerptDecodedAhead.h"

#include "AppExtention/Convert/OwnDrawingThread.h"

#include <condition_variable>
#include <mutex>

struct ExcerptDecodedAhead::Ahead
{
    std::mutex mutex; // all below
    std::condition_variable done;
    bool running = false;
    int64_t time = -1; // of frame, decoded ahead
    Platform::CIImage frame;
};

ExcerptDecodedAhead::ExcerptDecodedAhead(std::shared_ptr<ExcerptFrameSource> source)
    : m_source(std::move(source))
    , m_duration(m_source ? m_source->duration() : 0)
    , m_ahead(std::make_shared<Ahead>())
    , m_thread(std::make_unique<OwnDrawingThread>(QStringLiteral("menu-excerpt")))
{
}

ExcerptDecodedAhead::~ExcerptDecodedAhead()
{
    // A decode under way holds the source; it ends on the thread, which then lets it go.
}

int64_t ExcerptDecodedAhead::aheadTime(int64_t previous, int64_t time, int64_t duration)
{
    if (previous < 0 || time <= previous || duration <= 0)
        return -1;
    // After requests at 0 and 33333 this gives 66662, just before the expected 66666. A step of
    // kSlack or less gives no time past the present one, so nothing is decoded ahead.
    const int64_t next = time + (time - previous) - kSlack;
    return next > time && next < duration ? next : -1;
}

Platform::CIImage ExcerptDecodedAhead::ciImageAtTime(int64_t time)
{
    if (!m_source)
        return {};
    Platform::CIImage frame;
    bool taken = false;
    {
        std::unique_lock lock(m_ahead->mutex);
        m_ahead->done.wait(lock, [&] { return !m_ahead->running; });
        // For a frame decoded at 66662, requests from 66662 to 66670 take it.
        if (m_ahead->time >= 0 && time >= m_ahead->time && time - m_ahead->time <= 2 * kSlack) {
            frame = m_ahead->frame;
            taken = true;
        }
        // Emptied on a miss as well, so a stale frame cannot answer a later request.
        m_ahead->time = -1;
        m_ahead->frame = {};
    }
    if (!taken)
        frame = m_source->ciImageAtTime(time);
    const int64_t next = aheadTime(m_previous, time, m_duration);
    m_previous = time;
    if (next >= 0) {
        {
            std::lock_guard lock(m_ahead->mutex);
            // Set before the job is queued: a request arriving before the job starts must already
            // wait for it.
            m_ahead->running = true;
        }
        m_thread->async([ahead = m_ahead, source = m_source, next] {
            Platform::CIImage decoded = source->ciImageAtTime(next);
            std::lock_guard lock(ahead->mutex);
            ahead->time = next;
            ahead->frame = std::move(decoded);
            ahead->running = false;
            ahead->done.notify_all();
        });
    }
    return frame;
}
