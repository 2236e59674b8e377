/*
 * Puts the application's names on the engine player's calls and picks the picture to show, letting
 * the played clip edit the stored frame where there is one.
 */
#include "AppExtention/Convert/MoviePlayer.h"

#include "AppExtention/Convert/Clip/VCMovie.h"

#include <image/PlayableFrame.h>
#include <timeline/PlayableMovie.h>

MoviePlayer::MoviePlayer() = default;

MoviePlayer::~MoviePlayer() = default;

void MoviePlayer::seek(int64_t time)
{
    setCurrentTime(time);
}

std::shared_ptr<VCMovie> MoviePlayer::vcMovie() const
{
    return std::dynamic_pointer_cast<VCMovie>(segmentMovie());
}

void MoviePlayer::setVcMovie(std::shared_ptr<VCMovie> clip)
{
    setSegmentMovie(std::move(clip));
}

Platform::CIImage MoviePlayer::currentEffectImage()
{
    const std::shared_ptr<PlayableFrame> frame = currentMovieImage();
    if (!frame)
        return {};
    const auto clip = std::dynamic_pointer_cast<PlayableClip>(segmentMovie());
    const std::shared_ptr<PlayableMovie> movie = ffmovie();
    if (!clip || !movie)
        return frame->currentEffectImage();
    return clip->editedImageOfFrame(*frame, movie->currentTime());
}

// Relies on pause() having the next tick redraw even when the player is already paused; during
// play nothing is done.
void MoviePlayer::flushPlayImage()
{
    if (!isPlay())
        pause();
}

void MoviePlayer::stop()
{
    pause();
}
