#pragma once

class LMMoviePlayer;

// What a player tells its owner. Informal: every method does nothing by default, so a
// delegate overrides what it wants to hear. Called on the main thread.
class MoviePlayerDelegate
{
public:
    virtual ~MoviePlayerDelegate() = default;

    // A new frame is stored in the player (LMMoviePlayer::currentMovieImage).
    virtual void imageDidFlushInPlayer(LMMoviePlayer *player) { (void)player; }
};
