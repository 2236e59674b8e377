/*
 * Checks the dark theme's artwork and what its style and background view paint, mostly by drawing
 * widgets into images and reading pixels. The fixture points the program at the resource folder,
 * so the pictures can be found before a style asks for them. Expected colours are worked out from
 * the pictures, the palette or known grey levels, within small tolerances. Two tests cover the
 * keyboard: a press on the background ends text editing, and the control reached by Tab shows a
 * focus mark.
 */
#include <AppTheme/DarkThemeStyle.h>
#include <AppTheme/MainDownView.h>
#include <AppTheme/ThemeArtwork.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// Sets the resource folder for the process before each test body runs. The setting stays in the
// environment afterwards, so later tests in the same process see it too.
class DarkThemeStyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A folder given from outside wins over the one in the source tree.
        if (!qEnvironmentVariableIsSet("VELMORA_RESOURCES"))
            qputenv("VELMORA_RESOURCES", VELMORA_SOURCE_DIR "/Velmora/Resources");
    }
};

QImage rendered(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; filling it gives whatever the widget leaves unpainted a
    // known colour.
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

TEST_F(DarkThemeStyleTest, EveryPictureTheCellsNameIsShipped)
{
    // The capture has to exist before the first lookup, or a message about a missing picture would
    // be lost.
    TestSupport::LogCapture log("velmora");
    QStringList names;
    // The letter is appended to each part, as in "TransparentButtonLeftN", so the two rounds ask
    // for 24 names and the two lines after the loop add 2 more. The spellings must match the
    // shipped files letter for letter.
    for (const char *s : { "N", "P" }) {
        for (const char *part :
            { "TransparentButtonLeft", "TransparentButtonFill", "TransparentButtonRight",
                "TransparentCheckboxOn", "TransparentCheckboxOff", "TransparentPopUpLeft",
                "TransparentPopUpFill", "TransparentPopUpRight", "TransparentPopUpPullDownRight" })
            names << QLatin1String(part) + QLatin1String(s);
        for (const char *part : { "DrakPopUpLeft", "DrakPopUpFill", "DrakPopUpRight" })
            names << QLatin1String(part) + QLatin1String(s) + QStringLiteral(".tiff");
    }
    names << QStringLiteral("DrakPopUpDownRightN.tif")
          << QStringLiteral("DrakPopUplDownRightP.tif");
    for (const QString &name : names) {
        const QImage picture = ThemeArtwork::image(name);
        EXPECT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_GT(picture.width(), 0);
    }
    // The three parts of one bezel are one height.
    EXPECT_EQ(ThemeArtwork::height(QStringLiteral("TransparentButtonLeftN")),
        ThemeArtwork::height(QStringLiteral("TransparentButtonFillN")));
    // The log is checked before the lookup of a picture that does not exist, so that lookup cannot
    // affect the result.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(ThemeArtwork::image(QStringLiteral("NoSuchPicture")).isNull());
}

TEST_F(DarkThemeStyleTest, ControlsPaintWithTheArtworkOffscreen)
{
    // Qt does not take ownership of a style set on a widget, so it is declared before the window
    // and destroyed after it.
    DarkThemeStyle style;
    QWidget window;
    window.setStyle(&style);
    window.setPalette(style.standardPalette());
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("Burn"));
    auto *mixed = new QCheckBox(QStringLiteral("Mixed"));
    mixed->setTristate(true);
    mixed->setCheckState(Qt::PartiallyChecked);
    // The three check boxes share one text, so a difference between their images comes from their
    // state.
    auto *on = new QCheckBox(QStringLiteral("Mixed"));
    on->setChecked(true);
    auto *off = new QCheckBox(QStringLiteral("Mixed"));
    auto *popUp = new QComboBox;
    popUp->addItems({ QStringLiteral("NTSC"), QStringLiteral("PAL") });
    auto *dark = new QComboBox;
    // This property is what sets the box apart from popUp; the last check expects it to be drawn
    // differently.
    dark->setProperty("themeCell", QStringLiteral("DrakPopUpCell"));
    dark->addItem(QStringLiteral("16:9"));
    for (QWidget *w : std::initializer_list<QWidget *> { button, mixed, on, off, popUp, dark }) {
        // A style set on the window does not reach its children, so each one is given it.
        w->setStyle(&style);
        layout->addWidget(w);
    }
    window.resize(200, 240);
    window.show();
    ASSERT_TRUE(TestSupport::eventually(
        [&] { return window.isVisible(); }, TestSupport::Between::ProcessEvents));

    // The mixed state shows the on box; the off box differs.
    const QImage mixedImage = rendered(*mixed);
    const QImage onImage = rendered(*on);
    const QImage offImage = rendered(*off);
    // The comparison takes in just the leftmost 16 pixels, at full height, where the box is drawn.
    const QRect box(0, 0, 16, mixed->height());
    EXPECT_EQ(mixedImage.copy(box), onImage.copy(box));
    EXPECT_NE(onImage.copy(box), offImage.copy(box));

    // The button's bezel is the fill picture over the window's grey, not the platform's.
    const QImage buttonImage = rendered(*button);
    const QImage fill = ThemeArtwork::image(QStringLiteral("TransparentButtonFillN"));
    // The fill picture is centred vertically in the button, so top is where its first row lands,
    // and top + 5 lies over its row 5.
    const int top = (button->height() - fill.height()) / 2;
    const QColor drawn = buttonImage.pixelColor(8, top + 5);
    const double alpha = fill.pixelColor(0, 5).alphaF();
    const double behind = style.standardPalette().color(QPalette::Window).red();
    // This is ordinary alpha blending of a white picture over the window's grey. With alpha 0.25
    // over a grey of 100, for example, it gives 63.75 + 75, about 139. The margin of 3 allows for
    // rounding.
    EXPECT_NEAR(drawn.red(), 255 * alpha + behind * (1 - alpha), 3);
    EXPECT_EQ(drawn.red(), drawn.blue());
    const QImage darkImage = rendered(*dark);
    const QImage popUpImage = rendered(*popUp);
    // Only the top left corner, 40 by 10 pixels, is compared, and it must already tell the two
    // looks apart.
    EXPECT_NE(darkImage.copy(0, 0, 40, 10), popUpImage.copy(0, 0, 40, 10));
}

TEST_F(DarkThemeStyleTest, MainDownViewGradientAndTopLines)
{
    MainDownView view;
    view.resize(50, 40);
    const QImage image = rendered(view);
    // Grey levels are fractions of 255: 0.03 gives 7.65, read as 8, and 0.16 gives 40.8, read as
    // 41. Rows 0 and 1 are the lines; the gradient is sampled at row 3 and at the last row,
    // falling from 36 to 31.
    EXPECT_NEAR(image.pixelColor(10, 0).red(), 8, 1); // 0.03
    EXPECT_NEAR(image.pixelColor(10, 1).red(), 41, 1); // 0.16
    EXPECT_NEAR(image.pixelColor(10, 3).red(), 36, 1); // 0.14 at the top
    EXPECT_NEAR(image.pixelColor(10, 39).red(), 31, 1); // 0.12 at the bottom
}

TEST_F(DarkThemeStyleTest, AClickOnTheBackgroundEndsTextEditing)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    auto *background = new MainDownView;
    background->setMinimumHeight(40);
    layout->addWidget(field);
    layout->addWidget(background);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_TRUE(TestSupport::eventually(
        [&] { return field->hasFocus(); }, TestSupport::Between::ProcessEvents));
    int finished = 0;
    QObject::connect(field, &QLineEdit::editingFinished, [&] { ++finished; });
    // The text is typed through a key event, so the field counts as edited by the user and not set
    // by the program.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(field, &key);
    ASSERT_EQ(field->text(), QStringLiteral("x"));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5),
        background->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(background, &press);
    // There is no wait here: the focus must already be gone when sendEvent returns.
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(finished, 1);
}

} // namespace

namespace {

// Counts pixels whose red, green and blue each lie less than 8 from the mark colour, so slightly
// blended pixels count too.
int focusMarkPixels(const QImage &image)
{
    int count = 0;
    const QColor mark = DarkThemeStyle::focusMarkColor();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - mark.red()) < 8 && std::abs(c.green() - mark.green()) < 8
                && std::abs(c.blue() - mark.blue()) < 8)
                ++count;
        }
    return count;
}

// The control that Tab reaches shows the mark over its artwork; the others show none.
TEST_F(DarkThemeStyleTest, TheControlWithTheKeyboardFocusShowsTheMark)
{
    DarkThemeStyle style;
    QWidget window;
    window.setStyle(&style);
    window.setPalette(style.standardPalette());
    auto *layout = new QVBoxLayout(&window);
    // Takes the focus first, so that each control under test starts without it. Tab then moves on
    // in the order the widgets were added.
    auto *first = new QPushButton(QStringLiteral("First"));
    auto *button = new QPushButton(QStringLiteral("Burn"));
    auto *box = new QCheckBox(QStringLiteral("No Menu"));
    auto *popUp = new QComboBox;
    popUp->setProperty("themeCell", QStringLiteral("DrakPopUpCell"));
    popUp->addItem(QStringLiteral("16:9"));
    for (QWidget *w : std::initializer_list<QWidget *> { first, button, box, popUp }) {
        w->setStyle(&style);
        layout->addWidget(w);
    }
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus(Qt::OtherFocusReason);
    for (QWidget *control : std::initializer_list<QWidget *> { button, box, popUp }) {
        SCOPED_TRACE(control->metaObject()->className());
        // The zero also shows that the artwork has no pixels of the mark colour, so those counted
        // after Tab come from the mark.
        EXPECT_EQ(focusMarkPixels(rendered(*control)), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The next round presses Tab from this control, so a wrong stop would spoil the rounds
        // after it.
        ASSERT_EQ(QApplication::focusWidget(), control);
        EXPECT_GT(focusMarkPixels(rendered(*control)), 20);
    }
}

} // namespace
