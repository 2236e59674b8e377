#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

class VEPlayerCropViewDelegate;

// The transparent overlay the video edit sheet lays over its preview picture: the crop
// rectangle over the source picture (dashed outline, the surround dimmed) or the watermark's
// rectangle over the edited picture, moved and resized with eight handles (move only when
// onlyMove is set) and nudged one unit with the arrow keys. It knows only its own
// coordinates; after every change it tells its delegate, which maps the rectangle into the
// clip's crop or watermark rectangle.
//
// Geometry is y-up inside the view (origin at the lower-left of the displayed picture); Qt's
// y-down positions are turned at the event boundary. GUI thread only.
class VEPlayerCropView : public QWidget
{
public:
    explicit VEPlayerCropView(QWidget *parent = nullptr);

    enum CropDragType {
        None = 0,
        TopLeft = 1,
        TopRight = 2,
        BottomLeft = 3,
        BottomRight = 4,
        Left = 5,
        Right = 6,
        Top = 7,
        Bottom = 8,
        Move = 9,
    };

    // Plain assignments: setting them does not redraw.
    QRectF cropRect() const { return m_cropRect; }
    void setCropRect(const QRectF &rect) { m_cropRect = rect; }
    bool onlyMove() const { return m_onlyMove; }
    void setOnlyMove(bool only) { m_onlyMove = only; }
    // Non-owning.
    VEPlayerCropViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VEPlayerCropViewDelegate *delegate) { m_delegate = delegate; }

    // The handle side and the smallest side of the rectangle, in view units.
    static constexpr double dragRectLength() { return 8; }
    static constexpr double minFrameLength() { return 20; }

    bool allowDragType(int type) const;
    QPointF dragTypeCenterPoint(int type) const;
    QRectF makeRectForDragType(int type) const;
    // The first allowed type from 1 to 9 whose rectangle holds the point; 0 when none.
    int pointHitDragType(const QPointF &point) const;
    static QPointF dragPointType(int type, const QRectF &rect);
    static QPointF fixedPointType(int type, const QRectF &rect);
    static QRectF makeRectBy(const QPointF &a, const QPointF &b);
    static QPointF fixPoint(const QPointF &point, const QRectF &rect);
    // The region the dragged point may lie in: spanned by the bounds corner and the fixed
    // point moved minFrameLength toward it.
    static QRectF makeDragRectForFixedPoint(const QPointF &fixed, const QPointF &corner);
    // Kept inside the bounds: the size cut to the bounds', then the origin clamped.
    QRectF boundsLimits(const QRectF &rect) const;
    QRectF viewBounds() const { return QRectF(0, 0, width(), height()); }
    // One drag step from the rectangle at the press; points in view coordinates (y-up).
    void doDragAction(int type, const QPointF &from, const QPointF &to, const QRectF &oldCrop);
    void playerCropDidChanged();

    // Arrow-key nudges of one unit.
    void moveUp();
    void moveDown();
    void moveLeft();
    void moveRight();

    QPointF viewPoint(const QPointF &qtPosition) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void nudge(const QPointF &by);
    void updateCursor(const QPointF &point);

    QRectF m_cropRect;
    bool m_onlyMove = false;
    VEPlayerCropViewDelegate *m_delegate = nullptr;
    int m_pressType = None;
    QPointF m_pressPoint;
    QRectF m_pressRect;
};
