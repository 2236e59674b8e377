#pragma once

#include <functional>
#include <memory>

namespace Platform {

// A fixed set of worker threads for splitting one piece of work across cores (image rows).
// Built on std::thread and std::mutex rather than Qt's pool so that the thread sanitizer
// sees every hand-over. Posted jobs run in any order; a job must not wait for a later job,
// since every worker may be busy: callers that wait take part in the work themselves.
class WorkerPool
{
public:
    // The process-wide pool, one thread fewer than sharedThreadCount() (the caller is the
    // last one); made on first use and kept to the end of the process.
    static WorkerPool &shared();
    // How many threads split image work, the caller included: VELMORA_IMAGE_THREADS when it
    // holds a number from 1 up (at most 256), else usableCores(). shared() reads it once.
    static int sharedThreadCount();
    // The cores the calling thread may run on (its affinity mask, which taskset and cgroup
    // cpusets narrow), at least 1.
    static int usableCores();

    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    int threadCount() const;
    // Runs the job on a worker; on the calling thread, before returning, when the pool has
    // no threads.
    void post(std::function<void()> job);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace Platform
