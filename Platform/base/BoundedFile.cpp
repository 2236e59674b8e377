#include "base/BoundedFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int64_t kMiB = 1024 * 1024;

QString failure(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return why;
}

// Closes the descriptor on every way out.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QString BoundedFile::tooLarge(const char *kind, int64_t maxBytes)
{
    if (maxBytes >= kMiB)
        return QStringLiteral("the %1 is larger than %2 MiB")
            .arg(QLatin1String(kind))
            .arg(maxBytes / kMiB);
    return QStringLiteral("the %1 is larger than %2 bytes").arg(QLatin1String(kind)).arg(maxBytes);
}

QByteArray BoundedFile::read(
    const QString &path, int64_t maxBytes, const char *kind, QString *error)
{
    const auto cannot = [&](const QString &why) {
        failure(error, QStringLiteral("cannot read %1: %2").arg(path, why));
        return QByteArray();
    };
    if (path.isEmpty())
        return cannot(QStringLiteral("no path"));
    Descriptor file;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
    file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0)
        return cannot(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status = {};
    if (::fstat(file.fd, &status) != 0)
        return cannot(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(status.st_mode))
        return cannot(QStringLiteral("not a regular file"));
    if (int64_t(status.st_size) > maxBytes) {
        failure(error, tooLarge(kind, maxBytes));
        return {};
    }
    // A regular file never blocks; clearing the flag keeps reads plain.
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    QByteArray bytes;
    bytes.resize(qsizetype(status.st_size));
    int64_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= maxBytes) {
                // At the cap: one byte more tells a file that grew since fstat.
                char spare = 0;
                if (::read(file.fd, &spare, 1) > 0) {
                    failure(error, tooLarge(kind, maxBytes));
                    return {};
                }
                break;
            }
            // Grown since fstat, or a file whose size the kernel does not know (procfs).
            bytes.resize(qsizetype(std::min<int64_t>(maxBytes, filled + kMiB)));
        }
        const ssize_t got = ::read(file.fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return cannot(QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(qsizetype(filled));
    if (error)
        error->clear();
    return bytes;
}

} // namespace Platform
