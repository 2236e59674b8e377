#include "AppExtention/Convert/VideoEditPlayer.h"

#include "AppExtention/Convert/Clip/MovieTrimItem.h"
#include "AppExtention/Convert/Clip/VCMovie.h"

#include <core/LMFFTypes.h>
#include <timeline/PlayableMovie.h>

namespace {

// A range may be entered this early: the clock may lag the seek to its start.
constexpr int64_t kEntrySlack = 10000; // microseconds

} // namespace

VideoEditPlayer::VideoEditPlayer() = default;

VideoEditPlayer::~VideoEditPlayer() = default;

std::vector<std::shared_ptr<MovieTrimItem>> VideoEditPlayer::playRanges() const
{
    const auto clip = vcMovie();
    if (!clip)
        return {};
    auto ranges = clip->validTrimArray();
    // The range made for a clip without ranges is in movie time, and new: it goes onto
    // the axis, or an untrimmed clip whose section starts later would preview late.
    if (clip->trimArray().empty())
        ranges.front()->setStart(
            ranges.front()->start() - double(m_oldMovieTrimStart) / lm_default_time_base());
    return ranges;
}

void VideoEditPlayer::seek(int64_t time)
{
    MoviePlayer::seek(m_oldMovieTrimStart + time);
}

int64_t VideoEditPlayer::duration() const
{
    return m_oldMovieTrimStop - m_oldMovieTrimStart;
}

int64_t VideoEditPlayer::currentTime() const
{
    const auto movie = ffmovie();
    return (movie ? movie->currentTime() : 0) - m_oldMovieTrimStart;
}

void VideoEditPlayer::updatePlayerPlaySegment()
{
    const auto movie = ffmovie();
    const auto ranges = playRanges();
    if (!movie || ranges.empty())
        return;
    const int64_t time = movie->currentTime();
    m_currentTrim = ranges.back();
    for (const auto &range : ranges) {
        if (time <= m_oldMovieTrimStart + range->stopTime()) {
            m_currentTrim = range;
            break;
        }
    }
    if (isPreview()) {
        if (time > m_oldMovieTrimStart + m_currentTrim->stopTime())
            playerIsAfterPreviewTime();
        else if (time < m_oldMovieTrimStart + m_currentTrim->startTime() - kEntrySlack)
            playerIsBeforePreviewTime();
    } else if (time > m_oldMovieTrimStop) {
        playerTimeIsToEnd();
    }
}

void VideoEditPlayer::playerTimeIsToEnd()
{
    seek(0);
}

void VideoEditPlayer::playerIsAfterPreviewTime()
{
    const auto ranges = playRanges();
    if (!ranges.empty())
        seek(ranges.front()->startTime());
}

void VideoEditPlayer::playerIsBeforePreviewTime()
{
    if (m_currentTrim)
        seek(m_currentTrim->startTime());
}
