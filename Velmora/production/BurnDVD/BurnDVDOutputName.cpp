/*
 * Turns the disc name the user typed into a path component, a volume id and an output path that is
 * not yet taken. The volume id and the path both start from discName, so separators are gone
 * before the name is joined or cut.
 */
#include "production/BurnDVD/BurnDVDOutputName.h"

#include <QByteArray>
#include <QFile>

#include <sys/stat.h>

namespace {

// The volume id field of an ISO 9660 primary volume descriptor.
constexpr qsizetype volumeIdBytes = 32;

// Anything at the path, a dangling link included.
bool somethingAt(const QString &path)
{
    struct stat st;
    // lstat looks at the link itself; stat would follow a dangling link and report nothing there.
    return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

QString BurnDVDOutputName::defaultDiscName()
{
    return QStringLiteral("My DVD");
}

QString BurnDVDOutputName::discName(const QString &name)
{
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    safe.replace(QChar(0), QLatin1Char('_'));
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return defaultDiscName();
    return safe;
}

QString BurnDVDOutputName::volumeName(const QString &name)
{
    QString volume = discName(name);
    // Counts UTF-8 bytes, not characters: twenty two-byte letters make 40 bytes, so four are
    // dropped. No character takes more than 4 bytes, so the name never becomes empty.
    while (volume.toUtf8().size() > volumeIdBytes) {
        // Drop whole characters, a surrogate pair at once.
        volume.chop(volume.size() > 1 && volume.back().isLowSurrogate() ? 2 : 1);
    }
    return volume;
}

QString BurnDVDOutputName::extensionFor(OutputType type)
{
    switch (type) {
    case OutputPackage:
        return QStringLiteral(".dvdmedia");
    case OutputImage:
        return QStringLiteral(".iso");
    case OutputDisc:
    case OutputFolder:
        break;
    }
    return {};
}

QString BurnDVDOutputName::availablePath(
    const QString &folder, const QString &name, const QString &extension)
{
    const QString base = folder + QLatin1Char('/') + discName(name);
    QString path = base + extension;
    // With A.iso and A_1.iso present this stops at A_2.iso.
    for (int n = 1; somethingAt(path); ++n)
        path = base + QStringLiteral("_%1").arg(n) + extension;
    return path;
}

QString BurnDVDOutputName::outputPathFor(
    OutputType type, const QString &folder, const QString &name)
{
    return availablePath(folder, name, extensionFor(type));
}
