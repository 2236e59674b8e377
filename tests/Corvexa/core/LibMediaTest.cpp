#include <core/LMHelper.h>
#include <core/LMObjectContainer.h>
#include <core/LibMedia.h>

#include "TestSupport.h"
#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Names in English whatever the environment's locale.
class LibMediaLanguage : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en", "US"), status);
        ASSERT_TRUE(U_SUCCESS(status));
    }
};

} // namespace

TEST_F(LibMediaLanguage, DisplayStringFallsBackToTwoLettersThenEnglish)
{
    const struct
    {
        const char *code;
        const char *name;
    } cases[] = {
        { "eng", "English" },
        { "en", "English" },
        { "fr", "French" },
        { "fra", "French" },
        { "ger", "German" },
        { "sve", "Swedish" }, // not an ISO code; its first two letters are
        { "hr ", "Croatian" }, // padded codes from the QuickTime table
        { "qx", "English" }, // unknown two-letter code
        { "xyz", "English" }, // unknown, and so is "xy"
        { "", "English" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(LibMedia::displayStringForLanguage(QString::fromUtf8(c.code)),
            QString::fromUtf8(c.name))
            << "'" << c.code << "'";
}

// Both profilers run in one test: their statistics live for the whole process, and only the
// first call is sure to report.
TEST(LibMediaTimeProfile, FirstCallReportsAndEachClassKeepsItsOwnStatistics)
{
    const struct
    {
        const char *owner;
        void (*profile)(const std::function<void()> &);
    } profilers[] = {
        { "LibMedia", &LibMedia::timeProfileBlock },
        { "LMHelper", &LMHelper::timeProfileBlock },
    };
    for (const auto &p : profilers) {
        SCOPED_TRACE(p.owner);
        TestSupport::LogCapture capture { "corvexa" };
        int runs = 0;
        p.profile([&runs] {
            ++runs;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
        EXPECT_EQ(runs, 1);
        ASSERT_EQ(capture.lines().size(), 1);

        // "<average seconds> <calls per second> <interval seconds> <calls>"
        const QStringList fields = capture.lines().first().split(' ');
        ASSERT_EQ(fields.size(), 4) << capture.lines().first().toStdString();
        const double average = fields[0].toDouble();
        EXPECT_GE(average, 0.019);
        EXPECT_LT(average, 5.0);
        EXPECT_GT(fields[2].toDouble(), 5.0); // since the start, which counts as time 0
        EXPECT_NEAR(fields[1].toDouble(), 1 / fields[2].toDouble(), 1e-6); // printed as %f
        EXPECT_EQ(fields[3], "1");

        // Within five seconds of a report nothing more is logged; an empty block is allowed.
        p.profile([&runs] { ++runs; });
        p.profile({});
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(capture.lines().size(), 1);
    }
}

TEST(LMObjectContainer, HoldsAndReleasesItsObject)
{
    std::weak_ptr<void> watched;
    {
        LMObjectContainer container;
        EXPECT_EQ(container.object(), nullptr);
        auto first = std::make_shared<int>(7);
        watched = first;
        container.setObject(std::move(first));
        EXPECT_FALSE(watched.expired());
        EXPECT_EQ(*std::static_pointer_cast<int>(container.object()), 7);

        // Replacing the object releases the old one.
        auto second = std::make_shared<QString>("thumbnail");
        container.setObject(second);
        EXPECT_TRUE(watched.expired());
        EXPECT_EQ(container.object(), second);
        watched = second;
        second.reset();
        EXPECT_FALSE(watched.expired());
    }
    EXPECT_TRUE(watched.expired()); // the container held the last reference
}

TEST(LMObjectContainer, CarriesAResultAcrossThreads)
{
    LMObjectContainer container;
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i) {
        writers.emplace_back([&container, i] {
            for (int n = 0; n < 1000; ++n)
                container.setObject(std::make_shared<int>(i));
        });
    }
    // Reads race the writers; each must see a whole object.
    for (int n = 0; n < 4000; ++n) {
        if (const auto object = std::static_pointer_cast<int>(container.object())) {
            ASSERT_GE(*object, 0);
            ASSERT_LT(*object, 4);
        }
    }
    for (std::thread &writer : writers)
        writer.join();
    ASSERT_NE(container.object(), nullptr);
}
