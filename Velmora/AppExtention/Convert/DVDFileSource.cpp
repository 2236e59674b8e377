/*
 * Ties a user's file to its copy in the project package and remembers that file's size and
 * modification time. A source starts out pointing at the imported path; saving copies from there
 * and records the copy, and loading points the source into the package folder. The saved name is
 * joined to a folder path, so decoding, saving and loading each test its form first.
 */
#include "AppExtention/Convert/DVDFileSource.h"

#include "AppExtention/ProjectFileNames.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>

#include <QFile>

#include <sys/stat.h>

static const bool registered = Platform::ClassRegistry::add<DVDFileSource>(
    QStringLiteral("DVDFileSource"), QStringLiteral("CodingBase"));

namespace {

const QString kFolder = QStringLiteral("dvd-file");

// The size and modification time (nanoseconds) of a regular file at path.
bool fileRecord(const QString &path, int64_t *size, int64_t *time)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file passes with its target's size and
    // time. The outputs are written only on success.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0
        || !S_ISREG(st.st_mode))
        return false;
    *size = int64_t(st.st_size);
    *time = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return true;
}

} // namespace

DVDFileSource::DVDFileSource() = default;

DVDFileSource::~DVDFileSource() = default;

std::shared_ptr<DVDFileSource> DVDFileSource::sourceWithPath(const QString &path)
{
    auto source = std::make_shared<DVDFileSource>();
    source->setFile_path(path);
    source->setName(ProjectFileNames::nameWithoutExtension(path));
    source->setSavedFileName(ProjectFileNames::sourceCopyName(path));
    // The result is not needed: for a file that cannot be read both values stay at -1, and
    // matchesRecordedFile then answers false.
    source->recordFileAtPath(path);
    return source;
}

QString DVDFileSource::shaString(const QString &string)
{
    return ProjectFileNames::shaString(string);
}

ProjectFileCopy::Result DVDFileSource::saveSourceAtPath(const QString &folder)
{
    // This test comes before the name is used to build a target, so nothing is written under a
    // name of another form.
    if (!ProjectFileNames::isSourceCopyName(savedFileName())) {
        ProjectFileCopy::Result refused;
        refused.error = QStringLiteral("%1 has no copy name").arg(path());
        return refused;
    }
    if (path().isEmpty()) {
        ProjectFileCopy::Result missing;
        missing.outcome = ProjectFileCopy::Outcome::Missing;
        missing.error = QStringLiteral("%1 (%2) has no file").arg(name(), packageEntry());
        return missing;
    }
    const QString target = folder + QLatin1Char('/') + packageEntry();
    const ProjectFileCopy::Result result
        = ProjectFileCopy::placeCopy(path(), target, ProjectFileCopy::Existing::Replace);
    // The record is taken from the copy and not from path(), since a byte copy can have a
    // modification time of its own. If nothing was placed, the earlier record stays. file_path is
    // not changed by saving.
    if (result.placed())
        recordFileAtPath(target);
    return result;
}

bool DVDFileSource::recordFileAtPath(const QString &path)
{
    int64_t size = 0;
    int64_t time = 0;
    if (!fileRecord(path, &size, &time))
        return false;
    setFileSize(size);
    setFileModificationTime(time);
    return true;
}

bool DVDFileSource::matchesRecordedFile(const QString &path) const
{
    int64_t size = 0;
    int64_t time = 0;
    // The recorded values are tested before the disk is touched. The contents are not read: a file
    // rewritten with the same bytes but a new time does not match.
    return fileSize() >= 0 && fileModificationTime() >= 0 && fileRecord(path, &size, &time)
        && size == fileSize() && time == fileModificationTime();
}

void DVDFileSource::loadSourceAtPath(const QString &folder)
{
    // An empty path stands for no file: saveSourceAtPath then reports Missing and fileRecord
    // returns false.
    setFile_path(ProjectFileNames::isSourceCopyName(savedFileName())
            ? folder + QLatin1Char('/') + packageEntry()
            : QString());
}

QString DVDFileSource::packageEntry() const
{
    return kFolder + QLatin1Char('/') + savedFileName();
}

const Platform::KeyValueTable &DVDFileSource::keyValueTable() const
{
    using S = DVDFileSource;
    // Built once, at the first call, on top of the base class's table. Its four key strings are
    // the same as those of allCoderKeys, so a new archived field has to be added in both places.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<S>(QStringLiteral("name"), &S::name, &S::setName)
              .property<S>(QStringLiteral("savedFileName"), &S::savedFileName, &S::setSavedFileName)
              .property<S>(QStringLiteral("fileSize"), &S::fileSize, &S::setFileSize)
              .property<S>(QStringLiteral("fileModificationTime"), &S::fileModificationTime,
                  &S::setFileModificationTime);
    return table;
}

QStringList DVDFileSource::allCoderKeys() const
{
    return { QStringLiteral("name"), QStringLiteral("savedFileName"), QStringLiteral("fileSize"),
        QStringLiteral("fileModificationTime") };
}

void DVDFileSource::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    // The name can be tested only after the base class has decoded it. A coder that has already
    // failed is left alone, so its first error is kept.
    if (!coder.failed() && !ProjectFileNames::isSourceCopyName(savedFileName()))
        coder.fail(QStringLiteral("the copy name \"%1\" of %2 is not one a project makes")
                       .arg(savedFileName(), name()));
}
