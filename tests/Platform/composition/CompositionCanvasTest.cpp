/*
 * Draws small pictures, quads, gradients and mixes onto a canvas and reads single pixels back,
 * exact where no resampling or blending takes part and within a step or two where rounding does.
 * The canvas counts y upwards from the bottom row, while QImage counts rows from the top, and
 * several tests pin that flip. Most tests fill the canvas with opaque black before drawing, so
 * untouched pixels are known. Later tests check that snapshots stay independent of further
 * drawing, that the weight arithmetic is exact at its ends, and that two vector code paths give
 * equal bytes.
 */
#include "TestSupport.h"
#include <composition/CompositionCanvas.h>
#include <composition/PixelArithmetic.h>
#include <graphics/ImageKernels.h>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

using Platform::CIImage;
using Platform::CompositionCanvas;
using Platform::CompositionPixel;
using Platform::CompositionTexture;
using Platform::VerticalQuad;

namespace {

CompositionTexture pattern(int w, int h)
{
    return CompositionTexture(CIImage::fromQImage(TestSupport::patternImage(w, h)));
}

CompositionTexture plain(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    image.fill(colour);
    return CompositionTexture(CIImage::fromQImage(image));
}

// Channels sit in the packed value from the lowest byte up: 0 is red, 2 is blue, 3 is alpha. For
// 0x80402010, k = 0 gives 0x10 = 16 and k = 3 gives 0x80 = 128.
int channel(CompositionPixel p, int k)
{
    return int((p >> (8 * k)) & 255);
}

// Largest channel difference between the canvas and the texture placed at (x0, y0).
int differenceFrom(const CompositionCanvas &canvas, const CompositionTexture &t, int x0, int y0)
{
    // Staying at 0 means an exact match of the visible part. It would also be the result with no
    // overlap at all, so callers need a placement that reaches the canvas.
    int worst = 0;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            const int cx = x0 + x, cy = y0 + y;
            // Parts of the texture beyond the canvas were clipped and have no pixel to compare. At
            // (30, 20) on a 48 x 32 canvas, 18 columns and 12 rows remain.
            if (cx < 0 || cy < 0 || cx >= canvas.width() || cy >= canvas.height())
                continue;
            for (int k = 0; k < 4; ++k)
                worst = std::max(
                    worst, std::abs(channel(canvas.pixel(cx, cy), k) - channel(t.row(y)[x], k)));
        }
    return worst;
}

// Opaque, so drawing over it keeps alpha at 255 and a partly covered pixel shows its coverage
// directly in the colour channels.
const CompositionPixel black = CompositionCanvas::premultiplied(0, 0, 0);

} // namespace

TEST(CompositionCanvas, aPictureAtItsOwnSizeOnWholePixelsKeepsItsVeryPixels)
{
    const CompositionTexture t = pattern(37, 23);
    // Inside, overlapping every edge, and with an odd offset.
    for (const QPoint at : { QPoint(0, 0), QPoint(5, 9), QPoint(-7, -4), QPoint(30, 20) }) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        CompositionCanvas canvas(QSize(48, 32));
        canvas.fill(black);
        canvas.drawTexture(t, QRectF(at, QSizeF(37, 23)));
        // No tolerance: a whole offset at the picture's own size must copy pixels, not resample
        // them.
        EXPECT_EQ(differenceFrom(canvas, t, at.x(), at.y()), 0);
        // Outside the picture the canvas keeps its colour.
        EXPECT_EQ(canvas.pixel(at.x() > 0 ? at.x() - 1 : 47, 0), black);
    }
}

TEST(CompositionCanvas, aStretchedPictureCoversItsRectangleWithCoverageAtFractionalEdges)
{
    const CompositionTexture white = plain(10, 10, Qt::white);
    CompositionCanvas canvas(QSize(40, 40));
    canvas.fill(black);
    // The rectangle spans x 4.5 to 24.5 and y 6 to 31.5, so column 4 and row 31 are each covered
    // by half.
    canvas.drawTexture(white, QRectF(4.5, 6, 20, 25.5));
    EXPECT_EQ(canvas.pixel(10, 10), 0xFFFFFFFFu); // inside: the plain colour
    EXPECT_EQ(canvas.pixel(3, 10), black); // left of it
    // Half of 255 is 127.5, so one step either way is allowed for rounding.
    EXPECT_NEAR(channel(canvas.pixel(4, 10), 0), 128, 1); // half covered
    EXPECT_NEAR(channel(canvas.pixel(10, 31), 1), 128, 1); // half covered at the top
    EXPECT_EQ(canvas.pixel(10, 32), black);
    EXPECT_EQ(channel(canvas.pixel(4, 10), 3), 255); // over opaque black: opaque
}

TEST(CompositionCanvas, opacityAndShadeScaleThePicture)
{
    const CompositionTexture white = plain(8, 8, Qt::white);
    CompositionCanvas canvas(QSize(8, 8));
    canvas.fill(black);
    canvas.drawTexture(white, QRectF(0, 0, 8, 8), 0.5);
    EXPECT_NEAR(channel(canvas.pixel(3, 3), 0), 128, 1);
    canvas.fill(black);
    canvas.drawTexture(white, QRectF(0, 0, 8, 8), 1, 0.25);
    // 255 x 0.25 = 63.75, which rounds to 64.
    EXPECT_NEAR(channel(canvas.pixel(3, 3), 2), 64, 1);
    EXPECT_EQ(channel(canvas.pixel(3, 3), 3), 255);
    // Nothing to draw: a null picture, no opacity, an empty rectangle.
    canvas.fill(black);
    // The first two calls name a rectangle that holds pixel (3, 3), so it would turn white if
    // either drew.
    canvas.drawTexture({}, QRectF(0, 0, 8, 8));
    canvas.drawTexture(white, QRectF(0, 0, 8, 8), 0);
    canvas.drawTexture(white, QRectF(2, 2, 0, 5));
    EXPECT_EQ(canvas.pixel(3, 3), black);
}

TEST(CompositionCanvas, magnifyingAPlainPictureKeepsItsColourAndTheAxisOrder)
{
    // Left half red, right half blue, bottom row (lowest y) green: stretched, each side keeps
    // its place, y up.
    QImage image(4, 4, QImage::Format_RGBA8888_Premultiplied);
    // Row 3 of the image is its bottom row, which lands at canvas y 0 to 9 once each source pixel
    // is stretched to 10 x 10.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixelColor(x, y, y == 3 ? Qt::green : x < 2 ? Qt::red : Qt::blue);
    CompositionCanvas canvas(QSize(40, 40));
    canvas.fill(black);
    canvas.drawTexture(CompositionTexture(CIImage::fromQImage(image)), QRectF(0, 0, 40, 40));
    // The probes lie far enough from a change of colour that blending neighbouring source pixels
    // mixes equal colours, so exact values can be expected.
    EXPECT_EQ(canvas.pixel(2, 30), CompositionCanvas::premultiplied(1, 0, 0));
    EXPECT_EQ(canvas.pixel(37, 30), CompositionCanvas::premultiplied(0, 0, 1));
    EXPECT_EQ(canvas.pixel(20, 1), CompositionCanvas::premultiplied(0, 1, 0));
}

TEST(CompositionCanvas, mixWeightsZeroAndFullGiveEachSideExactly)
{
    CompositionCanvas canvas(QSize(33, 17));
    canvas.fill(black);
    canvas.drawTexture(pattern(33, 17), QRectF(0, 0, 33, 17));
    // A reference to a layer the canvas itself provides; it is filled here and then handed back to
    // mix as the second side.
    CompositionCanvas &layer = canvas.layer();
    layer.fill(CompositionCanvas::premultiplied(1, 1, 1));
    const CompositionPixel before = canvas.pixel(5, 5);
    // Left third kept, middle mixed half, right third taken from the layer.
    canvas.mix(layer, [](int, uint16_t *w) {
        for (int x = 0; x < 33; ++x)
            w[x] = x < 11 ? 0 : x < 22 ? 128 : 256;
    });
    EXPECT_EQ(canvas.pixel(5, 5), before);
    EXPECT_EQ(canvas.pixel(25, 5), 0xFFFFFFFFu);
    const CompositionPixel mixed = canvas.pixel(15, 5);
    // Half of the layer's white gives 127.5 and the pattern can only add to that, so 127 is the
    // lowest value after rounding down.
    EXPECT_GE(channel(mixed, 0), 127);
    EXPECT_EQ(channel(mixed, 3), 255);
}

TEST(CompositionCanvas, backgroundIsAGradientOrACoveringPictureAndIsKept)
{
    CompositionCanvas canvas(QSize(20, 30));
    const CompositionPixel bottom = CompositionCanvas::premultiplied(0, 0, 0);
    const CompositionPixel top = CompositionCanvas::premultiplied(0, 0, 1);
    // A null picture selects the gradient, from bottom at row 0 to top at the last row.
    canvas.fillBackground({}, bottom, top);
    EXPECT_LE(channel(canvas.pixel(3, 0), 2), 1);
    EXPECT_GE(channel(canvas.pixel(3, 29), 2), 254);
    // Row 15 of rows 0 to 29 is 15/29 of the way up: 255 x 15/29 is about 132.
    EXPECT_NEAR(channel(canvas.pixel(3, 15), 2), 132, 2);

    // A wide picture covers the canvas: cut at the sides, centred.
    QImage wide(40, 10, QImage::Format_RGBA8888_Premultiplied);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 10; ++y)
            wide.setPixelColor(x, y, x < 20 ? Qt::red : Qt::yellow);
    const CompositionTexture picture(CIImage::fromQImage(wide));
    // Covering 20 x 30 with a 40 x 10 picture takes the larger scale, 3, giving 120 x 30 with 50
    // columns cut from each side. The colour border at source column 20 falls on canvas column 10,
    // so column 2 is red and column 17 yellow.
    canvas.fillBackground(picture, bottom, top);
    EXPECT_EQ(canvas.pixel(2, 15), CompositionCanvas::premultiplied(1, 0, 0));
    EXPECT_EQ(canvas.pixel(17, 15), CompositionCanvas::premultiplied(1, 1, 0));
    // The kept background is reused whatever the frame drew since.
    canvas.fill(black);
    // The black fill wiped the canvas, so a kept background still has to be copied in again;
    // skipping the drawing would leave black.
    canvas.fillBackground(picture, bottom, top);
    EXPECT_EQ(canvas.pixel(2, 15), CompositionCanvas::premultiplied(1, 0, 0));
}

TEST(CompositionCanvas, aQuadFacingTheCameraAtDepthZeroDrawsLikeTheFlatPicture)
{
    const CompositionTexture t = pattern(64, 48);
    CompositionCanvas flat(QSize(96, 72)), seen(QSize(96, 72));
    flat.fill(black);
    seen.fill(black);
    const QRectF rect(10.25, 8.5, 70, 52);
    flat.drawTexture(t, rect, 1, 0.75);
    VerticalQuad quad;
    quad.leftX = rect.left();
    quad.rightX = rect.right();
    // QRectF calls its smaller y the top, but y points up on the canvas, so top and bottom change
    // places here.
    quad.bottom = rect.top();
    quad.top = rect.bottom();
    quad.centre = QPointF(48, 36);
    // At depth zero the scale is 200 / (200 + 0) = 1, so the distance has no effect on size and
    // the quad must match the flat rectangle.
    quad.distance = 200;
    // The colour argument is 0 because a texture is given; opacity 1 and shade 0.75 repeat the
    // flat drawing's values.
    seen.drawVerticalQuad(quad, t, 0, 1, 0.75);
    int worst = 0;
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 96; ++x)
            for (int k = 0; k < 4; ++k)
                worst = std::max(
                    worst, std::abs(channel(flat.pixel(x, y), k) - channel(seen.pixel(x, y), k)));
    // Bilinear down then across against across then down: rounding only.
    EXPECT_LE(worst, 2);
}

TEST(CompositionCanvas, quadsAwayFromTheCameraShrinkTowardsTheCentreAndBackFacesDrawNothing)
{
    const CompositionPixel white = CompositionCanvas::premultiplied(1, 1, 1);
    CompositionCanvas canvas(QSize(100, 100));
    VerticalQuad quad;
    quad.leftX = 0;
    quad.rightX = 100;
    quad.bottom = 0;
    quad.top = 100;
    quad.centre = QPointF(50, 50);
    quad.distance = 100;
    quad.leftZ = quad.rightZ = 100; // twice as far: half the size
    canvas.fill(black);
    canvas.drawVerticalQuad(quad, {}, white);
    // The scale is 100 / (100 + 100) = 0.5 about (50, 50), so the quad covers 25 to 75 both ways:
    // 26 is inside, 23 and 77 are outside.
    EXPECT_EQ(canvas.pixel(50, 50), white);
    EXPECT_EQ(canvas.pixel(26, 26), white);
    EXPECT_EQ(canvas.pixel(23, 50), black);
    EXPECT_EQ(canvas.pixel(50, 77), black);

    // The right edge nearer than the left: the right side of the quad is drawn taller.
    quad.leftZ = 100;
    quad.rightZ = 0;
    canvas.fill(black);
    canvas.drawVerticalQuad(quad, {}, white);
    // The left edge, at half size, stands at x = 25 from y 25 to 75, and the right edge at x = 100
    // from 0 to 100. The upper outline is near 98 at column 95 but only near 77 at column 30.
    EXPECT_EQ(canvas.pixel(95, 95), white);
    EXPECT_EQ(canvas.pixel(30, 95), black);

    // Seen from behind (edges swapped): nothing.
    std::swap(quad.leftX, quad.rightX);
    canvas.fill(black);
    canvas.drawVerticalQuad(quad, {}, white);
    EXPECT_EQ(canvas.pixel(50, 50), black);
}

TEST(CompositionCanvas, aSnapshotKeepsItsPixelsWhenTheCanvasDrawsOn)
{
    CompositionCanvas canvas(QSize(6, 4));
    // A canvas that has not been filled yet gives a null snapshot.
    EXPECT_TRUE(canvas.snapshot().isNull());
    canvas.fill(CompositionCanvas::premultiplied(1, 0, 0));
    const CIImage first = canvas.snapshot();
    canvas.fill(CompositionCanvas::premultiplied(0, 0, 1));
    // Rendered only after the second fill, so red here proves the snapshot does not follow the
    // canvas.
    const QImage kept = first.render(QRectF(0, 0, 6, 4));
    EXPECT_EQ(kept.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(canvas.snapshotImage().pixelColor(2, 2), QColor(Qt::blue));
    EXPECT_EQ(first.extent(), QRectF(0, 0, 6, 4));
}

TEST(CompositionCanvas, theImageSnapshotHasTheTopRowFirst)
{
    CompositionCanvas canvas(QSize(3, 2));
    canvas.fill(black);
    canvas.fillRect(QRectF(0, 1, 3, 1), CompositionCanvas::premultiplied(0, 1, 0)); // y = 1, top
    const QImage image = canvas.snapshotImage();
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
    // Canvas row y becomes image row height - 1 - y, so the green row y = 1 of 2 is image row 0.
    EXPECT_EQ(image.pixelColor(1, 0), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::black));
}

TEST(CompositionCanvas, anImageSnapshotTakenAgainUsesItsOwnPixelsButNeverOnesAnotherImageHolds)
{
    CompositionCanvas canvas(QSize(6, 4));
    canvas.fill(CompositionCanvas::premultiplied(1, 0, 0));
    QImage picture;
    canvas.snapshotInto(picture);
    ASSERT_EQ(picture.size(), QSize(6, 4));

    // Held elsewhere (a frame still being drawn into the page): the next goes to new pixels.
    const QImage held = picture;
    canvas.fill(CompositionCanvas::premultiplied(0, 0, 1));
    canvas.snapshotInto(picture);
    EXPECT_EQ(held.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(2, 2), QColor(Qt::blue));
    // constBits is used because bits() would detach shared pixels and so change the very address
    // being compared.
    EXPECT_NE(picture.constBits(), held.constBits());

    // Held by nothing else: the same pixels again, and the same picture a fresh copy gives.
    const uchar *own = picture.constBits();
    canvas.fill(CompositionCanvas::premultiplied(0, 1, 0));
    canvas.snapshotInto(picture);
    EXPECT_EQ(picture.constBits(), own);
    EXPECT_EQ(picture, canvas.snapshotImage());

    // Another size or format is replaced, not written over.
    QImage other(3, 3, QImage::Format_ARGB32);
    canvas.snapshotInto(other);
    EXPECT_EQ(other.size(), QSize(6, 4));
    EXPECT_EQ(other.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(other.pixelColor(0, 0), QColor(Qt::green));

    // An unfilled canvas resets the target to null, so a caller cannot mistake the earlier picture
    // in it for a new one.
    CompositionCanvas empty(QSize(2, 2));
    empty.snapshotInto(other);
    EXPECT_TRUE(other.isNull());
}

TEST(PixelArithmetic, weightsAtTheEndsLeaveValuesExactly)
{
    namespace PA = Platform::PixelArithmetic;
    // The values of a cover clear, translucent and opaque pixels; both values of b have alpha 255,
    // which the check of an opaque top needs.
    for (const CompositionPixel a : { 0x00000000u, 0xFF123456u, 0x80402010u, 0xFFFFFFFFu })
        for (const CompositionPixel b : { 0xFF000000u, 0xFFFEDCBAu }) {
            EXPECT_EQ(PA::lerp(a, b, 0), a);
            EXPECT_EQ(PA::lerp(a, b, 256), b);
            EXPECT_EQ(PA::scaled(a, 256), a);
            EXPECT_EQ(PA::over(b, a), b); // opaque over anything
            EXPECT_EQ(PA::over(0, a), a); // clear over anything
        }
    EXPECT_EQ(PA::weightOf(0), 0u);
    EXPECT_EQ(PA::weightOf(1), 256u);
    EXPECT_EQ(PA::weightOf(-3), 0u);
    // NaN fails every ordered comparison, so it can slip through a plain clamp, and converting it
    // to an integer is undefined; it has to count as 0.
    EXPECT_EQ(PA::weightOf(std::nan("")), 0u);
    EXPECT_EQ(PA::weightOf(0.5), 128u);
}

// The AVX2 loop of a quad's columns gives the bytes of the SSE2 one: a noisy, partly
// translucent picture in perspective, shaded or not, translucent or not, over a picture,
// on columns of odd and even numbers of rows, magnified and reduced.
TEST(CompositionCanvas, aQuadsWideVectorLoopGivesTheSameBytes)
{
    if (!Platform::ImageKernels::avx2())
        GTEST_SKIP() << "no AVX2 here";
    // A fixed seed repeats the same noise in each run. The unsigned product wraps by definition,
    // and the top byte is taken, giving 0 to 255, because the low bits of such a generator repeat
    // quickly.
    uint32_t seed = 4242;
    auto next = [&] { return int((seed = seed * 1664525u + 1013904223u) >> 24); };
    QImage noise(37, 29, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            // Every fourth column gets a random alpha. The colours are scaled by it since a
            // premultiplied channel may not exceed alpha: 200 at alpha 128 becomes 100.
            const int a = x % 4 == 0 ? next() : 255;
            noise.setPixel(x, y, qRgba(next() * a / 255, next() * a / 255, next() * a / 255, a));
        }
    const CompositionTexture texture(CIImage::fromQImage(noise));
    const CompositionTexture under = pattern(97, 71);
    struct Case
    {
        double leftZ, rightZ, bottom, top;
    };
    // The first case stretches 29 texture rows over 62.75. The fourth shrinks them, 19.5 x 150/350
    // being about 8 rows, and the last reaches past both the bottom and top of the 71 rows, so
    // clipping is covered too.
    const Case cases[] = { { 0, 0, 3.5, 66.25 }, { 60, -20, 10, 61 }, { -30, 90, 0.75, 70.5 },
        { 200, 200, 20.5, 40 }, { 10, 10, -12, 90 } };
    for (const Case &c : cases)
        for (const double opacity : { 1.0, 0.6 })
            for (const double shade : { 1.0, 0.7 }) {
                SCOPED_TRACE(testing::Message()
                    << c.leftZ << " " << c.rightZ << " " << c.bottom << " " << c.top << ", opacity "
                    << opacity << ", shade " << shade);
                VerticalQuad quad;
                quad.leftX = 6.5;
                quad.rightX = 90.25;
                quad.leftZ = c.leftZ;
                quad.rightZ = c.rightZ;
                quad.bottom = c.bottom;
                quad.top = c.top;
                quad.centre = QPointF(48.5, 35.5);
                quad.distance = 150;
                // Each call starts from a new canvas with the same picture beneath, so the two
                // results can differ only through the loop that drew the quad.
                auto drawn = [&] {
                    CompositionCanvas canvas(QSize(97, 71));
                    canvas.fill(black);
                    canvas.drawTexture(under, QRectF(0, 0, 97, 71));
                    canvas.drawVerticalQuad(quad, texture, 0, opacity, shade);
                    return canvas.snapshotImage();
                };
                const QImage wide = drawn();
                // The switch is shared by the whole process. It must be on again before the next
                // round, or both images would come from the narrow loop and the comparison would
                // prove nothing; it was on at the start, as the skip above ensures.
                Platform::ImageKernels::setAvx2(false);
                const QImage narrow = drawn();
                Platform::ImageKernels::setAvx2(true);
                EXPECT_EQ(wide, narrow);
            }
}
