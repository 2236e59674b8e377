/*
 * Runs posted jobs on a fixed set of threads that take them from one locked queue. The threads
 * hold the state by shared pointer; post queues a job under the mutex and wakes one of them. An
 * exception escaping a job on a worker is logged, and the thread goes on to the next job.
 */
#include "threads/WorkerPool.h"

#include "base/PlatformLog.h"
#include "threads/ThreadName.h"

#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

namespace Platform {

struct WorkerPool::State
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::vector<std::thread> threads;
    bool stopping = false;
};

WorkerPool &WorkerPool::shared()
{
    // Never deleted, so no worker has to be joined during static destruction. A shared count of 1
    // gives a pool without threads.
    static WorkerPool *pool = new WorkerPool(sharedThreadCount() - 1);
    return *pool;
}

int WorkerPool::sharedThreadCount()
{
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("VELMORA_IMAGE_THREADS", &ok);
    if (ok && wanted >= 1)
        return std::min(wanted, 256);
    return usableCores();
}

int WorkerPool::usableCores()
{
    // hardware_concurrency counts the machine's cores, also those the process may not use.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    // hardware_concurrency returns 0 when the count is unknown.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

WorkerPool::WorkerPool(int threads)
    : m_state(std::make_shared<State>())
{
    for (int i = 0; i < threads; ++i) {
        m_state->threads.emplace_back([state = m_state] {
            nameThisThread(QStringLiteral("image-worker"));
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(state->mutex);
                    state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
                    // Tests the queue rather than stopping, so that jobs still queued at
                    // destruction run before the thread leaves.
                    if (state->jobs.empty())
                        return;
                    job = std::move(state->jobs.front());
                    state->jobs.pop_front();
                }
                try {
                    job();
                } catch (const std::exception &e) {
                    qCWarning(lcPlatform) << "worker job threw" << e.what();
                } catch (...) {
                    qCWarning(lcPlatform) << "worker job threw";
                }
            }
        });
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    // A thread cannot join itself, so the pool must not be destroyed from one of its own jobs.
    for (std::thread &t : m_state->threads)
        t.join();
}

int WorkerPool::threadCount() const
{
    return int(m_state->threads.size());
}

void WorkerPool::post(std::function<void()> job)
{
    // The vector is filled by the constructor alone, so it is read without the lock. An exception
    // from a job run here reaches the caller of post.
    if (m_state->threads.empty()) {
        // Nobody would ever take it.
        job();
        return;
    }
    {
        std::lock_guard lock(m_state->mutex);
        m_state->jobs.push_back(std::move(job));
    }
    m_state->wake.notify_one();
}

} // namespace Platform
