/*
 * Runs value transformers, looked up by name, over a table of inputs and expected outputs in both
 * directions, then checks which of them say they can be reversed. Each row goes through named()
 * and then through the forward or the reverse call. The result is compared by type first and by
 * value second, so the right number in the wrong type still fails. The second test also covers a
 * transformer without a reverse and a name that matches nothing.
 */
#include <AppExtention/ValueTransformer.h>

#include <gtest/gtest.h>

namespace {

using Platform::Value;

// Fails the running test with the name in the message when the lookup finds nothing. The reference
// outlives the local t, so the transformer has to be owned elsewhere for as long as the caller
// uses it.
const ValueTransformer &named(const char *name)
{
    static std::shared_ptr<const ValueTransformer> none;
    const auto t = ValueTransformer::valueTransformerForName(QString::fromLatin1(name));
    EXPECT_TRUE(t) << name;
    return t ? *t : *none;
}

// The two play-time formats treat fractions differently. Whole seconds are cut off, so 999999
// microseconds is still "00:00:00". The millisecond format rounds to the nearest millisecond and
// carries: 2493999 gives "00:00:02.494", and 59999600 becomes 60000 ms, shown as "00:01:00.000".
// Hours are not held to two digits: 360000 seconds is "100:00:00".
TEST(ValueTransformer, ForwardAndReverseOfEachTransformer)
{
    // Rounding is part of what the rows fix. Conversions to whole numbers drop the fraction toward
    // zero: 0.999 gives 99, -0.257 gives -25 and -2.9 gives -2. Decimal text is rounded instead,
    // 2.26 to "2.3S", while the exact ties 2.25 and 0.125 come out as "2.2" and "0.12".
    const struct
    {
        const char *transformer;
        // Reading back has its own rules. The whole-second format needs three fields, so "62:03"
        // gives 0, and "0:1x:5" counts the leading 1 of "1x": 60 + 5 seconds, 65000000. The
        // millisecond format takes one to three fields: "95" is 95 seconds, "1:30.5" is 90.5, and
        // four fields give 0.
        bool reverse;
        // Numbers may arrive as text: "0.5" gives the same 50 as the number 0.5, and text that is
        // no number counts as 0.
        Value in;
        // Reversed percentages pass through single precision, so the row for 35 expects
        // double(0.35f). Plain 0.35 is about 6e-9 away, far more than EXPECT_DOUBLE_EQ tolerates.
        // A number too large for an int is held at the int maximum: 1e300 gives 2147483647.
        Value out;
    } cases[] = {
        { "Int2PercentTransformer", false, 0.5, 50 },
        { "Int2PercentTransformer", false, 0.999, 99 },
        { "Int2PercentTransformer", false, -0.257, -25 },
        { "Int2PercentTransformer", false, QStringLiteral("0.5"), 50 },
        { "Int2PercentTransformer", true, 35, double(0.35f) },
        { "Float2IntegerTransformer", false, 2.9, 2 },
        { "Float2IntegerTransformer", false, -2.9, -2 },
        { "Float2IntegerTransformer", true, 7, 7.0 },
        { "Time2TimeStringTransformer", false, 3725.9, QStringLiteral("01:02:05") },
        { "Time2TimeStringTransformer", false, 360000, QStringLiteral("100:00:00") },
        { "Float2PercentTransformer", false, 0.25, QStringLiteral("25%") },
        { "Float2PercentTransformer", true, QStringLiteral("25%"), double(0.25f) },
        { "Float2PercentTransformer", true, QStringLiteral("50%"), double(0.5f) },
        { "Float2AngleTransformer", false, 89.9, QStringLiteral("89°") },
        { "Float2AngleTransformer", false, -45.5, QStringLiteral("-45°") },
        { "Float2AngleTransformer", true, QStringLiteral("45°"), 45.0 },
        { "FloatSecondStringTransformer", false, 2.26, QStringLiteral("2.3S") },
        { "FloatSecondStringTransformer", false, 3, QStringLiteral("3.0S") },
        { "FloatSecondStringTransformer", true, QStringLiteral("2.5S"), 2.5 },
        { "IntToStringTransformer", false, 42, QStringLiteral("42") },
        { "IntToStringTransformer", true, QStringLiteral("17"), 17 },
        { "Float2StringTransformer", false, 2.25, QStringLiteral("2.2") },
        { "Float2StringTransformer", false, 7, QStringLiteral("7.0") },
        { "Float2StringTransformer", true, QStringLiteral("1.5"), 1.5 },
        // Microseconds as whole seconds, and "h:m:s" back; any other text reads as 0.
        { "FFMovieTime2PlayTimeStringTransformer", false, 3723500000LL,
            QStringLiteral("01:02:03") },
        { "FFMovieTime2PlayTimeStringTransformer", false, 359999000000LL,
            QStringLiteral("99:59:59") },
        { "FFMovieTime2PlayTimeStringTransformer", false, 360000000000LL,
            QStringLiteral("100:00:00") },
        { "FFMovieTime2PlayTimeStringTransformer", false, 999999LL, QStringLiteral("00:00:00") },
        { "FFMovieTime2PlayTimeStringTransformer", true, QStringLiteral("01:02:03"), 3723000000LL },
        { "FFMovieTime2PlayTimeStringTransformer", true, QStringLiteral("1:2:3"), 3723000000LL },
        { "FFMovieTime2PlayTimeStringTransformer", true, QStringLiteral("62:03"), 0LL },
        { "FFMovieTime2PlayTimeStringTransformer", true, QStringLiteral(""), 0LL },
        { "FFMovieTime2PlayTimeStringTransformer", true, QStringLiteral("0:1x:5"), 65000000LL },
        { "FFMovieTime2PlayTimeMsStringTransformer", false, 90500000LL,
            QStringLiteral("00:01:30.500") },
        { "FFMovieTime2PlayTimeMsStringTransformer", false, 3723250000LL,
            QStringLiteral("01:02:03.250") },
        { "FFMovieTime2PlayTimeMsStringTransformer", true, QStringLiteral("1:30.5"), 90500000LL },
        { "FFMovieTime2PlayTimeMsStringTransformer", true, QStringLiteral("95"), 95000000LL },
        { "FFMovieTime2PlayTimeMsStringTransformer", true, QStringLiteral("1:2:3"), 3723000000LL },
        { "FFMovieTime2PlayTimeMsStringTransformer", true, QStringLiteral("1:2:3:4"), 0LL },
        // To the millisecond both ways: a time shown and read back stays where it was.
        { "FFMovieTime2PlayTimeMsStringTransformer", false, 2494000LL,
            QStringLiteral("00:00:02.494") },
        { "FFMovieTime2PlayTimeMsStringTransformer", false, 2493999LL,
            QStringLiteral("00:00:02.494") },
        { "FFMovieTime2PlayTimeMsStringTransformer", false, 59999600LL,
            QStringLiteral("00:01:00.000") },
        { "FFMovieTime2PlayTimeMsStringTransformer", false, 7322123000LL,
            QStringLiteral("02:02:02.123") },
        { "FFMovieTime2PlayTimeMsStringTransformer", true, QStringLiteral("1.001"), 1001000LL },
        { "FFMovieTime2PlayTimeMsStringTransformer", true, QStringLiteral("00:00:02.494"),
            2494000LL },
        { "Float2_2StringTransformer", false, 2, QStringLiteral("2.00") },
        { "Float2_2StringTransformer", false, 0.125, QStringLiteral("0.12") },
        { "Float2_2StringTransformer", true, QStringLiteral("1.5"), 1.5 },
        { "Float2_2StringTransformer", true, QStringLiteral("abc"), 0.0 },
        { "FontSizeScaleToPercentValueTransformer", false, 100, 0.0 },
        { "FontSizeScaleToPercentValueTransformer", false, 150, 0.5 },
        { "FontSizeScaleToPercentValueTransformer", false, 50, -0.5 },
        { "FontSizeScaleToPercentValueTransformer", true, 0.0, 100.0 },
        { "FontSizeScaleToPercentValueTransformer", true, 0.5, 150.0 },
        // What no control should bring reads as 0, never as undefined behaviour.
        { "Int2PercentTransformer", false, QStringLiteral("x"), 0 },
        { "Float2IntegerTransformer", false, 1e300, 2147483647 },
        { "IntToStringTransformer", false, Value(), QStringLiteral("0") },
    };
    for (const auto &c : cases) {
        const ValueTransformer &t = named(c.transformer);
        const Value got = c.reverse ? t.reverseTransformedValue(c.in) : t.transformedValue(c.in);
        // Many rows share a transformer name, so the input is printed too, to tell which row
        // failed.
        EXPECT_EQ(got.type(), c.out.type())
            << c.transformer << " " << c.in.toString().toStdString();
        // Text must match exactly. Whatever else a row expects is compared as double, which holds
        // whole numbers exactly up to 2^53; the largest expected here, 3723000000, is far below
        // that.
        if (c.out.type() == Value::Type::String)
            EXPECT_EQ(got.toString(), c.out.toString()) << c.transformer;
        else
            EXPECT_DOUBLE_EQ(got.toDouble(), c.out.toDouble()) << c.transformer;
    }
}

TEST(ValueTransformer, OnlyTheTimeTransformerHasNoReverse)
{
    for (const char *name :
        { "Int2PercentTransformer", "Float2IntegerTransformer", "Float2PercentTransformer",
            "Float2AngleTransformer", "FloatSecondStringTransformer", "IntToStringTransformer",
            "Float2StringTransformer", "FFMovieTime2PlayTimeStringTransformer",
            "Float2_2StringTransformer", "FontSizeScaleToPercentValueTransformer" })
        EXPECT_TRUE(named(name).allowsReverseTransformation()) << name;
    const ValueTransformer &time = named("Time2TimeStringTransformer");
    EXPECT_FALSE(time.allowsReverseTransformation());
    // The text is what the forward direction gives for 3725.9, yet the reverse must return a null
    // Value and not a parsed time, even when the caller did not ask first.
    EXPECT_TRUE(time.reverseTransformedValue(QStringLiteral("01:02:05")).isNull());
    // An unknown name yields an empty result and no default transformer; named() depends on that
    // to notice a misspelt name.
    EXPECT_FALSE(ValueTransformer::valueTransformerForName(QStringLiteral("NoSuchTransformer")));
}

} // namespace
