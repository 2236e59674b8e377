/*
 * Writes property lists, PNG pictures and folders for the resource generators, and compares a
 * freshly made set with a kept one. Failures met while writing go through reportFailure(), which
 * sets one process-wide flag, so a generator can carry on after an error and choose its exit code
 * at the end from failed(). The generator's name should be set first, since the usage text, the
 * failure messages and the hint to regenerate print it. sameSet() tells of mismatches by its
 * return value and leaves the flag alone.
 */
#include "GeneratedSet.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace GeneratedSet {

namespace {

// Set once and never cleared. Neither variable is locked, so they are meant for one thread.
bool anyFailure = false;
const char *programName = "generator";

// Calls itself for the contents of maps and lists. QVariantMap iterates in key order, which gives
// the sorted keys. A type without a case of its own, such as bool or a 64-bit integer, ends up as
// a string element.
void writeValue(QXmlStreamWriter &xml, const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap: {
        xml.writeStartElement("dict");
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            xml.writeTextElement("key", it.key());
            writeValue(xml, it.value());
        }
        xml.writeEndElement();
        break;
    }
    case QMetaType::QVariantList:
        xml.writeStartElement("array");
        for (const QVariant &item : value.toList())
            writeValue(xml, item);
        xml.writeEndElement();
        break;
    case QMetaType::Int:
        xml.writeTextElement("integer", QString::number(value.toInt()));
        break;
    case QMetaType::Double:
        // Twelve significant digits: a third is written as 0.333333333333, and 2.0 as 2.
        xml.writeTextElement("real", QString::number(value.toDouble(), 'g', 12));
        break;
    default:
        xml.writeTextElement("string", value.toString());
    }
}

} // namespace

// An option counts only when an argument follows it; a trailing "--preview" falls through to the
// second test and is refused for its dash. The argument after an option is taken as it is. A
// repeated option keeps the last folder, and a second plain argument is an error.
std::optional<CommandLine> parseCommandLine(
    const QStringList &arguments, const QStringList &options)
{
    CommandLine line;
    bool bad = false;
    for (qsizetype i = 0; i < arguments.size() && !bad; ++i) {
        const QString &argument = arguments[i];
        if (argument.startsWith("--") && options.contains(argument.mid(2))
            && i + 1 < arguments.size())
            line.folders[argument.mid(2)] = arguments[++i];
        else if (argument.startsWith("-") || !line.output.isEmpty())
            bad = true;
        else
            line.output = argument;
    }
    if (bad || line.output.isEmpty()) {
        QString usage = QStringLiteral("usage: %1 OUTDIR").arg(programName);
        for (const QString &option : options)
            usage += QStringLiteral(" [--%1 DIR]").arg(option);
        std::fprintf(stderr, "%s\n", qPrintable(usage));
        return std::nullopt;
    }
    return line;
}

void startPropertyList(QXmlStreamWriter &xml)
{
    xml.setAutoFormatting(true);
    // A negative indent means tabs, one for each level.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument();
    xml.writeDTD("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");
    xml.writeStartElement("plist");
    xml.writeAttribute("version", "1.0");
}

void endPropertyList(QXmlStreamWriter &xml)
{
    xml.writeEndElement();
    xml.writeEndDocument();
}

QByteArray propertyListData(const QVariantMap &root)
{
    QByteArray data;
    QXmlStreamWriter xml(&data);
    startPropertyList(xml);
    writeValue(xml, root);
    endPropertyList(xml);
    return data;
}

void writePropertyList(const QVariantMap &root, const QString &path)
{
    QFile file(path);
    // flush() belongs to the test because QFile buffers: a full disk may show only when the buffer
    // is written out.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(propertyListData(root)) < 0 || !file.flush())
        reportFailure(QStringLiteral("cannot write"), path);
}

bool failed()
{
    return anyFailure;
}

// Keeps the pointer, not a copy, so the name must outlive its use; a string literal does.
void setProgramName(const char *name)
{
    programName = name;
}

void reportFailure(const QString &what, const QString &path)
{
    std::fprintf(stderr, "%s: %s %s\n", programName, qPrintable(what), qPrintable(path));
    anyFailure = true;
}

void savePng(const QImage &image, const QString &path)
{
    // For PNG, Qt reads the quality backwards: 0 compresses most and 100 least.
    if (!image.save(path, "PNG", 10))
        reportFailure(QStringLiteral("cannot write"), path);
}

bool makeFolder(const QString &path)
{
    // mkpath() also makes missing parents and succeeds when the folder is already there.
    if (QDir().mkpath(path))
        return true;
    reportFailure(QStringLiteral("cannot create"), path);
    return false;
}

// A part that does not exist adds no names. Sorting makes the list independent of the order in
// which the disk returns its entries.
QStringList filesUnder(const QString &top, const QStringList &parts)
{
    // Absolute, so that the names below come out relative to it whatever top was given as.
    const QString root = QDir(top).absolutePath();
    QStringList names;
    for (const QString &part : parts) {
        const QString path = root + "/" + part;
        if (QFileInfo(path).isFile()) {
            names << part;
            continue;
        }
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << QDir(root).relativeFilePath(it.next());
    }
    names.sort();
    return names;
}

int pictureDifference(const QString &a, const QString &b)
{
    // Converting both to ARGB32 gives four bytes a pixel whatever the files held, so alpha is
    // compared like the colours. An unreadable file gives a null image and ends in -1.
    const QImage x = QImage(a).convertToFormat(QImage::Format_ARGB32);
    const QImage y = QImage(b).convertToFormat(QImage::Format_ARGB32);
    if (x.isNull() || y.isNull() || x.size() != y.size())
        return -1;
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const uint8_t *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const uint8_t *>(y.constScanLine(row));
        for (int i = 0; i < x.width() * 4; ++i)
            worst = std::max(worst, std::abs(int(p[i]) - int(q[i])));
    }
    return worst;
}

bool sameSet(const QString &made, const QString &kept, const QStringList &parts)
{
    // In steps of 0 to 255: a difference of 4 passes, 5 is reported.
    constexpr int Tolerance = 4;
    const QStringList ours = filesUnder(made, parts), theirs = filesUnder(kept, parts);
    bool same = true;
    auto problem = [&](const char *what, const QString &name) {
        std::fprintf(stderr, "  %s: %s\n", what, qPrintable(name));
        same = false;
    };
    // Both directions are checked, so a file the generator no longer makes is noticed as well as a
    // new one.
    for (const QString &name : theirs)
        if (!ours.contains(name))
            problem("committed but not generated", name);
    for (const QString &name : ours) {
        if (!theirs.contains(name)) {
            problem("not committed", name);
        } else if (name.endsWith(".png")) {
            const int difference = pictureDifference(made + "/" + name, kept + "/" + name);
            if (difference < 0 || difference > Tolerance)
                problem("picture differs from the generator's", name);
        } else {
            QFile a(made + "/" + name), b(kept + "/" + name);
            if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)
                || a.readAll() != b.readAll())
                problem("differs from the generator's output", name);
        }
    }
    if (!same)
        std::fprintf(stderr, "%s does not match %s; regenerate it with: %s %s\n", qPrintable(kept),
            programName, programName, qPrintable(kept));
    return same;
}

} // namespace GeneratedSet
