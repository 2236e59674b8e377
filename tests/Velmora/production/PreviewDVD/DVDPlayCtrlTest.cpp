#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/ExcerptFrameSource.h>
#include <AppExtention/Convert/MediaData.h>
#include <production/DVDPlayer.h>
#include <production/PreviewDVD/DVDPlayCtrl.h>
#include <production/PreviewDVD/PreviewDVDBackView.h>
#include <production/PreviewDVD/PreviewDVDPictures.h>
#include <production/PreviewDVD/PreviewDVDProgressView.h>
#include <production/PreviewDVD/PreviewDisplayView.h>
#include <production/PreviewDVD/ProgressBackView.h>

#include "TestSupport.h"
#include "support/AccessibleNames.h"
#include "support/PreviewDiscFixtures.h"
#include "support/ProjectFixtures.h"

#include <graphics/GraphicsContext.h>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace PreviewDiscFixtures;

// The preview window on the test's clock: its player's timer stopped, ticks run by the test.
struct Window : DVDPlayCtrl
{
    int frames = 0; // frames handed to the window

    Window() { player()->timer()->stop(); }
    void imageDidFlushInPlayer(LMMoviePlayer *player) override
    {
        ++frames;
        DVDPlayCtrl::imageDidFlushInPlayer(player);
    }
    // One tick, and the frame it asked for (decoded or drawn off the main thread) and a
    // page's highlight picture once they have arrived.
    void tick()
    {
        // The highlight's arrival redraws too: it comes first, so that what follows is the
        // frame.
        EXPECT_TRUE(highlightArrives(*player()));
        const int before = frames;
        player()->timerUpdateImageMethod(player()->timer());
        EXPECT_TRUE(TestSupport::eventually(
            [&] { return frames > before; }, TestSupport::Between::ProcessEvents));
        QApplication::processEvents();
    }
    // Starts the disc and runs its first tick, as the press and the timer do.
    void start(const std::shared_ptr<DVDLibrary> &disc)
    {
        playDVD(disc);
        player()->timerUpdateImageMethod(player()->timer());
    }
    // Shows the disc and draws its first frame.
    void open(const std::shared_ptr<DVDLibrary> &disc)
    {
        playDVD(disc);
        tick();
    }
};

// A title of one clip, with the clip's thumbnail when one is given. The caller holds it: an
// item's link to its title does not own it.
std::shared_ptr<DVDTitleData> titleOfClip(const QImage &thumbnail = {})
{
    auto clip = std::make_shared<MediaData>();
    clip->setPreviewImage(thumbnail);
    auto title = std::make_shared<DVDTitleData>();
    title->addMediaData(clip);
    return title;
}

// A mouse event at a Qt position (y down) of the widget.
void sendMouse(QWidget *widget, QEvent::Type type, const QPointF &position,
    Qt::MouseButtons buttons = Qt::LeftButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(
        type, position, widget->mapToGlobal(position), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(DVDPlayCtrl, TimesAreRoundedToWholeSeconds)
{
    const struct
    {
        double seconds;
        const char *shown;
    } cases[] = {
        { 0, "00:00:00" },
        { 0.49, "00:00:00" },
        { 0.5, "00:00:01" },
        { 59.4, "00:00:59" },
        { 59.5, "00:01:00" },
        { 3599.4, "00:59:59" },
        { 3599.5, "01:00:00" },
        { 3600, "01:00:00" },
        { 3661, "01:01:01" },
        { 99 * 3600 + 59 * 60 + 59, "99:59:59" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(DVDPlayCtrl::timeStrFromFFTime(int64_t(c.seconds * s)), QString(c.shown));
    }
}

// A moving excerpt that takes 400 ms a frame, as a long video seeked far does, and notes
// the threads it is drawn on.
class SlowExcerpt : public ExcerptFrameSource
{
public:
    int64_t duration() const override { return 10 * s; }
    Platform::CIImage ciImageAtTime(int64_t) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        std::lock_guard lock(m_mutex);
        m_threads.insert(std::this_thread::get_id());
        return Platform::CIImage::fromQImage(MenuFixtures::filled(Qt::green, 64, 36));
    }
    std::set<std::thread::id> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    std::set<std::thread::id> m_threads;
};

// Each drawing of a page's background waits here until the test opens the gate; one that
// has waited 5 s gives up and notes it, so that a call waiting on a drawing fails the test
// rather than hanging it.
class DrawingGate
{
public:
    void pass()
    {
        std::unique_lock lock(m_mutex);
        if (!m_opened.wait_for(lock, std::chrono::seconds(5), [this] { return m_open; }))
            m_gaveUp = true;
        ++m_passed;
    }
    void setOpen(bool open)
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = open;
        }
        m_opened.notify_all();
    }
    // Whether a drawing has waited at the closed gate until it gave up.
    bool gaveUp() const { return m_gaveUp; }
    int passed() const { return m_passed; }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    std::atomic<bool> m_gaveUp { false };
    std::atomic<int> m_passed { 0 };
};

// An animated background of one colour whose drawings, its copies' too, pass the gate.
class GatedBackground : public MenuFixtures::SolidDrawer
{
public:
    explicit GatedBackground(std::shared_ptr<DrawingGate> gate)
        : SolidDrawer(Qt::darkBlue)
        , m_gate(std::move(gate))
    {
    }
    using SolidDrawer::drawInRect;
    void drawInRect(const QRectF &rect, DVDTime time) override
    {
        m_gate->pass();
        SolidDrawer::drawInRect(rect, time);
    }
    std::shared_ptr<DLCustomDrawer> copyForDrawing() const override
    {
        return std::make_shared<GatedBackground>(m_gate);
    }

private:
    const std::shared_ptr<DrawingGate> m_gate;
};

TEST(DVDPlayCtrl, TheStartReturnsAtOnceAndTheMenuIsDrawnOffTheMainThread)
{
    const ProjectAspect project(1);
    const auto excerpt = std::make_shared<SlowExcerpt>();
    DVDPageItem::setExcerptMaker([excerpt](const DVDPageItem &) { return excerpt; });
    {
        Disc disc;
        // The first button shows a moving excerpt of its clip; the page's drawings are held
        // at the gate until the test lets them go.
        const auto title = titleOfClip();
        disc.toFirst->setMedia(title);
        const auto gate = std::make_shared<DrawingGate>();
        disc.main->setMenu_drawer(std::make_shared<GatedBackground>(gate));
        disc.main->setUse_menu_drawer(true);
        Window window;
        DVDPlayer &player = *window.player();

        // The start and its first tick, as the press and the timer run them, return while
        // the menu's drawing is held.
        window.start(disc.library);
        EXPECT_FALSE(gate->gaveUp()) << "the start waited on the menu's drawing";
        EXPECT_TRUE(window.isVisible());
        // Neither the frame nor the highlight picture has come yet: both are made elsewhere.
        EXPECT_FALSE(player.movie_image());
        EXPECT_TRUE(player.dvd_highlight_image().isNull());
        EXPECT_EQ(player.highlightedItem(), disc.toFirst);

        // Both arrive through the main thread's events, and the window redraws with them.
        const int before = window.frames;
        gate->setOpen(true);
        EXPECT_TRUE(TestSupport::eventually(
            [&] {
                return player.movie_image() && !player.dvd_highlight_image().isNull()
                    && window.frames >= before + 2;
            },
            TestSupport::Between::ProcessEvents));
        // The excerpt decodes on a thread of its own, after the first picture has come.
        EXPECT_TRUE(TestSupport::eventually([&] { return !excerpt->threads().empty(); }));
        EXPECT_FALSE(excerpt->threads().count(std::this_thread::get_id()));
        EXPECT_FALSE(player.getDVDHighlightImage().isNull());

        // A jump while a drawing is held under way does not wait for it either, nor does
        // closing.
        gate->setOpen(false);
        const int drawn = gate->passed();
        player.timerUpdateImageMethod(player.timer());
        window.showDVDMenu();
        player.timerUpdateImageMethod(player.timer());
        EXPECT_EQ(gate->passed(), drawn) << "the jump waited on the menu's drawing";
        window.closeDVD();
        EXPECT_EQ(gate->passed(), drawn) << "closing waited on the menu's drawing";
        gate->setOpen(true);
    }
    DVDPageItem::setExcerptMaker(nullptr);
}

// A moving excerpt whose decoder is held back until the test lets it go, as a 1080p or
// long-GOP clip started deep inside is on a busy machine; then it shows one colour.
class HeldExcerpt : public ExcerptFrameSource
{
public:
    explicit HeldExcerpt(const QColor &colour)
        : m_frame(Platform::CIImage::fromQImage(MenuFixtures::filled(colour, 64, 36)))
    {
    }
    int64_t duration() const override { return 10 * s; }
    Platform::CIImage ciImageAtTime(int64_t) override
    {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_free; });
        return m_frame;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_free = true;
        }
        m_released.notify_all();
    }

private:
    const Platform::CIImage m_frame;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_free = false;
};

// The excerpts of the disc's first two buttons, let go (and the maker put back) at the end.
struct TwoExcerpts
{
    std::shared_ptr<HeldExcerpt> first = std::make_shared<HeldExcerpt>(Qt::blue);
    std::shared_ptr<HeldExcerpt> third = std::make_shared<HeldExcerpt>(Qt::green);

    explicit TwoExcerpts(const Disc &disc)
    {
        first->release();
        DVDPageItem::setExcerptMaker(
            [first = first, third = third, toThird = disc.toThird.get()](
                const DVDPageItem &item) -> std::shared_ptr<ExcerptFrameSource> {
                if (&item == toThird)
                    return third;
                return first;
            });
    }
    ~TwoExcerpts()
    {
        third->release();
        DVDPageItem::setExcerptMaker(nullptr);
    }
};

// The colour shown at the middle of an item's frame (page coordinates, y-up).
QColor shownAt(DVDPlayCtrl &window, const QRectF &frame)
{
    const QImage picture = window.playerView()->grab().toImage();
    const QPointF middle = Platform::GraphicsContext::flippedRect(frame, 480).center();
    return picture.pixelColor(middle.toPoint());
}

bool near(const QColor &shown, const QColor &wanted)
{
    return std::abs(shown.red() - wanted.red()) < 40
        && std::abs(shown.green() - wanted.green()) < 40
        && std::abs(shown.blue() - wanted.blue()) < 40;
}

// Ticks the window until the item shows the colour, or 10 s have passed.
bool comesToShow(Window &window, const QRectF &frame, const QColor &colour)
{
    return TestSupport::eventually(
        [&] {
            window.player()->timerUpdateImageMethod(window.player()->timer());
            QApplication::processEvents();
            return near(shownAt(window, frame), colour);
        },
        TestSupport::Between::ProcessEvents);
}

TEST(DVDPlayCtrl, TheFirstPictureWaitsOnNoButtonsDecoderAndAButtonMovesOnceItDecodes)
{
    const ProjectAspect project(1);
    Disc disc;
    TwoExcerpts excerpts(disc);
    // Both buttons show moving excerpts of clips whose thumbnails the project holds: red for
    // the held one.
    const auto first = titleOfClip(MenuFixtures::filled(Qt::yellow, 160, 90));
    const auto third = titleOfClip(MenuFixtures::filled(Qt::red, 160, 90));
    disc.toFirst->setMedia(first);
    disc.toThird->setMedia(third);
    Window window;
    DVDPlayer &player = *window.player();

    // The third button's decoder is held until the test lets it go, so a picture that
    // comes at all has not waited on it.
    window.start(disc.library);
    EXPECT_TRUE(TestSupport::eventually(
        [&] { return player.movie_image() != nullptr; }, TestSupport::Between::ProcessEvents))
        << "the first picture waited on the held button's decoder";
    QApplication::processEvents();
    // The held button stands as its thumbnail, not as an empty frame; the other one moves.
    // The light goes to the sub page's button, off the two.
    EXPECT_TRUE(near(shownAt(window, disc.toThird->frame()), Qt::red))
        << shownAt(window, disc.toThird->frame()).name().toStdString();
    player.moveAtPoint(middleOf(disc.toSub->frame()));
    EXPECT_TRUE(comesToShow(window, disc.toFirst->frame(), Qt::blue));
    EXPECT_TRUE(near(shownAt(window, disc.toThird->frame()), Qt::red));

    // Let go, the held button turns into its moving frames.
    excerpts.third->release();
    EXPECT_TRUE(comesToShow(window, disc.toThird->frame(), Qt::green));

    // The menu starting again shows the button's moving frame from its first picture on,
    // not its thumbnail while the excerpt seeks back.
    disc.library->setMenuLoop(true);
    player.seek(player.duration() + 1);
    ASSERT_EQ(player.current_play(), disc.main);
    window.tick();
    EXPECT_TRUE(near(shownAt(window, disc.toThird->frame()), Qt::green))
        << shownAt(window, disc.toThird->frame()).name().toStdString();
    window.closeDVD();
}

TEST(DVDPlayCtrl, TheWindowTakesTheDiscsWidthAndGivesTheMainWindowBack)
{
    const struct
    {
        int aspect;
        int width;
    } cases[] = { { 1, 854 }, { 0, 640 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.aspect);
        const ProjectAspect project(c.aspect);
        Disc disc;
        disc.library->setAspectType(DVDAspectType(c.aspect));
        QWidget main;
        main.show();
        Window window;
        window.setModalWindow(&main);
        window.open(disc.library);
        EXPECT_FALSE(main.isVisible());
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.width(), c.width);
        EXPECT_EQ(window.height(), 480 + DVDPlayCtrl::kStripHeight);
        EXPECT_EQ(window.player()->current_play(), disc.main);
        EXPECT_TRUE(window.player()->isPlay());
        EXPECT_EQ(window.playPauseButtonImage(),
            PreviewDVDPictures::pictureNamed(QStringLiteral("dvd-pause")));

        window.closeButton()->click();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(main.isVisible());
        EXPECT_FALSE(window.modalWindow());
        EXPECT_FALSE(window.player()->dvd());
        EXPECT_FALSE(window.player()->current_play());
        EXPECT_FALSE(window.player()->isPlay());
    }
}

// The controls take no focus, yet a screen reader and a window test reach them by name.
TEST(DVDPlayCtrl, ThePictureAndEveryButtonHaveAnAccessibleName)
{
    Window window;
    const struct
    {
        QWidget *control;
        const char *name;
    } controls[] = {
        { window.playerView(), "Disc picture" },
        { window.menuButton(), "Menu" },
        { window.prevButton(), "Previous chapter" },
        { window.playPauseButton(), "Play or pause" },
        { window.nextButton(), "Next chapter" },
        { window.closeButton(), "Close" },
    };
    for (const auto &c : controls) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_TRUE(accessible) << c.name;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), c.name);
    }
}

TEST(DVDPlayCtrl, TheButtonsDriveThePlayerAndTheLabelsFollowIt)
{
    const ProjectAspect project(1);
    Disc disc;
    Window window;
    window.open(disc.library);
    DVDPlayer &player = *window.player();
    player.clickPoint(middleOf(disc.toThird->frame()));
    ASSERT_EQ(player.current_play(), disc.chapter(3));

    window.nextButton()->click();
    EXPECT_EQ(player.current_play(), disc.chapter(4));
    window.prevButton()->click();
    window.prevButton()->click();
    EXPECT_EQ(player.current_play(), disc.chapter(2));
    window.playPauseButton()->click();
    EXPECT_FALSE(player.isPlay());
    EXPECT_EQ(window.playPauseButtonImage(),
        PreviewDVDPictures::pictureNamed(QStringLiteral("dvd-play")));
    window.playPauseButton()->click();
    EXPECT_TRUE(player.isPlay());

    // Played and left: chapter 2 starts 2 s into the 14 s title, which is the end of chapter
    // 1's clip; the time left never shows below 0, even with a clock past the title's end.
    ASSERT_EQ(player.ffmovie(), disc.chapters[0].movie);
    ASSERT_EQ(player.movieTimeOffset(), 0);
    const struct
    {
        int64_t clock; // of the movie played, at the title's start
        const char *played, *left;
    } times[] = {
        { 2 * s, "00:00:02", "00:00:12" },
        { 3 * s + s / 2, "00:00:04", "00:00:11" }, // 3.5 s: 10.5 s left, both rounded up
        { 14 * s, "00:00:14", "00:00:00" },
        { 20 * s, "00:00:20", "00:00:00" },
    };
    for (const auto &t : times) {
        SCOPED_TRACE(t.played);
        disc.chapters[0].movie->clock = t.clock;
        window.imageDidFlushInPlayer(&player);
        EXPECT_EQ(window.playerPlayTime()->text(), QString(t.played));
        EXPECT_EQ(window.playerLeftTime()->text(), QString(t.left));
    }

    window.menuButton()->click();
    EXPECT_EQ(player.current_play(), disc.main);
    EXPECT_TRUE(window.nextChapterEnable());
    EXPECT_TRUE(window.prevChapterEnable());
}

TEST(PreviewDisplayView, TheMouseReachesThePlayerInsideThePictureOnly)
{
    const ProjectAspect project(1);
    Disc disc;
    // A button along the whole top of the page, where the letterbox bar above the picture
    // would fall if the bars were counted as picture.
    const auto top = itemOf(DVDPageItem::Title, { 0, 400, 854, 80 });
    disc.chapters[1].chapter->setTitles({ top });
    disc.main->setItemArray({ top, disc.toFirst, disc.text });
    Window window;
    window.open(disc.library);
    DVDPlayer &player = *window.player();
    PreviewDisplayView display;
    display.setPlayer(window.player());
    PreviewDisplayView *view = &display;

    view->resize(854, 600); // the 854 x 480 menu leaves bars of 60 above and below
    EXPECT_EQ(view->pictureRect(), QRectF(0, 60, 854, 480));

    // Qt positions, y down: the top bar is y 0 to 60.
    sendMouse(view, QEvent::MouseMove, { 427, 130 }, Qt::NoButton); // over the top button
    EXPECT_EQ(player.dvd_highlight_rect(), top->frame());
    sendMouse(view, QEvent::MouseMove, { 125, 30 }, Qt::NoButton); // in the bar
    EXPECT_EQ(player.dvd_highlight_rect(), top->frame());
    sendMouse(view, QEvent::MouseMove, { 125, 600 - 60 - 390 }, Qt::NoButton);
    EXPECT_EQ(player.dvd_highlight_rect(), disc.toFirst->frame());
    sendMouse(view, QEvent::MouseButtonPress, { 427, 30 }); // in the bar
    sendMouse(view, QEvent::MouseButtonPress, { 427, 590 }); // in the bar below
    EXPECT_EQ(player.current_play(), disc.main);
    sendMouse(view, QEvent::MouseButtonPress, { 200, 600 - 60 - 230 }); // the static text
    EXPECT_EQ(player.current_play(), disc.main);
    sendMouse(view, QEvent::MouseButtonPress, { 427, 70 }); // the top button
    EXPECT_EQ(player.current_play(), disc.chapter(2));

    // The same with bars at the sides.
    player.playMenu();
    window.tick();
    view->resize(1054, 480);
    EXPECT_EQ(view->pictureRect(), QRectF(100, 0, 854, 480));
    sendMouse(view, QEvent::MouseButtonPress, { 50, 40 });
    sendMouse(view, QEvent::MouseButtonPress, { 1004, 40 });
    EXPECT_EQ(player.current_play(), disc.main);
    sendMouse(view, QEvent::MouseButtonPress, { 101, 40 });
    EXPECT_EQ(player.current_play(), disc.chapter(2));
}

// A key press on the view, as from the keyboard.
static void sendKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

TEST(PreviewDisplayView, TheKeysWorkTheMenuAsARemotesDo)
{
    const ProjectAspect project(1);
    Disc disc;
    Window window;
    window.open(disc.library);
    DVDPlayer &player = *window.player();
    PreviewDisplayView *view = window.playerView();
    EXPECT_EQ(view->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(window.focusWidget(), view); // the keys work from the start
    // The buttons in list order: the static text is none.
    const QList<Platform::ObjectPtr> buttons = player.menuButtons();
    ASSERT_GE(buttons.size(), 4);
    EXPECT_EQ(buttons.mid(0, 4),
        (QList<Platform::ObjectPtr> { disc.toFirst, disc.toThird, disc.toSub, disc.play }));
    EXPECT_FALSE(buttons.contains(disc.text));
    const auto frameOf
        = [](const Platform::ObjectPtr &item) { return DVDLibrary::asMenuElement(item)->frame(); };

    // The menu starts with the disc's first button lit; the arrows follow the authored
    // links: toFirst, toThird and toSub above, play and next below.
    EXPECT_EQ(player.highlightedItem(), disc.toFirst);
    const struct
    {
        int key;
        Platform::ObjectPtr lit; // afterwards
    } presses[] = {
        { Qt::Key_Up, disc.toFirst }, // nothing above: it stays
        { Qt::Key_Left, disc.toFirst },
        { Qt::Key_Right, disc.toThird },
        { Qt::Key_Down, disc.next }, // the nearer of the two below
        { Qt::Key_Left, disc.play },
        { Qt::Key_Up, disc.toFirst },
        { Qt::Key_Space, disc.toFirst }, // no remote's key
        { Qt::Key_Home, disc.toFirst },
        { Qt::Key_Right, disc.toThird },
    };
    for (const auto &p : presses) {
        SCOPED_TRACE(p.key);
        sendKey(view, p.key);
        EXPECT_EQ(player.highlightedItem(), p.lit);
        EXPECT_EQ(player.dvd_highlight_rect(), frameOf(p.lit));
        EXPECT_EQ(player.current_play(), disc.main);
    }
    // The mouse lights a button too, and the arrows go on from it.
    player.moveAtPoint(middleOf(disc.toSub->frame()));
    EXPECT_EQ(player.highlightedItem(), disc.toSub);
    sendKey(view, Qt::Key_Left);
    EXPECT_EQ(player.highlightedItem(), disc.toThird);

    // Enter plays the lit button's target, as a click on it does.
    sendKey(view, Qt::Key_Enter);
    EXPECT_EQ(player.current_play(), disc.chapter(3));
    EXPECT_TRUE(player.dvd_highlight_rect().isEmpty());
    // A title has no buttons: the arrows light nothing, Return plays nothing.
    sendKey(view, Qt::Key_Right);
    EXPECT_TRUE(player.menuButtons().isEmpty());
    EXPECT_TRUE(player.dvd_highlight_rect().isEmpty());
    sendKey(view, Qt::Key_Return);
    EXPECT_EQ(player.current_play(), disc.chapter(3));

    // Back to the menu with its button: the button played is lit again, as on the disc.
    window.menuButton()->click();
    EXPECT_EQ(player.current_play(), disc.main);
    EXPECT_EQ(player.highlightedItem(), disc.toThird);
    sendKey(view, Qt::Key_Left);
    EXPECT_EQ(player.highlightedItem(), disc.toFirst);
    sendKey(view, Qt::Key_Return);
    EXPECT_EQ(player.current_play(), disc.chapter(1));
}

// The controls beside the buttons: the seek bar is named, the times are named by what they
// are and give the time they show.
TEST(DVDPlayCtrl, TheSeekBarAndTheTimesAreNamed)
{
    Window window;
    const struct
    {
        QWidget *control;
        const char *name;
        const char *description;
    } controls[] = {
        { window.progressView(), "Seek bar", "" },
        { window.playerPlayTime(), "Time played", "00:00:00" },
        { window.playerLeftTime(), "Time left", "00:00:00" },
    };
    for (const auto &c : controls) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_TRUE(accessible) << c.name;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(accessible->text(QAccessible::Description).toStdString(), c.description);
    }
}

// Every control is reached from the keyboard and named; a click on a button leaves the
// menu's keys with the picture.
TEST(DVDPlayCtrl, TabGoesThroughTheControlsAsTheyStand)
{
    const ProjectAspect project(1);
    Disc disc;
    Window window;
    window.open(disc.library);
    EXPECT_EQ(unnamedControls(window), QStringList());
    QList<QWidget *> order;
    QWidget *at = window.playerView();
    do {
        if (at->focusPolicy() & Qt::TabFocus)
            order << at;
        at = at->nextInFocusChain();
    } while (at != window.playerView() && order.size() < 20);
    EXPECT_EQ(order,
        (QList<QWidget *> { window.playerView(), window.menuButton(), window.prevButton(),
            window.playPauseButton(), window.nextButton(), window.closeButton() }));
    for (QWidget *button : order.mid(1))
        EXPECT_FALSE(button->focusPolicy() & Qt::ClickFocus);
    // A click on a button keeps the focus on the picture.
    window.nextButton()->click();
    EXPECT_EQ(window.focusWidget(), window.playerView());
}

TEST(PreviewDVDProgressView, TheSeekBarFollowsADragStopsAtItsEndsAndIsReadAsASlider)
{
    Disc disc;
    disc.library->setNoMenu(true); // starts with the title
    Window window;
    window.open(disc.library);
    PreviewDVDProgressView *bar = window.progressView();
    DVDPlayer &player = *window.player();
    ASSERT_EQ(player.current_play(), disc.chapter(1));
    const QRectF seek = bar->progressSeekRect();
    EXPECT_EQ(seek, QRectF(6, 0, bar->width() - 12, bar->height()));
    const double y = bar->height() / 2.0;

    const struct
    {
        QEvent::Type type;
        Qt::MouseButtons held;
        double x;
        int64_t time; // afterwards
    } drag[] = {
        { QEvent::MouseButtonPress, Qt::LeftButton, seek.x() + seek.width() / 2, 7 * s },
        { QEvent::MouseMove, Qt::LeftButton, seek.x() + seek.width() / 4, 7 * s / 2 },
        { QEvent::MouseMove, Qt::LeftButton, bar->width() + 200.0, 14 * s }, // past the end
        { QEvent::MouseMove, Qt::LeftButton, -300, 0 }, // past the start
        { QEvent::MouseMove, Qt::LeftButton, seek.x() + seek.width(), 14 * s },
        { QEvent::MouseButtonRelease, Qt::NoButton, seek.x() + seek.width() / 2, 14 * s },
        { QEvent::MouseMove, Qt::NoButton, seek.x() + seek.width() / 2, 14 * s }, // no drag
    };
    for (const auto &d : drag) {
        SCOPED_TRACE(d.x);
        sendMouse(bar, d.type, { d.x, y }, d.held);
        EXPECT_NEAR(double(player.currentTime()), double(d.time), 2);
    }
    EXPECT_NEAR(bar->progress(), 1, 1e-6);

    const struct
    {
        double fraction;
        int64_t time;
    } seeks[] = { { 0.25, 7 * s / 2 }, { -1, 0 }, { std::nan(""), 0 }, { 2, 14 * s } };
    for (const auto &c : seeks) {
        SCOPED_TRACE(c.fraction);
        bar->seekProgress(c.fraction);
        EXPECT_NEAR(double(player.currentTime()), double(c.time), 2);
    }

    // A reader hears the bar as a slider at the played percent and may set it.
    QTest::mouseClick(
        bar, Qt::LeftButton, {}, QPoint(int(seek.x() + seek.width() / 4), bar->height() / 2));
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::Slider);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Seek bar"));
    QAccessibleValueInterface *value = read->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->minimumValue().toDouble(), 0);
    EXPECT_EQ(value->maximumValue().toDouble(), 100);
    EXPECT_NEAR(value->currentValue().toDouble(), 25, 1);
    value->setCurrentValue(50);
    EXPECT_NEAR(double(player.currentTime()), double(7 * s), 2);
    EXPECT_NEAR(value->currentValue().toDouble(), 50, 0.1);

    // Without a player there is nothing to seek or show.
    PreviewDVDProgressView alone;
    alone.seekProgress(0.5);
    EXPECT_EQ(alone.progress(), 0);
}

TEST(PreviewDVDBackView, ItClicksInsideThePictureAndDrawsWithoutHighlight)
{
    const ProjectAspect project(1);
    Disc disc;
    Window window;
    window.open(disc.library);
    auto *back = new PreviewDVDBackView(&window);
    back->setGeometry(0, 0, 854, 600);
    back->show();
    QApplication::processEvents();
    back->clickPoint({ 1, 1 }); // does nothing
    EXPECT_EQ(window.player()->current_play(), disc.main);
    sendMouse(back, QEvent::MouseButtonPress, { 125, 20 }); // in the bar
    EXPECT_EQ(window.player()->current_play(), disc.main);
    sendMouse(back, QEvent::MouseButtonPress, { 125, 600 - 60 - 390 });
    EXPECT_EQ(window.player()->current_play(), disc.chapter(1));
    EXPECT_FALSE(back->grab().toImage().isNull());
    ProgressBackView fixed;
    fixed.resize(700, 60);
    EXPECT_FALSE(fixed.grab().toImage().isNull());
}

TEST(PreviewDVDPictures, EveryNamedPictureIsDrawn)
{
    for (const char *name : { "dvd-play", "dvd-pause", "dvd-previous", "dvd-next", "dvd-menu",
             "TimelineBack", "PlayBtn2", "TimelineBack.png", "PlayBtn2.png", "ChapterImage.png",
             "ChapterImage2.png" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(PreviewDVDPictures::pictureNamed(QLatin1String(name)).isNull());
    }
    EXPECT_EQ(PreviewDVDPictures::pictureNamed(QStringLiteral("TimelineBack.png")),
        PreviewDVDPictures::pictureNamed(QStringLiteral("TimelineBack")));
    EXPECT_TRUE(PreviewDVDPictures::pictureNamed(QStringLiteral("nothing")).isNull());
}

// ----- screenshots for review, into the build folder

// The disc of the screenshots: the test disc with real pictures in its title.
struct PictureDisc : Disc
{
    PictureDisc()
    {
        main->setMenu_drawer(std::make_shared<MenuFixtures::SolidDrawer>(QColor(30, 60, 110)));
        main->setUse_menu_drawer(true);
        DVDTitleVideo::ChapterList list;
        for (const auto &c : chapters) {
            auto clip = VCMovie::movieWithPath(ProjectFixtures::video());
            clip->setTrimStart(0);
            clip->setTrimStop(2 * s);
            c.chapter->setMovies({ clip });
            list.push_back(c.chapter);
        }
        title->setChapters(std::move(list));
    }
};

TEST(DVDPlayCtrl, ScreenshotsForReview)
{
    for (int aspect : { 1, 0 }) {
        SCOPED_TRACE(aspect);
        const ProjectAspect project(aspect);
        PictureDisc disc;
        disc.library->setAspectType(DVDAspectType(aspect));
        Window window;
        window.open(disc.library);
        const double width = aspect ? 854 : 640;
        const QRectF lit = disc.toThird->frame();
        // The menu starts with its first button lit, as the disc's does.
        const QRectF first = window.player()->dvd_highlight_rect();
        EXPECT_FALSE(first.isEmpty());
        const QImage unlit = window.playerView()->grab().toImage();
        window.player()->moveAtPoint({ lit.center().x() / width, lit.center().y() / 480 });
        window.tick();
        QApplication::processEvents();
        const QString suffix = aspect ? QStringLiteral("16x9") : QStringLiteral("4x3");
        const QImage menu = window.grab().toImage();
        ASSERT_FALSE(menu.isNull());
        EXPECT_EQ(menu.width(), int(width));
        EXPECT_TRUE(menu.save(
            TestSupport::buildDir() + QStringLiteral("/DVDPlayCtrl-menu-%1.png").arg(suffix)));
        // The highlight moves: the picture changes over the two buttons alone.
        const QImage picture = window.playerView()->grab().toImage();
        ASSERT_EQ(picture.size(), unlit.size());
        const auto around = [](const QRectF &frame) {
            return Platform::GraphicsContext::flippedRect(frame, 480)
                .adjusted(-3, -3, 3, 3)
                .toAlignedRect();
        };
        const QRect button = around(lit);
        const QRect before = around(first);
        int inside = 0, outside = 0;
        for (int py = 0; py < picture.height(); ++py)
            for (int px = 0; px < picture.width(); ++px)
                if (picture.pixel(px, py) != unlit.pixel(px, py)) {
                    if (button.contains(px, py))
                        ++inside;
                    else if (!before.contains(px, py))
                        ++outside;
                }
        EXPECT_GT(inside, 100);
        EXPECT_EQ(outside, 0);

        window.player()->clickPoint({ lit.center().x() / width, lit.center().y() / 480 });
        window.player()->seek(5 * s); // chapter 3 of 4 of 2 s: part-way
        window.player()->pause();
        window.tick();
        window.imageDidFlushInPlayer(window.player().get());
        QApplication::processEvents();
        const QImage title = window.grab().toImage();
        EXPECT_TRUE(title.save(
            TestSupport::buildDir() + QStringLiteral("/DVDPlayCtrl-title-%1.png").arg(suffix)));
        EXPECT_NEAR(window.progressView()->progress(), 5.0 / 8, 0.01);
        EXPECT_EQ(window.playerPlayTime()->text(), QStringLiteral("00:00:05"));
        EXPECT_EQ(window.playerLeftTime()->text(), QStringLiteral("00:00:03"));
    }
}

} // namespace
