#pragma once

#include <graphics/CIImage.h>

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <variant>

class LMDataImage;

namespace Platform {
class GraphicsContext;
}

// A drawable bitmap: callers draw into it with ordinary 2D drawing (QPainter through the
// current Platform::GraphicsContext) inside drawInImage, and read it back as a QImage, an
// image-processing image or a data image. Coordinates are y-up, one unit per pixel, origin
// at the lower-left corner. Pixels are premultiplied.
//
// The backing store is one QImage, made on the first drawing at round(width) x
// round(height): premultiplied RGBA8888 with hasAlpha, else RGBX8888 (the fourth byte
// skipped, always 255). A bitmap made with imageWithCGContext draws into the caller's
// context instead. Later drawings add to the same pixels; pictures read from it are
// snapshots.
//
// Not locked: one thread at a time draws or reads a bitmap (LMCImagePool hands them over).
class LMBitmapImage
{
public:
    // Everything drawImage can draw; monostate (or an empty pointer) draws nothing.
    using Picture = std::variant<std::monostate, Platform::CIImage, QImage,
        std::shared_ptr<const LMDataImage>, std::shared_ptr<const LMBitmapImage>>;

    // A bitmap of that size (pixels); null unless both sides are above 0.99. No pixels
    // are allocated until the first drawing.
    static std::shared_ptr<LMBitmapImage> imageWithSize(const QSizeF &size);
    // A bitmap of the context's size whose drawing goes into the caller's context. The
    // context (and its QImage) must outlive the bitmap. Null for a null context.
    static std::shared_ptr<LMBitmapImage> imageWithCGContext(Platform::GraphicsContext *context);
    // A 0 x 0 bitmap that only carries the picture as data_image; it cannot be drawn into.
    static std::shared_ptr<LMBitmapImage> imageWithImage(const Picture &picture);

    // Draws the picture into the current graphics context, source-over, stretched to fill
    // the rectangle (y-up). Nothing without a current context or for an empty picture.
    static void drawImage(const Picture &picture, const QRectF &rect);
    // A data image (duration 100) holding a copy of the pixels: format 28 for the QImage
    // formats with bytes R, G, B, A, 30 for the 32-bit ARGB ones (bytes B, G, R, A on
    // little-endian), straight alpha premultiplied on the way. Null for every other
    // format (no alpha channel of its own, or not 32 bits per pixel).
    static std::shared_ptr<LMDataImage> getDataImageFromCGImage(const QImage &image);
    // Aspect fit and aspect fill of a's proportions centred in b (RectGeometry).
    static QRectF scaleRectIn(const QRectF &a, const QRectF &b);
    static QRectF scaleRectFull(const QRectF &a, const QRectF &b);

    ~LMBitmapImage();
    LMBitmapImage(const LMBitmapImage &) = delete;
    LMBitmapImage &operator=(const LMBitmapImage &) = delete;

    // The backing store: the own QImage, or the caller's context's; null before the first
    // drawing. Not to be read while a drawing runs.
    const QImage *context() const;
    QSizeF image_size() const { return m_image_size; } // pixels, fixed at creation
    const Picture &data_image() const { return m_data_image; }
    void setData_image(const Picture &picture) { m_data_image = picture; }
    // Whether the backing store keeps alpha; false by default. Read when the store is made.
    bool hasAlpha() const { return m_hasAlpha; }
    void setHasAlpha(bool hasAlpha) { m_hasAlpha = hasAlpha; }

    // getDataImageFromCGImage of getCGImageRef: format 28 for the own store.
    std::shared_ptr<LMDataImage> getDataImage() const;
    // A copy of the current pixels; a null QImage without backing store. The
    // representation and the image of the platform are the same QImage here.
    QImage getCGImageRef() const;
    QImage getBitmapImageRep() const { return getCGImageRef(); }
    QImage getNSImage() const { return getCGImageRef(); }
    // The image-processing image of the current pixels; null without backing store.
    Platform::CIImage getCIImage() const;

    // The own backing store, made when missing, to write pixels into directly; null for a
    // bitmap that draws into a caller's context, or when there are no pixels. Not while a
    // drawing runs.
    QImage *writablePixels();

    bool is_context_empty() const;
    // Makes the own backing store when there is none; false when there still is none
    // (a size that rounds to no pixels, or no memory).
    bool create_cg_context_ref();

    QSizeF size() const { return m_image_size; }
    QRectF drawRect() const { return QRectF(QPointF(0, 0), m_image_size); }

    // Makes the backing store if needed, then runs the block with a context over it as
    // the current graphics context (Platform::GraphicsContext::current()); the previous
    // current context and the painter state come back afterwards, and the own store's
    // drawing is ended so its pixels can be read. An exception thrown by the block is
    // dropped. Without pixels logs "draw image empty" and returns false, not running the
    // block.
    bool drawInImage(const std::function<void()> &block);

private:
    LMBitmapImage() = default;

    std::unique_ptr<QImage> m_store;
    Platform::GraphicsContext *m_externalContext = nullptr;
    QSizeF m_image_size;
    Picture m_data_image;
    bool m_hasAlpha = false;
};
