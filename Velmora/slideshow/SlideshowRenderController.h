#pragma once

#include "slideshow/PhotoItem.h"

#include <graphics/CIImage.h>
#include <threads/Guarded.h>

#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Platform {
class SerialQueue;
}

class RenderController;
class RenderItem;
class SlideshowRenderer;
class TolvaneRenderer;

// The slideshow frame engine: for a slideshow time in seconds, the picture of the
// slideshow's template at that time, with the photos the template needs loaded and
// prepared. The slideshow editor asks for frames on the engine's render queue (playAtTime,
// seekAtTime) and gets them through the feedback; production asks on its own thread
// (imageAtTime). Each owner has an engine of its own; engines share only the template
// library and its loaded compositions.
//
// Only a window of photos is held: the index composition names the photos the template
// draws in the next second or so, and the window is the run from the smallest to the
// largest of them. Playing refreshes it about once a template second, seeking always.
//
// Threads: every member may be called from any thread. A frame, a set-up and a clear hold
// the engine's state lock, so they never overlap; the render flag has a lock of its own,
// and neither is held while the feedback runs. Set-up and clear first drop the renders still
// queued and wait for the one running, so a render never reads a slideshow being replaced.
// The feedback is called on the render queue's thread; it must not wait for a thread that
// sets up, clears or cancels the engine (that thread may be waiting for it), and the engine
// must not be destroyed from it.
class SlideshowRenderController
{
public:
    // Prepares one shown photo's picture for a display size, with the part the photo covers
    // (PhotoItem::slideshowPictureInSize); a null image when it cannot. Called on the render
    // queue or the frame's caller's thread.
    using PhotoSource = std::function<PhotoItem::SlideshowPicture(const QSizeF &displaySize)>;
    // Receives every frame rendered on the queue; null when there is none.
    using FeedBack = std::function<void(const Platform::CIImage &frame)>;

    // What a set-up takes of a slideshow (RenderItem): copies, so later edits of the
    // slideshow do not reach the engine until the next set-up.
    struct Slideshow
    {
        QString name; // the template's "QuartzName" (slideshowName)
        double metaRatio = 1; // per-photo time over the template's natural one
        double duration = 0; // seconds (slideshowDuration)
        std::vector<PhotoSource> photos; // the shown photos (slideshowPhotoItems)
    };

    // With the shared template library.
    SlideshowRenderController();
    // library outlives the engine.
    explicit SlideshowRenderController(RenderController &library);
    ~SlideshowRenderController();
    SlideshowRenderController(const SlideshowRenderController &) = delete;
    SlideshowRenderController &operator=(const SlideshowRenderController &) = delete;

    // Prepares the engine for the slideshow at a display size (pixels) and loads the photos
    // needed at time (seconds). A template the library does not hold falls back to the
    // default template; without photos every frame is null.
    void setup(Slideshow slideshow, const QSizeF &size, double time);
    // setup with what the slideshow item holds now: its template name, speed factor and
    // length, and one photo source per shown photo (PhotoItem::slideshowCIImageInSize). The
    // item is kept as a non-owning link; its later edits need a new set-up.
    void setupWith(const std::shared_ptr<RenderItem> &item, const QSizeF &size, double time);
    // The item of the last setupWith; null after setup with a plain slideshow, clear, or
    // once the item is gone.
    std::shared_ptr<RenderItem> oRenderItem() const;
    // The frame at a slideshow time, synchronously; null when not set up or without photos.
    // Linear play refreshes the photos only when the template time has moved more than a
    // second from the last refresh; otherwise every frame refreshes them.
    Platform::CIImage imageAtTime(double time);
    Platform::CIImage imageAtTime(double time, bool linearly);
    // Queue one render (linear for play, full refresh for seek) and return at once.
    void playAtTime(double time);
    void seekAtTime(double time);
    void setBlkFeedBack(FeedBack feedback);
    // Drops the renders waiting in the queue and returns once the running one has finished.
    void cancelAndWait();
    // Forgets the slideshow, the renderers and the photos, after cancelAndWait.
    void clear();
    // Refreshes the photo window for a slideshow time.
    void updateImagesContentAtTime(double time);
    // Seconds: the set-up slideshow's length.
    double duration() const;

    // Template seconds for a slideshow time; a speed factor that is not a finite number
    // above 0 counts as 1, and a time that is not finite as 0.
    static double templateTime(double slideshowTime, double metaRatio);
    // Whether a frame at templateTime refreshes the photo window last refreshed at the
    // whole template second flushTime.
    static bool needsPhotoRefresh(bool linearly, double templateTime, int64_t flushTime);
    // The smallest and largest of the index composition's "Indexs" values (a dictionary or a
    // list of numbers); (largest int64, 0) when it names none, so no photo is in the window.
    static std::pair<int64_t, int64_t> indexRange(const QVariant &indexs);
    // Empties the dictionaries of the photos outside [first, last] and loads those inside
    // that are empty (a photo that cannot be prepared stays empty, to be tried again): its
    // "Image", and "PhotoRect" when the photo covers only part of it; true when any changed.
    static bool updatePhotoWindow(QVariantList &dictionaries,
        const std::vector<PhotoSource> &photos, const QSizeF &size, int64_t first, int64_t last);

    bool bEnableFlag() const;
    std::shared_ptr<SlideshowRenderer> oSlideshowRenderer() const;
    std::shared_ptr<TolvaneRenderer> oIndexsRenderer() const;
    QVariantList mtAryImageDics() const;
    size_t photoCount() const;
    QString templateName() const; // the template the renderers draw
    double dCurrentTime() const { return m_currentTime; }
    double dRenderTime() const;
    int64_t iFlushTime() const;
    QSizeF szDisplaySize() const;

private:
    struct QueueState;
    // What a set-up makes and a frame moves on: its fields change together, so they are one
    // Guarded value, held whole across a set-up, a clear and a frame.
    struct State
    {
        std::weak_ptr<RenderItem> renderItem;
        Slideshow slideshow;
        QString templateName;
        std::shared_ptr<SlideshowRenderer> slideshowRenderer;
        std::shared_ptr<TolvaneRenderer> indexsRenderer;
        QVariantList imageDics;
        double renderTime = -1;
        int64_t flushTime = 0;
        QSizeF displaySize;
    };

    void queueRender(double time, bool linearly);
    void render(double time, bool linearly);
    // setup, with the item it was made from (empty for a plain slideshow) kept in the same
    // state, so that concurrent set-ups never leave one's item beside another's photos.
    void setupFrom(
        Slideshow slideshow, std::weak_ptr<RenderItem> item, const QSizeF &size, double time);
    // Called with the state's lock held.
    static void clearState(State &state);
    static void refresh(State &state, double time);
    static Platform::CIImage frame(State &state, double time, bool linearly);
    // A copy of one of the state's fields.
    template <class T> T stateField(T State::*field) const
    {
        return m_state.read([field](const State &state) { return state.*field; });
    }

    RenderController &m_library;
    const std::shared_ptr<QueueState> m_queueState;

    Platform::Guarded<bool> m_enableFlag { true };
    Platform::Guarded<FeedBack> m_feedback;
    std::atomic<double> m_currentTime { 0 };
    Platform::Guarded<State> m_state;

    // Last, so that it is gone (its worker joined) before anything a render uses.
    const std::unique_ptr<Platform::SerialQueue> m_renderQueue;
};
