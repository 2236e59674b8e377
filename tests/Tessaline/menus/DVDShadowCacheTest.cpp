/*
 * Checks that shadows drawn through DVDShadowCache match, byte for byte, those that
 * referenceShadow renders from scratch, and that the cache hits, misses and drops entries when
 * expected. The image helpers make pictures with different alpha, and canvasWith draws a shadow
 * for one of them on a grey canvas through whichever Draw it is given. Swapping referenceShadow
 * for a cache wrapped by through therefore changes only the drawing path, and sameBytes compares
 * the two canvases. Counters are cumulative for a cache object, so the expected figures depend on
 * the exact draws made on it before they are read.
 */
#include <disc/DLBitmapImage.h>
#include <menus/DVDMenu.h>
#include <menus/DVDShadowCache.h>

#include <graphics/CIFilter.h>
#include <graphics/CIImage.h>
#include <graphics/GraphicsContext.h>

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

using Platform::CIImage;
using Platform::GraphicsContext;

// A rounded card of w x h with a gradient inside and clear corners.
QImage card(
    int w, int h, const QColor &from = Qt::red, const QColor &to = Qt::yellow, double radius = 12)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size and format starts with undefined pixels, so the corners outside
    // the rounded path are clear only because of this fill.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, w, h);
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
    p.fillPath(shape, fill);
    return image;
}

// Alpha falling from left to right: a shadow of every strength.
QImage fading(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // The divisor is at least 1, so a one-pixel-wide image does not divide by zero. At w = 120, x
    // = 0 gives alpha 255, x = 60 gives 255 - 128 = 127, and x = 119 gives 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor(40, 200, 90, 255 - 255 * x / std::max(w - 1, 1)));
    return image;
}

QImage opaque(int w, int h)
{
    // RGB32 has no alpha channel, so the silhouette of this picture is its full rectangle.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 240));
    return image;
}

DVDShadow shadowOf(
    double blur, const QColor &colour = QColor(0, 0, 0, 180), const QPointF &offset = { 4, -5 })
{
    DVDShadow shadow;
    shadow.enabled = true;
    shadow.offset = offset;
    shadow.blurRadius = blur;
    shadow.color = colour;
    return shadow;
}

// How the painter is set before the shadow is drawn: a menu canvas's scale, an element's
// turn about its centre.
struct Placement
{
    // In the canvas's units before scale is applied: at scale 0.5 a target at 60,50 of 180 x 120
    // covers 30,25 and 90 x 60 canvas pixels.
    QRectF target;
    double scale = 1;
    double degrees = 0;
};

using Draw
    = std::function<void(GraphicsContext &, const DVDShadow &, const CIImage &, const QRectF &)>;

// A 320 x 240 grey canvas with the shadow drawn through draw.
QImage canvasWith(const Draw &draw, const DVDShadow &shadow, const QImage &picture,
    const Placement &at = { QRectF(60, 50, 180, 120) })
{
    const CIImage image = CIImage::fromQImage(picture);
    return DLBitmapImage::imageDrawnWith(QSizeF(320, 240), [&](GraphicsContext &c, QPainter &p) {
        p.fillRect(QRectF(0, 0, 320, 240), QColor(90, 90, 90));
        p.scale(at.scale, at.scale);
        const QPointF centre = at.target.center();
        // Painter transforms apply to coordinates in reverse order of the calls: the centre is
        // moved to the origin, turned there, moved back and lastly scaled. For the default target
        // the centre is 150,110, and it stays fixed under any rotation.
        p.translate(centre);
        p.rotate(at.degrees);
        p.translate(-centre);
        draw(c, shadow, image, at.target);
    });
}

// The drop shadow as it was drawn before renderings were kept: the tinted, blurred
// silhouette drawn as an image-processing image.
void referenceShadow(
    GraphicsContext &context, const DVDShadow &shadow, const CIImage &picture, const QRectF &target)
{
    if (!shadow.enabled || !shadow.color.isValid())
        return;
    // Converted first so that the components read below are red, green and blue even if the colour
    // was given in another model.
    const QColor c = shadow.color.toRgb();
    auto tint = Platform::CIFilter::filterWithName(QStringLiteral("CISourceInCompositing"));
    tint->setValue(QStringLiteral("inputImage"),
        QVariant::fromValue(
            CIImage::constantColor({ c.redF(), c.greenF(), c.blueF(), c.alphaF() })));
    tint->setValue(QStringLiteral("inputBackgroundImage"), QVariant::fromValue(picture));
    // Source-in keeps the constant colour in proportion to the picture's alpha, so the picture's
    // own colours have no effect. The constant colour has no bounds, hence the crop to the
    // picture's extent.
    CIImage silhouette = tint->outputImage().cropped(picture.extent());
    if (shadow.blurRadius > 0) {
        auto blur = Platform::CIFilter::filterWithName(QStringLiteral("CIGaussianBlur"));
        blur->setValue(QStringLiteral("inputImage"), QVariant::fromValue(silhouette));
        blur->setValue(QStringLiteral("inputRadius"), shadow.blurRadius);
        silhouette = blur->outputImage();
    }
    const QRectF extent = picture.extent();
    // A blur reaches beyond the picture, so the silhouette's own extent is drawn rather than the
    // picture's; an unbounded result falls back to the picture's extent.
    const QRectF spread = silhouette.isInfinite() ? extent : silhouette.extent();
    const double sx = target.width() / extent.width();
    const double sy = target.height() / extent.height();
    // The spread is scaled from picture pixels to target units, but the offset is added unscaled.
    // With a 360-wide picture in a 180-wide target at x = 60, sx is 0.5; a spread starting 10
    // pixels to the left and an offset of 4 give x = 60 - 5 + 4 = 59. The picture must have a
    // nonzero width and height.
    const QRectF to(target.x() + (spread.x() - extent.x()) * sx + shadow.offset.x(),
        target.y() + (spread.y() - extent.y()) * sy + shadow.offset.y(), spread.width() * sx,
        spread.height() * sy);
    context.drawImage(silhouette, to, spread);
}

// The returned function holds the cache by reference, so the cache must outlive it.
Draw through(DVDShadowCache &cache)
{
    return [&cache](GraphicsContext &c, const DVDShadow &s, const CIImage &p, const QRectF &t) {
        cache.drawShadow(c, s, p, t);
    };
}

// Byte for byte, with the first differing pixel in the message.
testing::AssertionResult sameBytes(const QImage &a, const QImage &b)
{
    // Equal sizes are needed before the loop, which uses a's bounds to read b.
    if (a.size() != b.size() || a.format() != b.format())
        return testing::AssertionFailure() << "size or format differs";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return testing::AssertionFailure() << "pixel " << x << "," << y << ": " << std::hex
                                                   << a.pixel(x, y) << " against " << b.pixel(x, y);
    // pixel() reports eight bits a channel, so a difference in a finer format is caught only by
    // comparing the whole images.
    if (a != b)
        return testing::AssertionFailure() << "the bytes differ";
    return testing::AssertionSuccess();
}

struct DrawCase
{
    const char *name;
    QImage picture;
    DVDShadow shadow;
    Placement at;
};

TEST(DVDShadowCache, AKeptShadowIsTheOneDrawingItAgainWouldMake)
{
    const QRectF target(60, 50, 180, 120);
    // The rows vary blur, alpha, picture-to-target ratio and painter transform separately. The
    // ratio goes both ways: 360 x 240 is halved into its target, while 50 x 20 is doubled into 100
    // x 40.
    const std::vector<DrawCase> cases = {
        { "no blur", card(180, 120), shadowOf(0), { target } },
        { "sampled blur", card(180, 120), shadowOf(2), { target } },
        { "box blur", card(180, 120), shadowOf(8), { target } },
        { "wide blur", card(180, 120), shadowOf(30), { target } },
        { "translucent colour", card(180, 120), shadowOf(8, QColor(20, 40, 200, 90)), { target } },
        { "picture larger than its target", card(360, 240), shadowOf(8), { target } },
        { "half-size canvas", card(180, 120), shadowOf(8), { target, 0.5 } },
        { "enlarged canvas", card(180, 120), shadowOf(6), { target, 1.37 } },
        { "turned element", card(180, 120), shadowOf(8), { target, 1, 30 } },
        { "fractional target", card(99, 61), shadowOf(5, Qt::blue, { 2.5, -3.25 }),
            { QRectF(10.3, 7.7, 99.5, 61.25) } },
        { "fading alpha", fading(120, 80), shadowOf(7), { target } },
        { "opaque picture", opaque(150, 90), shadowOf(10), { target } },
        { "text-sized picture", card(50, 20, Qt::white, Qt::white, 3), shadowOf(8),
            { QRectF(102, 102, 100, 40) } },
    };
    for (const DrawCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage reference = canvasWith(referenceShadow, c.shadow, c.picture, c.at);
        // A new cache for each row makes the first draw a certain miss and the second the only
        // possible hit, which the counts below rely on.
        DVDShadowCache cache;
        const QImage first = canvasWith(through(cache), c.shadow, c.picture, c.at);
        const QImage again = canvasWith(through(cache), c.shadow, c.picture, c.at);
        // The first comparison covers a shadow just rendered, the second one drawn from the kept
        // rendering.
        EXPECT_TRUE(sameBytes(first, reference));
        EXPECT_TRUE(sameBytes(again, reference));
        const auto figures = cache.figures();
        EXPECT_EQ(figures.misses, 1);
        EXPECT_EQ(figures.hits, 1);
        EXPECT_EQ(figures.entries, 1);
        // A cache that keeps nothing draws the same.
        DVDShadowCache none(0);
        EXPECT_TRUE(sameBytes(canvasWith(through(none), c.shadow, c.picture, c.at), reference));
        EXPECT_EQ(none.figures().entries, 0);
    }
    // DVDMenu::drawShadow goes through the shared cache, to the same pixels.
    const Draw menu = &DVDMenu::drawShadow;
    const QImage picture = card(180, 120);
    const QImage reference = canvasWith(referenceShadow, shadowOf(8), picture);
    EXPECT_TRUE(sameBytes(canvasWith(menu, shadowOf(8), picture), reference));
    EXPECT_TRUE(sameBytes(canvasWith(menu, shadowOf(8), picture), reference));
}

// What one change does to a kept shadow: drawn from it, or rendered anew; either way the
// pixels are the reference's for the new picture and shadow.
struct ChangeCase
{
    const char *name;
    QImage picture;
    DVDShadow shadow;
    Placement at;
    // True if the second draw must be served from the rendering kept by the first.
    bool kept;
};

TEST(DVDShadowCache, OnlyWhatTheSilhouetteDependsOnRendersAgain)
{
    const QRectF target(60, 50, 180, 120);
    const QImage picture = card(180, 120);
    const DVDShadow shadow = shadowOf(8);
    // Rounder corners leave the size at 180 x 120, so a cache that compared sizes alone would fail
    // that row. The other colour differs by a single step of alpha, 180 to 181. Both kept moves
    // are by whole units, so these rows say nothing about fractional ones.
    const std::vector<ChangeCase> cases = {
        { "other colours, same shape", card(180, 120, Qt::blue, Qt::green), shadow, { target },
            true },
        { "moved target", picture, shadow, { target.translated(-31, 17) }, true },
        { "other offset", picture, shadowOf(8, QColor(0, 0, 0, 180), { -9, 12 }), { target },
            true },
        { "rounder corners", card(180, 120, Qt::red, Qt::yellow, 30), shadow, { target }, false },
        { "other size", card(181, 120), shadow, { target }, false },
        { "other colour", picture, shadowOf(8, QColor(0, 0, 0, 181)), { target }, false },
        { "other blur", picture, shadowOf(9), { target }, false },
        { "other scale", picture, shadow, { target, 0.75 }, false },
        { "larger target", picture, shadow, { target.adjusted(0, 0, 30, 20) }, false },
    };
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        DVDShadowCache cache;
        canvasWith(through(cache), shadow, picture, { target });
        const QImage changed = canvasWith(through(cache), c.shadow, c.picture, c.at);
        // Compared for kept rows too, so a hit that returns a stale shadow fails here even when
        // the counts are right.
        EXPECT_TRUE(sameBytes(changed, canvasWith(referenceShadow, c.shadow, c.picture, c.at)));
        const auto figures = cache.figures();
        EXPECT_EQ(figures.hits, c.kept ? 1 : 0);
        // The priming draw is one miss by itself; a row that is not kept adds the second.
        EXPECT_EQ(figures.misses, c.kept ? 1 : 2);
    }
}

TEST(DVDShadowCache, KeepsWithinItsBytesAndEntriesDroppingTheLeastRecentlyUsed)
{
    const DVDShadow shadow = shadowOf(8);
    // Each width gives a picture of another size, and so a rendering of its own; repeating a width
    // asks for the same one again.
    const auto drawWidth = [&](DVDShadowCache &cache, int w) {
        return canvasWith(through(cache), shadow, card(w, 100), { QRectF(20, 20, w, 100) });
    };
    // Room for four renderings of these, not five.
    DVDShadowCache probe;
    drawWidth(probe, 109);
    // Four and a half times the widest rendering used below, so four fit whatever their widths. If
    // that one took 1000 bytes, room would be 4500. Multiplying before halving keeps the half that
    // 9 / 2 would lose in integers.
    const qsizetype room = probe.figures().bytes * 9 / 2;
    DVDShadowCache bytes(room);
    for (int w = 100; w < 110; ++w) {
        drawWidth(bytes, w);
        EXPECT_LE(bytes.figures().bytes, room);
    }
    // After widths 100 to 109, the four left are the latest, 106 to 109.
    EXPECT_EQ(bytes.figures().entries, 4);
    drawWidth(bytes, 100); // the oldest, gone
    EXPECT_EQ(bytes.figures().hits, 0);
    drawWidth(bytes, 109); // still kept
    EXPECT_EQ(bytes.figures().hits, 1);

    DVDShadowCache entries(DVDShadowCache::defaultMaxBytes, 2);
    drawWidth(entries, 100);
    drawWidth(entries, 101);
    drawWidth(entries, 100); // used again: 101 is now the least recent
    drawWidth(entries, 102);
    // Hits so far: one, from the second draw of 100. Drawing 102 pushed out 101, so the next draw
    // of 100 hits again, making two, and the draw of 101 after it misses and leaves the count at
    // two.
    EXPECT_EQ(entries.figures().entries, 2);
    drawWidth(entries, 100);
    EXPECT_EQ(entries.figures().hits, 2);
    drawWidth(entries, 101);
    EXPECT_EQ(entries.figures().hits, 2);

    // A rendering larger than the whole cache is drawn and not kept.
    DVDShadowCache small(1024);
    const QImage drawn = drawWidth(small, 100);
    EXPECT_TRUE(sameBytes(
        drawn, canvasWith(referenceShadow, shadow, card(100, 100), { QRectF(20, 20, 100, 100) })));
    // The 100 x 100 area alone would take 10000 bytes at one byte a pixel, well over the limit of
    // 1024.
    EXPECT_EQ(small.figures().entries, 0);
    EXPECT_EQ(small.figures().bytes, 0);

    // This cache still holds two renderings here, so the zeros below come from clear().
    entries.clear();
    EXPECT_EQ(entries.figures().entries, 0);
    EXPECT_EQ(entries.figures().bytes, 0);
}

TEST(DVDShadowCache, AShadowThatIsOffOrHasNoPictureDrawsNothing)
{
    const QImage picture = card(180, 120);
    // The expected canvas comes from a draw function that does nothing, leaving just the grey
    // background.
    const QImage bare = canvasWith(
        [](GraphicsContext &, const DVDShadow &, const CIImage &, const QRectF &) {}, {}, picture);
    DVDShadowCache cache;
    DVDShadow off = shadowOf(8);
    off.enabled = false;
    EXPECT_TRUE(sameBytes(canvasWith(through(cache), off, picture), bare));
    DVDShadow invalid = shadowOf(8);
    invalid.color = QColor();
    EXPECT_TRUE(sameBytes(canvasWith(through(cache), invalid, picture), bare));
    EXPECT_TRUE(sameBytes(canvasWith(through(cache), shadowOf(8), QImage()), bare));
    // One cache served all three draws, so this also shows that none of them left an entry behind.
    EXPECT_EQ(cache.figures().entries, 0);
}

// Production's threads and the editor draw through one cache at once.
TEST(DVDShadowCache, ThreadsDrawingAtOnceGetTheReferencePixels)
{
    const std::vector<QImage> pictures
        = { card(180, 120), card(120, 90), fading(100, 60), card(60, 40, Qt::white, Qt::white, 4) };
    const DVDShadow shadow = shadowOf(8);
    std::vector<QImage> references;
    // Made before any worker starts, so the threads only read the references and pictures.
    for (const QImage &picture : pictures)
        references.push_back(canvasWith(referenceShadow, shadow, picture));
    // Room for three of the four: renderings are dropped and made again while others draw.
    DVDShadowCache cache(DVDShadowCache::defaultMaxBytes, 3);
    constexpr int threads = 6, rounds = 12;
    // One slot for each thread, so no two threads write the same counter and no lock is needed.
    std::vector<int> wrong(threads, 0);
    std::vector<std::thread> workers;
    // t is captured by value because the loop goes on changing it while the workers run.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                // Starting points are staggered: in round 0 threads 0 to 5 take pictures 0, 1, 2,
                // 3, 0, 1. Some threads can thus want the same rendering while others push it out.
                const size_t k = size_t(t + r) % pictures.size();
                if (canvasWith(through(cache), shadow, pictures[k]) != references[k])
                    ++wrong[size_t(t)];
            }
        });
    // The joins must come before wrong and the figures are read, so that every worker's writes are
    // finished and visible.
    for (auto &worker : workers)
        worker.join();
    EXPECT_EQ(wrong, std::vector<int>(threads, 0));
    const auto figures = cache.figures();
    // 6 x 12 = 72 draws, each counted once as a hit or a miss. How they divide depends on thread
    // timing, so only the sum is exact.
    EXPECT_EQ(figures.hits + figures.misses, threads * rounds);
    EXPECT_GT(figures.hits, 0);
    EXPECT_LE(figures.entries, 3);
}

} // namespace
