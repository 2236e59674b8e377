#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class ClipMarker;

// What the chapter timeline asks of the chapter-marker editor that owns it. The editor keeps
// the markers and enforces their spacing; the members with a body default to doing nothing.
class ClipEditPlayerProgressDelegate
{
public:
    using MarkerList = std::vector<std::shared_ptr<ClipMarker>>;
    virtual ~ClipEditPlayerProgressDelegate() = default;

    // Every marker in ascending time, the start (0) and end markers included.
    virtual MarkerList markerArray() const = 0;
    virtual std::shared_ptr<ClipMarker> selectedMarker() const = 0;
    virtual void setSelectedMarker(const std::shared_ptr<ClipMarker> &marker) = 0;
    // Moves the selected marker toward the time (microseconds), within its neighbours.
    virtual void setSelectedMarkerTime(int64_t time) = 0;
    virtual void flushSelectedMarkTimeLabel() { }
    virtual void seek(int64_t time) { (void)time; }
};
