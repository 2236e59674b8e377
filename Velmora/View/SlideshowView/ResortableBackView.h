#pragma once

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class ResortableViewDelegate;

// The sort grid's background: the rubber band that chooses thumbnails (Ctrl adds), the green
// insertion line while a drag of "private.ResortableDragType" is over it, and the drop that
// asks the delegate to reorder. Geometry is y up (origin at the bottom left). GUI thread only.
class ResortableBackView : public QWidget
{
    Q_OBJECT
public:
    struct Insertion
    {
        int index = 0;
        int row = 0;
        int column = 0;
        QLineF line; // y up
    };
    // The insertion index for a drag at p (y up) in a grid of that size holding count
    // thumbnails: the gap nearest the pointer.
    static Insertion insertionAt(const QPointF &p, const QSizeF &grid, int count);
    static void enableKeyboardRespond(bool respond);
    // The gaps, scaled by the thumbnails' resize ratio.
    static double horizontalGap();
    static double verticalGap();
    static int columnsFor(double gridWidth);

    explicit ResortableBackView(QWidget *parent = nullptr);

    void setIItemsCount(int count) { m_itemsCount = count; }
    int iItemsCount() const { return m_itemsCount; }
    void setODelegate(ResortableViewDelegate *delegate) { m_delegate = delegate; }
    QRectF rctChoosenFrame() const { return m_band; }
    int iInsertIndex() const { return m_insertIndex; }
    // The insertion line, y up; empty when none.
    QLineF insertLine() const { return m_insertLine; }
    QPointF toUp(const QPointF &down) const { return QPointF(down.x(), height() - down.y()); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_itemsCount = 0;
    ResortableViewDelegate *m_delegate = nullptr; // non-owning
    QColor m_chosenColor { 255, 255, 0 };
    QRectF m_band;
    QPointF m_bandStart;
    bool m_banding = false;
    int m_insertIndex = 0;
    QLineF m_insertLine;
};
