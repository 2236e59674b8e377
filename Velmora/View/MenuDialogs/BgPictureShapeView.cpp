/*
 * Draws the crop over the picture canvas and turns left-button drags into new crop rectangles. A
 * press finds the part under the pointer and keeps the press point and the crop of that moment;
 * each following move works the result out afresh from those two, limits it to the canvas
 * rectangle, stores it and tells the canvas, which maps it back to picture coordinates. Geometry
 * runs in y-up coordinates: mouse points are flipped on entry, and shapes are flipped back only
 * while painting.
 */
#include "View/MenuDialogs/BgPictureShapeView.h"

#include "View/MenuDialogs/BgPictureCanvasView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int cornerTypes[] = { BgPictureShapeView::TopLeft, BgPictureShapeView::TopRight,
    BgPictureShapeView::BottomLeft, BgPictureShapeView::BottomRight };

bool leftSide(int type)
{
    return type == BgPictureShapeView::TopLeft || type == BgPictureShapeView::BottomLeft;
}

bool topSide(int type)
{
    return type == BgPictureShapeView::TopLeft || type == BgPictureShapeView::TopRight;
}

} // namespace

// The canvas is the Qt parent, which deletes this overlay, and also the source of the limits.
// Painting and dragging dereference it unchecked, so it must not be null.
BgPictureShapeView::BgPictureShapeView(BgPictureCanvasView *canvas)
    : QWidget(canvas)
    , m_canvas(canvas)
{
    setAccessibleName(QStringLiteral("Crop"));
    setMouseTracking(true); // the pointer's shape follows the part under it
}

float BgPictureShapeView::dvdScale()
{
    return 16.0f / 9.0f;
}

// Takes the rectangle as given, without limiting it or telling the canvas; the drag code does both
// around this call.
void BgPictureShapeView::setCropRect(const QRectF &rect)
{
    m_cropRect = rect;
    update();
}

QPointF BgPictureShapeView::dragPointFromDragType(int type, const QRectF &rect)
{
    switch (type) {
    case TopLeft:
        return { rect.left(), rect.bottom() }; // y-up: bottom() is maxY
    case TopRight:
        return { rect.right(), rect.bottom() };
    case BottomLeft:
        return { rect.left(), rect.top() };
    case BottomRight:
        return { rect.right(), rect.top() };
    default:
        return {};
    }
}

int BgPictureShapeView::pointHitDragType(const QPointF &point) const
{
    // Corners are tested before the interior because each 6 x 6 handle square is centred on its
    // corner and so reaches 3 units into the crop, where Move would otherwise win.
    for (const int type : cornerTypes) {
        const QPointF corner = dragPointFromDragType(type, m_cropRect);
        const QRectF square(
            corner.x() - handleSize / 2, corner.y() - handleSize / 2, handleSize, handleSize);
        if (square.contains(point))
            return type;
    }
    return m_cropRect.contains(point) ? Move : None;
}

int BgPictureShapeView::fixedPointTypeFromDragType(int type)
{
    switch (type) {
    case TopLeft:
        return BottomRight;
    case TopRight:
        return BottomLeft;
    case BottomLeft:
        return TopRight;
    case BottomRight:
        return TopLeft;
    // Move and None have no opposite corner and come back unchanged, so no handle is painted as
    // the fixed one.
    default:
        return type;
    }
}

Qt::CursorShape BgPictureShapeView::cursorWithType(int type)
{
    switch (type) {
    case TopLeft:
    case BottomRight:
        return Qt::SizeFDiagCursor;
    case TopRight:
    case BottomLeft:
        return Qt::SizeBDiagCursor;
    case Move:
        return Qt::OpenHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void BgPictureShapeView::resetCursorRects(const QPointF &canvasPoint)
{
    setCursor(cursorWithType(pointHitDragType(canvasPoint)));
}

QPointF BgPictureShapeView::fixPoint(const QPointF &point, const QRectF &rect)
{
    // Raised to the minimum, then lowered to the maximum: an inverted range gives its
    // maximum. rect.width() or height() may be negative for that.
    const auto clamp = [](float v, float lo, float hi) { return std::min(std::max(v, lo), hi); };
    // With x 10 and width -4 the range is 10 to 6: the value is raised to at least 10, then
    // lowered to 6.
    return { clamp(float(point.x()), float(rect.x()), float(rect.x() + rect.width())),
        clamp(float(point.y()), float(rect.y()), float(rect.y() + rect.height())) };
}

// Accepts two opposite corners in either order and gives a rectangle whose width and height are
// not negative.
QRectF BgPictureShapeView::spanned(const QPointF &a, const QPointF &b)
{
    return { std::min(float(a.x()), float(b.x())), std::min(float(a.y()), float(b.y())),
        std::fabs(float(a.x() - b.x())), std::fabs(float(a.y() - b.y())) };
}

QRectF BgPictureShapeView::canvasLimit() const
{
    return m_canvas->canvasRect();
}

QRectF BgPictureShapeView::boundLimits(const QRectF &rect) const
{
    const QRectF c = canvasLimit();
    const float r = std::max(dvdScale(), 0.001f);
    // The minimum is applied last, so it wins even over a canvas narrower than 40.
    const float width = std::max(std::min(float(c.width()), float(rect.width())), minimumWidth);
    const float height
        = std::max(minimumWidth / r, std::min(float(c.height()), float(rect.height())));
    // The left edge wins over the right one when both cannot hold. On a canvas from 0 to 320, a
    // 160 wide crop at x 200 moves back to 160, and one at -10 moves to 0.
    const float x
        = std::max(float(c.left()), std::min(float(c.left() + c.width()) - width, float(rect.x())));
    const float y
        = std::max(float(c.top()), std::min(float(c.top() + c.height()) - height, float(rect.y())));
    return { x, y, width, height };
}

void BgPictureShapeView::doDragActionForOrigin(
    int type, const QPointF &from, const QPointF &to, const QRectF &oldContent)
{
    double dx = to.x() - from.x();
    double dy = to.y() - from.y();
    QRectF result;
    if (type == Move) {
        result = oldContent.translated(dx, dy);
    } else if (type >= TopLeft && type <= BottomRight) {
        const float r = std::max(dvdScale(), 0.001f);
        const QRectF c = canvasLimit();
        // The corner opposite the dragged one stays put, and the new crop is spanned from it.
        const QPointF fixed = dragPointFromDragType(fixedPointTypeFromDragType(type), oldContent);
        const QPointF dragged = dragPointFromDragType(type, oldContent);
        // The dragged corner moves along the crop's diagonal, by the horizontal motion.
        dy = (type == TopLeft || type == BottomRight) ? -dx / r : dx / r;
        // Distances from the fixed corner to the canvas edges on the dragged side, horizontally
        // and vertically.
        const double h = leftSide(type) ? fixed.x() - c.left() : c.left() + c.width() - fixed.x();
        const double v = topSide(type) ? c.top() + c.height() - fixed.y() : fixed.y() - c.top();
        // The tiny lower bounds keep the divisions below defined for an empty crop.
        const double w0 = std::max(oldContent.width(), 1e-6);
        const double h0 = std::max(oldContent.height(), 1e-6);
        // The widest crop that fits, set by whichever edge is reached first. On a 320 x 180 canvas
        // at the origin, dragging the top right corner of a crop at (80, 45) sized 160 x 90 gives
        // h 240 and v 135; both ratios are 1.5, so room is 240 and the corner may go up to (320,
        // 180).
        const double room = v / h0 >= h / w0 ? h : r * v;
        // The region the dragged corner may lie in, as minimum and extent (possibly
        // negative: fixPoint then gives its maximum).
        const double sx = leftSide(type) ? -1 : 1;
        const double sy = topSide(type) ? 1 : -1;
        const double nearX = fixed.x() + sx * minimumWidth;
        const double farX = fixed.x() + sx * room;
        const double nearY = fixed.y() + sy * minimumWidth / r;
        const double farY = fixed.y() + sy * room / r;
        const double minX = sx > 0 ? nearX : farX;
        const double maxX = sx > 0 ? farX : nearX;
        const double minY = sy > 0 ? nearY : farY;
        const double maxY = sy > 0 ? farY : nearY;
        const QPointF q = fixPoint(dragged + QPointF(dx, dy),
            QRectF(QPointF(minX, minY), QSizeF(maxX - minX, maxY - minY)));
        result = spanned(fixed, q);
    } else {
        return;
    }
    // A corner drag arrives here already limited, but for Move this is the only thing that keeps
    // the crop on the canvas. The crop is set before the canvas is told, since the canvas reads it
    // from here.
    setCropRect(boundLimits(result));
    m_canvas->playerCropDidChanged();
}

QPointF BgPictureShapeView::toCanvas(const QPointF &widgetPoint) const
{
    return { widgetPoint.x(), height() - widgetPoint.y() };
}

QRectF BgPictureShapeView::toWidget(const QRectF &canvasRect) const
{
    // The flipped y is that of the rectangle's upper edge: in a widget 200 high, y 20 with height
    // 90 becomes 90.
    return { canvasRect.x(), height() - canvasRect.y() - canvasRect.height(), canvasRect.width(),
        canvasRect.height() };
}

void BgPictureShapeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dim;
    // Under the odd-even rule the crop, lying inside the canvas rectangle, is covered twice and
    // stays undimmed.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(toWidget(canvasLimit()));
    QPainterPath crop;
    crop.addRoundedRect(toWidget(m_cropRect), 2, 2);
    dim.addPath(crop);
    painter.fillPath(dim, QColor(0, 0, 0, 128));
    QPen dashed(Qt::white, 1.5);
    // Qt measures dashes in pen widths, so dividing by 1.5 gives dashes and gaps of 5 units.
    dashed.setDashPattern({ 5 / 1.5, 5 / 1.5 });
    dashed.setDashOffset(10 / 1.5);
    painter.strokePath(crop, dashed);
    painter.setPen(Qt::NoPen);
    for (const int type : cornerTypes) {
        painter.setBrush(type == m_fixedPointType ? Qt::yellow : Qt::green);
        const QPointF corner = dragPointFromDragType(type, m_cropRect);
        painter.drawEllipse(
            QPointF(corner.x(), height() - corner.y()), handleSize / 2, handleSize / 2);
    }
}

void BgPictureShapeView::mousePressEvent(QMouseEvent *event)
{
    m_dragType = None;
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPoint = toCanvas(event->position());
    m_dragType = pointHitDragType(m_pressPoint);
    m_fixedPointType = fixedPointTypeFromDragType(m_dragType);
    // Moves start from this copy and not from the current crop, so a pointer that overshoots the
    // edge and returns finds the crop following it again without drift.
    m_pressCrop = m_cropRect;
    update();
}

void BgPictureShapeView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragType == None || !(event->buttons() & Qt::LeftButton)) {
        // The cursor is chosen only while no button is down, so it keeps its shape during a drag.
        if (event->buttons() == Qt::NoButton)
            resetCursorRects(toCanvas(event->position()));
        return;
    }
    doDragActionForOrigin(m_dragType, m_pressPoint, toCanvas(event->position()), m_pressCrop);
}

void BgPictureShapeView::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragType = None;
    m_fixedPointType = None;
    resetCursorRects(toCanvas(event->position()));
    update();
}

void BgPictureShapeView::leaveEvent(QEvent *event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}

// Qt's default handler would pass this event to mousePressEvent, and the second press would start
// a drag.
void BgPictureShapeView::mouseDoubleClickEvent(QMouseEvent *)
{
    // Only single clicks take the crop.
    m_dragType = None;
}
