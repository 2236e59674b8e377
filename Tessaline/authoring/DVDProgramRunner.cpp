#include "authoring/DVDProgramRunner.h"

#include "disc/TessalineLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex gFoldersMutex;
QStringList gProgramFolders;

// Log lines of a failed run keep this much of the program's output.
constexpr qsizetype failureLogTail = 4000;

class LogCollector
{
public:
    explicit LogCollector(const std::function<void(const QByteArray &)> &filter)
        : m_filter(filter)
    {
    }

    void append(const QByteArray &bytes)
    {
        if (m_log.size() < DVDProgramRunner::logCapBytes)
            m_log.append(bytes.left(DVDProgramRunner::logCapBytes - m_log.size()));
        if (!m_filter)
            return;
        m_pending.append(bytes);
        qsizetype start = 0;
        for (qsizetype end; (end = m_pending.indexOf('\n', start)) >= 0; start = end + 1)
            emitLine(m_pending.mid(start, end - start));
        m_pending.remove(0, start);
    }

    QByteArray finish()
    {
        if (m_filter && !m_pending.isEmpty())
            emitLine(m_pending);
        m_pending.clear();
        return m_log;
    }

private:
    void emitLine(QByteArray line)
    {
        if (line.endsWith('\r'))
            line.chop(1);
        m_filter(line);
    }

    std::function<void(const QByteArray &)> m_filter;
    QByteArray m_log;
    QByteArray m_pending;
};

} // namespace

DVDProgramRunner::Result DVDProgramRunner::run(const Launch &launch)
{
    Result result;
    const QString name = QFileInfo(launch.program).fileName();
    if (launch.program.isEmpty() || !QFileInfo(launch.program).isAbsolute()) {
        qCWarning(lcTessaline) << "authoring program not found:" << launch.program;
        result.cancelled = isCancelled();
        return result;
    }

    // The event loop first: it gives a thread not started by Qt its event dispatcher, which
    // the process's notifiers need.
    QEventLoop loop;
    QProcess process;
    QTimer killTimer;
    killTimer.setSingleShot(true);
    killTimer.setInterval(gracePeriodMs);
    QObject::connect(&killTimer, &QTimer::timeout, &process, &QProcess::kill);

    process.setProgram(launch.program);
    process.setArguments(launch.arguments);
    process.setWorkingDirectory(launch.workingDirectory);
    if (launch.environment)
        process.setProcessEnvironment(*launch.environment);
    if (!launch.standardInputFile.isEmpty())
        process.setStandardInputFile(launch.standardInputFile);
    else
        process.setStandardInputFile(QProcess::nullDevice());
    LogCollector log(launch.lineFilter);
    if (!launch.standardOutputFile.isEmpty()) {
        process.setStandardOutputFile(launch.standardOutputFile, QIODevice::Truncate);
        QObject::connect(&process, &QProcess::readyReadStandardError, &loop,
            [&] { log.append(process.readAllStandardError()); });
    } else {
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop,
            [&] { log.append(process.readAllStandardOutput()); });
    }
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);

    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled) {
            result.cancelled = true;
            return result;
        }
        process.start();
        if (!process.waitForStarted(-1)) {
            qCWarning(lcTessaline) << name << "could not be started:" << process.errorString();
            return result;
        }
        result.started = true;
        m_context = &killTimer;
        m_stop = [&process, &killTimer] {
            if (process.state() == QProcess::NotRunning)
                return;
            process.terminate();
            killTimer.start();
        };
    }

    if (process.state() != QProcess::NotRunning)
        loop.exec();

    {
        std::lock_guard lock(m_mutex);
        m_context = nullptr;
        m_stop = nullptr;
        result.cancelled = m_cancelled;
    }
    killTimer.stop();
    if (launch.standardOutputFile.isEmpty())
        log.append(process.readAllStandardOutput());
    else
        log.append(process.readAllStandardError());
    result.log = log.finish();
    result.normalExit = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = result.normalExit ? process.exitCode() : -1;

    if (result.succeeded()) {
        qCDebug(lcTessaline).noquote() << name << "finished:" << QString::fromLocal8Bit(result.log);
    } else {
        qCWarning(lcTessaline).noquote()
            << name << (result.cancelled ? "cancelled" : "failed") << "exit code" << result.exitCode
            << (result.normalExit ? "" : "(killed)") << ":"
            << QString::fromLocal8Bit(result.log.right(failureLogTail));
    }
    return result;
}

void DVDProgramRunner::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_context)
        QMetaObject::invokeMethod(m_context, m_stop, Qt::QueuedConnection);
}

bool DVDProgramRunner::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool DVDProgramRunner::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_context != nullptr;
}

QString DVDProgramRunner::pathForProgram(const QStringList &names)
{
    QStringList folders;
    {
        std::lock_guard lock(gFoldersMutex);
        folders = gProgramFolders;
    }
    for (const QString &name : names) {
        if (!folders.isEmpty()) {
            const QString found = QStandardPaths::findExecutable(name, folders);
            if (!found.isEmpty())
                return found;
            continue;
        }
        // The programs may ship beside the application's executable.
        if (QCoreApplication::instance()) {
            const QString beside
                = QStandardPaths::findExecutable(name, { QCoreApplication::applicationDirPath() });
            if (!beside.isEmpty())
                return beside;
        }
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

void DVDProgramRunner::setProgramFolders(const QStringList &folders)
{
    std::lock_guard lock(gFoldersMutex);
    gProgramFolders = folders;
}

QProcessEnvironment DVDProgramRunner::toolEnvironment(DVDVideoFormat format)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("VIDEO_FORMAT"),
        format == DVDVideoFormatPAL ? QStringLiteral("PAL") : QStringLiteral("NTSC"));
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const QString &key : { QStringLiteral("PATH"), QStringLiteral("LANG") }) {
        if (own.contains(key))
            environment.insert(key, own.value(key));
    }
    return environment;
}

int64_t DVDProgramRunner::fileSizeForFile(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return int64_t(st.st_size);
}

int64_t DVDProgramRunner::fileSizeForItem(const QString &folder)
{
    if (folder.isEmpty() || !isRealFolder(folder))
        return 0;
    int64_t total = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.isDir() || entry.isSymLink())
            total += fileSizeForFile(entry.filePath());
    }
    return total;
}

void DVDProgramRunner::removeItemAtPath(const QString &path)
{
    if (path.isEmpty())
        return;
    // remove_all removes a link itself and does not follow links inside the tree.
    std::error_code error;
    std::filesystem::remove_all(
        std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error)
        qCWarning(lcTessaline) << "cannot remove" << path << ":" << error.message().c_str();
}

bool DVDProgramRunner::isRealFolder(const QString &path)
{
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DVDProgramRunner::createEmptyFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (lstat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return false;
        unlink(native.constData());
    }
    const int fd
        = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void DVDProgramRunner::syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
