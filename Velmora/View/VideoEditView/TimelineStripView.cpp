/*
 * Tracks one left-button press on a time strip and routes it either to seeking or to the subclass.
 * The press fixes a kind and a start point, moves act on that kind while the left button is held,
 * and a release clears it. Kinds other than the strip and the miss are opaque here; pressKindAt
 * gives them their meaning.
 */
#include "View/VideoEditView/TimelineStripView.h"

#include "AppExtention/TimelineAxis.h"
#include "AppExtention/ViewExtention.h"

#include <QMouseEvent>

TimelineStripView::TimelineStripView(int noPressKind, QWidget *parent)
    : QWidget(parent)
    , m_noPressKind(noPressKind)
    , m_pressKind(noPressKind)
{
}

TimelineAxis TimelineStripView::axis() const
{
    // Built afresh on each call, so a resize or a new duration takes effect at once.
    return TimelineAxis(QRectF(0, 0, width(), height()), m_duration);
}

QRectF TimelineStripView::contentRect() const
{
    return axis().contentRect();
}

double TimelineStripView::timeToPoint(int64_t time) const
{
    return axis().timeToPoint(time);
}

int64_t TimelineStripView::pointToTime(double x) const
{
    return axis().pointToTime(x);
}

void TimelineStripView::seekToX(double x)
{
    // Stored before seekRequested, so the subclass already sees the new time. With a width of 620
    // and a duration of 60 s, x = 310 gives 30 s and x = -40 gives 0.
    m_currentTime = axis().seekTimeAt(x);
    seekRequested(m_currentTime);
    update();
}

void TimelineStripView::mousePressEvent(QMouseEvent *event)
{
    // Cleared before the button check, so pressing another button during a drag ends that drag.
    m_pressKind = m_noPressKind;
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = ViewExtention::yUpPoint(this, event->position());
    const int kind = pressKindAt(point);
    if (kind == m_noPressKind) {
        pressMissed();
        return;
    }
    m_pressKind = kind;
    m_pressPoint = point;
    if (kind == kStripKind)
        seekToX(point.x());
    else
        itemPressed();
}

void TimelineStripView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressKind == m_noPressKind || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF point = ViewExtention::yUpPoint(this, event->position());
    // The kind from the press decides, not what lies under the pointer now, so a drag may leave
    // the band and go on.
    if (m_pressKind == kStripKind)
        seekToX(point.x());
    else
        itemDragged(m_pressKind, m_pressPoint, point);
}

void TimelineStripView::mouseReleaseEvent(QMouseEvent *event)
{
    (void)event;
    m_pressKind = m_noPressKind;
}
