/*
 * Turns the conversion's counters into a capped fraction and into seconds, and resets them when a
 * run begins.
 */
#include "convert/LMConversionProgress.h"

#include "core/LMFFTypes.h"
#include "timeline/LMSegmentMovie.h"

#include <algorithm>

double LMConversionProgress::progress() const
{
    // With nothing to convert the divisor becomes 1, so the answer is 0 and not NaN.
    return std::min(0.999, double(m_converting_time) / double(std::max<int64_t>(m_total_time, 1)));
}

double LMConversionProgress::convertingTime() const
{
    return lm_ff_time_to_double(m_converting_time);
}

int64_t LMConversionProgress::beginConversion(const SegmentList &segments)
{
    int64_t total = 0;
    for (const auto &segment : segments)
        total += segment ? segment->duration() : 0;
    m_total_time = total;
    m_converting_time = 0;
    m_is_cancelled = false;
    return total;
}
