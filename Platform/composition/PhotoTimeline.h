#pragma once

#include <utility>
#include <vector>

namespace Platform {

// The time line of a slideshow template, in the template's own seconds: photo i holds a slot
// of photoDuration seconds, the first photo's stretched by firstRatio and the last one's by
// lastRatio; the last transition seconds of a slot pass into the next photo. Before the
// start the first photo shows, past the end the last one. The main composition draws by it
// and the index composition names the photos it will draw, so both read one time line.
//
// A duration or ratio that is not a finite positive number takes its default (5 seconds a
// photo, ratio 1, no transition); others are held within 0.01 to 3600 seconds and ratios
// within 0.01 to 100. A transition takes at most half of the slot it ends.
class PhotoTimeline
{
public:
    PhotoTimeline(
        double photoDuration, double firstRatio, double lastRatio, double transitionDuration);

    double photoDuration() const { return m_photoDuration; }
    double firstRatio() const { return m_firstRatio; }
    double lastRatio() const { return m_lastRatio; }
    double transitionDuration() const { return m_transitionDuration; }

    // Of count photos: where the slot of photo i starts and how long it lasts; the sum of
    // all slots.
    double slotStart(int i, int count) const;
    double slotLength(int i, int count) const;
    double totalLength(int count) const;
    // The length of the transition that ends the slot of photo i (0 for the last photo).
    double transitionLength(int i, int count) const;

    // What shows at a time: photo (or -1 without photos), during a transition from photo
    // to next the progress 0..1 (next is -1 otherwise), and how far the photo's own motion
    // has gone, 0..1 over the whole time it is seen, transitions included.
    struct Moment
    {
        int photo = -1;
        int next = -1;
        double progress = 0;
        double photoMotion = 0;
        double nextMotion = 0;
    };
    Moment at(double time, int count) const;

    // The first and last photo drawn at any time of [from, to]; (-1, -1) without photos.
    std::pair<int, int> shownBetween(double from, double to, int count) const;

private:
    double motion(int i, double time, int count) const;

    double m_photoDuration;
    double m_firstRatio;
    double m_lastRatio;
    double m_transitionDuration;
};

} // namespace Platform
