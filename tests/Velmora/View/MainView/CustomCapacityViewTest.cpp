/*
 * Checks the capacity bar through its getters and through the pixels it paints. The pixel tests
 * render a fresh 500 x 30 bar with a given value and text, then sample single points for the fill
 * or scan a rectangle for light text. Those coordinates rest on the content rectangle, the bounds
 * inset by 5 and 4, which has a test of its own. Changing the inset, the bar size or the gradient
 * colours therefore means revisiting the sampled points and thresholds too.
 */
#include <View/MainView/CustomCapacityView.h>

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The bar drawn at that value and text, 500 x 30 at one device pixel a point.
QImage drawn(float value, const QString &text = QString())
{
    CustomCapacityView bar;
    bar.resize(500, 30);
    bar.setCapacityValue(value);
    bar.setShowString(text);
    // grab() paints the widget without it being shown, so no window or event loop turn is needed
    // first.
    return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A point of the bar's lower half, left of the gloss, at that share of its length.
QColor along(const QImage &image, double share)
{
    const QRectF r = QRectF(image.rect()).adjusted(5, 4, -5, -4);
    // At 500 x 30 the content runs from x = 5 for 490 pixels, so a share of 0.25 gives 5 + 122.5,
    // cut to x = 127, and y is 15 + 5 = 20.
    return image.pixelColor(int(r.left() + share * r.width()), int(r.center().y() + 5));
}

bool light(const QColor &c)
{
    // All three channels must be high: the gradient's stops have a blue of 11 at most, so the fill
    // does not count as light.
    return c.red() > 180 && c.green() > 180 && c.blue() > 180;
}

TEST(CustomCapacityView, AFourStopGradientFromYellowToRed)
{
    const CustomCapacityView bar;
    const QGradientStops stops = bar.gradient();
    const QGradientStops expected = {
        { 0.0, QColor(255, 242, 7) },
        { 0.33, QColor(255, 175, 11) },
        { 0.66, QColor(255, 121, 8) },
        { 1.0, QColor(255, 0, 0) },
    };
    ASSERT_EQ(stops.size(), expected.size());
    for (qsizetype i = 0; i < stops.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(stops[i].first, expected[i].first);
        // Comparing packed RGBA leaves out how each QColor stores its components.
        EXPECT_EQ(stops[i].second.rgba(), expected[i].second.rgba());
    }
    EXPECT_EQ(bar.capacityValue(), 0);
    EXPECT_TRUE(bar.showString().isEmpty());
}

TEST(CustomCapacityView, TheContentIsTheBoundsInsetBy5And4)
{
    CustomCapacityView bar;
    bar.resize(300, 30);
    EXPECT_EQ(bar.contentRect(), QRectF(5, 4, 290, 22));
}

TEST(CustomCapacityView, TheFillReachesTheValueAndAFullerDiscFillsTheWholeBar)
{
    const struct
    {
        float value;
        double share;
        bool filled;
    } cases[] = {
        { 0.0f, 0.1, false },
        { 0.5f, 0.25, true },
        { 0.5f, 0.75, false },
        { 1.0f, 0.9, true },
        { 2.5f, 0.95, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.share);
        const QColor seen = along(drawn(c.value), c.share);
        if (c.filled) {
            EXPECT_GT(seen.red(), 200) << seen.name().toStdString();
            EXPECT_LT(seen.blue(), 90) << seen.name().toStdString();
        } else {
            // Red alone tells the two apart, since each gradient stop has a red of 255.
            EXPECT_LT(seen.red(), 90) << seen.name().toStdString();
        }
    }
    // Yellow at the left end, red at the right end of a full bar.
    const QImage full = drawn(3.0f);
    EXPECT_GT(along(full, 0.03).green(), 180);
    EXPECT_LT(along(full, 0.97).green(), 90);
}

TEST(CustomCapacityView, TheTextStandsLightAtTheRightEnd)
{
    const QString text = QStringLiteral("Need Spend DVD Space: 2087 MB");
    const QImage image = drawn(0, text);
    const QImage plain = drawn(0);
    const QFont font = [] {
        QFont f = QApplication::font();
        f.setPointSizeF(14);
        return f;
    }();
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    // The text ends 10 points inside the content's right edge, at x = 485, and so should start at
    // 485 - width.
    const double right = 500 - 5 - 10;
    // Inside the bar; around it is the window's own background.
    const QRect inner(15, 7, 470, 16);
    int inside = 0;
    int outside = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
            if (!light(image.pixelColor(x, y)))
                continue;
            // One pixel of slack on either side allows for smoothed glyph edges and a fractional
            // width.
            if (x >= right - width - 1 && x <= right + 1)
                ++inside;
            else
                ++outside;
        }
    }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    // Without text no pixel may be light, which proves that the ones counted above come from the
    // text.
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            ASSERT_FALSE(light(plain.pixelColor(x, y))) << x << "," << y;

    // Half the width forces a cut in the middle: both ends survive around an ellipsis, U+2026.
    const QString cut = CustomCapacityView::getAttrStrWithString(text, font, width / 2);
    EXPECT_LT(cut.size(), text.size());
    EXPECT_TRUE(cut.startsWith(QStringLiteral("Need")));
    EXPECT_TRUE(cut.endsWith(QStringLiteral("MB")));
    EXPECT_TRUE(cut.contains(QChar(0x2026)));
    EXPECT_EQ(CustomCapacityView::getAttrStrWithString(text, font, width + 1), text);

    // A look at the bar, kept in the build folder.
    const QString folder = QStringLiteral(VELMORA_TEST_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    CustomCapacityView bar;
    bar.resize(500, 30);
    bar.setCapacityValue(0.444f);
    bar.setShowString(text);
    EXPECT_TRUE(bar.grab().save(folder + QStringLiteral("/capacity-bar.png")));
}

TEST(CustomCapacityView, TheTextIsTheBarsAccessibleDescription)
{
    CustomCapacityView bar;
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("Disc space"));
    // The description must follow the setter at once, with the bar never shown or painted.
    bar.setShowString(QStringLiteral("Need Spend DVD Space: 12 MB"));
    EXPECT_EQ(bar.accessibleDescription(), QStringLiteral("Need Spend DVD Space: 12 MB"));
}

} // namespace
