#include "production/BurnDVD/BurnDVDFileMove.h"

#include "AppExtention/ProjectFileCopy.h"
#include "AppExtention/VelmoraLog.h"

#include <authoring/DVDProgramRunner.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool failWith(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool copyFile(const QString &from, const QString &to, mode_t mode, QString *reason)
{
    const int in = open(encoded(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return failWith(reason, QStringLiteral("cannot read %1: %2").arg(from, errnoText(errno)));
    const int out
        = open(encoded(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        const int error = errno;
        close(in);
        return failWith(reason, QStringLiteral("cannot write %1: %2").arg(to, errnoText(error)));
    }
    int error = ProjectFileCopy::copyBytes(in, out);
    if (!error && fsync(out) != 0)
        error = errno;
    if (close(out) != 0 && !error)
        error = errno;
    close(in);
    if (error)
        return failWith(reason, QStringLiteral("cannot copy %1: %2").arg(to, errnoText(error)));
    return true;
}

// A unique hidden folder beside destination, where the result is put together.
QString makeStaging(const QString &destination, QString *reason)
{
    const QFileInfo info(destination);
    QByteArray name = encoded(
        info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".partial-XXXXXX"));
    if (!mkdtemp(name.data())) {
        failWith(
            reason, QStringLiteral("cannot write in %1: %2").arg(info.path(), errnoText(errno)));
        return {};
    }
    return QFile::decodeName(name);
}

} // namespace

bool BurnDVDFileMove::copyItem(const QString &from, const QString &to, QString *reason)
{
    struct stat st;
    if (lstat(encoded(from).constData(), &st) != 0)
        return failWith(reason, QStringLiteral("%1: %2").arg(from, errnoText(errno)));
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> link(size_t(st.st_size) + 1, '\0');
        const ssize_t n = readlink(encoded(from).constData(), link.data(), link.size() - 1);
        if (n < 0 || symlink(link.data(), encoded(to).constData()) != 0)
            return failWith(reason, QStringLiteral("cannot copy the link %1").arg(from));
        return true;
    }
    if (S_ISREG(st.st_mode))
        return copyFile(from, to, st.st_mode, reason);
    if (!S_ISDIR(st.st_mode))
        return failWith(reason, QStringLiteral("%1 is neither a file nor a folder").arg(from));
    if (mkdir(encoded(to).constData(), 0700) != 0)
        return failWith(reason, QStringLiteral("cannot make %1: %2").arg(to, errnoText(errno)));
    const QStringList names = QDir(from).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (!copyItem(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name, reason))
            return false;
    }
    chmod(encoded(to).constData(), st.st_mode & 07777);
    return true;
}

bool BurnDVDFileMove::moveResult(const QString &source, const QString &destination, QString *reason)
{
    struct stat st;
    if (lstat(encoded(source).constData(), &st) != 0)
        return failWith(reason, QStringLiteral("no result at %1").arg(source));
    const bool isFolder = S_ISDIR(st.st_mode);
    struct stat there;
    if (lstat(encoded(destination).constData(), &there) == 0 && !S_ISREG(there.st_mode))
        return failWith(reason,
            QStringLiteral("%1 already exists and was not made by this run").arg(destination));

    const QString parent = QFileInfo(destination).path();
    if (!QDir().mkpath(parent))
        return failWith(reason, QStringLiteral("cannot make the folder %1").arg(parent));
    const QString staging = makeStaging(destination, reason);
    if (staging.isEmpty())
        return false;
    const QString placed = staging + QStringLiteral("/result");

    bool copied = false;
    if (::rename(encoded(source).constData(), encoded(placed).constData()) != 0) {
        if (errno != EXDEV) {
            const int error = errno;
            DVDProgramRunner::removeItemAtPath(staging);
            return failWith(reason,
                QStringLiteral("cannot move %1 to %2: %3").arg(source, parent, errnoText(error)));
        }
        // Another file system: a folder cannot be renamed there, so copy it whole first.
        if (!copyItem(source, placed, reason)) {
            DVDProgramRunner::removeItemAtPath(staging);
            return false;
        }
        copied = true;
    }

    const unsigned flags = isFolder ? RENAME_NOREPLACE : 0;
    if (renameat2(AT_FDCWD, encoded(placed).constData(), AT_FDCWD, encoded(destination).constData(),
            flags)
        != 0) {
        const int error = errno;
        if (!copied) // give the result back to its work folder
            ::rename(encoded(placed).constData(), encoded(source).constData());
        DVDProgramRunner::removeItemAtPath(staging);
        return failWith(
            reason, QStringLiteral("cannot name %1: %2").arg(destination, errnoText(error)));
    }
    rmdir(encoded(staging).constData());
    if (copied)
        DVDProgramRunner::removeItemAtPath(source);
    return true;
}

QString BurnDVDFileMove::existingAncestor(const QString &path)
{
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(at)) {
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    return at;
}

int64_t BurnDVDFileMove::freeBytes(const QString &path)
{
    struct statvfs vfs;
    if (statvfs(encoded(existingAncestor(path)).constData(), &vfs) != 0)
        return -1;
    return int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
}

bool BurnDVDFileMove::sameFileSystem(const QString &a, const QString &b)
{
    struct stat sa, sb;
    if (stat(encoded(existingAncestor(a)).constData(), &sa) != 0
        || stat(encoded(existingAncestor(b)).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev;
}
