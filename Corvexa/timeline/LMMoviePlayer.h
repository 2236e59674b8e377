#pragma once

#include <threads/Guarded.h>

#include <atomic>
#include <cstdint>
#include <memory>

class QTimer;
class MoviePlayerDelegate;
class PlayableFrame;
class PlayableMovie;
class PlayableSegment;

// Plays one segment on a 0.05 s tick: keeps the frame at the movie's clock decoded, applies
// the segment's volume envelope in preview mode, keeps playback inside the segment (or loops
// the movie) and tells the delegate when a new frame is stored. The movie's audio output
// drives the clock; the player only watches it.
//
// Threads: a player is used on the main thread, where its timer fires, whichever thread
// made it. The one exception is the frame block, which runs on the movie's decode queue
// while the main thread waits inside decodeCurrentImageWithAction; it stores the frame and
// queues at most one main-thread delivery to the delegate, without waiting. A delivery
// still queued when the player goes is dropped. So only the stored frame is guarded (and
// the flags are atomics); the segment is the main thread's alone.
//
// Lifetime: the player owns its timer, so the tick stops when the player is destroyed. A
// player destroyed on another thread waits for the main loop to let its timer go, so the
// main thread must not be waiting for that thread meanwhile.
//
// The four range hooks and updatePlayerPlaySegment are virtual: preview players override
// them. Times are movie time, microseconds.
class LMMoviePlayer
{
public:
    LMMoviePlayer();
    virtual ~LMMoviePlayer();
    LMMoviePlayer(const LMMoviePlayer &) = delete;
    LMMoviePlayer &operator=(const LMMoviePlayer &) = delete;

    // This player's stamp, unique in the process: the first player made has 2, the next 3.
    int player_id() const { return m_player_id; }

    // Unretained: the delegate clears itself (setDelegate(nullptr)) or outlives the player.
    MoviePlayerDelegate *delegate() const { return m_delegate; }
    void setDelegate(MoviePlayerDelegate *delegate) { m_delegate = delegate; }

    std::shared_ptr<PlayableSegment> segmentMovie() const;
    void setSegmentMovie(std::shared_ptr<PlayableSegment> segment);

    // Preview mode: play only between the segment's start and stop, with its envelope.
    bool isApplyEffect() const { return m_isApplyEffect; }
    void setIsApplyEffect(bool apply) { m_isApplyEffect = apply; }
    // When set, currentMovieImage first gives the stored frame pixels of its own.
    bool copy_movie_image_data() const { return m_copy_movie_image_data; }
    void setCopy_movie_image_data(bool copy) { m_copy_movie_image_data = copy; }
    bool need_update() const { return m_need_update; }
    // When set, a tick asks the movie's decode queue for the frame and returns at once: the
    // frame reaches the delegate through the queued delivery, and a tick that comes while
    // a frame is still being decoded leaves the request for the next tick. So the main
    // thread never waits on decoding. Off by default (the tick waits for the frame).
    bool decodeWithoutWaiting() const { return m_slot->withoutWaiting; }
    void setDecodeWithoutWaiting(bool without) { m_slot->withoutWaiting = without; }

    // The player's tick, owned by the player (0.05 s, repeating, main thread).
    QTimer *timer() const { return m_timer.get(); }

    // The segment's movie; null without a segment.
    std::shared_ptr<PlayableMovie> ffmovie() const;
    // Stamps the segment with this player, then plays the movie.
    void play();
    // The movie plays and this player is the last to have started the segment.
    bool isPlay() const;
    // Pauses the movie; the next tick shows the frame at the paused time.
    void pause();
    void need_update_image();
    // The movie's; players that present their own time axis override both.
    virtual int64_t duration() const;
    virtual int64_t currentTime() const;
    // Seeks the movie; the next tick shows the frame there.
    void setCurrentTime(int64_t time);

    // A snapshot of the stored frame; null when there is none.
    std::shared_ptr<PlayableFrame> currentMovieImage();
    // The stored frame itself (not a snapshot).
    std::shared_ptr<PlayableFrame> movie_image() const;

    // Decodes the frame at the clock into the stored frame (or clears it for a movie without
    // video) and tells the delegate.
    void updateCurrentImage();
    // From the decode queue: queues one main-thread imageDidFlushInPlayer unless one is
    // already queued.
    void imageDidFlushInPlayerInDecodeQueue(LMMoviePlayer *player);
    // Main thread: clears the pending mark and tells the delegate.
    void imageDidFlushInPlayer(LMMoviePlayer *player);
    // Gives the movie the envelope's gain clamped to 0..1 in preview mode, else 1.
    void updatePlayerVolume();

    // Range hooks, run by the tick while playing; at most one hook per tick.
    virtual void updatePlayerPlaySegment();
    // Past the movie's end outside preview mode: back to 0.
    virtual void playerTimeIsToEnd();
    // Past the segment's stop in preview mode: back to its start.
    virtual void playerIsAfterPreviewTime();
    // More than 0.1 s before the segment's start in preview mode: to its start.
    virtual void playerIsBeforePreviewTime();

    // The tick.
    virtual void timerUpdateImageMethod(QTimer *timer);

    // Let go of the segment and the stored frame.
    void clearPlayerObjs();
    virtual void clearPlayer();

private:
    // What the frame block touches: shared with blocks still queued when the player goes.
    struct FrameSlot
    {
        Platform::Guarded<std::shared_ptr<PlayableFrame>> image; // stored on the queue
        std::atomic<bool> flushQueued { false }; // a delivery is queued
        std::atomic<bool> decoding { false }; // a frame block not waited for is queued
        std::atomic<bool> withoutWaiting { false };
        // Changes with the segment: a frame not waited for that comes after is dropped.
        std::atomic<uint64_t> segment { 0 };
    };
    static void storeFrame(FrameSlot &slot, std::shared_ptr<PlayableFrame> frame);
    static void queueDelivery(const std::shared_ptr<FrameSlot> &slot,
        const std::weak_ptr<LMMoviePlayer *> &self, LMMoviePlayer *player);

    std::atomic<bool> m_isApplyEffect { false };
    std::atomic<bool> m_need_update { false };
    std::atomic<bool> m_copy_movie_image_data { false };
    const int m_player_id;
    MoviePlayerDelegate *m_delegate = nullptr;

    std::shared_ptr<PlayableSegment> m_segmentMovie;
    const std::shared_ptr<FrameSlot> m_slot = std::make_shared<FrameSlot>();

    std::unique_ptr<QTimer> m_timer;
    // Queued deliveries hold this weakly; it goes with the player, on the main thread.
    std::shared_ptr<LMMoviePlayer *> m_self;
};
