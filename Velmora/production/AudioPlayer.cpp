/*
 * Maps one timeline onto a list of clips and keeps the movie of the matching clip playing. seek
 * finds the clip for a time, positions its movie and records where the clip starts on the
 * timeline. While that movie plays, a repeating step moves on at the clip's end, refreshes the
 * gain and schedules its successor. A new list therefore needs a seek before play has a movie to
 * start.
 */
#include "production/AudioPlayer.h"

#include "AppExtention/Convert/Clip/VCMovie.h"

#include <threads/MainThread.h>
#include <timeline/PlayableMovie.h>

#include <QTimer>

#include <algorithm>

// The clips are shared, so one held elsewhere could go on playing after the player is gone if it
// weren't paused here.
AudioPlayer::~AudioPlayer()
{
    clearPlayer();
}

std::shared_ptr<AudioPlayer> AudioPlayer::share()
{
    // Never destroyed: pausing the clips' movies during static destruction would reach
    // libraries already torn down.
    static const auto *player = new std::shared_ptr<AudioPlayer>(std::make_shared<AudioPlayer>());
    return *player;
}

void AudioPlayer::updatePlayMovies(MovieList movies)
{
    clearPlayer();
    // seek dereferences each entry unchecked, so nulls must go first; a list of nothing but nulls
    // then also gets the silent clip.
    std::erase(movies, nullptr);
    if (movies.empty())
        movies.push_back(VCMovie::movieWithEmptyFFMovie());
    setPlay_movies(std::move(movies));
}

void AudioPlayer::clearPlayer()
{
    // pause reaches the movie through the current clip, so it has to run before that clip is
    // dropped.
    pause();
    setCur_movie(nullptr);
    m_play_movies.set({});
}

bool AudioPlayer::isPlay() const
{
    const auto clip = cur_movie();
    const auto movie = clip ? clip->movie() : nullptr;
    return movie && movie->isPlay();
}

void AudioPlayer::play()
{
    // This step sets clip and gain before any sound starts. The step after play() finds the movie
    // playing and so gets the loop going.
    updatePlayerPlayLoop();
    const auto clip = cur_movie();
    if (const auto movie = clip ? clip->movie() : nullptr)
        movie->play();
    updatePlayerPlayLoop();
}

void AudioPlayer::pause()
{
    const auto clip = cur_movie();
    if (const auto movie = clip ? clip->movie() : nullptr)
        movie->pause();
}

int64_t AudioPlayer::currentTime() const
{
    const Current current = m_current.get();
    const auto movie = current.clip ? current.clip->movie() : nullptr;
    if (!movie)
        return 0;
    // For example, a clip with trimStart 2 s that starts at 10 s on the timeline, its movie at 5
    // s, gives 5 + 10 - 2 = 13 s.
    return movie->currentTime() + current.offset - current.clip->trimStart();
}

double AudioPlayer::playTime() const
{
    return double(currentTime()) / 1000000.0;
}

void AudioPlayer::seekPlayTime(double seconds)
{
    seek(int64_t(seconds * 1000000.0));
}

void AudioPlayer::seek(int64_t time)
{
    std::shared_ptr<VCMovie> target;
    int64_t start = 0;
    for (const auto &clip : play_movies()) {
        const int64_t length = clip->trimDuration();
        // With clips of 10 s and 20 s, time 15 s picks the second with start 10 s, 5 s past its
        // trimStart. Exactly 10 s also belongs to the second. From 30 s on there is no target.
        if (time < start + length) {
            target = clip;
            break;
        }
        start += length;
    }
    const auto targetMovie = target ? target->movie() : nullptr;
    if (targetMovie)
        targetMovie->setCurrentTime(target->trimStart() + (time - start));
    // isPlay and pause act on the clip that is still current, so both come before setCur_movie;
    // otherwise the old movie would play on beside the new one.
    if (isPlay()) {
        pause();
        setCur_movie(target);
        if (targetMovie)
            targetMovie->play();
    } else {
        setCur_movie(target);
    }
    setCur_movie_offset_time(start);
}

void AudioPlayer::updatePlayerPlaySegment()
{
    const auto clip = cur_movie();
    const auto movie = clip ? clip->movie() : nullptr;
    // The overshoot carries over: if a first clip of 10 s is noticed at 10.03 s, seek starts the
    // next one 0.03 s in. After the last clip seek finds none, and the loop ends.
    if (movie && movie->currentTime() > clip->trimStop())
        seek(currentTime());
}

float AudioPlayer::fadeGain(
    int64_t m, int64_t trimStart, int64_t trimStop, int64_t fadeIn, int64_t fadeOut)
{
    double gain = 1;
    // With trimStop 10 s and a 2 s fade-out, m at 9 s gives 0.5. Without a fade-out the ramp
    // applies only past trimStop, where it is negative and clamped to 0; the divisor of at least 1
    // avoids dividing by zero.
    if (trimStop - m < fadeOut)
        gain = double(trimStop - m) / double(std::max<int64_t>(fadeOut, 1));
    // Where both ramps apply, the fade-in wins.
    if (m - trimStart < fadeIn)
        gain = double(m - trimStart) / double(std::max<int64_t>(fadeIn, 1));
    return std::clamp(float(gain), 0.0f, 1.0f);
}

void AudioPlayer::updatePlayMovieVolume()
{
    const auto clip = cur_movie();
    const auto movie = clip ? clip->movie() : nullptr;
    if (!movie)
        return;
    movie->setPlayVolume(fadeGain(movie->currentTime(), clip->trimStart(), clip->trimStop(),
        clip->fadeIn(), clip->fadeOut()));
}

void AudioPlayer::updatePlayerPlayLoop()
{
    if (!Platform::MainThread::isMainThread()) {
        const std::weak_ptr<AudioPlayer> self = weak_from_this();
        Platform::MainThread::perform(
            [self] {
                if (const auto player = self.lock())
                    player->updatePlayerPlayLoop();
            },
            false);
        return;
    }
    // The segment comes first so that the gain is worked out for the clip just taken up, not the
    // one that ended.
    updatePlayerPlaySegment();
    updatePlayMovieVolume();
    if (isPlay())
        scheduleNextStep();
}

void AudioPlayer::scheduleNextStep()
{
    // Overlapping calls still leave one chain of steps: if step 7 is pending and step 8 is
    // scheduled, the timer of 7 finds 8 and does nothing.
    const uint64_t request = ++m_loopRequest;
    const std::weak_ptr<AudioPlayer> self = weak_from_this();
    if (self.expired())
        return;
    QTimer::singleShot(kLoopIntervalMs, [self, request] {
        const auto player = self.lock();
        if (player && player->m_loopRequest == request)
            player->updatePlayerPlayLoop();
    });
}

AudioPlayer::MovieList AudioPlayer::play_movies() const
{
    return m_play_movies.get();
}

void AudioPlayer::setPlay_movies(MovieList movies)
{
    m_play_movies.set(std::move(movies));
}

std::shared_ptr<VCMovie> AudioPlayer::cur_movie() const
{
    return m_current.read([](const Current &current) { return current.clip; });
}

void AudioPlayer::setCur_movie(std::shared_ptr<VCMovie> clip)
{
    // The clip that was playing is released here, after the lock is let go.
    m_current.modify([&](Current &current) { std::swap(current.clip, clip); });
}

int64_t AudioPlayer::cur_movie_offset_time() const
{
    return m_current.read([](const Current &current) { return current.offset; });
}

void AudioPlayer::setCur_movie_offset_time(int64_t time)
{
    m_current.modify([time](Current &current) { current.offset = time; });
}
