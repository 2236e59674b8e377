#include "FileLogger.h"

#include "production/BurnDVD/BurnDVDReveal.h"

#include <files/FileManagerExtention.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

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
            logFile->flush();
        }
    }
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

void FileLogger::installMessageHandler()
{
    const QString path = loggerPath();
    FileManagerExtention::createDirectoryAtPathIfCan(QFileInfo(path).path());
    constexpr qint64 maxSize = qint64(4) << 20;
    auto file = std::make_unique<QFile>(path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append;
    if (QFileInfo(path).size() > maxSize)
        mode = QIODevice::WriteOnly | QIODevice::Truncate;
    if (!file->open(mode))
        return;
    {
        std::lock_guard lock(logMutex);
        if (logFile)
            return;
        logFile = file.release();
    }
    previousHandler = qInstallMessageHandler(&writeLine);
}
