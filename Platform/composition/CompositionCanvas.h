#pragma once

#include "composition/CompositionTexture.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>

namespace Platform {

// A rectangle standing upright in space, seen through a pinhole camera: its vertical edges at
// (leftX, leftZ) and (rightX, rightZ), from bottom to top. x and y are canvas pixels as seen
// at depth 0 (the canvas plane), z the depth behind that plane in pixels. The camera stands
// distance pixels in front of the canvas, looking at centre: a point at depth z is drawn
// distance / (distance + z) times as far from centre.
struct VerticalQuad
{
    double leftX = 0, leftZ = 0;
    double rightX = 0, rightZ = 0;
    double bottom = 0, top = 0;
    double distance = 1000;
    QPointF centre;
};

// The surface the composition programs draw a frame on: premultiplied RGBA pixels in y-up
// coordinates (one unit a pixel, row 0 at the bottom, the layout of CIImage rows), so a frame
// becomes an image without a copy.
//
// Pictures are sampled bilinearly with their edge texels repeated, and their edges are
// antialiased by coverage. The arithmetic is 8-bit fixed point and exact where it should be:
// a picture drawn at its own size on whole pixels with full opacity gives its very pixels,
// and a mix of weight 0 or 256 gives the one side untouched. The work of a call is split by
// rows across the shared worker pool; the result does not depend on the split.
//
// Threads: a canvas is used by one thread at a time.
class CompositionCanvas
{
public:
    // A canvas of at least one pixel each way; its pixels are undefined until a fill.
    explicit CompositionCanvas(QSize size);
    ~CompositionCanvas();
    CompositionCanvas(const CompositionCanvas &) = delete;
    CompositionCanvas &operator=(const CompositionCanvas &) = delete;

    QSize size() const { return m_size; }
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }

    // Every pixel of the canvas; a frame starts with one of these.
    void fill(CompositionPixel colour);
    // The picture scaled to cover the canvas and centred, over black; without a picture a
    // vertical gradient from the bottom colour to the top one. The drawn background is kept
    // and reused while the same picture and colours are asked for.
    void fillBackground(
        const CompositionTexture &picture, CompositionPixel bottom, CompositionPixel top);

    // Draws the whole texture stretched over rect (y-up canvas coordinates, fractional and
    // overflowing the canvas as it may), source-over. opacity scales the whole picture,
    // shade its colours (1 leaves them). A null texture draws nothing.
    void drawTexture(const CompositionTexture &texture, const QRectF &rect, double opacity = 1,
        double shade = 1);
    void fillRect(const QRectF &rect, CompositionPixel colour, double opacity = 1);
    // The texture (or with a null texture the colour) drawn on the quad in perspective,
    // source-over; nothing when the quad faces away from the camera or lies behind it.
    void drawVerticalQuad(const VerticalQuad &quad, const CompositionTexture &texture,
        CompositionPixel colour, double opacity = 1, double shade = 1);

    // Mixes layer (a canvas of the same size) into this one: each pixel becomes
    // this x (256 - w) / 256 + layer x w / 256. weights(y, w) writes the width() weights
    // (0 to 256) of row y; it is called from several threads at once, for different rows.
    using RowWeights = std::function<void(int y, uint16_t *weights)>;
    void mix(const CompositionCanvas &layer, const RowWeights &weights);
    // The same with one weight for every pixel.
    void mix(const CompositionCanvas &layer, uint32_t weight);

    // The pixels of another canvas of the same size.
    void copyFrom(const CompositionCanvas &other);
    // A second surface of the same size for effects that mix two drawings; made on first
    // use, its pixels undefined until a fill or a copy.
    CompositionCanvas &layer();

    // The frame as an image of extent (0, 0, width, height); it shares the pixels, so the
    // next drawing starts a new buffer. Null before anything was drawn.
    CIImage snapshot();
    // The frame as a Format_RGBA8888_Premultiplied copy, top row first.
    QImage snapshotImage() const;
    // The same copy into image, in its own pixels when it has them at this size and format
    // and shares them with no other image: a picture taken every frame then maps and
    // clears no new memory each time. Copies of image on other threads must be gone before
    // the call, in an order the caller makes (a lock): its share count alone orders nothing.
    void snapshotInto(QImage &image) const;
    // One pixel, (0, 0) the lowest-left.
    CompositionPixel pixel(int x, int y) const;

    // Premultiplied pixel of straight components in 0..1.
    static CompositionPixel premultiplied(double r, double g, double b, double a = 1);

private:
    struct Background;
    CompositionPixel *row(int y) { return m_data + qsizetype(y) * m_size.width(); }
    const CompositionPixel *row(int y) const { return m_data + qsizetype(y) * m_size.width(); }
    // Makes the buffer this canvas's own before a write; keep copies the pixels over when the
    // buffer must be replaced.
    void makeWritable(bool keep);

    QSize m_size;
    std::shared_ptr<uchar[]> m_pixels;
    CompositionPixel *m_data = nullptr;
    std::unique_ptr<Background> m_background;
    std::unique_ptr<CompositionCanvas> m_layer;
};

} // namespace Platform
