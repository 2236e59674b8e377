/*
 * Reserves a hidden temporary file beside the destination for the writer to fill; commit renames
 * it into place, so the destination changes only on success. Without a commit, the destructor
 * deletes the temporary file.
 */
#include "LMPendingOutputFile.h"

#include "CorvexaLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

LMPendingOutputFile::LMPendingOutputFile(const QString &destination) : m_destination(destination)
{
    if (destination.isEmpty())
        return;
    const QFileInfo info(destination);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    // For "/a/song.m4a" this gives "/a/.song.XXXXXX.m4a": the same directory, so that the rename
    // stays on one file system.
    QByteArray pattern = QFile::encodeName(
        info.absoluteDir().filePath("." + info.completeBaseName() + ".XXXXXX" + suffix));
    // The suffix length (4 for ".m4a") tells where the X's end; they are replaced in pattern
    // itself.
    const int fd = mkstemps(pattern.data(), int(QFile::encodeName(suffix).size()));
    if (fd < 0)
        return;
    ::close(fd);
    m_path = QFile::decodeName(pattern);
}

LMPendingOutputFile::~LMPendingOutputFile()
{
    discard();
}

bool LMPendingOutputFile::commit()
{
    if (m_path.isEmpty())
        return false;
    if (std::rename(QFile::encodeName(m_path).constData(),
            QFile::encodeName(m_destination).constData())
        != 0) {
        qCWarning(lcCorvexa, "cannot move %s to %s", qPrintable(m_path), qPrintable(m_destination));
        discard();
        return false;
    }
    // The destructor must find nothing left to delete.
    m_path.clear();
    return true;
}

void LMPendingOutputFile::discard()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_path.clear();
}
