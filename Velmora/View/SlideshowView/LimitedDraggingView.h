#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

// A view the user drags with the mouse but never out of a limit rectangle. Geometry is in
// points with the origin at the bottom left of the parent (y up), as the crop sheet keeps
// it; the widget's Qt geometry follows from the parent's height. GUI thread only.
class LimitedDraggingView : public QWidget
{
    Q_OBJECT
public:
    explicit LimitedDraggingView(QWidget *parent = nullptr);

    // The proposed frame's origin raised to the limit's lower left, then lowered so that it
    // ends inside the limit's upper right; the size never changes.
    static QRectF inspectNewFrame(const QRectF &proposed, const QRectF &limit);

    QRectF rctLimitedRect() const { return m_limitedRect; }
    virtual void setLimitedRect(const QRectF &limit) { m_limitedRect = limit; }
    // The frame, y up in the parent.
    QRectF frameUp() const { return m_frame; }
    void setFrameUp(const QRectF &frame);
    // Places the view at the proposed origin, clamped to the limit.
    void inspectNewFrame(const QRectF &proposed);

    // A y-down point of the parent in y-up parent coordinates.
    QPointF toParentUp(const QPointF &parentDown) const;

protected:
    // The move: from the press, each step from the press state and the total displacement.
    void beginMove(const QPointF &pointerUp);
    void moveTo(const QPointF &pointerUp);
    void endMove();

private:
    QRectF m_limitedRect;
    QRectF m_frame;
    QPointF m_dragStartPoint;
    QRectF m_dragStartRect;
};
