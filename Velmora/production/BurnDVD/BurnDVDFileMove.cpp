/*
 * Moves a finished result into place and answers questions about file systems for paths that need
 * not exist yet. The two queries first climb to the nearest existing ancestor, because the system
 * calls need a real path.
 */
#include "production/BurnDVD/BurnDVDFileMove.h"

#include "AppExtention/ProjectFileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

} // namespace

bool BurnDVDFileMove::moveResult(const QString &source, const QString &destination, QString *reason)
{
    // lstat examines a link itself, so a link at the destination is not a regular file and is
    // refused.
    struct stat st;
    if (lstat(encoded(source).constData(), &st) != 0)
        return failWith(reason, QStringLiteral("no result at %1").arg(source));
    // Only a file of an earlier run is replaced, and only by a file.
    struct stat there;
    if (lstat(encoded(destination).constData(), &there) == 0
        && (!S_ISREG(there.st_mode) || S_ISDIR(st.st_mode)))
        return failWith(reason,
            QStringLiteral("%1 already exists and was not made by this run").arg(destination));
    const QString why = ProjectFileCopy::moveIntoPlace(source, destination,
        S_ISDIR(st.st_mode) ? ProjectFileCopy::Existing::Refuse
                            : ProjectFileCopy::Existing::Replace);
    return why.isEmpty() || failWith(reason, why);
}

QString BurnDVDFileMove::existingAncestor(const QString &path)
{
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(at)) {
        const QString up = QFileInfo(at).path();
        // The root is its own parent, so the climb stops there. If only /a exists, /a/b/c gives
        // /a.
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
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000.
    return int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
}

bool BurnDVDFileMove::sameFileSystem(const QString &a, const QString &b)
{
    struct stat sa, sb;
    // If either path cannot be examined, the two count as being on different file systems.
    if (stat(encoded(existingAncestor(a)).constData(), &sa) != 0
        || stat(encoded(existingAncestor(b)).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev;
}
