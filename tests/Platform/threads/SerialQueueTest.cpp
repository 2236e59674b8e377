/*
 * Checks the queue's promises: one task at a time, in submission order, on a single named worker,
 * with nothing lost at destruction. Tasks write plain variables without locks, which works because
 * the tests read them only after sync, flush or the destructor has waited for the worker. Cases
 * that could deadlock run on a separate thread or wait on a future with a time limit. Promises
 * serve as gates that hold the worker at a known point, so the outcome does not hang on timing.
 */
#include <threads/SerialQueue.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <pthread.h>

using Platform::SerialQueue;
using namespace std::chrono_literals;

namespace {

// Runs body on a thread of its own and waits a bounded time, so that a deadlock fails the
// test instead of hanging the run. body must own what it uses: after a timeout it is left
// running.
bool finishesWithin(std::chrono::seconds limit, std::function<void()> body)
{
    // Shared with the thread, because after a timeout this function returns while the thread may
    // still need the promise.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // Detached, since joining a deadlocked thread would hang the caller as well.
    std::thread([done, body = std::move(body)] {
        body();
        done->set_value();
    }).detach();
    return finished.wait_for(limit) == std::future_status::ready;
}

std::string currentThreadName()
{
    // Room for the kernel's 15 bytes and the terminating zero.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

} // namespace

TEST(SerialQueue, asyncTasksFromSeveralThreadsRunOneAtATimeInSubmissionOrder)
{
    constexpr int threads = 4;
    constexpr int perThread = 2000;
    SerialQueue queue(QStringLiteral("order"));
    std::vector<std::pair<int, int>> ran; // touched only by the worker
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;

    std::vector<std::thread> submitters;
    for (int t = 0; t < threads; ++t) {
        submitters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                queue.async([&, t, i] {
                    // fetch_add returns the count before this task, so anything but 0 means
                    // another task was still inside.
                    if (running.fetch_add(1) != 0)
                        overlapped = true;
                    ran.emplace_back(t, i);
                    running.fetch_sub(1);
                });
            }
        });
    }
    for (std::thread &s : submitters)
        s.join();
    // All submitters have been joined, so all 8000 tasks are queued by now, and after the flush
    // this thread may read ran.
    queue.flush();

    ASSERT_EQ(ran.size(), size_t(threads * perThread));
    EXPECT_FALSE(overlapped);
    // Order is fixed only within each submitting thread; how the threads interleave is open. The
    // run (0,0), (1,0), (0,1) passes, while (0,1) ahead of (0,0) fails because next[0] is still 0.
    std::vector<int> next(threads, 0);
    for (const auto &[t, i] : ran) {
        ASSERT_EQ(i, next[t]) << "task " << i << " of thread " << t << " out of order";
        ++next[t];
    }
}

TEST(SerialQueue, syncReturnsWhatTheWorkerComputed)
{
    SerialQueue queue(QStringLiteral("velmora.sync"));
    int value = 0;
    std::thread::id worker;
    std::string workerName;
    bool current = false;
    // The task can write this frame's locals by reference because sync does not return before it
    // has finished.
    queue.sync([&] {
        value = 6 * 7;
        worker = std::this_thread::get_id();
        workerName = currentThreadName();
        current = queue.isCurrent();
    });
    EXPECT_EQ(value, 42);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(workerName, "velmora.sync");
    EXPECT_TRUE(current);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, longNameIsCutToWhatTheKernelKeeps)
{
    SerialQueue queue(QStringLiteral("movie-decode-queue-7"));
    std::string workerName;
    queue.sync([&] { workerName = currentThreadName(); });
    EXPECT_EQ(workerName, "movie-decode-qu");
}

TEST(SerialQueue, syncPassesTheTasksExceptionToTheCallerAndAsyncOnesAreDropped)
{
    SerialQueue queue(QStringLiteral("throws"));
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("bad frame"); }), std::runtime_error);
    // No caller waits for this one, so its exception has nowhere to go. The sync after it shows
    // that the worker survived and still takes tasks.
    queue.async([] { throw std::runtime_error("lost"); });
    bool stillRunning = false;
    queue.sync([&] { stillRunning = true; });
    EXPECT_TRUE(stillRunning);
}

TEST(SerialQueue, reentrantSyncAndFlushOnTheWorkerRunInline)
{
    auto queue = std::make_shared<SerialQueue>(QStringLiteral("reentry"));
    const bool finished = finishesWithin(10s, [queue] {
        std::vector<int> steps;
        bool laterRanBeforeFlushReturned = true;
        // The nested calls come from the worker itself. Were they queued, each would wait for the
        // task it is part of.
        queue->sync([&] {
            steps.push_back(1);
            queue->sync([&] {
                steps.push_back(2);
                queue->sync([&] { steps.push_back(3); });
            });
            queue->async([&] { steps.push_back(5); });
            // Tasks queued behind this one cannot run before it returns, so flush here
            // must return at once rather than wait for them.
            queue->flush();
            // steps holds 1, 2 and 3 at this point; a fourth entry could only be the 5 queued
            // above.
            laterRanBeforeFlushReturned = steps.size() > 3;
            steps.push_back(4);
        });
        // Called off the worker, so this one does wait: the 5 must be recorded before steps is
        // compared and goes out of scope.
        queue->flush();
        EXPECT_EQ(steps, (std::vector<int> { 1, 2, 3, 4, 5 }));
        EXPECT_FALSE(laterRanBeforeFlushReturned);
    });
    EXPECT_TRUE(finished) << "re-entry on the worker deadlocked";
}

TEST(SerialQueue, flushWaitsForEveryTaskSubmittedBeforeIt)
{
    auto queue = std::make_shared<SerialQueue>(QStringLiteral("flush"));
    auto gate = std::make_shared<std::promise<void>>();
    auto ran = std::make_shared<std::atomic<int>>(0);
    std::shared_future<void> opened = gate->get_future().share();
    // Holds the worker until the gate opens, so the 100 tasks below pile up behind it.
    queue->async([opened] { opened.wait(); });
    for (int i = 0; i < 100; ++i)
        queue->async([ran] { ++*ran; });

    std::future<int> flushed = std::async(std::launch::async, [queue, ran] {
        queue->flush();
        return ran->load();
    });
    // With the worker held, a flush that did not wait would be ready well within 200 ms.
    EXPECT_EQ(flushed.wait_for(200ms), std::future_status::timeout)
        << "flush returned while a task before it was still blocked";
    gate->set_value();
    ASSERT_EQ(flushed.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(flushed.get(), 100);
}

TEST(SerialQueue, destructorRunsWhatIsQueuedThenJoins)
{
    int ran = 0;
    bool followUpRan = false;
    {
        SerialQueue queue(QStringLiteral("drain"));
        for (int i = 0; i < 500; ++i)
            queue.async([&ran] { ++ran; });
        // Queued from inside a task, possibly when the destructor has already begun, and still has
        // to run.
        queue.async([&] { queue.async([&] { followUpRan = true; }); });
    }
    // A plain int can be read here because the destructor has joined the worker.
    EXPECT_EQ(ran, 500);
    EXPECT_TRUE(followUpRan);
}

TEST(SerialQueue, lastOwnerReleasedOnTheWorkerDoesNotDeadlock)
{
    auto queue = std::make_shared<SerialQueue>(QStringLiteral("self-release"));
    auto release = std::make_shared<std::promise<void>>();
    auto drained = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    std::future<void> afterDestruction = drained->get_future();

    queue->async([owner = queue, released]() mutable {
        released.wait();
        owner.reset(); // the last reference: the queue is destroyed here, on its worker
    });
    // Holds no reference to the queue, so it does not keep it alive and can still report after the
    // owner is gone.
    queue->async([drained] { drained->set_value(); });
    // Must come before the gate opens. Otherwise the worker could drop its reference first, and
    // the queue would be destroyed on this thread instead.
    queue.reset();
    release->set_value();

    EXPECT_EQ(afterDestruction.wait_for(10s), std::future_status::ready)
        << "the task queued behind the destruction never ran";
}
