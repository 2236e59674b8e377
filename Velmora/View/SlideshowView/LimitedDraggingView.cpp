/*
 * Moves a widget inside a limit while keeping its frame with y up. A drag runs beginMove, moveTo
 * for each step, then endMove; each step is clamped and then turned into Qt geometry by
 * setFrameUp.
 */
#include "View/SlideshowView/LimitedDraggingView.h"

LimitedDraggingView::LimitedDraggingView(QWidget *parent)
    : QWidget(parent)
{
}

QRectF LimitedDraggingView::inspectNewFrame(const QRectF &proposed, const QRectF &limit)
{
    double x = proposed.x();
    double y = proposed.y();
    if (x < limit.x())
        x = limit.x();
    if (y < limit.y())
        y = limit.y();
    // Tested last, so the upper right limit wins for a frame larger than the limit: width 120 in a
    // limit from 0 to 100 ends at x -20.
    if (x + proposed.width() > limit.x() + limit.width())
        x = limit.x() + limit.width() - proposed.width();
    if (y + proposed.height() > limit.y() + limit.height())
        y = limit.y() + limit.height() - proposed.height();
    return QRectF(x, y, proposed.width(), proposed.height());
}

void LimitedDraggingView::setFrameUp(const QRectF &frame)
{
    m_frame = frame;
    // With a parent 400 high, a frame at y 50 and 100 high gets its Qt top at 250.
    const double parentHeight = parentWidget() ? parentWidget()->height() : 0;
    setGeometry(
        QRectF(frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height())
            .toRect());
    if (parentWidget())
        parentWidget()->update();
    update();
}

void LimitedDraggingView::inspectNewFrame(const QRectF &proposed)
{
    setFrameUp(inspectNewFrame(proposed, m_limitedRect));
}

QPointF LimitedDraggingView::toParentUp(const QPointF &parentDown) const
{
    const double parentHeight = parentWidget() ? parentWidget()->height() : 0;
    return QPointF(parentDown.x(), parentHeight - parentDown.y());
}

void LimitedDraggingView::beginMove(const QPointF &pointerUp)
{
    m_dragStartPoint = pointerUp;
    m_dragStartRect = m_frame;
}

void LimitedDraggingView::moveTo(const QPointF &pointerUp)
{
    // Starting from the press rectangle keeps clamping from building up an offset between pointer
    // and view.
    inspectNewFrame(m_dragStartRect.translated(pointerUp - m_dragStartPoint));
}

void LimitedDraggingView::endMove()
{
    m_dragStartPoint = QPointF();
    m_dragStartRect = QRectF();
}
