/*
 * Tests ExtentionPrivate::tryBlock, which runs a block, turns a std::exception from it into one
 * warning line, and lets the caller go on. An optional catch block runs in between, and a handler
 * set with setTryBlockHandler takes over the whole job until it is removed. The fixture collects
 * the log lines, by which the tests tell the built-in path from a handler.
 */
#include <base/ExtentionPrivate.h>

#include <QStringList>
#include <QtGlobal>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The handler is shared by the whole process, and one test installs a lambda that refers to its
// own locals. TearDown removes it even after a failed ASSERT, so no later test can call into a
// dead frame.
class ExtentionPrivateTryBlock : public ::testing::Test
{
protected:
    void TearDown() override { ExtentionPrivate::setTryBlockHandler({}); }
    TestSupport::LogCapture log { nullptr, QtWarningMsg };
};

const QString target = QStringLiteral("<DVDMovie: 0x1234>");

} // namespace

TEST_F(ExtentionPrivateTryBlock, exceptionBecomesOneLogLineAndTheCallerGoesOn)
{
    // Stays true only if the assignment behind the throw is not reached.
    bool stoppedAtThrow = true;
    bool callerContinued = false;
    ExtentionPrivate::tryBlock(target, [&] {
        throw std::runtime_error("disk full");
        stoppedAtThrow = false;
    });
    callerContinued = true;

    EXPECT_TRUE(stoppedAtThrow);
    EXPECT_TRUE(callerContinued);
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    const QString &line = lines.first();
    EXPECT_TRUE(
        line.startsWith(QStringLiteral("tryBlock ") + target + QStringLiteral(" disk full ")))
        << line.toStdString();
    EXPECT_FALSE(line.contains('\n'));
    // The call stack names the frames that led here, this test program's among them.
    EXPECT_TRUE(line.contains(QStringLiteral("PlatformTests"))) << line.toStdString();
}

TEST_F(ExtentionPrivateTryBlock, catchBlockRunsBeforeTheLogLine)
{
    // Starts at -1, so a catch block that did not run cannot be mistaken for one that ran and saw
    // 0 lines.
    qsizetype linesWhenCatchRan = -1;
    ExtentionPrivate::tryBlock(
        target, [] { throw std::logic_error("bad key"); },
        [&] { linesWhenCatchRan = log.lines().size(); });
    EXPECT_EQ(linesWhenCatchRan, 0);
    EXPECT_EQ(log.lines().size(), 1);
}

TEST_F(ExtentionPrivateTryBlock, blockThatRaisesNothingRunsOnceWithoutALogLine)
{
    int runs = 0;
    bool catchRan = false;
    ExtentionPrivate::tryBlock(
        target, [&] { ++runs; }, [&] { catchRan = true; });
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(catchRan);
    EXPECT_TRUE(log.lines().isEmpty());
}

// An int passes straight through, with neither catch block nor log line. In the second call the
// catch block itself throws before the line is written, so the log stays empty there too.
TEST_F(ExtentionPrivateTryBlock, whatIsNotAStdExceptionAndWhatTheCatchBlockThrowsReachTheCaller)
{
    bool catchRan = false;
    EXPECT_THROW(ExtentionPrivate::tryBlock(
                     target, [] { throw 42; }, [&] { catchRan = true; }),
        int);
    EXPECT_FALSE(catchRan);
    EXPECT_THROW(ExtentionPrivate::tryBlock(
                     target, [] { throw std::runtime_error("first"); },
                     [] { throw std::invalid_argument("from the catch block"); }),
        std::invalid_argument);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(ExtentionPrivateTryBlock, registeredHandlerIsUsedUntilItIsRemoved)
{
    QStringList targets;
    bool catchBlockPassed = false;
    ExtentionPrivate::setTryBlockHandler([&](const QString &r, const std::function<void()> &block,
                                             const std::function<void()> &catchBlock) {
        targets.append(r);
        // Records only that a catch block was handed over. Running it is up to the handler, and
        // this one does not.
        catchBlockPassed = bool(catchBlock);
        try {
            block();
        } catch (const std::exception &) {
        }
    });
    ExtentionPrivate::tryBlock(
        target, [] { throw std::runtime_error("handled elsewhere"); }, [] {});
    EXPECT_EQ(targets, QStringList { target });
    EXPECT_TRUE(catchBlockPassed);
    EXPECT_TRUE(log.lines().isEmpty());

    ExtentionPrivate::setTryBlockHandler({});
    ExtentionPrivate::tryBlock(target, [] { throw std::runtime_error("built-in again"); });
    EXPECT_EQ(targets.size(), 1);
    EXPECT_EQ(log.lines().size(), 1);
}

TEST_F(ExtentionPrivateTryBlock, handlerChangesWhileOtherThreadsCallRunEveryBlockOnce)
{
    constexpr int threads = 4;
    constexpr int calls = 2000;
    std::atomic<int> runs = 0;
    std::atomic<bool> stop = false;
    // Keeps swapping while the callers run, so calls meet both paths. Either one must run the
    // block exactly once, which gives 4 * 2000 = 8000 runs.
    std::thread switcher([&] {
        while (!stop) {
            ExtentionPrivate::setTryBlockHandler(
                [](const QString &, const std::function<void()> &block,
                    const std::function<void()> &) { block(); });
            ExtentionPrivate::setTryBlockHandler({});
        }
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < calls; ++i)
                ExtentionPrivate::tryBlock(target, [&] { ++runs; });
        });
    }
    for (std::thread &c : callers)
        c.join();
    // Set only after the callers have finished, so the swapping lasts through all their calls. The
    // join must follow, since destroying a running std::thread ends the program.
    stop = true;
    switcher.join();
    EXPECT_EQ(runs, threads * calls);
}
