#include <production/MakeDVDJobQueue.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using TestSupport::eventually;

namespace {

// Jobs that note when they start and run until let go.
class Gate
{
public:
    MakeDVDJobQueue::Job job(const std::string &name, bool multiplexer)
    {
        return { [this, name] {
                    std::unique_lock lock(m_mutex);
                    m_started.insert(name);
                    m_changed.notify_all();
                    m_changed.wait(lock, [&] { return m_released.count(name) != 0; });
                },
            multiplexer };
    }
    bool started(const std::string &name)
    {
        std::lock_guard guard(m_mutex);
        return m_started.count(name) != 0;
    }
    void release(const std::string &name)
    {
        std::lock_guard guard(m_mutex);
        m_released.insert(name);
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_started, m_released;
};

// A multiplexer run is not started beside another one: a plain job queued after the
// held-back one starts first on a free thread, which would have taken the held-back one had
// it been allowed; it starts once the one it waits for ends. Every job runs, and work returns
// once the queue is empty.
TEST(MakeDVDJobQueue, aMultiplexerRunWaitsForTheOneRunning)
{
    MakeDVDJobQueue queue;
    Gate gate;
    queue.post(gate.job("first", true));
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] { queue.work(); });
    ASSERT_TRUE(eventually([&] { return gate.started("first"); }));
    queue.post(gate.job("second", true));
    queue.post(gate.job("plain", false));
    queue.post(gate.job("another plain", false));
    ASSERT_TRUE(eventually([&] { return gate.started("plain") && gate.started("another plain"); }));
    EXPECT_FALSE(gate.started("second"));
    gate.release("plain");
    gate.release("another plain");
    gate.release("first");
    ASSERT_TRUE(eventually([&] { return gate.started("second"); }));
    gate.release("second");
    for (std::thread &thread : threads)
        thread.join();
}

// A job may queue another (a page queues its multiplexer run): the threads wait for it while
// a job runs, and one thread alone runs every job in the order queued.
TEST(MakeDVDJobQueue, aRunningJobMayQueueAnotherAndOneThreadRunsThemInOrder)
{
    MakeDVDJobQueue queue;
    std::vector<int> order;
    queue.post({ [&] {
                    order.push_back(1);
                    queue.post({ [&] { order.push_back(3); }, true });
                },
        false });
    queue.post({ [&] { order.push_back(2); }, false });
    queue.work();
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

} // namespace
