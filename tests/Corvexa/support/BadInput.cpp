#include "support/BadInput.h"

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

int64_t statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

} // namespace

namespace BadInput {

QString path(const QString &name)
{
    return QStringLiteral(VELMORA_BAD_INPUT) + QLatin1Char('/') + name;
}

QString copy(const QString &name)
{
    const QString source = path(name);
    const QString folder = TestSupport::freshFolder(QStringLiteral("bad-input/") + name);
    if (QFileInfo(source).isDir()) {
        const QString target = folder + QLatin1Char('/') + name;
        return copyFolder(source, target) ? target : QString();
    }
    if (!name.endsWith(QLatin1String(".gz"))) {
        const QString target = folder + QLatin1Char('/') + name;
        return QFile::copy(source, target) ? target : QString();
    }
    const TestSupport::ProgramResult unpacked
        = TestSupport::runProgram(QStringLiteral("gzip"), { QStringLiteral("-dc"), source });
    const QString target = folder + QLatin1Char('/') + name.chopped(3);
    if (unpacked.exitCode != 0 || !TestSupport::writeFile(target, unpacked.output))
        return {};
    return target;
}

Cost costOf(const std::function<void()> &work)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // resets the peak to what is resident now
    clear.close();
    const int64_t residentBefore = statusKiB("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    work();
    Cost cost;
    cost.seconds = secondsSince(start);
    cost.peakBytes = std::max<int64_t>(0, statusKiB("VmHWM") - residentBefore) * 1024;
    return cost;
}

ProgramCost costOfProgram(const QString &program, const QStringList &arguments, int timeoutMs)
{
    ProgramCost cost;
    const QString errorsPath = TestSupport::scratchDir() + QStringLiteral("/program-errors.txt");
    std::vector<QByteArray> words { QFile::encodeName(program) };
    for (const QString &argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray errors = QFile::encodeName(errorsPath);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, errors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return cost;

    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd ready { pidfd, POLLIN, 0 };
        if (poll(&ready, 1, timeoutMs) == 0)
            kill(pid, SIGKILL);
        close(pidfd);
    }
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return cost;
    cost.seconds = secondsSince(start);
    cost.peakBytes = int64_t(usage.ru_maxrss) * 1024;
    cost.exited = WIFEXITED(status);
    cost.exitCode = cost.exited ? WEXITSTATUS(status) : -1;
    cost.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    cost.errors = TestSupport::readFile(errorsPath);
    return cost;
}

} // namespace BadInput
