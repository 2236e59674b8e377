#include <threads/WorkerPool.h>

#include "TestSupport.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

using Platform::WorkerPool;

namespace {

// The cores this process may run on, lowest first.
std::vector<int> allowedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cores.push_back(cpu);
    return cores;
}

// What usableCores() says on a thread of its own that may run on those cores only.
int usableCoresPinnedTo(const std::vector<int> &cores)
{
    int seen = -1;
    std::thread pinned([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : cores)
            CPU_SET(cpu, &set);
        if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0)
            seen = WorkerPool::usableCores();
    });
    pinned.join();
    return seen;
}

} // namespace

TEST(WorkerPool, sizesItselfFromTheCoresItMayRunOn)
{
    const std::vector<int> cores = allowedCores();
    ASSERT_FALSE(cores.empty());
    EXPECT_EQ(WorkerPool::usableCores(), int(cores.size()));
    // Pinned, as taskset does: the machine's other cores do not count.
    EXPECT_EQ(usableCoresPinnedTo({ cores.front() }), 1);
    if (cores.size() >= 2) {
        EXPECT_EQ(usableCoresPinnedTo({ cores[0], cores[1] }), 2);
    }
}

TEST(WorkerPool, environmentChoosesTheThreadCount)
{
    const int usable = WorkerPool::usableCores();
    const struct
    {
        const char *value;
        int expected;
    } cases[] = {
        { nullptr, usable },
        { "1", 1 },
        { "3", 3 },
        { "100000", 256 },
        { "0", usable },
        { "-2", usable },
        { "two", usable },
        { "", usable },
    };
    ASSERT_FALSE(qEnvironmentVariableIsSet("VELMORA_IMAGE_THREADS"));
    for (const auto &c : cases) {
        if (c.value)
            qputenv("VELMORA_IMAGE_THREADS", c.value);
        else
            qunsetenv("VELMORA_IMAGE_THREADS");
        EXPECT_EQ(WorkerPool::sharedThreadCount(), c.expected) << (c.value ? c.value : "unset");
    }
    qunsetenv("VELMORA_IMAGE_THREADS");
}

TEST(WorkerPool, runsEveryJobOnItsThreadsOrInlineWithoutThreads)
{
    for (const int threads : { 0, 1, 3 }) {
        SCOPED_TRACE(threads);
        std::atomic<int> ran { 0 };
        std::atomic<int> onCaller { 0 };
        const std::thread::id caller = std::this_thread::get_id();
        constexpr int kJobs = 50;
        std::mutex mutex;
        std::condition_variable finished;
        {
            WorkerPool pool(threads);
            EXPECT_EQ(pool.threadCount(), threads);
            for (int i = 0; i < kJobs; ++i)
                pool.post([&] {
                    onCaller += std::this_thread::get_id() == caller;
                    std::lock_guard lock(mutex);
                    ++ran;
                    finished.notify_all();
                });
            std::unique_lock lock(mutex);
            EXPECT_TRUE(finished.wait_for(
                lock, std::chrono::seconds(10), [&] { return ran.load() == kJobs; }));
        }
        EXPECT_EQ(ran.load(), kJobs);
        EXPECT_EQ(onCaller.load(), threads == 0 ? kJobs : 0);
    }
}

// Tests start helper programs (Python, ffmpeg) before handing image rows to the pool; after
// one has run, every job still lands, and what a job wrote is there when the caller sees it
// done (a thread-sanitizer build checks each hand-over under the pool's lock).
TEST(WorkerPool, handsJobsOverAfterAHelperProgramRan)
{
    ASSERT_EQ(TestSupport::runProgram(QStringLiteral("true"), {}).exitCode, 0);
    constexpr int kJobs = 2000;
    std::vector<int> written(kJobs, -1);
    int done = 0;
    std::mutex mutex;
    std::condition_variable finished;
    {
        WorkerPool pool(3);
        for (int i = 0; i < kJobs; ++i)
            pool.post([&, i] {
                written[size_t(i)] = i;
                std::lock_guard lock(mutex);
                if (++done == kJobs)
                    finished.notify_all();
            });
        std::unique_lock lock(mutex);
        EXPECT_TRUE(
            finished.wait_for(lock, std::chrono::seconds(30), [&] { return done == kJobs; }));
    }
    for (int i = 0; i < kJobs; ++i)
        EXPECT_EQ(written[size_t(i)], i);
}
