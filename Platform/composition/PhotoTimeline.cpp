#include "composition/PhotoTimeline.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// Templates come from outside: a tiny slot would make a photo index past any int, a huge
// one sums to infinity. Positive values are held within these bounds.
constexpr double kShortestSeconds = 0.01;
constexpr double kLongestSeconds = 3600;
constexpr double kSmallestRatio = 0.01;
constexpr double kLargestRatio = 100;

double positiveOr(double value, double fallback, double lowest, double highest)
{
    return std::isfinite(value) && value > 0 ? std::clamp(value, lowest, highest) : fallback;
}

} // namespace

PhotoTimeline::PhotoTimeline(
    double photoDuration, double firstRatio, double lastRatio, double transitionDuration)
    : m_photoDuration(positiveOr(photoDuration, 5, kShortestSeconds, kLongestSeconds))
    , m_firstRatio(positiveOr(firstRatio, 1, kSmallestRatio, kLargestRatio))
    , m_lastRatio(positiveOr(lastRatio, 1, kSmallestRatio, kLargestRatio))
    , m_transitionDuration(positiveOr(transitionDuration, 0, 0, kLongestSeconds))
{
}

double PhotoTimeline::slotLength(int i, int count) const
{
    if (i < 0 || i >= count)
        return 0;
    if (i == 0)
        return m_photoDuration * m_firstRatio;
    if (i == count - 1)
        return m_photoDuration * m_lastRatio;
    return m_photoDuration;
}

double PhotoTimeline::slotStart(int i, int count) const
{
    if (i <= 0 || count <= 0)
        return 0;
    if (i >= count)
        return totalLength(count);
    // The slots between the first and photo i are all alike.
    return slotLength(0, count) + double(i - 1) * m_photoDuration;
}

double PhotoTimeline::totalLength(int count) const
{
    if (count <= 0)
        return 0;
    return slotStart(count - 1, count) + slotLength(count - 1, count);
}

double PhotoTimeline::transitionLength(int i, int count) const
{
    if (i < 0 || i >= count - 1)
        return 0;
    return std::min(m_transitionDuration, slotLength(i, count) / 2);
}

double PhotoTimeline::motion(int i, double time, int count) const
{
    // Seen from the start of the transition into it to the end of its own slot; the first
    // photo from 0, the last one until the end.
    const double from = slotStart(i, count) - transitionLength(i - 1, count);
    const double to = slotStart(i, count) + slotLength(i, count);
    if (!(to > from))
        return 0;
    return std::clamp((time - from) / (to - from), 0.0, 1.0);
}

PhotoTimeline::Moment PhotoTimeline::at(double time, int count) const
{
    Moment moment;
    if (count <= 0)
        return moment;
    if (!std::isfinite(time) || time < 0)
        time = std::isnan(time) || time < 0 ? 0 : totalLength(count);
    int i = 0;
    if (time >= slotLength(0, count)) {
        // Capped as a double: past the last slot the quotient may not fit an int.
        const double whole = std::floor((time - slotLength(0, count)) / m_photoDuration);
        i = whole >= double(count - 2) ? count - 1 : 1 + int(whole);
        // Rounding at a slot's edge: the slot that holds the time wins.
        while (i > 0 && time < slotStart(i, count))
            --i;
        while (i < count - 1 && time >= slotStart(i + 1, count))
            ++i;
    }
    moment.photo = i;
    moment.photoMotion = motion(i, time, count);
    const double fade = transitionLength(i, count);
    const double end = slotStart(i + 1, count);
    if (fade > 0 && time >= end - fade) {
        moment.next = i + 1;
        moment.progress = std::clamp((time - (end - fade)) / fade, 0.0, 1.0);
        moment.nextMotion = motion(i + 1, time, count);
    }
    return moment;
}

std::pair<int, int> PhotoTimeline::shownBetween(double from, double to, int count) const
{
    if (count <= 0)
        return { -1, -1 };
    if (to < from)
        std::swap(from, to);
    const Moment first = at(from, count), last = at(to, count);
    return { first.photo, last.next >= 0 ? last.next : last.photo };
}

} // namespace Platform
