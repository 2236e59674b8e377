/*
 * Exercises the play mode dialog against a disc with two menu pages: opening loads the disc's
 * settings into the controls, and a change in a control is written back at once rather than at
 * Done. Each test prepares the disc, opens the dialog, works a control and reads the disc again.
 * Colours are held on the disc with their alpha but shown as an opaque well plus an opacity
 * slider, which is why many checks look at both parts. The rest covers the sample that shows the
 * highlight, the ways of closing and the painted bands behind the controls.
 */
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/MusicData.h>
#include <View/MenuDialogs/ChooseBorderPreviewView.h>
#include <View/MenuDialogs/PlayModeBgView.h>
#include <View/MenuDialogs/PlayModeBottomBackView.h>
#include <View/MenuDialogs/PlayModeMiddleBackView.h>
#include <View/MenuDialogs/PlayModeWindowController.h>

#include "MenuDialogsFixture.h"
#include "support/KeyWitness.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

using MenuDialogsFixtures::musicOf;
using MenuDialogsFixtures::pressKeys;
using MenuDialogsFixtures::slideshowOf4_6Seconds;

// Adds the dialog to the shared fixture, which supplies the window, the disc and its pages. The
// dialog is built but not shown, so a test can set up the disc before it calls open().
class PlayModeWindow : public MenuDialogsFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first: the window it makes is the dialog's parent.
        MenuDialogsFixture::SetUp();
        dialog = new PlayModeWindowController(window.get()); // the window owns it
    }
    // May be called again in one test, after the dialog was hidden or closed; the controls are
    // then loaded from the disc anew.
    void open() { dialog->showForDVD(dvd, window.get()); }
    PlayModeWindowController *dialog = nullptr;
};

TEST_F(PlayModeWindow, EachSwitchWritesItsDiscFieldAtOnce)
{
    // Pairs a check box getter with the disc getter it must drive, as member pointers, so one loop
    // can test all the switches.
    struct Case
    {
        const char *name;
        QCheckBox *(PlayModeWindowController::*box)() const;
        bool (DVDResource::*field)() const;
    };
    const Case cases[] = {
        { "show play button", &PlayModeWindowController::showPlayButtonBox,
            &DVDResource::showPlayButton },
        { "auto play", &PlayModeWindowController::autoPlayBox, &DVDResource::autoPlayFirstTitle },
        { "play by turn", &PlayModeWindowController::playByTurnBox,
            &DVDResource::playTitleSequence },
        { "loop video", &PlayModeWindowController::loopVideoBox, &DVDResource::loopVideo },
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QCheckBox *box = (dialog->*c.box)();
        const bool before = ((*dvd).*c.field)();
        EXPECT_EQ(box->isChecked(), before);
        // A switch needs a text or an accessible name, or a screen reader has nothing to announce.
        EXPECT_FALSE(box->accessibleName().isEmpty() && box->text().isEmpty());
        box->click();
        EXPECT_EQ(((*dvd).*c.field)(), !before);
        // The second click tests the way back and also leaves the disc as it was for the next
        // case.
        box->click();
        EXPECT_EQ(((*dvd).*c.field)(), before);
    }
}

TEST_F(PlayModeWindow, OpeningLoadsTheSwitchesFromTheDisc)
{
    // The values are mixed on purpose: with one switch off among three that are on, a box tied to
    // the wrong field can show up.
    dvd->setShowPlayButton(true);
    dvd->setAutoPlayFirstTitle(true);
    dvd->setPlayTitleSequence(false);
    dvd->setLoopVideo(true);
    open();
    EXPECT_TRUE(dialog->showPlayButtonBox()->isChecked());
    EXPECT_TRUE(dialog->autoPlayBox()->isChecked());
    EXPECT_FALSE(dialog->playByTurnBox()->isChecked());
    EXPECT_TRUE(dialog->loopVideoBox()->isChecked());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
}

TEST_F(PlayModeWindow, ThePlayButtonSwitchRunsTheEditorsFollowUp)
{
    int calls = 0;
    // The handler has to run once per click. The disc is expected to hold the new value as well.
    dialog->setShowPlayButtonChangedHandler([&] { ++calls; });
    open();
    dialog->showPlayButtonBox()->click();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(dvd->showPlayButton());
}

TEST_F(PlayModeWindow, TheDurationMenuHoldsTwelveLengthsASeparatorAndTheMusicLength)
{
    // The dialog has not been opened here, so the entries must exist from construction on.
    QComboBox *popup = dialog->loopSecPopButton();
    ASSERT_EQ(popup->count(), 14);
    for (int n = 1; n <= 12; ++n) {
        EXPECT_EQ(popup->itemText(n - 1), QString::number(5 * n) + " s");
        // The item data is the multiple of five, not the seconds: "30 s" carries 6.
        EXPECT_EQ(popup->itemData(n - 1).toInt(), n);
    }
    EXPECT_TRUE(popup->itemText(12).isEmpty()); // the separator
    // Index 12 is taken by the separator, so the music entry sits at 13 and is recognised by its
    // tag instead of a multiple.
    EXPECT_EQ(popup->itemText(13), "Background Music Length");
    EXPECT_EQ(popup->itemData(13).toInt(), PlayModeWindowController::backgroundMusicTag);
}

TEST_F(PlayModeWindow, OpeningSelectsTheCurrentLength)
{
    struct Case
    {
        bool musicLength;
        double firstPageSeconds;
        QString selected;
    };
    // The first two cases have the same 30 seconds and differ in the flag alone: when it is set,
    // the music entry wins over the number. With 12 seconds nothing is selected, as no multiple of
    // five fits.
    const Case cases[] = {
        { true, 30, "Background Music Length" }, { false, 30, "30 s" },
        { false, 0.5, "15 s" }, // a first page under 1 s counts as 15 s
        { false, 12, "" }, // none of the entries
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstPageSeconds);
        dvd->setUseBackMusicLengthAsPageDuration(c.musicLength);
        first->setMenuDuration(c.firstPageSeconds);
        open();
        EXPECT_EQ(dialog->loopSecPopButton()->currentText(), c.selected);
        // Hidden between the cases so that each open() is a fresh showing that reads the changed
        // disc.
        dialog->hide();
    }
}

TEST_F(PlayModeWindow, ANumberGivesEveryPageThatLengthAndTurnsTheMusicLengthOff)
{
    // Starts with the music length on, so that picking a number has a flag to turn off.
    dvd->setUseBackMusicLengthAsPageDuration(true);
    open();
    choose(dialog->loopSecPopButton(), "30 s");
    EXPECT_FALSE(dvd->useBackMusicLengthAsPageDuration());
    EXPECT_DOUBLE_EQ(first->menuDuration(), 30);
    EXPECT_DOUBLE_EQ(second->menuDuration(), 30); // the sub-menu page too
}

TEST_F(PlayModeWindow, TheMusicLengthGivesEachPageItsTrimmedMusicOr15Seconds)
{
    const QString path = musicOf(45);
    ASSERT_FALSE(path.isEmpty());
    auto music = MusicData::musicDataWithPath(path);
    ASSERT_TRUE(music);
    // Trim points are in microseconds: 42,500,000 - 0 gives 42.5 seconds. The stop lies below the
    // 45 asked of musicOf, so using the whole length would fail.
    music->vcmovie()->setTrimStart(0);
    music->vcmovie()->setTrimStop(42'500'000);
    first->setMusic(music);
    dvd->setUseBackMusicLengthAsPageDuration(false);
    open();
    choose(dialog->loopSecPopButton(), "Background Music Length");
    EXPECT_TRUE(dvd->useBackMusicLengthAsPageDuration());
    EXPECT_DOUBLE_EQ(first->menuDuration(), 42.5);
    // The second page was given no music and so falls back to 15.
    EXPECT_DOUBLE_EQ(second->menuDuration(), 15);
}

// The pop-up, the sliders and Return as a person uses them by keyboard and mouse, on a disc
// whose first page takes its 4.6 s from its slideshow.
TEST_F(PlayModeWindow, KeysAndClicksReachTheDiscAndReturnLeavesTheSheetOpen)
{
    // The first page's length comes from its slideshow, so the second page is the one that shows
    // which length was chosen.
    first->setMenu_drawer(slideshowOf4_6Seconds());
    first->setUse_menu_drawer(true);
    first->setMenuDuration(4.6);
    second->setMenuDuration(15);
    dvd->setUseBackMusicLengthAsPageDuration(false);
    dvd->setBorderColor(QColor(255, 0, 0, 128));
    dvd->setBorderWidth(6);
    dvd->setFillColor(QColor(0, 0, 255, 255));
    // In place before the dialog opens, so that the first key press is already within its life.
    KeyWitness keys;
    open();
    QComboBox *popup = dialog->loopSecPopButton();
    // The length the pages were given, with its unit; not the slideshow's.
    EXPECT_EQ(popup->currentText(), "15 s");

    // Three entries down from 15 s: 20, 25, 30.
    pressKeys(popup, { Qt::Key_Down, Qt::Key_Down, Qt::Key_Down });
    EXPECT_EQ(popup->currentText(), "30 s");
    EXPECT_DOUBLE_EQ(second->menuDuration(), 30);
    EXPECT_NEAR(first->menuDuration(), 4.6, 1e-9); // its slideshow's
    // In a QDialog, Return can press the default button. Here that would close the dialog while
    // the user is only picking a length.
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "Return in the pop-up ran a button";

    // One control action: move works the slider, disc reads the value it should have changed, so
    // the check goes past the widget to the stored setting.
    struct Step
    {
        const char *name;
        QSlider *slider;
        std::function<void(QSlider *)> move;
        std::function<double()> disc;
        double expected;
    };
    // The inner lambda copies the key, because it is called long after the outer one has returned.
    const auto key = [](Qt::Key k) { return [k](QSlider *s) { pressKeys(s, { k }); }; };
    const auto borderAlpha = [&] { return dvd->borderColor().alphaF(); };
    const auto fillAlpha = [&] { return dvd->fillColor().alphaF(); };
    // The steps build on each other and cannot be reordered. Alpha 128 / 255 opens as 50, Left
    // makes it 49 and Page Down 39; the width goes 6, 7, 17.
    const Step steps[] = {
        { "ring opacity, Left", dialog->borderAlphaSlider(), key(Qt::Key_Left), borderAlpha, 0.49 },
        { "ring opacity, Page Down", dialog->borderAlphaSlider(), key(Qt::Key_PageDown),
            borderAlpha, 0.39 },
        { "ring width, Right", dialog->borderWidthSlider(), key(Qt::Key_Right),
            [&] { return dvd->borderWidth(); }, 7 },
        { "ring width, Page Up", dialog->borderWidthSlider(), key(Qt::Key_PageUp),
            [&] { return dvd->borderWidth(); }, 17 },
        { "fill opacity, a click on the groove's left end", dialog->fillAlphaSlider(),
            [](QSlider *s) {
                // With the fill at 100 the handle is at the right end, so a click 3 pixels from
                // the left hits the groove and moves one page of 10, to 90, instead of jumping to
                // the click.
                QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(3, s->height() / 2));
            },
            fillAlpha, 0.9 },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.move(s.slider);
        // The margin is wider than the rounding of an 8-bit alpha, 1 / 255 or about 0.004, yet
        // narrower than one slider step of 0.01, so a value that is off by one step still fails.
        EXPECT_NEAR(s.disc(), s.expected, 0.006);
        QTest::keyClick(s.slider, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
    }
    // Moving the opacity must leave the colour itself alone.
    EXPECT_EQ(dvd->borderColor().red(), 255);
    // Shows that the witness really saw keys; otherwise the empty list in the next check would
    // mean nothing.
    EXPECT_GT(keys.presses, 0);
    EXPECT_EQ(keys.otherWindows(dialog), QStringList());

    QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
    // Closing may take a moment, so the test waits before it opens the same dialog again.
    ASSERT_TRUE(settled([&] { return !dialog->isVisible(); }));
    open();
    EXPECT_EQ(dialog->loopSecPopButton()->currentText(), "30 s");
    EXPECT_EQ(dialog->borderAlphaSlider()->value(), 39);
    EXPECT_EQ(dialog->borderWidthSlider()->value(), 17);
}

TEST_F(PlayModeWindow, TheDiscColoursSplitIntoAnOpaqueWellAndAnOpacity)
{
    dvd->setBorderColor(QColor(255, 0, 0, 128));
    dvd->setFillColor(QColor(0, 255, 0, 255));
    dvd->setBorderWidth(6);
    open();
    // The well shows the colour without its alpha, which goes to the slider: 128 / 255 is 0.502
    // and is shown as 50.
    EXPECT_EQ(dialog->borderColor(), QColor(255, 0, 0));
    EXPECT_NEAR(dialog->borderColorAlpha(), 0.5, 0.01);
    EXPECT_EQ(dialog->borderAlphaSlider()->value(), 50);
    EXPECT_EQ(dialog->fillColor(), QColor(0, 255, 0));
    EXPECT_EQ(dialog->fillAlphaSlider()->value(), 100);
    EXPECT_EQ(dialog->borderWidthSlider()->value(), 6);

    // Writing the opacity has to put the two parts together again: the new alpha with the red that
    // was there before.
    dialog->borderAlphaSlider()->setValue(80);
    EXPECT_EQ(dvd->borderColor().red(), 255);
    EXPECT_NEAR(dvd->borderColor().alphaF(), 0.8, 0.01);
    dialog->borderWidthSlider()->setValue(12);
    EXPECT_DOUBLE_EQ(dvd->borderWidth(), 12);
    dialog->fillAlphaSlider()->setValue(25);
    EXPECT_NEAR(dvd->fillColor().alphaF(), 0.25, 0.01);
    EXPECT_EQ(dvd->fillColor().green(), 255);
}

TEST_F(PlayModeWindow, TheColourPanelsWriteTheWellsColourWithTheSlidersOpacity)
{
    dvd->setBorderColor(QColor(255, 0, 0, 128));
    dvd->setFillColor(QColor(0, 255, 0, 64));
    open();
    QTest::mouseClick(dialog->borderColorWell(), Qt::LeftButton);
    ASSERT_TRUE(dialog->borderColorPanel()->isVisible());
    // With Qt's own panel the colour dialog is an ordinary widget, whose visibility and current
    // colour the test can handle directly.
    EXPECT_TRUE(dialog->borderColorPanel()->testOption(QColorDialog::DontUseNativeDialog));
    // Setting the colour is enough to write it; the panel does not have to be confirmed first.
    dialog->borderColorPanel()->setCurrentColor(QColor(0, 0, 255));
    EXPECT_EQ(dvd->borderColor().blue(), 255);
    EXPECT_EQ(dvd->borderColor().red(), 0);
    EXPECT_NEAR(dvd->borderColor().alphaF(), 0.5, 0.01);
    // The panel's own alpha is dropped: the opacity is the slider's.
    dialog->fillColorPanel()->setCurrentColor(QColor(10, 20, 30, 200));
    EXPECT_EQ(dvd->fillColor().rgb() & 0xffffff, QColor(10, 20, 30).rgb() & 0xffffff);
    // The disc's alpha of 64 is 0.25. Had the panel's 200 been taken over, this would be 0.78.
    EXPECT_NEAR(dvd->fillColor().alphaF(), 0.25, 0.01);
}

TEST_F(PlayModeWindow, AChangeShowsTheSampleThatThenHidesItself)
{
    open();
    EXPECT_FALSE(dialog->previewView()->showsHighlight());
    // QSlider signals only a real change, so the value has to differ from the width the dialog
    // opened with.
    dialog->borderWidthSlider()->setValue(4);
    EXPECT_TRUE(dialog->previewView()->isChangingValue());
    // Nothing in the test ends the sample; the wait passes only if the preview clears its state by
    // itself.
    EXPECT_TRUE(settled([&] { return !dialog->previewView()->isChangingValue(); }));
}

TEST_F(PlayModeWindow, TheSampleDrawsTheRingAndTheFill)
{
    struct Case
    {
        double width;
        QPoint ringPixel;
        QRgb ring;
        QRgb centre;
    };
    const Case cases[] = {
        { 10, { 2, 2 }, qRgb(255, 0, 0), qRgb(0, 0, 255) },
        { 0, { 2, 2 }, qRgb(0, 0, 255), qRgb(0, 0, 255) }, // no ring: the fill covers all
    };
    // The view is used without the dialog, and its picture is asked for directly, so no window has
    // to be shown.
    ChooseBorderPreviewView view;
    // The highlight is drawn only while a value is changing; without this the sample would be the
    // plain one tested at the end.
    view.setIsChangingValue(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        view.setHighlight(Qt::red, 1.0, c.width, Qt::blue, 1.0);
        // In a 160 x 90 sample, (2, 2) lies inside a ring 10 wide, while (80, 45) is the middle
        // and shows the fill.
        const QImage sample = view.sampleImage({ 160, 90 });
        // The mask drops the alpha byte, so just red, green and blue are compared.
        EXPECT_EQ(sample.pixel(c.ringPixel) & 0xffffff, c.ring & 0xffffff);
        EXPECT_EQ(sample.pixel(80, 45) & 0xffffff, c.centre & 0xffffff);
    }
    view.setIsChangingValue(false);
    const QImage plain = view.sampleImage({ 160, 90 });
    EXPECT_NE(plain.pixel(2, 2) & 0xffffff, qRgb(255, 0, 0) & 0xffffff);
}

TEST_F(PlayModeWindow, EveryWayOutMarksTheDocumentEdited)
{
    struct Case
    {
        const char *name;
        std::function<void(PlayModeWindowController &)> close;
    };
    const Case cases[] = {
        { "Done",
            [](PlayModeWindowController &d) {
                QTest::mouseClick(d.doneButton(), Qt::LeftButton);
            } },
        { "Escape", [](PlayModeWindowController &d) { QTest::keyClick(&d, Qt::Key_Escape); } },
        { "closed while the colour panel is up",
            [](PlayModeWindowController &d) {
                // Opens the colour panel first, so that closing the dialog has a second window to
                // take down with it.
                QTest::mouseClick(d.fillColorWell(), Qt::LeftButton);
                d.close();
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared on each turn, or the mark left by the previous way out would let this one pass.
        ControllerFunction::appDelegate().setDocumentEdited(false);
        open();
        c.close(*dialog);
        EXPECT_TRUE(settled([&] { return !dialog->isVisible(); }));
        EXPECT_TRUE(edited());
        // Holds for all the cases: no colour panel may stay behind once its dialog is gone.
        EXPECT_FALSE(dialog->fillColorPanel()->isVisible());
    }
}

// The switches on the plain backing, the highlight on the middle band and Done on the bottom
// band, each band drawn in its greys.
TEST_F(PlayModeWindow, ThreeBandsBackTheDialogsControls)
{
    open();
    ASSERT_TRUE(settled([&] { return dialog->isVisible(); }));
    // Looked up by type among the dialog's children, so each band class should occur once or a
    // lookup could find another instance.
    auto *top = dialog->findChild<PlayModeBgView *>();
    auto *middle = dialog->findChild<PlayModeMiddleBackView *>();
    auto *bottom = dialog->findChild<PlayModeBottomBackView *>();
    ASSERT_TRUE(top && middle && bottom);
    EXPECT_TRUE(top->isAncestorOf(dialog->showPlayButtonBox()));
    EXPECT_TRUE(top->isAncestorOf(dialog->loopSecPopButton()));
    EXPECT_TRUE(middle->isAncestorOf(dialog->borderAlphaSlider()));
    EXPECT_TRUE(middle->isAncestorOf(dialog->previewView()));
    EXPECT_TRUE(bottom->isAncestorOf(dialog->doneButton()));
    // QRect::bottom() is top + height - 1, so for bands that touch it is one less than the next
    // band's top.
    EXPECT_LT(top->geometry().bottom(), middle->geometry().top() + 1);
    EXPECT_LT(middle->geometry().bottom(), bottom->geometry().top() + 1);

    // Turns a grey level from 0 to 1 into a channel value: 0.17 x 255 = 43.35 becomes 43, and 0.03
    // becomes 8.
    const auto grey = [](double g) { return int(std::lround(g * 255)); };
    struct Case
    {
        const char *name;
        QWidget *band;
        int y; // from the band's top; -1 for its last row
        int expected;
    };
    const Case cases[] = {
        { "backing", top, 10, grey(0.17) },
        { "middle, outer top line", middle, 0, grey(0.03) },
        { "middle, second top line", middle, 1, grey(0.17) },
        { "middle, fill", middle, 4, grey(0.15) },
        { "bottom, outer top line", bottom, 0, grey(0.03) },
        { "bottom, second top line", bottom, 1, grey(0.17) },
        { "bottom, last row", bottom, -1, grey(0.13) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.band->size(), QImage::Format_RGB32);
        // Magenta has a red of 255 while the greys expected here lie between 8 and 43, so a row
        // that the band leaves unpainted fails.
        picture.fill(Qt::magenta);
        // Leaving out DrawChildren keeps the controls on the band out of the picture, so the pixel
        // read is the band's own.
        c.band->render(&picture, {}, {}, QWidget::DrawWindowBackground);
        // The last row is taken from the picture's height, because the height of the band is set
        // by the layout.
        const int y = c.y < 0 ? picture.height() - 1 : c.y;
        EXPECT_NEAR(qRed(picture.pixel(2, y)), c.expected, 1);
        // The attribute tells Qt not to clear the widget before painting, so the band has to cover
        // its whole area itself.
        EXPECT_TRUE(c.band->testAttribute(Qt::WA_OpaquePaintEvent));
    }
}

TEST_F(PlayModeWindow, ScreenshotForReview)
{
    dvd->setBorderColor(QColor(255, 0, 0, 200));
    dvd->setBorderWidth(8);
    open();
    // Moved after opening, since a change is what brings up the sample; the picture can then show
    // the ring and the fill.
    dialog->fillAlphaSlider()->setValue(40);
    screenshot(dialog, QStringLiteral("play-mode-dialog"));
}

} // namespace
