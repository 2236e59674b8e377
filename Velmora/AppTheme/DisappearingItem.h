#pragma once

#include <QCursor>
#include <QPixmap>
#include <QPoint>
#include <QString>

// What a drag shows where letting go deletes the dragged item: a cursor that says the item
// goes away there, and the puff left where it was let go.
//
// Threads: GUI thread only.
class DisappearingItem
{
public:
    // A cross, dark on a light edge, 24 by 24.
    static QPixmap cursorPixmap();
    // The cross as a cursor whose hot spot is its centre.
    static QCursor cursor();
    // A puff centred on the global point: shown at once, fading away over a quarter of a
    // second, then gone. accessibleName says what went.
    static void showPoof(const QPoint &global, const QString &accessibleName);
};
