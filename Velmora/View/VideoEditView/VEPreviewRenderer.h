#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class PlayableClip;
class PlayableFrame;
namespace Platform {
class SerialQueue;
}

// Turns the preview player's frames into the two pictures the video edit sheet shows (the
// untouched source and the frame with every edit of the clip) on a worker thread of its own,
// so that the sheet's window never waits on the edit pipeline. Only the latest request
// counts: one still queued when a newer one comes is skipped. Finished pictures are
// delivered on the main thread; none after the renderer is gone.
class VEPreviewRenderer
{
public:
    struct Picture
    {
        QImage source; // the source frame fitted into the source box; null when not asked
        QSizeF displaySize; // of the source frame, corrected by its sample aspect
        QImage edited; // the edited frame fitted into the edited box
        QSizeF outputSize; // of the edited frame
    };
    using Delivery = std::function<void(const Picture &picture)>;

    explicit VEPreviewRenderer(Delivery delivery);
    ~VEPreviewRenderer();
    VEPreviewRenderer(const VEPreviewRenderer &) = delete;
    VEPreviewRenderer &operator=(const VEPreviewRenderer &) = delete;

    // frame is a snapshot of its own; time is the movie's clock (microseconds) for the
    // clip's timed edits. An empty box skips that picture. Main thread.
    void render(std::shared_ptr<PlayableFrame> frame, std::shared_ptr<PlayableClip> clip,
        int64_t time, QSize sourceBox, QSize editedBox);
    // Pictures delivered so far.
    int deliveredCount() const { return m_state->delivered; }

private:
    struct State
    {
        std::atomic<uint64_t> latest { 0 };
        std::atomic<int> delivered { 0 };
        Delivery delivery;
    };
    std::shared_ptr<State> m_state;
    std::unique_ptr<Platform::SerialQueue> m_queue;
};
