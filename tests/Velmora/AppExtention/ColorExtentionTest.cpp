/*
 * Runs colours of four specs through one conversion and checks both the resulting spec and the
 * 8-bit channels. Colours that are not valid yield no value rather than black.
 */
#include <AppExtention/ColorExtention.h>

#include <gtest/gtest.h>

namespace {

TEST(ColorExtention, ConvertsEverySpecToRGB)
{
    // Lightness 128 is just over half of 255, so the HSL red keeps 2 * 128 - 255 = 1 in green and
    // blue.
    const struct
    {
        const char *what;
        QColor color;
        int red, green, blue, alpha;
    } cases[] = {
        { "rgb", QColor(10, 20, 30, 40), 10, 20, 30, 40 },
        { "hsv", QColor::fromHsv(120, 255, 255, 128), 0, 255, 0, 128 },
        { "hsl", QColor::fromHsl(0, 255, 128), 255, 1, 1, 255 },
        { "cmyk", QColor::fromCmyk(0, 255, 255, 0), 255, 0, 0, 255 },
        { "named", QColor(Qt::blue), 0, 0, 255, 255 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QColor> rgb = ColorExtention::convertToRGBColor(c.color);
        ASSERT_TRUE(rgb.has_value());
        EXPECT_EQ(rgb->spec(), QColor::Rgb);
        EXPECT_EQ(rgb->red(), c.red);
        EXPECT_EQ(rgb->green(), c.green);
        EXPECT_EQ(rgb->blue(), c.blue);
        EXPECT_EQ(rgb->alpha(), c.alpha);
    }
    EXPECT_FALSE(ColorExtention::convertToRGBColor(QColor()).has_value());
    EXPECT_FALSE(ColorExtention::convertToRGBColor(QColor(QStringLiteral("no-such"))).has_value());
}

} // namespace
