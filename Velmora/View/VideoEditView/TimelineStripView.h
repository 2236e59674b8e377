#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <cstdint>

class TimelineAxis;

// The common part of the trim timeline and the chapter timeline: a duration and a playhead
// time (microseconds) on a TimelineAxis over the view's bounds (y-up), and the press tracking:
// a left press classifies its point; a press on the strip (kind 0) seeks and its drag keeps
// seeking, a press on anything else of the timeline's own is handed to it with its drag.
// GUI thread only.
class TimelineStripView : public QWidget
{
public:
    // noPressKind: the subclass's kind for a point that hits nothing.
    TimelineStripView(int noPressKind, QWidget *parent);

    // The kind of a press on the strip band itself.
    static constexpr int kStripKind = 0;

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

    // The kind of a press at a y-up point; it may select what it hits.
    virtual int pressKindAt(const QPointF &point) = 0;
    // After a press of the timeline's own kind, and after each step of its drag.
    virtual void itemPressed() = 0;
    virtual void itemDragged(int kind, const QPointF &press, const QPointF &point) = 0;
    // After a press that hit nothing.
    virtual void pressMissed() { }

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    int64_t m_duration = 100;
    int64_t m_currentTime = 0;

private:
    const int m_noPressKind;
    // The press being tracked (m_noPressKind when none) and its point.
    int m_pressKind;
    QPointF m_pressPoint;
};
