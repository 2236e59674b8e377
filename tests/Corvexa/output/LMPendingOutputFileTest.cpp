#include <output/LMPendingOutputFile.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace TestSupport;

TEST(LMPendingOutputFile, theDestinationChangesOnlyOnCommit)
{
    const QString folder = freshFolder("pending");
    const QString destination = folder + "/music.m4a";
    ASSERT_TRUE(writeFile(destination, "old"));
    {
        LMPendingOutputFile file(destination);
        ASSERT_TRUE(file.isValid());
        EXPECT_EQ(file.destination(), destination);
        // Beside the destination, hidden, with the same extension (muxers go by it).
        const QFileInfo info(file.path());
        EXPECT_EQ(info.absolutePath(), folder);
        EXPECT_TRUE(info.fileName().startsWith(".music."));
        EXPECT_EQ(info.suffix(), "m4a");
        EXPECT_TRUE(info.exists());
        ASSERT_TRUE(writeFile(file.path(), "new"));
        EXPECT_EQ(readFile(destination), QByteArray("old"));
        EXPECT_TRUE(file.commit());
        EXPECT_TRUE(file.path().isEmpty());
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(readFile(destination), QByteArray("new"));
    EXPECT_EQ(filesIn(folder), QStringList { "music.m4a" });

    // Not committed: discarded, by hand or when it goes.
    {
        LMPendingOutputFile dropped(destination);
        ASSERT_TRUE(writeFile(dropped.path(), "dropped"));
        LMPendingOutputFile other(folder + "/other");
        ASSERT_TRUE(other.isValid());
        EXPECT_NE(other.path(), dropped.path());
        other.discard();
        EXPECT_FALSE(other.commit());
    }
    EXPECT_EQ(readFile(destination), QByteArray("new"));
    EXPECT_EQ(filesIn(folder), QStringList { "music.m4a" });

    // A folder that does not exist reserves nothing.
    LMPendingOutputFile missing(folder + "/no/such/music.m4a");
    EXPECT_FALSE(missing.isValid());
    EXPECT_FALSE(missing.commit());
    EXPECT_FALSE(LMPendingOutputFile(QString()).isValid());
}

TEST(LMPendingOutputFile, theFinishedFileHasTheModeOfANewFile)
{
    const QString folder = freshFolder("pending-mode");
    const mode_t before = ::umask(0);
    for (const mode_t mask : { mode_t(022), mode_t(077), mode_t(002) }) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        const QString destination = folder + "/out.srt";
        LMPendingOutputFile file(destination);
        ASSERT_TRUE(file.isValid());
        ASSERT_TRUE(file.commit());
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    }
    ::umask(before);
}
