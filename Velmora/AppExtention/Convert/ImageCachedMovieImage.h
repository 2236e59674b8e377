#pragma once

#include <graphics/CIImage.h>
#include <image/LMBitmapImage.h>
#include <image/PlayableFrame.h>
#include <threads/Guarded.h>

#include <QSizeF>

#include <memory>

// A picture that is not decoded video (a menu page, a slideshow frame) passed off as a
// decoded frame, so that the movie player can show it and the converter encode it. Its
// content is rendered at image_size once, on first use, and the rendering kept for every
// later request; a new content after that does not change it.
//
// Threads: every member may be called from any thread; a frame is made per picture and
// filled before it is handed on.
class ImageCachedMovieImage : public PlayableFrame,
                              public std::enable_shared_from_this<ImageCachedMovieImage>
{
public:
    // Anything LMBitmapImage draws: an image, a QImage, a data image, a bitmap.
    using Content = LMBitmapImage::Picture;

    ImageCachedMovieImage() = default;
    // A frame of that content and size (pixels).
    static std::shared_ptr<ImageCachedMovieImage> imageWithContent(
        Content content, const QSizeF &size);

    // All three are image_size.
    QSizeF originSize() const override { return image_size(); }
    QSizeF outputSize() const override { return image_size(); }
    QSizeF displaySize() const override { return image_size(); }
    // The content rendered at image_size, extent (0, 0, image_size). Null while no bitmap of
    // that size can be made (a side of 0.99 or less), tried again on the next call.
    Platform::CIImage currentCIImage() override;
    // The frame carries no edits of its own.
    Platform::CIImage currentEffectImage() override { return currentCIImage(); }
    // The frame itself: nothing changes it once it is made.
    std::shared_ptr<PlayableFrame> getReferencedMovieImage() override;
    // Draws the content over the whole bitmap, scaled to it; false when the bitmap has no
    // pixels.
    bool drawToBitmapImage(LMBitmapImage &bitmap) override;
    // The bytes of the bitmap filled black and the content drawn over it, written straight
    // into its pixels (rendered once, no black ground, no copy) when the content is an image;
    // false, the bitmap untouched, for other content (draw it the usual way then).
    bool drawToBitmapImageOverBlack(LMBitmapImage &bitmap);

    Content content() const;
    void setContent(Content content);
    Platform::CIImage cached_image() const;
    void setCached_image(const Platform::CIImage &image);
    QSizeF image_size() const;
    void setImage_size(const QSizeF &size);

private:
    // Renders the content while there is no cached image.
    void cache_content_image();

    Platform::Guarded<Content> m_content;
    Platform::Guarded<Platform::CIImage> m_cached_image;
    Platform::Guarded<QSizeF> m_image_size;
};
