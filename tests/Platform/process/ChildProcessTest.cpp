/*
 * Runs small shell scripts through ChildProcess and checks what comes back: lines, log, exit
 * status, timing and the reason for a failed start. A test has script write the file and fill in a
 * Launch, adjusts where the streams go, starts it through started and then calls waitForExit,
 * which hands over the lines and returns the Exit. Several tests depend on real time, so their
 * limits are set well apart from the sleeps in the scripts. The last test starts nothing and
 * checks only how findProgram looks through PATH.
 */
#include "TestSupport.h"

#include <process/ChildProcess.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

#include <signal.h>
#include <sys/stat.h>

using Platform::ChildProcess;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// A shell script written to the test's own folder, run as /bin/sh with the script as its
// first argument, so that the program is an absolute path and no shell parses a command line.
ChildProcess::Launch script(const QString &name, const QByteArray &text)
{
    // All scripts share this folder and the name becomes the file name, so each test needs names
    // of its own.
    const QString folder = TestSupport::scratchDir() + QStringLiteral("/child-process");
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".sh");
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one.
    EXPECT_TRUE(TestSupport::writeFile(path, text));
    ChildProcess::Launch launch;
    launch.program = QStringLiteral("/bin/sh");
    launch.arguments = { path };
    return launch;
}

// Records the failure but still returns the null pointer, so each caller must follow with
// ASSERT_TRUE before using it. A successful start must also leave the error text empty.
std::unique_ptr<ChildProcess> started(const ChildProcess::Launch &launch)
{
    QString error;
    std::unique_ptr<ChildProcess> process = ChildProcess::start(launch, &error);
    EXPECT_TRUE(process) << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return process;
}

} // namespace

TEST(ChildProcess, OutputAndLogAreSplitIntoLinesAtReturnsAndFeedsAlike)
{
    // The escapes are read twice: C++ turns "\\r" into \r for the script, and the shell's printf
    // turns that into the return byte and %% into a single percent sign.
    ChildProcess::Launch launch = script("split",
        "printf '10%%\\r20%%\\r\\n30%%\\nlast'\n"
        "printf 'warn\\rmore\\n\\nend' >&2\n");
    launch.standardOutput = ChildProcess::Output::Lines;
    launch.standardError = ChildProcess::Output::Log;
    const auto process = started(launch);
    ASSERT_TRUE(process);
    QList<QByteArray> lines, logLines;
    // The first handler gets the lines of a stream set to Lines, the second those of a stream set
    // to Log.
    const ChildProcess::Exit ended
        = process->waitForExit([&](const QByteArray &line) { lines << line; },
            [&](const QByteArray &line) { logLines << line; });
    EXPECT_TRUE(ended.succeeded());
    // "\r\n" after 20% is one break and gives no empty line, while the "\n\n" in the log gives
    // one. "last" and "end" have no break after them and must still be delivered before the wait
    // returns.
    EXPECT_EQ(lines, (QList<QByteArray> { "10%", "20%", "30%", "last" }));
    EXPECT_EQ(logLines, (QList<QByteArray> { "warn", "more", "", "end" }));
    EXPECT_EQ(ended.log, QByteArray("warn\rmore\n\nend")); // the log keeps the bytes
}

TEST(ChildProcess, OutputAndErrorSentToTheLogShareOnePipeInTheOrderWritten)
{
    // The script changes stream with every line. Two separate pipes would lose the order between
    // them, so a, b, c, d in sequence shows that both streams write to the same one.
    ChildProcess::Launch launch
        = script("merged", "echo a\necho b >&2\necho c\necho d >&2\nexit 0\n");
    launch.standardOutput = ChildProcess::Output::Log;
    launch.standardError = ChildProcess::Output::Log;
    const auto process = started(launch);
    ASSERT_TRUE(process);
    QList<QByteArray> logLines;
    const ChildProcess::Exit ended
        = process->waitForExit({}, [&](const QByteArray &line) { logLines << line; });
    EXPECT_EQ(logLines, (QList<QByteArray> { "a", "b", "c", "d" }));
    EXPECT_EQ(ended.log, QByteArray("a\nb\nc\nd\n"));
}

TEST(ChildProcess, TheLogKeepsItsFirstBytesWhileEveryLineStillReachesTheHandler)
{
    // 20000 lines of 11 bytes: over three times the cap.
    ChildProcess::Launch launch = script("chatty", "yes 0123456789 | head -n 20000 >&2\n");
    launch.standardError = ChildProcess::Output::Log;
    const auto process = started(launch);
    ASSERT_TRUE(process);
    int count = 0;
    bool same = true;
    const ChildProcess::Exit ended = process->waitForExit({}, [&](const QByteArray &line) {
        ++count;
        same = same && line == "0123456789";
    });
    // The shell reports the status of head, the last in its pipeline, so yes being stopped by the
    // closed pipe doesn't count. The program can only finish if the pipe is still emptied once the
    // log is full; otherwise it would block on writing.
    EXPECT_TRUE(ended.succeeded());
    // The cap counts bytes, not lines, so the kept log may end in the middle of a line.
    EXPECT_EQ(ended.log.size(), ChildProcess::logCapBytes);
    EXPECT_TRUE(ended.log.startsWith("0123456789\n0123456789\n"));
    EXPECT_EQ(count, 20000);
    EXPECT_TRUE(same);
}

TEST(ChildProcess, ExitStatusIsReportedAndKeptAfterTheWait)
{
    // Exactly one of exitCode and signal tells the ending: after a signal the exit code is -1,
    // after a normal exit the signal is 0.
    struct Case
    {
        const char *name;
        QByteArray text;
        bool normalExit;
        int exitCode;
        int signal;
        const char *description;
    };
    // In the last script $$ is the shell's own process id, so it kills itself with a signal it
    // can't catch.
    const Case cases[] = {
        { "zero", "exit 0\n", true, 0, 0, "exit code 0" },
        { "three", "exit 3\n", true, 3, 0, "exit code 3" },
        { "killed", "kill -9 $$\n", false, -1, SIGKILL, "signal 9" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto process = started(script(c.name, c.text));
        ASSERT_TRUE(process);
        // Holds even if the script has already ended, since the status is only collected by the
        // wait.
        EXPECT_EQ(process->exitCode(), -1); // not reaped yet
        const ChildProcess::Exit ended = process->waitForExit();
        EXPECT_EQ(ended.normalExit, c.normalExit);
        EXPECT_EQ(ended.exitCode, c.exitCode);
        EXPECT_EQ(ended.signal, c.signal);
        EXPECT_EQ(ended.succeeded(), c.exitCode == 0);
        EXPECT_EQ(ended.description(), QLatin1String(c.description));
        // Tells whether terminate was called, not whether a signal ended the program, so it stays
        // false for "killed" too.
        EXPECT_FALSE(ended.terminated);
        EXPECT_TRUE(process->hasBeenReaped());
        EXPECT_FALSE(process->isRunning());
        EXPECT_EQ(process->exitCode(), c.exitCode);
        // A second wait returns the same at once.
        const ChildProcess::Exit again = process->waitForExit();
        EXPECT_EQ(again.exitCode, ended.exitCode);
        EXPECT_EQ(again.signal, ended.signal);
    }
}

TEST(ChildProcess, AProgramThatCannotStartGivesNoProcessAndAReason)
{
    const QString folder = TestSupport::freshFolder(QStringLiteral("child-process-missing"));
    // Written without the execute permission: the file exists and has a proper first line, but
    // can't be run.
    TestSupport::writeFile(folder + "/not-executable", "#!/bin/sh\nexit 0\n");
    struct Case
    {
        const char *what;
        ChildProcess::Launch launch;
    };
    ChildProcess::Launch missing;
    missing.program = folder + "/no-such-program";
    ChildProcess::Launch relative;
    // /bin/sh without its leading slash, so it depends on the working folder.
    relative.program = QStringLiteral("bin/sh");
    ChildProcess::Launch notExecutable;
    notExecutable.program = folder + "/not-executable";
    ChildProcess::Launch empty;
    // From here on the program itself is fine and a single other setting is wrong, so the failure
    // can only come from that setting.
    ChildProcess::Launch noInput = script("input", "exit 0\n");
    noInput.standardInputFile = folder + "/no-such-input";
    ChildProcess::Launch noFolder = script("folder", "exit 0\n");
    noFolder.workingDirectory = folder + "/no-such-folder";
    ChildProcess::Launch noOutputFolder = script("output", "exit 0\n");
    noOutputFolder.standardOutput = ChildProcess::Output::File;
    noOutputFolder.standardOutputFile = folder + "/no-such-folder/out";
    const Case cases[] = {
        { "missing", missing },
        { "relative", relative },
        { "not executable", notExecutable },
        { "no program", empty },
        { "missing input file", noInput },
        { "missing working folder", noFolder },
        { "output file in a missing folder", noOutputFolder },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new string for each case, so that a reason left by an earlier one can't pass for this
        // one's.
        QString error;
        EXPECT_FALSE(ChildProcess::start(c.launch, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ChildProcess, InputOutputFilesWorkingFolderAndEnvironmentAreTheLaunchs)
{
    const QString folder = TestSupport::freshFolder(QStringLiteral("child-process-files"));
    TestSupport::writeFile(folder + "/in.txt", "from the input file\n");
    TestSupport::writeFile(folder + "/out.txt", "old content that must go, all of it\n");
    // Each line of the script shows one setting: the input file, the working folder, the
    // environment and the log. HOME must come out as "unset", which shows that the given
    // environment replaces ours and isn't added to it.
    ChildProcess::Launch launch = script("files",
        "read line\n"
        "echo \"$line\"\n"
        "pwd\n"
        "echo \"${ONLY:-unset} ${HOME:-unset}\"\n"
        "echo to the log >&2\n");
    launch.workingDirectory = folder;
    launch.environment = QProcessEnvironment();
    launch.environment->insert(QStringLiteral("ONLY"), QStringLiteral("this"));
    launch.standardInputFile = folder + "/in.txt";
    launch.standardOutput = ChildProcess::Output::File;
    launch.standardOutputFile = folder + "/out.txt";
    launch.standardError = ChildProcess::Output::Log;
    const auto process = started(launch);
    ASSERT_TRUE(process);
    const ChildProcess::Exit ended = process->waitForExit();
    EXPECT_TRUE(ended.succeeded()) << ended.log.toStdString();
    // Compared as a whole, so any remainder of the old content would show. The shell is given no
    // PWD and prints the folder with its symbolic links resolved, hence the canonical path.
    EXPECT_EQ(TestSupport::readFile(folder + "/out.txt"),
        "from the input file\n" + QFile::encodeName(QFileInfo(folder).canonicalFilePath())
            + "\nthis unset\n");
    EXPECT_EQ(ended.log, QByteArray("to the log\n"));

    // Without an environment of its own the program inherits ours.
    ChildProcess::Launch inherits = script("inherits", "echo \"${HOME:-unset}\"\n");
    inherits.standardOutput = ChildProcess::Output::Lines;
    const auto second = started(inherits);
    ASSERT_TRUE(second);
    QList<QByteArray> lines;
    second->waitForExit([&](const QByteArray &line) { lines << line; });
    EXPECT_EQ(lines, QList<QByteArray> { qgetenv("HOME") });
}

// Opening a FIFO blocks until its other end is opened; the start must not wait for that
// (a caller may hold a lock that cancel needs while it starts the program).
TEST(ChildProcess, AFifoWithNobodyAtItsOtherEndDoesNotHoldUpTheStart)
{
    const QString folder = TestSupport::freshFolder(QStringLiteral("child-process-fifo"));
    const QByteArray fifo = QFile::encodeName(folder + "/input.fifo");
    // mkfifo fails if the name exists, which is why the folder has to be a fresh one.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Nobody ever writes to the FIFO, so cat has to see the end of its input straight away for the
    // script to get to exit 0.
    ChildProcess::Launch launch = script("fifo", "cat\nexit 0\n");
    launch.standardInputFile = QFile::decodeName(fifo);
    // The launch is captured by value, so the call doesn't depend on this function's variables.
    // The ten seconds cover the start and the wait together.
    const auto ended = TestSupport::finishedWithin(10s, [launch] {
        const auto process = ChildProcess::start(launch);
        return process && process->waitForExit().succeeded();
    });
    ASSERT_TRUE(ended.has_value()) << "the start blocked on the FIFO";
    EXPECT_TRUE(*ended);
}

TEST(ChildProcess, TheWaitEndsWithTheProgramEvenWhenItsChildKeepsThePipeOpen)
{
    // The background sleep inherits the output pipe and holds it open for 5 seconds after the
    // shell has gone. A wait for the end of the pipe would take that long; the limit of 4 seconds
    // tells it from a wait for the program.
    ChildProcess::Launch launch = script("leaves-child", "echo before\nsleep 5 &\nexit 0\n");
    launch.standardOutput = ChildProcess::Output::Lines;
    const auto process = started(launch);
    ASSERT_TRUE(process);
    QList<QByteArray> lines;
    const auto begun = Clock::now();
    EXPECT_TRUE(process->waitForExit([&](const QByteArray &line) { lines << line; }).succeeded());
    EXPECT_LT(Clock::now() - begun, 4s);
    EXPECT_EQ(lines, QList<QByteArray> { "before" });
}

// terminate comes from another thread while the wait blocks, as a cancel button's does.
TEST(ChildProcess, TerminateStopsTheProgramAndKillsOneThatIgnoresItAfterTheGracePeriod)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        int signal;
    };
    // Each says "ready" once its handling of SIGTERM is in place.
    const Case cases[] = {
        { "polite", "echo ready\nexec sleep 60\n", SIGTERM },
        { "stubborn", "trap '' TERM\necho ready\nwhile :; do sleep 1; done\n", SIGKILL },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess::Launch launch = script(c.name, c.text);
        launch.standardOutput = ChildProcess::Output::Lines;
        const auto process = started(launch);
        ASSERT_TRUE(process);
        EXPECT_TRUE(process->isRunning());
        std::atomic<bool> ready = false;
        // Written by the stopper and read only after join, so it needs no lock; ready is shared
        // while both threads run and is therefore atomic.
        Clock::time_point terminatedAt;
        std::thread stopper([&] {
            while (!ready)
                std::this_thread::sleep_for(5ms);
            // Taken before the call, so the measured time can't come out shorter than the grace
            // period that terminate allows.
            terminatedAt = Clock::now();
            process->terminate();
        });
        const ChildProcess::Exit ended = process->waitForExit([&](const QByteArray &line) {
            if (line == "ready")
                ready = true;
        });
        const auto endedAt = Clock::now();
        ready = true; // lets the stopper go should the script have failed
        stopper.join();
        const auto took = endedAt - terminatedAt;
        EXPECT_FALSE(ended.normalExit);
        EXPECT_EQ(ended.signal, c.signal);
        EXPECT_TRUE(ended.terminated);
        EXPECT_TRUE(process->wasTerminated());
        EXPECT_FALSE(process->isRunning());
        const auto grace = std::chrono::milliseconds(ChildProcess::gracePeriodMs);
        // SIGKILL must not come before the grace period is over; the 10 seconds on top leave room
        // for a slow machine. A program that obeys SIGTERM has to be gone before the period ends.
        if (c.signal == SIGKILL) {
            EXPECT_GE(took, grace);
            EXPECT_LT(took, grace + 10s);
        } else {
            EXPECT_LT(took, grace);
        }
        process->terminate(); // once reaped, nothing to signal
    }
}

TEST(ChildProcess, DroppingARunningProgramTerminatesAndReapsIt)
{
    auto process = started(script("dropped", "exec sleep 60\n"));
    ASSERT_TRUE(process);
    // Read before the reset, as the object that knows it is gone afterwards.
    const pid_t pid = process->processIdentifier();
    const auto begun = Clock::now();
    process.reset();
    EXPECT_LT(Clock::now() - begun, 10s);
    // Signal 0 is not delivered and only asks whether the process exists. One that has ended but
    // not been reaped still counts as existing, so a failure here shows that it was reaped too.
    EXPECT_NE(::kill(pid, 0), 0); // reaped, gone
}

// A wait on the main thread must not turn its event loop: a call queued there before the
// run would otherwise run in the middle of it, re-entering the application.
TEST(ChildProcess, AWaitOnTheMainThreadRunsNoQueuedCall)
{
    ASSERT_TRUE(QCoreApplication::instance());
    ASSERT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    bool ran = false;
    // Queued, so it runs only when the main thread's events are processed, even though it is
    // posted from that same thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    // The pause gives the wait something to wait for, during which a turning event loop would run
    // the call.
    ChildProcess::Launch launch = script("on-main", "sleep 0.2\necho done\n");
    launch.standardOutput = ChildProcess::Output::Lines;
    launch.standardError = ChildProcess::Output::Log;
    const auto process = started(launch);
    ASSERT_TRUE(process);
    // Starts as true so that the test fails if the handler is never called.
    bool ranDuringTheWait = true;
    process->waitForExit([&](const QByteArray &) { ranDuringTheWait = ran; });
    EXPECT_FALSE(ranDuringTheWait);
    EXPECT_FALSE(ran);
    // The call was really pending: the next turn of the loop runs it.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(ran);
}

// Programs named without a path are looked up in PATH's absolute folders only: a PATH that
// holds "." or an empty entry never runs a program from the working folder.
TEST(ChildProcess, FindProgramSearchesOnlyAbsoluteFoldersOfPath)
{
    const QString root = TestSupport::scratchDir() + QStringLiteral("/find-program");
    QDir(root).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/plain")));
    // The ASSERTs return from this lambda only and don't end the test.
    const auto executable = [](const QString &path, bool runnable) {
        ASSERT_TRUE(TestSupport::writeFile(path, "#!/bin/sh\n"));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), runnable ? 0755 : 0644), 0);
    };
    executable(root + QStringLiteral("/tool"), true); // in the working folder
    executable(root + QStringLiteral("/plain/tool"), false);
    executable(root + QStringLiteral("/bin/tool"), true);
    // The working folder is the root, which holds a runnable tool, so "." or an empty entry would
    // find it if it were searched. "plain:bin" would find bin/tool the same way. In the second
    // case the search has to pass over the tool in plain that can't be run and go on to bin.
    const struct
    {
        QString path;
        QString found;
    } cases[] = {
        { QStringLiteral(".:") + root + "/bin", root + "/bin/tool" },
        { QStringLiteral("::") + root + "/plain:" + root + "/bin", root + "/bin/tool" },
        { QStringLiteral("."), QString() },
        { QStringLiteral("plain:bin"), QString() },
        { root + "/plain", QString() }, // not executable
        { QString(), QString() },
    };
    // The working folder belongs to the whole process, so it is put back at the end for the tests
    // that follow. The checks in between are EXPECTs, which let the test get that far.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
    for (const auto &c : cases) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), c.path);
        EXPECT_EQ(Platform::ChildProcess::findProgram(QStringLiteral("tool"), environment), c.found)
            << c.path.toStdString();
    }
    QProcessEnvironment bin;
    bin.insert(QStringLiteral("PATH"), root + "/bin");
    // Joined to the folder, "./tool" would name a runnable file, so it is the slash in the name
    // that must rule it out. An empty name would leave just the folder, which is no program.
    EXPECT_EQ(Platform::ChildProcess::findProgram(QStringLiteral("./tool"), bin), QString());
    EXPECT_EQ(Platform::ChildProcess::findProgram(QString(), bin), QString());
    QDir::setCurrent(before);
}
