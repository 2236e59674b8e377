#include "production/ImageItemRenderCtrl.h"

#include "slideshow/SlideshowRenderController.h"

ImageItemRenderCtrl::ImageItemRenderCtrl()
    : ImageItemRenderCtrl(std::make_shared<SlideshowRenderController>())
{
}

ImageItemRenderCtrl::ImageItemRenderCtrl(std::shared_ptr<SlideshowRenderController> render)
    : m_render(std::move(render))
{
}

ImageItemRenderCtrl::~ImageItemRenderCtrl()
{
    clear();
}

ImageItemRenderCtrl &ImageItemRenderCtrl::share()
{
    // Never destroyed: its engine's worker must not be joined during static destruction.
    static auto *controller = new ImageItemRenderCtrl();
    return *controller;
}

void ImageItemRenderCtrl::clear()
{
    std::shared_ptr<SlideshowRenderController> render;
    {
        std::lock_guard lock(m_mutex);
        render = std::move(m_render);
        m_renderItem.reset();
    }
    // The engine goes (its worker joined) outside the lock.
    render.reset();
}

void ImageItemRenderCtrl::clearRenderCache()
{
    std::lock_guard lock(m_mutex);
    m_renderItem.reset();
}

Platform::CIImage ImageItemRenderCtrl::render(
    const std::shared_ptr<RenderItem> &item, const QSizeF &size, int64_t time)
{
    std::lock_guard lock(m_mutex);
    // No slideshow shows nothing, rather than the frames of the one set up last.
    if (!m_render || !item)
        return {};
    const double seconds = double(time) / 1000000.0;
    // Written so that a time that is not a number also sets up again.
    const bool sameSetUp
        = item == m_renderItem && seconds - m_renderTime >= 0 && size == m_imageSize;
    if (!sameSetUp) {
        m_imageSize = size;
        m_renderItem = item;
        m_renderTime = seconds;
        m_render->setupWith(item, size, seconds);
    }
    return m_render->imageAtTime(seconds);
}

std::shared_ptr<SlideshowRenderController> ImageItemRenderCtrl::renderController() const
{
    std::lock_guard lock(m_mutex);
    return m_render;
}

std::shared_ptr<RenderItem> ImageItemRenderCtrl::renderItem() const
{
    std::lock_guard lock(m_mutex);
    return m_renderItem;
}

double ImageItemRenderCtrl::renderTime() const
{
    std::lock_guard lock(m_mutex);
    return m_renderTime;
}

QSizeF ImageItemRenderCtrl::imageSize() const
{
    std::lock_guard lock(m_mutex);
    return m_imageSize;
}
