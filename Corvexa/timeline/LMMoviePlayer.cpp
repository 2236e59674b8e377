#include "timeline/LMMoviePlayer.h"

#include "image/LMMovieImage.h"
#include "timeline/MoviePlayerDelegate.h"
#include "timeline/PlayableMovie.h"
#include "timeline/PlayableSegment.h"

#include <threads/MainThread.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTickMilliseconds = 50;

// Starts at 1 and is incremented before use, so the first player gets 2.
int nextStamp()
{
    static std::atomic<int> counter { 1 };
    return ++counter;
}

} // namespace

LMMoviePlayer::LMMoviePlayer()
    : m_player_id(nextStamp())
    , m_timer(std::make_unique<QTimer>())
    , m_self(std::make_shared<LMMoviePlayer *>(this))
{
    m_timer->setInterval(kTickMilliseconds);
    // Virtual dispatch is safe here: the timer first fires from the event loop, one interval
    // after it was started, when the most derived constructor has run.
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(),
        [this] { timerUpdateImageMethod(m_timer.get()); });
    QCoreApplication *const application = QCoreApplication::instance();
    if (!application || Platform::MainThread::isMainThread()) {
        m_timer->start();
        return;
    }
    // A timer fires on the event loop of its own thread, and this one may have none: the
    // tick belongs to the main loop. It is started there, since only its thread may start it.
    m_timer->moveToThread(application->thread());
    QTimer *const timer = m_timer.get();
    QMetaObject::invokeMethod(
        timer, [timer] { timer->start(); }, Qt::QueuedConnection);
}

LMMoviePlayer::~LMMoviePlayer()
{
    m_delegate = nullptr;
    // The timer and the token of queued deliveries go on the main thread, where they are
    // used, so that neither a tick nor a delivery runs once this returns (on the main thread
    // this runs at once).
    Platform::MainThread::perform(
        [this] {
            m_self.reset(); // drops any delivery still queued
            m_timer.reset();
        },
        true);
    clearPlayerObjs();
}

std::shared_ptr<PlayableSegment> LMMoviePlayer::segmentMovie() const
{
    return m_segmentMovie;
}

void LMMoviePlayer::setSegmentMovie(std::shared_ptr<PlayableSegment> segment)
{
    m_segmentMovie = std::move(segment);
    // A block of the former movie may never run (its movie gone): it must not hold back
    // the new movie's frames, nor show its own once it runs.
    ++m_slot->segment;
    m_slot->decoding = false;
}

std::shared_ptr<PlayableFrame> LMMoviePlayer::movie_image() const
{
    return m_slot->image.get();
}

std::shared_ptr<PlayableMovie> LMMoviePlayer::ffmovie() const
{
    const auto segment = segmentMovie();
    return segment ? segment->ffmovie() : nullptr;
}

void LMMoviePlayer::play()
{
    const auto segment = segmentMovie();
    if (!segment)
        return;
    segment->setPlayer_id(m_player_id);
    if (const auto movie = segment->ffmovie())
        movie->play();
}

bool LMMoviePlayer::isPlay() const
{
    const auto segment = segmentMovie();
    if (!segment)
        return false;
    const auto movie = segment->ffmovie();
    return movie && movie->isPlay() && segment->player_id() == m_player_id;
}

void LMMoviePlayer::pause()
{
    if (const auto movie = ffmovie())
        movie->pause();
    m_need_update = true;
}

void LMMoviePlayer::need_update_image()
{
    m_need_update = true;
}

int64_t LMMoviePlayer::duration() const
{
    const auto movie = ffmovie();
    return movie ? movie->duration() : 0;
}

int64_t LMMoviePlayer::currentTime() const
{
    const auto movie = ffmovie();
    return movie ? movie->currentTime() : 0;
}

void LMMoviePlayer::setCurrentTime(int64_t time)
{
    if (const auto movie = ffmovie())
        movie->setCurrentTime(time);
    m_need_update = true;
}

std::shared_ptr<PlayableFrame> LMMoviePlayer::currentMovieImage()
{
    const auto image = movie_image();
    if (!image)
        return {};
    if (m_copy_movie_image_data) {
        if (const auto movieImage = std::dynamic_pointer_cast<LMMovieImage>(image))
            movieImage->cache_data_image_from_referenced();
    }
    return image->getReferencedMovieImage();
}

void LMMoviePlayer::storeFrame(FrameSlot &slot, std::shared_ptr<PlayableFrame> frame)
{
    slot.image.modify([&frame](std::shared_ptr<PlayableFrame> &image) {
        const auto delivered = std::dynamic_pointer_cast<LMMovieImage>(frame);
        const auto stored = std::dynamic_pointer_cast<LMMovieImage>(image);
        // One frame object for the player's life: refilled in place, not replaced.
        if (delivered && stored)
            stored->loadReferencedMovieImage(*delivered);
        else
            image = std::move(frame);
    });
}

void LMMoviePlayer::updateCurrentImage()
{
    const bool requested = m_need_update.exchange(false);
    const auto movie = ffmovie();
    if (movie && movie->hasVideo()) {
        if (m_slot->withoutWaiting) {
            if (m_slot->decoding.exchange(true)) {
                m_need_update = m_need_update || requested; // asked again on the next tick
                return;
            }
            // The block may run after the player is gone: it holds the slot, not the player.
            movie->decodeImageAtTime(
                PlayableMovie::kCurrentTime,
                [slot = m_slot, self = std::weak_ptr<LMMoviePlayer *>(m_self), player = this,
                    segment = m_slot->segment.load()](std::shared_ptr<PlayableFrame> frame) {
                    if (slot->segment != segment)
                        return; // of a segment let go since
                    storeFrame(*slot, std::move(frame));
                    slot->decoding = false;
                    queueDelivery(slot, self, player);
                },
                false);
            return;
        }
        // The movie runs the block on its decode queue and returns after it has run.
        movie->decodeCurrentImageWithAction([this](std::shared_ptr<PlayableFrame> frame) {
            storeFrame(*m_slot, std::move(frame));
            imageDidFlushInPlayerInDecodeQueue(this);
        });
        if (requested)
            imageDidFlushInPlayer(this);
    } else {
        m_slot->image.set(nullptr);
        imageDidFlushInPlayer(this);
    }
}

void LMMoviePlayer::imageDidFlushInPlayerInDecodeQueue(LMMoviePlayer *player)
{
    queueDelivery(m_slot, m_self, player);
}

void LMMoviePlayer::queueDelivery(const std::shared_ptr<FrameSlot> &slot,
    const std::weak_ptr<LMMoviePlayer *> &self, LMMoviePlayer *player)
{
    if (slot->flushQueued.exchange(true))
        return;
    // The player is destroyed on the main thread, so checking the token there is enough.
    Platform::MainThread::perform(
        [self, player] {
            if (const auto alive = self.lock())
                (*alive)->imageDidFlushInPlayer(player);
        },
        false);
}

void LMMoviePlayer::imageDidFlushInPlayer(LMMoviePlayer *player)
{
    m_slot->flushQueued = false;
    if (m_delegate)
        m_delegate->imageDidFlushInPlayer(player);
}

void LMMoviePlayer::updatePlayerVolume()
{
    const auto segment = segmentMovie();
    const auto movie = segment ? segment->ffmovie() : nullptr;
    if (!movie)
        return;
    double gain = 1.0;
    if (m_isApplyEffect) {
        gain = segment->audioVolumeAtTime(movie->currentTime());
        gain = std::isnan(gain) ? 0.0 : std::clamp(gain, 0.0, 1.0);
    }
    movie->setPlayVolume(gain);
}

void LMMoviePlayer::updatePlayerPlaySegment()
{
    const auto segment = segmentMovie();
    const auto movie = segment ? segment->ffmovie() : nullptr;
    if (!movie)
        return;
    const int64_t time = movie->currentTime();
    if (m_isApplyEffect) {
        if (time > segment->stop())
            playerIsAfterPreviewTime();
        // A little slack before the start: the clock may lag the seek to it.
        else if (double(segment->start()) + (-0.1 * 1000000) > double(time))
            playerIsBeforePreviewTime();
    } else if (time > movie->duration()) {
        playerTimeIsToEnd();
    }
}

void LMMoviePlayer::playerTimeIsToEnd()
{
    setCurrentTime(0);
}

void LMMoviePlayer::playerIsAfterPreviewTime()
{
    if (const auto segment = segmentMovie())
        setCurrentTime(segment->start());
}

void LMMoviePlayer::playerIsBeforePreviewTime()
{
    if (const auto segment = segmentMovie())
        setCurrentTime(segment->start());
}

void LMMoviePlayer::timerUpdateImageMethod(QTimer *timer)
{
    (void)timer;
    if (isPlay()) {
        updatePlayerPlaySegment();
        updatePlayerVolume();
        updateCurrentImage();
    } else if (m_need_update) {
        updateCurrentImage();
    }
}

void LMMoviePlayer::clearPlayerObjs()
{
    // The last reference to a movie may go here, and a movie drains its queue as it goes,
    // where a frame block may still store a frame: the frame's lock is not held meanwhile.
    ++m_slot->segment;
    m_slot->image.set(nullptr);
    m_segmentMovie.reset();
}

void LMMoviePlayer::clearPlayer()
{
    clearPlayerObjs();
}
