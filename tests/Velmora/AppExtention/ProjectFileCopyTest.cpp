#include <AppExtention/ProjectFileCopy.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct stat statOf(const QString &path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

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

    const auto linked = ProjectFileCopy::placeCopy(
        source, dir + QStringLiteral("/pkg/a/linked.bin"), ProjectFileCopy::Existing::Replace);
    EXPECT_EQ(linked.outcome, ProjectFileCopy::Outcome::Linked);
    EXPECT_EQ(statOf(dir + QStringLiteral("/pkg/a/linked.bin")).st_ino, statOf(source).st_ino);

    {
        ForcedCopy forced;
        const QString target = dir + QStringLiteral("/pkg/copied.bin");
        const auto copied
            = ProjectFileCopy::placeCopy(source, target, ProjectFileCopy::Existing::Replace);
        EXPECT_EQ(copied.outcome, ProjectFileCopy::Outcome::Copied);
        EXPECT_NE(statOf(target).st_ino, statOf(source).st_ino);
        EXPECT_EQ(TestSupport::readFile(target), QByteArray("0123456789"));
        EXPECT_TRUE(ProjectFileCopy::isSameFile(source, target)); // same size and time
        // A second save of the same source keeps the copy.
        EXPECT_EQ(
            ProjectFileCopy::placeCopy(source, target, ProjectFileCopy::Existing::Replace).outcome,
            ProjectFileCopy::Outcome::Kept);
    }

    // A real second file system, where the machine has one.
    const QString shm = QStringLiteral("/dev/shm");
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
    EXPECT_EQ(folder.outcome, ProjectFileCopy::Outcome::Failed);
    EXPECT_TRUE(folder.error.contains(QLatin1String("folder.mov")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/pkg/y")));
}

} // namespace
