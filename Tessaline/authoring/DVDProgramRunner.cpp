/*
 * Starts an outside program, waits for it and reports how it ended, and offers the file helpers
 * that the authoring steps need around such a run. run() turns a Launch into a child process,
 * publishes it in m_process so that cancel() on another thread can reach it, and blocks until it
 * exits. The mutex guards the cancel flag and the process pointer but is not held during the wait.
 * The static helpers find programs, build their environment and handle files without following a
 * symbolic link at the given path.
 */
#include "authoring/DVDProgramRunner.h"

#include "disc/DVDVideoVariant.h"
#include "disc/TessalineLog.h"

#include <files/FileManagerExtention.h>
#include <threads/Guarded.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by the whole process; while it is empty, pathForProgram uses its normal search.
Platform::Guarded<QStringList> gProgramFolders;

// Log lines of a failed run keep this much of the program's output.
constexpr qsizetype failureLogTail = 4000;

} // namespace

DVDProgramRunner::Result DVDProgramRunner::run(const Launch &launch)
{
    Result result;
    const QString name = QFileInfo(launch.program).fileName();
    // A relative program would depend on the current folder, so it is refused like an empty one.
    // The default Result already counts as failed; the cancel flag is added so that the caller can
    // tell the two cases apart.
    if (launch.program.isEmpty() || !QFileInfo(launch.program).isAbsolute()) {
        qCWarning(lcTessaline) << "authoring program not found:" << launch.program;
        result.cancelled = isCancelled();
        return result;
    }

    using Platform::ChildProcess;
    ChildProcess::Launch child;
    child.program = launch.program;
    child.arguments = launch.arguments;
    child.workingDirectory = launch.workingDirectory;
    child.environment = launch.environment;
    child.standardInputFile = launch.standardInputFile;
    // With an output file, only standard error reaches the log and lineFilter, so a program that
    // writes its data to standard output keeps it apart from its messages.
    if (!launch.standardOutputFile.isEmpty()) {
        child.standardOutput = ChildProcess::Output::File;
        child.standardOutputFile = launch.standardOutputFile;
    } else {
        child.standardOutput = ChildProcess::Output::Log;
    }
    child.standardError = ChildProcess::Output::Log;

    std::shared_ptr<ChildProcess> process;
    {
        // The lock is held through the start itself, so cancel() and isRunning() called meanwhile
        // wait until the process is stored or has failed to start.
        std::lock_guard lock(m_mutex);
        if (m_cancelled) {
            result.cancelled = true;
            return result;
        }
        QString error;
        process = ChildProcess::start(child, &error);
        if (!process) {
            qCWarning(lcTessaline).noquote() << name << "could not be started:" << error;
            return result;
        }
        result.started = true;
        m_process = process;
    }

    // Waits without the lock, since cancel() needs it to terminate the program. The local shared
    // pointer keeps the process object alive throughout.
    const ChildProcess::Exit ended = process->waitForExit({}, launch.lineFilter);
    {
        std::lock_guard lock(m_mutex);
        m_process.reset();
        // Read again after the exit: a cancel that arrives once the program has ended with code 0,
        // but before this lock, still makes the run count as cancelled.
        result.cancelled = m_cancelled;
    }
    result.log = ended.log;
    result.normalExit = ended.normalExit;
    result.exitCode = ended.exitCode;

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

// The flag is never cleared, so a cancelled runner starts nothing more and a new run needs a new
// object. Terminating under the lock keeps run() from dropping m_process in between.
void DVDProgramRunner::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_process)
        m_process->terminate();
}

bool DVDProgramRunner::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool DVDProgramRunner::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_process != nullptr;
}

// The order of names outranks the order of places: for the names a and b, an a found in PATH wins
// over a b beside the application.
QString DVDProgramRunner::pathForProgram(const QStringList &names)
{
    const QStringList folders = gProgramFolders.get();
    for (const QString &name : names) {
        if (!folders.isEmpty()) {
            const QString found = QStandardPaths::findExecutable(name, folders);
            if (!found.isEmpty())
                return found;
            // With folders set, a name not found in them is given up, without trying the
            // application's folder or PATH.
            continue;
        }
        // The programs may ship beside the application's executable.
        if (QCoreApplication::instance()) {
            const QString beside
                = QStandardPaths::findExecutable(name, { QCoreApplication::applicationDirPath() });
            if (!beside.isEmpty())
                return beside;
        }
        // Only absolute PATH entries: an empty or relative one would name the current folder.
        QStringList path;
        for (const QString &folder :
            qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            if (QDir::isAbsolutePath(folder))
                path << folder;
        }
        // findExecutable searches the system PATH when its folder list is empty, which would bring
        // back the entries just filtered out; hence the separate test.
        const QString found
            = path.isEmpty() ? QString() : QStandardPaths::findExecutable(name, path);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

void DVDProgramRunner::setProgramFolders(const QStringList &folders)
{
    gProgramFolders.set(folders);
}

QProcessEnvironment DVDProgramRunner::toolEnvironment(DVDVideoFormat format)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("VIDEO_FORMAT"),
        QString::fromLatin1(DVDVideoVariant::forFormat(format).name));
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const QString &key : { QStringLiteral("PATH"), QStringLiteral("LANG") }) {
        // A variable missing from the application's environment stays unset instead of being
        // passed on as an empty string.
        if (own.contains(key))
            environment.insert(key, own.value(key));
    }
    return environment;
}

// For a symbolic link this is the size of the link itself, and any lstat error, not only a missing
// file, gives 0.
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
        // isDir() follows links, so a link to a folder needs the second test to be counted as an
        // entry with its own small size.
        if (!entry.isDir() || entry.isSymLink())
            total += fileSizeForFile(entry.filePath());
    }
    return total;
}

void DVDProgramRunner::removeItemAtPath(const QString &path)
{
    const QString error = FileManagerExtention::removeItemAtPath(path);
    if (!error.isEmpty())
        qCWarning(lcTessaline) << "cannot remove" << path << ":" << error.toUtf8().constData();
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
        // A folder is never replaced; the call fails and leaves it as it is.
        if (S_ISDIR(st.st_mode))
            return false;
        unlink(native.constData());
    }
    // O_EXCL makes the open fail if anything is still at path, either because unlink failed or
    // because something was created there in between, so the file is certain to be new.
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

bool DVDProgramRunner::writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    // The temporary file goes into the same folder because rename works only within one file
    // system; for /w/menu.xml it is a hidden file such as /w/.menu.xml.Ab12Cd.
    QTemporaryFile file(
        info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    // The flush brings out errors such as a full disk before path is touched. On this return and
    // the next, the temporary file is removed by its destructor.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    file.close();
    if (std::rename(
            QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData())
        != 0)
        return false;
    file.setAutoRemove(false); // its name is path's now
    return true;
}
