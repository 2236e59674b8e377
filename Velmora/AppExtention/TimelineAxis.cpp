/*
 * Converts between times and x positions on a strip and limits the ends of a trimmed range. Both
 * directions scale by the same inset rectangle. keptStart() and keptStop() share minimumRange(),
 * so either end obeys the same minimum.
 */
#include "AppExtention/TimelineAxis.h"

#include <algorithm>

TimelineAxis::TimelineAxis(const QRectF &bounds, int64_t duration)
    : m_content(bounds.adjusted(10, 5, -10, -5))
    , m_duration(duration)
{
}

double TimelineAxis::timeToPoint(int64_t time) const
{
    const double t = double(std::min(time, m_duration));
    // The divisor is at least 1, so an empty file does not divide by zero.
    return float(
        m_content.left() + t / double(std::max<int64_t>(m_duration, 1)) * m_content.width());
}

int64_t TimelineAxis::pointToTime(double x) const
{
    if (m_content.width() <= 0)
        return 0;
    return int64_t((x - m_content.left()) / m_content.width() * double(m_duration));
}

int64_t TimelineAxis::seekTimeAt(double x) const
{
    return std::clamp<int64_t>(pointToTime(x), 0, std::max<int64_t>(m_duration, 0));
}

int64_t TimelineAxis::minimumRange(int64_t minimumTrim) const
{
    return std::clamp<int64_t>(minimumTrim, 0, std::max<int64_t>(m_duration, 0));
}

int64_t TimelineAxis::keptStart(int64_t time, int64_t stop, int64_t minimumTrim) const
{
    // With a duration of 10, a stop at 8 and a minimum of 3, a wanted start of 7 becomes 5.
    return std::max<int64_t>(0, std::min(time, stop - minimumRange(minimumTrim)));
}

int64_t TimelineAxis::keptStop(int64_t time, int64_t start, int64_t minimumTrim) const
{
    return std::min(
        std::max<int64_t>(m_duration, 0), std::max(time, start + minimumRange(minimumTrim)));
}
