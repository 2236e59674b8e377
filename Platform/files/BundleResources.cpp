/*
 * Finds the resource folder, builds paths inside it and lists files by extension below any folder.
 * The folder is worked out afresh on each call: the environment variable wins, then the installed
 * folder if it exists, then one beside the executable. Only the installed folder is checked for
 * existence.
 */
#include "files/BundleResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace BundleResources {

QString resourcePath()
{
    const QString fromEnvironment = qEnvironmentVariable("VELMORA_RESOURCES");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // applicationDirPath needs an application object; before there is one, the current directory
    // stands in.
    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                        : QDir::currentPath();
    const QString installed = QDir(exeDir).filePath(QStringLiteral("../share/velmora/Resources"));
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    return QDir(exeDir).filePath(QStringLiteral("Resources"));
}

QString pathForResource(const QString &name, const QString &type)
{
    return QDir(resourcePath()).filePath(type.isEmpty() ? name : name + QLatin1Char('.') + type);
}

namespace {

// Folders deeper than this are a loop or a mistake, not a resource.
constexpr int maxDepth = 32;

void collect(const QString &folder, const QString &suffix, int depth, QStringList &found)
{
    if (depth > maxDepth)
        return;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Links to files and to folders are both skipped, so a link back to a parent cannot cause
        // a loop.
        if (entry.isSymLink())
            continue;
        if (entry.isDir())
            collect(entry.filePath(), suffix, depth + 1, found);
        else if (entry.fileName().endsWith(suffix))
            found << entry.filePath();
    }
}

} // namespace

QStringList filesBelow(const QString &folder, const QString &extension)
{
    QStringList found;
    // The dot is part of the suffix: "png" finds "a.png" but not "apng". Case matters.
    collect(folder, QLatin1Char('.') + extension, 0, found);
    return found;
}

} // namespace BundleResources
