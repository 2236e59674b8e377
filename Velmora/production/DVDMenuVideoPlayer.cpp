// DVDMenuVideo's playback members: the clock plays, the page music follows it in a loop.

#include "production/DVDMenuVideo.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDPage.h"

#include <algorithm>
#include <cstdlib>

bool DVDMenuVideo::isPlay() const
{
    const auto clock = audio();
    return clock && clock->isPlay();
}

void DVDMenuVideo::play()
{
    if (const auto clock = audio())
        clock->play();
    // Forcing the seek starts the music at the place the clock holds, however small the drift. The
    // result is false when the music is missing or not longer than kShortestMusic, and then it is
    // not started.
    if (updatePlayerPlaySegment(true))
        if (const auto music = menuMusic())
            music->play();
}

void DVDMenuVideo::pause()
{
    if (const auto clock = audio())
        clock->pause();
    if (const auto music = menuMusic())
        music->pause();
}

void DVDMenuVideo::updatePlayerPlaySegment()
{
    updatePlayerPlaySegment(false);
}

float DVDMenuVideo::musicGain(int64_t p, int64_t r, int64_t fadeIn, int64_t fadeOut)
{
    double gain = 1;
    // The fade out is tested first, so it wins where the fades overlap. With r = 500000 and
    // fadeOut = 2000000 the gain is 0.25; a negative r is clamped to 0.
    if (r < fadeOut)
        gain = double(r) / double(std::max<int64_t>(fadeOut, 1));
    else if (p < fadeIn)
        gain = double(p) / double(std::max<int64_t>(fadeIn, 1));
    return std::clamp(float(gain), 0.0f, 1.0f);
}

bool DVDMenuVideo::updatePlayerPlaySegment(bool force)
{
    const auto clip = menuMusicMovie();
    const auto music = clip ? clip->movie() : nullptr;
    const int64_t length = clip ? clip->trimDuration() : 0;
    if (!music || length <= kShortestMusic)
        return false;
    const int64_t t = currentTime();
    // A clock set before 0 counts back from the end of a repeat.
    const int64_t p = ((t % length) + length) % length;
    const auto page = menu();
    const double menuLength = page ? page->duration() * 1000000.0 : 0;
    const double e = std::min(double(length), menuLength);
    music->setPlayVolume(musicGain(p, int64_t(e - double(p)), clip->fadeIn(), clip->fadeOut()));
    const int64_t target = p + clip->trimStart();
    // Small drifts are left alone, since seeking at each tick would break up the sound. When p
    // wraps to 0 the target falls back to trimStart, and that gap brings on the seek that loops
    // the music.
    if (force || std::llabs(music->currentTime() - target) > kLargestDrift)
        music->setCurrentTime(target);
    return true;
}
