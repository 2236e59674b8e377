/*
 * Checks the slideshow's background music window from its parts outward: the trim bar alone with a
 * recording delegate, a few pure functions, then the whole AudioLineCtrl driven by mouse, key and
 * drop events, and last the window as the slideshow editor opens it. The music is made as short
 * sine files whose names carry tag and length, so lists are compared by item name. Cards write
 * trims and fades straight into their clip's VCMovie, while one MoviePlayer serves all cards.
 * Files are imported while events are processed, so a test must wait until pendingImports is 0
 * before it reads the list.
 */
#include "TestSupport.h"
#include "support/AccessibleNames.h"
#include "support/ImportInputs.h"
#include "support/KeyWitness.h"
#include "support/WhileOpen.h"

#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/MoviePlayer.h>
#include <AppExtention/TimelineAxis.h>
#include <AppTheme/ThemeArtwork.h>
#include <View/SlideshowView/AudioEditItemView.h>
#include <View/SlideshowView/AudioEditView.h>
#include <View/SlideshowView/AudioLineCtrl.h>
#include <View/SlideshowView/EditPlayerProgressView.h>
#include <View/SlideshowView/EditPlayerProgressViewDelegate.h>
#include <View/SlideshowView/RenderEditWndCtrl.h>
#include <slideshow/MediaItem.h>
#include <slideshow/RenderItem.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The cards show the set's pictures from the source tree, whichever test loads them first.
const bool resourcesFromTheSourceTree = [] {
    // A value from outside wins. The lambda runs while the namespace's constants are set up,
    // before main and therefore before a test can load a picture.
    if (!qEnvironmentVariableIsSet("VELMORA_RESOURCES"))
        qputenv("VELMORA_RESOURCES", VELMORA_SOURCE_DIR "/Velmora/Resources");
    return true;
}();

// A clip button's accessible name and the name of the set's picture it shows (among the
// four the cards use), or "-" when it shows none of them or also a text.
QString shown(const QPushButton *button)
{
    // Both sides are converted to ARGB32 because QImages of different formats do not compare equal
    // even when their pixels look alike. A size other than 24 x 24 would also count as different
    // and end as "-".
    const QImage icon
        = button->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    QString picture = QStringLiteral("-");
    for (const char *name :
        { "audio-edit-play", "audio-edit-pause", "audio-edit-preview", "audio-edit-preview-pause" })
        if (button->text().isEmpty()
            && icon
                == ThemeArtwork::image(QString::fromLatin1(name))
                       .convertToFormat(QImage::Format_ARGB32))
            picture = QString::fromLatin1(name);
    return button->accessibleName() + QChar(' ') + picture;
}

using TestSupport::Between;
using TestSupport::eventually;

// One second in microseconds, the unit of clip and player times. 40.0 * sec is a double while 2 *
// sec stays an int64_t, so the factor decides the type.
constexpr int64_t sec = 1'000'000;

// A 440 Hz sine of that many seconds as WAV, named by tag so clips are distinct files.
QString clip(const QString &tag, double seconds)
{
    // The length is part of the file name: clip("A", 3) becomes an item named slide-music-A-3,
    // which is what the list checks expect. Two lengths of one tag are thus two files.
    return TestSupport::mediaFixture(QStringLiteral("slide-music-%1-%2.wav").arg(tag).arg(seconds),
        { "-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds), "-c:a",
            "pcm_s16le" });
}

QString textFile()
{
    return TestSupport::inputFixture(QStringLiteral("slide-music-not-audio.txt"), "not sound\n");
}

std::shared_ptr<MediaItem> item(const QString &tag, double seconds = 3)
{
    auto made = MediaItem::itemWithPath(clip(tag, seconds));
    EXPECT_TRUE(made) << qPrintable(tag);
    return made;
}

QStringList names(const AudioLineCtrl::ItemList &items)
{
    QStringList list;
    for (const auto &one : items)
        list << one->itemName();
    return list;
}

// The trim bar's requests, as the card would get them.
class RecordingDelegate : public EditPlayerProgressViewDelegate
{
public:
    // Both methods only note the call and never touch the bar, so whatever the bar shows after a
    // click or drag is its own doing.
    void seek(double time, EditPlayerProgressView *) override { seeks.push_back(time); }
    void trimSeek(int64_t time, EditPlayerProgressView *) override { trims.push_back(time); }
    std::vector<double> seeks;
    std::vector<int64_t> trims;
};

void press(QWidget *widget, QPointF at)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, at.toPoint());
}

void dragTo(QWidget *widget, QPointF to)
{
    // A move event has no button of its own but lists the left one as held, which is how a widget
    // tells a drag from a plain move. Unlike press and release, it keeps the fraction of the
    // position.
    QMouseEvent move(
        QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &move);
}

void release(QWidget *widget, QPointF at)
{
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at.toPoint());
}

// Gives each test a bar of 40 s trimmed to 10 and 30 s. Its groove is 400 wide and starts at x 10,
// so a second is 10 pixels: the left trim lies at x 110 and the right one at x 310. The delegate
// records what the bar asks for.
class ClipTrimBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bar.resize(420, 30);
        bar.setDelegate(&delegate);
        bar.setDuration(40.0 * sec);
        bar.setTrimLeft(10.0 * sec);
        bar.setTrimRight(30.0 * sec);
    }
    // Fractions outside 0 to 1 are allowed and give points beyond the groove, which the drags past
    // the ends use: 1.4 is x 10 + 560 = 570.
    double xAt(double fraction) const
    {
        const QRectF r = bar.progressRect();
        return r.left() + r.width() * fraction;
    }
    double barY() const { return bar.progressRect().center().y(); }
    EditPlayerProgressView bar;
    RecordingDelegate delegate;
};

TEST_F(ClipTrimBar, hasTheGeometryOfItsBarAndHandles)
{
    // 10 pixels stay free on either side of the 420, and the groove of 7 is centred in the height
    // of 30: 11.5 + 3.5 = 15.
    EXPECT_EQ(bar.progressRect(), QRectF(10, 11.5, 400, 7));
    // Handles 8 x 12 at the bottom: the left one ends at the left trim, the right one
    // starts at the right trim.
    EXPECT_EQ(bar.trimButtonRect(true), QRectF(102, 18, 8, 12));
    EXPECT_EQ(bar.trimButtonRect(false), QRectF(310, 18, 8, 12));
    // Points beyond the groove are held to its ends. Without that, x -50 would be 60 pixels left
    // of the start and give -6 s.
    EXPECT_DOUBLE_EQ(bar.timeAtPointX(-50), 0);
    EXPECT_DOUBLE_EQ(bar.timeAtPointX(900), 40.0 * sec);
    bar.setCurrentTime(10.0 * sec);
    EXPECT_DOUBLE_EQ(bar.currentTimeRate(), 0.25);
}

TEST_F(ClipTrimBar, aClickAtAQuarterOfFortySecondsSeeksToTen)
{
    // The point is x 10 + 400 x 0.25 = 110 and y 15, both whole, so rounding in press costs
    // nothing and the time is exact. It lies just above the left handle, which begins at y 18, so
    // the click seeks and does not grab.
    const QPointF at(xAt(0.25), barY());
    press(&bar, at);
    release(&bar, at);
    ASSERT_EQ(delegate.seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(delegate.seeks[0], 10'000'000);
    // The bar never moves its own playhead.
    EXPECT_EQ(bar.currentTime(), 0);
}

// A handle is held between the bar's end on its side and the other handle, and the two may meet.
// Dragging the left one to 0.95 asks for 38 s but stops at the right trim of 30 s; dragging the
// right one to 0.05 asks for 2 s and stops at 10 s.
TEST_F(ClipTrimBar, handleDragsStopAtTheOtherHandleAndAtTheEnds)
{
    const struct
    {
        const char *name;
        bool left;
        double toFraction;
        // In seconds: both trims after the drag and the last time the delegate was told, which is
        // the moved handle's held place and not the pointer's.
        double trimLeft, trimRight, reported;
    } cases[] = {
        { "left past the right handle stops there", true, 0.95, 30, 30, 30 },
        { "left past the start stops at 0", true, -0.3, 0, 30, 0 },
        { "left to the middle", true, 0.5, 20, 30, 20 },
        { "right past the end stops at the duration", false, 1.4, 10, 40, 40 },
        { "right past the left handle stops there", false, 0.05, 10, 10, 10 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case moves a handle, so both go back to their places first; the recorded trims are
        // emptied for the same reason.
        bar.setTrimLeft(10.0 * sec);
        bar.setTrimRight(30.0 * sec);
        delegate.trims.clear();
        const QPointF grab = bar.trimButtonRect(c.left).center();
        press(&bar, grab);
        // The trim takes the time under the pointer and not the distance dragged. The left handle
        // is grabbed at x 106, 4 pixels beside its trim, and still lands on exactly 20 s when
        // moved to x 210.
        const QPointF to(xAt(c.toFraction), grab.y());
        dragTo(&bar, to);
        release(&bar, to);
        EXPECT_NEAR(bar.trimLeft(), c.trimLeft * sec, 1);
        EXPECT_NEAR(bar.trimRight(), c.trimRight * sec, 1);
        // Each drag step and the release report the moved handle.
        ASSERT_EQ(delegate.trims.size(), 2u);
        EXPECT_NEAR(double(delegate.trims.back()), c.reported * sec, 1);
        // A press that grabs a handle must not count as a click on the groove too.
        EXPECT_TRUE(delegate.seeks.empty());
    }
}

TEST_F(ClipTrimBar, pressesOutsideTheBarDisabledBarsAndEmptyClipsChangeNothing)
{
    // Above the bar, away from the handles.
    const QPointF outside(xAt(0.5), 2);
    // y 2 is above the groove, which starts at 11.5. As this press takes hold of nothing, the move
    // that follows must not drag anything either.
    press(&bar, outside);
    dragTo(&bar, { xAt(0.7), 2 });
    release(&bar, { xAt(0.7), 2 });
    EXPECT_TRUE(delegate.seeks.empty());
    EXPECT_TRUE(delegate.trims.empty());

    // On the disabled bar both ways in are tried, a handle drag and a click on the groove.
    bar.setDisabled(true);
    const QPointF grab = bar.trimButtonRect(true).center();
    press(&bar, grab);
    dragTo(&bar, { xAt(0.9), grab.y() });
    release(&bar, { xAt(0.9), grab.y() });
    press(&bar, { xAt(0.5), barY() });
    release(&bar, { xAt(0.5), barY() });
    EXPECT_TRUE(delegate.seeks.empty());
    EXPECT_TRUE(delegate.trims.empty());
    EXPECT_DOUBLE_EQ(bar.trimLeft(), 10.0 * sec);

    // A clip of no length: the playhead at the bar's left end, clicks seek to 0.
    bar.setDisabled(false);
    // With no duration the share of time played would be 0 / 0, which is NaN, so the rate and the
    // seek time have to be given as 0.
    bar.setDuration(0);
    bar.setTrimLeft(0);
    bar.setTrimRight(0);
    EXPECT_DOUBLE_EQ(bar.currentTimeRate(), 0);
    press(&bar, { xAt(0.6), barY() });
    release(&bar, { xAt(0.6), barY() });
    ASSERT_EQ(delegate.seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(delegate.seeks[0], 0);
    (void)bar.grab(); // draws without handles
}

TEST(TimelineAxis, keepsATrimmedRangeInsideTheFileWithItsMinimumLength)
{
    const QRectF bounds(0, 0, 420, 20); // content from x 10, 400 wide
    const TimelineAxis file(bounds, 20 * sec);
    // This file lasts 0.6 s, less than the second the menu bar wants to keep, so here the two
    // rules collide.
    const TimelineAxis shortFile(bounds, int64_t(0.6 * sec));
    const int64_t menu = 1 * sec; // the menu music bar keeps a second
    const int64_t slide = 0; // the clip cards' handles may meet
    const struct
    {
        const char *name;
        // Held by reference, so both axes must outlive the table.
        const TimelineAxis &axis;
        int64_t minimum;
        bool start;
        // In seconds: where the handle is dragged, where the other one stands, and where the
        // dragged one may end up.
        double time, other, kept;
    } cases[] = {
        { "menu start stops 1 s before the stop", file, menu, true, 19, 16, 15 },
        { "menu stop stops 1 s after the start", file, menu, false, 1, 4, 5 },
        { "menu stop stops at the end", file, menu, false, 25, 4, 20 },
        { "slideshow start meets the stop", file, slide, true, 19, 16, 16 },
        { "slideshow stop meets the start", file, slide, false, 1, 4, 4 },
        { "slideshow start stops at 0", file, slide, true, -3, 16, 0 },
        { "a file under a second cannot narrow from the start", shortFile, menu, true, 0.3, 0.6,
            0 },
        { "a file under a second cannot narrow from the stop", shortFile, menu, false, 0.2, 0,
            0.6 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto time = int64_t(c.time * sec);
        const auto other = int64_t(c.other * sec);
        // keptStart holds the time between 0 and other minus the minimum: 16 - 1 = 15. keptStop
        // holds it between other plus the minimum and the end: 4 + 1 = 5. In the short file 0.6 -
        // 1 is below 0 and gives 0, and 0 + 1 is past the end and gives 0.6, so the file's ends
        // win over the minimum.
        const int64_t kept = c.start ? c.axis.keptStart(time, other, c.minimum)
                                     : c.axis.keptStop(time, other, c.minimum);
        EXPECT_NEAR(double(kept), c.kept * sec, 1);
    }
}

TEST(AudioEditView, theInsertionPointIsTheNearestGap)
{
    // Gap i lies at 10 + 348 x i, so the border between the first two is at 184: 183 still gives 0
    // and 185 gives 1. Right of the last gap the answer stays at the card count. Half a step or
    // more left of the first gap, from 10 - 174 = -164 on, it is -1, no gap at all.
    const struct
    {
        double x;
        int count, position;
    } cases[] = { { 10, 3, 0 }, { 183, 3, 0 }, { 185, 3, 1 }, { 358, 3, 1 }, { 1054, 3, 3 },
        { 5000, 3, 3 }, { -163, 3, 0 }, { -164, 3, -1 }, { -400, 3, -1 }, { 400, 0, 0 } };
    for (const auto &c : cases)
        EXPECT_EQ(AudioEditView::insertPositionAt(c.x, c.count), c.position) << c.x;
}

TEST(AudioEditItemView, timeTextAndFadeMenus)
{
    // Seconds are rounded to the nearest, so 61.5 shows as 01:02 and 59.4 as 00:59. Hours are not
    // shown: 3700 s is an hour, a minute and 40 s and reads 01:40.
    EXPECT_EQ(AudioEditItemView::progressText(61.5 * sec, 75.0 * sec), "01:02/01:15");
    EXPECT_EQ(AudioEditItemView::progressText(0, 3700.0 * sec), "00:00/01:40");
    EXPECT_EQ(AudioEditItemView::progressText(59.4 * sec, 0), "00:59/00:00");
    const struct
    {
        double seconds;
        int index;
    } fades[] = { { 12.4, 10 }, { 2.6, 3 }, { 2.4, 2 }, { 0, 0 }, { -1, 0 } };
    // The menu has 11 entries, 0 to 10 s. The fade is rounded to whole seconds and held to that
    // range, so 2.6 picks entry 3, 12.4 picks 10 and -1 picks 0.
    for (const auto &c : fades)
        EXPECT_EQ(AudioEditItemView::fadeIndex(int64_t(c.seconds * sec), 11), c.index) << c.seconds;
}

// Gives each test its own AudioLineCtrl. The helper listed reads the controller's items and carded
// those behind the cards, so comparing both shows whether the strip followed the list.
class AudioLineCtrlTest : public ::testing::Test
{
protected:
    // Replaces the whole list with fresh items of 3 s each, so a case starts without the order,
    // trims or selection of the one before.
    void load(const std::vector<QString> &tags)
    {
        AudioLineCtrl::ItemList items;
        for (const QString &tag : tags)
            items.push_back(item(tag));
        music.loadViewWithItems(items);
    }
    QStringList listed() const { return names(music.getAudioItems()); }
    QStringList carded() const
    {
        QStringList list;
        for (AudioEditItemView *card : music.audioEditView()->cards())
            list << card->audioItem()->itemName();
        return list;
    }
    // Runs the event loop until no import is left. Reading the list earlier could miss files that
    // were accepted but not yet added.
    void waitImports()
    {
        EXPECT_TRUE(
            eventually([&] { return music.pendingImports() == 0; }, Between::ProcessEvents));
    }
    AudioEditView *strip() const { return music.audioEditView(); }
    // value gives a null card for an index out of range, where the index operator would be
    // invalid.
    AudioEditItemView *card(int index) const { return strip()->cards().value(index); }
    // Sends the click to the strip and not to the card, at a point 40 right and 10 down from the
    // card's corner. The card's geometry is in the strip's coordinates, so the strip can find the
    // card under that point and select it.
    void clickCard(int index)
    {
        const QPoint at = card(index)->geometry().topLeft() + QPoint(40, 10);
        QTest::mouseClick(strip(), Qt::LeftButton, {}, at);
    }
    // A drop of files at strip x, as a file manager sends it.
    void dropFiles(const QStringList &paths, std::optional<double> x)
    {
        // The data can live on the stack because sendEvent returns only when the handler is done.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPointF point(x.value_or(0), 50);
        QDragEnterEvent enter(point.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(strip(), &enter);
        // Without x no move event is sent, so the drop arrives before a gap was worked out. That
        // is a case of its own, in which the files go to the end of the list.
        if (x) {
            QDragMoveEvent move(point.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(strip(), &move);
            EXPECT_TRUE(move.isAccepted());
        }
        QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(strip(), &drop);
        // The drop has to end the drag on the strip, even though the imports it started are still
        // under way.
        EXPECT_FALSE(strip()->dragItem());
        waitImports();
    }
    AudioLineCtrl music;
};

TEST_F(AudioLineCtrlTest, theWindowIsApplicationModalAndResizesOnlyInWidth)
{
    QDialog *window = music.window();
    EXPECT_EQ(window->windowTitle(), "Background Music");
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    // Equal least and greatest heights fix the height, which leaves only the width to change, from
    // viewWidth up to 2500.
    EXPECT_EQ(window->minimumHeight(), window->maximumHeight());
    EXPECT_EQ(window->maximumWidth(), 2500);
    EXPECT_EQ(window->minimumWidth(), AudioLineCtrl::viewWidth);
    // An empty list shows an empty strip as wide as the visible area.
    music.loadViewWithItems({});
    window->show();
    EXPECT_TRUE(strip()->cards().isEmpty());
    // The 60 pixels allow for what the window puts beside the strip.
    EXPECT_GE(strip()->width(), AudioLineCtrl::viewWidth - 60);
    window->hide();
}

// The strip fills the window's width as it opens and whenever it is resized, so a drop
// anywhere along the window lands on the strip, at its gap.
TEST_F(AudioLineCtrlTest, theStripFollowsTheWindowsWidthAndTakesDropsAlongIt)
{
    load({ "A" });
    QDialog *window = music.window();
    window->show();
    // Widths are settled only once the window is on screen, so they are compared after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QWidget *visible = strip()->parentWidget(); // the scroll area's viewport
    EXPECT_EQ(strip()->width(), visible->width());
    EXPECT_GE(strip()->width(), AudioLineCtrl::viewWidth - 60);
    for (const int wide : { 1600, 2500, AudioLineCtrl::viewWidth + 200 }) {
        SCOPED_TRACE(wide);
        window->resize(wide, window->height());
        // A window system may carry out a resize later, so the test waits for the new width before
        // it looks at the strip.
        EXPECT_TRUE(eventually([&] { return window->width() == wide; }, Between::ProcessEvents));
        EXPECT_EQ(strip()->width(), visible->width());
        EXPECT_GE(strip()->width(), wide - 60);
        // The extra width goes to the strip alone: the card keeps its place at the left.
        EXPECT_EQ(card(0)->pos(), QPoint(20, 20));
    }
    // A drop near the window's right edge: the strip is what lies under it, and it takes it.
    const QPoint nearRight(window->width() - 40, visible->mapTo(window, QPoint(0, 50)).y());
    // childAt gives the innermost widget at the point, which may be a child of the strip, and null
    // where only the window itself lies. Both the strip and its children therefore pass the check.
    QWidget *under = window->childAt(nearRight);
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(under == strip() || strip()->isAncestorOf(under))
        << qPrintable(under->metaObject()->className());
    // The point is turned from window into strip coordinates. With one card the last gap is gap 1
    // at x 358, so a drop far to its right goes in after A.
    dropFiles({ clip("right", 3) }, strip()->mapFrom(window, nearRight).x());
    EXPECT_EQ(listed(), QStringList({ "slide-music-A-3", "slide-music-right-3" }));
    window->hide();
}

// A person's keys in the music window: Tab reaches the fade menus and the trim bar, the
// arrows and Page keys move them, Return commits and plays or closes nothing, and no other
// window hears the keys.
TEST_F(AudioLineCtrlTest, theFadeMenusAndTheTrimBarTakeAPersonsKeys)
{
    // The first clip lasts 30 s so that the steps of 10 s made by the Page keys fit into it.
    music.loadViewWithItems({ item("keys", 30), item("other") });
    QDialog *window = music.window();
    window->show();
    // Keys go to the active window, so the test cannot go on before this one is it.
    ASSERT_TRUE(activate(window));
    KeyWitness elsewhere;
    const QWidget *typedInto = window;
    AudioEditItemView *first = card(0);
    const auto clip = first->vcmovie();
    MoviePlayer *player = music.audioPlayer();

    QComboBox *fadeIn = first->fadeInButton();
    ASSERT_TRUE(tabTo(window, fadeIn));
    QTest::keyClick(fadeIn, Qt::Key_Down);
    QTest::keyClick(fadeIn, Qt::Key_Down);
    // Each press of Down moves one entry, which is a second, and reaches the clip at once: the
    // value is there before Return is pressed.
    EXPECT_EQ(clip->fadeIn(), 2 * sec);
    QTest::keyClick(fadeIn, Qt::Key_Return);
    EXPECT_EQ(clip->fadeIn(), 2 * sec);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(player->isPlay());
    // Return must not move the focus either, since the next key is meant for the same menu.
    EXPECT_EQ(QApplication::focusWidget(), fadeIn);
    QTest::keyClick(fadeIn, Qt::Key_Up);
    EXPECT_EQ(clip->fadeIn(), 1 * sec);

    EditPlayerProgressView *bar = first->audioTrimView();
    ASSERT_TRUE(tabTo(window, bar));
    // Each row goes on from where the one before left the bar, so their order matters. Arrows step
    // by 1 s and Page keys by 10 s: with Shift the start goes to 10 and 11, then with Control the
    // stop goes from 30 to 20 and 19.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double playhead, start, stop; // seconds
    } moves[] = {
        { Qt::Key_Right, {}, 1, 0, 30 },
        { Qt::Key_PageUp, {}, 11, 0, 30 },
        { Qt::Key_Left, {}, 10, 0, 30 },
        { Qt::Key_PageDown, {}, 0, 0, 30 },
        { Qt::Key_End, {}, 30, 0, 30 },
        { Qt::Key_Home, {}, 0, 0, 30 },
        // With Shift the start handle moves, with Control the end handle; each seeks to it.
        { Qt::Key_PageUp, Qt::ShiftModifier, 10, 10, 30 },
        { Qt::Key_Right, Qt::ShiftModifier, 11, 11, 30 },
        { Qt::Key_PageDown, Qt::ControlModifier, 20, 11, 20 },
        { Qt::Key_Left, Qt::ControlModifier, 19, 11, 19 },
        // The handles meet but never pass each other.
        { Qt::Key_End, Qt::ShiftModifier, 19, 19, 19 },
        { Qt::Key_Home, Qt::ControlModifier, 19, 19, 19 },
        { Qt::Key_Return, {}, 19, 19, 19 },
    };
    for (const auto &move : moves) {
        SCOPED_TRACE(::testing::Message() << move.key << " " << move.modifiers.toInt());
        QTest::keyClick(bar, move.key, move.modifiers);
        // A key on the bar also loads that card's clip into the shared player, which is why the
        // player's time can be read next.
        EXPECT_EQ(music.currentPlayView(), first);
        EXPECT_NEAR(double(player->currentTime()), move.playhead * sec, 0.05 * sec);
        EXPECT_NEAR(double(clip->trimStart()), move.start * sec, 0.05 * sec);
        EXPECT_NEAR(double(clip->trimStop()), move.stop * sec, 0.05 * sec);
        // Moving the playhead or a handle must not start the music.
        EXPECT_FALSE(player->isPlay());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), bar);
    }
    // A click on the bar's groove at a quarter seeks there.
    const QRectF groove = bar->progressRect();
    // A quarter of 30 s is 7.5 s, although both trims now stand at 19 s, so a click may seek
    // outside the trimmed part. The wider margin allows for rounding the click to a whole pixel.
    QTest::mouseClick(bar, Qt::LeftButton, {},
        QPointF(groove.left() + groove.width() / 4, groove.center().y()).toPoint());
    EXPECT_NEAR(double(player->currentTime()), 7.5 * sec, 0.2 * sec);
    EXPECT_EQ(elsewhere.otherWindows(typedInto), QStringList());
    window->hide();
}

TEST_F(AudioLineCtrlTest, cardsStandInListOrderEvery348AndKeepTheirIdentity)
{
    load({ "A", "B", "C" });
    ASSERT_EQ(carded(), QStringList({ "slide-music-A-3", "slide-music-B-3", "slide-music-C-3" }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(card(i)->pos(), QPoint(20 + 348 * i, 20));
    // Holds when the strip is at least 348 x 3 + 20 = 1064 wide. It may be wider, because it also
    // fills the window.
    EXPECT_EQ(strip()->width(), std::max(348 * 3 + 20, strip()->width()));
    // The pointer is kept to show after the move that the same card object was used again and not
    // a new one built for the clip.
    AudioEditItemView *b = card(1);
    clickCard(1);
    music.moveItemAt(1, 0);
    EXPECT_EQ(card(0), b); // reused, with its selection
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(card(0)->pos(), QPoint(20, 20));
    // Each card shows its clip: name, whole length, trims, fades.
    EXPECT_EQ(b->nameLabel()->text(), "slide-music-B-3");
    EXPECT_EQ(b->progressLabel()->text(), "00:00/00:03");
    EXPECT_NEAR(b->audioTrimView()->duration(), 3.0 * sec, 0.05 * sec);
    EXPECT_DOUBLE_EQ(b->audioTrimView()->trimRight(), double(b->vcmovie()->trimStop()));
}

TEST_F(AudioLineCtrlTest, movesFollowTheirIndicesAndCardDragsTheirGap)
{
    const struct
    {
        const char *name;
        int source, target;
        QStringList order;
    } moves[] = {
        { "first to last", 0, 2, { "B", "C", "A" } },
        { "last to first", 2, 0, { "C", "A", "B" } },
        { "target equal to the count does nothing", 0, 3, { "A", "B", "C" } },
        { "negative target does nothing", 1, -1, { "A", "B", "C" } },
        { "negative source does nothing", -1, 1, { "A", "B", "C" } },
        { "same index only rebuilds", 1, 1, { "A", "B", "C" } },
    };
    for (const auto &c : moves) {
        SCOPED_TRACE(c.name);
        load({ "A", "B", "C" });
        // The target is the index the clip has after the move, so it must be from 0 to 2 for three
        // clips; 3 and -1 are turned down.
        music.moveItemAt(c.source, c.target);
        QStringList expected;
        for (const QString &tag : c.order)
            expected << QStringLiteral("slide-music-%1-3").arg(tag);
        EXPECT_EQ(listed(), expected);
        EXPECT_EQ(carded(), expected);
    }
    // A drag names a gap, counted before the card is taken out. Card 1 dropped at gap 3 therefore
    // ends at index 2, and gaps 1 and 2, on either side of that card, leave the order as it is.
    // Gap i is at x 10 + 348 x i.
    const struct
    {
        const char *name;
        int card;
        std::optional<double> movedTo;
        QStringList order;
    } drags[] = {
        { "second into the gap after the third", 1, 10 + 348 * 3, { "A", "C", "B" } },
        { "second into the gap just after itself", 1, 10 + 348 * 2, { "A", "B", "C" } },
        { "second into the gap just before itself", 1, 10 + 348 * 1, { "A", "B", "C" } },
        { "third to the front", 2, 12, { "C", "A", "B" } },
        { "no movement callback moves nothing", 1, std::nullopt, { "A", "B", "C" } },
    };
    for (const auto &c : drags) {
        SCOPED_TRACE(c.name);
        load({ "A", "B", "C" });
        // draggingSessionBegan is given no card, so the click before it is what picks the one to
        // drag.
        clickCard(c.card);
        strip()->draggingSessionBegan();
        // The start of a drag clears the gap of an earlier one. Otherwise a drag that ends without
        // a movement would use that old gap and move the card.
        EXPECT_EQ(strip()->insertPos(), -1);
        EXPECT_TRUE(strip()->dragItem());
        if (c.movedTo)
            strip()->draggingSessionMovedTo(*c.movedTo);
        strip()->draggingSessionEnded();
        EXPECT_FALSE(strip()->dragItem());
        QStringList expected;
        for (const QString &tag : c.order)
            expected << QStringLiteral("slide-music-%1-3").arg(tag);
        EXPECT_EQ(listed(), expected);
    }
}

TEST_F(AudioLineCtrlTest, theStripsArrowsSelectTheNeighbourAndCtrlArrowsMoveTheCard)
{
    const struct
    {
        const char *name;
        int clicked;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The index of the selected card after the key. With Control it is the moved card's new
        // place, so the selection travels with it.
        int selected;
        QStringList order;
    } cases[] = {
        { "Right selects the next", 0, Qt::Key_Right, Qt::NoModifier, 1, { "A", "B", "C" } },
        { "Left selects the previous", 2, Qt::Key_Left, Qt::NoModifier, 1, { "A", "B", "C" } },
        { "Left at the first stays", 0, Qt::Key_Left, Qt::NoModifier, 0, { "A", "B", "C" } },
        { "End selects the last", 0, Qt::Key_End, Qt::NoModifier, 2, { "A", "B", "C" } },
        { "Ctrl+Right moves it on", 0, Qt::Key_Right, Qt::ControlModifier, 1, { "B", "A", "C" } },
        { "Ctrl+Left moves it back", 2, Qt::Key_Left, Qt::ControlModifier, 1, { "A", "C", "B" } },
        { "Ctrl+Right at the last stays", 2, Qt::Key_Right, Qt::ControlModifier, 2,
            { "A", "B", "C" } },
    };
    music.window()->show();
    ASSERT_TRUE(activate(music.window()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load({ "A", "B", "C" });
        clickCard(c.clicked);
        ASSERT_EQ(QApplication::focusWidget(), strip()) << "a click gives the strip the focus";
        // Fetched before the key, because afterwards the same index may belong to another card.
        AudioEditItemView *moved = card(c.clicked);
        QTest::keyClick(strip(), c.key, c.modifiers);
        QStringList expected;
        for (const QString &tag : c.order)
            expected << QStringLiteral("slide-music-%1-3").arg(tag);
        EXPECT_EQ(listed(), expected);
        EXPECT_EQ(carded(), expected);
        EXPECT_EQ(strip()->selectedAudioItemView(), card(c.selected));
        if (c.modifiers & Qt::ControlModifier) {
            EXPECT_EQ(strip()->selectedAudioItemView(), moved) << "the moved card stays selected";
        }
        for (int i = 0; i < 3; ++i) {
            // Asks for what a screen reader would get: a list item named by its file, with the
            // selected state on the chosen card and on no other.
            QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(card(i));
            ASSERT_TRUE(tile);
            EXPECT_EQ(tile->role(), QAccessible::ListItem);
            EXPECT_EQ(tile->text(QAccessible::Name), expected[i]) << "named by its file";
            EXPECT_EQ(bool(tile->state().selected), i == c.selected);
        }
    }
    // Space plays the selected card and pauses it again.
    clickCard(1);
    QTest::keyClick(strip(), Qt::Key_Space);
    // The loaded clip is compared too, so playing some other card would not pass.
    EXPECT_EQ(music.audioPlayer()->vcMovie(), card(1)->vcmovie());
    EXPECT_TRUE(music.audioPlayer()->isPlay());
    QTest::keyClick(strip(), Qt::Key_Space);
    EXPECT_FALSE(music.audioPlayer()->isPlay());
    music.window()->hide();
}

TEST_F(AudioLineCtrlTest, droppedFilesGoInAtTheGapAndRefusedOnesAreSkipped)
{
    const struct
    {
        const char *name;
        // 12 is nearest to gap 0 at x 10 and 360 to gap 1 at 358. -400 is too far left for a gap
        // and, like a drop without a movement, puts the files at the end.
        std::optional<double> x;
        QStringList order;
    } cases[] = {
        { "before the first card, in the dropped order", 12, { "D", "E", "A", "B" } },
        { "between the cards", 360, { "A", "D", "E", "B" } },
        { "no insertion point computed appends", std::nullopt, { "A", "B", "D", "E" } },
        { "far left of the strip appends", -400, { "A", "B", "D", "E" } },
    };
    // The refused files lie between D and E in the drop, so the two accepted ones must still come
    // out side by side and in order.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load({ "A", "B" });
        // A text file and a clip of 0.2 s are refused.
        dropFiles({ clip("D", 3), textFile(), clip("short", 0.2), clip("E", 3) }, c.x);
        QStringList expected;
        for (const QString &tag : c.order)
            expected << QStringLiteral("slide-music-%1-3").arg(tag);
        EXPECT_EQ(listed(), expected);
        EXPECT_EQ(carded(), expected);
    }
    // Half a second is long enough: the slideshow plays no shorter music.
    load({});
    dropFiles({ clip("long-enough", 0.5) }, std::nullopt);
    EXPECT_EQ(listed(), QStringList({ "slide-music-long-enough-0.5" }));
}

TEST_F(AudioLineCtrlTest, theAddPanelAppendsTheAcceptedFilesInItsOrder)
{
    load({ "A" });
    const QString folder = TestSupport::freshFolder(QStringLiteral("slide-music-add"));
    // Copies under short names, so the items added here are called one and two and cannot be
    // mistaken for the clip already listed.
    for (const QString &name : { QStringLiteral("one.wav"), QStringLiteral("two.wav") })
        ASSERT_TRUE(QFile::copy(clip("A", 3), QDir(folder).filePath(name)));
    QFile text(QDir(folder).filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no sound");
    text.close();
    music.window()->show();
    // The panel opens without blocking, so click returns and the test can look for the panel among
    // the window's children.
    music.addButton()->click();
    auto *panel = music.window()->findChild<QFileDialog *>();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Add Audio");
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    ASSERT_TRUE(QFile::copy(ImportInputs::shortSound(), QDir(folder).filePath("short.wav")));
    panel->setDirectory(folder);
    // Several names go into the panel's name field in quotes. Their order, two before one, is the
    // order expected in the list.
    panel->selectFile(QStringLiteral("\"two.wav\" \"notes.txt\" \"short.wav\" \"one.wav\""));
    // accept is protected in QFileDialog but public in QDialog. The cast makes the call possible,
    // and as accept is virtual the file dialog's own version still runs.
    static_cast<QDialog *>(panel)->accept();
    waitImports();
    // The new clips follow A in the order of selection, and the two refused files leave no gap
    // between them.
    EXPECT_EQ(listed(), QStringList({ "slide-music-A-3", "two", "one" }));
    EXPECT_EQ(carded(), listed());
    // The files left out are named once, on the music window: a 0.3 s sound would never play.
    QMessageBox *box = ImportInputs::shownMessage();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), music.window());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // One message covers all refused files, a line for each with its reason, in the order they
    // were chosen.
    EXPECT_EQ(box->informativeText(),
        QStringLiteral("“notes.txt”: not a media file\n“short.wav”: shorter than 0.5 s"));
    box->done(0);
    music.window()->hide();
}

TEST_F(AudioLineCtrlTest, deleteRemovesTheSelectedClipAndStopsItOnlyWhenItPlays)
{
    load({ "A", "B", "C" });
    music.window()->show();
    // Nothing selected: nothing deleted.
    QTest::mouseClick(strip(), Qt::LeftButton, {}, QPoint(5, 5));
    // The click at 5, 5 misses the first card, which begins at 20, 20, so Delete finds no
    // selection to act on.
    QTest::keyClick(strip(), Qt::Key_Delete);
    EXPECT_EQ(listed().size(), 3);

    // B plays; deleting C leaves it playing.
    card(1)->playButton()->click();
    ASSERT_EQ(music.audioPlayer()->vcMovie(), card(1)->vcmovie());
    EXPECT_TRUE(music.audioPlayer()->isPlay());
    // Selecting C does not load it: B stays in the player, which is what the next checks depend
    // on.
    clickCard(2);
    QTest::keyClick(strip(), Qt::Key_Delete);
    EXPECT_EQ(listed(), QStringList({ "slide-music-A-3", "slide-music-B-3" }));
    EXPECT_TRUE(music.audioPlayer()->isPlay());
    // A deletion leaves nothing selected, so a second Delete would not run on to the next clip.
    // This is why B has to be clicked before it can be deleted.
    EXPECT_FALSE(strip()->selectedAudioItemView());

    // Deleting B, which plays, stops the player and empties it.
    clickCard(1);
    QTest::keyClick(strip(), Qt::Key_Backspace);
    EXPECT_EQ(listed(), QStringList({ "slide-music-A-3" }));
    EXPECT_FALSE(music.audioPlayer()->isPlay());
    // The player must let go of the clip as well as stop, since its card and its list entry are
    // gone.
    EXPECT_FALSE(music.audioPlayer()->vcMovie());
    EXPECT_FALSE(music.currentPlayView());
    music.window()->hide();
}

TEST_F(AudioLineCtrlTest, cardsWriteTrimsAndFadesIntoTheirClipAndPlayOneAtATime)
{
    load({ "A", "B" });
    music.window()->show();
    AudioEditItemView *a = card(0);
    AudioEditItemView *b = card(1);
    const auto clipA = a->vcmovie();
    // A handle dragged on the card's bar trims the clip and loads it into the player.
    EditPlayerProgressView *bar = a->audioTrimView();
    const QRectF r = bar->progressRect();
    const QPointF grab = bar->trimButtonRect(true).center();
    press(bar, grab);
    // A third of the 3 s clip is 1 s. The stop handle stays where it was, at 3 s.
    const QPointF to(r.left() + r.width() / 3, grab.y());
    dragTo(bar, to);
    release(bar, to);
    EXPECT_NEAR(double(clipA->trimStart()), 1.0 * sec, 0.02 * sec);
    EXPECT_NEAR(double(clipA->trimStop()), 3.0 * sec, 0.02 * sec);
    EXPECT_EQ(music.getPlayerForItem(a->audioItem()), music.audioPlayer());
    EXPECT_EQ(music.currentPlayView(), a);
    // Moving a handle also seeks, so the playhead stands at the new start.
    EXPECT_NEAR(double(music.audioPlayer()->currentTime()), 1.0 * sec, 0.05 * sec);
    // The stop handle past the end stops at the clip's end.
    const QPointF end = bar->trimButtonRect(false).center();
    press(bar, end);
    dragTo(bar, { r.right() + 50, end.y() });
    release(bar, { r.right() + 50, end.y() });
    // Compared with the bar's own duration and not with 3 s, because the length read from the file
    // need not be exactly the length asked for.
    EXPECT_NEAR(double(clipA->trimStop()), bar->duration(), 1);

    // Fade menus: item i is i seconds, straight into the clip.
    a->fadeInButton()->setCurrentIndex(3);
    a->fadeOutButton()->setCurrentIndex(10);
    EXPECT_EQ(clipA->fadeIn(), 3 * sec);
    // A fade of 10 s is stored as chosen, although the clip lasts only 3 s.
    EXPECT_EQ(clipA->fadeOut(), 10 * sec);

    // Play, then Preview while playing switches without pausing, Play again switches back,
    // and Play once more pauses.
    a->playButton()->click();
    EXPECT_TRUE(a->isButtonPlay());
    EXPECT_EQ(shown(a->playButton()), "Pause audio-edit-pause");
    // Play and Preview are two modes of one playback. The button of the other mode switches over,
    // and only the button of the running mode pauses.
    a->previewButton()->click();
    EXPECT_TRUE(a->isButtonPreview());
    EXPECT_EQ(shown(a->previewButton()), "Pause Preview audio-edit-preview-pause");
    // Only the running mode's button shows Pause, so switching must also set the other one back.
    EXPECT_EQ(shown(a->playButton()), "Play audio-edit-play");
    EXPECT_TRUE(music.audioPlayer()->isPlay());
    a->playButton()->click();
    EXPECT_TRUE(a->isButtonPlay());
    a->playButton()->click();
    EXPECT_FALSE(music.audioPlayer()->isPlay());
    EXPECT_EQ(shown(a->playButton()), "Play audio-edit-play");

    // A click on another card's bar loads that clip, paused, at the clicked time; the first
    // card shows no playback.
    a->playButton()->click();
    EditPlayerProgressView *barB = b->audioTrimView();
    const QRectF rb = barB->progressRect();
    const QPointF half(rb.left() + rb.width() / 2, rb.center().y());
    press(barB, half);
    release(barB, half);
    EXPECT_EQ(music.currentPlayView(), b);
    EXPECT_FALSE(music.audioPlayer()->isPlay());
    EXPECT_NEAR(double(music.audioPlayer()->currentTime()), 1.5 * sec, 0.05 * sec);
    // The shared player now holds B's clip, so card A has to put its playhead back to 0 and both
    // its buttons out of Pause. Otherwise it would go on showing a playback that is no longer its
    // own.
    EXPECT_EQ(a->audioTrimView()->currentTime(), 0);
    EXPECT_EQ(shown(a->playButton()), "Play audio-edit-play");
    EXPECT_EQ(shown(a->previewButton()), "Preview audio-edit-preview");
    music.window()->hide();
}

TEST_F(AudioLineCtrlTest, clipsOfAnOpenedProjectAreOpenedOffTheGuiThread)
{
    // As a project gives them: a path and a clip with its trims but no decoded movie yet.
    auto opened = std::make_shared<MediaItem>();
    opened->setPath(clip("opened", 4));
    opened->setName(QStringLiteral("opened"));
    auto stored = std::make_shared<VCMovie>();
    // The trims lie inside the 4 s clip, 1 s from either end, so trims reset to the whole length
    // would be noticed.
    stored->setTrimStart(1 * sec);
    stored->setTrimStop(3 * sec);
    opened->setVcmovie(stored);
    music.loadViewWithItems({ opened });
    AudioEditItemView *only = card(0);
    ASSERT_TRUE(only);
    // The card exists at once, but its bar learns the length only when the file has been opened,
    // so the test waits for the duration to pass 3.9 of the 4 s.
    EXPECT_TRUE(eventually(
        [&] { return only->audioTrimView()->duration() > 3.9 * sec; }, Between::ProcessEvents));
    EXPECT_EQ(only->vcmovie(), stored); // the same clip, its trims kept
    EXPECT_DOUBLE_EQ(only->audioTrimView()->trimLeft(), 1.0 * sec);
    EXPECT_TRUE(only->playButton()->isEnabled());
}

TEST_F(AudioLineCtrlTest, everyControlHasAName)
{
    // A card has to be loaded, so that its own buttons, menus and trim bar are among the controls
    // checked.
    load({ "A" });
    music.window()->show();
    EXPECT_TRUE(unnamedControls(*music.window()).isEmpty())
        << qPrintable(unnamedControls(*music.window()).join(", "));
    music.window()->hide();
}

// The editor's Music button: the window opens application-modal over the editor, and what
// it holds when it closes, by Done or by the close button alike, becomes the slideshow's.
class SlideshowMusicFromTheEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(1100, 850);
        window.show();
        editor = RenderEditWndCtrl::makeImageEditController(&window, [] {});
    }
    // Opens the editor on the slideshow, opens the music window from it, runs body there and then
    // close. The calls are nested because the music window has to be gone before Done is pressed
    // in the editor. A test looks at the slideshow after this returns, when both have handed back
    // their contents.
    void inMusicWindow(const std::shared_ptr<RenderItem> &slideshow,
        const std::function<void(AudioLineCtrl &)> &body,
        const std::function<void(QDialog &)> &close)
    {
        whileOpenRun(
            editor.get(), [&] { editor->startEditting(slideshow); },
            [&] {
                // Taken only once the editor is open on the slideshow.
                AudioLineCtrl &music = *editor->audioLineCtrl();
                whileOpenRun(
                    editor.get(), [&] { editor->musicButton()->click(); },
                    [&] {
                        EXPECT_TRUE(music.window()->isVisible());
                        // The music window must be the active modal one, so the editor below takes
                        // no input while body runs.
                        EXPECT_EQ(QApplication::activeModalWidget(), music.window());
                        body(music);
                    },
                    [&] { close(*music.window()); });
            },
            [&] {
                editor->doneButton()->click();
                // These slideshows have no photos: Done asks, and the test removes them.
                ImportInputs::answerEmptySlideshowQuestion(
                    *editor, QStringLiteral("Remove Slideshow"));
            });
    }
    QMainWindow window;
    std::shared_ptr<RenderEditWndCtrl> editor;
};

TEST_F(SlideshowMusicFromTheEditor, theEditedListReachesTheSlideshowHoweverTheWindowCloses)
{
    const struct
    {
        const char *name;
        std::function<void(QDialog &)> close;
    } ways[] = {
        { "Done", [this](QDialog &) { editor->audioLineCtrl()->doneButton()->click(); } },
        { "the close button", [](QDialog &dialog) { dialog.close(); } },
        { "Escape", [](QDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); } },
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        // A new slideshow for each way of closing, so the list written by one cannot pass for the
        // result of the next.
        auto slideshow = std::make_shared<RenderItem>();
        const auto first = item("first");
        const auto second = item("second");
        slideshow->setAudioItems({ first, second });
        inMusicWindow(
            slideshow,
            [&](AudioLineCtrl &music) {
                EXPECT_EQ(names(music.getAudioItems()),
                    QStringList({ "slide-music-first-3", "slide-music-second-3" }));
                // Swaps the two clips, so the expected order is second, first and then the added
                // third.
                music.moveItemAt(1, 0);
                // -1 stands for no gap, so the file goes to the end.
                music.dragAudioPaths({ clip("third", 3) }, -1);
                // The wait has to come before the next line: the third card is there only after
                // its file is imported, and value(2) would be null until then.
                EXPECT_TRUE(eventually(
                    [&] { return music.pendingImports() == 0; }, Between::ProcessEvents));
                music.audioEditView()->cards().value(2)->fadeInButton()->setCurrentIndex(2);
                // Leaves a clip playing, so that closing the window has something to stop.
                music.audioEditView()->cards().value(0)->playButton()->click();
            },
            way.close);
        const auto items = slideshow->audioItems();
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0], second); // the slideshow's own objects, not copies
        EXPECT_EQ(items[1], first);
        EXPECT_EQ(items[2]->itemName(), "slide-music-third-3");
        // The fade set on the third card arrives with the item, since cards write into the clip
        // itself.
        EXPECT_EQ(items[2]->vcmovie()->fadeIn(), 2 * sec);
        // Closing stops and empties the player.
        EXPECT_FALSE(editor->audioLineCtrl()->audioPlayer()->vcMovie());
        // The music the slideshow plays for 8 s: the three clips in the new order.
        const auto segments = MediaItem::getVcMovies(items, 8 * sec);
        ASSERT_EQ(segments.size(), 3u);
        // The segments have trims of their own, so they are matched to the clips by the movie both
        // refer to.
        EXPECT_EQ(segments[0]->ffmovie(), second->vcmovie()->ffmovie());
        EXPECT_EQ(segments[1]->ffmovie(), first->vcmovie()->ffmovie());
        // The first two clips fill 3 + 3 = 6 of the 8 s, so the third is cut from 3 s to the 2 s
        // that are left.
        EXPECT_NEAR(double(segments[2]->trimStop() - segments[2]->trimStart()), 2.0 * sec, 1000);
    }
}

TEST_F(SlideshowMusicFromTheEditor, closingWithoutChangesWritesTheSameListBack)
{
    auto slideshow = std::make_shared<RenderItem>();
    const auto only = item("only");
    slideshow->setAudioItems({ only });
    inMusicWindow(
        slideshow, [](AudioLineCtrl &) {},
        [this](QDialog &) { editor->audioLineCtrl()->doneButton()->click(); });
    ASSERT_EQ(slideshow->audioItems().size(), 1u);
    // Compares pointers, so writing back an equal copy would fail.
    EXPECT_EQ(slideshow->audioItems()[0], only);
}

// Saves a picture of the window for people to look at and compares nothing itself.
TEST_F(SlideshowMusicFromTheEditor, screenshot)
{
    auto slideshow = std::make_shared<RenderItem>();
    slideshow->setAudioItems({ item("first"), item("second", 4) });
    inMusicWindow(
        slideshow,
        [](AudioLineCtrl &music) {
            music.audioEditView()->cards().value(0)->audioTrimView()->setTrimLeft(0.8 * sec);
            // The second card begins at x 20 + 348 = 368 and y 20, so this point lies on it and
            // the picture shows a selected card beside an unselected one.
            QTest::mouseClick(music.audioEditView(), Qt::LeftButton, {}, QPoint(380, 40));
            const QString folder = QStringLiteral(VELMORA_TEST_BUILD_DIR "/screenshots");
            // The folder has to exist, as saving a picture does not create it.
            QDir().mkpath(folder);
            music.window()->grab().save(folder + QStringLiteral("/slideshow-music-window.png"));
        },
        [this](QDialog &) { editor->audioLineCtrl()->doneButton()->click(); });
}

} // namespace
