/*
 * Checks the background music dialog from opening a page to handing the result back. Opening loads
 * a working copy of the page's music, the controls change that copy, and Apply or Apply to All
 * puts it on the page or pages, so the tests compare object identity as well as values. Loading is
 * asynchronous, so the helpers open and choose wait for it before a test goes on. The last part
 * drives the trim bar, which turns points into times of the same working copy. Clip times are in
 * microseconds, page durations in seconds.
 */
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDFileSource.h>
#include <AppExtention/Convert/MoviePlayer.h>
#include <AppExtention/Convert/MusicData.h>
#include <View/MenuDialogs/BackgroundMusicWindowController.h>
#include <View/MenuDialogs/BgMusicProgressView.h>
#include <View/MenuDialogs/MenuDialogFollowUps.h>

#include "MenuDialogsFixture.h"
#include "support/KeyWitness.h"
#include "support/MessageBoxes.h"

#include <timeline/LMFFMovie.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

using MenuDialogsFixtures::musicOf;
using MenuDialogsFixtures::pressKeys;
using MenuDialogsFixtures::shownMessageBox;
using MenuDialogsFixtures::typeAndReturn;

// One second in the microseconds used for trims, fades and the playhead: 15.5 s is written
// 15'500'000.
constexpr int64_t sec = 1'000'000;

// Builds music from a generated file of the given length and sets its range and fades directly,
// past the dialog and its limits. Returns null if the file gives no music.
std::shared_ptr<MusicData> music(
    double seconds, int64_t start, int64_t stop, int64_t fadeIn = 0, int64_t fadeOut = 0)
{
    auto m = MusicData::musicDataWithPath(musicOf(seconds));
    if (!m)
        return m;
    m->vcmovie()->setTrimStart(start);
    m->vcmovie()->setTrimStop(stop);
    m->vcmovie()->setFadeIn(fadeIn);
    m->vcmovie()->setFadeOut(fadeOut);
    return m;
}

// The gain is kept by the movie behind the clip, so this reads what would be heard and not what a
// control shows. The music must not be null and its movie has to be an LMFFMovie, since the cast
// is not checked.
double gainOf(const std::shared_ptr<MusicData> &m)
{
    return std::dynamic_pointer_cast<LMFFMovie>(m->vcmovie()->ffmovie())->volume();
}

class BackgroundMusicWindow : public MenuDialogsFixture
{
protected:
    void SetUp() override
    {
        MenuDialogsFixture::SetUp();
        dialog = new BackgroundMusicWindowController(window.get()); // the window owns it
        // The trim bar gets a size before it is shown, since its conversions between points and
        // times depend on its width. The tests still work from contentRect, not from 420.
        dialog->progressView()->resize(420, 40);
    }
    // The ASSERT leaves only this helper: after a timeout the test goes on, which is why several
    // tests check hasMusicData before they use the music.
    void open(const std::shared_ptr<DVDPage> &page)
    {
        dialog->showForPage(dvd, page, window.get());
        ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    }
    // Hands over the path directly and skips the file panel. It hides the base fixture's choose
    // for combo boxes, which therefore has to be called with its class name.
    void choose(const QString &path)
    {
        dialog->createMusicDataWithPath(path);
        ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    }
    BackgroundMusicWindowController *dialog = nullptr;
};

TEST_F(BackgroundMusicWindow, APageWithoutMusicOpensEmpty)
{
    open(first);
    EXPECT_FALSE(dialog->hasMusicData());
    EXPECT_EQ(dialog->pathLabel()->text(), "No Audio");
    // The fades start at 3 s even without music, and a file chosen later takes over these shown
    // values.
    EXPECT_EQ(dialog->fadeInButton()->currentText(), "3 s");
    EXPECT_EQ(dialog->fadeOutButton()->currentText(), "3 s");
    EXPECT_DOUBLE_EQ(dialog->volumeField()->value(), 1.0);
    EXPECT_EQ(dialog->playTimeStr(), "00:00:00/00:00:00");
    EXPECT_FALSE(dialog->playButton()->isEnabled());
    QStringList fades;
    for (int i = 0; i < dialog->fadeInButton()->count(); ++i)
        fades << dialog->fadeInButton()->itemText(i);
    // The position of an entry equals its length in seconds, with "None" at 0.
    EXPECT_EQ(fades, QStringList({ "None", "1 s", "2 s", "3 s", "4 s", "5 s" }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
}

TEST_F(BackgroundMusicWindow, APageWithMusicOpensACopyWithItsRangeFadesAndGain)
{
    auto pageMusic = music(20, 3 * sec, 15'500'000, 2 * sec, 4 * sec);
    ASSERT_TRUE(pageMusic);
    // Set on the page's music, so the 1.5 found in the dialog proves that the gain is copied along
    // with the range and fades.
    std::dynamic_pointer_cast<LMFFMovie>(pageMusic->vcmovie()->ffmovie())->setVolume(1.5);
    first->setMusic(pageMusic);
    open(first);
    ASSERT_TRUE(dialog->hasMusicData());
    // Both the music and its clip must be separate objects; a shared clip would let trimming in
    // the dialog change the page before Apply.
    EXPECT_NE(dialog->musicData(), pageMusic);
    EXPECT_NE(dialog->musicData()->vcmovie(), pageMusic->vcmovie());
    EXPECT_EQ(dialog->musicData()->vcmovie()->trimStart(), 3 * sec);
    EXPECT_EQ(dialog->musicData()->vcmovie()->trimStop(), 15'500'000);
    EXPECT_EQ(dialog->fadeInButton()->currentText(), "2 s");
    EXPECT_EQ(dialog->fadeOutButton()->currentText(), "4 s");
    EXPECT_DOUBLE_EQ(dialog->volumeField()->value(), 1.5);
    EXPECT_DOUBLE_EQ(gainOf(dialog->musicData()), 1.5);
    EXPECT_EQ(dialog->musicPath(), musicOf(20));
    // The first time is the playhead, which starts at the trim start. The second is the length of
    // the whole file, 20 s, and not the 12.5 s of the range.
    EXPECT_EQ(dialog->playTimeStr(), "00:00:03/00:00:20");
}

TEST_F(BackgroundMusicWindow, AChosenFileMustGiveHalfASecondOfSound)
{
    struct Case
    {
        double seconds;
        bool accepted;
    };
    // The limit itself is accepted: 0.5 s passes, 0.49 s does not.
    const Case cases[] = { { 0.5, true }, { 0.49, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        open(first);
        choose(musicOf(c.seconds));
        EXPECT_EQ(dialog->hasMusicData(), c.accepted);
        QMessageBox *box = shownMessageBox();
        // Demands the message exactly when the file is refused, so a silent refusal fails as well
        // as a needless message.
        EXPECT_EQ(box != nullptr, !c.accepted);
        if (box)
            pressButton(box, "OK");
        dialog->reject();
    }
}

TEST_F(BackgroundMusicWindow, AFileWithoutSoundIsRefusedAndTheMusicKept)
{
    open(first);
    choose(musicOf(4));
    // Kept as a pointer, so the final comparison shows that the very same music is still there and
    // was not loaded again.
    const auto kept = dialog->musicData();
    const QString text = TestSupport::inputFixture("not-music.wav", "plain text");
    choose(text);
    QMessageBox *box = shownMessageBox();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().contains(text));
    pressButton(box, "OK");
    EXPECT_EQ(dialog->musicData(), kept);
}

TEST_F(BackgroundMusicWindow, ANewFileTakesTheShownFadesAndItsWholeLength)
{
    open(first);
    choose(musicOf(6));
    ASSERT_TRUE(dialog->hasMusicData());
    const auto clip = dialog->musicData()->vcmovie();
    EXPECT_EQ(clip->trimStart(), 0);
    // The length found in the file may differ a little from the nominal 6 s, hence a tolerance of
    // 0.05 s.
    EXPECT_NEAR(double(clip->trimStop()), 6.0 * sec, 0.05 * sec);
    EXPECT_EQ(clip->fadeIn(), 3 * sec);
    EXPECT_EQ(clip->fadeOut(), 3 * sec);
    choose(musicOf(4)); // the menus have changed: the next file takes them
    choose(musicOf(6));
    MenuDialogsFixture::choose(dialog->fadeInButton(), "1 s");
    MenuDialogsFixture::choose(dialog->fadeOutButton(), "None");
    // A change in the menu acts on the music already loaded. The file chosen next then takes the
    // same values, so they hold for both the present and the following clip.
    EXPECT_EQ(dialog->musicData()->vcmovie()->fadeIn(), 1 * sec);
    EXPECT_EQ(dialog->musicData()->vcmovie()->fadeOut(), 0);
    choose(musicOf(4));
    EXPECT_EQ(dialog->musicData()->vcmovie()->fadeIn(), 1 * sec);
    EXPECT_EQ(dialog->musicData()->vcmovie()->fadeOut(), 0);
}

TEST_F(BackgroundMusicWindow, TheVolumeIsKeptWithinZeroToThree)
{
    open(first);
    choose(musicOf(4));
    // Each pair is the value entered and the gain expected: 5 is cut to 3, -1 is raised to 0, and
    // 2.25 lies inside the range and stays.
    const double cases[][2] = { { 5, 3 }, { -1, 0 }, { 2.25, 2.25 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0]);
        dialog->volumeField()->setValue(c[0]);
        EXPECT_DOUBLE_EQ(gainOf(dialog->musicData()), c[1]);
    }
    // The slider's percentage is the volume as a float.
    dialog->volumeSlider()->setValue(120);
    // 1.2 has no exact float form and is off by about 5e-8 when read as a double, so an exact
    // comparison would fail.
    EXPECT_NEAR(gainOf(dialog->musicData()), 1.2, 1e-6);
    EXPECT_NEAR(dialog->volumeField()->value(), 1.2, 1e-6);
}

// The volume field, its slider and the fade menus as a person uses them: a typed volume is
// kept to 0 ... 3 when Return commits it, Return leaves the sheet open, every way the slider
// moves sets the gain, and Apply gives the page what the controls show.
TEST_F(BackgroundMusicWindow, TypedKeyedAndClickedValuesReachThePageOnApply)
{
    first->setMusic(music(8, 0, 8 * sec, 1 * sec, 1 * sec));
    // Created before the dialog opens, so it is already in place for the first key; it is asked at
    // the end whether windows other than the dialog were involved.
    KeyWitness keys;
    open(first);
    ASSERT_TRUE(dialog->hasMusicData());
    QDoubleSpinBox *field = dialog->volumeField();
    struct Typed
    {
        QString text;
        double gain;
    };
    for (const Typed &t : { Typed { "5", 3 }, Typed { "-1", 0 }, Typed { "2.25", 2.25 } }) {
        SCOPED_TRACE(t.text.toStdString());
        typeAndReturn(field, t.text);
        ASSERT_TRUE(dialog->isVisible()) << "Return in the volume field ran a button";
        EXPECT_DOUBLE_EQ(gainOf(dialog->musicData()), t.gain);
        EXPECT_DOUBLE_EQ(field->value(), t.gain);
        // The slider counts in hundredths: a gain of 2.25 has to put it at 225.
        EXPECT_EQ(dialog->volumeSlider()->value(), int(std::lround(t.gain * 100)));
    }

    QSlider *slider = dialog->volumeSlider();
    struct Moved
    {
        const char *name;
        std::function<void()> move;
        double gain;
    };
    // The moves build on each other and on the 2.25 left by the last typed value: Left takes off
    // 0.01, Page Down 0.10, and the click on the groove one more page step. Reordering them would
    // break the expected gains.
    const Moved moves[] = {
        { "Left", [&] { pressKeys(slider, { Qt::Key_Left }); }, 2.24 },
        { "Page Down", [&] { pressKeys(slider, { Qt::Key_PageDown }); }, 2.14 },
        { "a click on the groove's left end",
            [&] { QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(3, slider->height() / 2)); },
            2.14 - slider->pageStep() / 100.0 },
    };
    for (const Moved &m : moves) {
        SCOPED_TRACE(m.name);
        m.move();
        EXPECT_NEAR(gainOf(dialog->musicData()), m.gain, 1e-6);
        EXPECT_NEAR(field->value(), m.gain, 1e-6);
    }
    // The page's music came with a fade of 1 s, so two steps down reach "3 s".
    pressKeys(dialog->fadeInButton(), { Qt::Key_Down, Qt::Key_Down });
    EXPECT_EQ(dialog->fadeInButton()->currentText(), "3 s");
    QTest::keyClick(dialog->fadeInButton(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "Return in the fade menu ran a button";
    EXPECT_EQ(keys.otherWindows(dialog), QStringList());

    const auto mine = dialog->musicData();
    const double gain = gainOf(mine);
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // Apply hands over the dialog's own object, not another copy.
    ASSERT_EQ(first->music(), mine);
    EXPECT_NEAR(gainOf(first->music()), gain, 1e-6);
    EXPECT_EQ(first->music()->vcmovie()->fadeIn(), 3 * sec);
}

TEST_F(BackgroundMusicWindow, ApplyGivesThePageTheDialogsMusicAndItsLength)
{
    struct Case
    {
        bool musicLength;
        double expected;
    };
    // The range from 3 s to 15.5 s lasts 12.5 s. It becomes the page's duration only if the
    // project takes the length from the music; otherwise the 20 set before stays.
    for (const Case &c : { Case { true, 12.5 }, Case { false, 20 } }) {
        SCOPED_TRACE(c.musicLength);
        dvd->setUseBackMusicLengthAsPageDuration(c.musicLength);
        first->setMenuDuration(20);
        first->setMusic(music(20, 3 * sec, 15'500'000));
        // Cleared first, so that the check at the end proves Apply set the mark and not the
        // preparation above.
        ControllerFunction::appDelegate().setDocumentEdited(false);
        open(first);
        const auto mine = dialog->musicData();
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(first->music(), mine);
        EXPECT_DOUBLE_EQ(first->menuDuration(), c.expected);
        EXPECT_EQ(second->music(), nullptr);
        EXPECT_TRUE(edited());
    }
}

TEST_F(BackgroundMusicWindow, ApplyAndApplyToAllRefreshTheMainWindowsCapacity)
{
    int refreshes = 0;
    MenuDialogFollowUps::setChangeCapacityValue([&] { ++refreshes; });
    // Goes through the two buttons by pointers to their getters, so both run the same steps. Each
    // round opens the dialog anew, because applying closes it.
    for (QPushButton *(BackgroundMusicWindowController::*button)() const :
        { &BackgroundMusicWindowController::applyButton,
            &BackgroundMusicWindowController::applyToAllButton }) {
        refreshes = 0;
        open(first);
        choose(musicOf(4));
        QTest::mouseClick((dialog->*button)(), Qt::LeftButton);
        // Exactly one refresh: Apply to All must not trigger one for each page.
        EXPECT_EQ(refreshes, 1);
    }
    refreshes = 0;
    open(first);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(refreshes, 0);
    // The callback holds a reference to a local counter and is stored outside the fixture, so it
    // must be removed before the test ends.
    MenuDialogFollowUps::setChangeCapacityValue({});
}

TEST_F(BackgroundMusicWindow, ApplyWithoutMusicRemovesItAndKeepsTheLength)
{
    dvd->setUseBackMusicLengthAsPageDuration(false);
    first->setMusic(music(20, 0, 10 * sec));
    first->setMenuDuration(10);
    open(first);
    // Clear drops only the dialog's copy; the page loses its music when that empty state is
    // applied.
    QTest::mouseClick(dialog->clearButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->pathLabel()->text(), "No Audio");
    EXPECT_NE(first->music(), nullptr); // the page keeps it until applied
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    EXPECT_EQ(first->music(), nullptr);
    // With the project option off, removing the music does not touch the duration.
    EXPECT_DOUBLE_EQ(first->menuDuration(), 10);
}

TEST_F(BackgroundMusicWindow, ApplyToAllSharesOneMusicThatALaterApplyReplacesOnOnePage)
{
    dvd->setUseBackMusicLengthAsPageDuration(true);
    open(first);
    choose(musicOf(8));
    QTest::mouseClick(dialog->applyToAllButton(), Qt::LeftButton);
    ASSERT_NE(first->music(), nullptr);
    // Both pages point to one object, so a later change to it in place would reach both of them.
    EXPECT_EQ(first->music(), second->music());
    EXPECT_NEAR(first->menuDuration(), 8, 0.05);
    EXPECT_NEAR(second->menuDuration(), 8, 0.05);

    // Noted before the second opening, to compare the second page's music and its range
    // afterwards.
    const auto shared = second->music();
    const int64_t sharedStop = shared->vcmovie()->trimStop();
    open(first);
    // Trims the copy made on opening. Apply then replaces the music of the first page with that
    // copy, so the second page keeps the shared one with its old end.
    dialog->musicData()->vcmovie()->setTrimStop(5 * sec);
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    EXPECT_NE(first->music(), shared);
    EXPECT_EQ(second->music(), shared);
    EXPECT_EQ(shared->vcmovie()->trimStop(), sharedStop);
    EXPECT_NEAR(first->menuDuration(), 5, 0.01);
}

TEST_F(BackgroundMusicWindow, ApplyToAllWithoutMusicClearsEveryPage)
{
    dvd->setUseBackMusicLengthAsPageDuration(true);
    first->setMusic(music(8, 0, 8 * sec));
    second->setMusic(first->music());
    open(first);
    dialog->clearButtonAction();
    QTest::mouseClick(dialog->applyToAllButton(), Qt::LeftButton);
    EXPECT_EQ(first->music(), nullptr);
    EXPECT_EQ(second->music(), nullptr);
    // With the project option on there is no music left to give a length, so each page goes to 15
    // s. With the option off the old length would have stayed.
    EXPECT_DOUBLE_EQ(first->menuDuration(), 15);
    EXPECT_DOUBLE_EQ(second->menuDuration(), 15);
}

TEST_F(BackgroundMusicWindow, CancelLeavesThePageButMarksTheDocumentEdited)
{
    const auto pageMusic = music(20, 0, 10 * sec);
    first->setMusic(pageMusic);
    first->setMenuDuration(10);
    open(first);
    choose(musicOf(6));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(first->music(), pageMusic);
    // The file chosen before cancelling replaced only the dialog's copy, so the page's clip keeps
    // its range as well as its identity.
    EXPECT_EQ(pageMusic->vcmovie()->trimStop(), 10 * sec);
    EXPECT_DOUBLE_EQ(first->menuDuration(), 10);
    // Cancelling marks the document as edited although the page has not changed; do not take the
    // mark as proof of a change.
    EXPECT_TRUE(edited());
}

TEST_F(BackgroundMusicWindow, ClosingWhileTheOpenPanelIsUpStillEndsTheDialog)
{
    open(first);
    QTest::mouseClick(dialog->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->openPanel()->isVisible());
    EXPECT_TRUE(dialog->openPanel()->testOption(QFileDialog::DontUseNativeDialog));
    // Closes the dialog itself while its panel is still open. The panel has to go with it and the
    // usual end of the dialog has to run, which the edited mark shows.
    dialog->close();
    EXPECT_FALSE(dialog->openPanel()->isVisible());
    EXPECT_TRUE(edited());
}

TEST_F(BackgroundMusicWindow, AMissingMusicFileIsShownAndKeptUnlessCleared)
{
    // A project's music points at its package copy, named by a digest; the file's own name
    // is the source's name.
    const QString digest = DVDFileSource::shaString("/home/someone/Music/evening-theme.wav");
    const QString path = TestSupport::scratchDir() + "/dvd-file/" + digest + ".wav";
    // QFile::copy creates no folders and does not overwrite, so the folder is made and a leftover
    // file is removed first.
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(musicOf(4), path));
    // The music must be built while the file exists; the file is deleted afterwards to give a page
    // whose music can no longer be loaded.
    const auto pageMusic = MusicData::musicDataWithPath(path);
    ASSERT_TRUE(pageMusic);
    pageMusic->fileSource()->setName("evening-theme");
    ASSERT_TRUE(QFile::remove(path));
    first->setMusic(pageMusic);

    open(first);
    // The dialog has nothing it could play, yet the label still shows the source's name from the
    // page, not the digest in the path.
    EXPECT_FALSE(dialog->hasMusicData());
    EXPECT_TRUE(dialog->pathLabel()->text().contains("evening-theme"))
        << dialog->pathLabel()->text().toStdString();
    EXPECT_FALSE(dialog->pathLabel()->text().contains(digest));
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    // An empty dialog does not clear the page here: music that could not be loaded is left alone
    // unless Clear was pressed, as the second half of the test does.
    EXPECT_EQ(first->music(), pageMusic);

    open(first);
    dialog->clearButtonAction();
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    EXPECT_EQ(first->music(), nullptr);
}

TEST_F(BackgroundMusicWindow, FadesLongerThanTheRangeShrinkToFitIt)
{
    struct Case
    {
        int64_t length, fadeIn, fadeOut, expectedIn, expectedOut;
    };
    // Fades that do not fit are scaled by the same factor. For a range of 2 s, 3 + 1 is 4, so both
    // are halved to 1.5 and 0.5; 3 + 3 in 10 s fits and stays.
    const Case cases[] = {
        { 2 * sec, 3 * sec, 3 * sec, 1 * sec, 1 * sec },
        { 2 * sec, 3 * sec, 1 * sec, 1'500'000, 500'000 },
        { 10 * sec, 3 * sec, 3 * sec, 3 * sec, 3 * sec },
    };
    for (const Case &c : cases) {
        auto m = music(12, 0, c.length, c.fadeIn, c.fadeOut);
        ASSERT_TRUE(m);
        BackgroundMusicWindowController::clampFades(*m);
        EXPECT_EQ(m->vcmovie()->fadeIn(), c.expectedIn);
        EXPECT_EQ(m->vcmovie()->fadeOut(), c.expectedOut);
    }
    // The same limit through the dialog: after opening and applying, the two fades fill the range
    // of 2 s exactly.
    first->setMusic(music(12, 0, 2 * sec, 3 * sec, 3 * sec));
    open(first);
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    EXPECT_EQ(first->music()->vcmovie()->fadeIn() + first->music()->vcmovie()->fadeOut(), 2 * sec);
}

TEST_F(BackgroundMusicWindow, PlayingStaysInTheTrimmedRange)
{
    first->setMusic(music(8, 2 * sec, 3 * sec, 0, 0));
    open(first);
    QTest::mouseClick(dialog->playButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->player()->isPlay());
    EXPECT_EQ(dialog->playButton()->accessibleName(), "Pause");
    EXPECT_FALSE(dialog->playButton()->icon().isNull()); // the Clip_Pause picture
    // Passing 2.1 s shows that playback runs and starts from the trim start at 2 s, not from the
    // beginning of the file.
    ASSERT_TRUE(settled([&] { return dialog->progressView()->currentTime() > 2'100'000; }));
    // The range ends at 3 s; the extra 0.2 s allows for the playhead being read a little late.
    EXPECT_LE(dialog->progressView()->currentTime(), 3'200'000);
    QTest::mouseClick(dialog->playButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->player()->isPlay());
    dialog->reject();
    EXPECT_FALSE(dialog->player()->isPlay());
}

// ----- the trim bar

class MusicTrimBar : public BackgroundMusicWindow
{
protected:
    BgMusicProgressView *bar() const { return dialog->progressView(); }
    // Read from the dialog's current music on each call, so they show a drag at once. They may be
    // called only while music is loaded.
    int64_t start() const { return dialog->musicData()->vcmovie()->trimStart(); }
    int64_t stop() const { return dialog->musicData()->vcmovie()->trimStop(); }
};

TEST_F(MusicTrimBar, HandleDragsStayOneSecondApartAndInsideTheFile)
{
    first->setMusic(music(20, 4 * sec, 16 * sec));
    open(first);
    // The handle positions that belong to the range from 4 s to 16 s. They are taken once and
    // passed to every case as the state at the time of the press.
    const float x1 = bar()->timeToPoint(4 * sec);
    const float x2 = bar()->timeToPoint(16 * sec);
    // The time covered by one point of the bar. Positions are rounded to points, so results may be
    // off by that much; a content width of 400 would make it 50 ms.
    const double onePoint = 20.0 * sec / bar()->contentRect().width();
    struct Case
    {
        const char *name;
        // Compared with 1 below to choose the edge the playhead should be at, so the test depends
        // on StartHandle having that value.
        int type;
        double dx;
        int64_t start, stop;
    };
    const Case cases[] = {
        { "start far right stops 1 s before the end", BgMusicProgressView::StartHandle, 1000,
            15 * sec, 16 * sec },
        { "start far left stops at 0", BgMusicProgressView::StartHandle, -1000, 0, 16 * sec },
        { "end far right stops at the file's end", BgMusicProgressView::EndHandle, 1000, 4 * sec,
            20 * sec },
        { "end far left stops 1 s after the start", BgMusicProgressView::EndHandle, -1000, 4 * sec,
            5 * sec },
        { "vertical motion alone", BgMusicProgressView::StartHandle, 0, 4 * sec, 16 * sec },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case moves an edge, so the range is put back first; x1 and x2 are right only for 4
        // s and 16 s.
        dialog->musicData()->vcmovie()->setTrimStart(4 * sec);
        dialog->musicData()->vcmovie()->setTrimStop(16 * sec);
        // The pointer also moves from y 20 to 60 in every case, so the case with dx 0 is a purely
        // vertical drag and must not change the range.
        bar()->actionForType(c.type, { 100, 20 }, { 100 + c.dx, 60 }, x1, x2);
        EXPECT_NEAR(double(start()), double(c.start), onePoint);
        EXPECT_NEAR(double(stop()), double(c.stop), onePoint);
        // The playhead follows the moved edge.
        EXPECT_EQ(bar()->currentTime(), c.type == 1 ? start() : stop());
    }
}

TEST_F(MusicTrimBar, AFileShorterThanASecondCannotBeNarrowed)
{
    open(first);
    // Long enough to be accepted, since the limit is 0.5 s, but too short for the two handles to
    // stand one second apart.
    choose(musicOf(0.6));
    ASSERT_TRUE(dialog->hasMusicData());
    const int64_t whole = stop();
    bar()->actionForType(BgMusicProgressView::StartHandle, { 0, 0 }, { 300, 0 },
        bar()->timeToPoint(0), bar()->timeToPoint(whole));
    EXPECT_EQ(start(), 0);
    bar()->actionForType(BgMusicProgressView::EndHandle, { 300, 0 }, { 0, 0 },
        bar()->timeToPoint(0), bar()->timeToPoint(whole));
    // The end is compared with a tolerance of two points' worth of time, because it passes through
    // the conversion from time to point and back.
    EXPECT_NEAR(double(stop()), double(whole), 2.0 * whole / bar()->contentRect().width());
}

TEST_F(MusicTrimBar, PressesAreClassifiedAndDragAHandleWithTheMouse)
{
    first->setMusic(music(20, 4 * sec, 16 * sec));
    open(first);
    const QRectF left = bar()->leftTrimIconRect();
    const QRectF right = bar()->rightTrimIconRect();
    const QRectF c = bar()->contentRect();
    const double yc = c.top() + c.height() / 2;
    EXPECT_EQ(bar()->drayTypeAtPoint(left.center()), BgMusicProgressView::StartHandle);
    EXPECT_EQ(bar()->drayTypeAtPoint(right.center()), BgMusicProgressView::EndHandle);
    EXPECT_EQ(bar()->drayTypeAtPoint({ c.center().x(), yc }), BgMusicProgressView::StripBand);
    // Ten above the middle line is still over the bar but no longer on the band, so a press there
    // belongs to neither the band nor a handle.
    EXPECT_EQ(bar()->drayTypeAtPoint({ c.center().x(), yc - 10 }), BgMusicProgressView::Elsewhere);

    // A press on the band seeks at once.
    const QPoint middle(int(bar()->timeToPoint(10 * sec)), int(yc));
    QTest::mousePress(bar(), Qt::LeftButton, {}, middle);
    EXPECT_NEAR(double(bar()->currentTime()), 10.0 * sec, 0.1 * sec);
    QTest::mouseRelease(bar(), Qt::LeftButton, {}, middle);

    // Dragging the start handle by the mouse moves the range start.
    const QPoint grab = left.center().toPoint();
    QTest::mousePress(bar(), Qt::LeftButton, {}, grab);
    // Built by hand so that the left button counts as held during the move; the changed button of
    // a move is none.
    QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(40, 0)),
        bar()->mapToGlobal(QPointF(grab + QPoint(40, 0))), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(bar(), &move);
    QTest::mouseRelease(bar(), Qt::LeftButton, {}, grab + QPoint(40, 0));
    // 40 points are 40 * 20 s / width: at a content width of 400 the start would go from 4 s to 6
    // s.
    EXPECT_NEAR(double(start()), 4.0 * sec + 40.0 * 20 * sec / c.width(), 0.1 * sec);
}

TEST_F(MusicTrimBar, WithoutMusicTheBarIgnoresTheMouse)
{
    open(first);
    const QRectF c = bar()->contentRect();
    QTest::mousePress(bar(), Qt::LeftButton, {}, c.center().toPoint());
    EXPECT_EQ(bar()->currentTime(), 0);
    // Without music the bar keeps a duration of 100, so code that divides by the duration does not
    // meet zero.
    EXPECT_EQ(bar()->duration(), 100);
    QTest::mouseRelease(bar(), Qt::LeftButton, {}, c.center().toPoint());
}

TEST_F(MusicTrimBar, ANarrowBarMapsEveryPointToTheStart)
{
    // The minimum size has to be lifted first, otherwise the resize would stop at it and the bar
    // would not get this narrow.
    bar()->setMinimumSize(0, 0);
    bar()->resize(15, 10);
    // Points inside and far beyond the bar both give 0 when it is too narrow to map them.
    EXPECT_EQ(bar()->pointToTime(5), 0);
    EXPECT_EQ(bar()->pointToTime(500), 0);
}

TEST_F(BackgroundMusicWindow, ScreenshotForReview)
{
    // With this range both handles stand away from the ends of the bar, so the picture shows them
    // together with the parts cut off.
    first->setMusic(music(20, 4 * sec, 16 * sec, 2 * sec, 3 * sec));
    open(first);
    screenshot(dialog, QStringLiteral("background-music-dialog"));
}

} // namespace
