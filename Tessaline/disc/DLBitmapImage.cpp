/*
 * Makes canvases and brackets the drawing into them. The first lockFocus builds a Focus over the
 * bitmap, the last matching unlockFocus destroys it, and a depth counter absorbs the pairs in
 * between. imageDrawnWith runs that whole cycle around one callback. The Focus points at the
 * bitmap member, so it has to go before the bitmap is replaced or its pixels are read.
 */
#include "disc/DLBitmapImage.h"

#include <graphics/GraphicsContext.h>
#include <graphics/ImageKernels.h>

struct DLBitmapImage::Focus
{
    explicit Focus(QImage *image)
        : context(image)
        , scope(context)
    {
    }
    // The scope is declared after the context so that it is destroyed first, while the context it
    // was made from still exists.
    Platform::GraphicsContext context;
    Platform::GraphicsContext::Scope scope;
};

std::shared_ptr<DLBitmapImage> DLBitmapImage::imageWithSize(const QSizeF &size)
{
    // Rounds to nearest: 639.6 becomes 640.1 and then 640, while 0.4 becomes 0.9 and is refused.
    const double width = size.width() + 0.5;
    const double height = size.height() + 0.5;
    // Checked as doubles first so that a huge or NaN size cannot overflow the conversion.
    if (!(width >= 1 && height >= 1) || width > 32768 || height > 32768)
        return {};
    // Menu pages draw a canvas for every frame they encode: recycled, not mapped afresh.
    QImage bitmap = Platform::ImageKernels::recycledPicture(QSize(int(width), int(height)));
    if (bitmap.isNull())
        return {};
    // A recycled picture can still hold old pixels.
    bitmap.fill(Qt::transparent);
    return std::make_shared<DLBitmapImage>(std::move(bitmap));
}

QImage DLBitmapImage::imageDrawnWith(
    const QSizeF &size, const std::function<void(Platform::GraphicsContext &, QPainter &)> &draw)
{
    auto canvas = imageWithSize(size);
    if (!canvas)
        return {};
    canvas->lockFocus();
    Platform::GraphicsContext *context = canvas->context();
    QPainter *painter = context ? context->painter() : nullptr;
    if (painter)
        draw(*context, *painter);
    canvas->unlockFocus();
    return painter ? canvas->bitmap_image() : QImage();
}

DLBitmapImage::DLBitmapImage(QImage bitmap)
    : m_bitmap_image(std::move(bitmap))
{
}

DLBitmapImage::~DLBitmapImage() = default;

void DLBitmapImage::lockFocus()
{
    if (m_focusDepth++ == 0 && !m_bitmap_image.isNull())
        m_focus = std::make_unique<Focus>(&m_bitmap_image);
}

void DLBitmapImage::unlockFocus()
{
    // A surplus unlock is ignored, so the depth never goes negative.
    if (m_focusDepth == 0)
        return;
    if (--m_focusDepth == 0)
        m_focus.reset();
}

Platform::GraphicsContext *DLBitmapImage::context() const
{
    return m_focus ? &m_focus->context : nullptr;
}

QSizeF DLBitmapImage::size() const
{
    return QSizeF(m_bitmap_image.size());
}

void DLBitmapImage::setBitmap_image(const QImage &bitmap)
{
    // Ends the drawing at whatever depth, since the context points at the bitmap being replaced.
    m_focus.reset();
    m_focusDepth = 0;
    m_bitmap_image = bitmap;
}

QImage DLBitmapImage::nsimage() const
{
    return m_bitmap_image.isNull() ? QImage() : m_bitmap_image.copy();
}
