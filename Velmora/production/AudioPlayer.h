#pragma once

#include <threads/Guarded.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class VCMovie;

// The one shared player of slideshow music: a list of music clips played back to back on
// one timeline (each lasting its trimDuration, its movie time being its trimStart plus the
// time into the clip), each clip's fades applied as the gain of its movie, the next clip
// taken up when one ends. It plays through the clips' own movies and has no sound output of
// its own. Times are microseconds unless a name says seconds.
//
// The playing loop runs on the main thread, every 0.05 s while the player plays; called
// from another thread it moves itself there. The loop holds only a weak reference, so a
// player let go while a step is pending is never touched: hold players in a shared_ptr.
//
// Threads: every member may be called from any thread; the list and the current clip with
// its offset are Guarded values handed out as copies, and the clips' movies are called
// without a lock.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer>
{
public:
    using MovieList = std::vector<std::shared_ptr<VCMovie>>;

    // The loop's period.
    static constexpr int kLoopIntervalMs = 50;

    AudioPlayer() = default;
    // clearPlayer.
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer &) = delete;
    AudioPlayer &operator=(const AudioPlayer &) = delete;

    // Made on first use, kept for the life of the application.
    static std::shared_ptr<AudioPlayer> share();

    // clearPlayer, then the list (null entries dropped); an empty list becomes one clip over
    // an empty movie, so that playing it is silence. Nothing is current until the next seek.
    void updatePlayMovies(MovieList movies);
    // pause; then no list and no current clip.
    void clearPlayer();

    // Whether the current clip's movie plays; false without a current clip.
    bool isPlay() const;
    // A loop step, the current clip's movie play, and a loop step again, which then
    // schedules the next one. Plays nothing before a seek.
    void play();
    void pause();

    // The timeline time: the current clip's movie time + cur_movie_offset_time - the clip's
    // trimStart; 0 without a current clip.
    int64_t currentTime() const;
    double playTime() const; // seconds
    void seekPlayTime(double seconds);
    // Makes the clip that holds the time current, its movie set to the time; a time past the
    // end leaves no current clip. A playing player goes on playing the new clip (and stops
    // when there is none).
    void seek(int64_t time);

    // Moves on to the next clip once the current one has played past its trimStop.
    void updatePlayerPlaySegment();
    // The current clip's movie gain from its fades: fade-out ramp, replaced by the fade-in
    // ramp where that applies, limited to 0..1.
    void updatePlayMovieVolume();
    // One step of the playing loop (see the class comment).
    void updatePlayerPlayLoop();

    // The gain of a clip at its movie time m, by the rule above.
    static float fadeGain(
        int64_t m, int64_t trimStart, int64_t trimStop, int64_t fadeIn, int64_t fadeOut);

    MovieList play_movies() const;
    void setPlay_movies(MovieList movies);
    std::shared_ptr<VCMovie> cur_movie() const;
    void setCur_movie(std::shared_ptr<VCMovie> clip);
    int64_t cur_movie_offset_time() const; // microseconds
    void setCur_movie_offset_time(int64_t time);

private:
    // Cancels the step scheduled last and schedules one 0.05 s from now; main thread.
    void scheduleNextStep();

    // The clip playing and where it starts on the timeline: read together (currentTime).
    struct Current
    {
        std::shared_ptr<VCMovie> clip;
        int64_t offset = 0; // microseconds
    };
    Platform::Guarded<MovieList> m_play_movies;
    Platform::Guarded<Current> m_current;

    // Bumped to schedule a step; a step that finds another number was cancelled.
    std::atomic<uint64_t> m_loopRequest { 0 };
};
