#pragma once

// The small disc the disc preview's tests play: a menu with three title buttons (to chapter
// 1, to chapter 3, to a sub page), a static text, and play, previous (without target) and
// next (to the sub page) buttons; a title of four chapters of 2, 3, 4 and 5 s over movies
// whose clocks the tests set; a sub page with a button to chapter 4 and one back. And the
// open project of a test, with a visible highlight style.

#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <production/DVDChapterVideo.h>
#include <production/DVDPlayer.h>
#include <production/DVDTitleVideo.h>

#include "TestSupport.h"
#include "support/ClockMovie.h"
#include "support/MenuFixtures.h"

#include <disc/DVDLibrary.h>

#include <memory>
#include <vector>

namespace PreviewDiscFixtures {

constexpr int64_t s = 1000000; // microseconds in a second

// An open project of 16:9 whose highlight is a red ring around a translucent blue inside.
struct ProjectAspect : MenuFixtures::ProjectAspect
{
    explicit ProjectAspect(int64_t aspect)
        : MenuFixtures::ProjectAspect(aspect)
    {
        const auto project = ControllerFunction::appDelegate().dvd();
        project->setBorderColor(Qt::red);
        project->setFillColor(QColor(0, 0, 255, 128));
        project->setBorderWidth(3);
    }
};

// Runs the main thread's events until a playing page's highlight picture, painted on the
// player's thread, has arrived; true at once when no page plays.
inline bool highlightArrives(const DVDPlayer &player)
{
    return TestSupport::eventually(
        [&] { return !player.currentPlayMenu() || !player.dvd_highlight_image().isNull(); },
        TestSupport::Between::ProcessEvents);
}

inline std::shared_ptr<DVDPageItem> itemOf(int64_t type, const QRectF &frame)
{
    auto item = std::make_shared<DVDPageItem>();
    item->setType(type);
    item->setFrame(frame);
    return item;
}

// The point at the middle of a frame of a 854 x 480 page, as fractions of the picture.
inline QPointF middleOf(const QRectF &frame)
{
    return { frame.center().x() / 854, frame.center().y() / 480 };
}

// A chapter of one clip over a movie of its own whose clock the test sets.
struct TimedChapter
{
    std::shared_ptr<ClockMovie> movie = std::make_shared<ClockMovie>();
    std::shared_ptr<DVDChapterVideo> chapter = std::make_shared<DVDChapterVideo>();

    TimedChapter(int64_t length, QList<Platform::ObjectPtr> items)
    {
        movie->length = length;
        auto clip = std::make_shared<VCMovie>();
        clip->setMovie(movie);
        clip->setTrimStart(0);
        clip->setTrimStop(length);
        chapter->setMovies({ clip });
        chapter->setTitles(std::move(items));
    }
};

inline std::shared_ptr<DVDTitleVideo> titleOf(const std::vector<TimedChapter> &chapters)
{
    auto title = std::make_shared<DVDTitleVideo>();
    DVDTitleVideo::ChapterList list;
    for (const auto &c : chapters)
        list.push_back(c.chapter);
    title->setChapters(std::move(list));
    return title;
}

struct Disc
{
    std::shared_ptr<DVDLibrary> library = std::make_shared<DVDLibrary>();
    std::shared_ptr<DVDPage> main = std::make_shared<DVDPage>();
    std::shared_ptr<DVDPage> sub = std::make_shared<DVDPage>();
    std::shared_ptr<DVDPageItem> toFirst = itemOf(DVDPageItem::Title, { 50, 350, 150, 80 });
    std::shared_ptr<DVDPageItem> toThird = itemOf(DVDPageItem::Title, { 250, 350, 150, 80 });
    std::shared_ptr<DVDPageItem> toSub = itemOf(DVDPageItem::Title, { 450, 350, 150, 80 });
    std::shared_ptr<DVDPageItem> text = itemOf(DVDPageItem::StaticText, { 50, 200, 300, 60 });
    std::shared_ptr<DVDPageItem> play = itemOf(DVDPageItem::PlayButton, { 50, 50, 100, 50 });
    std::shared_ptr<DVDPageItem> previous
        = itemOf(DVDPageItem::PreviousButton, { 200, 50, 100, 50 });
    std::shared_ptr<DVDPageItem> next = itemOf(DVDPageItem::NextButton, { 350, 50, 100, 50 });
    std::shared_ptr<DVDPageItem> toFourth = itemOf(DVDPageItem::Title, { 50, 350, 150, 80 });
    std::shared_ptr<DVDPageItem> back = itemOf(DVDPageItem::PreviousButton, { 50, 50, 100, 50 });
    std::vector<TimedChapter> chapters;
    std::shared_ptr<DVDTitleVideo> title;

    Disc()
    {
        chapters.emplace_back(2 * s, QList<Platform::ObjectPtr> { toFirst, play });
        chapters.emplace_back(3 * s, QList<Platform::ObjectPtr> {});
        chapters.emplace_back(4 * s, QList<Platform::ObjectPtr> { toThird });
        chapters.emplace_back(5 * s, QList<Platform::ObjectPtr> { toFourth });
        title = titleOf(chapters);

        toSub->setHasSubPage(true);
        toSub->setSubPage(sub);
        next->setJumpMenu(sub);
        back->setJumpMenu(main);
        main->setMenuDuration(3);
        main->setItemArray({ toFirst, toThird, toSub, text, play, previous, next });
        sub->setMenuDuration(2);
        sub->setItemArray({ toFourth, back });
        sub->setParent(toSub);

        library->setAspectType(DVDAspectType16x9);
        library->setTitles({ title });
        library->setMenus({ main, sub });
        main->setDvd(library);
        sub->setDvd(library);
    }
    Platform::ObjectPtr chapter(int n) const { return chapters.at(n - 1).chapter; }
};

} // namespace PreviewDiscFixtures
