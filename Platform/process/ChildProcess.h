#pragma once

#include "process/LineSplitter.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

#include <sys/types.h>

namespace Platform {

// One child program, started with posix_spawn: the program by absolute path with an
// argument list, never a shell; standard input from a file or /dev/null; each of standard
// output and error to /dev/null, ours, a file, or a pipe that waitForExit reads.
//
// Waiting runs no event loop: waitForExit polls the child's pidfd and pipes on the calling
// thread, so a wait on the GUI thread blocks it but never re-enters the application, and
// a thread without a Qt event dispatcher may wait as well. A piped program that nobody
// waits for blocks once its pipe is full.
//
// Threads: waitForExit blocks the thread that calls it (one waiter at a time; the line
// handlers run on it). terminate, isRunning, wasTerminated, exitCode and the other getters
// may be called from any thread at any time. The process is held by a pidfd, so a signal
// never reaches a recycled process id.
class ChildProcess
{
public:
    static constexpr qsizetype logCapBytes = 64 * 1024;
    static constexpr int gracePeriodMs = 3000;
    static constexpr qsizetype maxLineBytes = LineSplitter::defaultMaxLineBytes;

    using LineHandler = LineSplitter::LineHandler;

    // Where standard output or standard error goes.
    enum class Output {
        Null, // /dev/null
        Inherit, // our own
        File, // the launch's file for it, created or emptied
        Lines, // a pipe; each line is offered to waitForExit's onOutputLine
        Log, // a pipe; kept in the capped log, and each line offered to onLogLine
    };

    struct Launch
    {
        QString program; // absolute path
        QStringList arguments;
        QString workingDirectory; // empty: ours
        // Exactly this environment; none means ours is inherited.
        std::optional<QProcessEnvironment> environment;
        QString standardInputFile; // empty: /dev/null
        // Both sent to Lines, or both to Log, share one pipe: their lines keep the order
        // the program wrote them in.
        Output standardOutput = Output::Null;
        QString standardOutputFile;
        Output standardError = Output::Inherit;
        QString standardErrorFile;
    };

    struct Exit
    {
        bool normalExit = false; // exited rather than ended by a signal
        int exitCode = -1; // -1 unless normalExit
        int signal = 0; // the signal that ended it, when not normalExit
        bool terminated = false; // terminate() was called
        // The first logCapBytes of what went to Log; the rest is dropped (the lines still
        // reach onLogLine).
        QByteArray log;
        bool succeeded() const { return normalExit && exitCode == 0; }
        // "exit code 3", "signal 9".
        QString description() const;
    };

    // The executable file name in the first of PATH's folders (of environment, or ours) that
    // holds one; empty when none does. Relative folders ("", ".") are skipped: a program
    // is never taken from wherever the process happens to run.
    static QString findProgram(
        const QString &name, const std::optional<QProcessEnvironment> &environment = {});

    // Starts the program; null when it cannot be started, with the reason in error (the
    // caller logs it in its own words).
    static std::unique_ptr<ChildProcess> start(const Launch &launch, QString *error = nullptr);

    ~ChildProcess(); // a program still running is terminated and reaped
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Reads the pipes until the program exits, reaps it and returns how it ended; what the
    // program wrote before it ended is read, but nothing that a child of it still holding
    // the pipes writes later. After terminate, the program gets gracePeriodMs before
    // SIGKILL. Once reaped, returns the same Exit again at once.
    Exit waitForExit(const LineHandler &onOutputLine = {}, const LineHandler &onLogLine = {});
    // SIGTERM now; a waiting waitForExit follows with SIGKILL after the grace period. Does
    // nothing once the program has been reaped.
    void terminate();
    bool isRunning() const;
    bool wasTerminated() const;
    bool hasBeenReaped() const;
    int exitCode() const; // -1 until a normal exit has been reaped
    pid_t processIdentifier() const { return m_pid; }
    QString program() const { return m_program; }

private:
    ChildProcess() = default;
    Exit waitLocked(const LineHandler &onOutputLine, const LineHandler &onLogLine);

    QString m_program;
    pid_t m_pid = -1;
    int m_pidfd = -1;
    int m_linesFd = -1; // read end of the Lines pipe
    int m_logFd = -1; // read end of the Log pipe
    int m_wakeFd = -1; // eventfd: terminate wakes a waiting waitForExit
    std::mutex m_waitMutex; // one waiter at a time
    mutable std::mutex m_mutex; // the fields below change together
    bool m_reaped = false;
    bool m_terminated = false;
    Exit m_exit;
};

} // namespace Platform
