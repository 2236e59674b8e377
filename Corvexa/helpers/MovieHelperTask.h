#pragma once

#include <process/ChildProcess.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include <sys/types.h>

// One child process running a helper program that ships beside the application's
// executable (Dunmorrow, Halvick, Kestrane): program by absolute path with an argument
// list, never a shell, the application's environment inherited, standard input from
// /dev/null.
//
// With captured output, standard output and standard error go to pipes that
// waitUntilExit reads: each line of standard output is offered to the caller's handler,
// standard error is kept in a capped log that is logged when the program fails. A program
// whose output is not captured writes its standard output to /dev/null and its standard
// error to ours. A captured program that nobody waits for blocks once a pipe is full. The
// process itself is a Platform::ChildProcess, whose line splitting ("\n", "\r" and "\r\n"
// each end a line) and waiting without an event loop apply here.
//
// Threads: waitUntilExit blocks the thread that calls it (one thread at a time);
// terminate, isRunning and processIdentifier may be called from any thread at any time.
// The process is held by a pidfd, so a signal never reaches a recycled process id.
class MovieHelperTask
{
public:
    static constexpr qsizetype logCapBytes = Platform::ChildProcess::logCapBytes;
    static constexpr int gracePeriodMs = Platform::ChildProcess::gracePeriodMs;
    // A longer standard-output line is cut at this length before the handler sees it.
    static constexpr qsizetype maxLineBytes = Platform::ChildProcess::maxLineBytes;

    using LineHandler = Platform::ChildProcess::LineHandler;

    // Starts the program; null when it cannot be started (logged).
    static std::shared_ptr<MovieHelperTask> launch(
        const QString &program, const QStringList &arguments, bool captureOutput);
    // Starts Kestrane beside the executable with the command first and then the arguments;
    // returns without waiting. Its output is not captured, so it runs on its own whether
    // anybody waits for it or not. Null when Kestrane is missing or does not start.
    static std::shared_ptr<MovieHelperTask> launchMovieHelperTask(
        const QString &command, const QStringList &arguments);

    // The path of the helper program name in the helper folder, whether it exists or not.
    static QString helperPath(const QString &name);
    // The folder of the application's executable; or the folder set below.
    static QString helperFolder();
    // For tests: helpers are looked for in this folder instead; empty restores the default.
    static void setHelperFolder(const QString &folder);

    ~MovieHelperTask(); // a program still running is terminated and reaped
    MovieHelperTask(const MovieHelperTask &) = delete;
    MovieHelperTask &operator=(const MovieHelperTask &) = delete;

    // Reads the output until the program exits and reaps it. After terminate, the program
    // gets gracePeriodMs before SIGKILL. Answers whether it exited normally with code 0.
    bool waitUntilExit(const LineHandler &onOutputLine = {});
    // SIGTERM now; a waiting waitUntilExit follows with SIGKILL after the grace period.
    void terminate();
    bool isRunning() const { return m_process->isRunning(); }
    bool wasTerminated() const { return m_process->wasTerminated(); }
    pid_t processIdentifier() const { return m_process->processIdentifier(); }
    int exitCode() const { return m_process->exitCode(); } // -1 until a normal exit is reaped
    QString program() const { return m_process->program(); }

private:
    explicit MovieHelperTask(std::unique_ptr<Platform::ChildProcess> process);

    const std::unique_ptr<Platform::ChildProcess> m_process; // never null
};
