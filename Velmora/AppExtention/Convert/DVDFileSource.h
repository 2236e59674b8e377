#pragma once

#include "AppExtention/ProjectFileCopy.h"

#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QString>

#include <memory>

// A user file the project refers to: an imported video or audio file, a page's music or a
// custom button's picture. The package keeps a copy of it in "dvd-file" under
// savedFileName, the SHA-256 digest of the imported path, "." and its extension, made once
// at import; opening a project points the source at that copy.
class DVDFileSource : public CodingBase
{
public:
    DVDFileSource();
    ~DVDFileSource() override;

    // file_path = the path, name = its last component without extension, savedFileName as
    // above.
    static std::shared_ptr<DVDFileSource> sourceWithPath(const QString &path);
    static QString shaString(const QString &string);

    QString path() const { return file_path(); }
    QString originName() const { return name(); }

    // Copies the file in use into folder/"dvd-file"/savedFileName: a hard link on one file
    // system, else a byte copy; an existing copy that is not the same file is replaced (a
    // file replaced at the imported path and imported again). Returns what happened.
    ProjectFileCopy::Result saveSourceAtPath(const QString &folder) const;
    // file_path = folder/"dvd-file"/savedFileName, whether or not the copy exists.
    void loadSourceAtPath(const QString &folder);
    // "dvd-file/" and savedFileName.
    QString packageEntry() const;

    // The file in use; not archived.
    QString file_path() const { return m_filePath.get(); }
    void setFile_path(const QString &path) { m_filePath.set(path); }
    QString name() const { return m_name.get(); }
    void setName(const QString &name) { m_name.set(name); }
    QString savedFileName() const { return m_savedFileName.get(); }
    void setSavedFileName(const QString &name) { m_savedFileName.set(name); }

    const Platform::KeyValueTable &keyValueTable() const override;
    // "name", "savedFileName".
    QStringList allCoderKeys() const override;
    // A savedFileName that is not one a project makes fails the coder: it is joined to
    // the package's folder.
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    Platform::Guarded<QString> m_filePath;
    Platform::Guarded<QString> m_name;
    Platform::Guarded<QString> m_savedFileName;
};
