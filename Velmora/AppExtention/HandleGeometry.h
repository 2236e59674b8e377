#pragma once

#include <QPointF>
#include <QRectF>

// The eight resize handles of a y-up selection rectangle, shared by the views that drag
// one. Handle numbers: 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right, 5 left,
// 6 right, 7 top, 8 bottom; "top" is the largest y.
namespace HandleGeometry {

// The handle's centre on the rectangle's edge or corner; (0, 0) for any other number.
QPointF handleCenter(int handle, const QRectF &rect);

// The square of that side centred on the point.
QRectF squareAround(const QPointF &center, double side);

// Whether the point is in the rectangle, its right and top edges included (QRectF::contains
// leaves them out).
bool holds(const QRectF &rect, const QPointF &point);

} // namespace HandleGeometry
