/*
 * Measures how well the dark theme's text reads, as the ratio between the luminance of the text
 * and that of its ground. The first test takes colours from the theme's palette and cells and
 * compares them with a plain ground, or with button and pop-up artwork that contrastOnArtwork
 * draws into an image. The second opens the shared rate prompt under the dark palette and compares
 * its labels with its own background. That test changes the application's palette and a stored
 * preference, so a scope guard puts both back.
 */
#include <AppTheme/CustomTransparentButtonCell.h>
#include <AppTheme/CustomTransparentCheckboxCell.h>
#include <AppTheme/CustomTransparentPopUpButtonCell.h>
#include <AppTheme/DarkThemeStyle.h>
#include <AppTheme/DrakPopUpCell.h>
#include <AppTheme/ThemeArtwork.h>
#include <View/MainView/TipWndCtr.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Turns one sRGB channel of 0 to 1 into linear light: a straight line near black, a power curve
// above it. For example 0.5 becomes about 0.214.
double channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so the result runs from 0 for black to 1 for white. Alpha is ignored
// here, which is why contrast puts its text through over first.
double luminance(const QColor &c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// A colour with alpha as it shows over background.
QColor over(const QColor &color, const QColor &background)
{
    // The background counts as opaque. White at alpha 0.5 over black gives 0.5 in each channel.
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + background.redF() * (1 - a)),
        float(color.greenF() * a + background.greenF() * (1 - a)),
        float(color.blueF() * a + background.blueF() * (1 - a)));
}

// The 0.05 keeps the divisor above zero, and dividing the larger by the smaller makes it
// irrelevant which of the two is lighter. Equal colours give 1, white on black gives (1 + 0.05) /
// 0.05 = 21.
double contrast(const QColor &text, const QColor &background)
{
    const double a = luminance(over(text, background)) + 0.05;
    const double b = luminance(background) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

// The weakest contrast of text against the pixels of artwork drawn over the window, in the
// band where a label's letters lie.
double contrastOnArtwork(const QColor &text, const QColor &window,
    const std::function<void(QPainter &, const QRectF &)> &draw, double height)
{
    QImage image(120, int(std::ceil(height)), QImage::Format_ARGB32_Premultiplied);
    image.fill(window);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        draw(painter, QRectF(0, 0, image.width(), image.height()));
    }
    // Stays 1e9 if the band holds no pixel, as with a height of 0. A height of 22 reads rows 5 to
    // 15 of columns 30 to 89.
    double weakest = 1e9;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int x = 30; x < 90; ++x)
            weakest = std::min(weakest, contrast(text, image.pixelColor(x, y)));
    return weakest;
}

class TextContrastTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A value already in the environment wins over the source tree's folder.
        if (!qEnvironmentVariableIsSet("VELMORA_RESOURCES"))
            qputenv("VELMORA_RESOURCES", VELMORA_SOURCE_DIR "/Velmora/Resources");
    }
};

// Every text the dark theme draws reaches 4.5:1 on what lies behind it.
TEST_F(TextContrastTest, EveryTextOfTheDarkThemeReachesFourAndAHalfToOne)
{
    const QPalette p = DarkThemeStyle::darkPalette();
    const QColor window = p.color(QPalette::Window);
    const double buttonHeight = ThemeArtwork::height(QStringLiteral("TransparentButtonFillN"));
    const double popUpHeight = ThemeArtwork::height(QStringLiteral("TransparentPopUpFillN"));
    const double darkHeight = ThemeArtwork::height(QStringLiteral("DrakPopUpFillN.tiff"));
    // Without a height contrastOnArtwork would look at no pixel, and its huge result would pass.
    ASSERT_GT(buttonHeight, 0);
    ASSERT_GT(darkHeight, 0);
    struct Case
    {
        const char *text;
        // Worked out only when the loop below calls it, so a failure is reported beside its own
        // text.
        std::function<double()> ratio;
    };
    const Case cases[] = {
        { "window text", [&] { return contrast(p.color(QPalette::WindowText), window); } },
        { "field text",
            [&] { return contrast(p.color(QPalette::Text), p.color(QPalette::Base)); } },
        { "placeholder",
            [&] { return contrast(p.color(QPalette::PlaceholderText), p.color(QPalette::Base)); } },
        { "selected text",
            [&] {
                return contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight));
            } },
        { "tool tip",
            [&] {
                return contrast(p.color(QPalette::ToolTipText), p.color(QPalette::ToolTipBase));
            } },
        { "disabled text",
            [&] { return contrast(p.color(QPalette::Disabled, QPalette::WindowText), window); } },
        { "ready status", [&] { return contrast(DarkThemeStyle::statusTextColor(true), window); } },
        { "alert status",
            [&] { return contrast(DarkThemeStyle::statusTextColor(false), window); } },
        { "check box label",
            [&] { return contrast(CustomTransparentCheckboxCell::interiorColor(true), window); } },
        { "button label",
            [&] {
                return contrastOnArtwork(
                    CustomTransparentButtonCell::interiorColor(true), window,
                    [](QPainter &painter, const QRectF &r) {
                        CustomTransparentButtonCell::drawBezelWithFrame(painter, r, false);
                    },
                    buttonHeight);
            } },
        { "pop-up label",
            [&] {
                return contrastOnArtwork(
                    CustomTransparentPopUpButtonCell::interiorColor(true), window,
                    [](QPainter &painter, const QRectF &r) {
                        CustomTransparentPopUpButtonCell::drawBezelWithFrame(
                            painter, r, false, false);
                    },
                    popUpHeight);
            } },
        { "dark pop-up label",
            [&] {
                return contrastOnArtwork(
                    DrakPopUpCell::interiorColor(true), window,
                    [](QPainter &painter, const QRectF &r) {
                        DrakPopUpCell::drawBezelWithFrame(painter, r, false, false);
                    },
                    darkHeight);
            } },
    };
    for (const Case &c : cases) {
        const double ratio = c.ratio();
        // Goes on after a failure, so one run names each text that is too faint.
        EXPECT_GE(ratio, 4.5) << c.text << " " << ratio;
    }
    // The focus mark is no text, but must stand out 3:1 from the window.
    EXPECT_GE(contrast(DarkThemeStyle::focusMarkColor(), window), 3.0);
}

// The rate prompt is a dialog whose words read on its own background.
TEST_F(TextContrastTest, TheRatePromptIsADialogWhoseTextReads)
{
    // The application's palette and the prompt's setting are the whole program's: put back.
    const QPalette before = QApplication::palette();
    const QVariant asked = TipWndCtr::preferenceValueForKey(QStringLiteral("DonotShowRateApp3"), 0);
    // Runs also when an ASSERT below returns early.
    const auto restore = qScopeGuard([&] {
        QApplication::setPalette(before);
        TipWndCtr::setPreferenceValue(asked, QStringLiteral("DonotShowRateApp3"));
    });
    QApplication::setPalette(DarkThemeStyle::darkPalette());
    // The setter takes the value first and the key second. Writing 0 keeps the test independent of
    // a choice stored earlier.
    TipWndCtr::setPreferenceValue(0, QStringLiteral("DonotShowRateApp3"));
    TipWndCtr::showRateApplicationWindow();
    TipWndCtr *prompt = TipWndCtr::shared();
    ASSERT_NE(prompt, nullptr);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(prompt);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Dialog);
    const QColor background = prompt->palette().color(QPalette::Window);
    // findChildren searches at every depth, so labels in nested widgets are measured too.
    for (QLabel *label : prompt->findChildren<QLabel *>()) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(contrast(label->palette().color(QPalette::WindowText), background), 4.5);
    }
    // Here the button's label is held against the plain background, not against the bezel's
    // artwork.
    EXPECT_GE(contrast(CustomTransparentButtonCell::interiorColor(true), background), 4.5);
    prompt->close();
}

} // namespace
