#pragma once

#include <QPointF>

#include <optional>

class QPainter;
class QRect;
class QWidget;

// Focus and screen-point helpers for any widget. The array lookups of the same name live in
// Platform (base/ViewExtention.h). Points are in Qt's top-left coordinates, as every
// mapFrom/mapTo call that takes them further expects.
namespace ViewExtention {

// Gives the view keyboard focus in its window; a view that takes no focus (Qt::NoFocus)
// clears the window's focus instead. Either way a field being edited there loses focus and
// so finishes its editing. A null view does nothing.
void makeFirstResponder(QWidget *view);

// A global point in the coordinates of the view's window (not of the view); (0, 0) for a
// null view.
QPointF convertScreenPointToBasePoint(const QWidget *view, const QPointF &screenPoint);

// The cursor's position in the view's own coordinates; (0, 0) for a null view.
QPointF currentScreenPoint(const QWidget *view);

// A Qt position in the view (y down) in the view's y-up coordinates (origin at its
// lower-left), as the views that draw y-up pictures use them; the point as it is for a null
// view.
QPointF yUpPoint(const QWidget *view, const QPointF &qtPosition);

// The one-unit y-up step an arrow key nudges by (Up is +y); empty for any other key.
std::optional<QPointF> arrowKeyStep(int key);

// No push button of the window is, or becomes, its default one: Return in a one-line field
// then commits the field and presses nothing (a dialog would otherwise press its default
// button, or the first button that took the focus). Buttons of other windows it owns (file
// and colour panels) keep theirs. Call once the window's buttons exist.
void noDefaultButtons(QWidget *window);

// The dark theme's bands: rect filled with a vertical gradient from the grey level top (its
// first row) to the grey level bottom (its last), as the theme's strips and bars draw it.
void fillGreyBand(QPainter &painter, const QRect &rect, double top, double bottom);

} // namespace ViewExtention
