#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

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
