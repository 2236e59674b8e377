#pragma once

#include <QRectF>

#include <cstdint>

// The time axis the trim timeline and the chapter timeline share: a view's bounds inset by
// 10 horizontally and 5 vertically, times (microseconds, 0 .. duration) spread over its
// width. Neither direction is clamped below 0; a duration of 0 maps every time to the left
// edge, and a strip without width maps every x to 0.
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

private:
    QRectF m_content;
    int64_t m_duration;
};
