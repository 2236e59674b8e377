/*
 * Checks how title thumbnails are placed on a menu page: initial slots, separation of covered
 * thumbnails, and clamping to the canvas. The tests build pages by hand from items of a given type
 * and frame, run one DVDPageItemSlots function on them and compare the frames; one test goes
 * through a full rebuild instead. Frames are y-up, so moving down lowers y. One further test
 * covers the still that a title takes from the sub page it opens.
 */
#include "support/ContentFixtures.h"

#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDPageItemSlots.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ContentFixtures;

namespace {

std::shared_ptr<DVDPageItem> itemOf(int64_t type, const QRectF &frame)
{
    auto item = std::make_shared<DVDPageItem>();
    item->setType(type);
    item->setFrame(frame);
    return item;
}

std::shared_ptr<DVDPage> pageWith(const DVDPage::ItemList &items)
{
    auto page = std::make_shared<DVDPage>();
    page->setItemArray(items);
    return page;
}

TEST(PageItemSlots, OnlyTitleThumbnailsOfExactlyZeroFrameGetTheirSlot)
{
    Project project; // 16:9
    const QRectF zero;
    const auto a = itemOf(DVDPageItem::Title, zero);
    const auto text = itemOf(DVDPageItem::StaticText, zero);
    // Zero width but a height of 10: QRectF calls this empty, yet it is not the zero frame, so the
    // item must stay where it is.
    const auto placed = itemOf(DVDPageItem::Title, QRectF(0, 0, 0, 10));
    const auto textTitle = itemOf(DVDPageItem::TextTitle, zero);
    const auto b = itemOf(DVDPageItem::Title, zero);
    const auto page = pageWith({ a, text, placed, textTitle, b });
    project.dvd->setPageArray({ page });
    DVDPageItemSlots::flushDVDPageEditWhenOpen(*project.dvd);
    EXPECT_EQ(a->frame(), project.dvd->initialPageItemFrameAtIndex(0));
    EXPECT_EQ(a->lastTimeTitleFrame(), a->frame());
    // The slot is the item's index in the whole array, texts included: b is the third thumbnail of
    // zero frame or not, but stands at index 4.
    EXPECT_EQ(b->frame(), project.dvd->initialPageItemFrameAtIndex(4));
    EXPECT_EQ(b->lastTimeTitleFrame(), b->frame());
    EXPECT_EQ(text->frame(), zero);
    EXPECT_EQ(placed->frame(), QRectF(0, 0, 0, 10));
    EXPECT_EQ(textTitle->frame(), zero);

    // 4:3 slots for a 4:3 disc; past the slot list, the last slot.
    project.dvd->setAspectType(0);
    DVDPage::ItemList many;
    for (int i = 0; i < 24; ++i)
        many.push_back(itemOf(DVDPageItem::Title, zero));
    project.dvd->setPageArray({ pageWith(many) });
    DVDPageItemSlots::flushMenuItemsFrameInPage(*project.dvd->pageArray()[0], *project.dvd);
    // Slot 4 is the middle of the 640 x 480 canvas: 220 + 200 / 2 is 320 and 165 + 150 / 2 is 240.
    EXPECT_EQ(many[4]->frame(), QRectF(220, 165, 200, 150));
    // The last slot starts at y -5, so slots are given as they are and not clamped to the canvas.
    EXPECT_EQ(many[23]->frame(), QRectF(390, -5, 200, 150));
}

// Two thumbnails in the order they have on the page, with the frames both must end with.
struct OverlapCase
{
    const char *name;
    QRectF moving; // the first item in itemArray
    QRectF other;
    QRectF expected; // where the first ends
    QRectF otherExpected;
};

void PrintTo(const OverlapCase &c, std::ostream *out)
{
    *out << c.name;
}

class PageItemSeparation : public ::testing::TestWithParam<OverlapCase>
{
};

TEST_P(PageItemSeparation, ACoveredThumbnailMovesRightAndDown)
{
    const OverlapCase &c = GetParam();
    Project project; // the 854 x 480 canvas
    const auto moving = itemOf(DVDPageItem::Title, c.moving);
    const auto other = itemOf(DVDPageItem::Title, c.other);
    const auto page = pageWith({ moving, other });
    DVDPageItemSlots::guaranteeNoOverlapInPage(*page, *project.dvd);
    EXPECT_EQ(moving->frame(), c.expected);
    EXPECT_EQ(other->frame(), c.otherExpected);
    // The last title frame is compared only in rows where the first thumbnail moves.
    if (c.expected != c.moving) {
        EXPECT_EQ(moving->lastTimeTitleFrame(), c.expected);
    }
}

// Each move adds 16 to x and takes 10 from y, then clamps to the canvas. Identical frames need
// one: (100, 200) becomes (116, 190). Eleven moves take (150, 200) to (326, 90). Under the
// canvas-sized one, y reaches 0 after 40 moves and x reaches 854 - 50 = 804 after 44; the
// remaining moves change nothing, and the limit of 50 ends the loop.
INSTANTIATE_TEST_SUITE_P(PageItemSlots, PageItemSeparation,
    ::testing::Values(
        // The first is covered by the second and moves once; then neither is covered.
        OverlapCase { "IdenticalFrames", QRectF(100, 200, 200, 150), QRectF(100, 200, 200, 150),
            QRectF(116, 190, 200, 150), QRectF(100, 200, 200, 150) },
        // Shrunk by 5, (150, 200, 50, 50) lies inside until its bottom passes y 100: 11 moves.
        OverlapCase { "InsideALargerOne", QRectF(150, 200, 50, 50), QRectF(100, 100, 300, 200),
            QRectF(326, 90, 50, 50), QRectF(100, 100, 300, 200) },
        // Held in the canvas corner under a thumbnail as large as the canvas: 50 moves, then it
        // stays where the clamp put it.
        OverlapCase { "UnderOneAsLargeAsTheCanvas", QRectF(100, 400, 50, 50),
            QRectF(0, 0, 854, 480), QRectF(804, 0, 50, 50), QRectF(0, 0, 854, 480) },
        OverlapCase { "OverlappingButNotInside", QRectF(100, 100, 200, 150),
            QRectF(200, 150, 200, 150), QRectF(100, 100, 200, 150), QRectF(200, 150, 200, 150) },
        // Only five units in from the other's edge counts as inside.
        OverlapCase { "EdgesFiveUnitsIn", QRectF(95, 95, 210, 160), QRectF(100, 100, 200, 150),
            QRectF(111, 85, 210, 160), QRectF(100, 100, 200, 150) }),
    [](const auto &row) { return std::string(row.param.name); });

// All four items share one frame. If a text or button counted as cover, the title would move to
// (116, 190) as in the row of identical frames.
TEST(PageItemSlots, TextsAndButtonsNeitherMoveNorCover)
{
    Project project;
    const QRectF frame(100, 200, 200, 150);
    const auto title = itemOf(DVDPageItem::Title, frame);
    const auto text = itemOf(DVDPageItem::StaticText, frame);
    const auto textTitle = itemOf(DVDPageItem::TextTitle, frame);
    const auto button = itemOf(DVDPageItem::PlayButton, frame);
    const auto page = pageWith({ text, title, textTitle, button });
    DVDPageItemSlots::guaranteeNoOverlapInPage(*page, *project.dvd);
    for (const auto &item : page->itemArray())
        EXPECT_EQ(item->frame(), frame) << item->type();
}

// The new items of a rebuilt page land on slots that do not cover one another.
TEST(PageItemSlots, ARebuiltPageHasItsTitlesOnTheTemplateSlots)
{
    Project project;
    const auto listPage = project.addListPage();
    for (int i = 0; i < 3; ++i)
        project.addTitle(listPage, 1);
    project.rebuild();
    const auto items = listPage->menuPage()->itemArray();
    ASSERT_EQ(items.size(), 3u);
    for (size_t i = 0; i < items.size(); ++i) {
        // The page holds nothing but titles here, so the item index is the slot index.
        EXPECT_EQ(items[i]->frame(), project.dvd->initialPageItemFrameAtIndex(int64_t(i)));
        EXPECT_FALSE(DVDPageItemSlots::isItemOverlapOtherItem(*items[i], *listPage->menuPage()));
    }
}

TEST(PageItemSlots, ATitleOpeningASubPageShowsTheFirstClipWithAMedia)
{
    Project project;
    QImage preview(8, 8, QImage::Format_RGBA8888);
    preview.fill(Qt::red);
    auto withMedia = clip(10);
    withMedia->setPreviewImage(preview);
    const auto opener = itemOf(DVDPageItem::Title, QRectF(0, 0, 100, 100));
    // The first item is no title and the second has no media, so the search has to pass both and
    // reach the third.
    const auto sub = pageWith({ itemOf(DVDPageItem::StaticText, {}), itemOf(DVDPageItem::Title, {}),
        itemOf(DVDPageItem::Title, {}) });
    sub->itemArray()[2]->setMedia(withMedia);
    opener->setHasSubPage(true);
    opener->setSubPage(sub);
    // A still of another size, so that the comparison below fails if it is not replaced.
    opener->setMenuStaticImage(QImage(4, 4, QImage::Format_RGBA8888));
    DVDPageItemSlots::updateHasSubMenuItemImageInPage(*pageWith({ opener }));
    EXPECT_EQ(opener->menuStaticImage(), preview);

    // A sub page without title items leaves the still as it was.
    const auto other = itemOf(DVDPageItem::TextTitle, QRectF(0, 0, 100, 100));
    other->setHasSubPage(true);
    other->setSubPage(pageWith({ itemOf(DVDPageItem::StaticText, {}) }));
    // With no title item to take a picture from, the existing still must not be cleared.
    other->setMenuStaticImage(preview);
    DVDPageItemSlots::updateHasSubMenuItemImageInPage(*pageWith({ other }));
    EXPECT_EQ(other->menuStaticImage(), preview);
}

struct BoundCase
{
    const char *name;
    QRectF rect;
    QRectF expected;
};

// Runs on a 640 x 480 canvas at the origin, with no project or page, since the clamp needs just
// the two rectangles.
class CanvasLimit : public ::testing::TestWithParam<BoundCase>
{
};

TEST_P(CanvasLimit, KeepsTheRectangleOnTheCanvas)
{
    const BoundCase &c = GetParam();
    EXPECT_EQ(DVDPageItemSlots::boundInCanvasLimit(c.rect, QRectF(0, 0, 640, 480)), c.expected);
}

// A rectangle that fits keeps its size and is shifted: past the right edge x becomes 640 - 100 =
// 540, and y -30 becomes 0. One larger than the canvas cannot be shifted into it, so it is also
// cut to 640 x 480.
INSTANTIATE_TEST_SUITE_P(PageItemSlots, CanvasLimit,
    ::testing::Values(BoundCase { "Inside", QRectF(10, 20, 100, 50), QRectF(10, 20, 100, 50) },
        BoundCase { "PastTheRight", QRectF(600, 20, 100, 50), QRectF(540, 20, 100, 50) },
        BoundCase { "BelowTheBottom", QRectF(10, -30, 100, 50), QRectF(10, 0, 100, 50) },
        BoundCase { "LargerThanTheCanvas", QRectF(-50, -50, 800, 600), QRectF(0, 0, 640, 480) }),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
