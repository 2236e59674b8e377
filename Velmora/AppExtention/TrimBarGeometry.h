#pragma once

#include <QRectF>

// The time axis shared by the music trim bars: a bar rectangle standing for [0, duration],
// and the rule that keeps a trimmed range inside the file with a minimum length. Times are
// microseconds as doubles; x is in the bar's widget coordinates.
class TrimBarGeometry
{
public:
    // durationFloor: the smallest scale used, so a zero duration maps every time to the
    // bar's left end. minimumTrim: the shortest kept range (capped at the duration).
    TrimBarGeometry(const QRectF &bar, double duration, double durationFloor, double minimumTrim);

    const QRectF &bar() const { return m_bar; }
    double duration() const { return m_duration; }

    // bar.left + bar.width * min(time, duration) / max(duration, floor).
    double xOfTime(double time) const;
    // (x - bar.left) / bar.width * duration, not clamped; 0 for a bar narrower than a point.
    double timeOfX(double x) const;
    // time kept to [0, duration].
    double clampedTime(double time) const;
    // The range start for a wanted time: at most stop - minimum range, at least 0.
    double keptStart(double time, double stop) const;
    // The range stop for a wanted time: at least start + minimum range, at most duration.
    double keptStop(double time, double start) const;

private:
    double minimumRange() const;

    QRectF m_bar;
    double m_duration;
    double m_durationFloor;
    double m_minimumTrim;
};
