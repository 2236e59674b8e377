#include "View/VideoEditView/TimelineStripView.h"

#include "View/VideoEditView/TimelineAxis.h"

TimelineStripView::TimelineStripView(QWidget *parent)
    : QWidget(parent)
{
}

TimelineAxis TimelineStripView::axis() const
{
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
    m_currentTime = axis().seekTimeAt(x);
    seekRequested(m_currentTime);
    update();
}
