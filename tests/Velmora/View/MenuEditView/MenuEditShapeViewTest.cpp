/*
 * Checks how the shape view turns presses, drags and arrow keys into selecting, moving and
 * resizing menu items, mostly in design units with y pointing up. A press is classified by its
 * point into a drag type from 0 to 9, which can also change the selection. The drag that follows
 * draws a selection band, moves the selected items or resizes one, and the release clears the band
 * and the guides. Expected numbers follow from the 854 x 480 canvas, handles 2 units outside the
 * frame, a snap reach of 10 and a minimum width of 30.
 */
#include <AppExtention/Convert/DVDPageItem.h>
#include <Controller/MenuItemDialogs.h>
#include <View/MenuEditView/MenuEditShapeView.h>

#include "TestSupport.h"
#include "support/MenuEditorFixtures.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using MenuEditorFixtures::Editor;
using MenuEditorFixtures::item;

namespace {

constexpr int64_t wide = 1; // 16:9, an 854 x 480 design space

// Each part is compared on its own and labelled, so a failure names the coordinate that is off.
// The tolerance absorbs rounding from scaling and snapping.
void expectRect(const QRectF &actual, const QRectF &expected, double tolerance = 1e-3)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << "x";
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << "y";
    EXPECT_NEAR(actual.width(), expected.width(), tolerance) << "width";
    EXPECT_NEAR(actual.height(), expected.height(), tolerance) << "height";
}

} // namespace

TEST(MenuEditShapeViewGeometry, HandlesSitOnTheFrameGrownByTwo)
{
    const QRectF frame(100, 100, 200, 150);
    struct Case
    {
        int type;
        QPointF centre;
    };
    // Types 1 to 4 are the corners, 5 and 6 the left and right edges, 7 and 8 the top and bottom.
    // The frame spans 100 to 300 and 100 to 250, so the handles lie at 98 and 302 across and at 98
    // and 252 up. With y up, 252 is the upper side.
    const Case cases[] = {
        { 1, { 98, 252 } },
        { 2, { 302, 252 } },
        { 3, { 98, 98 } },
        { 4, { 302, 98 } },
        { 5, { 98, 175 } },
        { 6, { 302, 175 } },
        { 7, { 200, 252 } },
        { 8, { 200, 98 } },
        { 0, { 0, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(MenuEditShapeView::dragTypeCenterPoint(c.type, frame), c.centre);
        // Type 0 stands for no hit and has no handle, so only its zero point is checked. The
        // others get a 12 x 12 square around their centre.
        if (c.type != 0) {
            EXPECT_EQ(MenuEditShapeView::makeRectForDragType(c.type, frame),
                QRectF(c.centre - QPointF(6, 6), QSizeF(12, 12)));
        }
    }
    // Type 9 is the inside of the item, so its area is the frame itself, without the growth by
    // two.
    EXPECT_EQ(MenuEditShapeView::makeRectForDragType(9, frame), frame);
}

TEST(MenuEditShapeViewGeometry, BoundInCanvasLimitKeepsRectanglesOnTheCanvas)
{
    Editor editor(wide);
    struct Case
    {
        QRectF in;
        QRectF out;
    };
    // A rectangle that fits is shifted, not cut: 700 + 200 passes 854, so x becomes 654, and 400 +
    // 150 passes 480, so y becomes 330. Only one larger than the canvas loses size, ending at the
    // full 854 x 480.
    const Case cases[] = {
        { { 100, 100, 200, 150 }, { 100, 100, 200, 150 } },
        { { 700, 100, 200, 150 }, { 654, 100, 200, 150 } },
        { { -20, -30, 200, 150 }, { 0, 0, 200, 150 } },
        { { 10, 400, 200, 150 }, { 10, 330, 200, 150 } },
        { { -100, -100, 1000, 600 }, { 0, 0, 854, 480 } },
    };
    for (const Case &c : cases)
        expectRect(editor.shape().boundInCanvasLimit(c.in), c.out);
}

// A press classified by its point: the drag type and the items selected after it.
TEST(MenuEditShapeViewHits, PointsGiveTheirDragTypeAndSelection)
{
    const auto unframed = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    const auto framed = item(DVDPageItem::Title, { 400, 100, 200, 150 }, true);
    const auto text = item(DVDPageItem::StaticText, { 100, 300, 120, 40 });
    const auto textTitle = item(DVDPageItem::TextTitle, { 400, 300, 120, 40 });
    Editor editor(wide, { unframed, framed, text, textTitle });
    struct Case
    {
        const char *what;
        std::shared_ptr<DVDPageItem> selected;
        QPointF point;
        int type;
    };
    // The item's kind decides which handles exist. The unframed title and the text title answer on
    // edges as well as corners, the framed title answers on its corner but not on its left edge,
    // and static text has no handle, so a point just outside its corner counts as inside. The
    // first point is 7 units off the frame's corner but within 6 of the handle centre at (98,
    // 252).
    const Case cases[] = {
        { "7 left and above the top-left corner", unframed, { 93, 257 }, 1 },
        { "top-right corner", unframed, { 302, 252 }, 2 },
        { "bottom-left corner", unframed, { 98, 98 }, 3 },
        { "bottom-right corner", unframed, { 302, 98 }, 4 },
        { "left edge", unframed, { 98, 175 }, 5 },
        { "right edge", unframed, { 302, 175 }, 6 },
        { "top edge", unframed, { 200, 252 }, 7 },
        { "bottom edge", unframed, { 200, 98 }, 8 },
        { "inside", unframed, { 200, 175 }, 9 },
        { "off the item", unframed, { 350, 175 }, 0 },
        { "framed: corner", framed, { 398, 252 }, 1 },
        { "framed: middle of the left edge, inside", framed, { 403, 175 }, 9 },
        { "framed: middle of the left edge, outside", framed, { 396, 175 }, 0 },
        { "static text: where its corner handle would be", text, { 98, 342 }, 9 },
        { "text title: corner handle area resizes", textTitle, { 398, 342 }, 1 },
        { "text title: edge handle area", textTitle, { 522, 320 }, 6 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        editor.select({ c.selected });
        EXPECT_EQ(editor.shape().pointHitDragType(c.point), c.type);
        // The selection is checked after each hit because classifying a point can change it, as it
        // does when several items are selected.
        ASSERT_EQ(editor.shape().selectedItemArray().size(), 1u);
        EXPECT_EQ(editor.shape().selectedItemArray().front(), c.selected);
    }
}

TEST(MenuEditShapeViewHits, AHandleOfTheSecondNarrowsTheSelectionAndInsideKeepsBoth)
{
    const auto first = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    const auto second = item(DVDPageItem::Title, { 400, 100, 200, 150 });
    Editor editor(wide, { first, second });
    editor.select({ first, second });
    EXPECT_EQ(editor.shape().pointHitDragType({ 200, 175 }), 9);
    EXPECT_EQ(editor.shape().selectedItemArray().size(), 2u);
    // The point is the bottom-right handle of the second title, at 600 + 2 and 100 - 2. A resize
    // works on one item, so the hit drops the first from the selection, while the hit inside an
    // item above kept both for a common move.
    EXPECT_EQ(editor.shape().pointHitDragType({ 602, 98 }), 4);
    EXPECT_EQ(editor.shape().selectedItemArray(), MenuEditorFixtures::ItemList { second });
}

TEST(MenuEditShapeViewHits, TextsWinThenTheLaterItemAndCtrlTogglesTheEarlier)
{
    const auto below = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    const auto above = item(DVDPageItem::Title, { 200, 150, 200, 150 });
    const auto text = item(DVDPageItem::StaticText, { 500, 100, 100, 50 });
    const auto thumb = item(DVDPageItem::Title, { 520, 110, 200, 150 });
    Editor editor(wide, { text, below, above, thumb });

    // With an empty path the drag is a press and a release at one point, so it acts as a click.
    // Point (250, 200) lies in both titles, and the plain click takes the later one.
    editor.drag({ 250, 200 }, {});
    EXPECT_EQ(editor.shape().selectedItemArray(), MenuEditorFixtures::ItemList { above });
    editor.select({});
    // With Ctrl the earlier of the two overlapping titles is taken. The same click again removes
    // it, leaving nothing selected.
    editor.drag({ 250, 200 }, {}, true);
    EXPECT_EQ(editor.shape().selectedItemArray(), MenuEditorFixtures::ItemList { below });
    editor.drag({ 250, 200 }, {}, true);
    EXPECT_TRUE(editor.shape().selectedItemArray().empty());

    // The static text wins the overlap, although the thumbnail comes later in the page.
    editor.drag({ 560, 130 }, {});
    EXPECT_EQ(editor.shape().selectedItemArray(), MenuEditorFixtures::ItemList { text });
    EXPECT_EQ(editor.controller.currentItem(), text);

    // A click on empty canvas empties the selection and hides the item bar.
    editor.drag({ 800, 400 }, {});
    EXPECT_TRUE(editor.shape().selectedItemArray().empty());
    EXPECT_FALSE(editor.controller.currentItem());
    // A Ctrl click on empty canvas changes nothing.
    editor.select({ below });
    editor.drag({ 800, 400 }, {}, true);
    EXPECT_EQ(editor.shape().selectedItemArray(), MenuEditorFixtures::ItemList { below });
}

TEST(MenuEditShapeViewHits, AClickInTheOuterMarginSelectsAndMovesNothing)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    Editor editor(wide, { title });
    // The press is 3 units above the title's top at 250 and away from the handle at the middle of
    // that edge. It selects the title but starts no move, so the later pointer position changes
    // neither the frame nor the edited state.
    editor.drag({ 150, 253 }, { { 260, 300 } });
    EXPECT_EQ(editor.shape().selectedItemArray(), MenuEditorFixtures::ItemList { title });
    EXPECT_EQ(title->frame(), QRectF(100, 100, 200, 150));
    EXPECT_FALSE(editor.edited());
}

TEST(MenuEditShapeViewBand, SelectsWhatItOverlapsStrictlyAndDropsWhatItLeaves)
{
    const auto a = item(DVDPageItem::Title, { 100, 100, 100, 100 });
    const auto b = item(DVDPageItem::Title, { 300, 100, 100, 100 });
    const auto text = item(DVDPageItem::StaticText, { 300, 300, 100, 40 });
    Editor editor(wide, { a, b, text });
    auto &shape = editor.shape();
    shape.pressAt({ 50, 50 }, false);
    EXPECT_TRUE(shape.isTracking());
    // The band now spans 50 to 100 across and the title begins at 100. They share an edge but no
    // area, which is not enough to select it.
    shape.dragTo({ 100, 250 }); // touches a's left edge only
    EXPECT_TRUE(shape.selectedItemArray().empty());
    shape.dragTo({ 700, 320 });
    // Texts first, then the page order.
    EXPECT_EQ(shape.selectedItemArray(), (MenuEditorFixtures::ItemList { text, a, b }));
    EXPECT_EQ(shape.selectionRect(), QRectF(50, 50, 650, 270));
    // Pulling the band back to x 250 leaves the text and the second title outside, so the
    // selection is worked out afresh on each drag and does not only grow.
    shape.dragTo({ 250, 250 });
    EXPECT_EQ(shape.selectedItemArray(), MenuEditorFixtures::ItemList { a });
    shape.releaseAt({ 250, 250 });
    EXPECT_TRUE(shape.selectionRect().isNull());
    // Selecting with the band touches no item, so the document stays unedited.
    EXPECT_FALSE(editor.edited());
}

TEST(MenuEditShapeViewMove, AThumbnailStopsAtTheRightEdgeAndTheReleaseMarksEdited)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    Editor editor(wide, { title });
    // The first step asks for x 450 and the second for 1150. The frame stops at 854 - 200 = 654
    // and keeps its size. With no other item on the page there is nothing to snap to.
    editor.drag({ 150, 150 }, { { 500, 150 }, { 1200, 150 } });
    expectRect(title->frame(), { 654, 100, 200, 150 });
    EXPECT_TRUE(editor.edited());
    EXPECT_FALSE(editor.shape().drawMediaLine());
    EXPECT_FALSE(editor.shape().drawMediaHLine());
}

TEST(MenuEditShapeViewMove, APressAndReleaseWithoutMovingMarksEdited)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    Editor editor(wide, { title });
    // A press inside an item followed by a release counts as an edit even with an empty path,
    // unlike the press in the outer margin, which starts no move.
    editor.drag({ 150, 150 }, {});
    EXPECT_TRUE(editor.edited());
    EXPECT_EQ(title->frame(), QRectF(100, 100, 200, 150));
}

// The mover and one other item; the first line of the mover within 10 of the other's nearest
// line is put on it, and a vertical guide is drawn there.
TEST(MenuEditShapeViewMove, SnapsToTheFirstLineInReach)
{
    struct Case
    {
        const char *what;
        QRectF mover;
        QRectF other;
        double snappedX;
        double guideX;
    };
    // The mover's lines are tried from left to centre to right. In the first case the left line is
    // 12 away and out of reach, so the centre moves from 120 to 112 and x becomes 92. In the
    // second the left line, 8 away, wins over the right one, 2 away. In the third only the right
    // line is in reach, 140 to 145.
    const Case cases[] = {
        { "centre onto a left line 8 away", { 100, 100, 40, 30 }, { 112, 300, 100, 30 }, 92, 112 },
        { "left edge first, though the right is nearer", { 100, 100, 10, 30 },
            { 108, 300, 100, 30 }, 108, 108 },
        { "right edge onto a right line", { 100, 100, 40, 30 }, { 0, 300, 145, 30 }, 105, 145 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto mover = item(DVDPageItem::Title, c.mover);
        const auto other = item(DVDPageItem::Title, c.other);
        Editor editor(wide, { mover, other });
        const QPointF inside = c.mover.center();
        editor.shape().pressAt(inside, false);
        // The step is a quarter unit and vertical only, so any change of x comes from the snap and
        // not from the pointer.
        editor.shape().dragTo(inside + QPointF(0, 0.25));
        EXPECT_FLOAT_EQ(float(mover->frame().x()), float(c.snappedX));
        ASSERT_TRUE(editor.shape().drawMediaLine());
        EXPECT_FLOAT_EQ(float(editor.shape().mediaPoint1().x()), float(c.guideX));
        // The guide reaches from the lowest to the highest edge of the two items, so it touches
        // both. With y up, top() is the smaller y value and hence the visually lower edge.
        EXPECT_FLOAT_EQ(float(editor.shape().mediaPoint1().y()),
            float(std::min(mover->frame().top(), c.other.top())));
        EXPECT_FLOAT_EQ(float(editor.shape().mediaPoint2().y()),
            float(std::max(mover->frame().bottom(), c.other.bottom())));
        editor.shape().releaseAt(inside);
        EXPECT_FALSE(editor.shape().drawMediaLine());
    }
}

TEST(MenuEditShapeViewMove, TheEarlierItemInTheListWinsAndTheAxesSnapApart)
{
    const auto mover = item(DVDPageItem::Title, { 100, 100, 40, 30 });
    // The centre is 8 from the first's left line and 1 from the second's.
    const auto first = item(DVDPageItem::Title, { 112, 400, 100, 30 });
    const auto closer = item(DVDPageItem::Title, { 121, 400, 100, 30 });
    const auto level = item(DVDPageItem::Title, { 600, 103, 50, 30 }); // 3 from the bottom
    Editor editor(wide, { mover, first, closer, level });
    editor.shape().pressAt({ 120, 115 }, false);
    // Dragging to the pressed point still runs the snap, which shows its effect without a pointer
    // movement mixed in.
    editor.shape().dragTo({ 120, 115 });
    // The centre line moves by 8 to the first item's 112, although the second item is only 1 away,
    // so x is 92. On its own axis the lower edge moves from 100 to 103, the line of the fourth
    // item.
    expectRect(mover->frame(), { 92, 103, 40, 30 });
    EXPECT_TRUE(editor.shape().drawMediaLine());
    EXPECT_EQ(editor.shape().mediaPoint1().x(), 112.0);
    EXPECT_TRUE(editor.shape().drawMediaHLine());
    // The horizontal guide uses the snapped frame: it starts at the mover's new left edge, 92, and
    // ends at the other item's right edge, 600 + 50.
    EXPECT_EQ(editor.shape().mediaHPoint1(), QPointF(92, 103));
    EXPECT_EQ(editor.shape().mediaHPoint2(), QPointF(650, 103));
}

TEST(MenuEditShapeViewMove, ASnapNearTheEdgeStaysOnTheCanvas)
{
    // Pushed to the edge, the mover's left edge snaps to the other's right line at 850,
    // which would put it 6 units off the canvas; it is bounded again after the snap.
    const auto other = item(DVDPageItem::Title, { 800, 300, 50, 30 });
    const auto mover = item(DVDPageItem::Title, { 790, 100, 10, 30 });
    Editor editor(wide, { other, mover });
    // The pointer asks for x 895, which is bounded to 854 - 10 = 844. Only from there is the left
    // line within reach of 850.
    editor.drag({ 795, 115 }, { { 900, 115 } });
    expectRect(mover->frame(), { 844, 100, 10, 30 });
}

TEST(MenuEditShapeViewMove, APairMovesTogetherWithoutGuidesAndStopsAsAWhole)
{
    const auto a = item(DVDPageItem::Title, { 100, 100, 100, 100 });
    const auto b = item(DVDPageItem::Title, { 500, 100, 100, 100 });
    const auto other = item(DVDPageItem::Title, { 312, 300, 100, 100 });
    Editor editor(wide, { a, b, other });
    editor.select({ a, b });
    editor.shape().pressAt({ 150, 150 }, false);
    editor.shape().dragTo({ 152, 150 });
    // The two items share their lower edge at 100, and still no horizontal guide appears, since
    // moving several items does not look for alignments.
    EXPECT_FALSE(editor.shape().drawMediaLine());
    EXPECT_FALSE(editor.shape().drawMediaHLine());
    expectRect(a->frame(), { 102, 100, 100, 100 });
    editor.shape().dragTo({ 900, 150 });
    editor.shape().releaseAt({ 900, 150 });
    // The pointer asks for 750 to the right, but the right item has room for only 254 before 854.
    // Both items move by that amount, so the gap between them stays as it was.
    expectRect(b->frame(), { 754, 100, 100, 100 });
    expectRect(a->frame(), { 354, 100, 100, 100 });
}

TEST(MenuEditShapeViewResize, ProportionalAboutTheCentreWithinTheScaleLimits)
{
    const auto framed = item(DVDPageItem::Title, { 300, 200, 120, 90 }, true);
    Editor editor(wide, { framed });
    editor.select({ framed });
    // Bottom-right corner: 10 right and 50 down grows the width by 20 about the centre.
    editor.drag({ 422, 198 }, { { 432, 148 } });
    expectRect(framed->frame(), { 290, 192.5, 140, 105 });
    // Straight down changes nothing.
    editor.drag({ 432, 190.5 }, { { 432, 100 } });
    expectRect(framed->frame(), { 290, 192.5, 140, 105 });

    const auto small = item(DVDPageItem::Title, { 300, 200, 120, 90 }, true);
    Editor second(wide, { small });
    second.select({ small });
    // The smallest scale is the one that brings the width to 30: 30 / 120 = 0.25. The drag below
    // goes far past it and stops at 30 x 22.5 about the same centre.
    EXPECT_FLOAT_EQ(float(second.shape().minZoomForItem(*small)), 0.25f);
    second.drag({ 422, 198 }, { { 100, 198 } });
    expectRect(small->frame(), { 345, 233.75, 30, 22.5 });
}

TEST(MenuEditShapeViewResize, ProportionalGrowthStopsWhereTheTitleDialogsZoomWould)
{
    // A 100 x 100 framed title, 50 left of a neighbour: the dialog lets it grow to 200 wide
    // before it touches a title or a button, and past a static text; without the dialog the
    // canvas alone holds it at 300.
    struct Case
    {
        const char *what;
        bool withDialog;
        int64_t neighbourType;
        QRectF grown;
    };
    // Growth is about the centre at (150, 150). The neighbour begins at 250, 100 to the right,
    // which allows a width of 200. The canvas border is 150 to the left and below, which allows
    // 300.
    const Case cases[] = {
        { "title beside it", true, DVDPageItem::Title, { 50, 50, 200, 200 } },
        { "button beside it", true, DVDPageItem::NextButton, { 50, 50, 200, 200 } },
        { "static text beside it", true, DVDPageItem::StaticText, { 0, 0, 300, 300 } },
        { "no dialog", false, DVDPageItem::Title, { 0, 0, 300, 300 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto framed = item(DVDPageItem::Title, { 100, 100, 100, 100 }, true);
        const auto neighbour = item(c.neighbourType, { 250, 100, 100, 100 });
        Editor editor(wide, { framed, neighbour });
        // The editor joins its dialogs when it is made; attaching again changes nothing.
        MenuItemDialogs::attach(editor.controller);
        // Replacing the callback with an empty one removes the dialog's limit, which leaves the
        // canvas border as the only upper bound.
        if (!c.withDialog)
            editor.shape().setMaxZoomWithMedia({});
        editor.select({ framed });
        // The bottom-right corner pulled far to the right.
        editor.drag({ 202, 98 }, { { 600, 98 } });
        expectRect(framed->frame(), c.grown);
    }
}

TEST(MenuEditShapeViewResize, ScaleLimitsNeverCrossAndAZeroWidthIsTheMinimum)
{
    Editor editor(wide);
    const auto zero = item(DVDPageItem::Title, { 100, 100, 0, 50 }, true);
    // The minimum scale is 30 divided by the width, which has no value for a width of 0, so 1.0 is
    // returned and the item keeps its size.
    EXPECT_EQ(editor.shape().minZoomForItem(*zero), 1.0);
    const auto wideItem = item(DVDPageItem::Title, { 0, 0, 20, 480 }, true);
    // This item needs a scale of 30 / 20 = 1.5 to reach the minimum width, but already fills the
    // canvas height, which allows only 1. The maximum must not fall below the minimum, or the
    // range between them would be empty.
    EXPECT_GE(editor.shape().maxZoomForItem(*wideItem), editor.shape().minZoomForItem(*wideItem));
    const auto centred = item(DVDPageItem::Title, { 327, 165, 200, 150 }, true);
    // The item sits at the canvas centre, so the tighter side decides: 480 / 150 = 3.2, against
    // 854 / 200 = 4.27.
    EXPECT_FLOAT_EQ(float(editor.shape().maxZoomForItem(*centred)), 3.2f);
}

TEST(MenuEditShapeViewResize, FreeResizeStopsAtThirtyAndAtTheBorder)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    Editor editor(wide, { title });
    editor.select({ title });
    // The left edge is pulled past the right one. The right edge stays at 300 and the width stops
    // at 30, so x ends at 270 and the frame never turns inside out.
    editor.drag({ 98, 175 }, { { 600, 175 } });
    expectRect(title->frame(), { 270, 100, 30, 150 });
    // The left handle is now at 270 - 2. Pulled past the border, the edge stops at 0 and the width
    // becomes the full 300 up to the fixed right edge.
    editor.drag({ 268, 175 }, { { -500, 175 } });
    expectRect(title->frame(), { 0, 100, 300, 150 });
    // Top edge up past the canvas top stops there; the bottom stays.
    editor.drag({ 150, 252 }, { { 150, 900 } });
    expectRect(title->frame(), { 0, 100, 300, 380 });

    const auto narrow = item(DVDPageItem::Title, { 400, 100, 20, 150 });
    Editor second(wide, { narrow });
    second.select({ narrow });
    second.shape().pressAt({ 422, 175 }, false);
    // An item narrower than the minimum is brought up to it by the first small pull of its right
    // edge, while its left edge stays in place.
    second.shape().dragTo({ 422.5, 175 });
    EXPECT_GE(narrow->frame().width(), 30.0);
    EXPECT_EQ(narrow->frame().left(), 400.0);
}

TEST(MenuEditShapeViewResize, ATextTitleResizesFreely)
{
    const auto text = item(DVDPageItem::TextTitle, { 100, 100, 120, 40 });
    Editor editor(wide, { text });
    editor.select({ text });
    // The corner goes 40 right and 18 down, and each side follows its own axis: 120 becomes 160
    // and 40 becomes 58. The upper edge stays at 140, so y drops to 82.
    editor.drag({ 222, 98 }, { { 262, 80 } });
    expectRect(text->frame(), { 100, 82, 160, 58 });
}

TEST(MenuEditShapeViewNudge, ArrowKeysMoveByOneAndShowGuidesThatExpire)
{
    const auto mover = item(DVDPageItem::Title, { 100, 100, 100, 100 });
    const auto other = item(DVDPageItem::Title, { 0, 300, 99.5, 100 });
    Editor editor(wide, { mover, other });
    double now = 1000;
    // The clock reads a variable, so the test can age the guide by adding to it instead of
    // waiting.
    editor.shape().setClock([&now] { return now; });
    editor.select({ mover });
    editor.shape().setFocus();
    QTest::keyClick(&editor.shape(), Qt::Key_Right);
    expectRect(mover->frame(), { 101, 100, 100, 100 });
    // At 101 the left edge is 1.5 from the other's right line at 99.5, which is too far for a
    // guide. The reach for arrow keys is much shorter than the 10 units of a drag.
    EXPECT_FALSE(editor.shape().drawMediaLine());
    // The first nudge has already marked the document, so the mark is cleared to show that the
    // second one sets it again.
    editor.clearEdited();
    QTest::keyClick(&editor.shape(), Qt::Key_Left);
    // The key shows the guide but does not snap: the frame stays at 100, not 99.5, so that arrow
    // keys can still place an item freely.
    expectRect(mover->frame(), { 100, 100, 100, 100 });
    EXPECT_TRUE(editor.edited());
    // The left edge is now 0.5 from the other's right line.
    ASSERT_TRUE(editor.shape().drawMediaLine());
    EXPECT_TRUE(editor.shape().keyForDrawLine());
    EXPECT_FLOAT_EQ(float(editor.shape().mediaPoint1().x()), 99.5f);
    editor.shape().grab(); // drawing arms the expiry check
    EXPECT_TRUE(editor.shape().isExpiryArmed());
    now += 0.5;
    // Half a unit of clock time after the nudge the guide must survive the check. The second check
    // comes at 1.05, and by then the guide, its key flag and the armed check are all gone.
    editor.shape().clearKeyForDrawLine();
    EXPECT_TRUE(editor.shape().drawMediaLine());
    now += 0.55;
    editor.shape().clearKeyForDrawLine();
    EXPECT_FALSE(editor.shape().drawMediaLine());
    EXPECT_FALSE(editor.shape().keyForDrawLine());
    EXPECT_FALSE(editor.shape().isExpiryArmed());

    // A further nudge that breaks the alignment hides the guide at once.
    QTest::keyClick(&editor.shape(), Qt::Key_Right);
    QTest::keyClick(&editor.shape(), Qt::Key_Left);
    ASSERT_TRUE(editor.shape().drawMediaLine());
    QTest::keyClick(&editor.shape(), Qt::Key_Down);
    EXPECT_TRUE(editor.shape().drawMediaLine()); // the x lines still align
    QTest::keyClick(&editor.shape(), Qt::Key_Right);
    EXPECT_FALSE(editor.shape().drawMediaLine());
}

TEST(MenuEditShapeViewNudge, AtTheTopNothingMovesButTheDocumentIsEdited)
{
    const auto top = item(DVDPageItem::Title, { 100, 330, 100, 150 });
    Editor editor(wide, { top });
    editor.select({ top });
    // The item's upper edge is already at 330 + 150 = 480, so the nudge is bounded back to the
    // same frame. The edit is recorded all the same, so the mark follows the key and not a change
    // of position.
    editor.shape().moveUp();
    expectRect(top->frame(), { 100, 330, 100, 150 });
    EXPECT_TRUE(editor.edited());
}

TEST(MenuEditShapeViewNudge, APairMovesWithoutGuides)
{
    const auto a = item(DVDPageItem::Title, { 100, 100, 100, 100 });
    const auto b = item(DVDPageItem::StaticText, { 300, 100, 100, 40 });
    const auto other = item(DVDPageItem::Title, { 0, 300, 101, 100 });
    Editor editor(wide, { a, b, other });
    editor.select({ a, b });
    editor.shape().moveLeft();
    expectRect(a->frame(), { 99, 100, 100, 100 });
    expectRect(b->frame(), { 299, 100, 100, 40 });
    // The first title is back at 100, one unit from the other's right line at 101. No guide is
    // set, because nudging several items skips the alignment check, as dragging them does.
    editor.shape().moveRight();
    EXPECT_FALSE(editor.shape().drawMediaLine());
    EXPECT_FALSE(editor.shape().keyForDrawLine());
}
