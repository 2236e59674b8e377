/*
 * Checks the static helpers behind a numeric text field: printing a number with a fixed count of
 * decimals and an optional suffix, testing whether a text is acceptable, cutting the suffix off
 * and reading the value back. The last two tests end an edit in a real QLineEdit and look at the
 * text it then shows. The longer tests are tables whose rows print their input on failure, so a
 * new rule is best added as a new row.
 */
#include <AppExtention/FloatSecondStringTransformer.h>
#include <View/SlideshowView/ViewControllerCommon.h>

#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using Range = ViewControllerCommon::Range;

TEST(ViewControllerCommon, printsWithTheCountOfDecimalsAndTheSuffix)
{
    EXPECT_EQ(ViewControllerCommon::stringFromValue(3.14159, 2), "3.14");
    // A negative count prints no decimals, so -1 gives "3".
    EXPECT_EQ(ViewControllerCommon::stringFromValue(3.14159, -1), "3");
    EXPECT_EQ(ViewControllerCommon::stringFromValue(7.26, 1, "S"), "7.3S");
    EXPECT_EQ(ViewControllerCommon::stringFromValue(5, 1, "S"), "5.0S");
}

// The fields print as C's printf in the C locale does, as the value transformers' texts do: an
// exact tie rounds to even.
TEST(ViewControllerCommon, printsTiesAsCsPrintfAndTheSecondsTransformer)
{
    // These values are exact in binary, so they are true ties: 0.125 lies midway between 0.12 and
    // 0.13 and goes to the even 2, while 0.375 goes up to the even 8. A value such as 7.26 has no
    // exact form and would not test this.
    const struct
    {
        double value;
        long count;
        const char *text;
    } cases[] = {
        { 7.25, 1, "7.2" },
        { 2.25, 1, "2.2" },
        { 0.125, 2, "0.12" },
        { 0.375, 2, "0.38" },
        { 2.5, 0, "2" },
        { 3.5, 0, "4" },
        { -1.25, 1, "-1.2" },
    };
    for (const auto &c : cases) {
        char printed[64];
        // The C library is checked against the table first, so a failure here points at the row
        // and not at stringFromValue. The precision argument of "%.*f" must be an int, hence the
        // cast.
        std::snprintf(printed, sizeof printed, "%.*f", int(c.count), c.value);
        EXPECT_STREQ(printed, c.text) << c.value;
        EXPECT_EQ(ViewControllerCommon::stringFromValue(c.value, c.count), c.text) << c.value;
    }
    for (const double seconds : { 7.25, 2.5, 19.75, 1.0 })
        EXPECT_EQ(ViewControllerCommon::stringFromValue(seconds, 1, "S"),
            FloatSecondStringTransformer().transformedValue(seconds).toString())
            << seconds;
}

TEST(ViewControllerCommon, allowsOnlyDigitsAndOnePoint)
{
    const struct
    {
        const char *text;
        bool allowed;
    } cases[] = {
        { "12.5", true }, { "", true }, { "7", true }, { ".5", true }, { "12.5.1", false },
        { "-3", false }, { " 4", false }, { "1e3", false }, { "abc", false },
        { "\xd9\xa3", false }, // an Arabic-Indic digit: no number the field can read
    };
    for (const auto &c : cases)
        EXPECT_EQ(ViewControllerCommon::isContentAllowed(QString::fromUtf8(c.text)), c.allowed)
            << c.text;
}

TEST(ViewControllerCommon, theSuffixMustEndTheTextInTheSameCase)
{
    EXPECT_TRUE(ViewControllerCommon::isContentAllowed("5.0S", "S"));
    EXPECT_FALSE(ViewControllerCommon::isContentAllowed("5.0s", "S"));
    // Once a suffix is asked for, a text without it is refused even when its number is good.
    EXPECT_FALSE(ViewControllerCommon::isContentAllowed("5.0", "S"));
    EXPECT_TRUE(ViewControllerCommon::isContentAllowed("5.0"));
    EXPECT_FALSE(ViewControllerCommon::isContentAllowed("5.0.0S", "S"));
}

TEST(ViewControllerCommon, aTextShorterThanTheSuffixIsNeverCutPastItsStart)
{
    EXPECT_EQ(ViewControllerCommon::stringWithoutSuffix("5.0S", "S"), "5.0");
    EXPECT_EQ(ViewControllerCommon::stringWithoutSuffix("S", "S"), "");
    EXPECT_EQ(ViewControllerCommon::stringWithoutSuffix("", "S"), "");
    // The text is shorter than the suffix and differs from it, and the result is still an empty
    // text.
    EXPECT_EQ(ViewControllerCommon::stringWithoutSuffix("s", "sec"), "");
    QLineEdit field;
    field.setText("");
    EXPECT_EQ(ViewControllerCommon::valueOfTextField(field, "S"), 0.0);
    field.setText("5.0S");
    EXPECT_EQ(ViewControllerCommon::valueOfTextField(field, "S"), 5.0);
    // Reading the value leaves the suffix in the field.
    EXPECT_EQ(field.text(), "5.0S");
}

TEST(ViewControllerCommon, theEndOfAnEditClampsFormatsOrRestores)
{
    // A range whose first member is false lets 25 through unclamped. Refused texts bring back
    // "5.0S", but the empty text counts as 0 and is raised to the minimum, which gives "1.0S".
    const struct
    {
        const char *typed;
        Range range;
        const char *shown;
    } cases[] = {
        { "25", { true, 1, 20 }, "20.0S" },
        { "0.2", { true, 1, 20 }, "1.0S" },
        { "25", { false, 1, 20 }, "25.0S" },
        { "7.26", { true, 1, 20 }, "7.3S" },
        { "7.26S", { true, 1, 20 }, "7.3S" },
        { "abc", { true, 1, 20 }, "5.0S" },
        { "5.0s", { true, 1, 20 }, "5.0S" },
        { "-3", { true, 1, 20 }, "5.0S" },
        { "", { true, 1, 20 }, "1.0S" },
    };
    for (const auto &c : cases) {
        QLineEdit field;
        field.setText(c.typed);
        ViewControllerCommon::endInTextField(field, 1, c.range, "5.0S", "S");
        EXPECT_EQ(field.text(), c.shown) << c.typed;
    }
}

TEST(ViewControllerCommon, theEndOfAnEditWithoutSuffix)
{
    QLineEdit field;
    field.setText("0.25");
    ViewControllerCommon::endInTextField(field, 2, { true, 0.5, 1 }, "0.75");
    EXPECT_EQ(field.text(), "0.50");
    field.setText("x");
    ViewControllerCommon::endInTextField(field, 2, { true, 0.5, 1 }, "0.75");
    EXPECT_EQ(field.text(), "0.75");
}

} // namespace
