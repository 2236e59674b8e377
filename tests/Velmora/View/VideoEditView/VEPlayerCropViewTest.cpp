/*
 * Sends real mouse and key events to the crop overlay and checks the rectangle it ends with and
 * how often it tells its delegate. The fixture puts a known rectangle on a 200 x 100 view; its
 * points are y-up and are turned into widget coordinates just before sending. The tests cover
 * which handle a point hits, how each handle resizes within the minimum and the bounds, and which
 * events must leave the rectangle alone.
 */
#include <View/VideoEditView/VEPlayerCropView.h>
#include <View/VideoEditView/VEPlayerCropViewDelegate.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

struct Sheet : VEPlayerCropViewDelegate
{
    void playerCropDidChanged(VEPlayerCropView *) override { ++changes; }
    int changes = 0;
};

// A 200 x 100 overlay with the rectangle (50, 25, 100, 50), y-up.
struct Overlay : ::testing::Test
{
    Overlay()
    {
        view.resize(200, 100);
        view.setDelegate(&sheet);
        // The delegate is already set here, yet a later test still finds no change counted:
        // setting the rectangle from code is not reported.
        view.setCropRect(QRectF(50, 25, 100, 50));
    }
    void send(QEvent::Type type, const QPointF &yUp, Qt::MouseButtons buttons)
    {
        // Widget coordinates grow downward, so a y-up 71 on the 100 high view is sent as 29.
        const QPointF at(yUp.x(), view.height() - yUp.y());
        QMouseEvent event(type, at, view.mapToGlobal(at),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
    // The stop halfway makes two move steps, so the result must not depend on a drag arriving in
    // one jump.
    void drag(const QPointF &from, const QPointF &to)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    Sheet sheet;
    VEPlayerCropView view;
};

TEST_F(Overlay, TheEightHandlesAndTheMoveArea)
{
    // The handle points lie 4 units inside the rectangle's edges, half the side of an 8 x 8
    // handle.
    const struct
    {
        QPointF point;
        int type;
    } cases[] = {
        { { 54, 71 }, VEPlayerCropView::TopLeft },
        { { 146, 71 }, VEPlayerCropView::TopRight },
        { { 54, 29 }, VEPlayerCropView::BottomLeft },
        { { 146, 29 }, VEPlayerCropView::BottomRight },
        { { 54, 50 }, VEPlayerCropView::Left },
        { { 146, 50 }, VEPlayerCropView::Right },
        { { 100, 71 }, VEPlayerCropView::Top },
        { { 100, 29 }, VEPlayerCropView::Bottom },
        { { 100, 50 }, VEPlayerCropView::Move },
        { { 10, 10 }, VEPlayerCropView::None },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(view.pointHitDragType(c.point), c.type) << c.point.x() << "," << c.point.y();
        // This test relies on the eight handles being consecutive enum values from TopLeft to
        // Bottom, with Move and None outside them.
        if (c.type >= VEPlayerCropView::TopLeft && c.type <= VEPlayerCropView::Bottom) {
            EXPECT_EQ(view.makeRectForDragType(c.type).size(), QSizeF(8, 8));
        }
    }
    // Move only: no handle is hit; inside the rectangle it moves.
    view.setOnlyMove(true);
    EXPECT_EQ(view.pointHitDragType({ 54, 71 }), VEPlayerCropView::Move);
    EXPECT_EQ(view.pointHitDragType({ 10, 10 }), VEPlayerCropView::None);
    // On a rectangle smaller than two handles the corners win.
    view.setOnlyMove(false);
    view.setCropRect(QRectF(50, 25, 10, 10));
    // The point is the middle of the 10 x 10 rectangle, where 8-unit corner handles overlap; the
    // top left one is reported.
    EXPECT_EQ(view.pointHitDragType({ 55, 30 }), VEPlayerCropView::TopLeft);
}

TEST_F(Overlay, ResizesKeepTheFixedCornerTheMinimumAndTheBounds)
{
    // Moving the top left handle by (-30, +10) takes x from 50 to 20 and the width from 100 to
    // 130, and raises the height from 50 to 60, while the bottom right corner stays. The move to x
    // 600 ends at 200 - 100 = 100.
    const struct
    {
        const char *what;
        QPointF from, to;
        QRectF after;
    } cases[] = {
        { "bottom-right toward the fixed corner stops 20 short", { 146, 29 }, { -300, 29 },
            { 50, 25, 20, 50 } },
        { "bottom-right out of the bounds stops at them", { 146, 29 }, { 900, -900 },
            { 50, 0, 150, 75 } },
        { "top-left up and left", { 54, 71 }, { 24, 81 }, { 20, 25, 130, 60 } },
        { "left edge changes x only", { 54, 50 }, { 24, 90 }, { 20, 25, 130, 50 } },
        { "top edge changes y only", { 100, 71 }, { 0, 61 }, { 50, 25, 100, 40 } },
        { "top edge down stops 20 above the bottom", { 100, 71 }, { 100, -50 },
            { 50, 25, 100, 20 } },
        { "a move stops at the bounds and keeps the size", { 100, 50 }, { 600, 50 },
            { 100, 25, 100, 50 } },
    };
    for (const auto &c : cases) {
        view.setCropRect(QRectF(50, 25, 100, 50));
        const int changes = sheet.changes;
        drag(c.from, c.to);
        EXPECT_EQ(view.cropRect(), c.after) << c.what;
        EXPECT_EQ(sheet.changes, changes + 3) << c.what; // two steps and the release
    }
}

TEST_F(Overlay, ARectangleLargerThanTheBoundsIsCutToThem)
{
    EXPECT_EQ(view.boundsLimits(QRectF(-20, -20, 300, 300)), QRectF(0, 0, 200, 100));
}

TEST_F(Overlay, PressesOutsideOrDoubleClicksDoNothing)
{
    drag({ 10, 10 }, { 60, 60 });
    EXPECT_EQ(view.cropRect(), QRectF(50, 25, 100, 50));
    EXPECT_EQ(sheet.changes, 0);
    const QPointF at(100, 50);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, view.mapToGlobal(at), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &twice);
    // Qt delivers the second press of a double click as MouseButtonDblClick, so no drag has begun
    // and a move with the button held changes nothing.
    send(QEvent::MouseMove, { 150, 50 }, Qt::LeftButton);
    EXPECT_EQ(view.cropRect(), QRectF(50, 25, 100, 50));
}

TEST_F(Overlay, ArrowKeysNudgeOneUnitAlsoWhenOnlyMoving)
{
    view.setOnlyMove(true);
    // The rows build on each other: up gives y 26, down returns to 25, left gives x 49 and right
    // returns to 50.
    const struct
    {
        int key;
        QPointF origin;
    } cases[] = { { Qt::Key_Up, { 50, 26 } }, { Qt::Key_Down, { 50, 25 } },
        { Qt::Key_Left, { 49, 25 } }, { Qt::Key_Right, { 50, 25 } } };
    for (const auto &c : cases) {
        QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(&view, &key);
        EXPECT_EQ(view.cropRect().topLeft(), c.origin) << c.key;
    }
    EXPECT_EQ(sheet.changes, 4);
    // At the bounds a nudge keeps the rectangle inside.
    view.setCropRect(QRectF(0, 0, 20, 20));
    view.moveLeft();
    view.moveDown();
    EXPECT_EQ(view.cropRect(), QRectF(0, 0, 20, 20));
}

} // namespace
