#pragma once

#include <graphics/CIImage.h>

#include <QSizeF>

#include <cstdint>
#include <memory>
#include <mutex>

class RenderItem;
class SlideshowRenderController;

// The one frame renderer every slideshow movie shares, set up for one slideshow at a time.
// A set-up serves every later time of the same slideshow and size; only another slideshow,
// another size, a time before the set-up time, or clearRenderCache sets it up again.
//
// Threads: preview and thumbnails render on the main thread, production on the converter's
// thread. One frame is rendered at a time: the controller's lock is held from the set-up
// check to the finished frame, so that one thread's set-up for another slideshow never
// slips between another thread's check and its frame.
class ImageItemRenderCtrl
{
public:
    // With a new frame engine over the shared template library.
    ImageItemRenderCtrl();
    // With an engine given by the owner (tests).
    explicit ImageItemRenderCtrl(std::shared_ptr<SlideshowRenderController> render);
    // clear.
    ~ImageItemRenderCtrl();
    ImageItemRenderCtrl(const ImageItemRenderCtrl &) = delete;
    ImageItemRenderCtrl &operator=(const ImageItemRenderCtrl &) = delete;

    // Made on first use, kept for the life of the application.
    static ImageItemRenderCtrl &share();

    // No engine and no slideshow: every frame after it is null.
    void clear();
    // The next frame sets the engine up again.
    void clearRenderCache();
    // The slideshow's frame at a time (microseconds) at a size (pixels); null while the
    // engine has nothing prepared, and without a slideshow or engine (the set-up stays).
    Platform::CIImage render(
        const std::shared_ptr<RenderItem> &item, const QSizeF &size, int64_t time);

    std::shared_ptr<SlideshowRenderController> renderController() const;
    // The slideshow the engine is set up for; null when it is not set up.
    std::shared_ptr<RenderItem> renderItem() const;
    double renderTime() const; // seconds: the time of the last set-up
    QSizeF imageSize() const; // pixels: the size of the last set-up

private:
    mutable std::mutex m_mutex; // the four below change together; held across a frame
    std::shared_ptr<SlideshowRenderController> m_render;
    std::shared_ptr<RenderItem> m_renderItem;
    double m_renderTime = 0;
    QSizeF m_imageSize;
};
