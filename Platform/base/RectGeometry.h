#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Rectangle helpers shared by the engine, the authoring library and the application.
// Rectangles are y-up: a QRectF is only (x, y, width, height) here, its origin the corner
// nearest the origin of the coordinate system, whatever Qt's top/bottom names say.
namespace RectGeometry {

// a's proportions scaled by 1/d and centred in b; only a's size is used. The divisor d is
// a ratio of a's size to b's size, rounded to single precision, at least smallestDivisor.
// Aspect fit: d is the larger of the width and height ratios (the largest rectangle of a's
// proportions inside b).
QRectF scaleRectIn(const QRectF &a, const QRectF &b, float smallestDivisor = 0.01f);
// Aspect fill: d is the smaller ratio (the smallest rectangle of a's proportions covering b).
QRectF scaleRectFull(const QRectF &a, const QRectF &b, float smallestDivisor = 0.01f);
// Fit to width: d is the width ratio alone.
QRectF scaleRectPanscan(const QRectF &a, const QRectF &b, float smallestDivisor = 0.001f);

// The rectangle of that size centred on the point, and a rectangle's centre.
QRectF rectForCenter(const QPointF &center, const QSizeF &size);
QPointF centerForRect(const QRectF &rect);

// Archive forms "{{x, y}, {width, height}}", "{width, height}" and "{x, y}", numbers as
// "%.17g" writes them in the C locale (720, 37.5, -66.666666666666671), so they read back
// exactly. The parsers take the numbers found in order, whatever surrounds them; missing
// numbers are 0.
QString stringFromRect(const QRectF &rect);
QString stringFromSize(const QSizeF &size);
QString stringFromPoint(const QPointF &point);
QRectF rectFromString(const QString &text);
QSizeF sizeFromString(const QString &text);
QPointF pointFromString(const QString &text);

} // namespace RectGeometry
