/*
 * Checks the crop sheet from its geometry up to what it writes into a CropItem. The view tests
 * call static functions directly: fitting the photo, holding a moved frame inside a limit, finding
 * the grabbed handle, resizing from a fixed corner. The sheet tests open a CropWndCtrl, act on its
 * fields, buttons or frame inside a body, and read the CropItem they share with it during the
 * session or after Done. Frame geometry has y growing upwards, while mouse events use widget
 * coordinates with y growing downwards. With a 1000 x 750 photo one point on the sheet is two
 * source pixels.
 */
#include "TestSupport.h"
#include "support/AccessibleNames.h"
#include "support/WhileOpen.h"

#include <AppTheme/ThemeArtwork.h>
#include <View/SlideshowView/CropBackgroundView.h>
#include <View/SlideshowView/CropFrameView.h>
#include <View/SlideshowView/CropWndCtrl.h>
#include <View/SlideshowView/LimitedDraggingView.h>
#include <slideshow/CropItem.h>

#include <graphics/CIImage.h>

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <slideshow/PhotoItem.h>

#include <gtest/gtest.h>

namespace {

using Frame = CropFrameView;

TEST(CropBackgroundView, thePhotoIsFittedWithATwelvePointMarginAndCentred)
{
    // The margins leave 500 x 400 of the view. The scale is the smaller of 500 / 1000 and 400 /
    // 750, so 0.5, which gives 500 x 375, and half of the spare height, (424 - 375) / 2 = 24.5,
    // goes above and below.
    EXPECT_EQ(CropBackgroundView::displayImageRect(QSizeF(1000, 750), QSizeF(524, 424)),
        QRectF(12, 24.5, 500, 375));
    // Here the height decides: 400 / 2000 = 0.2 gives 100 x 400, centred on x = 262.
    EXPECT_EQ(CropBackgroundView::displayImageRect(QSizeF(500, 2000), QSizeF(524, 424)),
        QRectF(262 - 50, 12, 100, 400));
    // A default QSizeF is invalid, with -1 on both sides, and has to give an empty rectangle, not
    // a scaled one.
    EXPECT_EQ(CropBackgroundView::displayImageRect(QSizeF(), QSizeF(524, 424)), QRectF());
}

TEST(LimitedDraggingView, aMovedFrameStaysInsideTheLimitAndKeepsItsSize)
{
    // The limit spans 10 to 110 on both axes, so a 50 wide frame may start anywhere from 10 to 60:
    // a start at 0 is raised to 10 and one at 90 is lowered to 60.
    const QRectF limit(10, 10, 100, 100);
    EXPECT_EQ(
        LimitedDraggingView::inspectNewFrame(QRectF(0, 0, 50, 50), limit), QRectF(10, 10, 50, 50));
    EXPECT_EQ(LimitedDraggingView::inspectNewFrame(QRectF(90, 90, 50, 50), limit),
        QRectF(60, 60, 50, 50));
    EXPECT_EQ(LimitedDraggingView::inspectNewFrame(QRectF(20, 30, 50, 50), limit),
        QRectF(20, 30, 50, 50));
    // Larger than the limit: aligned with its right edge.
    EXPECT_EQ(LimitedDraggingView::inspectNewFrame(QRectF(0, 20, 200, 50), limit),
        QRectF(-90, 20, 200, 50));
}

TEST(CropFrameView, aPressGrabsAHandleZoneOrMoves)
{
    // The inner area keeps 12 points from each side, here 12 to 88 across and 12 to 68 up. Outside
    // it on both axes is a corner, outside it on one axis is an edge. The offset runs from the
    // press to the grabbed corner or edge, so (97, 2) near the corner (100, 0) gives (3, -2).
    const QSizeF bounds(100, 80);
    const struct
    {
        QPointF p;
        Frame::DragType drag;
        Frame::ResizeType resize;
        // The point that stays put is opposite the grabbed one. For an edge, the half that was
        // pressed settles the other axis: at x = 95, a press at y = 43 is above the middle of 40
        // and fixes the bottom, one at y = 37 fixes the top.
        Frame::StationaryPoint fixed;
        QPointF offset;
    } cases[] = {
        { { 5, 5 }, Frame::Resize, Frame::Corner, Frame::TopRight, { -5, -5 } },
        { { 95, 75 }, Frame::Resize, Frame::Corner, Frame::BottomLeft, { 5, 5 } },
        { { 3, 77 }, Frame::Resize, Frame::Corner, Frame::BottomRight, { -3, 3 } },
        { { 97, 2 }, Frame::Resize, Frame::Corner, Frame::TopLeft, { 3, -2 } },
        { { 95, 43 }, Frame::Resize, Frame::Width, Frame::BottomLeft, { 5, 0 } },
        { { 95, 37 }, Frame::Resize, Frame::Width, Frame::TopLeft, { 5, 0 } },
        { { 30, 5 }, Frame::Resize, Frame::Height, Frame::TopRight, { 0, -5 } },
        { { 70, 75 }, Frame::Resize, Frame::Height, Frame::BottomLeft, { 0, 5 } },
        { { 12, 12 }, Frame::Move, Frame::Corner, Frame::TopLeft, {} },
        { { 50, 40 }, Frame::Move, Frame::Corner, Frame::TopLeft, {} },
        // Exactly on the inner area's right or top edge: no handle zone, so a move, never a
        // resize of whatever kind the last one was.
        { { 88, 40 }, Frame::Move, Frame::Corner, Frame::TopLeft, {} },
        { { 50, 68 }, Frame::Move, Frame::Corner, Frame::TopLeft, {} },
        { { 88.5, 30 }, Frame::Resize, Frame::Width, Frame::TopLeft, { 11.5, 0 } },
    };
    for (const auto &c : cases) {
        const Frame::Grab grab = Frame::grabAt(c.p, bounds);
        SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y());
        EXPECT_EQ(grab.drag, c.drag);
        // For a move the table's resize, fixed and offset columns are only fillers and are not
        // compared.
        if (c.drag == Frame::Resize) {
            EXPECT_EQ(grab.resize, c.resize);
            EXPECT_EQ(grab.fixed, c.fixed);
            EXPECT_EQ(grab.offset, c.offset);
        }
    }
}

// The crop frame's corners show the set's cursors with the hot spot at their centre, the
// rising one where the grabbed corner moves along the rising diagonal.
TEST(CropFrameView, theCornersShowTheSetsCursors)
{
    // A resource folder already set in the environment wins. The variable is set for the whole
    // process, so it stays for the tests that run afterwards.
    if (!qEnvironmentVariableIsSet("VELMORA_RESOURCES"))
        qputenv("VELMORA_RESOURCES", VELMORA_SOURCE_DIR "/Velmora/Resources");
    for (const bool rising : { true, false }) {
        SCOPED_TRACE(rising);
        const QCursor cursor = CropFrameView::cornerCursor(rising);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.hotSpot(), QPoint(12, 12));
        // QImage's comparison takes images of different formats as different, so both sides are
        // converted to ARGB32 and only the pixels count.
        EXPECT_EQ(cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
            ThemeArtwork::image(rising ? QStringLiteral("Crop_Resize_Cursor_L")
                                       : QStringLiteral("Crop_Resize_Cursor_R"))
                .convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(CropFrameView, aResizeKeepsTheFixedCornerTheMinimumAndTheLimit)
{
    // Positive dx and dy mean growth, whichever corner is held. With the top right corner fixed at
    // (236, 236), growing by 20 and 10 moves the origin to (80, 90); with the bottom left fixed
    // the origin stays and only the size changes.
    const QRectF pressed(100, 100, 136, 136);
    const QRectF wide(0, 0, 1000, 1000);
    const struct
    {
        double dx, dy;
        Frame::StationaryPoint fixed;
        // With the limit from (90, 95) to (390, 395), a growth of 20 to the left stops after 10,
        // so the width is 236 - 90 = 146, and 10 downwards stops after 5, so the height is 141.
        QRectF limit;
        QRectF frame;
    } cases[] = {
        { 20, 10, Frame::TopRight, wide, { 80, 90, 156, 146 } },
        { 20, 10, Frame::BottomLeft, wide, { 100, 100, 156, 146 } },
        { 20, 10, Frame::TopLeft, wide, { 100, 90, 156, 146 } },
        { 20, 10, Frame::BottomRight, wide, { 80, 100, 156, 146 } },
        // Inwards past the opposite corner: a frame of 36, a visible crop of 24.
        { -200, -200, Frame::TopRight, wide, { 200, 200, 36, 36 } },
        { -200, -200, Frame::BottomLeft, wide, { 100, 100, 36, 36 } },
        // The photo's limit comes first.
        { 20, 10, Frame::TopRight, { 90, 95, 300, 300 }, { 90, 95, 146, 141 } },
        { 500, 500, Frame::BottomLeft, { 90, 95, 300, 300 }, { 100, 100, 290, 295 } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Frame::resizedFrame(pressed, c.dx, c.dy, c.fixed, c.limit), c.frame)
            << c.dx << " " << c.fixed;
    // A corner pressed at (5, 5) of the frame and dragged 20 left and 10 down grows it.
    Frame::Grab grab = Frame::grabAt({ 5, 5 }, pressed.size());
    // The press was at (105, 105) in the parent. After the drag the pointer is at (85, 95), and
    // the grab's offset of (-5, -5) turns that into the corner's new place, (80, 90), which is 20
    // and 10 outside the old corner at (100, 100).
    const QPointF now = QPointF(105, 105) + QPointF(-20, -10);
    EXPECT_EQ(
        Frame::resizeChanges(grab, QPointF(-20, -10), now + grab.offset, pressed), QSizeF(20, 10));
    EXPECT_EQ(Frame::resizeChanges(grab, QPointF(20, 10), QPointF(125, 115) + grab.offset, pressed),
        QSizeF(-20, -10));
    // An edge changes one side only.
    grab = Frame::grabAt({ 131, 71 }, pressed.size());
    // In a 136 x 136 frame the inner area ends at 124, so x = 131 is the right edge's zone, while
    // y = 71 lies between the corners. The drag's 30 points in y are therefore dropped from the
    // change.
    EXPECT_EQ(grab.resize, Frame::Width);
    EXPECT_EQ(Frame::resizeChanges(grab, QPointF(15, 30), QPointF(251, 0) + grab.offset, pressed),
        QSizeF(15, 0));
}

// Runs body while the sheet is open on a 1000 x 750 photo with crop, then presses Done.
void whileOpen(
    CropWndCtrl &sheet, const std::shared_ptr<CropItem> &crop, const std::function<void()> &body)
{
    // A plain photo is enough, since the fields and the crop depend on its size and not on what it
    // shows.
    QImage photo(1000, 750, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    whileOpenRun(
        &sheet,
        [&] {
            sheet.startEdittingImage(Platform::CIImage::fromQImage(photo), QSizeF(1000, 750), crop);
        },
        body,
        [&] {
            // A body may have closed the sheet itself, and then there is no Done left to press.
            if (sheet.isVisible())
                sheet.doneButton()->click();
        });
}

QStringList fields(const CropWndCtrl &sheet)
{
    // The order is x, y, width, height, and the expected lists in the tests follow it.
    return { sheet.xField()->text(), sheet.yField()->text(), sheet.widthField()->text(),
        sheet.heightField()->text() };
}

void type(CropWndCtrl &sheet, QLineEdit *field, const QString &text)
{
    // setText() does not count as typing and never emits editingFinished, so the two editing calls
    // are made by hand. The first comes while the field still shows its old text, which is the
    // text that input such as "1a" has to bring back.
    field->setFocus();
    sheet.controlTextDidBeginEditing(field);
    field->setText(text);
    sheet.controlTextDidEndEditing(field);
}

void sendMouse(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    // The event is built by hand so that the position may lie between whole pixels. sendEvent()
    // delivers it before returning, so a test can check the result on its next line.
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(CropWndCtrl, anUncroppedPhotoShowsItsWholeSizeInTheFields)
{
    CropWndCtrl sheet;
    const auto crop = std::make_shared<CropItem>();
    whileOpen(sheet, crop, [&] {
        // The sheet's own view gives the same fit as the static function above, and the visible
        // crop covers the photo exactly.
        EXPECT_EQ(sheet.cropBackgroundView()->displayImageFrame(), QRectF(12, 24.5, 500, 375));
        EXPECT_EQ(sheet.cropFrameView()->getDisplayRect(), QRectF(12, 24.5, 500, 375));
        EXPECT_EQ(fields(sheet), QStringList({ "0", "0", "1000", "750" }));
        EXPECT_EQ(unnamedControls(sheet), QStringList());
    });
    // Done right after opening writes the item from the fields and reports a change.
    EXPECT_TRUE(sheet.bDidChange());
    EXPECT_FALSE(crop->isCropped());
}

// Whatever the photo's size, an uncropped photo shows its whole size (a frame that spans the
// photo must not read a pixel less through the rounding of the point geometry) and stays
// uncropped however often the sheet opens on it: the photo as the editor hands it over, its
// working copy and its size as added.
TEST(CropWndCtrl, anUncroppedPhotoOfAnySizeStaysWholeAcrossOpenings)
{
    // Sizes such as 1234 x 567 do not scale to whole points. A width that comes back from point
    // geometry a hair under 1234 would show as 1233 if it were simply cut off.
    const QSize sizes[] = { { 480, 640 }, { 333, 777 }, { 1234, 567 }, { 4000, 3000 },
        { 3000, 4000 }, { 500, 2000 }, { 2000, 500 }, { 1920, 1080 }, { 1000, 750 } };
    const QString folder = TestSupport::freshFolder("crop-whole-photos");
    for (const QSize &size : sizes) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(name.toStdString());
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        ASSERT_TRUE(picture.save(path));
        QString error;
        const auto photo = PhotoItem::itemWithPhotoPath(path, &error);
        ASSERT_TRUE(photo) << error.toStdString();
        CropWndCtrl sheet;
        const auto crop = photo->oCropItem();
        // All openings share one crop item, so an error written by one Done would be read by the
        // next opening and add up.
        for (int opening = 0; opening < 3; ++opening) {
            whileOpenRun(
                &sheet,
                [&] {
                    sheet.startEdittingImage(
                        photo->originalCIImage(), photo->szOriginalSize(), crop);
                },
                [&] {
                    EXPECT_EQ(fields(sheet).join(' '),
                        QStringLiteral("0 0 %1 %2").arg(size.width()).arg(size.height()))
                        << "opening " << opening;
                },
                [&] { sheet.doneButton()->click(); });
            EXPECT_FALSE(crop->isCropped()) << "opening " << opening;
            // The ratios are compared almost exactly, because losing a single pixel of 4000 would
            // change a ratio by only 0.00025.
            EXPECT_DOUBLE_EQ(crop->dWidthRatio(), 1);
            EXPECT_DOUBLE_EQ(crop->dHeightRatio(), 1);
            EXPECT_DOUBLE_EQ(crop->dCenterXRatio(), 0.5);
            EXPECT_DOUBLE_EQ(crop->dCenterYRatio(), 0.5);
        }
    }
}

TEST(CropWndCtrl, typedSizesAreKeptToTheMinimumAndThePhoto)
{
    // The least visible crop is 24 points, which is 48 source pixels here, and an empty field
    // counts as too small. Text that is no number puts the old 500 back. At centre 0.55 and width
    // 0.5 the crop starts at 550 - 250 = 300, so 2000 is cut to the 700 pixels left.
    const struct
    {
        const char *typed;
        double widthRatio, centreX; // the crop before typing
        const char *shown;
    } cases[] = {
        { "5", 1, 0.5, "48" },
        { "", 1, 0.5, "48" },
        { "600", 1, 0.5, "600" },
        { "2000", 0.5, 0.55, "700" }, // X is 300
        { "1a", 0.5, 0.55, "500" },
        { "1.2.3", 0.5, 0.55, "500" },
    };
    // One sheet serves all cases, so each opening has to take its state from the crop it is given
    // and not from the case before.
    CropWndCtrl sheet;
    for (const auto &c : cases) {
        const auto crop = std::make_shared<CropItem>();
        crop->setDWidthRatio(c.widthRatio);
        crop->setDCenterXRatio(c.centreX);
        whileOpen(sheet, crop, [&] {
            type(sheet, sheet.widthField(), c.typed);
            EXPECT_EQ(sheet.widthField()->text(), c.shown) << c.typed;
        });
        const double width = QString(c.shown).toDouble();
        EXPECT_NEAR(crop->dWidthRatio(), width / 1000, 1e-9) << c.typed;
        // The offset stays: a wider crop grows to the right.
        const double x = c.widthRatio == 1 ? 0 : 300;
        // For the "2000" case this is (300 + 350) / 1000 = 0.65: the centre moves although the
        // left edge does not.
        EXPECT_NEAR(crop->dCenterXRatio(), (x + width / 2) / 1000, 1e-9) << c.typed;
    }
}

TEST(CropWndCtrl, resetShowsTheWholePhotoAgain)
{
    CropWndCtrl sheet;
    const auto crop = std::make_shared<CropItem>();
    whileOpen(sheet, crop, [&] {
        type(sheet, sheet.heightField(), "100");
        EXPECT_EQ(sheet.heightField()->text(), "100");
        // The item already changes while the sheet is open; neither the typed height nor the reset
        // waits for Done.
        EXPECT_TRUE(crop->isCropped());
        sheet.resetButton()->click();
        EXPECT_EQ(fields(sheet), QStringList({ "0", "0", "1000", "750" }));
        EXPECT_FALSE(crop->isCropped());
    });
}

TEST(CropWndCtrl, draggingACornerOrTheFrameWritesTheCropInWholeSourcePixels)
{
    CropWndCtrl sheet;
    const auto crop = std::make_shared<CropItem>();
    crop->setDWidthRatio(0.5);
    crop->setDHeightRatio(0.5);
    whileOpen(sheet, crop, [&] {
        CropFrameView *frame = sheet.cropFrameView();
        // Visible 250 x 187.5 centred on the photo; 2 source pixels a point.
        EXPECT_EQ(fields(sheet), QStringList({ "250", "187", "500", "375" }));
        // The bottom-left corner (5, 5 y up) dragged 20 left and 10 down.
        const QPointF corner(5, frame->height() - 5);
        // Widget y grows downwards, so adding 10 drags the corner down. At two pixels a point the
        // left edge goes from 250 to 210 and the width from 500 to 540, while the bottom goes from
        // 187.5 to 167.5, shown as 167.
        sendMouse(frame, QEvent::MouseButtonPress, corner, Qt::LeftButton);
        EXPECT_EQ(frame->grab().fixed, CropFrameView::TopRight);
        sendMouse(frame, QEvent::MouseMove, corner + QPointF(-20, 10), Qt::LeftButton);
        sendMouse(frame, QEvent::MouseButtonRelease, corner + QPointF(-20, 10), Qt::NoButton);
        EXPECT_EQ(fields(sheet), QStringList({ "210", "167", "540", "395" }));
        EXPECT_NEAR(crop->dWidthRatio(), 0.54, 1e-9);
        EXPECT_NEAR(crop->dCenterXRatio(), (210 + 270) / 1000.0, 1e-9);

        // A move far to the left stops on the photo's edge without changing the size.
        const QPointF inside(frame->width() / 2, frame->height() / 2);
        sendMouse(frame, QEvent::MouseButtonPress, inside, Qt::LeftButton);
        EXPECT_EQ(frame->grab().drag, CropFrameView::Move);
        // The frame moves under the pointer, which changes what its local coordinates mean. The
        // target is kept in the parent's coordinates and mapped back for each event, so that the
        // release lands where the move did.
        const QPointF inParent = frame->mapToParent(inside);
        sendMouse(frame, QEvent::MouseMove, frame->mapFromParent(inParent + QPointF(-400, 0)),
            Qt::LeftButton);
        sendMouse(frame, QEvent::MouseButtonRelease,
            frame->mapFromParent(inParent + QPointF(-400, 0)), Qt::NoButton);
        EXPECT_EQ(fields(sheet), QStringList({ "0", "167", "540", "395" }));

        // Arrow keys move by one point, two source pixels.
        QTest::keyClick(frame, Qt::Key_Right);
        EXPECT_EQ(sheet.xField()->text(), "2");
        QTest::keyClick(frame, Qt::Key_Up);
        // Up raises y, because the field counts from the photo's bottom edge.
        EXPECT_EQ(sheet.yField()->text(), "169");
    });
}

} // namespace
