/*
 * Maps times to x positions on a bar and back, and limits both ends of a trimmed range through the
 * shared minimumRange().
 */
#include "AppExtention/TrimBarGeometry.h"

#include <algorithm>

TrimBarGeometry::TrimBarGeometry(
    const QRectF &bar, double duration, double durationFloor, double minimumTrim)
    : m_bar(bar)
    , m_duration(duration)
    , m_durationFloor(durationFloor)
    , m_minimumTrim(minimumTrim)
{
}

double TrimBarGeometry::xOfTime(double time) const
{
    // The floor takes effect only for durations below it: with duration 5 and floor 10, time 5
    // lands at half the bar's width.
    return m_bar.left()
        + std::min(time, m_duration) / std::max(m_duration, m_durationFloor) * m_bar.width();
}

double TrimBarGeometry::timeOfX(double x) const
{
    if (m_bar.width() < 1)
        return 0;
    return (x - m_bar.left()) / m_bar.width() * m_duration;
}

double TrimBarGeometry::clampedTime(double time) const
{
    if (time > m_duration)
        return std::max(m_duration, 0.0);
    // Written as a test for greater than 0 so that NaN, which fails both comparisons, also gives
    // 0.
    return time > 0 ? time : 0;
}

double TrimBarGeometry::minimumRange() const
{
    return std::clamp(m_minimumTrim, 0.0, std::max(m_duration, 0.0));
}

double TrimBarGeometry::keptStart(double time, double stop) const
{
    return std::max(0.0, std::min(time, stop - minimumRange()));
}

double TrimBarGeometry::keptStop(double time, double start) const
{
    return std::min(std::max(m_duration, 0.0), std::max(time, start + minimumRange()));
}
