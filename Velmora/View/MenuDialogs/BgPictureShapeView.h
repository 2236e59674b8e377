#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

class BgPictureCanvasView;

// The crop overlay of the background crop canvas: dims the canvas outside the crop and lets
// the user move the crop or resize it by a corner, keeping its 16:9 aspect, never smaller
// than 40 x 22.5 and never outside the canvas rectangle. Rectangles and points are in the
// canvas's y-up coordinates (origin at the bottom-left corner); the widget flips them only
// to draw and to read the mouse.
class BgPictureShapeView : public QWidget
{
public:
    // What a press takes: a corner (the one named) or the whole crop.
    enum BgCropDragType {
        None = 0,
        TopLeft = 1, // (minX, maxY)
        TopRight = 2, // (maxX, maxY)
        BottomLeft = 3, // (minX, minY)
        BottomRight = 4, // (maxX, minY)
        Move = 10,
    };
    static constexpr float minimumWidth = 40;
    static constexpr double handleSize = 6;

    explicit BgPictureShapeView(BgPictureCanvasView *canvas);

    QRectF cropRect() const { return m_cropRect; }
    void setCropRect(const QRectF &rect);
    int fixedPointType() const { return m_fixedPointType; }
    // The crop's aspect, width over height: 16:9.
    static float dvdScale();

    static QPointF dragPointFromDragType(int type, const QRectF &rect);
    int pointHitDragType(const QPointF &point) const;
    static int fixedPointTypeFromDragType(int type);
    // The pointer's shape over a part: the diagonal resize shapes along the crop's diagonals
    // at the corners, the open hand over the crop, the arrow elsewhere.
    static Qt::CursorShape cursorWithType(int type);
    static QPointF fixPoint(const QPointF &point, const QRectF &rect);
    // The rectangle kept to at least the minimum size and moved inside the canvas rectangle.
    QRectF boundLimits(const QRectF &rect) const;
    // One drag step from the press point to the pointer, starting again from the crop as
    // it was at the press; stores the result in the canvas.
    void doDragActionForOrigin(
        int type, const QPointF &from, const QPointF &to, const QRectF &oldContent);

    // Between the widget's y-down points and the canvas's y-up ones.
    QPointF toCanvas(const QPointF &widgetPoint) const;
    QRectF toWidget(const QRectF &canvasRect) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRectF canvasLimit() const;
    static QRectF spanned(const QPointF &a, const QPointF &b);
    void resetCursorRects(const QPointF &canvasPoint);

    BgPictureCanvasView *m_canvas; // the parent
    QRectF m_cropRect;
    int m_fixedPointType = None;
    int m_dragType = None;
    QPointF m_pressPoint;
    QRectF m_pressCrop;
};
