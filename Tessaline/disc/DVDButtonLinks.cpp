/*
 * Works out arrow moves from the centres of the frames: for each button and direction, nearest
 * scans the other frames and keeps the lowest score. The page overload collects the frames of the
 * elements buttonItems picks and hands them to the frame overload. A link is therefore a position
 * among the buttons, not among the page's items.
 */
#include "disc/DVDButtonLinks.h"

#include "disc/DVDLibrary.h"
#include "disc/DVDMenuElement.h"
#include "disc/DVDMenuPage.h"

#include <cmath>
#include <limits>

namespace {

// The nearest frame that way from frames[from], of those within 45 degrees of the arrow
// (every other frame lies so for one of the four); frames[from] itself when none does.
qsizetype nearest(const QList<QRectF> &frames, qsizetype from, DVDButtonLinks::Direction way)
{
    const QPointF origin = frames[from].center();
    qsizetype best = from;
    double bestScore = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (i == from)
            continue;
        const QPointF d = frames[i].center() - origin;
        // along is the distance in the arrow's direction, across the sideways offset, of which
        // only the size counts.
        double along = 0;
        double across = 0;
        switch (way) {
        case DVDButtonLinks::Up: // y-up
            along = d.y();
            across = d.x();
            break;
        case DVDButtonLinks::Down:
            along = -d.y();
            across = d.x();
            break;
        case DVDButtonLinks::Left:
            along = -d.x();
            across = d.y();
            break;
        case DVDButtonLinks::Right:
            along = d.x();
            across = d.y();
            break;
        }
        // A centre level with the origin or behind it is out; exactly 45 degrees is in, so a
        // button at (50, 50) from here answers both Up and Right.
        if (!(along > 0) || std::abs(across) > along)
            continue;
        // Strictly lower wins: of two as near, the earlier button.
        const double score = along + 2 * std::abs(across);
        // Going right, a button at (150, 0) scores 150 and beats one at (100, 40), which scores
        // 100 + 2 * 40 = 180.
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

} // namespace

qsizetype DVDButtonLinks::Links::toward(Direction direction) const
{
    switch (direction) {
    case Up:
        return up;
    case Down:
        return down;
    case Left:
        return left;
    case Right:
        return right;
    }
    // Reached only for a value outside the enum.
    return up;
}

QList<qsizetype> DVDButtonLinks::buttonItems(const DVDMenuPage &page)
{
    QList<qsizetype> buttons;
    const QList<Platform::ObjectPtr> items = page.items();
    for (qsizetype j = 0; j < items.size(); ++j) {
        const DVDMenuElement *element = DVDLibrary::asMenuElement(items[j]);
        if (element && element->jump())
            buttons << j;
    }
    return buttons;
}

std::vector<DVDButtonLinks::Links> DVDButtonLinks::linksOf(const QList<QRectF> &frames)
{
    std::vector<Links> links(size_t(frames.size()));
    for (qsizetype i = 0; i < frames.size(); ++i)
        links[size_t(i)] = { nearest(frames, i, Up), nearest(frames, i, Down),
            nearest(frames, i, Left), nearest(frames, i, Right) };
    return links;
}

std::vector<DVDButtonLinks::Links> DVDButtonLinks::linksOf(const DVDMenuPage &page)
{
    const QList<Platform::ObjectPtr> items = page.items();
    QList<QRectF> frames;
    // buttonItems returns only positions that hold a menu element, so the cast needs no check as
    // long as the page's items stay the same meanwhile.
    for (const qsizetype j : buttonItems(page))
        frames << DVDLibrary::asMenuElement(items[j])->frame();
    return linksOf(frames);
}
