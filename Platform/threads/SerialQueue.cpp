#include "threads/SerialQueue.h"

#include "base/PlatformLog.h"
#include "threads/ThreadName.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>

namespace Platform {

// Shared by the queue object and its worker, so that a worker left running by a
// destructor called on the worker itself still has somewhere to take tasks from.
struct SerialQueue::State
{
    std::mutex mutex;
    std::condition_variable wake; // the worker: a task was queued, or stop
    std::condition_variable progressed; // sync and flush callers: a task has run
    std::deque<std::function<void()>> tasks;
    uint64_t submitted = 0; // tasks ever queued; a task's ticket is its count
    uint64_t finished = 0; // tasks ever run, in order, so ticket <= finished means done
    int waiters = 0; // callers blocked on progressed
    bool stopping = false;
};

namespace {

void runTask(const std::function<void()> &task, const QByteArray &queueName)
{
    try {
        task();
    } catch (const std::exception &e) {
        qCWarning(lcPlatform) << "serial queue" << queueName << ": task threw" << e.what();
    } catch (...) {
        qCWarning(lcPlatform) << "serial queue" << queueName << ": task threw";
    }
}

} // namespace

SerialQueue::SerialQueue(const QString &name)
    : m_name(name)
    , m_state(std::make_shared<State>())
    , m_thread(work, m_state, threadName(name))
{
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_one();
    if (isCurrent())
        m_thread.detach(); // the worker drains the rest once the running task returns
    else
        m_thread.join();
}

void SerialQueue::async(std::function<void()> task)
{
    if (!task)
        return;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->tasks.push_back(std::move(task));
        ++m_state->submitted;
    }
    m_state->wake.notify_one();
}

void SerialQueue::sync(std::function<void()> task)
{
    if (!task)
        return;
    if (isCurrent()) {
        task();
        return;
    }
    std::exception_ptr error;
    std::unique_lock lock(m_state->mutex);
    m_state->tasks.push_back([&task, &error] {
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
    });
    const uint64_t ticket = ++m_state->submitted;
    m_state->wake.notify_one();
    ++m_state->waiters;
    m_state->progressed.wait(lock, [&] { return m_state->finished >= ticket; });
    --m_state->waiters;
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
}

void SerialQueue::flush()
{
    if (isCurrent())
        return;
    std::unique_lock lock(m_state->mutex);
    const uint64_t ticket = m_state->submitted;
    ++m_state->waiters;
    m_state->progressed.wait(lock, [&] { return m_state->finished >= ticket; });
    --m_state->waiters;
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialQueue::work(std::shared_ptr<State> state, QByteArray name)
{
    nameThisThread(QString::fromUtf8(name));
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&] { return !state->tasks.empty() || state->stopping; });
        if (state->tasks.empty())
            break; // stopping, and everything queued has run
        std::function<void()> task = std::move(state->tasks.front());
        state->tasks.pop_front();
        lock.unlock();
        runTask(task, name);
        // Destroyed outside the lock: what the task holds may itself use the queue.
        task = nullptr;
        lock.lock();
        ++state->finished;
        if (state->waiters > 0)
            state->progressed.notify_all();
    }
}

} // namespace Platform
