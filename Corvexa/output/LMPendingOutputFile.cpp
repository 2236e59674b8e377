/*
 * Reserves an empty file under a random hidden name beside a destination, then either renames it
 * over the destination or deletes it. The constructor closes the file again, so the writer opens
 * path() itself before commit(). A non-empty m_path marks a reservation as held; commit() and
 * discard() both clear it, so the destructor's discard() does nothing after them.
 */
#include "output/LMPendingOutputFile.h"

#include "core/CorvexaLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kNameAttempts = 100;
constexpr int kUniqueLength = 6;

QString uniquePart()
{
    // sizeof also counts the closing NUL, hence the - 1 below: indexes run from 0 to 61 over 62
    // characters.
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < kUniqueLength; ++i)
        part
            += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return part;
}

} // namespace

LMPendingOutputFile::LMPendingOutputFile(const QString &destination)
    : m_destination(destination)
{
    if (destination.isEmpty())
        return;
    const QFileInfo info(destination);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    const QDir folder = info.absoluteDir();
    // Not mkstemp: it makes the file 0600. Created 0666, the kernel applies the creation
    // mask (and a default ACL of the folder) as for any new file.
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        // For /v/a.b.mkv this gives a name such as /v/.a.b.Xy12Qz.mkv.
        const QString path
            = folder.filePath("." + info.completeBaseName() + "." + uniquePart() + suffix);
        // O_EXCL makes a taken name fail with EEXIST, the one error that draws another name; a
        // different error ends the loop.
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_path = path;
            return;
        }
        error = errno;
    }
    qCWarning(lcCorvexa, "cannot create a file beside %s: %s", qPrintable(destination),
        std::strerror(error));
}

LMPendingOutputFile::~LMPendingOutputFile()
{
    discard();
}

bool LMPendingOutputFile::commit()
{
    if (m_path.isEmpty())
        return false;
    // Both names are in one folder, so the rename replaces an existing destination in one step.
    if (std::rename(
            QFile::encodeName(m_path).constData(), QFile::encodeName(m_destination).constData())
        != 0) {
        qCWarning(lcCorvexa, "cannot move %s to %s", qPrintable(m_path), qPrintable(m_destination));
        discard();
        return false;
    }
    m_path.clear();
    return true;
}

void LMPendingOutputFile::discard()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_path.clear();
}
