/*
 * Turns a key press into a step for a grid numbered row by row from 0, without changing any state:
 * step() checks the input, and neighbour() does the arrow arithmetic. Keys without a meaning here,
 * and arrows at an edge, give Action::None.
 */
#include "AppTheme/TileKeys.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace {
// The neighbour an arrow leads to, or -1 at the grid's edge.
int neighbour(int key, int current, int count, int columns)
{
    switch (key) {
    case Qt::Key_Left:
        return current % columns > 0 ? current - 1 : -1;
    case Qt::Key_Right:
        return current % columns < columns - 1 && current + 1 < count ? current + 1 : -1;
    case Qt::Key_Up:
        return current >= columns ? current - columns : -1;
    // With 7 tiles in 3 columns, Down from 5 starts in row 1 of 0 to 2 and gives min(8, 6) = 6;
    // from 6 it gives -1.
    case Qt::Key_Down:
        // A short last row: Down from above its end goes to the last tile.
        return current / columns < (count - 1) / columns ? std::min(current + columns, count - 1)
                                                         : -1;
    default:
        return -1;
    }
}
} // namespace

TileKeys::Step TileKeys::step(const QKeyEvent &event, int current, int count, int columns)
{
    // neighbour() divides by columns, so 0 must not reach it.
    columns = std::max(columns, 1);
    const int key = event.key();
    const bool arrow
        = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (count <= 0)
        return {};
    // Without a current tile, Ctrl with an arrow has nothing to move and gives no step.
    if (current < 0 || current >= count) {
        if (arrow && !(event.modifiers() & Qt::ControlModifier))
            return { Action::Move, 0 };
        return {};
    }
    if (arrow) {
        const int target = neighbour(key, current, count, columns);
        if (target < 0)
            return {};
        return { event.modifiers() & Qt::ControlModifier ? Action::Reorder : Action::Move, target };
    }
    if (key == Qt::Key_Home || key == Qt::Key_End)
        return { Action::Move, key == Qt::Key_Home ? 0 : count - 1 };
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        return { Action::Choose, current };
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        return { Action::Delete, current };
    return {};
}

void TileKeys::drawFocusMark(QPainter &painter, const QRectF &bounds)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(120, 180, 255), 2, Qt::DashLine));
    // Moved in by half the 2 wide pen, so the stroke stays inside bounds.
    painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), 4, 4);
    painter.restore();
}
