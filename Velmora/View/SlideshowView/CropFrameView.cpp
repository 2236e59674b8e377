/*
 * Turns mouse drags and arrow keys into a new crop frame and paints that frame with its handles. A
 * press stores the grabbed zone, the pointer and the frame; each resize step is computed from
 * these stored values, not from the step before, so clamping at a limit does not add up during a
 * drag. grabAt picks the zone, resizeChanges turns the pointer's way into size changes and
 * resizedFrame applies them within the bounds, while moving is left to the base class. Each drag
 * or key step ends by telling the delegate and repainting.
 */
#include "View/SlideshowView/CropFrameView.h"

#include "AppExtention/ViewExtention.h"
#include "AppTheme/ThemeArtwork.h"
#include "View/SlideshowView/CropFrameViewDelegate.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

CropFrameView::CropFrameView(QWidget *parent)
    : LimitedDraggingView(parent)
{
    // The arrow keys reach the frame only once a click has given it the focus.
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, moves arrive only while a button is down, and the cursor could not follow
    // the zones on hovering.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Crop frame"));
}

// In bounds of 100 x 80, a press at (95, 40) is in the right zone alone: Width, offset (5, 0),
// BottomLeft fixed. A press at (5, 75) is left and top: Corner, offset (-5, 5), BottomRight fixed.
// A frame of the minimum 36 points still has 12 in the middle for moving.
CropFrameView::Grab CropFrameView::grabAt(const QPointF &p, const QSizeF &bounds)
{
    const double w = bounds.width();
    const double h = bounds.height();
    Grab grab;
    const bool left = p.x() < kHandle;
    const bool right = p.x() > w - kHandle;
    const bool bottom = p.y() < kHandle;
    const bool top = p.y() > h - kHandle;
    // Inside the bounds shrunk by 12, and also exactly on the inner area's right or top
    // edge, where no handle zone starts: a move.
    if (!left && !right && !bottom && !top)
        return grab;
    grab.drag = Resize;
    if ((left || right) && (bottom || top)) {
        grab.resize = Corner;
        grab.offset = QPointF(left ? -p.x() : w - p.x(), bottom ? -p.y() : h - p.y());
    } else if (left || right) {
        grab.resize = Width;
        grab.offset = QPointF(left ? -p.x() : w - p.x(), 0);
    } else {
        grab.resize = Height;
        grab.offset = QPointF(0, bottom ? -p.y() : h - p.y());
    }
    // The fixed corner is the one opposite the pressed quadrant. On a middle line the earlier test
    // wins, which does no harm for a side: the change along that side is zero, so either of its
    // far corners gives the same frame.
    if (p.x() <= w / 2 && p.y() <= h / 2)
        grab.fixed = TopRight;
    else if (p.x() <= w / 2 && p.y() >= h / 2)
        grab.fixed = BottomRight;
    else if (p.x() >= w / 2 && p.y() >= h / 2)
        grab.fixed = BottomLeft;
    else
        grab.fixed = TopLeft;
    return grab;
}

// The displacement gives the amount and the edge's new place gives the sign: inwards shrinks,
// outwards grows. With the left side fixed at 100 and a width of 200, dragging the right edge by
// -30 puts it at 270, inside 300, so the change is -30. Dragging by -250, past the fixed side,
// still gives -250; resizedFrame then stops at the minimum, so the frame never flips over.
QSizeF CropFrameView::resizeChanges(
    const Grab &grab, QPointF d, const QPointF &q, const QRectF &pressed)
{
    if (grab.resize == Height)
        d.setX(0);
    if (grab.resize == Width)
        d.setY(0);
    const double ax = std::abs(d.x());
    const double ay = std::abs(d.y());
    const bool leftFixed = grab.fixed == BottomLeft || grab.fixed == TopLeft;
    const bool bottomFixed = grab.fixed == BottomLeft || grab.fixed == BottomRight;
    const bool inwardsX = leftFixed ? q.x() < pressed.x() + pressed.width() : q.x() > pressed.x();
    const bool inwardsY
        = bottomFixed ? q.y() < pressed.y() + pressed.height() : q.y() > pressed.y();
    return QSizeF(inwardsX ? -ax : ax, inwardsY ? -ay : ay);
}

// The minimum is applied first and the limit last, so the limit wins where the two conflict.
QRectF CropFrameView::resizedFrame(
    const QRectF &pressed, double dx, double dy, StationaryPoint fixed, const QRectF &limit)
{
    double w = pressed.width() + dx;
    double h = pressed.height() + dy;
    if (w < kMinFrame) {
        // The change is corrected along with the size because the right-fixed cases derive x from
        // it. Width 100 with dx -90 becomes dx -64 and width 36: x moves by 64 and the right edge
        // stays at x + 100. The height works the same way for a fixed top.
        dx += kMinFrame - w;
        w = kMinFrame;
    }
    if (h < kMinFrame) {
        dy += kMinFrame - h;
        h = kMinFrame;
    }
    const double right = limit.x() + limit.width();
    const double top = limit.y() + limit.height();
    double x = pressed.x();
    double y = pressed.y();
    switch (fixed) {
    case BottomLeft:
        if (x + w > right)
            w = right - x;
        if (y + h > top)
            h = top - y;
        break;
    case TopLeft:
        y = pressed.y() - dy;
        if (x + w > right)
            w = right - x;
        if (y < limit.y()) {
            // The overshoot comes off the height before y is overwritten, which keeps the top
            // edge. With the limit at 0, y -8 and height 120 become y 0 and height 112, and the
            // top is 112 both times.
            h -= limit.y() - y;
            y = limit.y();
        }
        break;
    case TopRight:
        x = pressed.x() - dx;
        y = pressed.y() - dy;
        if (x < limit.x()) {
            w -= limit.x() - x;
            x = limit.x();
        }
        if (y < limit.y()) {
            h -= limit.y() - y;
            y = limit.y();
        }
        break;
    case BottomRight:
        x = pressed.x() - dx;
        if (x < limit.x()) {
            w -= limit.x() - x;
            x = limit.x();
        }
        if (y + h > top)
            h = top - y;
        break;
    }
    return QRectF(x, y, w, h);
}

void CropFrameView::setDisplayRect(const QRectF &visible)
{
    setFrameUp(visible.adjusted(-kMargin, -kMargin, kMargin, kMargin));
}

QRectF CropFrameView::getDisplayRect() const
{
    return frameUp().adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

// Growing the limit by the same margin lets the visible crop reach the photo's very edge while the
// handles lie outside it.
void CropFrameView::setLimitedRect(const QRectF &photo)
{
    LimitedDraggingView::setLimitedRect(photo.adjusted(-kMargin, -kMargin, kMargin, kMargin));
}

// setDisplayRect does not come through here, so the owner can place the frame without being called
// back.
void CropFrameView::changed()
{
    if (m_delegate)
        m_delegate->updateCropRatioRectInformation();
    update();
}

void CropFrameView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // Kept in the parent's coordinates: the view itself moves during a drag, so a position
    // relative to it would shift under a resting pointer.
    m_pressPointer = toParentUp(mapToParent(event->position()));
    m_pressFrame = frameUp();
    const QPointF p(event->position().x(), height() - event->position().y());
    const Grab grabbed = grabAt(p, frameUp().size());
    m_grab = grabbed;
    if (m_grab.drag == Move) {
        m_grab.offset = QPointF();
        beginMove(m_pressPointer);
        setCursor(Qt::ClosedHandCursor);
    }
    update();
}

void CropFrameView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF view(event->position().x(), height() - event->position().y());
    if (!m_dragging) {
        updateCursor(view);
        return;
    }
    const QPointF pointer = toParentUp(mapToParent(event->position()));
    if (m_grab.drag == Move) {
        moveTo(pointer);
    } else {
        // Adding the grab offset gives the place of the edge rather than of the pointer, so a
        // press 5 points inside an edge does not make it jump.
        const QSizeF change = resizeChanges(
            m_grab, pointer - m_pressPointer, pointer + m_grab.offset, m_pressFrame);
        setFrameUp(resizedFrame(
            m_pressFrame, change.width(), change.height(), m_grab.fixed, rctLimitedRect()));
    }
    changed();
}

void CropFrameView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    if (m_grab.drag == Move)
        endMove();
    m_pressPointer = QPointF();
    m_pressFrame = frameUp();
    updateCursor(QPointF(event->position().x(), height() - event->position().y()));
    update();
}

void CropFrameView::keyPressEvent(QKeyEvent *event)
{
    const auto step = ViewExtention::arrowKeyStep(event->key());
    if (!step) {
        // The base class ignores keys it has no use for, so they travel on to the dialog, such as
        // Escape to close it.
        QWidget::keyPressEvent(event);
        return;
    }
    inspectNewFrame(frameUp().translated(*step));
    changed();
}

// The cursors are built on the first call rather than at program start because QPixmap needs a
// running GUI application.
QCursor CropFrameView::cornerCursor(bool rising)
{
    // Made once: rising points from bottom left to top right, as the system's B-diagonal.
    static const auto make = [](const char *name, Qt::CursorShape system) {
        const QImage picture = ThemeArtwork::image(QString::fromLatin1(name));
        return picture.isNull()
            ? QCursor(system)
            : QCursor(QPixmap::fromImage(picture), picture.width() / 2, picture.height() / 2);
    };
    static const QCursor risingCursor = make("Crop_Resize_Cursor_L", Qt::SizeBDiagCursor);
    static const QCursor fallingCursor = make("Crop_Resize_Cursor_R", Qt::SizeFDiagCursor);
    return rising ? risingCursor : fallingCursor;
}

// Asks the same grabAt as a press does, so the cursor shows what a press here would grab. The
// fixed corner lies on the same diagonal as the grabbed one, so it can choose the corner cursor.
void CropFrameView::updateCursor(const QPointF &viewUp)
{
    const Grab hover = grabAt(viewUp, frameUp().size());
    if (hover.drag == Move)
        setCursor(Qt::ArrowCursor);
    else if (hover.resize == Width)
        setCursor(Qt::SizeHorCursor);
    else if (hover.resize == Height)
        setCursor(Qt::SizeVerCursor);
    else
        setCursor(cornerCursor(hover.fixed == TopRight || hover.fixed == BottomLeft));
}

void CropFrameView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    // y up inside the view, as the geometry is.
    painter.translate(0, h);
    painter.scale(1, -1);

    const QRectF limit = rctLimitedRect();
    // The photo's centre in the view's own coordinates; the margin is equal on all sides, so the
    // limit has the same centre. Each guide appears when the crop's centre is within a point of
    // it: with the limit's centre at 262, the frame at 160 and a width of 204, both give 102.
    const QPointF centre(limit.center().x() - frameUp().x(), limit.center().y() - frameUp().y());
    QPen guide(Qt::white, 1);
    guide.setDashPattern({ 5, 3 });
    painter.setPen(guide);
    if (std::abs(centre.x() - w / 2) < 1)
        painter.drawLine(QPointF(w / 2, kMargin), QPointF(w / 2, h - kMargin));
    if (std::abs(centre.y() - h / 2) < 1)
        painter.drawLine(QPointF(kMargin, h / 2), QPointF(w - kMargin, h / 2));

    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(kMargin, kMargin, w - 2 * kMargin, h - 2 * kMargin));
    // The ends of the 11-point brackets centred on each side: a height of 111 gives 50 and 61.
    const double a = (h - 11) / 2, b = (h + 11) / 2, c = (w - 11) / 2, e = (w + 11) / 2;
    const QPolygonF brackets[] = {
        QPolygonF({ { 6, a }, { 1, a }, { 1, b }, { 6, b } }),
        QPolygonF({ { c, h - 6 }, { c, h - 1 }, { e, h - 1 }, { e, h - 6 } }),
        QPolygonF({ { w - 6, a }, { w - 1, a }, { w - 1, b }, { w - 6, b } }),
        QPolygonF({ { c, 6 }, { c, 1 }, { e, 1 }, { e, 6 } }),
    };
    for (const QPolygonF &bracket : brackets)
        painter.drawPolyline(bracket);

    // The marks start one point inside the view, so their two-point pen is not cut off at its
    // edge.
    const struct
    {
        QPointF corner;
        QPointF along1, along2;
        StationaryPoint which;
    } corners[] = {
        { { 1, 1 }, { 0, 10 }, { 10, 0 }, BottomLeft },
        { { 1, h - 1 }, { 0, -10 }, { 10, 0 }, TopLeft },
        { { w - 1, h - 1 }, { 0, -10 }, { -10, 0 }, TopRight },
        { { w - 1, 1 }, { 0, 10 }, { -10, 0 }, BottomRight },
    };
    for (const auto &mark : corners) {
        // While a resize runs, the corner that stays put turns yellow, for a side drag too.
        const bool fixed = m_dragging && m_grab.drag == Resize && m_grab.fixed == mark.which;
        painter.setPen(QPen(fixed ? QColor(255, 255, 0) : QColor(0, 255, 0, 153), 2));
        painter.drawLine(mark.corner, mark.corner + mark.along1);
        painter.drawLine(mark.corner, mark.corner + mark.along2);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawEllipse(QPointF(w / 2, h / 2), 4.8, 4.8);
}
