/*
 * Checks how the locale variables of the environment lead to a country code and to the NTSC
 * default, and which menu size belongs to an aspect type. The locale test is a table: a helper
 * saves four variables, each row overwrites them, and the helper's destructor restores them. Rows
 * change the environment within one process, so they pass only if the library reads it again on
 * each call.
 */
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
        // An unset variable is saved as nullopt, not as an empty array, so that the destructor can
        // tell unset from set but empty.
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
    // A null argument unsets its variable, while "" sets it to an empty text. Each call writes all
    // four, so a row inherits nothing from the one before.
    void set(const char *all, const char *ctype, const char *messages, const char *lang)
    {
        const char *values[] = { all, ctype, messages, lang };
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (values[i])
                qputenv(kNames[i], values[i]);
            else
                qunsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char *kNames[] = { "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG" };
    // One entry for each name in kNames, in the same order; the destructor pairs them by index.
    std::vector<std::optional<QByteArray>> m_saved;
};

TEST(DVDFuncLib, TheLocalesCountryChoosesTheVideoStandard)
{
    struct Case
    {
        const char *all, *ctype, *messages, *lang;
        // The expected code, "" where the locale names no country. It is returned as written:
        // "en_us" gives "us", which then fails the NTSC comparison.
        const char *country;
        bool ntsc;
    };
    const Case cases[] = {
        { "en_US", nullptr, nullptr, nullptr, "US", true },
        { "ja_JP", nullptr, nullptr, nullptr, "JP", true },
        { "en_CA.UTF-8", nullptr, nullptr, nullptr, "CA", true },
        { "ko_KR.eucKR", nullptr, nullptr, nullptr, "KR", true },
        { "zh_TW@radical", nullptr, nullptr, nullptr, "TW", true },
        { "de_DE", nullptr, nullptr, nullptr, "DE", false },
        { "fr_FR.UTF-8", nullptr, nullptr, nullptr, "FR", false },
        { "C", nullptr, nullptr, nullptr, "", false },
        { "POSIX", nullptr, nullptr, nullptr, "", false },
        { "C.UTF-8", nullptr, nullptr, nullptr, "", false },
        // The comparison is exact: no lower case, no three letters, no country alone.
        { "us", nullptr, nullptr, nullptr, "", false },
        { "USA", nullptr, nullptr, nullptr, "", false },
        { "en_us", nullptr, nullptr, nullptr, "us", false },
        { "en_USA", nullptr, nullptr, nullptr, "USA", false },
        // No locale at all.
        { nullptr, nullptr, nullptr, nullptr, "", false },
        // LC_ALL first, then LC_CTYPE, then LANG; an empty one counts as unset.
        { "de_DE", "en_US", "en_US", "en_US", "DE", false },
        { nullptr, "ja_JP", nullptr, "de_DE", "JP", true },
        { "", "", "", "en_US.UTF-8", "US", true },
        // LC_MESSAGES names the language of texts, not where the user lives.
        { nullptr, nullptr, "C", "en_US.UTF-8", "US", true },
        { nullptr, nullptr, "en_US.UTF-8", "en_GB.UTF-8", "GB", false },
        { nullptr, nullptr, "ja_JP", "de_DE", "DE", false },
        { nullptr, nullptr, nullptr, "en_GB", "GB", false },
    };
    // Lives outside the loop, so the variables are restored once, when the test ends.
    LocaleVariables variables;
    for (const Case &c : cases) {
        variables.set(c.all, c.ctype, c.messages, c.lang);
        // std::string cannot be built from a null pointer, so an unset variable is traced as "-".
        SCOPED_TRACE(std::string(c.all ? c.all : "-") + " " + (c.ctype ? c.ctype : "-") + " "
            + (c.messages ? c.messages : "-") + " " + (c.lang ? c.lang : "-"));
        EXPECT_EQ(DVDFuncLib::currentCountryCode(), QString::fromLatin1(c.country));
        EXPECT_EQ(DVDFuncLib::isDefaultUseDVDNTSC(), c.ntsc);
    }
}

TEST(DVDFuncLib, MenuSizes)
{
    EXPECT_EQ(DVDFuncLib::menuSizeForAspectType(0), QSizeF(640, 480));
    // Everything but 0 gets the wide size, even a negative type.
    for (const int64_t aspect : { 1, 2, -1 })
        EXPECT_EQ(DVDFuncLib::menuSizeForAspectType(aspect), QSizeF(854, 480)) << aspect;
}

} // namespace
