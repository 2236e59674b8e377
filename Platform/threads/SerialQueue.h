#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace Platform {

// A FIFO of tasks run one at a time on one worker thread of its own (every movie has one).
//
// Threads: every member may be called from any thread. A task submitted from the worker
// itself (a task calling sync or flush on its own queue) is handled inline, so re-entry
// never deadlocks. Waiting across two queues that wait on each other still deadlocks, as
// any pair of locks would.
// Ownership: the queue owns the tasks it holds; each task is destroyed on the worker right
// after it has run. An exception escaping an async task is logged and dropped; one escaping
// a sync task reaches the caller of sync.
// Destruction runs every task still queued, then joins the worker. When the last owner
// lets go of the queue from inside one of its own tasks, the destructor cannot join its own
// thread: it detaches instead, and the worker finishes the queued tasks afterwards on its
// own (the worker keeps the shared state alive, not the queue object), so tasks queued
// then must not touch the destroyed queue.
class SerialQueue
{
public:
    // The worker thread is named after name, cut to 15 bytes (the kernel's limit).
    explicit SerialQueue(const QString &name);
    ~SerialQueue();

    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    // Queues the task and returns at once.
    void async(std::function<void()> task);
    // Queues the task and returns once it has run; on the worker itself it runs inline.
    void sync(std::function<void()> task);
    // Returns once every task submitted before the call has run. On the worker itself it
    // returns at once: the tasks before it cannot run until the current one has ended.
    void flush();
    // Whether the calling thread is this queue's worker.
    bool isCurrent() const;

    QString name() const { return m_name; }

private:
    struct State;
    static void work(std::shared_ptr<State> state, QByteArray name);

    const QString m_name;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace Platform
