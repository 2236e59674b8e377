#pragma once

#include <cstdint>
#include <memory>

class PlayableMovie;

// What a player asks of the object it plays: the movie, the preview bounds, the volume
// envelope and the stamp of the player that plays it. LMSegmentMovie answers it; stand-ins
// (a menu page's movie) override what they can answer. Every member has a default: no movie,
// an empty span, full volume. Times are movie time, microseconds.
class PlayableSegment
{
public:
    virtual ~PlayableSegment() = default;

    // The movie to play, seek and decode; null when there is none.
    virtual std::shared_ptr<PlayableMovie> ffmovie() const { return {}; }
    virtual int64_t start() const { return 0; }
    virtual int64_t stop() const { return 0; }
    virtual int64_t duration() const { return 0; }
    virtual int64_t fadeIn() const { return 0; }
    virtual int64_t fadeOut() const { return 0; }
    // The stamp of the player that last started playing this (LMMoviePlayer::player_id);
    // 0 for none. Read and written on the main thread.
    virtual int player_id() const { return 0; }
    virtual void setPlayer_id(int playerId) { (void)playerId; }
    // The preview gain at a movie time; may lie outside 0..1.
    virtual float audioVolumeAtTime(int64_t time) const
    {
        (void)time;
        return 1.0f;
    }
};
