/*
 * Runs file placement and folder moves on real files. Single files are placed by hard link where
 * possible and by copy otherwise, and the tests tell the two apart by inode number. Whole trees
 * are moved to a destination on the same or another volume, then compared by content, mode, time
 * and link target. A recurring check is that a refused or failed operation leaves the old files as
 * they were, with no temporary entries beside them. Cases that need a second file system use
 * /dev/shm and are passed over where it is not a separate device.
 */
#include <AppExtention/ProjectFileCopy.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct stat statOf(const QString &path)
{
    // The result of stat is not checked, so the struct starts zeroed: a path that cannot be read
    // gives zeros, not stack leftovers.
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Turns linking off for a scope, so that copying can be tested within one file system. The
// destructor sets the switch to false instead of restoring an earlier value, so two of these must
// not be nested: the inner one would end the outer one's effect.
class ForcedCopy
{
public:
    ForcedCopy() { ProjectFileCopy::setForceCopy(true); }
    ~ForcedCopy() { ProjectFileCopy::setForceCopy(false); }
};

TEST(ProjectFileCopy, LinksOnOneFileSystemAndCopiesAcrossWithTheModificationTime)
{
    const QString dir = TestSupport::freshFolder(QStringLiteral("copy-link"));
    const QString source = dir + QStringLiteral("/source.bin");
    ASSERT_TRUE(TestSupport::writeFile(source, "0123456789"));

    // Neither pkg nor pkg/a exists yet; placing the file has to create them.
    const auto linked = ProjectFileCopy::placeCopy(
        source, dir + QStringLiteral("/pkg/a/linked.bin"), ProjectFileCopy::Existing::Replace);
    EXPECT_EQ(linked.outcome, ProjectFileCopy::Outcome::Linked);
    // Equal inode numbers mean both names refer to one file, which is what a hard link is.
    EXPECT_EQ(statOf(dir + QStringLiteral("/pkg/a/linked.bin")).st_ino, statOf(source).st_ino);

    {
        ForcedCopy forced;
        const QString target = dir + QStringLiteral("/pkg/copied.bin");
        const auto copied
            = ProjectFileCopy::placeCopy(source, target, ProjectFileCopy::Existing::Replace);
        EXPECT_EQ(copied.outcome, ProjectFileCopy::Outcome::Copied);
        EXPECT_NE(statOf(target).st_ino, statOf(source).st_ino);
        EXPECT_EQ(TestSupport::readFile(target), QByteArray("0123456789"));
        // The inodes differ, so this match depends on the copy having taken over the source's
        // modification time. Without that, the second placement below could not answer Kept.
        EXPECT_TRUE(ProjectFileCopy::isSameFile(source, target)); // same size and time
        // A second save of the same source keeps the copy.
        EXPECT_EQ(
            ProjectFileCopy::placeCopy(source, target, ProjectFileCopy::Existing::Replace).outcome,
            ProjectFileCopy::Outcome::Kept);
    }

    // A real second file system, where the machine has one.
    const QString shm = QStringLiteral("/dev/shm");
    // Hard links cannot cross devices, so here the copy comes about without being forced.
    if (QFileInfo(shm).isDir() && statOf(shm).st_dev != statOf(dir).st_dev) {
        const QString other = shm + QStringLiteral("/velmora-copy-%1.bin").arg(::getpid());
        ASSERT_TRUE(TestSupport::writeFile(other, "across"));
        const QString target = dir + QStringLiteral("/pkg/across.bin");
        const auto across
            = ProjectFileCopy::placeCopy(other, target, ProjectFileCopy::Existing::Replace);
        EXPECT_EQ(across.outcome, ProjectFileCopy::Outcome::Copied);
        EXPECT_EQ(TestSupport::readFile(target), QByteArray("across"));
        QFile::remove(other);
    }
    // Nothing in the making is left behind.
    for (const QString &name : TestSupport::filesIn(dir + QStringLiteral("/pkg")))
        EXPECT_FALSE(name.startsWith(QLatin1String(".partial"))) << name.toStdString();
}

TEST(ProjectFileCopy, AnotherFileAtTheTargetIsReplacedByANewFileOrReportedAsAConflict)
{
    const QString dir = TestSupport::freshFolder(QStringLiteral("copy-replace"));
    const QString oldSource = dir + QStringLiteral("/old.bin");
    const QString target = dir + QStringLiteral("/pkg/copy.bin");
    ASSERT_TRUE(TestSupport::writeFile(oldSource, "old contents"));
    ASSERT_TRUE(
        ProjectFileCopy::placeCopy(oldSource, target, ProjectFileCopy::Existing::Replace).placed());

    // The user's file is replaced at its path by a new one of another size.
    const QString fresh = dir + QStringLiteral("/fresh.bin");
    ASSERT_TRUE(TestSupport::writeFile(fresh, "new contents, longer"));
    // Refuse has to be tried first, while the old file is still at the target.
    EXPECT_EQ(ProjectFileCopy::placeCopy(fresh, target, ProjectFileCopy::Existing::Refuse).outcome,
        ProjectFileCopy::Outcome::Conflict);
    EXPECT_EQ(TestSupport::readFile(target), QByteArray("old contents"));

    const auto replaced
        = ProjectFileCopy::placeCopy(fresh, target, ProjectFileCopy::Existing::Replace);
    EXPECT_EQ(replaced.outcome, ProjectFileCopy::Outcome::Linked);
    EXPECT_EQ(TestSupport::readFile(target), QByteArray("new contents, longer"));
    // The old copy was a hard link of the user's old file: that file was not written into.
    EXPECT_EQ(TestSupport::readFile(oldSource), QByteArray("old contents"));
}

TEST(ProjectFileCopy, FailuresNameTheFile)
{
    const QString dir = TestSupport::freshFolder(QStringLiteral("copy-fail"));
    const auto missing = ProjectFileCopy::placeCopy(dir + QStringLiteral("/gone.mov"),
        dir + QStringLiteral("/pkg/x"), ProjectFileCopy::Existing::Replace);
    EXPECT_EQ(missing.outcome, ProjectFileCopy::Outcome::Missing);
    EXPECT_TRUE(missing.error.contains(QLatin1String("gone.mov")));

    // A folder where a file is expected can be neither linked nor copied.
    QDir().mkpath(dir + QStringLiteral("/folder.mov"));
    const auto folder = ProjectFileCopy::placeCopy(dir + QStringLiteral("/folder.mov"),
        dir + QStringLiteral("/pkg/y"), ProjectFileCopy::Existing::Replace);
    // Missing is reported for a source that is not there; one that exists but cannot be placed
    // gives Failed.
    EXPECT_EQ(folder.outcome, ProjectFileCopy::Outcome::Failed);
    EXPECT_TRUE(folder.error.contains(QLatin1String("folder.mov")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/pkg/y")));
}

// Everything in folder, hidden names too.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A folder on another file system than the scratch folder, where the machine has one.
QString otherVolumeFolder(const QString &name)
{
    const QString shm = QStringLiteral("/dev/shm");
    // An empty result tells the caller that there is no second volume. A folder that is returned
    // lies outside the scratch folder, so the caller must remove it.
    if (!QFileInfo(shm).isDir() || statOf(shm).st_dev == statOf(TestSupport::scratchDir()).st_dev)
        return {};
    const QString folder = shm + QStringLiteral("/velmora-%1-%2").arg(name).arg(::getpid());
    QDir(folder).removeRecursively();
    return QDir().mkpath(folder) ? folder : QString();
}

// A result tree: a file of mode 0640 with a set modification time, a link inside the tree,
// a 0750 folder and an empty folder.
bool makeTree(const QString &root)
{
    if (!TestSupport::writeFile(root + "/VIDEO_TS/VIDEO_TS.IFO", "ifo")
        || !TestSupport::writeFile(root + "/private/notes.txt", "notes")
        || !QDir().mkpath(root + "/AUDIO_TS"))
        return false;
    const QByteArray file = QFile::encodeName(root + "/VIDEO_TS/VIDEO_TS.IFO");
    // utimensat takes the access time first and the modification time second, so 1234567890 is the
    // value checked after the move. It is set after the file is written, as writing would renew
    // it.
    const struct timespec times[2] = { { 1000000000, 0 }, { 1234567890, 500 } };
    // Modes are set explicitly because those given at creation depend on the umask. The link's
    // target is relative, so it still points inside the tree once the tree has moved.
    return ::chmod(file.constData(), 0640) == 0
        && ::utimensat(AT_FDCWD, file.constData(), times, 0) == 0
        && ::chmod(QFile::encodeName(root + "/private").constData(), 0750) == 0
        && ::symlink("VIDEO_TS/VIDEO_TS.IFO", QFile::encodeName(root + "/link.IFO").constData())
        == 0;
}

// Each case builds a fresh work tree, optionally puts an old folder or file at the destination,
// moves the tree and checks both ends. A refused move must leave both ends untouched; a completed
// one must leave no work folder.
TEST(ProjectFileCopy, MoveIntoPlaceKeepsTheTreeAndReplacesOnlyOnceTheNewOneIsThere)
{
    enum class There { Nothing, OldFolder, OldFile };
    struct Case
    {
        const char *name;
        bool otherVolume;
        There there;
        ProjectFileCopy::Existing existing;
        bool moves;
    };
    const Case cases[] = {
        { "same volume, new place", false, There::Nothing, ProjectFileCopy::Existing::Replace,
            true },
        { "same volume, over a folder", false, There::OldFolder, ProjectFileCopy::Existing::Replace,
            true },
        { "same volume, over a file", false, There::OldFile, ProjectFileCopy::Existing::Replace,
            true },
        { "same volume, refusing a folder", false, There::OldFolder,
            ProjectFileCopy::Existing::Refuse, false },
        { "across, new place", true, There::Nothing, ProjectFileCopy::Existing::Replace, true },
        { "across, over a folder", true, There::OldFolder, ProjectFileCopy::Existing::Replace,
            true },
        { "across, refusing a folder", true, There::OldFolder, ProjectFileCopy::Existing::Refuse,
            false },
    };
    const QString other = otherVolumeFolder(QStringLiteral("move-into"));
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherVolume && other.isEmpty())
            continue; // no second file system on this machine
        const QString base = TestSupport::freshFolder(QStringLiteral("move-into-%1").arg(++n));
        const QString work = base + "/work/result";
        // The case number keeps the outputs apart on the other volume, where the cases share one
        // folder.
        const QString out = (c.otherVolume ? other : base) + QStringLiteral("/out-%1").arg(n);
        const QString destination = out + "/N";
        ASSERT_TRUE(makeTree(work));
        if (c.there == There::OldFolder) {
            ASSERT_TRUE(TestSupport::writeFile(destination + "/old.txt", "old"));
        } else if (c.there == There::OldFile) {
            ASSERT_TRUE(TestSupport::writeFile(destination, "old"));
        }

        // The answer is empty on success and otherwise gives the reason. In the cases with nothing
        // there, even the parent folder is absent and has to be created by the move.
        const QString why = ProjectFileCopy::moveIntoPlace(work, destination, c.existing);
        EXPECT_EQ(why.isEmpty(), c.moves) << why.toStdString();
        // Nothing in the making, nor the replaced item, is left beside the destination.
        EXPECT_EQ(entriesOf(out), QStringList { "N" });
        if (!c.moves) {
            EXPECT_TRUE(why.contains("already exists")) << why.toStdString();
            EXPECT_EQ(TestSupport::readFile(destination + "/old.txt"), "old");
            EXPECT_EQ(TestSupport::readFile(work + "/VIDEO_TS/VIDEO_TS.IFO"), "ifo");
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(work));
        // Names sort by character code, so capitals come before small letters.
        EXPECT_EQ(
            entriesOf(destination), QStringList({ "AUDIO_TS", "VIDEO_TS", "link.IFO", "private" }));
        EXPECT_EQ(TestSupport::readFile(destination + "/VIDEO_TS/VIDEO_TS.IFO"), "ifo");
        EXPECT_EQ(TestSupport::readFile(destination + "/private/notes.txt"), "notes");
        EXPECT_TRUE(QFileInfo(destination + "/AUDIO_TS").isDir());
        // readlink adds no terminating zero, so the buffer is zeroed and its last byte held back
        // for the string comparison.
        char target[64] = {};
        EXPECT_EQ(::readlink(QFile::encodeName(destination + "/link.IFO").constData(), target,
                      sizeof target - 1),
            ssize_t(qstrlen("VIDEO_TS/VIDEO_TS.IFO")));
        EXPECT_STREQ(target, "VIDEO_TS/VIDEO_TS.IFO");
        EXPECT_EQ(TestSupport::fileMode(destination + "/private"), 0750);
        const struct stat file = statOf(destination + "/VIDEO_TS/VIDEO_TS.IFO");
        // The mask drops the file type bits that st_mode also holds, leaving just the permissions.
        EXPECT_EQ(file.st_mode & 07777, 0640u);
        EXPECT_EQ(file.st_mtim.tv_sec, 1234567890);
        // The old folder is replaced as a whole, not merged with the new one.
        EXPECT_FALSE(QFileInfo::exists(destination + "/old.txt"));
    }
    if (!other.isEmpty())
        QDir(other).removeRecursively();
}

TEST(ProjectFileCopy, AFailedMoveAcrossVolumesLeavesTheSourceAndNothingBeside)
{
    const QString other = otherVolumeFolder(QStringLiteral("move-full"));
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    const QString work = TestSupport::freshFolder(QStringLiteral("move-into-full")) + "/result";
    // At 2 MiB this file is twice the limit set below, so the copy must break off midway. It has
    // to be written before the limit applies.
    ASSERT_TRUE(TestSupport::writeFile(work + "/big.vob", QByteArray(2 << 20, 'v')));
    ASSERT_TRUE(TestSupport::writeFile(other + "/N/old.txt", "old"));
    QString why;
    {
        // A disk that fills after one megabyte.
        TestSupport::ScopedFileSizeLimit limit(1 << 20);
        why = ProjectFileCopy::moveIntoPlace(work, other + "/N");
    }
    EXPECT_FALSE(why.isEmpty());
    // The half-written copy must be gone, and N must still be the old folder, as the next check
    // shows.
    EXPECT_EQ(entriesOf(other), QStringList { "N" });
    EXPECT_EQ(TestSupport::readFile(other + "/N/old.txt"), "old");
    EXPECT_EQ(QFileInfo(work + "/big.vob").size(), 2 << 20);
    QDir(other).removeRecursively();
}

} // namespace
