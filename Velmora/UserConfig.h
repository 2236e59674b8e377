#pragma once

#include <archive/Value.h>
#include <core/CodingBase.h>

#include <QString>

#include <memory>
#include <optional>

// The user settings file "user.config" in the application support folder: a keyed archive
// without a root object whose top-level keys are "version" and "defaultFormat". Read when
// the shared object is made, written back at every quit. A missing or damaged file leaves
// the defaults ("version" "1", no "defaultFormat"); the next save replaces it. Main thread.
class UserConfig : public CodingBase
{
public:
    // Reads savePath over the defaults, after making sure the default output folder exists.
    explicit UserConfig(const QString &savePath = defaultSavePath());
    ~UserConfig() override;

    // The shared settings, made on first use and kept until the process ends.
    static std::shared_ptr<UserConfig> share();
    static QString defaultSavePath();

    QString savePath() const { return m_savePath; }
    void save() const;
    // False when the file was missing or could not be decoded; the values stay as they were.
    bool load();

    QString version() const { return m_version; }
    void setVersion(const QString &version) { m_version = version; }
    std::optional<Platform::ValueMap> defaultFormat() const { return m_defaultFormat; }
    void setDefaultFormat(std::optional<Platform::ValueMap> format)
    {
        m_defaultFormat = std::move(format);
    }

    const Platform::KeyValueTable &keyValueTable() const override;
    // "version", "defaultFormat".
    QStringList allCoderKeys() const override;

private:
    QString m_savePath;
    QString m_version = QStringLiteral("1");
    std::optional<Platform::ValueMap> m_defaultFormat;
};
