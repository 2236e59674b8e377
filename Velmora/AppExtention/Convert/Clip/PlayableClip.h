#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class PlayableMovie;
class PlayableSegment;

// What the preview players and the converter ask of an entry of a play list: a clip
// (VCMovie), or a stand-in that presents itself as one (a menu page's movie). Times are
// media time of the entry's movie, microseconds.
//
// validClips expands the entry into what is played: one piece per kept range of a clip
// (VCMovie::validVCMovies), or the stand-in itself. playableSegment is what a player is
// given to play for the entry: the object itself.
class PlayableClip
{
public:
    using ClipList = std::vector<std::shared_ptr<PlayableClip>>;

    virtual ~PlayableClip() = default;

    virtual std::shared_ptr<PlayableSegment> playableSegment() = 0;
    virtual std::shared_ptr<PlayableMovie> movie() const = 0;
    virtual int64_t trimStart() const = 0;
    virtual int64_t trimStop() const = 0;
    // trimStop - trimStart, not clamped.
    int64_t trimDuration() const { return trimStop() - trimStart(); }
    virtual bool hasAudio() const = 0;
    virtual bool hasVideo() const = 0;
    virtual ClipList validClips() const = 0;
    // Hands a watermark to the movie when it lacks one; nothing for an entry without one.
    virtual void updateMovieWatermarkImageIfNeeded() const { }
};
