#include "AppExtention/Convert/MoviePlayer.h"

#include "AppExtention/Convert/Clip/VCMovie.h"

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

void MoviePlayer::flushPlayImage()
{
    if (!isPlay())
        pause();
}

void MoviePlayer::stop()
{
    pause();
}
