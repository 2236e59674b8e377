/*
 * Builds the DVD-Video folders and images that tests read, and keeps finished discs in the build
 * folder. A request for a named disc first looks for its manager file; only when that is absent
 * does dvdauthor run, into a folder private to the process that is then renamed into place.
 * twoTitleDisc feeds encoded streams into that path, and openingPath hands out the folder or an
 * image made from it. A failure travels up as an empty string, which SetUp turns into a fatal
 * assertion.
 */
#include "support/DVDFixtures.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace DVDFixtures {

QString fixtureStream(const DiscKind &kind, const char *part, const QString &seconds)
{
    // The colon of the aspect becomes a dash in the file name, so NTSC 4:3 with part "a" gives
    // dvd-ntsc-4-3-a.mpg. The length is not in the name, so streams of different lengths need
    // different parts. Both lavfi sources are endless; only -t ends the output.
    const QString format = QString::fromLatin1(kind.format);
    const QString aspect = QString::fromLatin1(kind.aspect);
    return TestSupport::mediaFixture(
        QStringLiteral("dvd-%1-%2-%3.mpg")
            .arg(format, QString(aspect).replace(':', '-'), QLatin1String(part)),
        { "-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1:rate=%2").arg(kind.size, kind.rate),
            "-f", "lavfi", "-i", "sine", "-t", seconds, "-target", format + "-dvd", "-aspect",
            aspect });
}

namespace {

// dvdauthor run on a whole authoring description (xml) whose dest is dest.
bool runDvdauthorXml(const DiscKind &kind, const QString &dest, const QString &xml)
{
    // The description lies beside dest, not in it, so it never becomes part of the disc that is
    // renamed into place.
    const QString xmlPath = dest + QStringLiteral(".xml");
    if (!TestSupport::writeFile(xmlPath, xml.toUtf8()))
        return false;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The empty <vmgm/> element names no video format, so dvdauthor takes it from this variable.
    // It is set for the child process only.
    environment.insert(QStringLiteral("VIDEO_FORMAT"), QString::fromLatin1(kind.format).toUpper());
    process.setProcessEnvironment(environment);
    process.start(QStandardPaths::findExecutable(QStringLiteral("dvdauthor")),
        { QStringLiteral("-x"), xmlPath });
    // waitForFinished also answers false when the program could not be started, so a missing
    // dvdauthor ends here as a failure too.
    const bool done = process.waitForFinished(120000) && process.exitCode() == 0;
    if (!done)
        qWarning("dvdauthor failed: %s", process.readAllStandardError().constData());
    QFile::remove(xmlPath);
    return done;
}

bool runDvdauthor(const DiscKind &kind, const QString &dest, const QString &titlesXml)
{
    // The multi-argument arg() fills all places in one pass, so a "%" and digit inside dest or
    // titlesXml is not taken for a place to fill.
    const QString xml
        = QStringLiteral("<dvdauthor dest=\"%1\"><vmgm/><titleset><titles>"
                         "<video format=\"%2\" aspect=\"%3\"/><audio lang=\"%4\"/>"
                         "<subpicture lang=\"de\"/>%5</titles></titleset></dvdauthor>")
              .arg(dest, kind.format, kind.aspect, kind.language, titlesXml);
    return runDvdauthorXml(kind, dest, xml);
}

// The disc of that name under the build folder's fixtures, authored by author into a
// folder of this process and renamed, since test processes run side by side.
template <class Author> QString authoredOnce(const QString &name, Author author)
{
    const QString fixtures = TestSupport::buildDir() + QStringLiteral("/fixtures");
    const QString disc = fixtures + QLatin1Char('/') + name;
    const QString manager = QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO");
    // The manager file marks a finished disc, because a disc gets its final name only by the
    // rename below. What author would make is not compared, so a changed description needs a new
    // name or a cleared fixtures folder.
    if (QFileInfo::exists(disc + manager))
        return disc;
    QDir().mkpath(fixtures);
    const QString partial = fixtures
        + QStringLiteral("/.partial-%1-%2").arg(QCoreApplication::applicationPid()).arg(name);
    // An earlier process with the same id may have left a folder behind.
    QDir(partial).removeRecursively();
    if (!author(partial)) {
        QDir(partial).removeRecursively();
        return {};
    }
    if (!QDir().rename(partial, disc))
        QDir(partial).removeRecursively(); // another process made it first
    // This check serves both outcomes of the rename: the disc is ours, or it is the one another
    // process put there.
    return QFileInfo::exists(disc + manager) ? disc : QString();
}

} // namespace

QString authoredDisc(const DiscKind &kind, const QString &name, const QString &titlesXml)
{
    return authoredOnce(
        name, [&](const QString &dest) { return runDvdauthor(kind, dest, titlesXml); });
}

QString authoredTitleSets(const DiscKind &kind, const QString &name, const QStringList &titleSets)
{
    return authoredOnce(name, [&](const QString &dest) {
        // The video and audio elements come with each entry, so only the manager takes its format
        // from kind.
        QString xml = QStringLiteral("<dvdauthor dest=\"%1\"><vmgm/>").arg(dest);
        for (const QString &titleSet : titleSets)
            xml += QStringLiteral("<titleset><titles>%1</titles></titleset>").arg(titleSet);
        return runDvdauthorXml(kind, dest, xml + QStringLiteral("</dvdauthor>"));
    });
}

QString twoTitleDisc(const DiscKind &kind)
{
    QStringList streams;
    for (const char *part : { "a", "b", "c" }) {
        streams << fixtureStream(kind, part);
        if (streams.last().isEmpty())
            return {};
    }
    // The name holds just the format, which is enough to tell kNtsc43 and kPal169 apart.
    return authoredDisc(kind, QStringLiteral("Disc-%1").arg(kind.format),
        QStringLiteral("<pgc><vob file=\"%1\" chapters=\"0,0:01\"/></pgc>"
                       "<pgc><vob file=\"%2\" chapters=\"0,0:01\"/>"
                       "<vob file=\"%3\" chapters=\"0\"/></pgc>")
            .arg(streams[0], streams[1], streams[2]));
}

bool copyDisc(const QString &disc, const QString &copy)
{
    QDir(copy).removeRecursively();
    if (!QDir().mkpath(copy + QStringLiteral("/VIDEO_TS")))
        return false;
    // Only plain files directly in VIDEO_TS are copied. QFile::copy refuses to overwrite, which is
    // why the target was emptied first; a failure midway leaves the files copied so far.
    for (const QString &file : QDir(disc + QStringLiteral("/VIDEO_TS")).entryList(QDir::Files))
        if (!QFile::copy(disc + QStringLiteral("/VIDEO_TS/") + file,
                copy + QStringLiteral("/VIDEO_TS/") + file))
            return false;
    return true;
}

QString isoImage(const QString &disc, const QString &iso, const QString &volume)
{
    const auto made = TestSupport::runProgram(
        QStringLiteral("genisoimage"), { "-quiet", "-dvd-video", "-V", volume, "-o", iso, disc });
    if (made.exitCode != 0) {
        qWarning("genisoimage failed: %s", made.errors.constData());
        return {};
    }
    return iso;
}

QString openingPath(const Opening &opening, const QString &disc, const QString &volume)
{
    if (!opening.image)
        return disc;
    // The image is named after the volume, so tests that use different volume names in one scratch
    // folder keep separate images.
    return isoImage(disc,
        TestSupport::scratchDir() + QLatin1Char('/') + volume + QStringLiteral(".iso"), volume);
}

void OpenedPalDisc::SetUp()
{
    // Each step needs the result of the one before. A failed ASSERT leaves SetUp at once, and
    // gtest then skips the test body, so tests may use m_dvd without checking it.
    m_folder = twoTitleDisc(kPal169);
    ASSERT_FALSE(m_folder.isEmpty());
    m_path = openingPath(GetParam(), m_folder, m_volume);
    ASSERT_FALSE(m_path.isEmpty());
    m_dvd = LMDVD::open(m_path);
    ASSERT_TRUE(m_dvd);
}

} // namespace DVDFixtures
