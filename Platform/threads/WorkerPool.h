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
    // The process-wide pool, one thread fewer than the machine has cores (the caller is
    // the last one); made on first use and kept to the end of the process.
    static WorkerPool &shared();

    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    int threadCount() const;
    void post(std::function<void()> job);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace Platform
