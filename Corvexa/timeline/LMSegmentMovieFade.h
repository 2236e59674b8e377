#pragma once

#include <cstdint>

// One linear volume ramp over [fadeStart, fadeStop) in movie time (microseconds): the gain
// runs from volumeStart to volumeStop and is 1 outside the span, so ramps combine by product.
// A plain value.
class LMSegmentMovieFade
{
public:
    LMSegmentMovieFade() = default;
    LMSegmentMovieFade(int64_t fadeStart, int64_t fadeStop, double volumeStart, double volumeStop)
        : m_fadeStart(fadeStart)
        , m_fadeStop(fadeStop)
        , m_volumeStart(volumeStart)
        , m_volumeStop(volumeStop)
    {
    }

    int64_t fadeStart() const { return m_fadeStart; } // microseconds, inclusive
    void setFadeStart(int64_t time) { m_fadeStart = time; }
    int64_t fadeStop() const { return m_fadeStop; } // microseconds, exclusive
    void setFadeStop(int64_t time) { m_fadeStop = time; }
    double volumeStart() const { return m_volumeStart; } // gain at fadeStart
    void setVolumeStart(double volume) { m_volumeStart = volume; }
    double volumeStop() const { return m_volumeStop; } // gain approached at fadeStop
    void setVolumeStop(double volume) { m_volumeStop = volume; }

    // The ramp's gain at time; 1.0 before fadeStart and from fadeStop on.
    float audioVolumeAtTime(int64_t time) const;

    friend bool operator==(const LMSegmentMovieFade &, const LMSegmentMovieFade &) = default;

private:
    int64_t m_fadeStart = 0;
    int64_t m_fadeStop = 0;
    double m_volumeStart = 0;
    double m_volumeStop = 0;
};
