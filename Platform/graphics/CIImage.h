#pragma once

#include "graphics/CIColor.h"

#include <QImage>
#include <QMetaType>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <memory>
#include <vector>

namespace Platform {

// An immutable picture of the image-processing layer. Copies share their pixels, so a copy
// is cheap and several threads may read one image at once. Colours are premultiplied RGBA.
//
// Coordinates are y-up pixels, origin at the lower-left. An image is a buffer of 8-bit
// pixels placed at integer coordinates (pixelRect), a constant colour that holds everywhere
// else (outsideColor; transparent for ordinary pictures, the colour itself for a constant
// colour) and an extent that clips both. A pixel belongs to the image when its centre lies
// inside the extent. Operations are evaluated when called (no lazy graph): each returns a
// new image, sharing the buffer where the pixels do not change (crops, integer moves).
class CIImage
{
public:
    CIImage(); // the null image

    // Any format, converted to premultiplied RGBA; extent (0, 0, width, height); the
    // QImage's top row becomes the highest y.
    static CIImage fromQImage(const QImage &image);
    // Copies width x height pixels of RGBA bytes, top row first.
    static CIImage fromRGBA(
        const uchar *bytes, int width, int height, int bytesPerRow, bool premultiplied);
    // Infinite images: one colour (straight components) everywhere, and transparent.
    static CIImage constantColor(const CIColor &color);
    static CIImage emptyImage();
    // The extent of infinite images.
    static QRectF infiniteRect();

    bool isNull() const;
    QRectF extent() const;
    bool isInfinite() const;

    // Intersection with the extent.
    CIImage cropped(const QRectF &rect) const;
    // Affine map in y-up coordinates: (x, y) goes to t.map(x, y). Integer translations
    // keep the pixels; anything else resamples bilinearly.
    CIImage transformed(const QTransform &t) const;
    CIImage translated(double dx, double dy) const;
    CIImage scaled(double sx, double sy) const; // about the origin
    // This image over the background (source-over).
    CIImage composited(const CIImage &background) const;
    // The layers over each other, the first lowest: the picture of compositing them in turn,
    // made in one pass over the pixels, so a small layer costs only its own pixels. Null
    // layers are left out; null when all are.
    static CIImage layered(const std::vector<CIImage> &bottomFirst);

    // Renders rect into a Format_RGBA8888_Premultiplied image of outputSize (rect's size
    // rounded when empty), scaling rect to fill it; transparent where the image has no
    // pixels. The top row is rect's highest y. A null image renders transparent.
    QImage render(const QRectF &rect, QSize outputSize = {}) const;
    // The same into the caller's buffer of premultiplied RGBA bytes, top row first; the
    // buffer holds at least height rows of bytesPerRow bytes.
    void render(const QRectF &rect, uchar *rgba, int width, int height, int bytesPerRow) const;

    // Pixel access for filter kernels. pixelRect is where the buffer lies (empty when the
    // image is only a colour); row(y) for y in pixelRect is its premultiplied RGBA bytes
    // from pixelRect.left() on; outsideColor is premultiplied.
    QRect pixelRect() const;
    const uchar *row(int y) const;
    CIColor outsideColor() const;
    // An image of the given parts. The buffer holds pixelRect.height() rows of
    // bytesPerRow bytes, lowest y first; it is shared, never written again.
    static CIImage fromPixels(const QRect &pixelRect, std::shared_ptr<const uchar[]> pixels,
        qsizetype bytesPerRow, const CIColor &outsidePremultiplied, const QRectF &extent);
    // The same image with the outside colour made transparent where the extent is finite
    // (the buffer then covers the extent's pixels); kernels that read past the buffer
    // want this form.
    CIImage materialized() const;

private:
    struct Data;
    explicit CIImage(std::shared_ptr<const Data> data);
    std::shared_ptr<const Data> d;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::CIImage)
