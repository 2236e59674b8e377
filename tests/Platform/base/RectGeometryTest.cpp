/*
 * Tests the scaling of one rectangle into another and the text form of rectangles, sizes and
 * points. The scaling functions divide the first rectangle by a ratio of the two sizes and centre
 * the result in the second; the tables pin the exact digits, including zero and NaN sizes. The
 * string tests cover the written form, reading it back without loss, and reading loosely written
 * text. Most comparisons of rectangles go through rectIs, which is exact.
 */
#include <base/RectGeometry.h>

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace RG = RectGeometry;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Compares numbers for exact equality, NaN equal to NaN.
bool same(double a, double b)
{
    // By == a zero and a negative zero are equal, so the sign of a zero result is not tested.
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

::testing::AssertionResult rectIs(const QRectF &got, double x, double y, double w, double h)
{
    // Compares the four numbers one by one because Qt's == for QRectF is approximate and would
    // hide differences in the last digits.
    if (same(got.x(), x) && same(got.y(), y) && same(got.width(), w) && same(got.height(), h))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "got " << RG::stringFromRect(got).toStdString() << ", want "
        << RG::stringFromRect(QRectF(x, y, w, h)).toStdString();
}

} // namespace

TEST(RectGeometry, hdPictureIntoAnNtscFrame)
{
    // The ratios are 1920 / 720 = 2.6667 and 1080 / 480 = 2.25. Fitting divides by the larger:
    // 1080 / 2.6667 = 405, centred at (480 - 405) / 2 = 37.5. Filling divides by the smaller: 1920
    // / 2.25 = 853.33, centred at (720 - 853.33) / 2 = -66.67.
    const QRectF picture(0, 0, 1920, 1080);
    const QRectF frame(0, 0, 720, 480);
    const QRectF fit = RG::scaleRectIn(picture, frame);
    EXPECT_NEAR(fit.x(), 0, 1e-4);
    EXPECT_NEAR(fit.y(), 37.5, 1e-4);
    EXPECT_NEAR(fit.width(), 720, 1e-4);
    EXPECT_NEAR(fit.height(), 405, 1e-4);
    const QRectF fill = RG::scaleRectFull(picture, frame);
    EXPECT_NEAR(fill.x(), -66.6667, 1e-4);
    EXPECT_NEAR(fill.y(), 0, 1e-4);
    EXPECT_NEAR(fill.width(), 853.3333, 1e-4);
    EXPECT_NEAR(fill.height(), 480, 1e-4);
}

// Exact results: the ratios are rounded to single precision before use (1920/720 becomes
// 2.6666667461395264), which shows in the last digits.
TEST(RectGeometry, scalingRuleTable)
{
    using Scale = QRectF (*)(const QRectF &, const QRectF &, float);
    const double tinyScaled = 1 / double(0.01f); // 100.0000022..., not 100
    // Ratios below the smallest divisor are raised to it, which also keeps a zero-size picture
    // from dividing 0 by 0: it stays 0 wide and lands at 10 + 720 / 2 = 370. A size of 0 in both
    // rectangles gives a NaN ratio, which is ignored if the other is a number. Panscan has only
    // the width ratio, so there NaN becomes 0.001, and a height of 5 grows to about 5000.
    const struct
    {
        const char *what;
        // A function pointer carries no default arguments, so each row passes the smallest divisor
        // itself; the defaults have a test of their own below.
        Scale scale;
        QRectF a, b;
        float smallest;
        double x, y, w, h;
    } cases[] = {
        { "fit 16:9 into 3:2", RG::scaleRectIn, { 0, 0, 1920, 1080 }, { 0, 0, 720, 480 }, 0.01f,
            1.07288357185098e-05, 37.50000603497011, 719.9999785423286, 404.9999879300598 },
        { "fill 16:9 into 3:2", RG::scaleRectFull, { 0, 0, 1920, 1080 }, { 0, 0, 720, 480 }, 0.01f,
            -66.66666666666669, 0, 853.3333333333334, 480 },
        { "fit ignores a's origin, keeps b's", RG::scaleRectIn, { 500, 500, 360, 240 },
            { 10, 20, 720, 480 }, 0.01f, 10, 20, 720, 480 },
        { "fit enlarges", RG::scaleRectIn, { 0, 0, 100, 100 }, { 0, 0, 800, 400 }, 0.01f, 200, 0,
            400, 400 },
        { "fill of a tall picture", RG::scaleRectFull, { 0, 0, 100, 200 }, { 0, 0, 800, 400 },
            0.01f, 0, -600, 800, 1600 },
        { "panscan takes the widths alone", RG::scaleRectPanscan, { 0, 0, 1440, 1080 },
            { 0, 0, 720, 480 }, 0.001f, 0, -30, 720, 540 },
        { "fit of the same 4:3 picture", RG::scaleRectIn, { 0, 0, 1440, 1080 }, { 0, 0, 720, 480 },
            0.001f, 40, 0, 640, 480 },
        { "zero-size a sits at b's centre (fit)", RG::scaleRectIn, { 3, 4, 0, 0 },
            { 10, 20, 720, 480 }, 0.01f, 370, 260, 0, 0 },
        { "zero-size a sits at b's centre (fill)", RG::scaleRectFull, { 3, 4, 0, 0 },
            { 10, 20, 720, 480 }, 0.01f, 370, 260, 0, 0 },
        { "zero-size a sits at b's centre (panscan)", RG::scaleRectPanscan, { 3, 4, 0, 0 },
            { 10, 20, 720, 480 }, 0.001f, 370, 260, 0, 0 },
        { "tiny a is held to the smallest divisor 0.01", RG::scaleRectIn, { 0, 0, 1, 1 },
            { 0, 0, 1000, 1000 }, 0.01f, (1000 - tinyScaled) * 0.5, (1000 - tinyScaled) * 0.5,
            tinyScaled, tinyScaled },
        { "a NaN width ratio gives way to the height ratio (fit)", RG::scaleRectIn,
            { 0, 0, 0, 1080 }, { 0, 0, 0, 480 }, 0.01f, 0, 0, 0, 480 },
        { "a NaN width ratio gives way to the height ratio (fill)", RG::scaleRectFull,
            { 0, 0, 0, 1080 }, { 0, 0, 0, 480 }, 0.01f, 0, 0, 0, 480 },
        { "a NaN height ratio gives way to the width ratio", RG::scaleRectFull, { 0, 0, 1080, 0 },
            { 0, 0, 480, 0 }, 0.01f, 0, 0, 480, 0 },
        { "both ratios NaN: divisor 0.01", RG::scaleRectIn, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0.01f,
            0, 0, 0, 0 },
        { "NaN panscan ratio: divisor 0.001", RG::scaleRectPanscan, { 0, 0, 0, 5 }, { 0, 0, 0, 10 },
            0.001f, 0, (10 - 5 / double(0.001f)) * 0.5, 0, 5 / double(0.001f) },
        { "NaN sizes in a stay NaN", RG::scaleRectIn, { 0, 0, notANumber, notANumber },
            { 0, 0, 720, 480 }, 0.01f, notANumber, notANumber, notANumber, notANumber },
    };
    for (const auto &c : cases)
        EXPECT_TRUE(rectIs(c.scale(c.a, c.b, c.smallest), c.x, c.y, c.w, c.h)) << c.what;
}

TEST(RectGeometry, smallestDivisorDefaults)
{
    // The box is 1000 times as wide, a ratio of 0.001. A smallest divisor of 0.01 raises that and
    // the width comes out near 100; with 0.001 it comes out near 1000.
    const QRectF tiny(0, 0, 1, 1);
    const QRectF box(0, 0, 1000, 1000);
    EXPECT_EQ(RG::scaleRectIn(tiny, box).width(), 1 / double(0.01f));
    EXPECT_EQ(RG::scaleRectFull(tiny, box).width(), 1 / double(0.01f));
    EXPECT_EQ(RG::scaleRectPanscan(tiny, box).width(), 1 / double(0.001f));
    EXPECT_EQ(RG::scaleRectIn(tiny, box, 0.001f).width(), 1 / double(0.001f));
}

TEST(RectGeometry, centreAndRectForCentre)
{
    // Half the size is taken off the centre: 100 - 20 = 80 and -50 - 10 = -60. centerForRect must
    // undo this.
    const QRectF r = RG::rectForCenter(QPointF(100, -50), QSizeF(40, 20));
    EXPECT_TRUE(rectIs(r, 80, -60, 40, 20));
    EXPECT_EQ(RG::centerForRect(r), QPointF(100, -50));
    EXPECT_EQ(RG::centerForRect(QRectF(0, 0, 720, 480)), QPointF(360, 240));
}

TEST(RectGeometry, archiveStrings)
{
    // The C locale's decimal point whatever the user's locale is.
    const QLocale before;
    // German writes a decimal comma, and in these strings the comma separates the numbers, so a
    // locale-dependent 37,5 would read as two of them. This must come before the table, whose
    // strings are made while it is initialised.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct
    {
        QString got;
        const char *expected;
    } cases[] = {
        { RG::stringFromRect(QRectF(0, 0, 720, 480)), "{{0, 0}, {720, 480}}" },
        { RG::stringFromRect(QRectF(-200.0 / 3, 37.5, 853.5, 1e20)),
            "{{-66.666666666666671, 37.5}, {853.5, 1e+20}}" },
        { RG::stringFromSize(QSizeF(720, 480)), "{720, 480}" },
        { RG::stringFromSize(QSizeF(0.1, -0.25)), "{0.10000000000000001, -0.25}" },
        { RG::stringFromPoint(QPointF(-3, 1.5e-7)), "{-3, 1.4999999999999999e-07}" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got.toStdString(), c.expected);
    // The default locale belongs to the whole process. The checks above are EXPECTs, which do not
    // leave the test, so this line is reached even when one fails.
    QLocale::setDefault(before);
}

TEST(RectGeometry, archiveStringsReadBackExactly)
{
    const QRectF rects[] = {
        { 0, 0, 720, 480 },
        { -200.0 / 3, 37.50000603497011, 853.3333333333334, 1e-300 },
        { 1e20, -1e-7, 0.1, 2.0 / 3 },
    };
    for (const QRectF &r : rects) {
        const QString text = RG::stringFromRect(r);
        // This is the exact comparison. Qt's == for QSizeF and QPointF, used for the two below,
        // allows small differences.
        EXPECT_TRUE(rectIs(RG::rectFromString(text), r.x(), r.y(), r.width(), r.height()))
            << text.toStdString();
        EXPECT_EQ(RG::sizeFromString(RG::stringFromSize(r.size())), r.size());
        EXPECT_EQ(RG::pointFromString(RG::stringFromPoint(r.topLeft())), r.topLeft());
    }
}

TEST(RectGeometry, lenientParsing)
{
    // Numbers are taken in the order they appear, whatever the braces around them; missing ones
    // become 0 and those after the fourth are dropped. Words are skipped without leaving a gap, so
    // in the last row 1 and 2 become x and y although each stood second in its pair.
    const struct
    {
        const char *text;
        double x, y, w, h;
    } rects[] = {
        { "{{0, 0}, {720, 480}}", 0, 0, 720, 480 },
        { "{{1,2},{3,4}}", 1, 2, 3, 4 },
        { "  { { -1.5e2 ,2 } , { 3. , .5 } }  ", -150, 2, 3, 0.5 },
        { "{+7, 8, 9, 10}", 7, 8, 9, 10 },
        { "{{1, 2}}", 1, 2, 0, 0 },
        { "{{1, 2}, {3, 4}, {5, 6}}", 1, 2, 3, 4 },
        { "", 0, 0, 0, 0 },
        { "garbage", 0, 0, 0, 0 },
        { "{{x, 1}, {y, 2}}", 1, 2, 0, 0 },
    };
    for (const auto &c : rects)
        EXPECT_TRUE(rectIs(RG::rectFromString(QString::fromUtf8(c.text)), c.x, c.y, c.w, c.h))
            << c.text;

    EXPECT_EQ(RG::sizeFromString(QStringLiteral("{720, 480}")), QSizeF(720, 480));
    EXPECT_EQ(RG::sizeFromString(QStringLiteral("{720}")), QSizeF(720, 0));
    EXPECT_EQ(RG::sizeFromString(QStringLiteral("nothing")), QSizeF(0, 0));
    EXPECT_EQ(RG::pointFromString(QStringLiteral("{-3.25, 4e1}")), QPointF(-3.25, 40));
    EXPECT_EQ(RG::pointFromString(QString()), QPointF(0, 0));
}
