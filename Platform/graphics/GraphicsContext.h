#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <memory>
#include <optional>

namespace Platform {

class CIImage;
struct CIColor;

// A drawing surface over a QImage in the y-up coordinates the whole program uses: one unit
// per pixel, origin at the lower-left corner. Pictures and text drawn through it come out
// upright, whatever the flip of the coordinates.
//
// Every thread has its own current context, the one that drawing code without an explicit
// target draws into; Scope makes a context current for a block and restores the previous
// one afterwards, with the painter state saved and restored around it.
//
// The painter is begun on first use and ended by end() or the destructor; the QImage must
// outlive the context and is only read by others once the context has ended.
class GraphicsContext
{
public:
    explicit GraphicsContext(QImage *target);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext &) = delete;
    GraphicsContext &operator=(const GraphicsContext &) = delete;

    // A context that owns the QImage it draws into (which may wrap someone else's bytes);
    // null when the image is null.
    static std::shared_ptr<GraphicsContext> owningImage(const QImage &image);

    QImage *image() const { return m_target; }
    QSize size() const;
    // The painter with the y-up transform installed; antialiasing and smooth picture
    // scaling on. Null when the target cannot be painted (a null QImage).
    QPainter *painter();
    void end();

    // Draws the source part of a picture (y-up coordinates of the picture; the whole
    // picture when empty) into the target rectangle, stretched to fill it, upright.
    void drawImage(const QImage &picture, const QRectF &target, const QRectF &source = {},
        qreal opacity = 1.0, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
    // The same for an image-processing image; its source defaults to its extent (which
    // must then be finite). The picture is rendered at the target's size in device pixels.
    void drawImage(const CIImage &picture, const QRectF &target, const QRectF &source = {},
        qreal opacity = 1.0, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
    // The size, in device pixels under the painter's present transform, at which drawImage
    // renders an image-processing image for target: at least 1 x 1. Empty without a painter.
    QSize devicePixelSize(const QRectF &target);

    // Maps a y-up rectangle of a picture of that height to the QImage rectangle (y down).
    static QRectF flippedRect(const QRectF &rect, qreal height);

    // Text is set at 72 dpi, so that a point of a font is a pixel of the picture: a new
    // transparent premultiplied RGBA picture of that size and resolution (null when it
    // cannot be made), and this thread's one to measure text on (paint devices are not
    // shared between threads).
    static QImage textBitmap(const QSize &size);
    static QPaintDevice *textMeasuringDevice();

    static GraphicsContext *current();

    class Scope
    {
    public:
        explicit Scope(GraphicsContext &context);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        GraphicsContext *m_previous;
        GraphicsContext &m_context;
        bool m_saved;
    };

private:
    // Copies an opaque picture's rows straight into the target where drawing it would give
    // exactly its bytes (whole pixels, no scaling, no clip or one rectangle of whole pixels,
    // full opacity, source over); false, with nothing written, where the painter has to draw
    // it. (The painter blends such a picture row by row, and spreads a larger one over
    // threads of its own that wake for every picture.)
    bool copyOpaque(
        const QImage &picture, const QRectF &target, qreal opacity, QPainter::CompositionMode mode);
    // The same for a premultiplied picture of any alpha drawn source over, or taken out of
    // the target (destination out), in the target's own format: blended here with the
    // painter's arithmetic (the same bytes), rather than over the painter's threads.
    bool blendInPlace(
        const QImage &picture, const QRectF &target, qreal opacity, QPainter::CompositionMode mode);
    // The same for an opaque colour over the whole target (a constant colour cropped to it):
    // its bytes written straight, as rendering it and copying the rendering would give.
    bool fillOpaque(const CIColor &premultiplied, const QRectF &target, qreal opacity,
        QPainter::CompositionMode mode);
    // Where a drawing at target that is a plain copy of whole pixels lands (source over at
    // full opacity, a whole-pixel move, a target format whose opaque bytes are premultiplied
    // RGBA, no clip or one rectangle of whole pixels): the target's top-left corner on the
    // target image, and the part of the image it may write. None otherwise.
    struct PlainCopy
    {
        QPoint origin;
        QRect writable;
    };
    std::optional<PlainCopy> plainCopyOrigin(
        const QRectF &target, qreal opacity, QPainter::CompositionMode mode);

    QImage *m_target;
    std::unique_ptr<QPainter> m_painter;
};

} // namespace Platform
