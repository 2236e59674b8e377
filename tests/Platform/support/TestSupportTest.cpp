#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>

TEST(TestSupport, MediaFixtureIsMadeOnceAndReused)
{
    const QString path = TestSupport::mediaFixture(
        "support-tone.wav", { "-f", "lavfi", "-i", "sine=frequency=440:duration=0.2" });
    ASSERT_FALSE(path.isEmpty());
    const QDateTime made = QFileInfo(path).lastModified();
    EXPECT_EQ(TestSupport::mediaFixture("support-tone.wav", { "-bad-option" }), path);
    EXPECT_EQ(QFileInfo(path).lastModified(), made);
    EXPECT_TRUE(TestSupport::mediaFixture("support-broken.wav", { "-f", "nonsense" }).isEmpty());
}

TEST(TestSupport, ScopedUmaskRestoresTheMaskBefore)
{
    const QString folder = TestSupport::freshFolder("support-umask");
    const mode_t before = ::umask(0027);
    {
        TestSupport::ScopedUmask mask(0022);
        ASSERT_TRUE(TestSupport::writeFile(folder + "/a", "a"));
        EXPECT_EQ(TestSupport::fileMode(folder + "/a"), 0644);
    }
    EXPECT_EQ(::umask(before), mode_t(0027));
    EXPECT_EQ(TestSupport::fileMode(folder + "/missing"), -1);
}
