/*
 * Writes fonts, gradients and colours as short texts held in archive values, then reads them back
 * and compares them with the original. Readers return success as a bool and fill an output
 * argument, so a refused text can be told from a null value, which is accepted for fonts and
 * gradients.
 */
#include <AppExtention/ArchivedValues.h>

#include <gtest/gtest.h>

namespace {

TEST(ArchivedValues, FontsAreTheirSizeWeightSlantAndFamily)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSizeF(36.5);
    font.setWeight(QFont::Bold);
    font.setItalic(true);
    const Platform::Value value = ArchivedValues::fontValue(font);
    // The fields are size, weight, italic flag and family, with bold as 700. The family comes last
    // and may contain spaces, as here.
    EXPECT_EQ(value.toString(), QStringLiteral("36.5 700 1 DejaVu Serif"));
    QFont back;
    ASSERT_TRUE(ArchivedValues::fontFromValue(value, back));
    EXPECT_EQ(back.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_DOUBLE_EQ(back.pointSizeF(), 36.5);
    EXPECT_EQ(back.weight(), QFont::Bold);
    EXPECT_TRUE(back.italic());

    // A font sized in pixels keeps its size: at 72 dpi a pixel is a point.
    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(24);
    EXPECT_EQ(ArchivedValues::fontValue(pixels).toString(), QStringLiteral("24 400 0 DejaVu Sans"));

    // Null is the default font; anything else is refused and leaves the font alone.
    ASSERT_TRUE(ArchivedValues::fontFromValue(Platform::Value(), back));
    EXPECT_EQ(back, QFont());
    // Starts from a font other than the default, so a refusal that reset it would show.
    back = font;
    EXPECT_FALSE(ArchivedValues::fontFromValue(Platform::Value(QStringLiteral("36.5")), back));
    EXPECT_EQ(back, font);
}

TEST(ArchivedValues, GradientsAreTheirStops)
{
    const QGradientStops stops = { { 0, QColor(255, 0, 0) }, { 0.25, QColor(0, 0, 255, 0) } };
    const Platform::Value value = ArchivedValues::gradientValue(stops);
    // Each stop is its position followed by red, green, blue and alpha from 0 to 1; the
    // transparent blue keeps its colour and ends in alpha 0.
    EXPECT_EQ(value.toString(), QStringLiteral("0 1 0 0 1; 0.25 0 0 1 0"));
    QGradientStops back;
    ASSERT_TRUE(ArchivedValues::gradientFromValue(value, back));
    EXPECT_EQ(back, stops);

    // No stops are no gradient, and null reads as none.
    EXPECT_TRUE(ArchivedValues::gradientValue({}).isNull());
    ASSERT_TRUE(ArchivedValues::gradientFromValue(Platform::Value(), back));
    EXPECT_TRUE(back.isEmpty());
}

TEST(ArchivedValues, ColoursAreTheirComponents)
{
    EXPECT_EQ(ArchivedValues::colorValue(QColor(255, 0, 0)).toString(), QStringLiteral("1 0 0 1"));
    const Platform::Value value = ArchivedValues::colorValue(QColor::fromRgbF(1, 0.5f, 0, 0.25f));
    QColor back;
    ASSERT_TRUE(ArchivedValues::colorFromValue(value, back));
    EXPECT_EQ(back, QColor::fromRgbF(1, 0.5f, 0, 0.25f));
    // Green of 2 lies beyond the 0 to 1 range.
    EXPECT_FALSE(ArchivedValues::colorFromValue(Platform::Value(QStringLiteral("1 2 0 1")), back));
    EXPECT_TRUE(ArchivedValues::colorValue(QColor()).isNull());
}

} // namespace
