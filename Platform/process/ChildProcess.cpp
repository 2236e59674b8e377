/*
 * Starts a program with posix_spawn, passes its piped output on as lines, keeps a capped log and
 * reaps it. start() leaves the object the pipes' read ends, a pidfd that reports the exit and an
 * eventfd that wakes the waiter. waitForExit() runs the poll loop that drains the pipes, so until
 * it is called a talkative program can block on a full pipe. terminate() only asks; the loop sends
 * SIGKILL after the grace period. m_mutex guards the shared state, while m_waitMutex admits one
 * waiter at a time.
 */
#include "process/ChildProcess.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Platform {

namespace {

// Through syscall: the C library's own wrappers lack C linkage in some versions.
int pidfd_open(pid_t pid, unsigned flags)
{
    return int(::syscall(SYS_pidfd_open, pid, flags));
}

int pidfd_send_signal(int pidfd, int signal, siginfo_t *info, unsigned flags)
{
    return int(::syscall(SYS_pidfd_send_signal, pidfd, signal, info, flags));
}

// The -1 left behind makes a second call harmless, and poll skips negative descriptors, which the
// wait loop relies on.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Closes the descriptor it holds unless it is taken.
struct FdHolder
{
    int fd = -1;
    FdHolder() = default;
    FdHolder(const FdHolder &) = delete;
    FdHolder &operator=(const FdHolder &) = delete;
    ~FdHolder() { closeFd(fd); }
    int take() { return std::exchange(fd, -1); }
};

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Opened here rather than in the child: without O_NONBLOCK, opening a FIFO would block
// until its other end is opened, and posix_spawn with it. Reads and writes block again.
bool openFile(FdHolder &holder, const QString &path, int flags, QString *error)
{
    // O_CLOEXEC keeps this descriptor out of the program; only its dup2 copy survives exec.
    // Opening a FIFO for writing fails here when it has no reader.
    holder.fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (holder.fd < 0
        || ::fcntl(holder.fd, F_SETFL, ::fcntl(holder.fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, lastError());
        return false;
    }
    return true;
}

// Only our end reads without blocking: the program's writes must wait for room, not fail
// once the pipe is full.
bool openPipe(FdHolder &readEnd, FdHolder &writeEnd, QString *error)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        *error = QStringLiteral("no pipe: %1").arg(lastError());
        return false;
    }
    readEnd.fd = ends[0];
    writeEnd.fd = ends[1];
    if (::fcntl(readEnd.fd, F_SETFL, O_NONBLOCK) != 0) {
        *error = QStringLiteral("no pipe: %1").arg(lastError());
        return false;
    }
    return true;
}

// Appends to the log, keeping its first logCapBytes.
void appendCapped(QByteArray &log, const char *data, qsizetype size)
{
    // With 10 bytes of room and 100 offered, the first 10 are kept; at the cap, nothing is.
    const qsizetype room = ChildProcess::logCapBytes - log.size();
    if (room > 0)
        log.append(data, std::min(room, size));
}

} // namespace

QString ChildProcess::Exit::description() const
{
    return normalExit ? QStringLiteral("exit code %1").arg(exitCode)
                      : QStringLiteral("signal %1").arg(signal);
}

QString ChildProcess::findProgram(
    const QString &name, const std::optional<QProcessEnvironment> &environment)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QString path
        = environment ? environment->value(QStringLiteral("PATH")) : qEnvironmentVariable("PATH");
    for (const QString &folder : path.split(QLatin1Char(':'))) {
        // Skips relative entries and empty ones, which a shell would take as the current folder.
        if (!folder.startsWith(QLatin1Char('/')))
            continue;
        const QFileInfo candidate(folder + QLatin1Char('/') + name);
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return {};
}

std::unique_ptr<ChildProcess> ChildProcess::start(const Launch &launch, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    const QByteArray path = QFile::encodeName(launch.program);
    if (!QFileInfo(launch.program).isAbsolute() || ::access(path.constData(), X_OK) != 0) {
        *error = QStringLiteral("%1 is missing or not executable").arg(launch.program);
        return nullptr;
    }
    // argv and envp point into argBytes and envBytes, so those must stay unchanged until
    // posix_spawn returns. The first argument is the program's own path.
    std::vector<QByteArray> argBytes { path };
    for (const QString &argument : launch.arguments)
        argBytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &bytes : argBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envBytes;
    std::vector<char *> envp;
    if (launch.environment) {
        for (const QString &entry : launch.environment->toStringList())
            envBytes.push_back(entry.toLocal8Bit());
        for (QByteArray &bytes : envBytes)
            envp.push_back(bytes.data());
        envp.push_back(nullptr);
    }

    // Whatever a return leaves in these is closed. On success that includes the write ends: a copy
    // kept open here would stop the pipes from ever reporting their end.
    FdHolder input, linesRead, linesWrite, logRead, logWrite;
    FdHolder files[2]; // standard output, standard error
    const Output outputs[2] = { launch.standardOutput, launch.standardError };
    const QString *outputFiles[2] = { &launch.standardOutputFile, &launch.standardErrorFile };
    if (!launch.standardInputFile.isEmpty()
        && !openFile(input, launch.standardInputFile, O_RDONLY, error))
        return nullptr;
    for (int k = 0; k < 2; ++k) {
        if (outputs[k] == Output::File
            && !openFile(files[k], *outputFiles[k], O_WRONLY | O_CREAT | O_TRUNC, error))
            return nullptr;
    }
    const auto uses = [&](Output kind) { return outputs[0] == kind || outputs[1] == kind; };
    // One pipe per kind, so when both outputs are Lines they share it and their text arrives
    // interleaved.
    if ((uses(Output::Lines) && !openPipe(linesRead, linesWrite, error))
        || (uses(Output::Log) && !openPipe(logRead, logWrite, error)))
        return nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input.fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, input.fd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    for (int k = 0; k < 2; ++k) {
        const int target = k + 1;
        switch (outputs[k]) {
        case Output::Null:
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
            break;
        case Output::Inherit:
            break;
        case Output::File:
            posix_spawn_file_actions_adddup2(&actions, files[k].fd, target);
            break;
        case Output::Lines:
            posix_spawn_file_actions_adddup2(&actions, linesWrite.fd, target);
            break;
        case Output::Log:
            posix_spawn_file_actions_adddup2(&actions, logWrite.fd, target);
            break;
        }
    }
    // The files were opened above, so their relative paths count from this process's folder, not
    // from this one.
    const QByteArray folder = QFile::encodeName(launch.workingDirectory);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    // The child starts with default signal handling whatever this process changed.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // An empty mask, as signals blocked in the calling thread would otherwise stay blocked in the
    // program and SIGTERM might never reach it.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int spawnError = posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(),
        launch.environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0) {
        *error = QStringLiteral("cannot start %1: %2")
                     .arg(launch.program, QString::fromLocal8Bit(std::strerror(spawnError)));
        return nullptr;
    }

    std::unique_ptr<ChildProcess> process(new ChildProcess);
    process->m_program = launch.program;
    process->m_pid = pid;
    process->m_linesFd = linesRead.take();
    process->m_logFd = logRead.take();
    // Signals sent through the pidfd cannot hit another process that later gets the same pid, and
    // it polls readable once the program has exited.
    process->m_pidfd = pidfd_open(pid, 0);
    process->m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (process->m_pidfd < 0 || process->m_wakeFd < 0) {
        // Cannot watch it safely: stop it now (the pid is ours until reaped).
        *error = QStringLiteral("cannot watch %1: %2").arg(launch.program, lastError());
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        process->m_reaped = true;
        return nullptr;
    }
    return process;
}

// Blocks until the program is gone, through the grace period if it ignores SIGTERM. The wait uses
// the descriptors, so they close after it.
ChildProcess::~ChildProcess()
{
    if (!hasBeenReaped() && m_pidfd >= 0) {
        terminate();
        waitForExit();
    }
    for (int *fd : { &m_pidfd, &m_linesFd, &m_logFd, &m_wakeFd })
        closeFd(*fd);
}

// Returns without waiting. The follow-up SIGKILL comes from waitLocked(), so a program that
// ignores SIGTERM runs on until someone waits.
void ChildProcess::terminate()
{
    std::lock_guard lock(m_mutex);
    if (m_reaped || m_pidfd < 0)
        return;
    m_terminated = true;
    pidfd_send_signal(m_pidfd, SIGTERM, nullptr, 0);
    // Wakes a poll that has no timeout, so the loop notices m_terminated, set before, and starts
    // the grace period.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

bool ChildProcess::isRunning() const
{
    std::lock_guard lock(m_mutex);
    if (m_reaped || m_pidfd < 0)
        return false;
    // Nothing ready means still running; an exited program counts as not running even before it is
    // reaped.
    pollfd fd { m_pidfd, POLLIN, 0 };
    return ::poll(&fd, 1, 0) == 0;
}

bool ChildProcess::wasTerminated() const
{
    std::lock_guard lock(m_mutex);
    return m_terminated;
}

bool ChildProcess::hasBeenReaped() const
{
    std::lock_guard lock(m_mutex);
    return m_reaped;
}

int ChildProcess::exitCode() const
{
    std::lock_guard lock(m_mutex);
    // -1 stands for not yet reaped as well as for ended by a signal.
    return m_reaped && m_exit.normalExit ? m_exit.exitCode : -1;
}

ChildProcess::Exit ChildProcess::waitForExit(
    const LineHandler &onOutputLine, const LineHandler &onLogLine)
{
    // A second caller waits here, then gets the stored result; its handlers see no lines. m_mutex
    // is released before the long wait so that terminate() works meanwhile.
    std::lock_guard waiter(m_waitMutex);
    {
        std::lock_guard lock(m_mutex);
        if (m_reaped)
            return m_exit;
    }
    return waitLocked(onOutputLine, onLogLine);
}

ChildProcess::Exit ChildProcess::waitLocked(
    const LineHandler &onOutputLine, const LineHandler &onLogLine)
{
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> killAt;
    bool killed = false;
    LineSplitter lines(onOutputLine, maxLineBytes);
    LineSplitter logLines(onLogLine, maxLineBytes);
    QByteArray log;

    // Reads what a pipe holds now; closes it at its end.
    auto drain = [&](int &fd) {
        const bool isLog = &fd == &m_logFd;
        char buffer[16384];
        while (fd >= 0) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                if (isLog) {
                    appendCapped(log, buffer, got);
                    logLines.append(buffer, got);
                } else {
                    lines.append(buffer, got);
                }
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                // 0 means every write end is closed; errors other than EINTR and EAGAIN end the
                // pipe too. EINTR falls through and reads again.
                closeFd(fd);
            } else if (errno == EAGAIN) {
                break;
            }
        }
    };

    bool exited = false;
    while (!exited) {
        // The deadline is set once and counts from when this loop sees the request: after an
        // earlier terminate() the grace period starts only here.
        if (!killAt && wasTerminated())
            killAt = Clock::now() + std::chrono::milliseconds(gracePeriodMs);
        int timeout = -1;
        if (killAt && !killed) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(*killAt - Clock::now());
            if (left.count() <= 0) {
                pidfd_send_signal(m_pidfd, SIGKILL, nullptr, 0);
                killed = true;
            } else {
                // The cast cuts fractions off: with 2.7 ms left it gives 2, so poll waits 3 and
                // returns past the deadline, not just short of it.
                timeout = int(left.count()) + 1;
            }
        }
        // Built anew on each pass because drain() may have closed a pipe; left in, a pipe at its
        // end would keep waking the loop.
        pollfd fds[4] = { { m_pidfd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 }, { m_linesFd, POLLIN, 0 },
            { m_logFd, POLLIN, 0 } };
        if (::poll(fds, 4, timeout) < 0 && errno != EINTR)
            break;
        if (fds[1].revents) {
            uint64_t count;
            // Resets the counter to 0; otherwise the eventfd stays readable and the loop spins.
            [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
        }
        // Any event counts, not just POLLIN: a hang-up without data must reach read() to close the
        // pipe.
        if (fds[2].revents)
            drain(m_linesFd);
        if (fds[3].revents)
            drain(m_logFd);
        exited = fds[0].revents != 0;
    }
    // What the program wrote before it ended; a child of it may keep the pipes open, so
    // nothing more is waited for.
    drain(m_linesFd);
    drain(m_logFd);
    lines.finish();
    logLines.finish();
    closeFd(m_linesFd);
    closeFd(m_logFd);

    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(m_pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    Exit ended;
    // A program that returns 3 gives normalExit true, exitCode 3, signal 0; one killed by SIGKILL
    // gives false, -1, 9. If waitpid fails, the result is false, -1, 0.
    ended.normalExit = reaped == m_pid && WIFEXITED(status);
    ended.exitCode = ended.normalExit ? WEXITSTATUS(status) : -1;
    ended.signal = reaped == m_pid && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    ended.log = log;
    // Set together under the lock: once m_reaped is true, terminate() changes nothing more, so the
    // stored terminated flag is final.
    std::lock_guard lock(m_mutex);
    ended.terminated = m_terminated;
    m_reaped = true;
    m_exit = ended;
    return ended;
}

} // namespace Platform
