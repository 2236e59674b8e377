/*
 * Evaluates one linear gain ramp at a given movie time.
 */
#include "timeline/LMSegmentMovieFade.h"

float LMSegmentMovieFade::audioVolumeAtTime(int64_t time) const
{
    if (time < m_fadeStart || time >= m_fadeStop)
        return 1.0f;
    // The divisor is positive here, since an empty or reversed span has already returned 1.
    const float f = float(double(time - m_fadeStart) / double(m_fadeStop - m_fadeStart));
    return float(f * (m_volumeStop - m_volumeStart) + m_volumeStart);
}
