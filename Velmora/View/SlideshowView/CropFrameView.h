#pragma once

#include "View/SlideshowView/LimitedDraggingView.h"

#include <QCursor>
#include <QSizeF>

class CropFrameViewDelegate;

// The crop rectangle the user moves and resizes over the photo in the crop sheet. Its frame
// is the visible crop grown by a 6-point margin, for the handles drawn just outside it. A
// press within 12 points of a side resizes with the opposite corner fixed (never below a
// visible 24 x 24, never out of the photo); a press inside moves; arrow keys move by one
// point. Geometry is y up in the parent, as in LimitedDraggingView. GUI thread only.
class CropFrameView : public LimitedDraggingView
{
    Q_OBJECT
public:
    static constexpr double kMargin = 6;
    static constexpr double kHandle = 12;
    static constexpr double kMinFrame = 36; // a visible crop of 24 x 24

    enum DragType { Move = 0, Resize = 1 };
    enum ResizeType { Corner = 0, Width = 1, Height = 2 };
    enum StationaryPoint { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };

    // What a press at p (view coordinates, y up) in bounds of that size grabs.
    struct Grab
    {
        DragType drag = Move;
        ResizeType resize = Corner;
        StationaryPoint fixed = TopLeft;
        QPointF offset; // from the pointer to the grabbed edge or corner
    };
    static Grab grabAt(const QPointF &p, const QSizeF &bounds);
    // The frame after a resize by (dx, dy) of the frame at the press, its fixed corner kept,
    // at least 36 x 36 and inside limit.
    static QRectF resizedFrame(
        const QRectF &pressed, double dx, double dy, StationaryPoint fixed, const QRectF &limit);
    // The width and height changes of a resize drag: d the pointer's displacement, q where
    // the grabbed edge or corner now is, origin and pressed the frame's origin and frame at
    // the press (all y up in the parent).
    static QSizeF resizeChanges(
        const Grab &grab, QPointF d, const QPointF &q, const QRectF &pressed);

    explicit CropFrameView(QWidget *parent = nullptr);

    // The visible crop rectangle (y up in the parent).
    void setDisplayRect(const QRectF &visible);
    QRectF getDisplayRect() const;
    // The photo frame; the limit is it grown by the margin.
    void setLimitedRect(const QRectF &photo) override;
    static QSizeF minSize() { return QSizeF(24, 24); }
    void setDelegate(CropFrameViewDelegate *delegate) { m_delegate = delegate; }
    bool isDragging() const { return m_dragging; }
    const Grab &grab() const { return m_grab; }
    // The corner cursor along the rising (bottom left to top right) or the falling diagonal:
    // the set's picture with its hot spot at the centre, the system's diagonal cursor when the
    // set lacks it.
    static QCursor cornerCursor(bool rising);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();
    void updateCursor(const QPointF &viewUp);

    CropFrameViewDelegate *m_delegate = nullptr; // non-owning
    Grab m_grab;
    bool m_dragging = false;
    QPointF m_pressPointer; // y up in the parent
    QRectF m_pressFrame;
};
