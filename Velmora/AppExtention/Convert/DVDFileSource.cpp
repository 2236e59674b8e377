#include "AppExtention/Convert/DVDFileSource.h"

#include "AppExtention/ProjectFileNames.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>

static const bool registered = Platform::ClassRegistry::add<DVDFileSource>(
    QStringLiteral("DVDFileSource"), QStringLiteral("CodingBase"));

namespace {

const QString kFolder = QStringLiteral("dvd-file");

} // namespace

DVDFileSource::DVDFileSource() = default;

DVDFileSource::~DVDFileSource() = default;

std::shared_ptr<DVDFileSource> DVDFileSource::sourceWithPath(const QString &path)
{
    auto source = std::make_shared<DVDFileSource>();
    source->setFile_path(path);
    source->setName(ProjectFileNames::nameWithoutExtension(path));
    source->setSavedFileName(ProjectFileNames::sourceCopyName(path));
    return source;
}

QString DVDFileSource::shaString(const QString &string)
{
    return ProjectFileNames::shaString(string);
}

ProjectFileCopy::Result DVDFileSource::saveSourceAtPath(const QString &folder) const
{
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
    return ProjectFileCopy::placeCopy(
        path(), folder + QLatin1Char('/') + packageEntry(), ProjectFileCopy::Existing::Replace);
}

void DVDFileSource::loadSourceAtPath(const QString &folder)
{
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
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<S>(QStringLiteral("name"), &S::name, &S::setName)
              .property<S>(
                  QStringLiteral("savedFileName"), &S::savedFileName, &S::setSavedFileName);
    return table;
}

QStringList DVDFileSource::allCoderKeys() const
{
    return { QStringLiteral("name"), QStringLiteral("savedFileName") };
}

void DVDFileSource::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    if (!coder.failed() && !ProjectFileNames::isSourceCopyName(savedFileName()))
        coder.fail(QStringLiteral("the copy name \"%1\" of %2 is not one a project makes")
                       .arg(savedFileName(), name()));
}
