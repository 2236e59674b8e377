#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/MusicData.h>
#include <production/DVDChapterVideo.h>
#include <production/DVDMenuVideo.h>
#include <production/DVDPlayer.h>
#include <production/DVDTitleVideo.h>

#include "support/ClockMovie.h"
#include "support/PreviewDiscFixtures.h"
#include "support/ProductionFixtures.h"
#include "support/ProjectFixtures.h"

#include <disc/DVDLibrary.h>
#include <image/PlayableFrame.h>
#include <timeline/PlayableSegment.h>

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using namespace PreviewDiscFixtures;

// A player on the test's clock: no timer, preview mode as the window sets it.
struct Player : DVDPlayer
{
    Player()
    {
        timer()->stop();
        setIsPreview(true);
    }
    // One tick with the movie playing at that clock.
    void tickAt(ClockMovie &movie, int64_t clock)
    {
        movie.clock = clock;
        timerUpdateImageMethod(timer());
    }
};

// Whether the picture has a visible pixel at the point (page coordinates, y-up).
bool litAt(const Platform::CIImage &image, const QPointF &point)
{
    const QImage pixel = image.render(QRectF(point.x() - 0.5, point.y() - 0.5, 1, 1), { 1, 1 });
    return qAlpha(pixel.pixel(0, 0)) > 0;
}

TEST(DVDPlayer, TheStartShowsTheFirstMenuWithItsFirstButtonLit)
{
    const ProjectAspect aspect(1);
    Disc disc;
    Player player;
    player.setDvd(disc.library);
    player.playDVDItem(nullptr);
    EXPECT_EQ(player.current_play(), disc.main);
    EXPECT_EQ(player.currentPlayMenu(), disc.main);
    EXPECT_FALSE(player.lastMenu());
    EXPECT_TRUE(player.play_warn_video()); // the disc has no warning title
    EXPECT_TRUE(player.isPlay());
    // As the authored disc's menu starts: its first button lit. Its picture is painted off
    // the main thread: not there when the start returns, it arrives afterwards.
    EXPECT_EQ(player.highlightedItem(), disc.toFirst);
    EXPECT_EQ(player.discButton(), 1);
    EXPECT_TRUE(player.dvd_highlight_image().isNull());
    ASSERT_TRUE(highlightArrives(player));
    EXPECT_FALSE(player.getDVDHighlightImage().isNull());
    // The menu plays as its menu movie, over the page's length.
    ASSERT_EQ(player.movies().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<DVDMenuVideo>(player.movies().front()));
    EXPECT_EQ(player.duration(), 3 * s);
    // The highlight picture covers the page's design size.
    const QRectF extent = player.dvd_highlight_image().extent();
    EXPECT_NEAR(extent.width(), 854, 0.01);
    EXPECT_NEAR(extent.height(), 480, 0.01);

    EXPECT_EQ(player.firstMenu(), disc.main);
    EXPECT_EQ(player.indexOfMenu(disc.sub), 1);
    EXPECT_TRUE(player.canPlayMenu());
    EXPECT_FALSE(player.canPlayNext()); // no title plays
    EXPECT_FALSE(player.currentPlayTitle());
}

TEST(DVDPlayer, TheButtonUnderTheMouseLightsAndStaysLitOffEveryButton)
{
    const ProjectAspect aspect(1);
    Disc disc;
    Player player;
    player.setDvd(disc.library);
    player.playDVDItem(nullptr);
    ASSERT_TRUE(highlightArrives(player));

    const struct
    {
        QPointF point;
        QRectF lit; // what is lit afterwards
    } moves[] = {
        { middleOf(disc.toThird->frame()), disc.toThird->frame() },
        { { 0.99, 0.99 }, disc.toThird->frame() }, // off every button
        { middleOf(disc.text->frame()), disc.toThird->frame() }, // a static text is no button
        { middleOf(disc.play->frame()), disc.play->frame() },
        { { -0.5, 2 }, disc.play->frame() }, // outside the picture
        { middleOf(disc.toFirst->frame()), disc.toFirst->frame() },
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(m.point.x()).arg(m.point.y()).toStdString());
        player.moveAtPoint(m.point);
        EXPECT_EQ(player.dvd_highlight_rect(), m.lit);
    }

    // The overlay has the page's extent and shows the lit button alone.
    const Platform::CIImage overlay = player.getDVDHighlightImage();
    ASSERT_FALSE(overlay.isNull());
    EXPECT_NEAR(overlay.extent().width(), 854, 0.01);
    EXPECT_NEAR(overlay.extent().height(), 480, 0.01);
    EXPECT_TRUE(litAt(overlay, disc.toFirst->frame().center()));
    EXPECT_FALSE(litAt(overlay, disc.toThird->frame().center()));
    EXPECT_FALSE(litAt(overlay, disc.play->frame().center()));
    // The page's picture itself lights every button.
    EXPECT_TRUE(litAt(player.dvd_highlight_image(), disc.toThird->frame().center()));

    // A jump clears it.
    player.clickPoint(middleOf(disc.toFirst->frame()));
    EXPECT_TRUE(player.dvd_highlight_rect().isEmpty());
    EXPECT_TRUE(player.getDVDHighlightImage().isNull());
    EXPECT_TRUE(player.dvd_highlight_image().isNull());
}

TEST(DVDPlayer, AClickWithoutATargetLeavesThePlayerWhereItIs)
{
    const ProjectAspect aspect(1);
    Disc disc;
    Player player;
    player.setDvd(disc.library);
    player.playDVDItem(nullptr);
    const auto playing = player.segmentMovie();
    player.moveAtPoint(middleOf(disc.next->frame()));

    const struct
    {
        const char *what;
        QPointF point;
    } clicks[] = {
        { "a static text", middleOf(disc.text->frame()) },
        { "a button without target", middleOf(disc.previous->frame()) },
        { "no item", { 0.99, 0.5 } },
        { "outside the picture", { 1.5, 0.5 } },
    };
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.what);
        player.clickPoint(c.point);
        EXPECT_EQ(player.current_play(), disc.main);
        EXPECT_EQ(player.segmentMovie(), playing); // not started again
        EXPECT_TRUE(player.isPlay());
        EXPECT_EQ(player.dvd_highlight_rect(), disc.next->frame());
    }
    // Jumping to the item itself asks the graph, which has no answer either.
    player.playDVDItem(disc.previous);
    EXPECT_EQ(player.current_play(), disc.main);
    EXPECT_EQ(player.segmentMovie(), playing);
}

TEST(DVDPlayer, ChaptersPlayFromTheirStartAndPreviousAndNextStepThroughThem)
{
    const ProjectAspect aspect(1);
    Disc disc;
    Player player;
    player.setDvd(disc.library);
    player.playDVDItem(nullptr);

    // A button to chapter 3 plays the whole title from the sum of chapters 1 and 2.
    player.clickPoint(middleOf(disc.toThird->frame()));
    EXPECT_EQ(player.current_play(), disc.chapter(3));
    EXPECT_EQ(player.currentPlayTitle(), disc.title);
    EXPECT_FALSE(player.currentPlayMenu());
    EXPECT_EQ(player.lastMenu(), disc.main);
    EXPECT_EQ(player.movies().size(), 4u);
    EXPECT_EQ(player.duration(), 14 * s);
    EXPECT_EQ(player.currentTime(), 5 * s);
    EXPECT_TRUE(player.isPlay());
    EXPECT_TRUE(player.canPlayPrevious());
    EXPECT_TRUE(player.canPlayNext());

    const struct
    {
        bool next;
        int chapter; // current_play afterwards
        int64_t time;
    } steps[] = {
        { true, 4, 9 * s }, { true, 4, 9 * s }, // next in the last chapter does nothing
        { false, 3, 5 * s }, { false, 2, 2 * s }, { false, 1, 0 },
        { false, 1, 0 }, // previous in the first chapter does nothing
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.chapter);
        if (step.next)
            player.playNext();
        else
            player.playPrevious();
        EXPECT_EQ(player.current_play(), disc.chapter(step.chapter));
        EXPECT_EQ(player.currentTime(), step.time);
        EXPECT_EQ(player.lastMenu(), disc.main); // still the menu to return to
    }
    EXPECT_FALSE(player.canPlayPrevious());

    // The chapter playing follows the time; current_play keeps the one jumped to.
    player.tickAt(*disc.chapters[0].movie, 2 * s + 1); // past chapter 1's clip
    EXPECT_EQ(player.current_play(), disc.chapter(1));
    EXPECT_EQ(player.ffmovie(), disc.chapters[1].movie);
    EXPECT_EQ(player.currentPlayItemRelative(0), disc.chapter(2));
    player.playNext();
    EXPECT_EQ(player.current_play(), disc.chapter(3));
}

TEST(DVDPlayer, ChaptersAreFoundByTimeOnTheTitlesTimeline)
{
    Disc disc;
    const QList<Platform::ObjectPtr> chapters = disc.title->chapters();
    const struct
    {
        int64_t time;
        int chapter; // 0: none
    } cases[] = {
        { 0, 1 },
        { 2 * s - 1, 1 },
        { 2 * s, 2 },
        { 5 * s, 3 },
        { 9 * s - 1, 3 },
        { 9 * s, 4 },
        { 14 * s - 1, 4 },
        { 14 * s, 0 },
        { -1, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time);
        const auto found = DVDPlayer::findChapterIn(chapters, c.time);
        if (c.chapter == 0)
            EXPECT_FALSE(found);
        else
            EXPECT_EQ(found, disc.chapter(c.chapter));
    }
    EXPECT_FALSE(DVDPlayer::findChapterIn({}, 0));
}

TEST(DVDPlayer, TheEndOfATitleGoesWhereTheNavigationSays)
{
    const ProjectAspect aspect(1);
    struct Case
    {
        const char *what;
        std::function<void(Disc &, std::shared_ptr<DVDTitleVideo> &)> setUp;
        // What plays after the title's end: a page, or the chapter of a title.
        std::function<Platform::ObjectPtr(const Disc &, const DVDTitleVideo &)> expected;
    };
    const Case cases[] = {
        { "back to the menu it came from", [](Disc &, auto &) {},
            [](const Disc &d, const DVDTitleVideo &) { return Platform::ObjectPtr(d.main); } },
        { "the next title in sequence",
            [](Disc &d, auto &second) {
                d.library->setPlayTitleSequence(true);
                d.library->setTitles({ d.title, second });
            },
            [](const Disc &, const DVDTitleVideo &second) { return second.chapters().first(); } },
        { "the title again",
            [](Disc &d, auto &second) {
                d.library->setLoopSingleVideo(true);
                d.library->setPlayTitleSequence(true);
                d.library->setTitles({ d.title, second });
            },
            [](const Disc &d, const DVDTitleVideo &) { return d.chapter(1); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Disc disc;
        TimedChapter other(1 * s, {});
        auto second = titleOf({ other });
        c.setUp(disc, second);
        Player player;
        player.setDvd(disc.library);
        player.playDVDItem(nullptr);
        player.clickPoint(middleOf(disc.toFirst->frame()));
        ASSERT_EQ(player.current_play(), disc.chapter(1));
        // Played on the movie's clock to the end of the last chapter, then past it.
        player.seek(13 * s);
        player.tickAt(*disc.chapters[3].movie, 5 * s + 1);
        EXPECT_EQ(player.current_play(), c.expected(disc, *second));
        EXPECT_TRUE(player.isPlay());
        EXPECT_GE(player.currentTime(), 0); // from its start (a menu's clock runs on)
        EXPECT_LT(player.currentTime(), s / 2);
    }
}

TEST(DVDPlayer, WithoutMenusThePlayerPausesWhereTheNavigationGivesNothing)
{
    Disc disc;
    disc.library->setNoMenu(true);
    auto empty = std::make_shared<DVDTitleVideo>(); // its first chapter: none
    disc.library->setTitles({ disc.title, empty });
    Player player;
    player.setDvd(disc.library);
    EXPECT_FALSE(player.firstMenu());
    EXPECT_EQ(player.indexOfMenu(disc.main), -1);
    EXPECT_FALSE(player.canPlayMenu());

    player.playDVDItem(nullptr); // a disc without menus starts with its first title
    EXPECT_EQ(player.current_play(), disc.chapter(1));
    EXPECT_EQ(player.currentTime(), 0);
    player.seek(14 * s + 1);
    EXPECT_FALSE(player.isPlay());
    EXPECT_EQ(player.current_play(), disc.chapter(1));

    // With the title alone, the navigation wraps to it.
    disc.library->setTitles({ disc.title });
    player.playDVDItem(nullptr);
    player.seek(9 * s);
    player.seek(14 * s + 1);
    EXPECT_TRUE(player.isPlay());
    EXPECT_EQ(player.current_play(), disc.chapter(1));
    EXPECT_EQ(player.currentTime(), 0);
    player.playMenu(); // no menu: nothing
    EXPECT_EQ(player.current_play(), disc.chapter(1));
}

TEST(DVDPlayer, MenusFollowTheirButtonsAndTheirEnds)
{
    const ProjectAspect aspect(1);
    Disc disc;
    auto second = std::make_shared<DVDPage>(); // a second top-level page
    second->setMenuDuration(1);
    second->setDvd(disc.library);
    disc.library->setMenus({ disc.main, disc.sub, second });
    Player player;
    player.setDvd(disc.library);
    player.playDVDItem(nullptr);

    // The page's own buttons: to the sub page and back.
    player.clickPoint(middleOf(disc.toSub->frame()));
    EXPECT_EQ(player.current_play(), disc.sub);
    EXPECT_EQ(player.lastMenu(), disc.main);
    player.clickPoint(middleOf(disc.back->frame()));
    EXPECT_EQ(player.current_play(), disc.main);
    EXPECT_EQ(player.lastMenu(), disc.sub);
    player.clickPoint(middleOf(disc.next->frame()));
    EXPECT_EQ(player.current_play(), disc.sub);

    // The end of a page plays the page after it among its siblings: the sub page is the
    // only child of its button, the top-level pages take turns.
    const auto firstSegment = player.segmentMovie();
    player.seek(player.duration() + 1);
    EXPECT_EQ(player.current_play(), disc.sub);
    EXPECT_NE(player.segmentMovie(), firstSegment); // started again
    EXPECT_LT(player.currentTime(), s / 2);
    player.playMenu();
    EXPECT_EQ(player.current_play(), disc.main);
    player.seek(player.duration() + 1);
    EXPECT_EQ(player.current_play(), second);
    player.seek(player.duration() + 1);
    EXPECT_EQ(player.current_play(), disc.main);

    // A looping menu starts again; an automatic jump plays its first element's target.
    disc.library->setMenuLoop(true);
    player.seek(player.duration() + 1);
    EXPECT_EQ(player.current_play(), disc.main);
    disc.library->setMenuAutoJumpVideo(true);
    player.seek(player.duration() + 1);
    EXPECT_EQ(player.current_play(), disc.chapter(1));
    // The menu button still shows the menu.
    player.playMenu();
    EXPECT_EQ(player.current_play(), disc.main);
}

TEST(DVDPlayer, AWarningTitlePlaysOnceBeforeTheDisc)
{
    const ProjectAspect aspect(1);
    Disc disc;
    TimedChapter warning(1 * s, {});
    auto warningTitle = titleOf({ warning });
    warningTitle->setIsWarningVideo(true);
    disc.library->setTitles({ warningTitle, disc.title });
    Player player;
    player.setDvd(disc.library);
    EXPECT_EQ(player.getWarnDVDTitle(), warningTitle);

    player.playDVDItem(nullptr);
    EXPECT_FALSE(player.play_warn_video());
    EXPECT_EQ(player.current_play(), warning.chapter);
    player.seek(1 * s + 1);
    EXPECT_TRUE(player.play_warn_video());
    EXPECT_EQ(player.current_play(), disc.main);
    player.playDVDItem(nullptr); // only once per preview
    EXPECT_EQ(player.current_play(), disc.main);

    player.clearPlayer();
    EXPECT_FALSE(player.play_warn_video());
    EXPECT_FALSE(player.dvd());
    EXPECT_FALSE(player.current_play());
    EXPECT_FALSE(player.lastMenu());
    EXPECT_TRUE(player.movies().empty());
    player.playDVDItem(nullptr); // without a disc: nothing
    EXPECT_FALSE(player.current_play());
}

TEST(DVDPlayer, NothingToPlayPlaysOneSecondOfAnEmptyMovie)
{
    Disc disc;
    disc.library->setMenus({}); // a disc with menus, but none made
    Player player;
    player.setDvd(disc.library);
    player.playDVDItem(nullptr);
    EXPECT_FALSE(player.current_play());
    ASSERT_EQ(player.movies().size(), 1u);
    EXPECT_EQ(player.duration(), 1 * s);
    EXPECT_TRUE(player.isPlay());
    // Its end starts the disc again.
    player.seek(1 * s + 1);
    EXPECT_FALSE(player.current_play());
    EXPECT_EQ(player.duration(), 1 * s);
}

TEST(DVDPlayer, ThePlayerIsUsedOnTheMainThreadWhoeverCallsIt)
{
    const ProjectAspect aspect(1);
    Disc disc;
    Player player;
    player.setDvd(disc.library);
    player.playDVDItem(nullptr);
    ASSERT_TRUE(highlightArrives(player));
    // The picture shown keeps pixels of its own.
    EXPECT_TRUE(player.copy_movie_image_data());

    // Calls from a worker are carried onto the main thread, which runs them in its loop.
    std::atomic<bool> lit { false };
    QEventLoop loop;
    std::thread worker([&] {
        player.moveAtPoint(middleOf(disc.toThird->frame()));
        lit = !player.getDVDHighlightImage().isNull();
        player.clickPoint(middleOf(disc.toSub->frame()));
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    worker.join();
    EXPECT_TRUE(lit);
    EXPECT_EQ(player.current_play(), disc.sub);
}

TEST(DVDPlayer, AFrameShownKeepsItsPictureWhileLaterOnesAreDecoded)
{
    // A disc without menus whose title plays a movie of numbered pictures, 10 a second.
    auto clip = VCMovie::movieWithPath(ProjectFixtures::numberedVideo(6));
    ASSERT_TRUE(clip);
    auto chapter = std::make_shared<DVDChapterVideo>();
    chapter->setMovies({ clip });
    auto title = std::make_shared<DVDTitleVideo>();
    title->setChapters({ chapter });
    auto library = std::make_shared<DVDLibrary>();
    library->setNoMenu(true);
    library->setTitles({ title });

    Player player;
    player.setDvd(library);
    player.playDVDItem(nullptr);
    player.pause();
    const auto numberOf = [](const std::shared_ptr<PlayableFrame> &frame) {
        const Platform::CIImage picture = frame ? frame->currentEffectImage() : Platform::CIImage();
        return picture.isNull() ? -1
                                : ProjectFixtures::numberShownBy(picture.render(picture.extent()));
    };
    const auto shownAt = [&player, &numberOf](int64_t time) {
        player.seek(time);
        // A tick does not wait: it asks the movie's queue (again, while a frame asked before
        // is still decoded), and the frame arrives through the main thread's events.
        TestSupport::eventually(
            [&] {
                player.timerUpdateImageMethod(player.timer());
                return numberOf(player.movie_image()) == int(time / (s / 10));
            },
            TestSupport::Between::ProcessEvents);
        return player.currentMovieImage();
    };
    const auto first = shownAt(1 * s);
    ASSERT_TRUE(first);
    EXPECT_EQ(numberOf(first), 10);
    const Platform::CIImage firstPicture = player.currentEffectImage();
    for (const int64_t later : { 3 * s, 4 * s + s / 2 }) {
        SCOPED_TRACE(later);
        const auto frame = shownAt(later);
        EXPECT_EQ(numberOf(frame), int(later / (s / 10)));
        // What was handed over before is the player's own: decoding on does not touch it.
        EXPECT_EQ(numberOf(first), 10);
        EXPECT_EQ(ProjectFixtures::numberShownBy(firstPicture.render(firstPicture.extent())), 10);
    }
}

TEST(DVDPlayer, ItsTicksKeepTheMenuMusicInStepWithTheMenu)
{
    const ProjectAspect aspect(1);
    Disc disc;
    disc.main->setMusic(MusicData::musicDataWithPath(ProductionFixtures::music(25)));
    Player player;
    player.setDvd(disc.library);
    player.playDVDItem(nullptr);
    const auto menuVideo = std::dynamic_pointer_cast<DVDMenuVideo>(player.currentMovie());
    ASSERT_TRUE(menuVideo);
    const auto music = menuVideo->menuMusic();
    ASSERT_TRUE(music);
    // The music drifted 10 s off the menu's clock; the next tick brings it back.
    music->setCurrentTime(10 * s);
    player.timerUpdateImageMethod(player.timer());
    // Back in step with the menu's own clock, however long a loaded machine took to get here.
    EXPECT_LT(std::llabs(music->currentTime() - menuVideo->currentTime()), s / 2);
    player.clearPlayer();
}

} // namespace
