/*
 * Exercises the crop editor for a background picture, from the 16:9 region of a picture to the
 * crop the user drags. The canvas scales the picture into its canvas rectangle and the shape view
 * holds the crop in canvas coordinates, which the canvas converts back to picture coordinates for
 * storing. Drags are tested twice, by calling the drag routine directly and through mouse events.
 * Canvas coordinates grow upwards while Qt's widget coordinates grow downwards, so the event tests
 * flip y before sending.
 */
#include <AppExtention/Function/ControllerFunction.h>
#include <View/MenuDialogs/BgPictureCanvasView.h>
#include <View/MenuDialogs/BgPictureShapeView.h>

#include "MenuDialogsFixture.h"
#include "TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using MenuDialogsFixtures::expectRect;

using Shape = BgPictureShapeView;

// A canvas whose canvas rectangle is (10, 10, 320, 180) in its y-up coordinates, showing a
// picture of 1920 x 1080 (scale 1/6).
class CropCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The 340 x 200 widget leaves a margin of 10 on each side of the 320 x 180 canvas
        // rectangle.
        canvas.resize(340, 200);
        canvas.updateViewBoundsWithRect(QRectF(10, 10, 320, 180));
        picture = QImage(1920, 1080, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // The picture is already 16:9, so the region is the whole picture; passing it again as the
        // crop starts the tests with nothing cut away.
        const QRectF region = ControllerFunction::imageCanvasWithMax16_9RectWithImage(picture);
        canvas.flushCanvasRectDrawWithImage(picture, region, region);
    }
    Shape *shape() const { return canvas.shapeView(); }
    QRectF crop() const { return shape()->cropRect(); }

    BgPictureCanvasView canvas;
    // Kept as a member because a test flushes the same picture again with another crop.
    QImage picture;
};

TEST(BgPictureCanvasRegion, TheLargestCentred16By9Rectangle)
{
    struct Case
    {
        QSizeF size;
        QRectF region;
    };
    // The shorter direction decides. 1600 x 1200 keeps its width, gets 1600 * 9 / 16 = 900 high
    // and leaves 150 above and below; 2000 x 900 keeps its height, gets 1600 wide and leaves 200
    // at each side.
    const Case cases[] = {
        { { 1920, 1080 }, { 0, 0, 1920, 1080 } },
        { { 1600, 1200 }, { 0, 150, 1600, 900 } },
        { { 2000, 900 }, { 200, 0, 1600, 900 } },
    };
    for (const Case &c : cases) {
        const QRectF region = ControllerFunction::imageCanvasWithMax16_9RectWithImage(c.size);
        expectRect(region, c.region);
        EXPECT_NEAR(region.width() / region.height(), 1.7777777777777777, 1e-9);
    }
}

TEST_F(CropCanvas, TheDialogsRectangleIsTheInsetBoundsNarrowedTo16By9)
{
    BgPictureCanvasView view;
    view.resize(500, 200);
    // A margin of 10 turns 500 x 200 into 480 x 180. At 180 high, 16:9 allows 320 of width, and
    // the spare 160 is split, so x is 10 + 80 = 90.
    expectRect(view.defaultCanvasRect(), QRectF(10 + (480 - 320) / 2.0, 10, 320, 180));
}

TEST_F(CropCanvas, APageCropIsShownAndStoredInPictureCoordinates)
{
    const QRectF region(0, 0, 1920, 1080);
    const QRectF pageCrop(480, 270, 960, 540);
    canvas.flushCanvasRectDrawWithImage(picture, region, pageCrop);
    EXPECT_FLOAT_EQ(canvas.imageScale(), 320.0f / 1920.0f);
    // At scale 1/6 the page crop's offset 480, 270 becomes 80, 45 and its size 160 x 90; the
    // canvas origin of 10 is then added.
    expectRect(crop(), QRectF(10 + 80, 10 + 45, 160, 90), 0.001);
    // The way back: the crop held by the shape view is converted to picture coordinates and
    // stored, and must equal the page crop it came from.
    canvas.playerCropDidChanged();
    expectRect(canvas.imageCropRect(), pageCrop, 0.01);
}

TEST_F(CropCanvas, DragStepsKeepTheAspectTheMinimumAndTheCanvas)
{
    const QRectF middle(90, 55, 160, 90); // centred in the canvas rectangle
    // The least width of 40 at 16:9 gives a least height of 22.5.
    const double minHeight = 40 / (16.0 / 9.0);
    struct Case
    {
        const char *name;
        int type;
        QPointF delta;
        QRectF expected;
    };
    // Corner drags take the width from the horizontal motion, derive the height from it and hold
    // the opposite corner. Right by 32 makes 192 x 108 with the top still at 145, so y is 145 -
    // 108 = 37. The top-left drag holds (250, 55) and meets the left edge at x 10, giving 240 x
    // 135, whose top at 190 is also the canvas top. Moves keep the size: the largest x is 330 -
    // 160 = 170.
    const Case cases[] = {
        { "move right by 20", Shape::Move, { 20, 5 }, { 110, 60, 160, 90 } },
        { "move past the right edge stops there", Shape::Move, { 500, 0 }, { 170, 55, 160, 90 } },
        { "move past the bottom stops there", Shape::Move, { 0, -500 }, { 90, 10, 160, 90 } },
        { "bottom-right corner right by 32 grows along the diagonal", Shape::BottomRight, { 32, 0 },
            { 90, 55 - 18, 192, 108 } },
        { "vertical motion alone changes nothing", Shape::BottomRight, { 0, -50 }, middle },
        { "top-left up and left stops at the canvas", Shape::TopLeft, { -500, 500 },
            { 10, 55, 240, 135 } },
        { "narrowing stops at 40 wide", Shape::TopRight, { -500, 0 }, { 90, 55, 40, minHeight } },
        { "bottom-left corner left by 16", Shape::BottomLeft, { -16, 0 }, { 74, 55 - 9, 176, 99 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the middle crop, since the previous one left its result in
        // the view.
        shape()->setCropRect(middle);
        // Starting exactly on the dragged point makes the pointer's travel equal to the case's
        // delta.
        const QPointF from = Shape::dragPointFromDragType(c.type, middle);
        shape()->doDragActionForOrigin(c.type, from, from + c.delta, middle);
        expectRect(crop(), c.expected, 0.01);
        EXPECT_GE(crop().width(), 40 - 0.001);
        EXPECT_GE(crop().height(), minHeight - 0.001);
        EXPECT_NEAR(crop().width() / crop().height(), 16.0 / 9.0, 0.01);
        // What the canvas stores is the same crop in the picture's coordinates.
        expectRect(canvas.imageCropRect(), canvas.viewToPicture(crop()), 0.01);
    }
}

TEST_F(CropCanvas, TheFixedCornerStaysWhileTheOtherIsDragged)
{
    const QRectF start(90, 55, 160, 90);
    shape()->setCropRect(start);
    const QPointF bottomRight = Shape::dragPointFromDragType(Shape::BottomRight, start);
    const QPointF from = Shape::dragPointFromDragType(Shape::TopLeft, start);
    // Left by 30 widens the crop to 190 and raises the top, while the bottom-right corner must
    // stay at (250, 55).
    shape()->doDragActionForOrigin(Shape::TopLeft, from, from + QPointF(-30, 0), start);
    const QPointF after = Shape::dragPointFromDragType(Shape::BottomRight, crop());
    EXPECT_NEAR(after.x(), bottomRight.x(), 0.01);
    EXPECT_NEAR(after.y(), bottomRight.y(), 0.01);
}

TEST_F(CropCanvas, PressesTakeCornersBeforeTheCrop)
{
    const QRectF start(90, 55, 160, 90);
    shape()->setCropRect(start);
    struct Case
    {
        QPointF point;
        int type;
    };
    // With y upwards the top corners lie at 55 + 90 = 145. The point (252, 54) is just outside the
    // crop yet still takes the bottom-right corner, so corners have some reach; (20, 20) is too
    // far from any of them.
    const Case cases[] = {
        { { 90, 145 }, Shape::TopLeft },
        { { 250, 145 }, Shape::TopRight },
        { { 90, 55 }, Shape::BottomLeft },
        { { 252, 54 }, Shape::BottomRight },
        { { 170, 100 }, Shape::Move },
        { { 20, 20 }, Shape::None },
    };
    for (const Case &c : cases)
        EXPECT_EQ(shape()->pointHitDragType(c.point), c.type) << c.point.x() << "," << c.point.y();
    // The fixed point of a corner drag is the diagonally opposite corner; a move has none and maps
    // to itself.
    EXPECT_EQ(Shape::fixedPointTypeFromDragType(Shape::TopLeft), Shape::BottomRight);
    EXPECT_EQ(Shape::fixedPointTypeFromDragType(Shape::BottomLeft), Shape::TopRight);
    EXPECT_EQ(Shape::fixedPointTypeFromDragType(Shape::Move), Shape::Move);
}

TEST_F(CropCanvas, ThePointerShowsWhatAPressWouldTake)
{
    shape()->setCropRect(QRectF(90, 55, 160, 90));
    struct Case
    {
        QPointF point; // canvas (y-up) coordinates
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        { { 90, 145 }, Qt::SizeFDiagCursor }, // top-left corner
        { { 250, 55 }, Qt::SizeFDiagCursor }, // bottom-right
        { { 250, 145 }, Qt::SizeBDiagCursor }, // top-right
        { { 90, 55 }, Qt::SizeBDiagCursor }, // bottom-left
        { { 170, 100 }, Qt::OpenHandCursor }, // inside the crop
        { { 20, 20 }, Qt::ArrowCursor }, // outside it
    };
    for (const Case &c : cases) {
        // Flips y for the widget: in a view 200 high, canvas y 145 becomes widget y 55.
        const QPointF at(c.point.x(), shape()->height() - c.point.y());
        // A move with no button held is a hover, and sending it straight to the view leaves the
        // real pointer out of the test.
        QMouseEvent hover(
            QEvent::MouseMove, at, shape()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(shape(), &hover);
        EXPECT_EQ(shape()->cursor().shape(), c.shape) << c.point.x() << "," << c.point.y();
    }
    // Hovering changes nothing of the crop.
    expectRect(crop(), QRectF(90, 55, 160, 90));
}

TEST_F(CropCanvas, AMouseDragMovesTheCropAndADoubleClickOrAPressOutsideDoesNothing)
{
    const QRectF start(90, 55, 160, 90);
    shape()->setCropRect(start);
    // Plays press, move and release on points given in canvas coordinates. The move event names
    // the left button as held, which tells a drag from a hover.
    const auto drag = [&](const QPointF &fromCanvas, const QPointF &toCanvas) {
        const QPoint from(int(fromCanvas.x()), int(shape()->height() - fromCanvas.y()));
        const QPoint to(int(toCanvas.x()), int(shape()->height() - toCanvas.y()));
        QTest::mousePress(shape(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), shape()->mapToGlobal(QPointF(to)),
            Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(shape(), &move);
        QTest::mouseRelease(shape(), Qt::LeftButton, {}, to);
    };
    drag({ 170, 100 }, { 190, 90 });
    expectRect(crop(), start.translated(20, -10), 0.01);
    // The release must end the drag, or a later hover could go on moving the crop.
    EXPECT_EQ(shape()->fixedPointType(), Shape::None);

    shape()->setCropRect(start);
    drag({ 20, 20 }, { 60, 60 }); // outside the crop and its corners
    expectRect(crop(), start);

    QTest::mouseDClick(shape(), Qt::LeftButton, {}, QPoint(170, 100));
    expectRect(crop(), start);
}

TEST_F(CropCanvas, APictureWithoutSizeHasNoRegionAndNoDivisionByZero)
{
    // A null picture with empty rectangles falls back to scale 1 and a crop that fills the canvas
    // rectangle.
    canvas.flushCanvasRectDrawWithImage(QImage(), QRectF(), QRectF());
    EXPECT_FLOAT_EQ(canvas.imageScale(), 1.0f);
    expectRect(crop(), canvas.canvasRect());
    // Grabbing renders the widget, so the painting code also runs without a picture.
    EXPECT_FALSE(canvas.grab().isNull());
}

} // namespace
