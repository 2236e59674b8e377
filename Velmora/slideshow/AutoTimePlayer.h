#pragma once

#include <atomic>
#include <functional>
#include <mutex>

// The clock of a slideshow played by production: a wall clock that can be started, paused
// and set. Time is measured between readings on a monotonic clock (a change of the system
// time never moves it), so a clock read rarely still advances by the whole time elapsed;
// pausing first adds the time run so far, and starting first takes a fresh reading, so a
// pause is never counted.
//
// Threads: every reading and change holds the clock's own lock (recursive, so a change may
// bring the clock up to date while holding it); isPlay reads a flag without it.
class AutoTimePlayer
{
public:
    // Seconds of a monotonic clock; std::chrono::steady_clock unless a test gives another.
    using Clock = std::function<double()>;

    AutoTimePlayer(); // time 0, not playing
    explicit AutoTimePlayer(Clock clock);

    // Seconds.
    double currentTime();
    void setCurrentTime(double time);
    bool isPlay() const { return m_isPlay; }
    void setIsPlay(bool play);
    void play() { setIsPlay(true); }
    void pause() { setIsPlay(false); }

private:
    // Adds the time run since the last reading; the caller holds the lock.
    void update();

    const Clock m_clock;
    std::recursive_mutex m_mutex; // the two times below change together (update)
    double m_lastTime = 0; // the clock's reading at the last update
    double m_currentTime = 0;
    std::atomic<bool> m_isPlay { false };
};
