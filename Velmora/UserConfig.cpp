/*
 * Keeps two user settings and moves them between memory and one file. The constructor loads the
 * file over the members' defaults, and save writes to the same path. keyValueTable ties each key
 * to its getter and setter, and allCoderKeys lists the same keys, so the two must stay in step.
 */
#include "UserConfig.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/VelmoraLog.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <files/FileManagerExtention.h>

#include <QDir>

// The variable exists so that the class is registered during static initialisation, before main
// runs.
static const bool registered = Platform::ClassRegistry::add<UserConfig>(
    QStringLiteral("UserConfig"), QStringLiteral("CodingBase"));

UserConfig::UserConfig(const QString &savePath)
    : m_savePath(savePath)
{
    FileManagerExtention::defaultOutputVideoPath();
    load();
}

UserConfig::~UserConfig() = default;

std::shared_ptr<UserConfig> UserConfig::share()
{
    static const auto shared = std::make_shared<UserConfig>();
    return shared;
}

QString UserConfig::defaultSavePath()
{
    return QDir(FileManagerExtention::applicationSupportPath())
        .filePath(QStringLiteral("user.config"));
}

void UserConfig::save() const
{
    // A failed write is only logged; the caller gets no sign of it.
    if (!writeToFile(m_savePath, true))
        qCWarning(lcVelmora) << "cannot write the user settings" << m_savePath;
}

bool UserConfig::load()
{
    // A missing file is normal on a first start, so it gives false without the warning an
    // unreadable file gets.
    if (!QFileInfo::exists(m_savePath))
        return false;
    if (loadWithContentsOfFile(m_savePath))
        return true;
    qCWarning(lcVelmora) << "the user settings could not be read; defaults kept" << m_savePath;
    return false;
}

const Platform::KeyValueTable &UserConfig::keyValueTable() const
{
    using U = UserConfig;
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<U>(QStringLiteral("version"), &U::version, &U::setVersion)
              .property<U>(
                  QStringLiteral("defaultFormat"), &U::defaultFormat, &U::setDefaultFormat);
    return table;
}

QStringList UserConfig::allCoderKeys() const
{
    return { QStringLiteral("version"), QStringLiteral("defaultFormat") };
}
