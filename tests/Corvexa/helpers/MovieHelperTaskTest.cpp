#include "TestSupport.h"
#include "support/FakeHelpers.h"

#include <helpers/MovieHelperTask.h>

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <thread>

#include <signal.h>

TEST(MovieHelperTask, kestraneGetsTheCommandFirstAndCapturedOutputIsRead)
{
    FakeHelpers helpers;
    const QString kestrane = helpers.write("Kestrane",
        "#!/bin/sh\n"
        "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/Kestrane.args\"\n"
        "echo first\n"
        "printf 'last without break'\n"
        "echo oops >&2\n");
    const std::shared_ptr<MovieHelperTask> task
        = MovieHelperTask::launchMovieHelperTask("joiner", { "/some path/a.archive", "-x" });
    ASSERT_TRUE(task);
    EXPECT_EQ(task->program(), kestrane);
    // Kestrane runs on its own: its output is not captured.
    QList<QByteArray> lines;
    EXPECT_TRUE(task->waitUntilExit([&](const QByteArray &line) { lines << line; }));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(
        helpers.lines("Kestrane.args"), (QStringList { "joiner", "/some path/a.archive", "-x" }));
    EXPECT_EQ(task->exitCode(), 0);
    EXPECT_FALSE(task->isRunning());

    // The same program with its output captured: each line reaches the waiter.
    const std::shared_ptr<MovieHelperTask> captured
        = MovieHelperTask::launch(kestrane, { "joiner", "/some path/a.archive", "-x" }, true);
    ASSERT_TRUE(captured);
    EXPECT_TRUE(captured->waitUntilExit([&](const QByteArray &line) { lines << line; }));
    EXPECT_EQ(lines, (QList<QByteArray> { "first", "last without break" }));
    EXPECT_EQ(captured->exitCode(), 0);
}

// Nobody has to wait for Kestrane: one that writes far more than a pipe holds still finishes
// while its caller does something else.
TEST(MovieHelperTask, kestraneWritingMuchFinishesWithoutAWaiter)
{
    FakeHelpers helpers;
    const QString done = helpers.folder() + "/done";
    helpers.write("Kestrane",
        "#!/bin/sh\n"
        "yes 0123456789 | head -n 100000 || exit 5\n"
        "touch \"$(dirname \"$0\")/done\"\n");
    const std::shared_ptr<MovieHelperTask> task
        = MovieHelperTask::launchMovieHelperTask("joiner", {});
    ASSERT_TRUE(task);
    EXPECT_TRUE(TestSupport::eventually([&] { return QFile::exists(done); }));
    EXPECT_TRUE(task->waitUntilExit());
}

TEST(MovieHelperTask, aProgramWritingMoreThanAPipeHoldsWaitsForTheReader)
{
    FakeHelpers helpers;
    // Far more than a pipe buffers, on both outputs, before anybody reads.
    const QString chatty = helpers.write("Chatty",
        "#!/bin/sh\n"
        "yes 0123456789 | head -n 100000 >&2 || exit 4\n"
        "yes 0123456789 | head -n 100000 || exit 5\n");
    const std::shared_ptr<MovieHelperTask> task = MovieHelperTask::launch(chatty, {}, true);
    ASSERT_TRUE(task);
    // Time for the program to fill both pipes. Nothing shows that it has, and the test holds
    // either way; under load it may only show a reader that keeps up.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int lines = 0;
    bool same = true;
    EXPECT_TRUE(task->waitUntilExit([&](const QByteArray &line) {
        ++lines;
        same = same && line == "0123456789";
    }));
    EXPECT_EQ(task->exitCode(), 0);
    EXPECT_EQ(lines, 100000);
    EXPECT_TRUE(same);
}

TEST(MovieHelperTask, missingOrFailingProgramsAreReported)
{
    FakeHelpers helpers;
    EXPECT_FALSE(MovieHelperTask::launchMovieHelperTask("joiner", {}));
    EXPECT_FALSE(MovieHelperTask::launch("relative/program", {}, true));

    TestSupport::writeFile(helpers.folder() + "/NotExecutable", "#!/bin/sh\nexit 0\n");
    EXPECT_FALSE(MovieHelperTask::launch(helpers.folder() + "/NotExecutable", {}, true));

    const QString failing = helpers.write("Failing", "#!/bin/sh\necho why >&2\nexit 3\n");
    TestSupport::LogCapture log;
    const std::shared_ptr<MovieHelperTask> task = MovieHelperTask::launch(failing, {}, true);
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->waitUntilExit());
    EXPECT_EQ(task->exitCode(), 3);
    EXPECT_TRUE(log.lines().join('\n').contains("why"));
}

TEST(MovieHelperTask, terminateStopsTheProgramAndKillsOneThatIgnoresIt)
{
    FakeHelpers helpers;
    struct Case
    {
        const char *name;
        QByteArray script;
    };
    // Each script says when it is ready: a TERM before the trap is set would end the
    // stubborn one at once, and the kill would go untested.
    const Case cases[] = {
        { "Polite", "#!/bin/sh\ntouch \"$0.ready\"\nexec sleep 60\n" },
        { "Stubborn", "#!/bin/sh\ntrap '' TERM\ntouch \"$0.ready\"\nwhile :; do sleep 1; done\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = helpers.write(c.name, c.script);
        const std::shared_ptr<MovieHelperTask> task = MovieHelperTask::launch(program, {}, true);
        ASSERT_TRUE(task);
        EXPECT_TRUE(task->isRunning());
        bool ready = false;
        std::thread stopper([task, &ready, marker = program + ".ready"] {
            ready = TestSupport::eventually([&] { return QFile::exists(marker); });
            task->terminate();
        });
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(task->waitUntilExit());
        stopper.join();
        EXPECT_TRUE(ready) << "the script never got going";
        EXPECT_TRUE(task->wasTerminated());
        EXPECT_FALSE(task->isRunning());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    }
}

TEST(MovieHelperTask, droppingARunningProgramEndsIt)
{
    FakeHelpers helpers;
    const QString marker = helpers.folder() + "/still-running";
    std::shared_ptr<MovieHelperTask> task = MovieHelperTask::launch(
        helpers.write("Sleeper", "#!/bin/sh\nsleep 2\ntouch \"$(dirname \"$0\")/still-running\"\n"),
        {}, false);
    ASSERT_TRUE(task);
    const pid_t pid = task->processIdentifier();
    task.reset();
    EXPECT_NE(::kill(pid, 0), 0); // reaped, gone
    // Past the moment the script would have written its marker: nothing must appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_FALSE(QFile::exists(marker));
}
