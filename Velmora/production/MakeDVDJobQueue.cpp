/*
 * Hands queued jobs to the threads inside work(), with one mutex guarding the queue and the
 * running state, and wakes the waiting threads whenever either changes.
 */
#include "production/MakeDVDJobQueue.h"

#include <algorithm>

void MakeDVDJobQueue::post(Job job)
{
    {
        std::lock_guard guard(m_mutex);
        m_queue.push_back(std::move(job));
    }
    m_changed.notify_all();
}

bool MakeDVDJobQueue::mayStart(const Job &job) const
{
    return !(job.multiplexer && m_multiplexerRunning);
}

void MakeDVDJobQueue::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        auto next = m_queue.end();
        m_changed.wait(lock, [&] {
            next = std::find_if(
                m_queue.begin(), m_queue.end(), [this](const Job &job) { return mayStart(job); });
            // An empty queue alone does not end the wait, since a running job may still post.
            return next != m_queue.end() || (m_queue.empty() && m_running == 0);
        });
        if (next == m_queue.end())
            return; // nothing queued and nothing running that could queue more
        Job job = std::move(*next);
        m_queue.erase(next);
        ++m_running;
        m_multiplexerRunning = m_multiplexerRunning || job.multiplexer;
        lock.unlock();
        job.run();
        lock.lock();
        --m_running;
        m_multiplexerRunning = m_multiplexerRunning && !job.multiplexer;
        // Wakes all: a multiplexer job may now start, or the last job's end lets every waiting
        // thread return.
        m_changed.notify_all();
    }
}
