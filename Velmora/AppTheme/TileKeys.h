#pragma once

#include <QRectF>

class QKeyEvent;
class QPainter;

// The one keyboard rule of every grid and strip of tiles: the arrows move the current tile
// (Up and Down by a row; Home and End to the first and the last), Space and Return choose it
// as a click does, Delete and Backspace delete, and Ctrl with an arrow moves the tile into its
// neighbour's place. The grid keeps
// the current tile and acts on the step; a tile with the focus mark is the current one.
class TileKeys
{
public:
    enum class Action { None, Move, Choose, Delete, Reorder };
    struct Step
    {
        Action action = Action::None;
        int target = -1; // the tile to make current (Move) or to take the place of (Reorder)
    };

    // The step for that key in a grid of count tiles, columns to a row (a strip has count,
    // a list 1); current is -1 without a current tile, when an arrow makes the first current.
    static Step step(const QKeyEvent &event, int current, int count, int columns);
    // The mark of the current tile while its grid has the focus, inside bounds.
    static void drawFocusMark(QPainter &painter, const QRectF &bounds);
};
