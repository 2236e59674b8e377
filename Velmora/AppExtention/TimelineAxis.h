#pragma once

#include <QRectF>

#include <cstdint>

// The time axis the trim timeline, the chapter timeline and the music trim bars share: a
// view's bounds inset by 10 horizontally and 5 vertically, times (microseconds, 0 ..
// duration) spread over its width, and the rule that keeps a trimmed range inside the file. Neither
// direction is clamped below 0; a duration of 0 maps every time to the left edge, and a strip
// without width maps every x to 0.
class TimelineAxis
{
public:
    TimelineAxis(const QRectF &bounds, int64_t duration);

    QRectF contentRect() const { return m_content; }
    // The centre line of the content rectangle (y-up).
    double centerY() const { return m_content.top() + m_content.height() / 2; }
    // In single precision, as the views draw it; times past duration map to its end.
    double timeToPoint(int64_t time) const;
    // Truncated toward zero.
    int64_t pointToTime(double x) const;
    // pointToTime kept to 0 .. duration: where a press on the strip seeks.
    int64_t seekTimeAt(double x) const;
    // A range start wanted at time: at most stop - the minimum range, at least 0. The
    // minimum range is minimumTrim capped at the duration (0 lets the ends meet).
    int64_t keptStart(int64_t time, int64_t stop, int64_t minimumTrim) const;
    // A range stop wanted at time: at least start + the minimum range, at most duration.
    int64_t keptStop(int64_t time, int64_t start, int64_t minimumTrim) const;

private:
    int64_t minimumRange(int64_t minimumTrim) const;

    QRectF m_content;
    int64_t m_duration;
};
