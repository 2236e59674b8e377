/*
 * Makes a uniquely named folder in the constructor and removes it in the destructor, tying its
 * life to one C++ scope. Each failed step of the constructor returns early with m_path empty,
 * which isValid reports and which tells the destructor that there is nothing to remove.
 */
#include "production/BurnDVD/BurnDVDWorkFolder.h"

#include "AppExtention/VelmoraLog.h"

#include <authoring/DVDProgramRunner.h>
#include <files/FileManagerExtention.h>

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <cstring>

namespace {

bool keepRequested()
{
    const QByteArray value = qgetenv(BurnDVDWorkFolder::keepVariable());
    return !value.isEmpty() && value != "0";
}

} // namespace

const char *BurnDVDWorkFolder::keepVariable()
{
    return "VELMORA_KEEP_WORK_FOLDER";
}

QString BurnDVDWorkFolder::parentFolder()
{
    return FileManagerExtention::tempFileDirectory(QStringLiteral("production"));
}

BurnDVDWorkFolder::BurnDVDWorkFolder(const QString &prefix)
{
    if (!FileManagerExtention::makeTempAreaPrivate())
        return;
    const QString parent = parentFolder();
    if (parent.isEmpty() || !QDir().mkpath(parent)) {
        qCWarning(lcVelmora) << "work folder: cannot make" << parent;
        return;
    }
    QByteArray name = QFile::encodeName(parent + QLatin1Char('/') + prefix + "-XXXXXX");
    // mkdtemp writes the chosen letters over the six X's in name itself, so name holds the real
    // path afterwards.
    if (!mkdtemp(name.data())) {
        qCWarning(lcVelmora) << "work folder: cannot make one in" << parent << std::strerror(errno);
        return;
    }
    m_path = QFile::decodeName(name);
}

BurnDVDWorkFolder::~BurnDVDWorkFolder()
{
    if (m_path.isEmpty())
        return;
    // The variable is read here, at the end of the folder's life, not when it is made.
    if (keepRequested()) {
        qCInfo(lcVelmora) << "work folder kept:" << m_path;
        return;
    }
    DVDProgramRunner::removeItemAtPath(m_path);
}

QString BurnDVDWorkFolder::listing() const
{
    return QDir(m_path)
        .entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(QLatin1Char(' '));
}
