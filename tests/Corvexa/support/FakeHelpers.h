#pragma once

// Stand-ins for the helper programs that ship beside the executable: small scripts the
// tests write into a folder of their own, which MovieHelperTask then uses as the helper
// folder until the object goes.

#include <QByteArray>
#include <QString>
#include <QStringList>

class FakeHelpers
{
public:
    FakeHelpers();
    ~FakeHelpers();
    FakeHelpers(const FakeHelpers &) = delete;
    FakeHelpers &operator=(const FakeHelpers &) = delete;

    QString folder() const { return m_folder; }
    // Writes an executable script named name into the folder; answers its path.
    QString write(const QString &name, const QByteArray &script) const;
    // The lines of <folder>/<name>, as a script wrote them; empty when missing.
    QStringList lines(const QString &name) const;

private:
    QString m_folder;
};

// Whether path is a folder that only its owner may read, write or enter.
bool isPrivateFolder(const QString &path);
