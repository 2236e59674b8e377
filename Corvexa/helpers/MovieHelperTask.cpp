#include "helpers/MovieHelperTask.h"

#include "core/CorvexaLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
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

std::mutex gFolderMutex;
QString gHelperFolder;

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// Appends to the log, keeping its first logCapBytes.
void appendCapped(QByteArray &log, const char *data, qsizetype size)
{
    const qsizetype room = MovieHelperTask::logCapBytes - log.size();
    if (room > 0)
        log.append(data, std::min(room, size));
}

} // namespace

QString MovieHelperTask::helperFolder()
{
    {
        std::lock_guard lock(gFolderMutex);
        if (!gHelperFolder.isEmpty())
            return gHelperFolder;
    }
    return executableFolder();
}

void MovieHelperTask::setHelperFolder(const QString &folder)
{
    std::lock_guard lock(gFolderMutex);
    gHelperFolder = folder;
}

QString MovieHelperTask::helperPath(const QString &name)
{
    return helperFolder() + QLatin1Char('/') + name;
}

std::shared_ptr<MovieHelperTask> MovieHelperTask::launch(
    const QString &program, const QStringList &arguments, bool captureOutput)
{
    const QByteArray path = QFile::encodeName(program);
    if (!QFileInfo(program).isAbsolute() || ::access(path.constData(), X_OK) != 0) {
        qCWarning(lcCorvexa) << "helper" << program << "is missing or not executable";
        return nullptr;
    }
    std::vector<QByteArray> argBytes { path };
    for (const QString &argument : arguments)
        argBytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &bytes : argBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    int outPipe[2] = { -1, -1 };
    int errPipe[2] = { -1, -1 };
    // Only our ends read without blocking: the program's writes must wait for room, not
    // fail once a pipe is full.
    if (captureOutput
        && (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0
            || ::fcntl(outPipe[0], F_SETFL, O_NONBLOCK) != 0
            || ::fcntl(errPipe[0], F_SETFL, O_NONBLOCK) != 0)) {
        qCWarning(lcCorvexa) << "no pipe for helper" << program << ":" << std::strerror(errno);
        for (int *fd : { &outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1] })
            closeFd(*fd);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (captureOutput) {
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    // The child starts with default signal handling whatever this process changed.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int error
        = posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    if (error != 0) {
        qCWarning(lcCorvexa) << "cannot start helper" << program << ":" << std::strerror(error);
        closeFd(outPipe[0]);
        closeFd(errPipe[0]);
        return nullptr;
    }

    std::shared_ptr<MovieHelperTask> task(new MovieHelperTask);
    task->m_program = program;
    task->m_pid = pid;
    task->m_outFd = outPipe[0];
    task->m_errFd = errPipe[0];
    task->m_pidfd = pidfd_open(pid, 0);
    task->m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (task->m_pidfd < 0 || task->m_wakeFd < 0) {
        // Cannot watch it safely: stop it now (the pid is ours until reaped).
        qCWarning(lcCorvexa) << "cannot watch helper" << program << ":" << std::strerror(errno);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        task->m_reaped = true;
        return nullptr;
    }
    return task;
}

std::shared_ptr<MovieHelperTask> MovieHelperTask::launchMovieHelperTask(
    const QString &command, const QStringList &arguments)
{
    return launch(
        helperPath(QStringLiteral("Kestrane")), QStringList { command } + arguments, true);
}

MovieHelperTask::~MovieHelperTask()
{
    bool reaped;
    {
        std::lock_guard lock(m_mutex);
        reaped = m_reaped;
    }
    if (!reaped && m_pidfd >= 0) {
        terminate();
        waitUntilExit();
    }
    for (int *fd : { &m_pidfd, &m_outFd, &m_errFd, &m_wakeFd })
        closeFd(*fd);
}

void MovieHelperTask::terminate()
{
    std::lock_guard lock(m_mutex);
    if (m_reaped || m_pidfd < 0)
        return;
    m_terminated = true;
    pidfd_send_signal(m_pidfd, SIGTERM, nullptr, 0);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

bool MovieHelperTask::isRunning() const
{
    std::lock_guard lock(m_mutex);
    if (m_reaped || m_pidfd < 0)
        return false;
    pollfd fd { m_pidfd, POLLIN, 0 };
    return ::poll(&fd, 1, 0) == 0;
}

bool MovieHelperTask::wasTerminated() const
{
    std::lock_guard lock(m_mutex);
    return m_terminated;
}

int MovieHelperTask::exitCode() const
{
    std::lock_guard lock(m_mutex);
    return m_normalExit ? m_exitCode : -1;
}

bool MovieHelperTask::waitUntilExit(const LineHandler &onOutputLine)
{
    std::lock_guard waiter(m_waitMutex);
    return waitLocked(onOutputLine);
}

bool MovieHelperTask::waitLocked(const LineHandler &onOutputLine)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_reaped)
            return m_normalExit && m_exitCode == 0;
    }
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> killAt;
    bool killed = false;
    QByteArray pending; // standard output after the last line break
    QByteArray log;

    auto deliver = [&](bool all) {
        qsizetype start = 0;
        for (qsizetype end; (end = pending.indexOf('\n', start)) >= 0; start = end + 1) {
            if (onOutputLine)
                onOutputLine(pending.mid(start, std::min(end - start, maxLineBytes)));
        }
        pending.remove(0, start);
        if (pending.size() > maxLineBytes || (all && !pending.isEmpty())) {
            if (onOutputLine)
                onOutputLine(pending.left(maxLineBytes));
            pending.clear();
        }
    };
    // Reads what a pipe holds now; closes it at its end.
    auto drain = [&](int &fd, bool isOutput) {
        char buffer[16384];
        while (fd >= 0) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                if (isOutput) {
                    pending.append(buffer, got);
                    deliver(false);
                } else {
                    appendCapped(log, buffer, got);
                }
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                closeFd(fd);
            } else if (errno == EAGAIN) {
                break;
            }
        }
    };

    bool exited = false;
    while (!exited) {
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
                timeout = int(left.count()) + 1;
            }
        }
        pollfd fds[4] = { { m_pidfd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 }, { m_outFd, POLLIN, 0 },
            { m_errFd, POLLIN, 0 } };
        if (::poll(fds, 4, timeout) < 0 && errno != EINTR)
            break;
        if (fds[1].revents) {
            uint64_t count;
            [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
        }
        if (fds[2].revents)
            drain(m_outFd, true);
        if (fds[3].revents)
            drain(m_errFd, false);
        exited = fds[0].revents != 0;
    }
    // What the program wrote before it ended; a child of it may keep the pipes open, so
    // nothing more is waited for.
    drain(m_outFd, true);
    drain(m_errFd, false);
    deliver(true);
    closeFd(m_outFd);
    closeFd(m_errFd);

    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(m_pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    bool succeeded;
    bool terminated;
    {
        std::lock_guard lock(m_mutex);
        m_reaped = true;
        m_normalExit = reaped == m_pid && WIFEXITED(status);
        m_exitCode = m_normalExit ? WEXITSTATUS(status) : -1;
        succeeded = m_normalExit && m_exitCode == 0;
        terminated = m_terminated;
    }
    if (!succeeded && !terminated) {
        const QString how = WIFEXITED(status)
            ? QStringLiteral("exit code %1").arg(WEXITSTATUS(status))
            : QStringLiteral("signal %1").arg(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        qCWarning(lcCorvexa).noquote()
            << "helper" << m_program << "failed with" << how << QString::fromLocal8Bit(log);
    }
    return succeeded;
}
