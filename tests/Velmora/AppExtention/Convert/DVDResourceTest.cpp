/*
 * Checks how a DVD resource lays out menu items, sorts its pages, survives archiving and fills in
 * missing background drawers. Each test builds its own resource, so no state passes between them.
 * The layout and filter tests compare results with literal frames and page lists, while the
 * archive test sends a changed resource through the keyed archiver and back. Small helpers build
 * top pages with a chosen number of titles and bare sub pages.
 */
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>

#include <gtest/gtest.h>

namespace {

TEST(DVDResource, TwentyTwoItemSlotsPerAspect)
{
    const auto wide = DVDResource::initialItemFrameArrayWithAspect(1);
    const auto standard = DVDResource::initialItemFrameArrayWithAspect(0);
    // Stops the test on a short array, since the checks below index up to slot 21.
    ASSERT_EQ(wide.size(), 22u);
    ASSERT_EQ(standard.size(), 22u);
    // Slots 0 and 1 are centred at a quarter and three quarters of the 854-wide canvas: 113.5 +
    // 100 = 213.5 and 540.5 + 100 = 640.5.
    EXPECT_EQ(wide[0], QRectF(113.5, 285, 200, 150));
    EXPECT_EQ(wide[1], QRectF(540.5, 285, 200, 150));
    // Slot 4 sits in the middle of the canvas (327 + 100 = 427, 165 + 75 = 240). From there to
    // slot 21 the frames cascade by 10 right and 10 up: 17 steps give 327 + 170 = 497 and 165 -
    // 170 = -5.
    EXPECT_EQ(wide[4], QRectF(327, 165, 200, 150));
    EXPECT_EQ(wide[5], QRectF(337, 155, 200, 150));
    EXPECT_EQ(wide[21], QRectF(497, -5, 200, 150));
    // The 4:3 canvas is 214 narrower, so these slots move left by half of that: 327 - 107 = 220.
    EXPECT_EQ(standard[4], QRectF(220, 165, 200, 150));
    EXPECT_EQ(standard[21], QRectF(390, -5, 200, 150));

    DVDResource dvd;
    EXPECT_EQ(dvd.initialPageItemFrameAtIndex(0), QRectF(113.5, 285, 200, 150));
    EXPECT_EQ(dvd.initialPageItemFrameAtIndex(21), QRectF(497, -5, 200, 150));
    // An index outside 0 to 21, negative ones included, yields the last slot's frame.
    EXPECT_EQ(dvd.initialPageItemFrameAtIndex(500), QRectF(497, -5, 200, 150));
    EXPECT_EQ(dvd.initialPageItemFrameAtIndex(-1), QRectF(497, -5, 200, 150));
    dvd.setAspectType(0);
    EXPECT_EQ(dvd.initialPageItemFrameAtIndex(4), QRectF(220, 165, 200, 150));
    EXPECT_EQ(dvd.dvdVideoSize(), QSizeF(640, 480));
    EXPECT_EQ(dvd.menuCanvasRect(), QRectF(0, 0, 640, 480));
    dvd.setAspectType(7); // any other value is 16:9 here
    EXPECT_EQ(dvd.dvdVideoSize(), QSizeF(854, 480));
}

// A top page and the list page it stands for (which the page does not own).
struct TopPage
{
    std::shared_ptr<DVDPageData> list = std::make_shared<DVDPageData>();
    std::shared_ptr<DVDPage> page = std::make_shared<DVDPage>();

    explicit TopPage(int titles)
    {
        for (int i = 0; i < titles; ++i)
            list->addTitleData(std::make_shared<DVDTitleData>());
        page->setMedia(list);
    }
};

std::shared_ptr<DVDPage> subPage()
{
    auto page = std::make_shared<DVDPage>();
    page->setIsSubPage(true);
    return page;
}

TEST(DVDResource, PageFilters)
{
    // These must live as long as the pages taken from them below, because they hold the only
    // lasting references to the title lists.
    const TopPage empty1(0), full(2), empty2(0);
    const auto emptyTop = empty1.page, fullTop = full.page, emptyTop2 = empty2.page,
               sub = subPage();
    using Pages = DVDResource::PageList;
    struct Case
    {
        const char *what;
        Pages pages;
        Pages top, preview, subs;
    };
    // Top pages without titles are dropped, but if that would leave the result empty the first one
    // is kept. Sub pages have no titles either, yet always pass, so in the preview a sub page is
    // enough to push out an empty top page. Input order is preserved.
    const Case cases[] = {
        { "no pages", {}, {}, {}, {} },
        { "one top page without titles", { emptyTop }, { emptyTop }, { emptyTop }, {} },
        { "only the second has titles", { emptyTop, fullTop }, { fullTop }, { fullTop }, {} },
        { "no titles at all", { emptyTop, emptyTop2 }, { emptyTop }, { emptyTop }, {} },
        { "an empty top page and a sub page", { emptyTop, sub }, { emptyTop }, { sub }, { sub } },
        { "a sub page first", { sub, fullTop, emptyTop }, { fullTop }, { sub, fullTop }, { sub } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DVDResource dvd;
        dvd.setPageArray(c.pages);
        EXPECT_EQ(dvd.noSubMenuArray(), c.top);
        EXPECT_EQ(dvd.pageArrayForPreview(), c.preview);
        EXPECT_EQ(dvd.subMenuArray(), c.subs);
    }
}

TEST(DVDResource, ADecodedRootKeepsItsSettingsAndRebuildsItsSlots)
{
    auto dvd = std::make_shared<DVDResource>();
    EXPECT_TRUE(dvd->playTitleSequence());
    EXPECT_TRUE(dvd->useBackMusicLengthAsPageDuration());
    EXPECT_EQ(dvd->dvdBitrate(), 4000);
    EXPECT_EQ(dvd->fillColor(), QColor::fromRgbF(1, 0, 0, 0.25));
    // Differs from the 16:9 a new resource starts with, so a value lost in the archive would show
    // up below.
    dvd->setAspectType(0);
    dvd->setShowPlayButton(true);
    dvd->setBorderColor(QColor::fromRgbF(0.5, 0.25, 1, 0.75));
    dvd->setBorderWidth(3);
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::Value(dvd));
    const auto back
        = Platform::KeyedUnarchiver::unarchiveTopLevelObject(data).toObject<DVDResource>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->aspectType(), 0);
    EXPECT_TRUE(back->showPlayButton());
    EXPECT_EQ(back->borderColor(), QColor::fromRgbF(0.5, 0.25, 1, 0.75));
    EXPECT_DOUBLE_EQ(back->borderWidth(), 3);
    EXPECT_EQ(back->itemInitialFrame4_3Array(), DVDResource::initialItemFrameArrayWithAspect(0));
    EXPECT_EQ(back->itemInitialFrame16_9Array(), DVDResource::initialItemFrameArrayWithAspect(1));
}

TEST(DVDResource, PagesWithoutABackgroundDrawerGetTheDefaultOne)
{
    DVDResource dvd;
    auto bare = std::make_shared<DVDPage>();
    // Set beforehand so that the later check proves the call itself clears the flag.
    bare->setUse_menu_drawer(true);
    auto own = std::make_shared<DVDPage>();
    auto mine = std::make_shared<BackgroundRenderData>();
    mine->setRenderName(QStringLiteral("Swipe"));
    own->setMenu_drawer(mine);
    own->setUse_menu_drawer(true);
    dvd.setPageArray({ bare, own });

    dvd.b_initMenuDrawerInDvd();
    // The cast gives null both for a missing drawer and for one of another type, and the assertion
    // then ends the test before it is dereferenced.
    const auto given = std::dynamic_pointer_cast<BackgroundRenderData>(bare->menu_drawer());
    ASSERT_TRUE(given);
    EXPECT_FALSE(bare->use_menu_drawer()); // the page keeps its background picture
    EXPECT_EQ(given->renderName(), QStringLiteral("Dissolve"));
    EXPECT_EQ(given->everyImageDuration(), 3.0);
    EXPECT_EQ(given->everyRenderDuration(), 0.8);
    EXPECT_TRUE(given->useRenderDurAsMenuDur());
    EXPECT_TRUE(given->imageItemArray().empty());
    // The user's drawer stays, and a second run changes nothing.
    EXPECT_EQ(own->menu_drawer(), mine);
    EXPECT_TRUE(own->use_menu_drawer());
    dvd.b_initMenuDrawerInDvd();
    // Compares pointers, so an equal but newly made drawer would fail too.
    EXPECT_EQ(bare->menu_drawer(), given);
    EXPECT_EQ(own->menu_drawer(), mine);
}

} // namespace
