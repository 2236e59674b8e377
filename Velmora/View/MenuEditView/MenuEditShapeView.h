#pragma once

#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DVDPageItem;
class MenuEditViewController;

// ShapeDragType: the class of a press on the menu canvas.
enum ShapeDragType : int {
    ShapeDragNone = 0,
    ShapeDragTopLeft = 1,
    ShapeDragTopRight = 2,
    ShapeDragBottomLeft = 3,
    ShapeDragBottomRight = 4,
    ShapeDragLeft = 5,
    ShapeDragRight = 6,
    ShapeDragTop = 7,
    ShapeDragBottom = 8,
    ShapeDragMove = 9,
};

// The transparent layer over the menu canvas that makes the current page's items
// selectable and editable: it holds the selection, draws the outlines, handles, rubber band
// and alignment guides, and turns presses into a toggle (Ctrl held), a rubber band, a move
// of the selection or a resize of one item, tracked by press, move and release. The arrow
// keys nudge the selection by one design unit. Tab selects the page's items one by one in
// reading order and then leaves the canvas; Return opens the selected item's dialog. The
// items are the accessible children of the layer (MenuCanvasAccessible).
//
// Everything is in menu design units, y up; the canvas gives the layer its design-to-widget
// transform. The items belong to the page; the layer reads and writes their frames only.
// The controller is non-owning and outlives the layer. GUI thread only.
class MenuEditShapeView : public QWidget
{
    Q_OBJECT
public:
    using ItemList = std::vector<std::shared_ptr<DVDPageItem>>;
    // Seconds on some steady scale; the guides of a nudge expire by it.
    using Clock = std::function<double()>;

    MenuEditShapeView(MenuEditViewController *controller, QWidget *parent);
    ~MenuEditShapeView() override;

    void setDesignTransform(const QTransform &transform);
    QTransform designTransform() const { return m_transform; }

    ItemList selectedItemArray() const { return m_selected; }
    void setSelectedItemArray(ItemList items);
    QRectF selectionRect() const { return m_selectionRect; }
    bool isSelectedOne() const { return m_selected.size() == 1; }
    // The page's items in reading order (top to bottom, then left to right): the order Tab
    // takes and the accessible children's.
    ItemList readingOrderItems() const;

    // The handle geometry: the 12 x 12 square of a handle (1 to 8) centred on its point on
    // the frame grown by 2; the frame itself for 9; (0, 0) centre for anything else.
    static QPointF dragTypeCenterPoint(int dragType, const QRectF &frame);
    static QRectF makeRectForDragType(int dragType, const QRectF &frame);
    // The drag types whose hit areas take part for that item, in test order.
    static std::vector<int> dragTypesForItem(const DVDPageItem &item);

    // The handle hit test; a hit on a resize handle narrows the selection to its item.
    int pointHitDragType(const QPointF &point);
    // The item hit test (texts first, then the last item in page order); may change the
    // selection and reports it.
    bool isMouseHitMedia(const QPointF &point);

    // Keeps a rectangle inside the current design space (DVDPageItemSlots::boundInCanvasLimit).
    QRectF boundInCanvasLimit(const QRectF &rect) const;
    QRectF getValidSelectedItemLargeRect() const;
    // The scale limits of a proportional resize: 30 / width (a width under 1 counts as 30),
    // and the title dialog's largest scale when one is given (on the canvas and clear of
    // the page's other items but static texts) while it answers, else the largest scale
    // about the centre that stays on the canvas; never below the smallest.
    double minZoomForItem(const DVDPageItem &item) const;
    double maxZoomForItem(const DVDPageItem &item) const;
    using ZoomLimit = std::function<std::optional<double>(const DVDPageItem &)>;
    void setMaxZoomWithMedia(ZoomLimit limit) { m_maxZoomWithMedia = std::move(limit); }

    // Candidate frames of a drag step from the press point p0 to p, U the selection's union.
    QRectF doDragAction(int dragType, const QPointF &p0, const QPointF &p, const QRectF &u) const;
    QRectF doDragActionNotKeep(
        int dragType, const QPointF &p0, const QPointF &p, const QRectF &u) const;
    // Snaps a moved frame to the other items and sets the guides.
    QRectF checkForDrawAuxiliaryLine(QRectF a);
    // Sets the guides after a nudge, without snapping.
    void checkForDrawAuxiliaryLineForKeyEvent(const QRectF &a);

    // The gestures, in design coordinates; the mouse events call them.
    void pressAt(const QPointF &point, bool toggle);
    void dragTo(const QPointF &point);
    void releaseAt(const QPointF &point);
    bool isTracking() const { return m_gesture != Gesture::Idle; }

    void moveUp() { nudge(0, 1); }
    void moveDown() { nudge(0, -1); }
    void moveLeft() { nudge(-1, 0); }
    void moveRight() { nudge(1, 0); }

    bool drawMediaLine() const { return m_drawMediaLine; }
    bool drawMediaHLine() const { return m_drawMediaHLine; }
    QPointF mediaPoint1() const { return m_mediaPoint1; }
    QPointF mediaPoint2() const { return m_mediaPoint2; }
    QPointF mediaHPoint1() const { return m_mediaHPoint1; }
    QPointF mediaHPoint2() const { return m_mediaHPoint2; }
    bool keyForDrawLine() const { return m_keyForDrawLine; }
    // The expiry check of nudge guides: clears them more than 1 s after the last nudge that
    // found one, else checks again 0.1 s later.
    void clearKeyForDrawLine();
    void setClock(Clock clock);
    bool isExpiryArmed() const { return m_expiry.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    enum class Gesture { Idle, Band, Drag };
    struct OldFrame
    {
        std::shared_ptr<DVDPageItem> item;
        QRectF frame;
    };

    QPointF designPoint(const QPointF &widgetPoint) const;
    QRectF canvasRect() const;
    ItemList itemsArray() const;
    ItemList textItemArray() const;
    bool isSelected(const std::shared_ptr<DVDPageItem> &item) const;
    void selectOnly(const std::shared_ptr<DVDPageItem> &item);
    void reportSelection();
    void mouseDownWithCommand(const QPointF &point);
    void mouseDownWithNoCommand(const QPointF &point);
    void startDrag(int dragType, const QPointF &point);
    void rebuildOldSelectedItemRects();
    void nudge(double dx, double dy);
    // Selects the item after (forward) or before the selection; false past either end.
    bool selectNeighbourItem(bool forward);
    void selectByKey(const std::shared_ptr<DVDPageItem> &item);
    // What both candidate rules answer alike: a move, or the union without a snapshot.
    std::optional<QRectF> sharedDragAnswer(
        int dragType, const QPointF &p0, const QPointF &p, const QRectF &u) const;
    // One axis of the snapping: vertical guides from x lines, horizontal from y lines.
    bool guidePass(QRectF &a, bool vertical, bool snap, double threshold);
    ItemList otherItems() const;

    MenuEditViewController *m_controller;
    QTransform m_transform;
    ItemList m_selected;
    QRectF m_selectionRect;
    std::vector<OldFrame> m_oldSelectedItemRects;
    std::weak_ptr<DVDPageItem> m_mouseHitItem; // the item of the last item hit test
    Gesture m_gesture = Gesture::Idle;
    int m_dragType = ShapeDragNone;
    QPointF m_pressPoint;
    QRectF m_dragUnion;
    bool m_isKeepPorportion = false;
    float m_oldMinScale = 0;
    ZoomLimit m_maxZoomWithMedia;
    float m_oldMaxScale = 0;
    bool m_drawMediaLine = false;
    QPointF m_mediaPoint1;
    QPointF m_mediaPoint2;
    bool m_drawMediaHLine = false;
    QPointF m_mediaHPoint1;
    QPointF m_mediaHPoint2;
    bool m_keyForDrawLine = false;
    double m_jiangeTime = 0;
    Clock m_clock;
    QTimer m_expiry;
};
