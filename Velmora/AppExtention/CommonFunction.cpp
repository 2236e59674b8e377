/*
 * Formats clock texts, announces property changes and does rectangle arithmetic for callers that
 * keep no helper of their own. The float clock clamps its input and passes it on to the integer
 * one; centring and fitting are handed to RectGeometry, and scaling a rectangle is built from
 * scaling its corner and its size.
 */
#include "AppExtention/CommonFunction.h"

#include "AppExtention/KeyValueChangeNotifier.h"

#include <base/RectGeometry.h>
#include <threads/MainThread.h>

#include <algorithm>
#include <climits>
#include <cmath>

QString CommonFunction::timeStrFromSecond(float seconds)
{
    // fmax takes 0 over a NaN; the clamp keeps the conversion to int defined.
    const double s = std::fmin(std::fmax(double(seconds), 0.0), double(INT_MAX));
    return clockText(int(s));
}

QString CommonFunction::clockText(qint64 wholeSeconds)
{
    // Hours take whatever minutes and seconds leave over: 3725 gives "01:02:05", and -65 gives
    // "00:-1:-5".
    return QString::asprintf(
        "%02lld:%02lld:%02lld", wholeSeconds / 3600, (wholeSeconds / 60) % 60, wholeSeconds % 60);
}

void CommonFunction::flushObject(const void *object, const QString &key)
{
    // The key is captured by value because the queued call can run after the caller's string is
    // gone.
    KeyValueChangeNotifier &notifier = KeyValueChangeNotifier::shared();
    emit notifier.valueWillChange(object, key);
    Platform::MainThread::perform(
        [object, key] { emit KeyValueChangeNotifier::shared().valueDidChange(object, key); },
        false);
}

QRectF CommonFunction::rectForCenter(const QPointF &center, const QSizeF &size)
{
    return RectGeometry::rectForCenter(center, size);
}

QRectF CommonFunction::rectForPoint(const QPointF &a, const QPointF &b)
{
    // The smaller coordinates give the origin and the absolute differences the size: (5, 1) and
    // (2, 7) give x 2, y 1, width 3, height 6.
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()),
        std::abs(a.y() - b.y()));
}

QRectF CommonFunction::scaleRect(const QRectF &source, const QRectF &frame)
{
    return RectGeometry::scaleRectIn(source, frame);
}

QPointF CommonFunction::centerForRect(const QRectF &rect)
{
    return RectGeometry::centerForRect(rect);
}

QPointF CommonFunction::convertPoint(const QPointF &point, float scale)
{
    return QPointF(point.x() * double(scale), point.y() * double(scale));
}

QSizeF CommonFunction::convertSize(const QSizeF &size, float scale)
{
    return QSizeF(size.width() * double(scale), size.height() * double(scale));
}

QRectF CommonFunction::convertRect(const QRectF &rect, float scale)
{
    // topLeft is Qt's name for the corner with the smallest x and y, which is the origin in y-up
    // coordinates.
    return QRectF(convertPoint(rect.topLeft(), scale), convertSize(rect.size(), scale));
}
