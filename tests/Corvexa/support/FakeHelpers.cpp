/*
 * Points MovieHelperTask at a scratch folder while the object lives, puts executable scripts there
 * and reads back the lines they write. Use one object at a time: each constructor empties the same
 * folder, and each destructor resets the helper folder.
 */
#include "support/FakeHelpers.h"

#include "TestSupport.h"

#include <helpers/MovieHelperTask.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

FakeHelpers::FakeHelpers()
{
    m_folder = TestSupport::scratchDir() + QStringLiteral("/helpers");
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder);
    MovieHelperTask::setHelperFolder(m_folder);
}

FakeHelpers::~FakeHelpers()
{
    MovieHelperTask::setHelperFolder({});
}

QString FakeHelpers::write(const QString &name, const QByteArray &script) const
{
    const QString path = m_folder + QLatin1Char('/') + name;
    TestSupport::writeFile(path, script);
    QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QStringList FakeHelpers::lines(const QString &name) const
{
    const QByteArray bytes = TestSupport::readFile(m_folder + QLatin1Char('/') + name);
    QStringList result = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // Splitting "a\nb\n" leaves an empty last piece, and splitting empty text gives one empty
    // piece; dropping it covers both.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

bool isPrivateFolder(const QString &path)
{
    struct stat st;
    // lstat does not follow a symbolic link, so a link to a private folder is refused. Mode 0700
    // passes, 0750 does not.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && (st.st_mode & 077) == 0;
}
