#pragma once

#include "AppExtention/Convert/Clip/PlayableClip.h"
#include "AppExtention/Convert/MoviePlayer.h"

#include <cstdint>
#include <memory>

// Plays a list of clips as one timeline: each clip is expanded into its kept ranges
// (VCMovie::moviesFromTrimMovies), and the player moves from entry to entry. Entry i
// occupies [offset(i), offset(i) + its trimDuration) of the joined timeline, offset(i)
// being the sum of the lengths before it; a time exactly at an entry's end belongs to that
// entry. The current entry changes only in seek. The disc preview's player derives from it
// and goes on to the next disc item in timeIsAfterAllMovieTime.
//
// Times are microseconds; the joined timeline's unless said otherwise.
class MultiMoviePlayer : public MoviePlayer
{
public:
    MultiMoviePlayer();
    ~MultiMoviePlayer() override;

    // movies = the kept ranges of the clips; neither seeks nor changes the current entry.
    void playMovies(const PlayableClip::ClipList &clips);
    PlayableClip::ClipList movies() const { return m_movies; }
    // Where the current entry begins on the joined timeline.
    int64_t movieTimeOffset() const { return m_movieTimeOffset; }
    // The entry playing; null before the first seek.
    std::shared_ptr<PlayableClip> currentMovie() const;

    // The sum of the entries' lengths.
    int64_t duration() const override;
    // movieTimeOffset + the movie's clock - the current entry's trimStart.
    int64_t currentTime() const override;
    // Goes to the entry that holds time, switching the segment played (and playing on
    // when it was playing); after every entry, timeIsAfterAllMovieTime.
    void seek(int64_t time) override;
    // Back to 0 when the list is not empty.
    virtual void timeIsAfterAllMovieTime();
    // Past an entry's end in preview mode: on to the entry that time falls in.
    void playerIsAfterPreviewTime() override;
    // Nothing: an entry is entered at its start.
    void playerIsBeforePreviewTime() override;
    // Lets go of the list, then of the segment and the frame.
    void clearPlayer() override;
    // Whether to show the clip's thumbnail instead of frames: never for more than one
    // entry, else when the current entry has no video (or there is none).
    bool showThumbnail() const;

private:
    PlayableClip::ClipList m_movies;
    std::shared_ptr<PlayableClip> m_current;
    int64_t m_movieTimeOffset = 0;
};
