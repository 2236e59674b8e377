#include "output/LMPendingOutputFile.h"

#include "core/CorvexaLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's file creation mask, read without changing it; private when unknown.
mode_t creationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line; !(line = status.readLine()).isEmpty();) {
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8) & 0777);
        }
    }
    return 077;
}

} // namespace

LMPendingOutputFile::LMPendingOutputFile(const QString &destination)
    : m_destination(destination)
{
    if (destination.isEmpty())
        return;
    const QFileInfo info(destination);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    QByteArray pattern = QFile::encodeName(
        info.absoluteDir().filePath("." + info.completeBaseName() + ".XXXXXX" + suffix));
    const int fd = mkstemps(pattern.data(), int(QFile::encodeName(suffix).size()));
    if (fd < 0)
        return;
    // mkstemps makes it 0600; the finished file is to be readable like any new file.
    ::fchmod(fd, 0666 & ~creationMask());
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
