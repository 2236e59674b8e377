/*
 * Places the resize handles of a selection rectangle and hit-tests them: handleCenter() gives the
 * point, squareAround() the area about it, holds() the test.
 */
#include "AppExtention/HandleGeometry.h"

namespace HandleGeometry {

QPointF handleCenter(int handle, const QRectF &r)
{
    // y-up: top() is the smallest y, bottom() the largest.
    switch (handle) {
    // For QRectF(10, 20, 100, 50) this gives (10, 70), since bottom() is y plus height.
    case 1:
        return { r.left(), r.bottom() };
    case 2:
        return { r.right(), r.bottom() };
    case 3:
        return { r.left(), r.top() };
    case 4:
        return { r.right(), r.top() };
    case 5:
        return { r.left(), r.center().y() };
    case 6:
        return { r.right(), r.center().y() };
    case 7:
        return { r.center().x(), r.bottom() };
    case 8:
        return { r.center().x(), r.top() };
    default:
        return { 0, 0 };
    }
}

QRectF squareAround(const QPointF &center, double side)
{
    return QRectF(center.x() - side / 2, center.y() - side / 2, side, side);
}

bool holds(const QRectF &r, const QPointF &p)
{
    // A rectangle of negative width or height holds no point.
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

} // namespace HandleGeometry
