#include "AppExtention/Convert/OwnDrawingThread.h"

#include <threads/SerialQueue.h>
#include <threads/ThreadName.h>

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Joins the queues of drawing threads that went, on a thread of its own, so that whoever
// lets one go waits for nothing; and waits for them all as the application ends (and at
// the process's exit), so that no drawing outlives the fonts and codecs it draws with.
class Reaper
{
public:
    static Reaper &shared()
    {
        static Reaper reaper;
        return reaper;
    }

    void take(std::shared_ptr<Platform::SerialQueue> queue)
    {
        {
            std::lock_guard lock(m_mutex);
            m_pending.push_back(std::move(queue));
        }
        m_wake.notify_all();
    }

    // A queue still in use: the application's end waits for what it has been given.
    void watch(const std::shared_ptr<Platform::SerialQueue> &queue)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_live, [](const auto &live) { return live.expired(); });
        m_live.push_back(queue);
    }

    // Returns once every queue still in use has run what it was given and every queue
    // handed over has been joined, or after a few seconds: a drawing that waits for the
    // main thread must not hold the application's end for ever.
    void drain()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::unique_lock lock(m_mutex);
        auto marks = std::make_shared<int>(0);
        for (const auto &live : m_live)
            if (const std::shared_ptr<Platform::SerialQueue> queue = live.lock()) {
                ++*marks;
                queue->async([this, marks] {
                    std::lock_guard markLock(m_mutex);
                    --*marks;
                    m_idle.notify_all();
                });
            }
        m_idle.wait_until(lock, deadline,
            [this, marks] { return *marks == 0 && m_pending.empty() && !m_joining; });
    }

    ~Reaper()
    {
        bool drained = false;
        {
            std::unique_lock lock(m_mutex);
            m_stopping = true;
            m_wake.notify_all();
            drained = m_idle.wait_for(
                lock, std::chrono::seconds(2), [this] { return m_pending.empty() && !m_joining; });
        }
        // A drawing stuck on the main thread, which runs no more, must not hang the exit.
        if (drained)
            m_thread.join();
        else
            m_thread.detach();
    }

private:
    Reaper()
        : m_thread([this] { run(); })
    {
        qAddPostRoutine([] { Reaper::shared().drain(); });
    }

    void run()
    {
        Platform::nameThisThread(QStringLiteral("drawing-reaper"));
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
            if (m_pending.empty()) {
                m_idle.notify_all();
                return; // stopping, and nothing left
            }
            std::shared_ptr<Platform::SerialQueue> queue = std::move(m_pending.front());
            m_pending.pop_front();
            m_joining = true;
            lock.unlock();
            queue.reset(); // the last hold: joins the queue's thread once its tasks are done
            lock.lock();
            m_joining = false;
            if (m_pending.empty())
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::shared_ptr<Platform::SerialQueue>> m_pending;
    std::vector<std::weak_ptr<Platform::SerialQueue>> m_live;
    bool m_joining = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace

OwnDrawingThread::OwnDrawingThread(const QString &name)
    : m_queue(std::make_shared<Platform::SerialQueue>(name))
{
    Reaper::shared().watch(m_queue);
}

OwnDrawingThread::~OwnDrawingThread()
{
    Reaper::shared().take(std::move(m_queue));
}

void OwnDrawingThread::async(std::function<void()> task)
{
    m_queue->async(std::move(task));
}

void OwnDrawingThread::sync(std::function<void()> task)
{
    m_queue->sync(std::move(task));
}
