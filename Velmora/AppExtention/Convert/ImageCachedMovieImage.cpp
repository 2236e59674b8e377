/*
 * Wraps one picture as a frame and keeps its rendering at image_size, made on the first
 * currentCIImage. cache_content_image keeps the content itself when it is already an opaque image
 * of exactly that size, and otherwise draws it into a bitmap and keeps the result. Content, size
 * and cached image are each guarded separately, not as a group. Once made, the cached image stays
 * until setCached_image replaces it.
 */
#include "AppExtention/Convert/ImageCachedMovieImage.h"

#include <graphics/ImageKernels.h>

#include <variant>

std::shared_ptr<ImageCachedMovieImage> ImageCachedMovieImage::imageWithContent(
    Content content, const QSizeF &size)
{
    auto frame = std::make_shared<ImageCachedMovieImage>();
    frame->setContent(std::move(content));
    frame->setImage_size(size);
    return frame;
}

// Null when the rendering failed; the cache is then still empty, so the next call tries again.
Platform::CIImage ImageCachedMovieImage::currentCIImage()
{
    cache_content_image();
    return cached_image();
}

std::shared_ptr<PlayableFrame> ImageCachedMovieImage::getReferencedMovieImage()
{
    // Needs the frame to be owned by a shared_ptr, as imageWithContent makes it.
    return shared_from_this();
}

bool ImageCachedMovieImage::drawToBitmapImage(LMBitmapImage &bitmap)
{
    // Drawn from a copy, so a setContent on another thread does not change the picture halfway.
    const Content picture = content();
    return bitmap.drawInImage([&] { LMBitmapImage::drawImage(picture, bitmap.drawRect()); });
}

namespace {

// Whether the content is an opaque image whose pixels are exactly a bitmap of that size:
// drawn into one and read back, it gives its own bytes.
bool isOwnRendering(const ImageCachedMovieImage::Content &content, const QSizeF &size)
{
    const auto *image = std::get_if<Platform::CIImage>(&content);
    const QRect pixels(0, 0, int(size.width()), int(size.height()));
    // A fractional size is refused here: 640.5 is cut to 640, which no longer equals it. The
    // extent and the stored pixels must both start at 0,0 and fill the size, or the bitmap would
    // hold something else than the image's own rows.
    if (!image || image->isNull() || pixels.isEmpty() || QSizeF(pixels.size()) != size
        || image->extent() != QRectF(pixels) || image->pixelRect() != pixels)
        return false;
    for (int y = 0; y < pixels.height(); ++y)
        if (!Platform::ImageKernels::isOpaqueRow(image->row(y), pixels.width()))
            return false;
    return true;
}

} // namespace

// Renders the image straight into the bitmap's memory. Each refusal comes before the first pixel
// is written, so after false the caller can still draw another way.
bool ImageCachedMovieImage::drawToBitmapImageOverBlack(LMBitmapImage &bitmap)
{
    const Content picture = content();
    const auto *image = std::get_if<Platform::CIImage>(&picture);
    if (!image || image->isNull() || image->isInfinite() || image->extent().isEmpty())
        return false;
    QImage *pixels = bitmap.writablePixels();
    // Both accepted formats take four bytes a pixel with the alpha, or its filler, in the last
    // one, which the loop below relies on.
    if (!pixels || pixels->isNull() || QSizeF(pixels->size()) != bitmap.drawRect().size()
        || (pixels->format() != QImage::Format_RGBX8888
            && pixels->format() != QImage::Format_RGBA8888_Premultiplied))
        return false;
    image->render(image->extent(), pixels->bits(), pixels->width(), pixels->height(),
        int(pixels->bytesPerLine()));
    // Over opaque black a premultiplied pixel keeps its colour and becomes opaque.
    for (int y = 0; y < pixels->height(); ++y) {
        uchar *row = pixels->scanLine(y);
        // An opaque row already has 255 in each fourth byte.
        if (Platform::ImageKernels::isOpaqueRow(row, pixels->width()))
            continue;
        // Half-transparent red, stored as 128, 0, 0, 128, becomes 128, 0, 0, 255: black adds
        // nothing to the colour.
        for (int x = 0; x < pixels->width(); ++x)
            row[4 * x + 3] = 255;
    }
    return true;
}

void ImageCachedMovieImage::cache_content_image()
{
    if (!cached_image().isNull())
        return;
    // A drawn frame (a slideshow's) is usually its own rendering: no bitmap, no copies.
    const Content own = content();
    if (isOwnRendering(own, image_size())) {
        // Null is tested again inside modify, since another thread may have filled the cache after
        // the first test and its image may already be in use. The std::get cannot throw, as
        // isOwnRendering has found an image in this same copy.
        m_cached_image.modify([&](Platform::CIImage &cached) {
            if (cached.isNull())
                cached = std::get<Platform::CIImage>(own);
        });
        return;
    }
    const auto bitmap = LMBitmapImage::imageWithSize(image_size());
    if (!bitmap || !drawToBitmapImage(*bitmap))
        return;
    const Platform::CIImage rendered = bitmap->getCIImage();
    if (rendered.isNull())
        return;
    // Two first requests at once both render; the first rendering stays.
    m_cached_image.modify([&](Platform::CIImage &cached) {
        if (cached.isNull())
            cached = rendered;
    });
}

ImageCachedMovieImage::Content ImageCachedMovieImage::content() const
{
    return m_content.get();
}

void ImageCachedMovieImage::setContent(Content content)
{
    m_content.set(std::move(content));
}

Platform::CIImage ImageCachedMovieImage::cached_image() const
{
    return m_cached_image.get();
}

void ImageCachedMovieImage::setCached_image(const Platform::CIImage &image)
{
    m_cached_image.set(image);
}

QSizeF ImageCachedMovieImage::image_size() const
{
    return m_image_size.get();
}

void ImageCachedMovieImage::setImage_size(const QSizeF &size)
{
    m_image_size.set(size);
}
