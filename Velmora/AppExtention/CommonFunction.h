#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The small computations the editors, dialogs, list rows and the project model share: clock
// texts, the change notice that refreshes bound controls from any thread, and the rectangle
// arithmetic of the menu canvas. Rectangles are y-up (x, y, width, height). No state; the
// geometry and clock functions are pure and callable from any thread.
class CommonFunction
{
public:
    // "HH:MM:SS" of the seconds truncated toward zero; negative or not-a-number gives
    // "00:00:00". Hours are not wrapped (360000 gives "100:00:00").
    static QString timeStrFromSecond(float seconds);
    // "%02d:%02d:%02d" of whole seconds as given, negative included (each field keeps the
    // sign that C's integer division gives it).
    static QString clockText(qint64 wholeSeconds);

    // Announces a change of key on object: the will-change notice at once on the calling
    // thread, the did-change notice queued to the main thread (never before this returns,
    // even when called there). Notices of one thread arrive in the order made. object is only
    // compared by observers, never dereferenced. See KeyValueChangeNotifier.
    static void flushObject(const void *object, const QString &key);

    static QRectF rectForCenter(const QPointF &center, const QSizeF &size);
    // The rectangle spanned by two points, whichever comes first.
    static QRectF rectForPoint(const QPointF &a, const QPointF &b);
    // source's size fitted into frame with its proportions kept and centred; enlargement is
    // limited to 100 times. source's origin is ignored.
    static QRectF scaleRect(const QRectF &source, const QRectF &frame);
    static QPointF centerForRect(const QRectF &rect);

    // Each coordinate times scale (widened to double before the multiplication).
    static QPointF convertPoint(const QPointF &point, float scale);
    static QSizeF convertSize(const QSizeF &size, float scale);
    static QRectF convertRect(const QRectF &rect, float scale);
};
