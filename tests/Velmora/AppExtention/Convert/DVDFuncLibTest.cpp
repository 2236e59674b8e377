#include <AppExtention/Convert/DVDFuncLib.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Sets the locale variables for a test and puts back what was there.
class LocaleVariables
{
public:
    LocaleVariables()
    {
        for (const char *name : kNames)
            m_saved.push_back(qEnvironmentVariableIsSet(name)
                    ? std::optional<QByteArray>(qgetenv(name))
                    : std::nullopt);
    }
    ~LocaleVariables()
    {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (m_saved[i])
                qputenv(kNames[i], *m_saved[i]);
            else
                qunsetenv(kNames[i]);
        }
    }
    void set(const char *all, const char *messages, const char *lang)
    {
        const char *values[] = { all, messages, lang };
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (values[i])
                qputenv(kNames[i], values[i]);
            else
                qunsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char *kNames[] = { "LC_ALL", "LC_MESSAGES", "LANG" };
    std::vector<std::optional<QByteArray>> m_saved;
};

TEST(DVDFuncLib, TheLocalesCountryChoosesTheVideoStandard)
{
    struct Case
    {
        const char *all, *messages, *lang;
        const char *country;
        bool ntsc;
    };
    const Case cases[] = {
        { "en_US", nullptr, nullptr, "US", true },
        { "ja_JP", nullptr, nullptr, "JP", true },
        { "en_CA.UTF-8", nullptr, nullptr, "CA", true },
        { "ko_KR.eucKR", nullptr, nullptr, "KR", true },
        { "zh_TW@radical", nullptr, nullptr, "TW", true },
        { "de_DE", nullptr, nullptr, "DE", false },
        { "fr_FR.UTF-8", nullptr, nullptr, "FR", false },
        { "C", nullptr, nullptr, "", false },
        { "POSIX", nullptr, nullptr, "", false },
        { "C.UTF-8", nullptr, nullptr, "", false },
        // The comparison is exact: no lower case, no three letters, no country alone.
        { "us", nullptr, nullptr, "", false },
        { "USA", nullptr, nullptr, "", false },
        { "en_us", nullptr, nullptr, "us", false },
        { "en_USA", nullptr, nullptr, "USA", false },
        // No locale at all.
        { nullptr, nullptr, nullptr, "", false },
        // LC_ALL first, then LC_MESSAGES, then LANG; an empty one counts as unset.
        { "de_DE", "en_US", "en_US", "DE", false },
        { nullptr, "ja_JP", "de_DE", "JP", true },
        { "", "", "en_US.UTF-8", "US", true },
    };
    LocaleVariables variables;
    for (const Case &c : cases) {
        variables.set(c.all, c.messages, c.lang);
        SCOPED_TRACE(std::string(c.all ? c.all : "-") + " " + (c.messages ? c.messages : "-") + " "
            + (c.lang ? c.lang : "-"));
        EXPECT_EQ(DVDFuncLib::currentCountryCode(), QString::fromLatin1(c.country));
        EXPECT_EQ(DVDFuncLib::isDefaultUseDVDNTSC(), c.ntsc);
    }
}

TEST(DVDFuncLib, MenuSizes)
{
    EXPECT_EQ(DVDFuncLib::menuSizeForAspectType(0), QSizeF(640, 480));
    for (const int64_t aspect : { 1, 2, -1 })
        EXPECT_EQ(DVDFuncLib::menuSizeForAspectType(aspect), QSizeF(854, 480)) << aspect;
}

} // namespace
