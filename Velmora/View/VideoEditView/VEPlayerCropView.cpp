/*
 * Turns pointer and arrow-key input into a new crop rectangle and paints it with its handles. A
 * press stores the start point, the rectangle of that moment and the hit kind; each move computes
 * the rectangle afresh from those three in doDragAction, and the delegate is told afterwards. Hit
 * testing and painting share makeRectForDragType and allowDragType, so the handles drawn are the
 * ones that can be grabbed. The geometry is y-up, so bottom() of a QRectF is the upper edge on
 * screen.
 */
#include "View/VideoEditView/VEPlayerCropView.h"

#include "AppExtention/HandleGeometry.h"
#include "AppExtention/ViewExtention.h"
#include "View/VideoEditView/VEPlayerCropViewDelegate.h"

#include <graphics/GraphicsContext.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// An empty rectangle (a handle out of range) holds nothing.
bool holds(const QRectF &r, const QPointF &p)
{
    return !r.isEmpty() && HandleGeometry::holds(r, p);
}

} // namespace

VEPlayerCropView::VEPlayerCropView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(tr("Crop and watermark rectangle"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Lets move events arrive with no button held, which the hover cursor needs.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

bool VEPlayerCropView::allowDragType(int type) const
{
    return !m_onlyMove || type == Move;
}

QPointF VEPlayerCropView::dragTypeCenterPoint(int type) const
{
    // The handle centres are taken on the rectangle inset by half a handle side, 4 units.
    const double l = dragRectLength();
    return HandleGeometry::handleCenter(type, m_cropRect.adjusted(l / 2, l / 2, -l / 2, -l / 2));
}

QRectF VEPlayerCropView::makeRectForDragType(int type) const
{
    if (type == Move)
        return m_cropRect;
    if (type < TopLeft || type > Bottom)
        return {};
    return HandleGeometry::squareAround(dragTypeCenterPoint(type), dragRectLength());
}

int VEPlayerCropView::pointHitDragType(const QPointF &point) const
{
    // Move comes last because its area is the whole crop rectangle; tested earlier, it would hide
    // the handles lying within it.
    for (int type = TopLeft; type <= Move; ++type) {
        if (allowDragType(type) && holds(makeRectForDragType(type), point))
            return type;
    }
    return None;
}

QPointF VEPlayerCropView::dragPointType(int type, const QRectF &rect)
{
    // The corner a drag carries along. The edge kinds borrow one of the two corners on their edge:
    // Left and Top use the top-left one, Right the top-right one, Bottom the bottom-right one.
    // doDragAction then drops the offset along the edge.
    switch (type) {
    case TopLeft:
    case Left:
    case Top:
        return { rect.left(), rect.bottom() };
    case TopRight:
    case Right:
        return { rect.right(), rect.bottom() };
    case BottomLeft:
        return { rect.left(), rect.top() };
    case BottomRight:
    case Bottom:
        return { rect.right(), rect.top() };
    default:
        return {};
    }
}

QPointF VEPlayerCropView::fixedPointType(int type, const QRectF &rect)
{
    // The corner diagonally opposite to the dragged one, which stays in place during a resize.
    switch (type) {
    case TopLeft:
    case Left:
    case Top:
        return dragPointType(BottomRight, rect);
    case TopRight:
    case Right:
        return dragPointType(BottomLeft, rect);
    case BottomLeft:
        return dragPointType(TopRight, rect);
    case BottomRight:
    case Bottom:
        return dragPointType(TopLeft, rect);
    default:
        return {};
    }
}

QRectF VEPlayerCropView::makeRectBy(const QPointF &a, const QPointF &b)
{
    // Takes two opposite corners in either order; the size is never negative.
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()),
        std::abs(a.y() - b.y()));
}

QPointF VEPlayerCropView::fixPoint(const QPointF &point, const QRectF &rect)
{
    // The inner std::max keeps the upper limit from falling below the lower one, for which
    // std::clamp is undefined.
    return { std::clamp(point.x(), rect.left(), std::max(rect.left(), rect.right())),
        std::clamp(point.y(), rect.top(), std::max(rect.top(), rect.bottom())) };
}

QRectF VEPlayerCropView::makeDragRectForFixedPoint(const QPointF &fixed, const QPointF &corner)
{
    const double m = minFrameLength();
    // Steps 20 units from the fixed point toward the bounds corner on each axis. With fixed (100,
    // 50) and corner (0, 200), near is (80, 70), so the dragged point may lie at x 0 to 80 and y
    // 70 to 200 and cannot cross the fixed point.
    const QPointF near(fixed.x() > corner.x() ? fixed.x() - m : fixed.x() + m,
        fixed.y() > corner.y() ? fixed.y() - m : fixed.y() + m);
    return makeRectBy(corner, near);
}

QRectF VEPlayerCropView::boundsLimits(const QRectF &rect) const
{
    const QRectF b = viewBounds();
    // The size is cut first so that the upper limit for the origin cannot be negative. In bounds
    // 300 wide, a rectangle 100 wide at x = 250 goes back to x = 200.
    const double w = std::clamp(rect.width(), 0.0, b.width());
    const double h = std::clamp(rect.height(), 0.0, b.height());
    return QRectF(
        std::clamp(rect.x(), 0.0, b.width() - w), std::clamp(rect.y(), 0.0, b.height() - h), w, h);
}

// Sets the rectangle and repaints but does not tell the delegate; the callers do that. An unknown
// kind changes nothing.
void VEPlayerCropView::doDragAction(
    int type, const QPointF &from, const QPointF &to, const QRectF &oldCrop)
{
    QPointF offset = to - from;
    if (type == Move) {
        m_cropRect = boundsLimits(oldCrop.translated(offset));
    } else if (type >= TopLeft && type <= Bottom) {
        const QPointF fixed = fixedPointType(type, oldCrop);
        const QPointF dragged = dragPointType(type, oldCrop);
        // An edge drag keeps the other axis at its old value, unless the clamping below has to
        // bring that side up to the minimum length or into the bounds.
        if (type == Left || type == Right)
            offset.setY(0);
        if (type == Top || type == Bottom)
            offset.setX(0);
        const QPointF corner = dragPointType(type, viewBounds());
        const QRectF region = makeDragRectForFixedPoint(fixed, corner);
        m_cropRect = makeRectBy(fixed, fixPoint(dragged + offset, region));
    } else {
        return;
    }
    update();
}

void VEPlayerCropView::playerCropDidChanged()
{
    if (m_delegate)
        m_delegate->playerCropDidChanged(this);
}

void VEPlayerCropView::nudge(const QPointF &by)
{
    // Starting at the origin makes the offset equal to the step. The move goes through the same
    // limits as a drag, and the delegate is told even when the rectangle is already at the border.
    doDragAction(Move, QPointF(0, 0), by, m_cropRect);
    playerCropDidChanged();
}

void VEPlayerCropView::moveUp()
{
    nudge({ 0, 1 });
}

void VEPlayerCropView::moveDown()
{
    nudge({ 0, -1 });
}

void VEPlayerCropView::moveLeft()
{
    nudge({ -1, 0 });
}

void VEPlayerCropView::moveRight()
{
    nudge({ 1, 0 });
}

QPointF VEPlayerCropView::viewPoint(const QPointF &qtPosition) const
{
    return ViewExtention::yUpPoint(this, qtPosition);
}

void VEPlayerCropView::updateCursor(const QPointF &point)
{
    switch (pointHitDragType(point)) {
    case TopLeft:
    case BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case TopRight:
    case BottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case Left:
    case Right:
        setCursor(Qt::SizeHorCursor);
        break;
    case Top:
    case Bottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case Move:
        // Relies on m_pressType being set before the call: the hand is closed during a move and
        // open on mere hover.
        setCursor(m_pressType == Move ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        break;
    default:
        setCursor(Qt::ArrowCursor);
    }
}

void VEPlayerCropView::mousePressEvent(QMouseEvent *event)
{
    // Reset for each press, so another button pressed in mid-drag ends the drag.
    m_pressType = None;
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPoint = viewPoint(event->position());
    // Steps are measured from this rectangle and not from the last result, so a pointer that
    // overshot the border and comes back finds the rectangle where it would have been.
    m_pressRect = m_cropRect;
    m_pressType = pointHitDragType(m_pressPoint);
    updateCursor(m_pressPoint);
}

void VEPlayerCropView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = viewPoint(event->position());
    if (m_pressType == None || !(event->buttons() & Qt::LeftButton)) {
        updateCursor(point);
        return;
    }
    doDragAction(m_pressType, m_pressPoint, point, m_pressRect);
    playerCropDidChanged();
}

void VEPlayerCropView::mouseReleaseEvent(QMouseEvent *event)
{
    // The delegate gets a closing call even when the press did not move.
    if (m_pressType != None && event->button() == Qt::LeftButton)
        playerCropDidChanged();
    // Cleared before the cursor update, so the closed hand opens again.
    m_pressType = None;
    updateCursor(viewPoint(event->position()));
}

// QWidget's own handler passes a double click on to mousePressEvent, which would start a drag.
void VEPlayerCropView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click starts nothing.
    m_pressType = None;
    event->accept();
}

void VEPlayerCropView::keyPressEvent(QKeyEvent *event)
{
    // Other keys go to the base class, so that the parent can still receive them.
    if (const auto step = ViewExtention::arrowKeyStep(event->key()))
        nudge(*step);
    else
        QWidget::keyPressEvent(event);
}

void VEPlayerCropView::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = height();
    const auto flip = [h](const QRectF &r) { return Platform::GraphicsContext::flippedRect(r, h); };
    // Inset by 1 so that the pen, 2 wide, stays within the crop rectangle.
    const QRectF outline = flip(m_cropRect.adjusted(1, 1, -1, -1));
    const bool watermark = m_delegate && m_delegate->isEditWaterMark();
    if (!watermark) {
        QPainterPath surround;
        // The crop area is covered by both rectangles, and odd-even filling leaves such an area
        // out; only the surround is dimmed.
        surround.setFillRule(Qt::OddEvenFill);
        surround.addRect(rect());
        surround.addRect(flip(m_cropRect));
        painter.fillPath(surround, QColor(0, 0, 0, int(0.7 * 255)));
    }
    painter.setBrush(Qt::NoBrush);
    if (watermark) {
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRoundedRect(outline, 2, 2);
    } else {
        painter.setPen(QPen(QColor(255, 165, 0), 2));
        painter.drawRoundedRect(outline, 2, 2);
        // The white dashes go over the solid orange outline, which shows through the gaps.
        QPen dashed(Qt::white, 2);
        dashed.setDashPattern({ 2.5, 2.5 }); // 5 on, 5 off at width 2
        dashed.setDashOffset(5);
        painter.setPen(dashed);
        painter.drawRoundedRect(outline, 2, 2);
    }
    for (int type = TopLeft; type <= Bottom; ++type) {
        if (allowDragType(type))
            painter.fillRect(flip(makeRectForDragType(type)), Qt::green);
    }
}
