/*
 * Builds the names of media copies in a project and recognises them again. Source and music names
 * carry the SHA-256 digest of the path text, not of the file's contents, so one path gives one
 * name however the file changes. Each check mirrors the format of its builder, so the two must
 * change together.
 */
#include "AppExtention/ProjectFileNames.h"

#include <QCryptographicHash>

#include <atomic>
#include <chrono>

namespace {

bool isLowerHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// prefix, 64 lowercase hexadecimal digits, "." and a tail without "/" or NUL.
bool isDigestName(const QString &name, const QString &prefix)
{
    const qsizetype digestEnd = prefix.size() + 64;
    // The length is tested before at(): with "item-" the digest ends at 69, so a name needs at
    // least 70 characters. The tail after the dot may be empty.
    if (!name.startsWith(prefix) || name.size() <= digestEnd
        || name.at(digestEnd) != QLatin1Char('.'))
        return false;
    for (qsizetype i = prefix.size(); i < digestEnd; ++i)
        if (!isLowerHex(name.at(i)))
            return false;
    for (qsizetype i = digestEnd + 1; i < name.size(); ++i)
        if (name.at(i) == QLatin1Char('/') || name.at(i) == QChar(0))
            return false;
    return true;
}

QString trimmedPath(const QString &path)
{
    QString p = path;
    // "/a/b//" becomes "/a/b", while "/" alone is kept.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

} // namespace

QString ProjectFileNames::shaString(const QString &string)
{
    const QByteArray bytes = string.isEmpty() ? QByteArray("     ") : string.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString ProjectFileNames::lastPathComponent(const QString &path)
{
    const QString p = trimmedPath(path);
    if (p == QLatin1String("/"))
        return p;
    // Without a slash lastIndexOf() gives -1, so the whole name is taken from 0.
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ProjectFileNames::pathExtension(const QString &path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place marks a hidden file, not an extension: ".profile" has none, "a.tar.gz"
    // has "gz".
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

QString ProjectFileNames::nameWithoutExtension(const QString &path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name : name.left(dot);
}

QString ProjectFileNames::sourceCopyName(const QString &path)
{
    // A path without an extension leaves a name ending in the dot, which isSourceCopyName()
    // accepts.
    return QStringLiteral("%1.%2").arg(shaString(path), pathExtension(path));
}

QString ProjectFileNames::musicCopyName(const QString &path)
{
    return QStringLiteral("item-%1.%2").arg(shaString(path), lastPathComponent(path));
}

QString ProjectFileNames::photoCopyName(int64_t number)
{
    return QStringLiteral("Image-%1").arg(number);
}

int64_t ProjectFileNames::uniqueNumber()
{
    static std::atomic<int64_t> last { 0 };
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                            .count();
    int64_t previous = last.load();
    int64_t next = 0;
    do {
        // Numbers keep rising when the clock stalls or steps back: after 1000, a reading of 990
        // gives 1001. A failed exchange reloads previous, so two threads cannot get the same
        // number.
        next = now > previous ? now : previous + 1;
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

bool ProjectFileNames::isSourceCopyName(const QString &name)
{
    return isDigestName(name, QString());
}

bool ProjectFileNames::isMusicCopyName(const QString &name)
{
    return isDigestName(name, QStringLiteral("item-"));
}

bool ProjectFileNames::isPhotoCopyName(const QString &name)
{
    static const QString prefix = QStringLiteral("Image-");
    if (!name.startsWith(prefix) || name.size() == prefix.size())
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i)
        if (!name.at(i).isDigit() || name.at(i).unicode() > 127)
            return false;
    return true;
}
