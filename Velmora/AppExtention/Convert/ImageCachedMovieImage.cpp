#include "AppExtention/Convert/ImageCachedMovieImage.h"

std::shared_ptr<ImageCachedMovieImage> ImageCachedMovieImage::imageWithContent(
    Content content, const QSizeF &size)
{
    auto frame = std::make_shared<ImageCachedMovieImage>();
    frame->setContent(std::move(content));
    frame->setImage_size(size);
    return frame;
}

Platform::CIImage ImageCachedMovieImage::currentCIImage()
{
    cache_content_image();
    return cached_image();
}

std::shared_ptr<PlayableFrame> ImageCachedMovieImage::getReferencedMovieImage()
{
    return shared_from_this();
}

bool ImageCachedMovieImage::drawToBitmapImage(LMBitmapImage &bitmap)
{
    const Content picture = content();
    return bitmap.drawInImage([&] { LMBitmapImage::drawImage(picture, bitmap.drawRect()); });
}

void ImageCachedMovieImage::cache_content_image()
{
    if (!cached_image().isNull())
        return;
    const auto bitmap = LMBitmapImage::imageWithSize(image_size());
    if (!bitmap || !drawToBitmapImage(*bitmap))
        return;
    const Platform::CIImage rendered = bitmap->getCIImage();
    if (rendered.isNull())
        return;
    std::lock_guard lock(m_mutex);
    // Two first requests at once both render; the first rendering stays.
    if (m_cached_image.isNull())
        m_cached_image = rendered;
}

ImageCachedMovieImage::Content ImageCachedMovieImage::content() const
{
    std::lock_guard lock(m_mutex);
    return m_content;
}

void ImageCachedMovieImage::setContent(Content content)
{
    std::lock_guard lock(m_mutex);
    std::swap(m_content, content);
}

Platform::CIImage ImageCachedMovieImage::cached_image() const
{
    std::lock_guard lock(m_mutex);
    return m_cached_image;
}

void ImageCachedMovieImage::setCached_image(const Platform::CIImage &image)
{
    std::lock_guard lock(m_mutex);
    m_cached_image = image;
}

QSizeF ImageCachedMovieImage::image_size() const
{
    std::lock_guard lock(m_mutex);
    return m_image_size;
}

void ImageCachedMovieImage::setImage_size(const QSizeF &size)
{
    std::lock_guard lock(m_mutex);
    m_image_size = size;
}
