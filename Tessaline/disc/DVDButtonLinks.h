#pragma once

#include <QList>
#include <QRectF>

#include <vector>

class DVDMenuPage;

// Where a remote's arrows move on a menu page. The disc's buttons are the page's elements
// with a jump, in the page's order (button 1 is the first of them); from each, an arrow
// leads to the nearest button within 45 degrees of it, nearness counting the distance across
// the arrow twice, and nowhere when none lies so. The one rule serves the authored disc (spumux's
// up, down, left and right) and the preview, so both light the same buttons.
class DVDButtonLinks
{
public:
    enum Direction { Up, Down, Left, Right };

    // Positions in the list of buttons; a button's own position where none lies that way.
    struct Links
    {
        qsizetype up = 0;
        qsizetype down = 0;
        qsizetype left = 0;
        qsizetype right = 0;

        qsizetype toward(Direction direction) const;
    };

    // The positions in page.items() of the page's buttons, in order.
    static QList<qsizetype> buttonItems(const DVDMenuPage &page);
    // The links among buttons of these frames (y-up, any one unit), in their order.
    static std::vector<Links> linksOf(const QList<QRectF> &frames);
    // The links among the page's buttons, by their frames on the page.
    static std::vector<Links> linksOf(const DVDMenuPage &page);
};
