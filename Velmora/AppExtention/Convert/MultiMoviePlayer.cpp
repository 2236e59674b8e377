#include "AppExtention/Convert/MultiMoviePlayer.h"

#include "AppExtention/Convert/Clip/VCMovie.h"

#include <timeline/PlayableMovie.h>
#include <timeline/PlayableSegment.h>

#include <algorithm>

namespace {

// A kept range of negative length (a stop before its start) plays as an empty one, so that
// time 0 always falls into the first entry.
int64_t lengthOf(const std::shared_ptr<PlayableClip> &entry)
{
    return std::max<int64_t>(entry->trimDuration(), 0);
}

} // namespace

MultiMoviePlayer::MultiMoviePlayer() = default;

MultiMoviePlayer::~MultiMoviePlayer() = default;

void MultiMoviePlayer::playMovies(const PlayableClip::ClipList &clips)
{
    m_movies = VCMovie::moviesFromTrimMovies(clips);
}

std::shared_ptr<PlayableClip> MultiMoviePlayer::currentMovie() const
{
    // The segment may have been set from outside; then it is the entry when it is a clip.
    const auto segment = segmentMovie();
    if (m_current && segment && m_current->playableSegment() == segment)
        return m_current;
    return std::dynamic_pointer_cast<VCMovie>(segment);
}

int64_t MultiMoviePlayer::duration() const
{
    int64_t total = 0;
    for (const auto &entry : m_movies)
        total += lengthOf(entry);
    return total;
}

int64_t MultiMoviePlayer::currentTime() const
{
    const auto entry = currentMovie();
    const auto movie = ffmovie();
    if (!entry || !movie)
        return m_movieTimeOffset;
    return m_movieTimeOffset + movie->currentTime() - entry->trimStart();
}

void MultiMoviePlayer::seek(int64_t time)
{
    int64_t offset = 0;
    std::shared_ptr<PlayableClip> target;
    for (const auto &entry : m_movies) {
        if (offset + lengthOf(entry) >= time) {
            target = entry;
            break;
        }
        offset += lengthOf(entry);
    }
    if (!target) {
        timeIsAfterAllMovieTime();
        return;
    }
    m_movieTimeOffset = offset;
    const int64_t local = time - offset;
    if (target == currentMovie()) {
        MoviePlayer::seek(target->trimStart() + local);
        return;
    }
    const bool playing = isPlay();
    pause();
    m_current = target;
    setSegmentMovie(target->playableSegment());
    MoviePlayer::seek(target->trimStart() + local);
    if (playing)
        play();
}

void MultiMoviePlayer::timeIsAfterAllMovieTime()
{
    // seek(0) finds the first entry, whose length is at least 0, so this ends.
    if (!m_movies.empty())
        seek(0);
}

void MultiMoviePlayer::playerIsAfterPreviewTime()
{
    seek(currentTime());
}

void MultiMoviePlayer::playerIsBeforePreviewTime() { }

void MultiMoviePlayer::clearPlayer()
{
    m_movies.clear();
    m_current.reset();
    MoviePlayer::clearPlayer();
}

bool MultiMoviePlayer::showThumbnail() const
{
    if (m_movies.size() > 1)
        return false;
    const auto entry = currentMovie();
    return !entry || !entry->hasVideo();
}
