/*
 * Turns mouse and key events over the menu page into selection changes and frame edits, and paints
 * the result. Mouse positions pass through the inverse of the design transform into pressAt,
 * dragTo and releaseAt, which share one gesture state. A press that starts a drag stores the
 * selected frames, their union and the scale limits; later steps compute new frames from that
 * snapshot, not from the step before. Moves of a single item go through guidePass, which snaps
 * them and sets the guides that paintEvent draws. The controller supplies the page's items and the
 * canvas rectangle, and gestures and keys report back to it.
 */
#include "View/MenuEditView/MenuEditShapeView.h"

#include "AppExtention/CommonFunction.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDPageItemSlots.h"
#include "AppExtention/Function/MenuEditViewController.h"
#include "AppExtention/HandleGeometry.h"
#include "AppExtention/ViewExtention.h"
#include "View/MenuEditView/MenuCanvasAccessible.h"

#include <QAccessible>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// These lengths are in design units, so on screen they grow and shrink with the canvas: the side
// of a handle's square, the side that bounds how small a resize may go, and how far a moved frame
// may jump to line up.
constexpr double handleSize = 12;
constexpr double minimumSide = 30;
constexpr double snapReach = 10;

QRectF grown(const QRectF &r, double by)
{
    // The margin goes on each side: growing by 2 makes the rectangle 4 wider and 4 higher.
    return r.adjusted(-by, -by, by, by);
}

// QRectF::contains is false on the right and top edges; the hit areas include them.
using HandleGeometry::holds;

// A non-empty intersection: rectangles that only touch along an edge do not overlap.
bool overlaps(const QRectF &a, const QRectF &b)
{
    // A rectangle without width or height overlaps nothing, so a rubber band that is still flat
    // picks up no item.
    return std::max(a.left(), b.left()) < std::min(a.right(), b.right())
        && std::max(a.top(), b.top()) < std::min(a.bottom(), b.bottom());
}

// Milliseconds since the epoch turned into seconds. The layer uses only the difference between two
// readings.
double steadySeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

MenuEditShapeView::MenuEditShapeView(MenuEditViewController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_clock(&steadySeconds)
{
    // Before anything asks for the layer's interface, which is then kept.
    MenuCanvasAccessible::install();
    setAccessibleName(QStringLiteral("Menu items"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // Moves matter only while a button is held, and Qt delivers those without tracking.
    setMouseTracking(false);
    // Single shot, because clearKeyForDrawLine starts the timer again itself for as long as the
    // guides stay.
    m_expiry.setSingleShot(true);
    m_expiry.setInterval(100);
    connect(&m_expiry, &QTimer::timeout, this, &MenuEditShapeView::clearKeyForDrawLine);
}

MenuEditShapeView::~MenuEditShapeView() = default;

void MenuEditShapeView::setDesignTransform(const QTransform &transform)
{
    m_transform = transform;
    update();
}

void MenuEditShapeView::setSelectedItemArray(ItemList items)
{
    // Repaints but does not report to the controller, unlike the selection changes made by
    // gestures and keys.
    m_selected = std::move(items);
    update();
}

void MenuEditShapeView::setClock(Clock clock)
{
    // An empty function falls back to the default, so m_clock can be called without a check.
    m_clock = clock ? std::move(clock) : Clock(&steadySeconds);
}

QPointF MenuEditShapeView::designPoint(const QPointF &widgetPoint) const
{
    // Painting uses the same transform, so a hit test matches what is drawn. Qt returns the
    // identity for a matrix that cannot be inverted.
    return m_transform.inverted().map(widgetPoint);
}

QRectF MenuEditShapeView::canvasRect() const
{
    return m_controller ? m_controller->menuCanvasRect() : QRectF();
}

MenuEditShapeView::ItemList MenuEditShapeView::itemsArray() const
{
    // Without a controller the page counts as empty: clicks hit no item and Tab finds none to
    // select.
    return m_controller ? m_controller->sourceArray() : ItemList();
}

MenuEditShapeView::ItemList MenuEditShapeView::textItemArray() const
{
    return m_controller ? m_controller->textItemArray() : ItemList();
}

bool MenuEditShapeView::isSelected(const std::shared_ptr<DVDPageItem> &item) const
{
    // Compares pointers, not contents: two items with equal frames are still different items.
    return std::find(m_selected.begin(), m_selected.end(), item) != m_selected.end();
}

void MenuEditShapeView::selectOnly(const std::shared_ptr<DVDPageItem> &item)
{
    // The argument must not refer to an element of m_selected, because clear() would destroy it
    // before it is copied back. Callers pass an element of a separate list or a local pointer.
    m_selected.clear();
    m_selected.push_back(item);
}

void MenuEditShapeView::reportSelection()
{
    // Also called when only frames have changed, as on each step of a drag, so the controller
    // hears of moves and resizes too.
    if (m_controller)
        m_controller->shapeViewSelectionUpdate();
}

// --- handle geometry ---

QPointF MenuEditShapeView::dragTypeCenterPoint(int dragType, const QRectF &frame)
{
    return HandleGeometry::handleCenter(dragType, grown(frame, 2));
}

QRectF MenuEditShapeView::makeRectForDragType(int dragType, const QRectF &frame)
{
    if (dragType == ShapeDragMove)
        return frame;
    // The centre lies 2 outside the frame and the square is 12 wide, so a corner handle reaches 8
    // units outside the frame and 4 units into it.
    return HandleGeometry::squareAround(dragTypeCenterPoint(dragType, frame), handleSize);
}

std::vector<int> MenuEditShapeView::dragTypesForItem(const DVDPageItem &item)
{
    // An item with useFrame() is resized in proportion and offers only its corners, unless it is a
    // text. The move type stands last, so a handle wins over the frame where the two overlap.
    const int64_t type = item.type();
    if (type == DVDPageItem::StaticText || type == DVDPageItem::TextTitle || !item.useFrame())
        return { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    return { 1, 2, 3, 4, 9 };
}

// --- hit tests ---

int MenuEditShapeView::pointHitDragType(const QPointF &point)
{
    // Works on a copy, because selectOnly rewrites m_selected while the loop still holds a
    // reference to the item.
    const ItemList selection = m_selected;
    for (const auto &item : selection) {
        const QRectF frame = item->frame();
        for (int type : dragTypesForItem(*item)) {
            if (!holds(makeRectForDragType(type, frame), point))
                continue;
            // A static text is not resized here: a hit on one of its handle areas moves it like a
            // hit on its frame.
            if (item->type() == DVDPageItem::StaticText)
                return ShapeDragMove;
            // dragTo writes one and the same frame to the whole snapshot in a resize, so just one
            // item may stay selected. A move keeps the whole selection.
            if (type != ShapeDragMove)
                selectOnly(item);
            return type;
        }
    }
    return ShapeDragNone;
}

bool MenuEditShapeView::isMouseHitMedia(const QPointF &point)
{
    std::shared_ptr<DVDPageItem> hit;
    for (const auto &text : textItemArray()) {
        if (holds(grown(text->frame(), 4), point)) {
            hit = text;
            break;
        }
    }
    if (!hit) {
        // Walks backwards, so where items overlap the later one in page order is hit.
        const ItemList items = itemsArray();
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (holds(grown((*it)->frame(), 4), point)) {
                hit = *it;
                break;
            }
        }
    }
    m_mouseHitItem = hit;
    if (hit) {
        // An item that is already selected leaves the selection alone, so pressing one of several
        // selected items can move them all.
        if (!isSelected(hit))
            selectOnly(hit);
    } else {
        m_selected.clear();
        setFocus(Qt::MouseFocusReason);
    }
    update();
    reportSelection();
    return bool(hit);
}

// --- geometry of moves and resizes ---

QRectF MenuEditShapeView::boundInCanvasLimit(const QRectF &rect) const
{
    return DVDPageItemSlots::boundInCanvasLimit(rect, canvasRect());
}

QRectF MenuEditShapeView::getValidSelectedItemLargeRect() const
{
    if (m_selected.empty())
        return {};
    // The union is built in single precision. Callers use it only for differences against itself
    // or as the candidate to bound, so the items' own frames are not rounded by a move.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const auto &item : m_selected) {
        const QRectF f = item->frame();
        if (first) {
            minX = float(f.left());
            minY = float(f.top());
            maxX = float(f.right());
            maxY = float(f.bottom());
            first = false;
            continue;
        }
        minX = std::min(minX, float(f.left()));
        minY = std::min(minY, float(f.top()));
        maxX = std::max(maxX, float(f.right()));
        maxY = std::max(maxY, float(f.bottom()));
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

// The scale that brings the width to 30: 0.5 for a width of 60, and 1.5 for a width of 20, which
// makes a resize enlarge a frame that is too narrow.
double MenuEditShapeView::minZoomForItem(const DVDPageItem &item) const
{
    const double width = item.frame().width();
    // A zero or tiny width would divide by zero: it counts as the minimum width.
    return minimumSide / (width < 1 ? minimumSide : width);
}

double MenuEditShapeView::maxZoomForItem(const DVDPageItem &item) const
{
    const QRectF f = item.frame();
    const QRectF c = canvasRect();
    const double minimum = minZoomForItem(item);
    // A limit function may give no answer for an item; the canvas rule below then applies.
    if (m_maxZoomWithMedia)
        if (const std::optional<double> limit = m_maxZoomWithMedia(item))
            return std::max(*limit, minimum);
    // Guards the divisions below; without a usable frame or canvas there is no room to grow.
    if (f.width() <= 0 || f.height() <= 0 || c.isEmpty())
        return minimum;
    // The nearer canvas edge on each axis limits growth about the centre. On a 640 x 480 canvas, a
    // 100 x 50 frame centred at (100, 240) may grow by 200 / 100 = 2 in width and 480 / 50 = 9.6
    // in height, so the answer is 2.
    const QPointF centre = f.center();
    const double halfW = std::min(centre.x() - c.left(), c.right() - centre.x());
    const double halfH = std::min(centre.y() - c.top(), c.bottom() - centre.y());
    const double largest = std::min(2 * halfW / f.width(), 2 * halfH / f.height());
    // Never below the smallest, so the range of the scale is never inverted.
    return std::max(largest, minimum);
}

std::optional<QRectF> MenuEditShapeView::sharedDragAnswer(
    int dragType, const QPointF &p0, const QPointF &p, const QRectF &u) const
{
    if (dragType == ShapeDragMove)
        return u.translated(p - p0);
    if (m_oldSelectedItemRects.empty())
        return u;
    // Past this point the snapshot is not empty, which both callers rely on when they take its
    // last entry.
    return std::nullopt;
}

QRectF MenuEditShapeView::doDragAction(
    int dragType, const QPointF &p0, const QPointF &p, const QRectF &u) const
{
    if (const auto shared = sharedDragAnswer(dragType, p0, p, u))
        return *shared;
    const QRectF o = m_oldSelectedItemRects.back().frame;
    if (o.width() <= 0)
        return o;
    // The frame scales about its centre, so the width changes by twice the pointer's travel and
    // the dragged side keeps up with it. For a width of 100 and a right handle dragged by 10, s =
    // 120 / 100 = 1.2. Only the horizontal travel counts.
    const double dx = p.x() - p0.x();
    float s = 1;
    if (dragType == ShapeDragTopLeft || dragType == ShapeDragBottomLeft)
        s = float((o.width() - 2 * dx) / o.width());
    else if (dragType == ShapeDragTopRight || dragType == ShapeDragBottomRight)
        s = float((o.width() + 2 * dx) / o.width());
    else
        return o;
    // The limits were taken at the press and belong to the snapshot's width, as s does.
    if (s < m_oldMinScale)
        s = m_oldMinScale;
    else if (s > m_oldMaxScale)
        s = m_oldMaxScale;
    return CommonFunction::rectForCenter(o.center(), CommonFunction::convertSize(o.size(), s));
}

QRectF MenuEditShapeView::doDragActionNotKeep(
    int dragType, const QPointF &p0, const QPointF &p, const QRectF &u) const
{
    if (const auto shared = sharedDragAnswer(dragType, p0, p, u))
        return *shared;
    const QRectF o = m_oldSelectedItemRects.back().frame;
    const QRectF c = canvasRect();
    const float ox = float(o.x()), oy = float(o.y()), ow = float(o.width()), oh = float(o.height());
    const float dx = float(p.x() - p0.x()), dy = float(p.y() - p0.y());
    const float side = float(minimumSide);
    // Candidate edges: each follows the pointer, stops 30 short of the opposite edge, then stops
    // at the canvas. With ox 100, ow 80 and dx 70, l is min(170, 150) = 150, which leaves a width
    // of 30. As y points up, t is the larger y and is held by the canvas's bottom().
    const float l = std::max(std::min(ox + dx, ox + ow - side), float(c.left()));
    const float r = std::min(std::max(ox + ow + dx, ox + side), float(c.right()));
    const float t = std::min(std::max(oy + oh + dy, oy + side), float(c.bottom()));
    const float b = std::max(std::min(oy + dy, oy + oh - side), float(c.top()));
    QPointF moving, fixed;
    switch (dragType) {
    case ShapeDragTopLeft:
        moving = { l, t };
        fixed = { ox + ow, oy };
        break;
    case ShapeDragTopRight:
        moving = { r, t };
        fixed = { ox, oy };
        break;
    case ShapeDragBottomLeft:
        moving = { l, b };
        fixed = { ox + ow, oy + oh };
        break;
    case ShapeDragBottomRight:
        moving = { r, b };
        fixed = { ox, oy + oh };
        break;
    // A side handle takes its other coordinate from the old frame, so only one axis changes.
    case ShapeDragLeft:
        moving = { l, oy + oh };
        fixed = { ox + ow, oy };
        break;
    case ShapeDragRight:
        moving = { r, oy };
        fixed = { ox, oy + oh };
        break;
    case ShapeDragTop:
        moving = { ox + ow, t };
        fixed = { ox, oy };
        break;
    case ShapeDragBottom:
        moving = { ox, b };
        fixed = { ox + ow, oy + oh };
        break;
    default:
        return o;
    }
    return CommonFunction::rectForPoint(moving, fixed);
}

// --- snapping and guides ---

MenuEditShapeView::ItemList MenuEditShapeView::otherItems() const
{
    // Selected items are left out, or a moved item would line up with itself.
    ItemList others;
    for (const auto &item : itemsArray())
        if (!isSelected(item))
            others.push_back(item);
    return others;
}

// Compares the low edge, middle and high edge of the frame with those of the other items in page
// order, and stops at the first item that is aligned within the threshold. With snapping, the
// frame is moved first and then measured again, so the guide shows the final position on this
// axis.
bool MenuEditShapeView::guidePass(QRectF &a, bool vertical, bool snap, double threshold)
{
    const auto lines = [vertical](const QRectF &r) {
        const float lo = float(vertical ? r.left() : r.top());
        const float size = float(vertical ? r.width() : r.height());
        return std::array<float, 3> { lo, lo + size / 2, lo + size };
    };
    const auto distance = [](float line, const std::array<float, 3> &of) {
        return std::min(
            { std::fabs(line - of[0]), std::fabs(line - of[1]), std::fabs(line - of[2]) });
    };
    // The nearest of r's lines to a, left (bottom) first on a tie.
    const auto nearest = [&](const std::array<float, 3> &rl, const std::array<float, 3> &al,
                             float &t) {
        const float dL = distance(rl[0], al), dM = distance(rl[1], al), dR = distance(rl[2], al);
        t = std::min({ dL, dM, dR });
        return t == dL ? rl[0] : t == dM ? rl[1] : rl[2];
    };
    // Snapping measures from the lines the frame had on entry, whatever the loop has done to it
    // since.
    const std::array<float, 3> entry = lines(a);
    bool &flag = vertical ? m_drawMediaLine : m_drawMediaHLine;
    for (const auto &other : otherItems()) {
        const QRectF r = other->frame();
        const std::array<float, 3> rl = lines(r);
        float t = 0;
        const float b = nearest(rl, lines(a), t);
        if (snap) {
            const double size = vertical ? a.width() : a.height();
            double to = vertical ? a.x() : a.y();
            // Brings the matching line of the frame onto b. With x 100 and width 50 the lines are
            // 100, 125 and 150; for b = 157 only the right edge is within 10, so x becomes 157 -
            // 50 = 107.
            if (std::fabs(b - entry[0]) <= snapReach)
                to = b;
            else if (std::fabs(b - entry[1]) <= snapReach)
                to = b - size / 2;
            else if (std::fabs(b - entry[2]) <= snapReach)
                to = b - size;
            if (vertical)
                a.moveLeft(to);
            else
                a.moveTop(to);
        }
        float t2 = 0;
        const float at = nearest(rl, lines(a), t2);
        // Set afresh for each item compared, so an item that is not aligned clears the guide of an
        // earlier step.
        flag = t2 <= threshold;
        if (flag) {
            // The guide spans both frames, from the lower end of one to the upper end of the
            // other.
            if (vertical) {
                m_mediaPoint1 = QPointF(at, std::min(a.top(), r.top()));
                m_mediaPoint2 = QPointF(at, std::max(float(a.bottom()), float(r.bottom())));
            } else {
                m_mediaHPoint1 = QPointF(std::min(a.left(), r.left()), at);
                m_mediaHPoint2 = QPointF(std::max(float(a.right()), float(r.right())), at);
            }
            return true;
        }
    }
    return flag;
}

QRectF MenuEditShapeView::checkForDrawAuxiliaryLine(QRectF a)
{
    guidePass(a, true, true, 1);
    guidePass(a, false, true, 1);
    return a;
}

void MenuEditShapeView::checkForDrawAuxiliaryLineForKeyEvent(const QRectF &a)
{
    // guidePass takes its frame by reference, so it gets a copy; without snapping the copy stays
    // as it is.
    QRectF unchanged = a;
    guidePass(unchanged, true, false, 0.5);
    guidePass(unchanged, false, false, 0.5);
    if (m_drawMediaLine || m_drawMediaHLine) {
        // Starts the guides' lifetime again. paintEvent sees this flag and arms the timer.
        m_keyForDrawLine = true;
        m_jiangeTime = m_clock();
    }
}

void MenuEditShapeView::clearKeyForDrawLine()
{
    // For guides found at 5.0 s, a check at 5.95 s arms the timer again and one at 6.05 s clears
    // them. The flag has to fall before the repaint, or paintEvent would arm the timer once more.
    if (m_clock() - m_jiangeTime > 1.0) {
        m_keyForDrawLine = false;
        m_drawMediaHLine = false;
        m_drawMediaLine = false;
        m_expiry.stop();
    } else {
        m_expiry.start();
    }
    update();
}

// --- gestures ---

void MenuEditShapeView::rebuildOldSelectedItemRects()
{
    m_oldSelectedItemRects.clear();
    for (const auto &item : m_selected)
        m_oldSelectedItemRects.push_back({ item, item->frame() });
}

void MenuEditShapeView::pressAt(const QPointF &point, bool toggle)
{
    setFocus(Qt::MouseFocusReason);
    if (toggle)
        mouseDownWithCommand(point);
    else
        mouseDownWithNoCommand(point);
}

// Toggles at most one item, the first in page order under the point, and starts no gesture, so
// moving on with the button held drags nothing.
void MenuEditShapeView::mouseDownWithCommand(const QPointF &point)
{
    for (const auto &item : itemsArray()) {
        if (!holds(grown(item->frame(), 4), point))
            continue;
        const auto found = std::find(m_selected.begin(), m_selected.end(), item);
        if (found != m_selected.end())
            m_selected.erase(found);
        else
            m_selected.push_back(item);
        break;
    }
    reportSelection();
    update();
}

void MenuEditShapeView::mouseDownWithNoCommand(const QPointF &point)
{
    int type = pointHitDragType(point);
    // Resize handles are tested first, because they reach further out than the 4 units of the item
    // test; a press there would otherwise clear the selection. A move hit still goes on to the
    // item test, which may select an item lying above.
    const bool hit = (type >= 1 && type <= 8) || isMouseHitMedia(point);
    if (!hit) {
        m_gesture = Gesture::Band;
        m_pressPoint = point;
        return;
    }
    // The item test may have changed the selection, so the press is classified again. In the
    // margin around a frame, away from its handles, this gives no drag type: the item is selected
    // but no drag starts.
    type = pointHitDragType(point);
    reportSelection();
    if (type != ShapeDragNone)
        startDrag(type, point);
}

// Needs a non-empty selection, since it reads the last item. The caller ensures this by passing
// only a drag type found on a selected item.
void MenuEditShapeView::startDrag(int dragType, const QPointF &point)
{
    m_gesture = Gesture::Drag;
    m_dragType = dragType;
    m_pressPoint = point;
    rebuildOldSelectedItemRects();
    m_dragUnion = getValidSelectedItemLargeRect();
    const auto &last = m_selected.back();
    m_isKeepPorportion = last->useFrame();
    // Fixed at the press, because the frames change during the drag and limits taken from them
    // would shift with each step.
    m_oldMinScale = float(minZoomForItem(*last));
    m_oldMaxScale = float(maxZoomForItem(*last));
}

void MenuEditShapeView::dragTo(const QPointF &point)
{
    if (m_gesture == Gesture::Band) {
        m_selectionRect = CommonFunction::rectForPoint(m_pressPoint, point);
        // The selection follows the band both ways: items it reaches are added, and items it no
        // longer touches are dropped.
        for (const auto &item : itemsArray()) {
            const auto found = std::find(m_selected.begin(), m_selected.end(), item);
            if (overlaps(m_selectionRect, item->frame())) {
                if (found == m_selected.end())
                    m_selected.push_back(item);
            } else if (found != m_selected.end()) {
                m_selected.erase(found);
            }
        }
        reportSelection();
        update();
        return;
    }
    if (m_gesture != Gesture::Drag)
        return;
    QRectF k = m_isKeepPorportion
        ? doDragAction(m_dragType, m_pressPoint, point, m_dragUnion)
        : doDragActionNotKeep(m_dragType, m_pressPoint, point, m_dragUnion);
    k = boundInCanvasLimit(k);
    // The offset is taken from the union at the press after bounding, so steps do not add up
    // errors, and several items keep their distances when the group meets the canvas edge.
    const QPointF d = k.topLeft() - m_dragUnion.topLeft();
    for (const auto &old : m_oldSelectedItemRects) {
        if (m_dragType != ShapeDragMove) {
            old.item->setFrame(k);
        } else if (m_oldSelectedItemRects.size() == 1) {
            // Bounded again after snapping: a snap near the edge must not leave the canvas.
            old.item->setFrame(
                boundInCanvasLimit(checkForDrawAuxiliaryLine(old.frame.translated(d))));
        } else {
            old.item->setFrame(old.frame.translated(d));
        }
    }
    reportSelection();
    update();
}

void MenuEditShapeView::releaseAt(const QPointF &point)
{
    // A Ctrl press leaves the gesture idle, so its release does not mark the document as edited.
    const Gesture gesture = m_gesture;
    Q_UNUSED(point)
    if (gesture == Gesture::Idle)
        return;
    // Reset before the controller is called, so isTracking() is already false when it is told of
    // the final state.
    m_gesture = Gesture::Idle;
    if (gesture == Gesture::Band) {
        m_selectionRect = QRectF();
        update();
        return;
    }
    m_drawMediaLine = false;
    m_drawMediaHLine = false;
    reportSelection();
    update();
    if (m_controller)
        m_controller->markDocumentEdited();
}

void MenuEditShapeView::nudge(double dx, double dy)
{
    rebuildOldSelectedItemRects();
    const QRectF u = getValidSelectedItemLargeRect();
    // Bounds the union, not each item, so a group that meets the edge stops as a whole and keeps
    // its spacing.
    const QRectF k = boundInCanvasLimit(u.translated(dx, dy));
    const QPointF d = m_selected.empty() ? QPointF() : k.topLeft() - u.topLeft();
    for (const auto &old : m_oldSelectedItemRects) {
        old.item->setFrame(old.frame.translated(d));
        // Guides are sought for a single item only, as in a mouse move.
        if (m_oldSelectedItemRects.size() == 1)
            checkForDrawAuxiliaryLineForKeyEvent(old.item->frame());
    }
    update();
    reportSelection();
    if (m_controller) {
        m_controller->displayCanvasView();
        m_controller->markDocumentEdited();
    }
}

// --- events and drawing ---

void MenuEditShapeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressAt(designPoint(event->position()), event->modifiers() & Qt::ControlModifier);
}

void MenuEditShapeView::mouseMoveEvent(QMouseEvent *event)
{
    // A move event carries no button of its own; the held ones are in buttons().
    if (event->buttons() & Qt::LeftButton)
        dragTo(designPoint(event->position()));
}

void MenuEditShapeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        releaseAt(designPoint(event->position()));
}

void MenuEditShapeView::keyPressEvent(QKeyEvent *event)
{
    if (const auto step = ViewExtention::arrowKeyStep(event->key())) {
        nudge(step->x(), step->y());
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isSelectedOne()
        && m_controller) {
        m_controller->editCurrentItem();
    } else {
        // The base class ignores the key, which lets the parent widget handle it.
        QWidget::keyPressEvent(event);
    }
}

bool MenuEditShapeView::event(QEvent *event)
{
    // Tab walks the items before it walks on to the next control.
    if (event->type() == QEvent::KeyPress) {
        // Tab has to be caught here, because QWidget::event uses it to change focus before
        // keyPressEvent would see it. When selectNeighbourItem returns false, the base class moves
        // the focus on.
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plain && key->key() == Qt::Key_Tab && selectNeighbourItem(true))
            return true;
        if (plain && key->key() == Qt::Key_Backtab && selectNeighbourItem(false))
            return true;
    }
    return QWidget::event(event);
}

void MenuEditShapeView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // An existing selection is kept when focus returns. With none, Tab enters at the first item
    // and Backtab at the last; focus gained by a mouse press selects nothing here.
    if (!m_selected.empty())
        return;
    const ItemList items = readingOrderItems();
    if (items.empty())
        return;
    if (event->reason() == Qt::TabFocusReason)
        selectByKey(items.front());
    else if (event->reason() == Qt::BacktabFocusReason)
        selectByKey(items.back());
}

MenuEditShapeView::ItemList MenuEditShapeView::readingOrderItems() const
{
    ItemList items = itemsArray();
    // Design units are y-up: the top of a frame is its largest y.
    std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
        const QRectF fa = a->frame();
        const QRectF fb = b->frame();
        // Tops that are equal within rounding form one row, ordered by left edge. Items with tops
        // and lefts of (400, 300), (400, 50) and (200, 10) come out as second, first, third.
        if (!qFuzzyCompare(fa.bottom(), fb.bottom()))
            return fa.bottom() > fb.bottom();
        return fa.left() < fb.left();
    });
    return items;
}

bool MenuEditShapeView::selectNeighbourItem(bool forward)
{
    const ItemList items = readingOrderItems();
    if (items.empty())
        return false;
    // With no item or several selected there is no single place to step from, so Tab leaves the
    // canvas.
    const auto current
        = isSelectedOne() ? std::find(items.begin(), items.end(), m_selected.front()) : items.end();
    if (current == items.end())
        return false;
    // Signed, so that stepping back from the first item gives -1 and fails the range test.
    const auto index = std::distance(items.begin(), current) + (forward ? 1 : -1);
    if (index < 0 || index >= std::ptrdiff_t(items.size()))
        return false;
    selectByKey(items[size_t(index)]);
    return true;
}

void MenuEditShapeView::selectByKey(const std::shared_ptr<DVDPageItem> &item)
{
    selectOnly(item);
    reportSelection();
    update();
    // The child index counts in reading order, the order of the accessible children, not in page
    // order.
    const ItemList items = readingOrderItems();
    const auto index = std::find(items.begin(), items.end(), item) - items.begin();
    // A screen reader follows the item that is now current.
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(int(index));
    QAccessible::updateAccessibility(&focus);
}

void MenuEditShapeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn in design units, pen widths included.
    painter.setTransform(m_transform);
    if (!m_selectionRect.isNull()) {
        painter.setPen(QPen(QColor(255, 0, 0), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_selectionRect);
    }
    const QColor orange = QColor::fromRgbF(1, 0.5, 0);
    for (const auto &item : m_selected) {
        const QRectF frame = item->frame();
        painter.setPen(QPen(orange, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(grown(frame, 2));
        if (item->type() == DVDPageItem::StaticText || item->type() == DVDPageItem::TextTitle)
            continue;
        // The same handles that dragTypesForItem offers, without the move type.
        const int last = item->useFrame() ? 4 : 8;
        for (int type = 1; type <= last; ++type) {
            const QRectF handle = makeRectForDragType(type, frame);
            painter.setPen(QPen(QColor(40, 40, 40), 1));
            painter.setBrush(QColor(255, 255, 255));
            // Inside the 12 x 12 hit square this draws a white 10 x 10 box with a dark edge and a
            // 4 x 4 orange core.
            painter.drawRect(handle.adjusted(1, 1, -1, -1));
            painter.fillRect(handle.adjusted(4, 4, -4, -4), orange);
        }
    }
    QPen guide(QColor::fromRgbF(1, 1, 0, 0.8), 2);
    guide.setDashPattern({ 3, 1.5 }); // 6 on, 3 off: a dash pattern is in pen widths
    guide.setDashOffset(0);
    guide.setCapStyle(Qt::FlatCap);
    painter.setPen(guide);
    if (m_drawMediaLine)
        painter.drawLine(m_mediaPoint1, m_mediaPoint2);
    if (m_drawMediaHLine)
        painter.drawLine(m_mediaHPoint1, m_mediaHPoint2);
    // Starts the timer only when it is idle, because start() begins the interval anew and frequent
    // repaints would keep putting off the expiry.
    if (m_keyForDrawLine && !m_expiry.isActive())
        m_expiry.start();
}
