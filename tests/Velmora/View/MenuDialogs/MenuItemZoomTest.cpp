/*
 * Pins the arithmetic that limits and applies the zoom of a menu item: how far a frame may grow
 * before it meets the canvas edge or another item, how small it may get, and how a zoom maps to a
 * frame, a grid cell and a slider place. The functions are static and work on plain rectangles and
 * numbers, so no window is needed. Expected values are worked out by hand from the frames in the
 * tables.
 */
#include <AppExtention/Convert/DVDPageItem.h>
#include <View/MenuDialogs/MenuItemZoom.h>

#include "support/MenuEditorFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using MenuEditorFixtures::item;

namespace {

const QRectF canvas(0, 0, 854, 480);

// One layout and its limit: frame is the item being zoomed, others are the items around it, each
// with its type because the type decides whether it counts.
struct MaxZoomCase
{
    const char *what;
    QRectF frame;
    std::vector<std::pair<int64_t, QRectF>> others;
    float expected;
};

} // namespace

TEST(MenuItemZoom, MaximumZoomTable)
{
    const MaxZoomCase cases[] = {
        // The nearest canvas edge is the left one, 100 from a half width of 50.
        { "alone", { 100, 100, 100, 60 }, {}, 3.0f },
        { "touching the right edge", { 754, 200, 100, 60 }, {}, 1.0f },
        { "sticking out of the canvas", { 800, 200, 100, 60 }, {}, 0.08f },
        // 10 apart horizontally and 30 vertically: lx 1.2, ly 2.0, the larger counts.
        { "diagonal neighbour", { 100, 100, 100, 60 },
            { { DVDPageItem::Title, { 210, 190, 80, 40 } } }, 2.0f },
        { "neighbour on the right", { 100, 100, 100, 60 },
            { { DVDPageItem::TextTitle, { 210, 100, 80, 60 } } }, 1.2f },
        { "neighbour above", { 100, 100, 100, 60 },
            { { DVDPageItem::PlayButton, { 100, 190, 100, 40 } } }, 2.0f },
        { "a static text never limits", { 100, 100, 100, 60 },
            { { DVDPageItem::StaticText, { 201, 100, 80, 60 } } }, 3.0f },
        { "an overlapping item never limits", { 100, 100, 100, 60 },
            { { DVDPageItem::Title, { 150, 120, 100, 60 } } }, 3.0f },
    };
    // The zoomed item is in the list too, with the same frame. "alone" still gives 3.0, so an item
    // must not limit itself.
    for (const auto &c : cases) {
        MenuEditorFixtures::ItemList items { item(DVDPageItem::Title, c.frame) };
        for (const auto &[type, frame] : c.others)
            items.push_back(item(type, frame));
        // The frame grows about its centre, so a limit is distance from centre over half size.
        // "sticking out" has its centre at 850, 4 from the right edge, hence 4 / 50 = 0.08: below
        // 1, the item would have to shrink.
        EXPECT_NEAR(MenuItemZoom::maxZoom(c.frame, canvas, items), c.expected, 1e-4) << c.what;
    }
}

TEST(MenuItemZoom, MinimumAndRangeAreGuarded)
{
    // Both values fit 30 over the width: 30 / 20 = 1.5 and 30 / 300 = 0.1.
    EXPECT_FLOAT_EQ(MenuItemZoom::minZoom({ 0, 0, 20, 10 }), 1.5f);
    EXPECT_FLOAT_EQ(MenuItemZoom::minZoom({ 0, 0, 300, 10 }), 0.1f);
    // An empty frame gives finite limits and a range that does not invert.
    EXPECT_TRUE(std::isfinite(MenuItemZoom::minZoom({ 10, 10, 0, 0 })));
    // A zero half size would be a division by zero in both limits.
    EXPECT_TRUE(std::isfinite(MenuItemZoom::maxZoom({ 10, 10, 0, 0 }, canvas, {})));
    // The centre is at 850, so the edge allows 4 / 10 = 0.4, less than the minimum of 1.5. The
    // minimum wins and the maximum is lifted to it.
    const auto sticking = MenuItemZoom::range({ 840, 200, 20, 60 }, canvas, {});
    EXPECT_FLOAT_EQ(sticking.min, 1.5f);
    EXPECT_GE(sticking.max, sticking.min);
}

TEST(MenuItemZoom, ZoomedFrameKeepsTheCentreOfTheWholeNumberSize)
{
    // Sizes are cut, not rounded, and cut before scaling: 100.9 becomes 100, and 200.7 x 1.5 would
    // otherwise give 301 rather than 300.
    const QRectF old(100.4, 50, 200.7, 100.9);
    const QRectF same = MenuItemZoom::zoomedFrame(old, 1.0f);
    EXPECT_EQ(same.size(), QSizeF(200, 100));
    EXPECT_EQ(same.center(), old.center());
    EXPECT_EQ(MenuItemZoom::zoomedFrame(old, 1.5f).size(), QSizeF(300, 150));
}

TEST(MenuItemZoom, GridTable)
{
    struct Case
    {
        double width;
        int columns;
        double gap;
    };
    // Cells are 90 wide and the rest is shared by the gaps, one more than the columns: (400 - 360)
    // / 5 = 8, (480 - 450) / 6 = 5. A width of 50 still has one column, and its gap stops at 0
    // instead of going negative.
    for (const Case &c : { Case { 400, 4, 8 }, Case { 480, 5, 5 }, Case { 50, 1, 0 } }) {
        EXPECT_EQ(MenuItemZoom::gridColumns(c.width), c.columns) << c.width;
        EXPECT_DOUBLE_EQ(MenuItemZoom::gridCellRect(0, c.width).x(), c.gap) << c.width;
        EXPECT_DOUBLE_EQ(MenuItemZoom::gridCellRect(0, c.width).y(), 5) << c.width;
    }
    // Index 5 with four columns is row 1, column 1: x is one step of 90 + 8 past the first gap, y
    // is 5 + 90 + 5.
    EXPECT_EQ(MenuItemZoom::gridCellRect(5, 400), QRectF(8 + 98, 100, 90, 90));
    // Six cells in 400: two rows, 2 x 90 + 3 x 5.
    EXPECT_DOUBLE_EQ(MenuItemZoom::gridHeight(6, 400, 0), 195);
    // The last argument is a least height, used when the rows need less.
    EXPECT_DOUBLE_EQ(MenuItemZoom::gridHeight(6, 400, 300), 300);
}

TEST(MenuItemZoom, SliderPlacesRoundTripAndStayInRange)
{
    EXPECT_EQ(MenuItemZoom::sliderPosition(0.5f, 0.5f, 2.5f), 0);
    EXPECT_EQ(MenuItemZoom::sliderPosition(1.5f, 0.5f, 2.5f), 500);
    EXPECT_EQ(MenuItemZoom::sliderPosition(2.5f, 0.5f, 2.5f), MenuItemZoom::sliderSteps);
    EXPECT_EQ(MenuItemZoom::sliderPosition(9.0f, 0.5f, 2.5f), MenuItemZoom::sliderSteps);
    EXPECT_EQ(MenuItemZoom::sliderPosition(0.1f, 0.5f, 2.5f), 0);
    EXPECT_EQ(MenuItemZoom::sliderPosition(1.0f, 1.0f, 1.0f), 0); // empty range
    // A quarter of the way through a range of 2.0 from 0.5: 0.5 + 0.25 x 2 = 1.0.
    EXPECT_FLOAT_EQ(MenuItemZoom::zoomAtSliderPosition(250, 0.5f, 2.5f), 1.0f);
    EXPECT_FLOAT_EQ(MenuItemZoom::zoomAtSliderPosition(
                        MenuItemZoom::sliderPosition(1.25f, 0.5f, 2.5f), 0.5f, 2.5f),
        1.25f);
}
