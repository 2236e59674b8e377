/*
 * Exercises the shared test helpers against real files, the process umask, threads and timers. The
 * waiting tests give each helper a condition that soon holds and one that never does, and bound
 * the elapsed time generously so that a busy machine does not fail them. A condition may change
 * from another thread, which a sleeping wait can see, or from an event of the waiting thread,
 * which needs that thread to process events.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/stat.h>

TEST(TestSupport, MediaFixtureIsMadeOnceAndReused)
{
    const QString path = TestSupport::mediaFixture(
        "support-tone.wav", { "-f", "lavfi", "-i", "sine=frequency=440:duration=0.2" });
    ASSERT_FALSE(path.isEmpty());
    const QDateTime made = QFileInfo(path).lastModified();
    // These arguments cannot describe the tone, so the same path and an unchanged modification
    // time show that the existing file was reused.
    EXPECT_EQ(TestSupport::mediaFixture("support-tone.wav", { "-bad-option" }), path);
    EXPECT_EQ(QFileInfo(path).lastModified(), made);
    EXPECT_TRUE(TestSupport::mediaFixture("support-broken.wav", { "-f", "nonsense" }).isEmpty());
}

TEST(TestSupport, ScopedUmaskRestoresTheMaskBefore)
{
    const QString folder = TestSupport::freshFolder("support-umask");
    // Setting a mask is how umask reports the old one. A file created with mode 0666 gets 0644
    // under 0022 but would get 0640 under 0027, so the mode below tells which mask was in force.
    const mode_t before = ::umask(0027);
    {
        TestSupport::ScopedUmask mask(0022);
        ASSERT_TRUE(TestSupport::writeFile(folder + "/a", "a"));
        EXPECT_EQ(TestSupport::fileMode(folder + "/a"), 0644);
    }
    // Reads the mask the scope left behind and, in the same call, puts back the one the process
    // had before the test.
    EXPECT_EQ(::umask(before), mode_t(0027));
    EXPECT_EQ(TestSupport::fileMode(folder + "/missing"), -1);
}

TEST(TestSupportEventually, ReturnsOnceTheConditionHoldsAndFalseWhenItNeverDoes)
{
    using namespace std::chrono_literals;
    for (const TestSupport::Between between :
        { TestSupport::Between::Sleep, TestSupport::Between::ProcessEvents }) {
        SCOPED_TRACE(between == TestSupport::Between::Sleep ? "sleeping" : "processing events");
        int looks = 0;
        EXPECT_TRUE(TestSupport::eventually([&] { return ++looks > 0; }, between));
        EXPECT_EQ(looks, 1) << "a condition that holds at once is looked at once";

        // Set on another thread a little later: found long before the limit.
        std::atomic<bool> set = false;
        QElapsedTimer clock;
        clock.start();
        std::thread setter([&] {
            std::this_thread::sleep_for(50ms);
            set = true;
        });
        // The 10 s limit lies well above the 5 s check below, so a wait that noticed the flag only
        // when its time ran out would fail.
        EXPECT_TRUE(TestSupport::eventually([&] { return set.load(); }, between, 10s));
        // The thread writes to set by reference, so it must end before this round of the loop
        // does.
        setter.join();
        EXPECT_LT(clock.elapsed(), 5000);

        // Never true: false once the limit has passed, and not much later.
        clock.restart();
        looks = 0;
        EXPECT_FALSE(TestSupport::eventually([&] { return ++looks < 0; }, between, 200ms));
        EXPECT_GE(clock.elapsed(), 200);
        EXPECT_LT(clock.elapsed(), 5000);
        // One look at the start and one at the limit would give 2; more than that proves polling
        // in between.
        EXPECT_GT(looks, 2) << "the condition is looked at again while waiting";
    }
}

TEST(TestSupportEventually, RunsThisThreadsEventsOnlyWhenAsked)
{
    using namespace std::chrono_literals;
    // A timer and a queued call on the main thread need its events to run.
    bool fired = false;
    QTimer::singleShot(20ms, [&] { fired = true; });
    // The timer is due after 20 ms, so after 300 ms fired can be false only because no event was
    // delivered.
    EXPECT_FALSE(TestSupport::eventually([&] { return fired; }, TestSupport::Between::Sleep, 300ms))
        << "sleeping ran the event loop";
    EXPECT_TRUE(
        TestSupport::eventually([&] { return fired; }, TestSupport::Between::ProcessEvents));

    bool called = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { called = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(
        TestSupport::eventually([&] { return called; }, TestSupport::Between::ProcessEvents));

    // On a thread not started by Qt, the thread's own timers.
    bool firedOnWorker = false;
    bool sawIt = false;
    std::thread worker([&] {
        QEventLoop loop; // the thread's event dispatcher, for the timer below
        // The loop is also the timer's context object: it lives on the worker, so the callback
        // runs there and the plain bool needs no lock.
        QTimer::singleShot(20ms, &loop, [&] { firedOnWorker = true; });
        sawIt = TestSupport::eventually(
            [&] { return firedOnWorker; }, TestSupport::Between::ProcessEvents);
    });
    worker.join();
    EXPECT_TRUE(sawIt);
}
