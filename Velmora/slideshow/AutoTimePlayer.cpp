/*
 * Adds up playing time piece by piece: each reading or change first calls update(), which books
 * the time since the previous one under the old state.
 */
#include "slideshow/AutoTimePlayer.h"

#include <chrono>

namespace {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

AutoTimePlayer::AutoTimePlayer()
    : AutoTimePlayer(steadySeconds)
{
}

AutoTimePlayer::AutoTimePlayer(Clock clock)
    : m_clock(std::move(clock))
{
}

void AutoTimePlayer::update()
{
    const double now = m_clock();
    if (m_isPlay)
        m_currentTime += now - m_lastTime;
    m_lastTime = now;
}

double AutoTimePlayer::currentTime()
{
    std::lock_guard lock(m_mutex);
    update();
    return m_currentTime;
}

void AutoTimePlayer::setCurrentTime(double time)
{
    // Updating first moves m_lastTime to now, so time run before the call is not added to the new
    // value.
    std::lock_guard lock(m_mutex);
    update();
    m_currentTime = time;
}

void AutoTimePlayer::setIsPlay(bool play)
{
    std::lock_guard lock(m_mutex);
    update();
    m_isPlay = play;
}
