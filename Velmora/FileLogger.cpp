/*
 * Copies Qt's log messages into a file while still passing them to the handler that was installed
 * before. installMessageHandler opens and checks the file, publishes it in logFile and only then
 * installs writeLine, so the first message handled already has a file. Messages can come from
 * several threads, so logFile is read, written and set under logMutex.
 */
#include "FileLogger.h"

#include "production/BurnDVD/BurnDVDReveal.h"

#include <files/FileManagerExtention.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex logMutex;
QFile *logFile = nullptr; // kept open until the process ends
QtMessageHandler previousHandler = nullptr;

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "log";
}

// Writes time, category, level and text as one line, for example ending in "default warning: disk
// full" when the context has no category.
void writeLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        std::lock_guard lock(logMutex);
        if (logFile) {
            const QByteArray line
                = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' '
                + (context.category ? context.category : "default") + ' ' + levelName(type) + ": "
                + message.toUtf8() + '\n';
            logFile->write(line);
            // Flushed per line, so the last message before a crash or a fatal abort is not left in
            // QFile's buffer.
            logFile->flush();
        }
    }
    // The lock is released by now, so a slow previous handler does not hold up other threads' file
    // lines.
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

FileLogger &FileLogger::share()
{
    static FileLogger logger;
    return logger;
}

QString FileLogger::loggerPath() const
{
    return QDir(FileManagerExtention::applicationSupportPath())
        .filePath(QStringLiteral("app.file.log"));
}

void FileLogger::showLoggerFile() const
{
    const QString path = loggerPath();
    if (QFileInfo::exists(path))
        BurnDVDReveal::reveal(path);
}

bool FileLogger::installMessageHandler()
{
    const QString path = loggerPath();
    // O_CREAT makes the file but not its folder, so the folder has to come first.
    FileManagerExtention::createDirectoryAtPathIfCan(QFileInfo(path).path());
    // 4 shifted by 20 is 4,194,304 bytes; the size is checked only here, so a running session can
    // grow past it.
    constexpr off_t maxSize = off_t(4) << 20;
    // A FIFO or device in the log's place must not hold up start-up, nor a link send the
    // lines elsewhere: open without waiting or following, then keep only a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat status
    {
    };
    // fstat asks about the opened descriptor, not the path, so swapping the file in between cannot
    // change the answer.
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        std::fprintf(stderr,
            "Velmora: %s is not a regular file that can be written; logging "
            "to standard error\n",
            QFile::encodeName(path).constData());
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (status.st_size > maxSize && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    auto file = std::make_unique<QFile>();
    // On success QFile takes over closing the descriptor; until then each failure path closes it
    // itself.
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    {
        std::lock_guard lock(logMutex);
        // On a repeated call the new QFile closes its descriptor on return. Installing again would
        // make writeLine its own previousHandler and recurse without end.
        if (logFile)
            return true;
        logFile = file.release();
    }
    previousHandler = qInstallMessageHandler(&writeLine);
    return true;
}
