#include "files/FileManagerExtention.h"

#include "base/PlatformLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileManagerExtention {

namespace {

const char appFolder[] = "/Velmora";

// Bounds the retries on a name collision; 62^8 names make even one retry rare.
constexpr int maxNameAttempts = 100;

QString cleanJoin(const QString &base, const QString &name)
{
    if (base.isEmpty())
        return {};
    return QDir::cleanPath(base + QLatin1Char('/') + name);
}

// name inside area, or an empty string when the cleaned result lies outside it (or the
// name holds a NUL, which the system would cut the path at).
QString joinInArea(const QString &area, const QString &name)
{
    if (area.isEmpty() || name.contains(QChar(0)))
        return {};
    const QString joined = cleanJoin(area, name);
    if (joined != area && !joined.startsWith(area + QLatin1Char('/')))
        return {};
    return joined;
}

QString areaParent(const QString &area)
{
    return QFileInfo(area).path();
}

enum class Check { Safe, Missing, Unsafe };

// Whether path is a real folder of this user with none of the forbidden mode bits; a
// symbolic link is refused rather than followed.
Check checkFolder(const QString &path, mode_t forbidden, const char *what)
{
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return Check::Missing;
        qCWarning(lcPlatform) << what << path << "cannot be examined:" << std::strerror(errno);
        return Check::Unsafe;
    }
    const char *reason = nullptr;
    if (S_ISLNK(st.st_mode))
        reason = "is a symbolic link";
    else if (!S_ISDIR(st.st_mode))
        reason = "is not a folder";
    else if (st.st_uid != geteuid())
        reason = "belongs to another user";
    else if (st.st_mode & forbidden)
        reason = "is open to other users";
    if (!reason)
        return Check::Safe;
    qCWarning(lcPlatform) << what << path << reason << ": not used";
    return Check::Unsafe;
}

// The "Velmora" folder above the area is resolved on the way to every path in the area, so
// it must not be a link or someone else's either; others may read it (it may hold more than
// the area), not write it.
Check checkParent(const QString &area)
{
    return checkFolder(areaParent(area), S_IWGRP | S_IWOTH, "application cache folder");
}

Check checkArea(const QString &area)
{
    const Check parent = checkParent(area);
    if (parent != Check::Safe)
        return parent;
    return checkFolder(area, S_IRWXG | S_IRWXO, "temporary area");
}

// Creates the area and its parent (mode 0700) when missing, then checks them.
bool makeAreaPrivate(const QString &area)
{
    if (area.isEmpty()) {
        qCWarning(lcPlatform) << "no cache folder: no temporary area";
        return false;
    }
    const QString parent = areaParent(area);
    QDir().mkpath(QFileInfo(parent).path());
    for (const QString &folder : { parent, area }) {
        if (mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
            qCWarning(lcPlatform) << "cannot create" << folder << ":" << std::strerror(errno);
            return false;
        }
    }
    return checkArea(area) == Check::Safe;
}

QString randomName()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name(8, Qt::Uninitialized);
    for (QChar &c : name)
        c = QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return name;
}

} // namespace

QString removeItemAtPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    std::error_code error;
    std::filesystem::remove_all(
        std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    return error ? QString::fromLocal8Bit(error.message()) : QString();
}

QString tempUsedFileDirectory()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cleanJoin(cache, QString::fromLatin1(appFolder) + QStringLiteral("/tmp"));
}

QString tempFileDirectory(const QString &name)
{
    return joinInArea(tempUsedFileDirectory(), name);
}

QString tempFilePath(const QString &name, const QString &extension)
{
    QString path;
    const int fd = tempFileDescriptor(name, extension, &path);
    if (fd >= 0)
        close(fd);
    return path;
}

int tempFileDescriptor(const QString &name, const QString &extension, QString *path)
{
    if (path)
        path->clear();
    const QString area = tempUsedFileDirectory();
    if (!makeAreaPrivate(area))
        return -1;
    const QString folder = joinInArea(area, name);
    if (folder.isEmpty() || extension.contains(QLatin1Char('/')) || extension.contains(QChar(0))) {
        qCWarning(lcPlatform) << "temporary file" << name << extension
                              << "would lie outside the temporary area";
        return -1;
    }
    createDirectoryAtPathIfCan(folder);
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        const QString candidate
            = folder + QLatin1Char('/') + randomName() + QLatin1Char('.') + extension;
        const int fd = open(QFile::encodeName(candidate).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (path)
                *path = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            qCWarning(lcPlatform) << "cannot create temporary file" << candidate << ":"
                                  << std::strerror(errno);
            return -1;
        }
    }
    qCWarning(lcPlatform) << "no free temporary file name in" << folder;
    return -1;
}

bool makeTempAreaPrivate()
{
    return makeAreaPrivate(tempUsedFileDirectory());
}

void removeTempFile(const QString &name)
{
    const QString area = tempUsedFileDirectory();
    const QString target = joinInArea(area, name);
    if (target.isEmpty() || checkArea(area) != Check::Safe)
        return;
    removeItemAtPath(target);
}

void removeTempFiles()
{
    // remove_all takes a link at the area itself away without following it; the parent
    // would be followed, so it is checked.
    const QString area = tempUsedFileDirectory();
    if (area.isEmpty() || checkParent(area) != Check::Safe)
        return;
    removeItemAtPath(area);
}

void createDirectoryAtPathIfCan(const QString &path)
{
    if (path.isEmpty())
        return;
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) == 0)
        return; // anything at all, a dangling link included
    QDir().mkpath(path);
}

QString defaultOutputPath()
{
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    const QString path = cleanJoin(movies, QString::fromLatin1(appFolder));
    if (path.isEmpty())
        return {};
    createDirectoryAtPathIfCan(path);
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

QString defaultOutputVideoPath()
{
    return defaultOutputPath();
}

QString applicationSupportPath()
{
    return cleanJoin(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        QString::fromLatin1(appFolder));
}

} // namespace FileManagerExtention
