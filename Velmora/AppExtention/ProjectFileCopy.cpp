#include "AppExtention/ProjectFileCopy.h"

#include "AppExtention/ProjectFileNames.h"

#include <files/FileManagerExtention.h>

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_forceCopy { false };

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool statOf(const QString &path, struct stat *st)
{
    return ::stat(QFile::encodeName(path).constData(), st) == 0;
}

bool sameStat(const struct stat &a, const struct stat &b)
{
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return true;
    return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A new name beside the target for a file in the making.
QString partialPath(const QString &target)
{
    const QFileInfo info(target);
    return info.absolutePath()
        + QStringLiteral("/.partial-%1-%2")
              .arg(ProjectFileNames::uniqueNumber())
              .arg(info.fileName().left(64));
}

// Copies the bytes of source into a new file at path (created exclusively) with the
// source's modification time; 0 or the errno of the failure.
int copyBytes(const QString &source, const QString &path)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st;
    if (::fstat(in, &st) != 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        return EISDIR;
    }
    const int out = ::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    int error = ProjectFileCopy::copyBytes(in, out);
    const struct timespec times[2] = { st.st_atim, st.st_mtim };
    if (!error && ::futimens(out, times) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error)
        ::unlink(QFile::encodeName(path).constData());
    return error;
}

// A hard link (following a symbolic link at the source) or a byte copy at path, which
// must not exist; 0 or the errno of the copy.
int makeFile(const QString &source, const QString &path, bool *linked)
{
    *linked = false;
    if (!g_forceCopy.load()
        && ::linkat(AT_FDCWD, QFile::encodeName(source).constData(), AT_FDCWD,
               QFile::encodeName(path).constData(), AT_SYMLINK_FOLLOW)
            == 0) {
        *linked = true;
        return 0;
    }
    return copyBytes(source, path);
}

// Renames the finished file onto target when nothing is there; EEXIST when something is.
int installExclusive(const QString &partial, const QString &target)
{
    const QByteArray from = QFile::encodeName(partial);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the exclusive rename: a link is exclusive too.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno != EPERM)
        return errno;
    struct stat st;
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

void syncFolder(const QString &path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A regular file copied to a new file at to with the mode and times of st, synced.
QString copyRegular(const QString &from, const QString &to, const struct stat &st)
{
    const int in = ::open(encoded(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return QStringLiteral("cannot read %1: %2").arg(from, reason(errno));
    const int out = ::open(encoded(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return QStringLiteral("cannot write %1: %2").arg(to, reason(error));
    }
    int error = ProjectFileCopy::copyBytes(in, out);
    const struct timespec times[2] = { st.st_atim, st.st_mtim };
    if (!error && ::fchmod(out, st.st_mode & 07777) != 0)
        error = errno;
    if (!error && ::futimens(out, times) != 0)
        error = errno;
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error)
        return QStringLiteral("cannot copy %1: %2").arg(to, reason(error));
    return {};
}

// Copies a file, a link (as a link) or a folder tree to a path where nothing is; the reason
// of the first failure, or empty. What was copied stays for the caller to remove.
QString copyItem(const QString &from, const QString &to)
{
    struct stat st;
    if (::lstat(encoded(from).constData(), &st) != 0)
        return QStringLiteral("%1: %2").arg(from, reason(errno));
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> link(size_t(st.st_size) + 1, '\0');
        const ssize_t n = ::readlink(encoded(from).constData(), link.data(), link.size() - 1);
        if (n < 0 || ::symlink(link.data(), encoded(to).constData()) != 0)
            return QStringLiteral("cannot copy the link %1").arg(from);
        return {};
    }
    if (S_ISREG(st.st_mode))
        return copyRegular(from, to, st);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is neither a file nor a folder").arg(from);
    if (::mkdir(encoded(to).constData(), 0700) != 0)
        return QStringLiteral("cannot make %1: %2").arg(to, reason(errno));
    const QStringList names = QDir(from).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString why = copyItem(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
        if (!why.isEmpty())
            return why;
    }
    // The mode last, so that a folder without write permission still gets its contents.
    const struct timespec times[2] = { st.st_atim, st.st_mtim };
    if (::chmod(encoded(to).constData(), st.st_mode & 07777) != 0
        || ::utimensat(AT_FDCWD, encoded(to).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return QStringLiteral("cannot set the mode of %1: %2").arg(to, reason(errno));
    syncFolder(to);
    return {};
}

// Renames from onto to; 0 or the errno. What is at to is replaced in that one step (then
// removed), or with Existing::Refuse kept (EEXIST).
int placeItem(const QString &from, const QString &to, ProjectFileCopy::Existing existing)
{
    const QByteArray source = encoded(from);
    const QByteArray target = encoded(to);
    // A few rounds at most: another writer may add or take the target meanwhile.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat there;
        if (::lstat(target.constData(), &there) != 0) {
            if (::renameat2(
                    AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
                == 0)
                return 0;
            if (errno == EEXIST)
                continue;
            if (errno != EINVAL && errno != ENOSYS)
                return errno;
            // A file system without the exclusive rename.
            return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
        }
        if (existing == ProjectFileCopy::Existing::Refuse)
            return EEXIST;
        struct stat self;
        if (::lstat(source.constData(), &self) != 0)
            return errno;
        // A file over a file: one rename replaces it (and fails on a folder come meanwhile).
        if (!S_ISDIR(self.st_mode) && !S_ISDIR(there.st_mode))
            return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE)
            == 0) {
            // The old item now has the source's name; it goes last.
            FileManagerExtention::removeItemAtPath(from);
            return 0;
        }
        if (errno == ENOENT)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // No exchange on this file system: the old item is put aside first, and comes back
        // when the new one cannot take its place.
        const QFileInfo info(to);
        const QByteArray aside = encoded(info.absolutePath()
            + QStringLiteral("/.%1.old-%2")
                  .arg(info.fileName())
                  .arg(ProjectFileNames::uniqueNumber()));
        if (::rename(target.constData(), aside.constData()) != 0)
            return errno;
        if (::rename(source.constData(), target.constData()) != 0) {
            const int error = errno;
            ::rename(aside.constData(), target.constData());
            return error;
        }
        FileManagerExtention::removeItemAtPath(QFile::decodeName(aside));
        return 0;
    }
    return EEXIST;
}

} // namespace

ProjectFileCopy::Result ProjectFileCopy::placeCopy(
    const QString &source, const QString &target, Existing existing)
{
    Result result;
    struct stat from;
    if (source.isEmpty() || !statOf(source, &from)) {
        result.outcome = Outcome::Missing;
        result.error = QStringLiteral("%1 does not exist").arg(source);
        return result;
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        result.error = QStringLiteral("%1: cannot make its folder").arg(target);
        return result;
    }

    // A few rounds at most: another writer may put a file at the target meanwhile.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat to;
        const bool exists = ::lstat(QFile::encodeName(target).constData(), &to) == 0;
        if (exists) {
            if (sameStat(from, to) || (S_ISLNK(to.st_mode) && isSameFile(source, target))) {
                result.outcome = Outcome::Kept;
                return result;
            }
            if (existing == Existing::Refuse) {
                result.outcome = Outcome::Conflict;
                result.error = QStringLiteral("%1 holds another file").arg(target);
                return result;
            }
        }

        const QString partial = partialPath(target);
        bool linked = false;
        int error = makeFile(source, partial, &linked);
        if (error) {
            result.error
                = QStringLiteral("%1: cannot copy it to %2: %3").arg(source, target, reason(error));
            return result;
        }
        if (exists) {
            error = ::rename(QFile::encodeName(partial).constData(),
                        QFile::encodeName(target).constData())
                    == 0
                ? 0
                : errno;
        } else {
            error = installExclusive(partial, target);
        }
        // A rename between two links of one file leaves both names in place.
        ::unlink(QFile::encodeName(partial).constData());
        if (error == EEXIST)
            continue;
        if (error) {
            result.error = QStringLiteral("%1: %2").arg(target, reason(error));
            return result;
        }
        result.outcome = linked ? Outcome::Linked : Outcome::Copied;
        return result;
    }
    result.error = QStringLiteral("%1 keeps changing while it is written").arg(target);
    return result;
}

QString ProjectFileCopy::moveIntoPlace(
    const QString &source, const QString &destination, Existing existing)
{
    struct stat st;
    if (::lstat(encoded(source).constData(), &st) != 0)
        return QStringLiteral("%1: %2").arg(source, reason(errno));
    const QFileInfo info(destination);
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent))
        return QStringLiteral("cannot make the folder %1").arg(parent);
    const auto failed = [&](int error) {
        return error == EEXIST
            ? QStringLiteral("%1 already exists").arg(destination)
            : QStringLiteral("cannot move %1 to %2: %3").arg(source, destination, reason(error));
    };

    int error = placeItem(source, destination, existing);
    if (error == 0) {
        syncFolder(parent);
        return {};
    }
    if (error != EXDEV)
        return failed(error);

    // Another file system: a copy in a hidden folder beside the destination first.
    QByteArray staging = encoded(
        parent + QStringLiteral("/.") + info.fileName() + QStringLiteral(".partial-XXXXXX"));
    if (!::mkdtemp(staging.data()))
        return QStringLiteral("cannot write in %1: %2").arg(parent, reason(errno));
    const QString folder = QFile::decodeName(staging);
    const QString copy = folder + QStringLiteral("/result");
    QString why = copyItem(source, copy);
    if (why.isEmpty()) {
        error = placeItem(copy, destination, existing);
        if (error)
            why = failed(error);
    }
    // Holds what is left of the copy, or the item it replaced.
    FileManagerExtention::removeItemAtPath(folder);
    if (!why.isEmpty())
        return why;
    syncFolder(parent);
    FileManagerExtention::removeItemAtPath(source);
    return {};
}

int ProjectFileCopy::copyBytes(int in, int out)
{
    static constexpr size_t kChunk = 1 << 20;
    std::vector<char> buffer(kChunk);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), kChunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
    }
}

bool ProjectFileCopy::isSameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return statOf(a, &sa) && statOf(b, &sb) && sameStat(sa, sb);
}

void ProjectFileCopy::setForceCopy(bool force)
{
    g_forceCopy = force;
}

bool ProjectFileCopy::forceCopy()
{
    return g_forceCopy.load();
}
