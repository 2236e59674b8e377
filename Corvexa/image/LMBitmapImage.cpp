/*
 * Makes bitmaps, allocates their pixels late and runs drawing blocks over them. context() chooses
 * between the caller's context and the own store, and both the readers and create_cg_context_ref
 * go through it. drawInImage first makes sure there are pixels, then runs the block inside a
 * graphics scope. setHasAlpha has to come before the first drawing, since the store's format is
 * chosen once.
 */
#include "image/LMBitmapImage.h"

#include "core/CorvexaLog.h"
#include "image/LMDataImage.h"

#include <graphics/GraphicsContext.h>

#include <climits>
#include <cmath>

std::shared_ptr<LMBitmapImage> LMBitmapImage::imageWithSize(const QSizeF &size)
{
    // Both sides above 0.99: a side that rounds to one pixel at least.
    if (!(size.width() > 0.99) || !(size.height() > 0.99))
        return nullptr;
    std::shared_ptr<LMBitmapImage> image(new LMBitmapImage);
    image->m_image_size = size;
    return image;
}

std::shared_ptr<LMBitmapImage> LMBitmapImage::imageWithCGContext(Platform::GraphicsContext *context)
{
    if (!context)
        return nullptr;
    std::shared_ptr<LMBitmapImage> image(new LMBitmapImage);
    image->m_externalContext = context;
    image->m_image_size = QSizeF(context->size());
    return image;
}

std::shared_ptr<LMBitmapImage> LMBitmapImage::imageWithImage(const Picture &picture)
{
    std::shared_ptr<LMBitmapImage> image(new LMBitmapImage);
    // A size of 0 x 0 makes create_cg_context_ref refuse, so drawInImage returns false for this
    // bitmap.
    image->m_image_size = QSizeF(0, 0);
    image->m_data_image = picture;
    return image;
}

LMBitmapImage::~LMBitmapImage() = default;

const QImage *LMBitmapImage::context() const
{
    if (m_externalContext)
        return m_externalContext->image();
    return m_store.get();
}

std::shared_ptr<LMDataImage> LMBitmapImage::getDataImage() const
{
    return getDataImageFromCGImage(getCGImageRef());
}

QImage LMBitmapImage::getCGImageRef() const
{
    const QImage *store = context();
    // A deep copy: a shallow one would follow later drawings into the store.
    return store ? store->copy() : QImage();
}

Platform::CIImage LMBitmapImage::getCIImage() const
{
    const QImage *store = context();
    return store && !store->isNull() ? Platform::CIImage::fromQImage(*store) : Platform::CIImage();
}

QImage *LMBitmapImage::writablePixels()
{
    // The external context is tested first, so a bitmap over one gets no store of its own here.
    if (m_externalContext || !create_cg_context_ref())
        return nullptr;
    return m_store.get();
}

bool LMBitmapImage::is_context_empty() const
{
    return !context();
}

bool LMBitmapImage::create_cg_context_ref()
{
    if (context())
        return true;
    // The store has whole pixels while image_size keeps its fraction: 99.6 x 50.2 gives a store of
    // 100 x 50.
    const double w = std::round(m_image_size.width());
    const double h = std::round(m_image_size.height());
    // Written so that NaN fails too; the upper bound keeps the int conversion below defined,
    // infinity included.
    if (!(w >= 1 && h >= 1 && w <= INT_MAX && h <= INT_MAX))
        return false;
    auto store = std::make_unique<QImage>(int(w), int(h),
        m_hasAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
    if (store->isNull())
        return false;
    // Transparent with alpha; opaque black where the fourth byte is skipped.
    store->fill(m_hasAlpha ? QColor(Qt::transparent) : QColor(Qt::black));
    // Handed over only once allocated and filled, so a failure leaves no store and a later drawing
    // tries again.
    m_store = std::move(store);
    return true;
}

bool LMBitmapImage::drawInImage(const std::function<void()> &block)
{
    if (!create_cg_context_ref()) {
        qCWarning(lcCorvexa) << "draw image empty";
        return false;
    }
    const auto run = [&block] {
        try {
            if (block)
                block();
        } catch (...) {
            // Dropped: the bitmap keeps what the block drew before it failed.
        }
    };
    if (m_externalContext) {
        // The caller's context stays open; its owner ends it before reading.
        Platform::GraphicsContext::Scope scope(*m_externalContext);
        run();
        return true;
    }
    Platform::GraphicsContext drawing(m_store.get());
    {
        Platform::GraphicsContext::Scope scope(drawing);
        run();
    }
    // Comes after the scope has closed, and is reached even when the block threw, because run
    // swallows the exception.
    drawing.end();
    return true;
}
