#pragma once

#include <graphics/CIImage.h>
#include <image/PlayableFrame.h>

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
    // The entry over movie (a copy of its own movie, PlayableMovie::copyWithOwnSources) with
    // the same range, fades and edits of its own, so that another thread can encode it while
    // this one is read: a piece of a title encoded in parallel. Null when the entry cannot
    // be copied (the default).
    virtual std::shared_ptr<PlayableClip> copyOverMovie(
        const std::shared_ptr<PlayableMovie> &movie) const
    {
        (void)movie;
        return nullptr;
    }
    // Each clip over a copy of its movie (copyWithOwnSources on decoderThreads threads, 0
    // the default; one copy for the clips of one movie; for their pictures only,
    // copyOfPicturesWithOwnSources), in order; null where a clip, its movie or its settings
    // cannot be copied.
    static ClipList copiesOverOwnMovies(
        const ClipList &clips, int decoderThreads = 0, bool picturesOnly = false);

    // The picture a frame of the entry's movie shows at movie time `time`: the frame's own
    // edits (currentEffectImage) and those the entry lays on it (a clip's blur regions). The
    // converter and the preview players show frames through it, so that what is previewed is
    // what reaches the disc. Null when the frame has no picture. May run on any thread; the
    // frame is used by that thread alone meanwhile.
    virtual Platform::CIImage editedImageOfFrame(PlayableFrame &frame, int64_t time) const
    {
        (void)time;
        return frame.currentEffectImage();
    }
    // Whether the entry lays edits of its own on frames at that movie time, or anywhere in
    // [start, stop); none by default.
    virtual bool hasOwnPictureEditsAtTime(int64_t time) const
    {
        (void)time;
        return false;
    }
    virtual bool hasOwnPictureEditsBetween(int64_t start, int64_t stop) const
    {
        (void)start;
        (void)stop;
        return false;
    }
};
