/*
 * Covers the way of a burn result on disk: a typed name becomes a file or volume name, the work
 * happens in a temporary folder, and the finished file or folder is moved to its destination. The
 * tests use real files in scratch folders and compare complete folder listings, so leftovers show
 * up as well as missing results. The moves between file systems need a second one, and those tests
 * are skipped where otherFileSystemFolder finds none.
 */
#include "TestSupport.h"

#include <production/BurnDVD/BurnDVDFileMove.h>
#include <production/BurnDVD/BurnDVDOutputName.h>
#include <production/BurnDVD/BurnDVDWorkFolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder on another file system than the scratch folder, when the machine has one.
QString otherFileSystemFolder()
{
    // Usually a memory file system on Linux, so a rename from the scratch folder cannot reach it.
    // An empty result means it is missing, is on the same file system or cannot be written, and
    // the caller then skips its test. A caller that gets a folder must remove it itself, as it
    // lies outside the scratch folder.
    const QString base = QStringLiteral("/dev/shm");
    if (!QFileInfo(base).isDir()
        || BurnDVDFileMove::sameFileSystem(base, TestSupport::scratchDir()))
        return {};
    const QString folder
        = base + QStringLiteral("/velmora-move-") + QUuid::createUuid().toString(QUuid::Id128);
    return QDir().mkpath(folder) ? folder : QString();
}

QStringList everythingIn(const QString &folder)
{
    // Hidden and system entries are listed too, so a temporary dot file or a dangling link cannot
    // go unnoticed. Sorting by name gives the lists a fixed order to compare with.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(BurnDVDOutputName, DiscNamesStayOneComponentOfTheirFolder)
{
    const struct
    {
        // A slash or a null character turns into an underscore and the rest stays, so "../x" gives
        // ".._x". Just the empty name and the two special folder names "." and ".." fall back to
        // the default; "..." is an ordinary name and is kept.
        QString typed, disc;
    } cases[] = {
        { "Holiday 2026", "Holiday 2026" },
        { "", "My DVD" },
        { ".", "My DVD" },
        { "..", "My DVD" },
        { "../x", ".._x" },
        { "a/b", "a_b" },
        { "/", "_" },
        { QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "a_b" },
        { "...", "..." },
        { "-V", "-V" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QString disc = BurnDVDOutputName::discName(c.typed);
        EXPECT_EQ(disc, c.disc);
        EXPECT_FALSE(disc.contains(QLatin1Char('/')));
        EXPECT_FALSE(disc.contains(QChar(0)));
        // Joined to a folder, the name never leaves it.
        const QString folder = QStringLiteral("/chosen/folder");
        // cleanPath resolves any ".." first, so a name that climbed out would lose the folder
        // prefix. The comparison of the parent below also rules out a name that leads into a
        // subfolder.
        const QString path = QDir::cleanPath(BurnDVDOutputName::availablePath(folder, c.typed, {}));
        EXPECT_TRUE(path.startsWith(folder + QLatin1Char('/'))) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).path(), folder);
    }
}

TEST(BurnDVDOutputName, VolumeNamesFitTheImageWithoutSplittingACharacter)
{
    EXPECT_EQ(BurnDVDOutputName::volumeName(QString()), QStringLiteral("My DVD"));
    EXPECT_EQ(BurnDVDOutputName::volumeName(QString(40, QLatin1Char('x'))), QString(32, 'x'));
    // 15 two-byte letters and a three-byte one: 33 bytes, so the last goes whole.
    const QString name = QString(15, QChar(0x00e9)) + QChar(0x20ac);
    // The letters take 15 * 2 = 30 bytes and the last character 3 more, one over the limit of 32.
    // The result therefore has 30 bytes rather than 32 with a broken character at its end.
    EXPECT_EQ(BurnDVDOutputName::volumeName(name), QString(15, QChar(0x00e9)));
    const QString emoji
        = QString(7, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x8E\xAC").repeated(7);
    // The input is 7 + 7 * 4 = 35 bytes. Six emoji fit with 7 + 24 = 31 bytes, and the seventh is
    // dropped whole although one byte is still free.
    const QString cut = BurnDVDOutputName::volumeName(emoji);
    EXPECT_LE(cut.toUtf8().size(), 32);
    // A lone surrogate has no UTF-8 form and would come back as a replacement character, so the
    // round trip would differ.
    EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut); // no half surrogate pair left
    EXPECT_EQ(cut.toUtf8().size(), 7 + 6 * 4);
}

TEST(BurnDVDOutputName, CollisionsTakeTheNextFreeNumber)
{
    const QString folder = TestSupport::freshFolder(QStringLiteral("names"));
    using N = BurnDVDOutputName;
    EXPECT_EQ(N::outputPathFor(N::OutputImage, folder, "Name"), folder + "/Name.iso");
    ASSERT_TRUE(TestSupport::writeFile(folder + "/Name.iso", "x"));
    EXPECT_EQ(N::outputPathFor(N::OutputImage, folder, "Name"), folder + "/Name_1.iso");
    // A dangling link holds its name too.
    ASSERT_EQ(symlink("nowhere", QFile::encodeName(folder + "/Name_1.iso").constData()), 0);
    EXPECT_EQ(N::outputPathFor(N::OutputImage, folder, "Name"), folder + "/Name_2.iso");
    ASSERT_TRUE(QDir().mkpath(folder + "/Name.dvdmedia"));
    // Numbers are counted for the full name with its suffix: the two .iso names taken above do not
    // push the package to a higher number.
    EXPECT_EQ(N::outputPathFor(N::OutputPackage, folder, "Name"), folder + "/Name_1.dvdmedia");
    ASSERT_TRUE(QDir().mkpath(folder + "/Name"));
    EXPECT_EQ(N::outputPathFor(N::OutputFolder, folder, "Name"), folder + "/Name_1");
    EXPECT_EQ(N::outputPathFor(N::OutputFolder, folder, ""), folder + "/My DVD");
}

TEST(BurnDVDWorkFolder, FreshPrivateAndGoneAfterwardsUnlessKept)
{
    QString first, second;
    {
        // Both live at once, so their paths must differ, and both are removed when the block ends.
        const BurnDVDWorkFolder a, b;
        ASSERT_TRUE(a.isValid() && b.isValid());
        first = a.path();
        second = b.path();
        EXPECT_NE(first, second);
        EXPECT_TRUE(first.startsWith(BurnDVDWorkFolder::parentFolder() + "/temp-"));
        EXPECT_EQ(TestSupport::fileMode(first), 0700);
        EXPECT_TRUE(everythingIn(first).isEmpty());
        // Put a file and nested folders inside, so that the removal at the end of the block has to
        // be recursive.
        ASSERT_TRUE(TestSupport::writeFile(a.file("title0.dvd"), "stream"));
        ASSERT_TRUE(QDir().mkpath(a.file("dvd.dvdmedia/VIDEO_TS")));
    }
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));

    // Must stay set until the folder object is destroyed, which is when the choice to keep or
    // remove shows. It is unset right after the block so that later tests clean up again.
    qputenv(BurnDVDWorkFolder::keepVariable(), "1");
    QString kept;
    {
        const BurnDVDWorkFolder c;
        kept = c.path();
    }
    qunsetenv(BurnDVDWorkFolder::keepVariable());
    EXPECT_TRUE(QFileInfo(kept).isDir());
    QDir(kept).removeRecursively();
}

TEST(BurnDVDFileMove, AResultReplacesOnlyAFileAndNeverAFolderItDidNotMake)
{
    const QString folder = TestSupport::freshFolder(QStringLiteral("move-replace"));
    // A new file over an old one: replaced.
    ASSERT_TRUE(TestSupport::writeFile(folder + "/work/dvd.iso", "new image"));
    ASSERT_TRUE(TestSupport::writeFile(folder + "/out/N.iso", "old image"));
    QString reason;
    ASSERT_TRUE(
        BurnDVDFileMove::moveResult(folder + "/work/dvd.iso", folder + "/out/N.iso", &reason))
        << reason.toStdString();
    EXPECT_EQ(TestSupport::readFile(folder + "/out/N.iso"), "new image");
    EXPECT_FALSE(QFileInfo::exists(folder + "/work/dvd.iso"));
    // The exact list also shows that no temporary file stayed beside the result.
    EXPECT_EQ(everythingIn(folder + "/out"), QStringList { "N.iso" });

    // A new folder where a folder of the user's is: the user's stays whole, the result too.
    ASSERT_TRUE(TestSupport::writeFile(folder + "/work/dvd.dvdmedia/VIDEO_TS/VIDEO_TS.IFO", "n"));
    ASSERT_TRUE(TestSupport::writeFile(folder + "/out/N/keep.txt", "the user's"));
    EXPECT_FALSE(
        BurnDVDFileMove::moveResult(folder + "/work/dvd.dvdmedia", folder + "/out/N", &reason));
    EXPECT_TRUE(reason.contains("already exists")) << reason.toStdString();
    EXPECT_EQ(TestSupport::readFile(folder + "/out/N/keep.txt"), "the user's");
    EXPECT_TRUE(QFileInfo::exists(folder + "/work/dvd.dvdmedia/VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_EQ(everythingIn(folder + "/out"), QStringList({ "N", "N.iso" }));
    // An empty folder is not taken over either.
    ASSERT_TRUE(QDir().mkpath(folder + "/out/Empty"));
    // A plain POSIX rename replaces an empty folder without an error, so this refusal does not
    // come for free from the system call.
    EXPECT_FALSE(
        BurnDVDFileMove::moveResult(folder + "/work/dvd.dvdmedia", folder + "/out/Empty", &reason));

    // Into a folder that does not exist yet: made.
    ASSERT_TRUE(BurnDVDFileMove::moveResult(
        folder + "/work/dvd.dvdmedia", folder + "/out/new/place/N", &reason))
        << reason.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/out/new/place/N/VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_EQ(everythingIn(folder + "/out/new/place"), QStringList { "N" });

    // A missing source fails and must not leave an empty destination behind.
    EXPECT_FALSE(BurnDVDFileMove::moveResult(folder + "/work/missing", folder + "/out/M", &reason));
    EXPECT_FALSE(QFileInfo::exists(folder + "/out/M"));
}

TEST(BurnDVDFileMove, AcrossFileSystemsAFolderIsCopiedThenRemoved)
{
    const QString other = otherFileSystemFolder();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    const QString folder = TestSupport::freshFolder(QStringLiteral("move-exdev"));
    const QString media = folder + "/work/dvd.dvdmedia";
    // 3 MiB and 17 bytes, 3145745 in all, so a copy made in blocks of a larger power of two ends
    // with a short one. The pattern below runs through all 256 byte values, which makes damaged
    // content visible.
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    ASSERT_TRUE(TestSupport::writeFile(media + "/VIDEO_TS/VTS_01_1.VOB", big));
    ASSERT_TRUE(TestSupport::writeFile(media + "/VIDEO_TS/VIDEO_TS.IFO", "ifo"));
    // Stays empty, so the copy has to carry over folders themselves and not just the files it
    // finds.
    ASSERT_TRUE(QDir().mkpath(media + "/AUDIO_TS"));

    QString reason;
    ASSERT_TRUE(BurnDVDFileMove::moveResult(media, other + "/N", &reason)) << reason.toStdString();
    EXPECT_EQ(TestSupport::readFile(other + "/N/VIDEO_TS/VTS_01_1.VOB"), big);
    EXPECT_EQ(TestSupport::readFile(other + "/N/VIDEO_TS/VIDEO_TS.IFO"), "ifo");
    EXPECT_TRUE(QFileInfo(other + "/N/AUDIO_TS").isDir());
    EXPECT_FALSE(QFileInfo::exists(media));
    // The copied folder stands alone here: nothing used on the way to it may remain.
    EXPECT_EQ(everythingIn(other), QStringList { "N" });

    // A file across too, over an older one.
    ASSERT_TRUE(TestSupport::writeFile(folder + "/work/dvd.iso", "image"));
    ASSERT_TRUE(TestSupport::writeFile(other + "/N.iso", "old"));
    ASSERT_TRUE(BurnDVDFileMove::moveResult(folder + "/work/dvd.iso", other + "/N.iso", &reason));
    EXPECT_EQ(TestSupport::readFile(other + "/N.iso"), "image");
    QDir(other).removeRecursively();
}

TEST(BurnDVDFileMove, AFailedCopyLeavesNothingBesideTheDestination)
{
    const QString other = otherFileSystemFolder();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    const QString folder = TestSupport::freshFolder(QStringLiteral("move-full"));
    const QString media = folder + "/work/dvd.dvdmedia";
    // Twice the limit set below, and written before that limit applies, so the source is complete
    // and its copy has to break off in the middle.
    ASSERT_TRUE(TestSupport::writeFile(media + "/VIDEO_TS/VTS_01_1.VOB", QByteArray(2 << 20, 'v')));
    QString reason;
    {
        // A disk that fills after one megabyte.
        TestSupport::ScopedFileSizeLimit limit(1 << 20);
        EXPECT_FALSE(BurnDVDFileMove::moveResult(media, other + "/N", &reason));
    }
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(everythingIn(other).isEmpty()) << everythingIn(other).join(' ').toStdString();
    // The source still has its full 2 MiB: it may be removed only after the copy has succeeded, or
    // a full disk would cost the user the result.
    EXPECT_EQ(QFileInfo(media + "/VIDEO_TS/VTS_01_1.VOB").size(), 2 << 20);
    QDir(other).removeRecursively();
}
