/*
 * Checks that drawing through GraphicsContext puts pictures, image-processing images and plain
 * colours on a QImage in the right place, the right way up and with the right bytes. The early
 * tests read single pixels. The later byte tests run tables of cases: one helper draws through the
 * context, another repeats the drawing with a bare QPainter, and the two canvases must be equal.
 * Targets and clips are in y-up coordinates, while QImage pixels are read with y down, so expected
 * rows are counted from the canvas height. The last test checks the row opacity kernel on raw
 * bytes.
 */
#include <graphics/CIImage.h>
#include <graphics/GraphicsContext.h>
#include <graphics/ImageKernels.h>

#include <gtest/gtest.h>

#include <vector>

using Platform::CIColor;
using Platform::CIImage;
using Platform::GraphicsContext;

namespace {

// A 4 x 2 picture whose top-left pixel (as a QImage shows it) is red, the rest blue.
QImage markedPicture()
{
    QImage picture(4, 2, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(Qt::blue);
    // One corner pixel is enough to show a flip along either axis, since any mirroring moves the
    // red away from the top left.
    picture.setPixelColor(0, 0, Qt::red);
    return picture;
}

} // namespace

TEST(GraphicsContext, YUpCoordinatesPutTheOriginAtTheBottomLeft)
{
    QImage canvas(10, 10, QImage::Format_RGBA8888_Premultiplied);
    // A new QImage has uninitialised pixels, so the checks for alpha 0 below need this fill.
    canvas.fill(Qt::transparent);
    {
        // The inner block destroys the context, ending its painting, before the canvas is read.
        GraphicsContext context(&canvas);
        ASSERT_TRUE(context.painter());
        context.painter()->setRenderHint(QPainter::Antialiasing, false);
        context.painter()->fillRect(QRectF(0, 0, 2, 3), Qt::green); // y-up: bottom-left
    }
    // The rectangle covers y-up 0 to 3 on a canvas 10 high, which is rows 7 to 9 counted down; row
    // 6 is the first one that must stay clear.
    EXPECT_EQ(canvas.pixelColor(0, 9), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(1, 7), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(0, 6).alpha(), 0);
    EXPECT_EQ(canvas.pixelColor(0, 0).alpha(), 0);
}

TEST(GraphicsContext, PicturesComeOutUprightWhereverTheyAreDrawn)
{
    const QImage picture = markedPicture();
    const struct
    {
        const char *what;
        QRectF target;
        // The row is the canvas height less the target's top edge: 8 - (0 + 2) = 6, 8 - (6 + 2) =
        // 0, and for the doubled picture 8 - (0 + 4) = 4.
        QPoint redPixel; // where the picture's top-left lands in the canvas (y down)
    } cases[] = {
        { "bottom-left, same size", QRectF(0, 0, 4, 2), QPoint(0, 6) },
        { "top-right, same size", QRectF(4, 6, 4, 2), QPoint(4, 0) },
        { "doubled", QRectF(0, 0, 8, 4), QPoint(0, 4) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QImage canvas(8, 8, QImage::Format_RGBA8888_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            GraphicsContext context(&canvas);
            context.drawImage(picture, c.target);
        }
        EXPECT_EQ(canvas.pixelColor(c.redPixel), QColor(Qt::red));
        // The last row the target covers, in the same column: one row down at natural size, three
        // when doubled. An upside-down picture would put its red here.
        const QPoint below = c.redPixel + QPoint(0, int(c.target.height()) - 1);
        EXPECT_EQ(canvas.pixelColor(below), QColor(Qt::blue));
    }
}

TEST(GraphicsContext, SourceRectanglesAreYUpAndImageProcessingImagesDrawUpright)
{
    const QImage picture = markedPicture();
    QImage canvas(4, 4, QImage::Format_RGBA8888_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The one-row source lands on canvas row 3. Were the source rectangle read with y down, y
        // = 1 would pick the all-blue row and the red check below would fail.
        GraphicsContext context(&canvas);
        // The picture's top row is y = 1 in its own y-up coordinates.
        context.drawImage(picture, QRectF(0, 0, 4, 1), QRectF(0, 1, 4, 1));
        // Covers y-up 2 to 4, which is rows 0 and 1, so it doesn't touch the row drawn just
        // before.
        context.drawImage(CIImage::fromQImage(picture), QRectF(0, 2, 4, 2));
    }
    EXPECT_EQ(canvas.pixelColor(0, 3), QColor(Qt::red)); // the cut-out top row
    EXPECT_EQ(canvas.pixelColor(1, 3), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::red)); // the whole picture, upright
    EXPECT_EQ(canvas.pixelColor(0, 1), QColor(Qt::blue));
}

TEST(GraphicsContext, ScopesNestAndRestoreTheCurrentContext)
{
    QImage a(2, 2, QImage::Format_RGBA8888_Premultiplied);
    QImage b(2, 2, QImage::Format_RGBA8888_Premultiplied);
    GraphicsContext ca(&a);
    GraphicsContext cb(&b);
    // Constructing a context doesn't make it current; only a Scope does.
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    {
        GraphicsContext::Scope outer(ca);
        EXPECT_EQ(GraphicsContext::current(), &ca);
        // Changed inside the outer scope so that the opacity check after it can tell whether the
        // painter's state was put back.
        ca.painter()->setOpacity(0.5);
        {
            GraphicsContext::Scope inner(cb);
            EXPECT_EQ(GraphicsContext::current(), &cb);
        }
        EXPECT_EQ(GraphicsContext::current(), &ca);
    }
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    EXPECT_DOUBLE_EQ(ca.painter()->opacity(), 1.0); // the scope restored the state

    // A null image can't be painted on, so the context has no painter, and callers must allow for
    // painter() returning null.
    QImage null;
    GraphicsContext none(&null);
    EXPECT_EQ(none.painter(), nullptr);
    none.drawImage(markedPicture(), QRectF(0, 0, 1, 1)); // nothing to draw into: no crash
}

namespace {

// A picture of distinct opaque pixels; translucent at one pixel when asked.
QImage numberedPicture(int width, int height, QImage::Format format, bool translucentPixel)
{
    QImage picture(width, height, QImage::Format_RGBA8888_Premultiplied);
    // Red depends on the column and green on the row, so a picture shifted or flipped by even one
    // pixel gives different bytes. At 9 x 7 no channel wraps: the largest red is 17 * 8 = 136 and
    // the largest green 29 * 6 = 174.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(17 * x % 256, 29 * y % 256, (x * y + 40) % 256));
    // The value is already premultiplied, with no channel above the alpha of 128. The picture must
    // be at least 2 x 2 for this pixel to exist.
    if (translucentPixel)
        picture.setPixel(1, 1, qRgba(20, 10, 5, 128));
    return picture.convertToFormat(format);
}

// A premultiplied picture whose pixels have every kind of alpha: clear, opaque and between.
QImage translucentPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Scaling each channel by alpha keeps it at or below alpha, as a premultiplied format
            // requires. At (2, 1) alpha is 74 + 53 = 127 and level is 22, giving red 10, green 116
            // and blue 63.
            const int alpha = (37 * x + 53 * y) % 256;
            const int level = (x * y * 11) % 256;
            picture.setPixel(
                x, y, qRgba(level * alpha / 255, (255 - level) * alpha / 255, alpha / 2, alpha));
        }
    picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
    // The formula gives alpha 37 here, so the opaque pixel is set by hand; the picture must be at
    // least two pixels wide.
    picture.setPixel(1, 0, qRgba(250, 3, 90, 255));
    return picture;
}

// The picture drawn onto the canvas through GraphicsContext::drawImage, under the clip.
template <class Picture>
void drawnThroughContext(QImage &canvas, const Picture &picture, const QRectF &target,
    qreal opacity, const QRectF &clip,
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver)
{
    GraphicsContext context(&canvas);
    // A failed ASSERT returns from this helper only, which is why it returns void; the calling
    // test goes on to compare canvases.
    ASSERT_TRUE(context.painter());
    // An empty rectangle stands for no clip. Otherwise the clip is set on the context's painter,
    // so it's in y-up coordinates like the target.
    if (!clip.isEmpty())
        context.painter()->setClipRect(clip);
    // The empty source rectangle stands for the whole picture, matching picture.rect() in
    // paintedByQt.
    context.drawImage(picture, target, {}, opacity, mode);
}

// The canvas a QPainter makes of the same drawing: the y-up transform, then the picture
// drawn as GraphicsContext's own painter steps draw it.
QImage paintedByQt(QImage canvas, const QImage &picture, const QRectF &target, qreal opacity,
    const QRectF &clip, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver)
{
    // The canvas is a by-value copy, so painting detaches it and the caller's image keeps its
    // pixels for the second drawing.
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Together with the scale this maps y to height - y. It must come before the clip is set,
    // because the clip is given in y-up coordinates.
    p.translate(0, canvas.height());
    p.scale(1, -1);
    if (!clip.isEmpty())
        p.setClipRect(clip);
    p.setOpacity(opacity);
    p.setCompositionMode(mode);
    // Moves the origin to the target's top edge and flips y again, so the picture's first row ends
    // up highest. On a canvas 12 high, a target at y = 2 with height 7 has its top at y-up 9, so
    // the picture fills rows 3 to 9.
    p.translate(target.x(), target.y() + target.height());
    p.scale(1, -1);
    p.drawImage(QRectF(0, 0, target.width(), target.height()), picture, picture.rect());
    // Painting has to finish before the image is handed back.
    p.end();
    return canvas;
}

} // namespace

TEST(GraphicsContext, APictureDrawnGivesTheBytesThePainterWouldGive)
{
    struct Case
    {
        const char *name;
        QImage::Format canvas;
        QImage::Format picture;
        bool translucent;
        // At { -4, 10, 9, 7 } on the 16 x 12 canvas, only the picture's last five columns and last
        // two rows are visible, in the canvas's top-left corner.
        QRectF target;
        qreal opacity;
        // Empty means unclipped. Clips at whole and half pixels are both listed, since a
        // half-pixel edge covers its pixels only in part.
        QRectF clip;
    };
    const auto rgba = QImage::Format_RGBA8888_Premultiplied;
    const auto rgbx = QImage::Format_RGBX8888;
    const Case cases[] = {
        { "whole pixels", rgba, rgba, false, { 3, 2, 9, 7 }, 1, {} },
        { "an opaque canvas", rgbx, rgba, false, { 3, 2, 9, 7 }, 1, {} },
        { "an opaque picture", rgba, rgbx, false, { 0, 0, 9, 7 }, 1, {} },
        { "off the canvas's corner", rgba, rgba, false, { -4, 10, 9, 7 }, 1, {} },
        { "wholly off the canvas", rgba, rgba, false, { 40, 40, 9, 7 }, 1, {} },
        { "a translucent pixel", rgba, rgba, true, { 3, 2, 9, 7 }, 1, {} },
        { "half a pixel across", rgba, rgba, false, { 3.5, 2, 9, 7 }, 1, {} },
        { "stretched", rgba, rgba, false, { 3, 2, 12, 7 }, 1, {} },
        { "half opacity", rgba, rgba, false, { 3, 2, 9, 7 }, 0.5, {} },
        { "clipped", rgba, rgba, false, { 3, 2, 9, 7 }, 1, { 4, 4, 3, 3 } },
        { "clipped to its left edge", rgba, rgba, false, { 3, 2, 9, 7 }, 1, { 0, 0, 5, 12 } },
        { "clipped at half a pixel", rgba, rgba, false, { 3, 2, 9, 7 }, 1, { 4.5, 4, 3, 3 } },
        { "clipped past the canvas", rgba, rgba, false, { 3, 2, 9, 7 }, 1, { 2, 3, 20, 20 } },
        { "clipped off the picture", rgba, rgba, false, { 3, 2, 9, 7 }, 1, { 13, 0, 3, 3 } },
        { "clipped, a translucent pixel", rgba, rgba, true, { 3, 2, 9, 7 }, 1, { 3, 2, 5, 5 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage canvas(16, 12, c.canvas);
        // Alpha 200 makes the result depend on how the picture is combined with what lies beneath;
        // the format without alpha gets an opaque fill.
        canvas.fill(QColor(60, 90, 120, c.canvas == rgbx ? 255 : 200));
        const QImage picture = numberedPicture(9, 7, c.picture, c.translucent);
        // The expected image must be made first, because the next call draws on the canvas itself.
        const QImage expected = paintedByQt(canvas, picture, c.target, c.opacity, c.clip);
        drawnThroughContext(canvas, picture, c.target, c.opacity, c.clip);
        EXPECT_EQ(canvas, expected);
    }
}

// A picture of any alpha drawn over the canvas, or taken out of it (a frame's mask), gives the
// painter's bytes: over a canvas of every kind of alpha, moved, clipped, stretched or faded.
TEST(GraphicsContext, ATranslucentPictureBlendedGivesTheBytesThePainterWouldGive)
{
    struct Case
    {
        const char *name;
        QImage::Format canvas;
        // DestinationOut keeps the canvas in proportion to one minus the picture's alpha, so the
        // picture's colours play no part in it.
        QPainter::CompositionMode mode;
        QRectF target;
        qreal opacity;
        QRectF clip;
    };
    const auto rgba = QImage::Format_RGBA8888_Premultiplied;
    const auto over = QPainter::CompositionMode_SourceOver;
    const auto out = QPainter::CompositionMode_DestinationOut;
    const Case cases[] = {
        { "over", rgba, over, { 3, 2, 9, 7 }, 1, {} },
        { "over, off the canvas's corner", rgba, over, { -4, 10, 9, 7 }, 1, {} },
        { "over, clipped", rgba, over, { 3, 2, 9, 7 }, 1, { 4, 4, 3, 3 } },
        { "over, stretched", rgba, over, { 3, 2, 12, 7 }, 1, {} },
        { "over, half opacity", rgba, over, { 3, 2, 9, 7 }, 0.5, {} },
        { "over an opaque canvas", QImage::Format_RGBX8888, over, { 3, 2, 9, 7 }, 1, {} },
        { "taken out", rgba, out, { 3, 2, 9, 7 }, 1, {} },
        { "taken out, clipped", rgba, out, { 3, 2, 9, 7 }, 1, { 2, 3, 6, 20 } },
        { "taken out, half a pixel across", rgba, out, { 3.5, 2, 9, 7 }, 1, {} },
        { "taken out, half opacity", rgba, out, { 3, 2, 9, 7 }, 0.5, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Canvas and picture come from the same formula, but the target's offset makes pixels of
        // different alpha meet. Converting to RGBX8888 leaves the canvas opaque for that one case.
        QImage canvas = translucentPicture(16, 12).convertToFormat(c.canvas);
        const QImage picture = translucentPicture(9, 7);
        const QImage expected = paintedByQt(canvas, picture, c.target, c.opacity, c.clip, c.mode);
        drawnThroughContext(canvas, picture, c.target, c.opacity, c.clip, c.mode);
        EXPECT_EQ(canvas, expected);
    }
}

TEST(GraphicsContext, ACanvasSharedWithACopyKeepsTheCopyAsItWas)
{
    QImage canvas(16, 12, QImage::Format_RGBA8888_Premultiplied);
    canvas.fill(Qt::transparent);
    const QImage copy = canvas; // shares canvas's pixels until one of them is written
    const QImage picture = numberedPicture(9, 7, QImage::Format_RGBA8888_Premultiplied, false);
    {
        GraphicsContext context(&canvas);
        context.drawImage(picture, QRectF(3, 2, 9, 7));
    }
    // Pixel (5, 5) lies inside the drawn area, columns 3 to 11 and rows 3 to 9, so writing to the
    // shared pixels without detaching would show up here.
    EXPECT_EQ(qAlpha(copy.pixel(5, 5)), 0);
    // The target's top is row 12 - (2 + 7) = 3, so the picture's first pixel lands at (3, 3);
    // being opaque, it replaces what was there.
    EXPECT_EQ(canvas.pixel(3, 3), picture.pixel(0, 0));
}

// A constant colour cropped to what it covers (a frame's black ground) is written straight
// where that gives the bytes rendering it and drawing the rendering would give, and drawn
// so everywhere else.
TEST(GraphicsContext, AColourDrawnGivesTheBytesOfItsRenderingDrawn)
{
    struct Case
    {
        const char *name;
        QImage::Format canvas;
        CIColor colour; // straight
        // Serves both as the crop of the endless colour and as the place it's drawn, so the image
        // keeps its natural size.
        QRectF target;
        qreal opacity;
        QRectF clip;
    };
    const auto rgba = QImage::Format_RGBA8888_Premultiplied;
    const auto rgbx = QImage::Format_RGBX8888;
    const CIColor black { 0, 0, 0, 1 }, orange { 1, 0.6, 0.2, 1 }, faint { 0.2, 0.4, 1, 0.5 };
    const Case cases[] = {
        { "black over the whole canvas", rgba, black, { 0, 0, 16, 12 }, 1, {} },
        { "an opaque canvas", rgbx, orange, { 0, 0, 16, 12 }, 1, {} },
        { "a part", rgba, orange, { 3, 2, 9, 7 }, 1, {} },
        { "off the canvas's corner", rgba, orange, { -4, 10, 9, 7 }, 1, {} },
        { "wholly off the canvas", rgba, orange, { 40, 40, 9, 7 }, 1, {} },
        { "translucent", rgba, faint, { 3, 2, 9, 7 }, 1, {} },
        { "half a pixel across", rgba, orange, { 3.5, 2, 9, 7 }, 1, {} },
        { "half a pixel wide", rgba, orange, { 3, 2, 9.5, 7 }, 1, {} },
        { "half opacity", rgba, orange, { 3, 2, 9, 7 }, 0.5, {} },
        { "clipped", rgba, orange, { 3, 2, 9, 7 }, 1, { 4, 4, 3, 3 } },
        { "clipped at half a pixel", rgba, orange, { 3, 2, 9, 7 }, 1, { 4, 4.5, 3, 3 } },
        { "clipped past the canvas", rgba, orange, { 3, 2, 9, 7 }, 1, { -2, -3, 9, 9 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage canvas(16, 12, c.canvas);
        canvas.fill(QColor(60, 90, 120, c.canvas == rgbx ? 255 : 200));
        const CIImage colour = CIImage::constantColor(c.colour).cropped(c.target);
        QImage expected;
        {
            // Needed only to learn how many device pixels the target takes, so that the reference
            // rendering has the size the context would use.
            GraphicsContext probe(&canvas);
            const QImage rendered = colour.render(colour.extent(), probe.devicePixelSize(c.target));
            // Ends painting on the canvas before it's copied for the reference and drawn on by
            // another context.
            probe.end();
            expected = paintedByQt(canvas, rendered, c.target, c.opacity, c.clip);
        }
        drawnThroughContext(canvas, colour, c.target, c.opacity, c.clip);
        EXPECT_EQ(canvas, expected);
    }
}

TEST(GraphicsContext, ARowIsOpaqueOnlyWhenEveryPixelOfItIs)
{
    struct Case
    {
        const char *name;
        // May lie at or past count, in which case the pixel must be ignored.
        int translucentAt; // -1: none
        int count;
    };
    const Case cases[] = {
        { "all opaque", -1, 37 },
        { "the first pixel", 0, 37 },
        { "a middle pixel", 18, 37 },
        { "the end of a run of sixteen", 31, 37 },
        { "the last pixel", 36, 37 },
        { "past the counted ones", 36, 36 },
        { "no pixels", 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer holds 37 pixels whatever the count, so a pixel beyond the counted ones is
        // still valid memory. 37 is two runs of sixteen and five left over, and pixel 31 ends the
        // second run.
        std::vector<uchar> row(37 * 4, 0xff);
        // Alpha is the fourth byte of a pixel, and 0xfe is the nearest value to opaque that must
        // still be refused.
        if (c.translucentAt >= 0)
            row[size_t(c.translucentAt) * 4 + 3] = 0xfe;
        // With the pixel at 36 and a count of 36 the row is opaque, since only indexes 0 to 35
        // count. A row of no pixels is opaque too.
        const bool opaque = c.translucentAt < 0 || c.translucentAt >= c.count;
        EXPECT_EQ(Platform::ImageKernels::isOpaqueRow(row.data(), c.count), opaque);
    }
    // Every other byte of a pixel may be anything.
    std::vector<uchar> colours(40 * 4, 0);
    for (size_t i = 3; i < colours.size(); i += 4)
        colours[i] = 0xff;
    // Eight pixels are fewer than one run of sixteen, while forty make two runs and a remainder of
    // eight.
    EXPECT_TRUE(Platform::ImageKernels::isOpaqueRow(colours.data(), 8));
    EXPECT_TRUE(Platform::ImageKernels::isOpaqueRow(colours.data(), 40));
}
