/*
 * Tracks two gestures over a grid of thumbnails: a rubber band that chooses and a drag that
 * reorders. Pointer positions arrive y down and pass through toUp, so the band, the insertion line
 * and insertionAt share one y-up system, which paintEvent flips back for drawing. Drag moves store
 * the insertion index with its line, and the drop hands the stored index to the delegate. The item
 * count must be current before a drag, because insertionAt limits the row and the index by it.
 */
#include "View/SlideshowView/ResortableBackView.h"

#include "View/SlideshowView/ResortableThumbnailView.h"
#include "View/SlideshowView/ResortableViewDelegate.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
std::atomic<bool> g_keyboard { false };
constexpr double kGap = 5;
} // namespace

ResortableBackView::ResortableBackView(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Photos to sort"));
    setFocusPolicy(g_keyboard ? Qt::ClickFocus : Qt::NoFocus);
}

void ResortableBackView::enableKeyboardRespond(bool respond)
{
    // The constructor reads this flag for its focus policy, so a change reaches only views created
    // afterwards.
    g_keyboard = respond;
}

double ResortableBackView::horizontalGap()
{
    return kGap * ResortableThumbnailView::resizeRatio();
}

double ResortableBackView::verticalGap()
{
    return kGap * ResortableThumbnailView::resizeRatio();
}

int ResortableBackView::columnsFor(double gridWidth)
{
    const double hg = horizontalGap();
    // At ratio 1 a cell is 130 + 2 * 5 = 140 wide, so a grid 710 wide holds (710 - 10) / 140 = 5
    // columns. The cast drops a partial column, and a grid narrower than a cell gives 0.
    return int((gridWidth - 2 * hg) / (ResortableThumbnailView::frameSize().width() + 2 * hg));
}

ResortableBackView::Insertion ResortableBackView::insertionAt(
    const QPointF &p, const QSizeF &grid, int count)
{
    const QSizeF cell = ResortableThumbnailView::frameSize();
    const double hg = horizontalGap();
    const double vg = verticalGap();
    const double cellW = cell.width() + 2 * hg;
    const double cellH = cell.height() + 2 * vg;
    const double w = grid.width();
    const double h = grid.height();
    // A grid narrower than one cell: everything goes to the end.
    const int columns = std::max(1, columnsFor(w));
    // The half-cell shift makes the truncation below pick the nearest gap. With cells 140 wide, a
    // pointer at x 300 becomes 370, and (370 - 5) / 140 gives column 2, whose line stands at 5 +
    // 280 = 285.
    double x = p.x() + cellW / 2;
    x = x > hg ? std::min(x, w - hg) : hg;
    double y = p.y();
    y = y > vg ? std::min(y, h - vg) : vg;
    int lastRow = count / columns;
    // With 5 columns, 12 items end in row 12 / 5 = 2, but 10 items exactly fill rows 0 and 1, so
    // their 2 is lowered to 1. An empty grid reaches -1 here and is lifted to 0 below.
    if (count % columns == 0)
        --lastRow;
    lastRow = std::max(lastRow, 0);
    Insertion insertion;
    // Row 0 is the top row, so the distance is measured down from the upper edge. A pointer below
    // the last row counts as in it.
    insertion.row = std::min(int((h - vg - y) / cellH), lastRow);
    insertion.column = int((x - hg) / cellW);
    if (insertion.row == lastRow) {
        const int inLastRow = count % columns == 0 ? columns : count % columns;
        // Stops the line right after the last thumbnail, so a drop in the free space of the last
        // row appends.
        insertion.column = std::min(insertion.column, inLastRow);
    }
    insertion.index = std::min(columns * insertion.row + insertion.column, count);
    const double lineX = hg + cellW * insertion.column;
    insertion.line = QLineF(
        lineX, h - vg - cellH * insertion.row, lineX, h - vg - cellH * (insertion.row + 1));
    return insertion;
}

void ResortableBackView::mousePressEvent(QMouseEvent *event)
{
    const bool additive = event->modifiers() & Qt::ControlModifier;
    if (!additive && m_delegate)
        m_delegate->cancelAllThumbnailViews();
    m_bandStart = toUp(event->position());
    m_banding = true;
}

void ResortableBackView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_banding)
        return;
    const QPointF now = toUp(event->position());
    // Taking the smaller corner and absolute sizes keeps the rectangle valid when the pointer
    // moves left of or above the start.
    m_band = QRectF(QPointF(std::min(now.x(), m_bandStart.x()), std::min(now.y(), m_bandStart.y())),
        QSizeF(std::abs(now.x() - m_bandStart.x()), std::abs(now.y() - m_bandStart.y())));
    update();
    if (m_delegate)
        m_delegate->testChoosenWith(m_band, event->modifiers() & Qt::ControlModifier);
}

void ResortableBackView::mouseReleaseEvent(QMouseEvent *)
{
    m_banding = false;
    // Only the band goes; what testChoosenWith chose during the moves stays chosen.
    m_band = QRectF();
    update();
}

void ResortableBackView::keyPressEvent(QKeyEvent *event)
{
    if (m_delegate && m_delegate->didPressKeyInGrid(event))
        return;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        if (m_delegate)
            m_delegate->willRemoveChoosenThumbnailView();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ResortableBackView::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt sends the later move and drop events only if the enter event is accepted.
    if (event->mimeData()->hasFormat(QString::fromLatin1(ResortableThumbnailView::dragType())))
        event->acceptProposedAction();
}

void ResortableBackView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasFormat(QString::fromLatin1(ResortableThumbnailView::dragType())))
        return;
    const Insertion insertion = insertionAt(toUp(event->position()), size(), m_itemsCount);
    // The line shows at once for a new drag, also when its index is the last drag's.
    if (insertion.index != m_insertIndex || m_insertLine.isNull()) {
        m_insertIndex = insertion.index;
        m_insertLine = insertion.line;
        update();
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ResortableBackView::dragLeaveEvent(QDragLeaveEvent *)
{
    // The index stays, but the null line makes the next drag's first move store and draw a line
    // again.
    m_insertLine = QLineF();
    update();
}

void ResortableBackView::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(QString::fromLatin1(ResortableThumbnailView::dragType())))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_insertLine = QLineF();
    update();
    // Uses the index of the last move instead of computing one from the drop position, so the
    // items go where the line was shown.
    if (m_delegate)
        m_delegate->resortAtIndex(m_insertIndex);
}

void ResortableBackView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Moves the origin to the bottom left and turns y upwards, so the stored y-up shapes are drawn
    // unconverted.
    painter.translate(0, height());
    painter.scale(1, -1);
    if (!m_band.isNull()) {
        painter.setPen(QPen(m_chosenColor, 2));
        painter.drawRect(m_band);
    }
    if (!m_insertLine.isNull()) {
        painter.setPen(QPen(Qt::green, 2));
        painter.drawLine(m_insertLine);
    }
}
