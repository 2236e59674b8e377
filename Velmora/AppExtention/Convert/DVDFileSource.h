#pragma once

#include "AppExtention/ProjectFileCopy.h"

#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

// A user file the project refers to: an imported video or audio file, a page's music or a
// custom button's picture. The package keeps a copy of it in "dvd-file" under
// savedFileName, the SHA-256 digest of the imported path, "." and its extension, made once
// at import; opening a project points the source at that copy. The size and modification
// time of the file are recorded at import and at each copy, so that an open may tell the
// imported file itself from another file at its path (the digest of a path is no secret).
class DVDFileSource : public CodingBase
{
public:
    DVDFileSource();
    ~DVDFileSource() override;

    // file_path = the path, name = its last component without extension, savedFileName as
    // above, the file's size and modification time when it exists.
    static std::shared_ptr<DVDFileSource> sourceWithPath(const QString &path);
    static QString shaString(const QString &string);

    QString path() const { return file_path(); }
    QString originName() const { return name(); }

    // Copies the file in use into folder/"dvd-file"/savedFileName: a hard link on one file
    // system, else a byte copy; an existing copy that is not the same file is replaced (a
    // file replaced at the imported path and imported again). Records the copy's size and
    // modification time. Returns what happened.
    ProjectFileCopy::Result saveSourceAtPath(const QString &folder);
    // file_path = folder/"dvd-file"/savedFileName, whether or not the copy exists.
    void loadSourceAtPath(const QString &folder);
    // "dvd-file/" and savedFileName.
    QString packageEntry() const;
    // Records the size and modification time of the file at path; false (nothing recorded)
    // when it is not a regular file.
    bool recordFileAtPath(const QString &path);
    // The file at path is a regular file of the recorded size and modification time; false
    // when none was recorded (a project of an older version).
    bool matchesRecordedFile(const QString &path) const;

    // The file in use; not archived.
    QString file_path() const { return m_filePath.get(); }
    void setFile_path(const QString &path) { m_filePath.set(path); }
    QString name() const { return m_name.get(); }
    void setName(const QString &name) { m_name.set(name); }
    QString savedFileName() const { return m_savedFileName.get(); }
    void setSavedFileName(const QString &name) { m_savedFileName.set(name); }
    // Bytes, and nanoseconds since the epoch; -1 when not recorded.
    int64_t fileSize() const { return m_fileSize; }
    void setFileSize(int64_t size) { m_fileSize = size; }
    int64_t fileModificationTime() const { return m_fileModificationTime; }
    void setFileModificationTime(int64_t time) { m_fileModificationTime = time; }

    const Platform::KeyValueTable &keyValueTable() const override;
    // "name", "savedFileName", "fileSize", "fileModificationTime" (the last two absent in
    // projects of older versions).
    QStringList allCoderKeys() const override;
    // A savedFileName that is not one a project makes fails the coder: it is joined to
    // the package's folder.
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    Platform::Guarded<QString> m_filePath;
    Platform::Guarded<QString> m_name;
    Platform::Guarded<QString> m_savedFileName;
    std::atomic<int64_t> m_fileSize { -1 };
    std::atomic<int64_t> m_fileModificationTime { -1 };
};
