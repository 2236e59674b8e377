#pragma once

#include <QRectF>
#include <QWidget>

#include <cstdint>

class TimelineAxis;

// The common part of the trim timeline and the chapter timeline: a duration and a playhead
// time (microseconds) on a TimelineAxis over the view's bounds (y-up), and the seek a press or
// drag on the strip makes. GUI thread only.
class TimelineStripView : public QWidget
{
public:
    explicit TimelineStripView(QWidget *parent = nullptr);

    int64_t duration() const { return m_duration; }
    void setDuration(int64_t time) { m_duration = time; }
    int64_t currentTime() const { return m_currentTime; }
    void setCurrentTime(int64_t time) { m_currentTime = time; }

    QRectF contentRect() const;
    double timeToPoint(int64_t time) const;
    int64_t pointToTime(double x) const;

protected:
    TimelineAxis axis() const;
    // Moves the playhead to the time at x (kept to the axis), tells seekRequested, repaints.
    void seekToX(double x);
    // Implemented by each timeline to pass the seek on to its delegate.
    virtual void seekRequested(int64_t time) = 0;

    int64_t m_duration = 100;
    int64_t m_currentTime = 0;
};
