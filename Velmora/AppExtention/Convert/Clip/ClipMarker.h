#pragma once

#include <cstdint>

// One chapter marker of the chapter-marker editor: a time in the source file, microseconds
// from its start. A plain value, made with new and shared by the editor and its timeline.
class ClipMarker
{
public:
    int64_t markTime() const { return m_markTime; } // microseconds
    void setMarkTime(int64_t time) { m_markTime = time; }
    // The same in seconds.
    double markDoubleTime() const { return double(m_markTime) / 1000000.0; }

private:
    int64_t m_markTime = 0;
};
