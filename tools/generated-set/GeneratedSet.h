#pragma once

// What the generators of the resource sets share: a random generator that gives the same
// numbers on every machine, writing pictures and folders with failures counted, and the
// check that a committed set is what the generator makes.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QMap>

#include <cstdint>
#include <optional>

class QXmlStreamWriter;

namespace GeneratedSet {

// Our own generator: std distributions differ between standard libraries.
class Random
{
public:
    explicit Random(uint64_t seed)
        : m_state(seed * 0x9E3779B97F4A7C15ull + 1)
    {
    }
    double next() // [0, 1)
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return double((m_state * 0x2545F4914F6CDD1Dull) >> 11) / double(1ull << 53);
    }
    double range(double low, double high) { return low + (high - low) * next(); }

private:
    uint64_t m_state;
};

// Whether any write of this process failed (each failure is told on stderr as it happens,
// by the program's name).
bool failed();
void setProgramName(const char *name);
void reportFailure(const QString &what, const QString &path);

// The command line OUTDIR [--option DIR]... with the options named ("preview", "compare"):
// the output folder and the folders given; nothing for a bad command line, after telling
// the usage on stderr.
struct CommandLine
{
    QString output;
    QMap<QString, QString> folders; // by option name
};
std::optional<CommandLine> parseCommandLine(
    const QStringList &arguments, const QStringList &options);

// An XML property list in the layout property list writers use (tabs, sorted keys): start
// writes the declaration, the doctype and the plist element, the caller the root value,
// end closes them.
void startPropertyList(QXmlStreamWriter &xml);
void endPropertyList(QXmlStreamWriter &xml);
// An XML property list of the map, in the layout property list writers use (keys sorted):
// maps as dictionaries, lists as arrays, ints as integers, doubles as reals, anything else
// as its string.
QByteArray propertyListData(const QVariantMap &root);
void writePropertyList(const QVariantMap &root, const QString &path);

// A PNG with strong compression, as the pictures ship with the program (the strongest
// costs much more time for a few per cent).
void savePng(const QImage &image, const QString &path);
bool makeFolder(const QString &path);

// The files below top in the named parts (files or folders), relative to top, sorted.
QStringList filesUnder(const QString &top, const QStringList &parts);
// Largest difference of any channel between two pictures; -1 when they cannot be compared.
int pictureDifference(const QString &a, const QString &b);
// Whether the parts in made and kept hold the same files: pictures pixel for pixel within a
// small tolerance (QPainter's blending may round differently on another processor), every
// other file byte for byte. Differences are told on stderr with how to regenerate.
bool sameSet(const QString &made, const QString &kept, const QStringList &parts);

} // namespace GeneratedSet
