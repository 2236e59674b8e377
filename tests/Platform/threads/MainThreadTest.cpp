/*
 * Checks on which thread and in what order work handed to the main thread runs. Tests that call
 * from a worker need the main thread's event loop turning meanwhile, which runWhileLoopTurns
 * provides; tests that call from the main thread itself show the inline and the queued case
 * directly. Results are plain variables, read once the worker has been joined or the queued events
 * have run.
 */
#include <threads/MainThread.h>
#include <threads/SerialQueue.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using Platform::MainThread;

namespace {

// Runs work on a thread of its own while the main thread's event loop turns, until work
// has returned. A call stuck for good cannot be joined or abandoned safely (it refers to
// this frame), so it ends the test program instead of hanging it.
void runWhileLoopTurns(const std::function<void()> &work)
{
    QEventLoop loop;
    std::atomic<bool> finished = false;
    std::thread worker([&] {
        work();
        // Set before the quit is posted, so that a loop ended by that quit finds it true and does
        // not abort.
        finished = true;
        // Queued, so that work which returns before exec has started still ends the loop: the
        // event waits until the loop turns, where a direct quit would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Bounds the wait at 10 s. When work ends sooner, destroying the loop, the timer's context,
    // drops this call.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!finished) {
        std::fprintf(stderr, "a main-thread call from a worker never returned\n");
        std::abort();
    }
    worker.join();
}

void processPostedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST(MainThread, isMainThreadOnlyOnTheApplicationsThread)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_TRUE(MainThread::isMainThread());
    // Starts true so that the check fails unless the thread really stored false.
    bool onWorker = true;
    std::thread([&] { onWorker = MainThread::isMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

TEST(MainThread, waitingPerformFromAWorkerRunsOnTheMainThreadBeforeItReturns)
{
    QThread *const mainThread = QThread::currentThread();
    QThread *ranOn = nullptr;
    bool sawMain = false;
    bool ranBeforeReturn = false;
    runWhileLoopTurns([&] {
        bool ran = false;
        MainThread::perform(
            [&] {
                ranOn = QThread::currentThread();
                sawMain = MainThread::isMainThread();
                ran = true;
            },
            true);
        // Read straight after perform returns: it is true only if the call waited for the
        // function.
        ranBeforeReturn = ran;
    });
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_TRUE(sawMain);
    EXPECT_TRUE(ranBeforeReturn);
}

TEST(MainThread, waitingPerformFromASerialQueueTask)
{
    Platform::SerialQueue queue(QStringLiteral("to-main"));
    bool ranOnMain = false;
    // Two waits are chained here: the worker blocks in sync, and the queue's thread blocks in
    // perform until the main loop runs the function.
    runWhileLoopTurns([&] {
        queue.sync(
            [&] { MainThread::perform([&] { ranOnMain = MainThread::isMainThread(); }, true); });
    });
    EXPECT_TRUE(ranOnMain);
}

TEST(MainThread, waitingPerformOnTheMainThreadRunsInline)
{
    bool ran = false;
    // No event loop turns here, so a waiting call that queued its function would wait on its own
    // thread for good.
    MainThread::perform([&] { ran = true; }, true);
    EXPECT_TRUE(ran);
}

TEST(MainThread, nonWaitingPerformOnTheMainThreadRunsLaterInOrder)
{
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        MainThread::perform([&order, i] { order.push_back(i); }, false);
    EXPECT_TRUE(order.empty()) << "a non-waiting perform ran before returning";
    processPostedEvents();
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3, 4 }));
}

TEST(MainThread, nonWaitingPerformsFromAWorkerRunInOrderBeforeALaterWaitingOne)
{
    constexpr int count = 200;
    std::vector<int> order; // touched only on the main thread
    size_t seenByWaitingCall = 0;
    runWhileLoopTurns([&] {
        for (int i = 0; i < count; ++i)
            MainThread::perform([&order, i] { order.push_back(i); }, false);
        // Submitted last from the same thread, so it records 200 only if every earlier call had
        // already run.
        MainThread::perform([&] { seenByWaitingCall = order.size(); }, true);
    });
    EXPECT_EQ(seenByWaitingCall, size_t(count));
    // Stops the test before the loop indexes past the end of a shorter list.
    ASSERT_EQ(order.size(), size_t(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(order[i], i);
}
