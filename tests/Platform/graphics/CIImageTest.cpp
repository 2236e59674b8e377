#include "TestSupport.h"
#include <graphics/CIImage.h>
#include <graphics/ImageKernels.h>
#include <threads/WorkerPool.h>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using Platform::CIColor;
using Platform::CIImage;

namespace {

QImage pattern(int w, int h)
{
    return TestSupport::patternImage(w, h);
}

QRgb at(const QImage &img, int x, int y)
{
    return img.pixel(x, y);
}

} // namespace

TEST(CIImage, nullAndInfiniteImages)
{
    EXPECT_TRUE(CIImage().isNull());
    EXPECT_TRUE(CIImage().render(QRectF(0, 0, 4, 4)).pixel(0, 0) == 0u);
    const CIImage empty = CIImage::emptyImage();
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isInfinite());
    EXPECT_FALSE(CIImage::fromQImage(pattern(3, 3)).isInfinite());
    EXPECT_EQ(CIImage::fromQImage(pattern(3, 2)).extent(), QRectF(0, 0, 3, 2));
}

TEST(CIImage, roundTripThroughQImageAndBytes)
{
    const QImage src = pattern(17, 9);
    const QImage back = CIImage::fromQImage(src).render(QRectF(0, 0, 17, 9));
    ASSERT_EQ(back.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGBA8888), src);

    const QImage rgba = src.convertToFormat(QImage::Format_RGBA8888);
    const CIImage fromBytes
        = CIImage::fromRGBA(rgba.constBits(), 17, 9, int(rgba.bytesPerLine()), false);
    EXPECT_EQ(fromBytes.render(QRectF(0, 0, 17, 9)).convertToFormat(QImage::Format_RGBA8888), src);

    // Straight alpha in, premultiplied out.
    const uchar halfRed[4] = { 255, 0, 0, 128 };
    const QImage r = CIImage::fromRGBA(halfRed, 1, 1, 4, false).render(QRectF(0, 0, 1, 1));
    EXPECT_EQ(r.constBits()[0], 128);
    EXPECT_EQ(r.constBits()[3], 128);
}

TEST(CIImage, yUpBottomLeftPixelRendersAtTheQImageBottomLeft)
{
    // A red pixel at y-up (0, 0), built from bytes whose last row is the lowest.
    uchar bytes[2 * 2 * 4] = {};
    uchar *bottomLeft = bytes + 1 * 8; // second (bottom) row, first pixel
    bottomLeft[0] = 255;
    bottomLeft[3] = 255;
    const CIImage img = CIImage::fromRGBA(bytes, 2, 2, 8, true);
    const QImage out = img.render(QRectF(0, 0, 2, 2));
    EXPECT_EQ(at(out, 0, 1), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(at(out, 0, 0)), 0);
    // The same pixel is the one a crop of (0, 0, 1, 1) keeps.
    const CIImage corner = img.cropped(QRectF(0, 0, 1, 1));
    EXPECT_EQ(corner.render(QRectF(0, 0, 1, 1)).pixel(0, 0), qRgba(255, 0, 0, 255));
    // Via a QImage the top row is the highest y.
    QImage q(2, 2, QImage::Format_RGBA8888);
    q.fill(Qt::transparent);
    q.setPixelColor(0, 1, Qt::red);
    EXPECT_EQ(
        CIImage::fromQImage(q).cropped(QRectF(0, 0, 1, 1)).render(QRectF(0, 0, 1, 1)).pixel(0, 0),
        qRgba(255, 0, 0, 255));
}

TEST(CIImage, cropAndIntegerTranslationMovePixelsExactly)
{
    const QImage src = pattern(20, 10);
    const CIImage img = CIImage::fromQImage(src);
    const CIImage crop = img.cropped(QRectF(5, 2, 8, 4));
    EXPECT_EQ(crop.extent(), QRectF(5, 2, 8, 4));
    // y-up rows 2..5 are QImage rows 4..7.
    EXPECT_EQ(crop.render(QRectF(5, 2, 8, 4)).convertToFormat(QImage::Format_RGBA8888),
        src.copy(5, 4, 8, 4));
    // Outside the crop nothing is left.
    EXPECT_EQ(qAlpha(crop.render(QRectF(0, 0, 20, 10)).pixel(0, 0)), 0);

    const struct
    {
        double dx, dy;
    } moves[] = { { 3, 0 }, { 0, -4 }, { -7, 5 }, { 100, 200 } };
    for (const auto &m : moves) {
        const CIImage moved = img.translated(m.dx, m.dy);
        EXPECT_EQ(moved.extent(), QRectF(m.dx, m.dy, 20, 10));
        EXPECT_EQ(
            moved.render(QRectF(m.dx, m.dy, 20, 10)).convertToFormat(QImage::Format_RGBA8888), src)
            << m.dx << "," << m.dy;
    }
    EXPECT_TRUE(img.cropped(QRectF(30, 30, 5, 5)).extent().isEmpty());
}

TEST(CIImage, scalingAndRotationResample)
{
    QImage grey(10, 10, QImage::Format_RGBA8888);
    grey.fill(QColor(100, 150, 200));
    const CIImage img = CIImage::fromQImage(grey);

    const CIImage doubled = img.scaled(2, 3);
    EXPECT_EQ(doubled.extent(), QRectF(0, 0, 20, 30));
    const QImage out = doubled.render(QRectF(0, 0, 20, 30));
    EXPECT_EQ(out.pixel(10, 15), qRgb(100, 150, 200));
    EXPECT_EQ(out.pixel(0, 0), qRgb(100, 150, 200));

    QTransform quarter;
    quarter.rotate(90); // (x, y) -> (-y, x)
    const CIImage rotated = img.transformed(quarter);
    EXPECT_NEAR(rotated.extent().x(), -10, 1e-9);
    EXPECT_NEAR(rotated.extent().width(), 10, 1e-9);
    EXPECT_EQ(rotated.render(QRectF(-10, 0, 10, 10)).pixel(5, 5), qRgb(100, 150, 200));

    // A half-pixel move blends two columns evenly.
    QImage two(2, 1, QImage::Format_RGBA8888);
    two.setPixelColor(0, 0, QColor(0, 0, 0));
    two.setPixelColor(1, 0, QColor(200, 200, 200));
    const QImage half = CIImage::fromQImage(two).translated(0.5, 0).render(QRectF(1, 0, 1, 1));
    EXPECT_NEAR(qRed(half.pixel(0, 0)), 100, 1);

    // Rendering a rectangle into a smaller buffer scales it.
    EXPECT_EQ(img.render(QRectF(0, 0, 10, 10), QSize(5, 5)).pixel(2, 2), qRgb(100, 150, 200));
}

TEST(CIImage, constantColourIsTheSameEverywhereAndInfinite)
{
    const CIImage c = CIImage::constantColor(CIColor { 1, 0.5, 0, 0.5 });
    EXPECT_TRUE(c.isInfinite());
    const QRectF places[] = { { 0, 0, 4, 4 }, { -1e6, 3e5, 4, 4 }, { 12.5, -7.25, 4, 4 } };
    for (const QRectF &r : places) {
        const QImage out = c.render(r);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const uchar *p = out.constScanLine(y) + 4 * x;
                EXPECT_EQ(p[0], 128);
                EXPECT_EQ(p[1], 64);
                EXPECT_EQ(p[2], 0);
                EXPECT_EQ(p[3], 128);
            }
    }
    // Cropped and rotated it keeps its colour inside and stays transparent outside.
    QTransform t;
    t.rotate(30);
    const CIImage square = c.cropped(QRectF(0, 0, 10, 10)).transformed(t);
    EXPECT_FALSE(square.isInfinite());
    const QImage out = square.render(square.extent().toAlignedRect());
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
}

TEST(CIImage, compositesObeyAlpha)
{
    const QImage src = pattern(6, 6);
    const CIImage opaque = CIImage::fromQImage(src);
    const CIImage background = CIImage::constantColor({ 0, 0, 1, 1 });
    const CIImage over = opaque.composited(background);
    EXPECT_TRUE(over.isInfinite());
    EXPECT_EQ(over.render(QRectF(0, 0, 6, 6)).convertToFormat(QImage::Format_RGBA8888), src);
    EXPECT_EQ(over.render(QRectF(10, 10, 1, 1)).pixel(0, 0), qRgb(0, 0, 255));

    QImage clear(6, 6, QImage::Format_RGBA8888);
    clear.fill(Qt::transparent);
    EXPECT_EQ(CIImage::fromQImage(clear)
                  .composited(opaque)
                  .render(QRectF(0, 0, 6, 6))
                  .convertToFormat(QImage::Format_RGBA8888),
        src);

    QImage half(1, 1, QImage::Format_RGBA8888);
    half.fill(QColor(255, 255, 255, 128));
    const QImage blended = CIImage::fromQImage(half)
                               .composited(CIImage::constantColor({ 0, 0, 0, 1 }))
                               .render(QRectF(0, 0, 1, 1));
    const uchar *p = blended.constBits();
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_EQ(p[3], 255);
}

TEST(CIImage, layeredIsTheCompositesInTurn)
{
    const CIImage opaque = CIImage::fromQImage(pattern(30, 20));
    const CIImage translucent
        = CIImage::fromQImage(TestSupport::translucentPatternImage(16, 12, 37, 11))
              .translated(20, 12);
    const CIImage black = CIImage::constantColor({ 0, 0, 0, 1 }).cropped(QRectF(-5, -3, 44, 30));
    const CIImage mark = CIImage::constantColor({ 1, 1, 1, 0.5 }).cropped(QRectF(2, 2, 9, 4));
    const CIImage tint = CIImage::constantColor({ 0, 0.5, 1, 0.3 });
    const struct
    {
        const char *name;
        std::vector<CIImage> layers;
        int tolerance; // an infinite colour is rounded to bytes once instead of at the end
    } cases[] = {
        { "picture on black with overlays", { black, opaque.translated(4, 0), mark, translucent },
            0 },
        { "overlays reaching past the picture", { opaque, translucent, mark }, 0 },
        { "over an infinite colour", { tint, opaque, translucent, mark }, 1 },
        { "an infinite colour over layers", { opaque, mark, tint }, 1 },
        { "two layers", { opaque, translucent }, 0 },
    };
    const QRectF around(-8, -6, 50, 40);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CIImage inTurn = c.layers.front();
        for (size_t i = 1; i < c.layers.size(); ++i)
            inTurn = c.layers[i].composited(inTurn);
        const CIImage layered = CIImage::layered(c.layers);
        EXPECT_EQ(layered.extent(), inTurn.extent());
        EXPECT_EQ(layered.isInfinite(), inTurn.isInfinite());
        const QImage a = layered.render(around), b = inTurn.render(around);
        int worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width() * 4; ++x)
                worst = std::max(worst, std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]));
        EXPECT_LE(worst, c.tolerance);
    }
    // Null layers are left out.
    EXPECT_TRUE(CIImage::layered({}).isNull());
    EXPECT_TRUE(CIImage::layered({ CIImage(), CIImage() }).isNull());
    const CIImage alone = CIImage::layered({ CIImage(), translucent, CIImage() });
    EXPECT_EQ(alone.render(around), translucent.render(around));
    EXPECT_EQ(CIImage::layered({ opaque, CIImage(), mark }).render(around),
        mark.composited(opaque).render(around));
}

TEST(CIImage, aBufferIsRecycledOnlyOnceNoImageHoldsIt)
{
    // Large enough for the image layer to keep freed buffers for the next picture.
    const QImage source = pattern(256, 128);
    const CIImage kept = CIImage::fromQImage(source).translated(0.5, 0);
    const QImage before = kept.render(kept.extent());
    const uchar *keptPixels = kept.row(0);
    const uchar *dropped = nullptr;
    for (int i = 0; i < 8; ++i) {
        const CIImage other = CIImage::fromQImage(source).translated(0.1 * (i + 1), 0);
        EXPECT_NE(other.row(0), keptPixels);
        if (dropped) { // the one dropped a round ago serves again
            EXPECT_EQ(other.row(0), dropped);
        }
        dropped = other.row(0);
    }
    EXPECT_EQ(kept.render(kept.extent()), before);
}

// Source-over of pictures (and of pictures over constant colours) is done in bytes; it must
// give, pixel for pixel, what the premultiplied float formula rounds to, wherever the two
// pictures overlap, meet the other's outside colour or are absent.
TEST(CIImage, sourceOverGivesTheRoundedFloatFormulaEverywhere)
{
    // Premultiplied random pixels with alpha 0 and 255 well represented.
    const auto randomPicture = [](int w, int h, unsigned seed) {
        QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < h; ++y) {
            uchar *row = image.scanLine(y);
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                const unsigned pick = (seed >> 8) % 4;
                const int a = pick == 0 ? 0 : pick == 1 ? 255 : int((seed >> 12) % 256);
                for (int c = 0; c < 3; ++c) {
                    seed = seed * 1103515245u + 12345u;
                    row[4 * x + c] = uchar(a == 0 ? 0 : (seed >> 10) % (a + 1));
                }
                row[4 * x + 3] = uchar(a);
            }
        }
        return image;
    };
    const QImage over = randomPicture(23, 17, 7);
    const QImage under = randomPicture(31, 13, 99);
    const CIImage source = CIImage::fromQImage(over).translated(5, 3);
    struct Case
    {
        const char *name;
        CIImage background;
        int tolerance; // a colour of no whole bytes is rendered rounded for the reference
    };
    const Case cases[] = {
        { "a picture", CIImage::fromQImage(under), 0 },
        { "a picture over black",
            CIImage::fromQImage(under).composited(CIImage::constantColor({ 0, 0, 0, 1 })), 0 },
        { "opaque black", CIImage::constantColor({ 0, 0, 0, 1 }), 0 },
        { "half-transparent grey", CIImage::constantColor({ 0.5, 0.5, 0.5, 0.5 }), 1 },
    };
    const QRectF area(-4, -4, 40, 30);
    const QImage top = source.render(area);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage bottom = c.background.render(area);
        const QImage result = source.composited(c.background).render(area);
        ASSERT_EQ(result.size(), top.size());
        int mixed = 0;
        for (int y = 0; y < result.height(); ++y) {
            for (int x = 0; x < result.width(); ++x) {
                const uchar *s = top.constScanLine(y) + 4 * x;
                const uchar *b = bottom.constScanLine(y) + 4 * x;
                const uchar *o = result.constScanLine(y) + 4 * x;
                const float keep = 1.f - s[3] / 255.f;
                mixed += s[3] > 0 && s[3] < 255 && b[3] > 0 ? 1 : 0;
                for (int k = 0; k < 4; ++k) {
                    const float value = (s[k] / 255.f + b[k] / 255.f * keep) * 255.f + 0.5f;
                    ASSERT_NEAR(int(o[k]), int(std::clamp(value, 0.f, 255.f)), c.tolerance)
                        << x << "," << y << " component " << k;
                }
            }
        }
        EXPECT_GT(mixed, 50);
    }
}

// Inside a serial scope the kernels' work stays on the calling thread in one piece, also
// for work big enough to be split; outside it, and after it ends, it is split again.
TEST(ImageKernels, aSerialScopeKeepsTheWorkOnItsThread)
{
    namespace IK = Platform::ImageKernels;
    const auto pieces = [] {
        std::mutex mutex;
        std::vector<std::pair<int, int>> ranges;
        std::set<std::thread::id> threads;
        IK::parallelFor(4096, 1, [&](int begin, int end) {
            std::lock_guard guard(mutex);
            ranges.emplace_back(begin, end);
            threads.insert(std::this_thread::get_id());
        });
        return std::make_pair(ranges, threads);
    };
    {
        const IK::SerialScope serial;
        {
            const IK::SerialScope nested;
        }
        const auto [ranges, threads] = pieces();
        EXPECT_EQ(ranges, (std::vector<std::pair<int, int>> { { 0, 4096 } }));
        EXPECT_EQ(threads, std::set<std::thread::id> { std::this_thread::get_id() });
    }
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(pieces().first.size(), 1u);
    }
}

// A chunk that throws, on the calling thread or on a worker: the call still returns only once
// every other chunk has run (they may use what the caller holds), and then throws what it
// threw. Before, a worker's throw left the call waiting for ever, and the caller's returned
// while the workers went on.
TEST(ImageKernels, aChunkThatThrowsReachesTheCallerOnceEveryOtherChunkHasRun)
{
    namespace IK = Platform::ImageKernels;
    if (Platform::WorkerPool::shared().threadCount() < 1)
        GTEST_SKIP() << "no workers: every chunk runs on the caller";
    for (const bool onCaller : { true, false }) {
        SCOPED_TRACE(onCaller ? "thrown on the calling thread" : "thrown on a worker");
        struct Run
        {
            std::atomic<int> ran { 0 }; // items of the chunks that ran to their end
            std::atomic<int> thrown { 0 }; // items of the chunks that threw
            int ranWhenThrown = -1;
            bool threw = false;
            std::promise<void> ended;
        };
        const auto run = std::make_shared<Run>();
        std::future<void> ended = run->ended.get_future();
        std::thread([run, onCaller] {
            const std::thread::id caller = std::this_thread::get_id();
            try {
                IK::parallelFor(256, 1, [&](int begin, int end) {
                    if ((std::this_thread::get_id() == caller) == onCaller) {
                        run->thrown += end - begin;
                        throw std::runtime_error("chunk");
                    }
                    // The caller's chunks slower when a worker is to throw, so that the
                    // workers surely take some.
                    const bool mine = std::this_thread::get_id() == caller;
                    std::this_thread::sleep_for(std::chrono::milliseconds(mine ? 20 : 5));
                    run->ran += end - begin;
                });
            } catch (const std::runtime_error &) {
                run->threw = true;
                run->ranWhenThrown = run->ran.load();
            }
            run->ended.set_value();
        }).detach(); // left behind, were the call to hang
        ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "the call never returned";
        EXPECT_TRUE(run->threw);
        EXPECT_GT(run->thrown.load(), 0);
        EXPECT_EQ(run->ranWhenThrown + run->thrown.load(), 256);
    }
}

// A frame's pictures come and go at the same sizes: a freed buffer of a picture's size is
// handed out again for that size, and never to two pictures alive at once.
TEST(ImageKernels, aFreedPixelBufferIsHandedOutAgainForItsSize)
{
    namespace IK = Platform::ImageKernels;
    const QRect frame(0, 0, 333, 257); // a size no other test uses
    std::shared_ptr<uchar[]> first = IK::allocatePixels(frame);
    const uchar *const freed = first.get();
    first.reset();
    const std::shared_ptr<uchar[]> again = IK::allocatePixels(frame);
    EXPECT_EQ(again.get(), freed);
    const std::shared_ptr<uchar[]> second = IK::allocatePixels(frame);
    EXPECT_NE(second.get(), again.get());

    // Let go of at a run's end: the kept ones only, a picture's own stays as it is.
    const size_t bytes = size_t(frame.width()) * frame.height() * 4;
    std::memset(second.get(), 0x5a, bytes);
    IK::allocatePixels(frame).reset();
    EXPECT_GE(IK::keptBufferBytes(), bytes);
    IK::releaseKeptBuffers();
    EXPECT_EQ(IK::keptBufferBytes(), 0u);
    EXPECT_EQ(second[bytes - 1], 0x5a);
    const std::shared_ptr<uchar[]> fresh = IK::allocatePixels(frame);
    std::memset(fresh.get(), 0, bytes); // writable
    EXPECT_EQ(second[0], 0x5a);

    // Pictures made in reused buffers are whole.
    const CIImage picture = CIImage::fromQImage(pattern(333, 257));
    for (int i = 0; i < 3; ++i) {
        const CIImage moved = picture.composited(CIImage::constantColor({ 0, 0, 0, 1 }));
        EXPECT_EQ(moved.render(QRectF(0, 0, 333, 257)).convertToFormat(QImage::Format_RGB32),
            pattern(333, 257).convertToFormat(QImage::Format_RGB32));
    }
}

namespace {

// The premultiplied RGBA bytes render gives at output column x of the row whose y is y
// (render's own grid: no scaling), read pixel by pixel: the buffer's pixel inside its
// rectangle, the outside colour elsewhere inside the extent, transparent beyond it.
std::array<uchar, 4> expectedPixel(const CIImage &image, int x, int y)
{
    const QRectF extent = image.extent();
    if (!extent.contains(QPointF(x + 0.5, y + 0.5)))
        return { 0, 0, 0, 0 };
    if (image.pixelRect().contains(x, y)) {
        const uchar *p = image.row(y) + 4 * (x - image.pixelRect().x());
        return { p[0], p[1], p[2], p[3] };
    }
    const CIColor c = image.outsideColor();
    return { uchar(c.r * 255 + 0.5), uchar(c.g * 255 + 0.5), uchar(c.b * 255 + 0.5),
        uchar(c.a * 255 + 0.5) };
}

} // namespace

TEST(CIImage, renderWritesEveryPixelOfTheBufferWhateverItHeldBefore)
{
    // Distinct bytes for every pixel of a 4 x 3 buffer.
    std::shared_ptr<uchar[]> bytes(new uchar[4 * 3 * 4]);
    for (int i = 0; i < 4 * 3 * 4; ++i)
        bytes[i] = uchar(10 + i);
    struct Case
    {
        const char *name;
        QRect pixels;
        CIColor outside;
        QRectF extent;
    };
    const Case cases[] = {
        { "pixels in an opaque colour", { 3, 2, 4, 3 }, { 0, 0.5, 0, 1 }, { 1, 1, 9, 5 } },
        { "pixels in a transparent colour", { 3, 2, 4, 3 }, { 0, 0, 0, 0 }, { 1, 1, 9, 5 } },
        { "pixels past the output's left edge", { -2, 0, 4, 3 }, { 0.2, 0.2, 0.2, 1 },
            { -3, 0, 14, 7 } },
        { "a colour alone, cropped", {}, { 1, 1, 1, 1 }, { 2, 1, 5, 4 } },
        { "a colour alone, covering the output", {}, { 0, 0, 1, 1 }, { -5, -5, 30, 30 } },
        { "an extent outside the output", { 3, 2, 4, 3 }, { 0, 0, 0, 1 }, { 20, 20, 3, 3 } },
    };
    constexpr int width = 12, height = 8, bytesPerRow = width * 4 + 8;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CIImage image = c.pixels.isEmpty()
            ? CIImage::constantColor(c.outside).cropped(c.extent)
            : CIImage::fromPixels(c.pixels, bytes, 4 * 4, c.outside, c.extent);
        std::vector<uchar> out(size_t(bytesPerRow) * height, 0xAB);
        image.render(QRectF(0, 0, width, height), out.data(), width, height, bytesPerRow);
        for (int j = 0; j < height; ++j) {
            const uchar *row = out.data() + j * bytesPerRow;
            for (int x = 0; x < width; ++x) {
                const auto expected = expectedPixel(image, x, height - 1 - j);
                EXPECT_EQ(std::vector<uchar>(row + 4 * x, row + 4 * x + 4),
                    std::vector<uchar>(expected.begin(), expected.end()))
                    << "at " << x << ", row " << j;
            }
            // The row's padding is the caller's.
            EXPECT_EQ(std::count(row + width * 4, row + bytesPerRow, uchar(0xAB)), 8);
        }
    }
}

TEST(CIImage, aRenderedPictureInARecycledBufferHasNothingOfItsLastUse)
{
    // Large enough for the recycled buffers; the first picture leaves its bytes behind.
    const QSize size(640, 480);
    const QRectF all(QPointF(0, 0), QSizeF(size));
    for (int i = 0; i < 3; ++i) {
        const QImage opaque = CIImage::constantColor({ 1, 0.5, 0.25, 1 }).render(all, size);
        ASSERT_EQ(opaque.size(), size);
    }
    // A colour over the left half only: the right half must come out transparent.
    const QImage half
        = CIImage::constantColor({ 0, 0, 1, 1 }).cropped(QRectF(0, 0, 320, 480)).render(all, size);
    ASSERT_EQ(half.format(), QImage::Format_RGBA8888_Premultiplied);
    for (const QPoint p : { QPoint(0, 0), QPoint(319, 479), QPoint(320, 0), QPoint(639, 479) })
        EXPECT_EQ(half.pixel(p), p.x() < 320 ? qRgba(0, 0, 255, 255) : qRgba(0, 0, 0, 0))
            << p.x() << ", " << p.y();
    int transparent = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 320; x < size.width(); ++x)
            transparent += qAlpha(half.pixel(x, y)) == 0 && (half.pixel(x, y) & 0xffffff) == 0;
    EXPECT_EQ(transparent, 320 * 480);
    // A copy outlives its source's buffer.
    QImage copy = half;
    copy.setPixel(0, 0, qRgba(255, 0, 0, 255));
    EXPECT_EQ(half.pixel(0, 0), qRgba(0, 0, 255, 255));
}

// The AVX2 loop of the bilinear filter's down pass gives the bytes of the SSE2 one and of
// the plain sum, for every length that leaves a tail and every weight.
TEST(CIImage, theBilinearDownPassGivesTheSameBytesOnEveryVectorWidth)
{
    namespace IK = Platform::ImageKernels;
    if (!IK::avx2())
        GTEST_SKIP() << "no AVX2 here";
    uint32_t seed = 99;
    auto next = [&] { return int((seed = seed * 1664525u + 1013904223u) >> 8) % (255 * 256 + 1); };
    for (const int n : { 1, 7, 8, 9, 15, 16, 33 }) {
        std::vector<int> top(size_t(n) * 4), bottom(top.size());
        for (size_t i = 0; i < top.size(); ++i) {
            top[i] = next();
            bottom[i] = i % 7 == 0 ? 255 * 256 : next();
        }
        for (const int weight : { 0, 1, 100, 128, 255, 256 }) {
            SCOPED_TRACE(testing::Message() << n << " pixels, weight " << weight);
            std::vector<uchar> wide(top.size()), narrow(top.size()), plain(top.size());
            IK::bilinearDown(top.data(), bottom.data(), weight, n, wide.data());
            IK::setAvx2(false);
            IK::bilinearDown(top.data(), bottom.data(), weight, n, narrow.data());
            IK::setAvx2(true);
            for (size_t i = 0; i < top.size(); ++i)
                plain[i] = uchar((top[i] * (256 - weight) + bottom[i] * weight + 32768) >> 16);
            EXPECT_EQ(wide, narrow);
            EXPECT_EQ(wide, plain);
        }
    }
}

// The across pass too: every pixel's sums, with skipped columns (-1) anywhere, the same with
// AVX2 on and off and as the plain sums; skipped pixels keep what the output held.
TEST(CIImage, theBilinearAcrossPassGivesTheSameSumsOnEveryVectorWidth)
{
    namespace IK = Platform::ImageKernels;
    if (!IK::avx2())
        GTEST_SKIP() << "no AVX2 here";
    uint32_t seed = 7;
    auto next = [&] { return int((seed = seed * 1664525u + 1013904223u) >> 8); };
    std::vector<uchar> row(41 * 4);
    for (uchar &byte : row)
        byte = uchar(next());
    for (const int n : { 1, 2, 3, 8, 17, 40 }) {
        SCOPED_TRACE(n);
        std::vector<int> column(static_cast<size_t>(n)), weight(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            column[size_t(i)] = i % 5 == 3 ? -1 : next() % 40; // two neighbours: within 41
            weight[size_t(i)] = next() % 257;
        }
        std::vector<int> wide(size_t(n) * 4, -7), narrow(wide), plain(wide);
        IK::bilinearAcross(row.data(), column.data(), weight.data(), n, wide.data());
        IK::setAvx2(false);
        IK::bilinearAcross(row.data(), column.data(), weight.data(), n, narrow.data());
        IK::setAvx2(true);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 4 && column[size_t(i)] >= 0; ++c) {
                const uchar *a = row.data() + 4 * column[size_t(i)];
                plain[size_t(4 * i + c)]
                    = a[c] * (256 - weight[size_t(i)]) + a[4 + c] * weight[size_t(i)];
            }
        EXPECT_EQ(wide, narrow);
        EXPECT_EQ(wide, plain);
    }
}

// Kept frames stand in for new ones only when they are the same picture: anything that
// changes what a render gives (extent, buffer place, outside colour, a byte) tells them apart.
TEST(ImageKernels, samePictureTellsPicturesApartByWhatARenderShows)
{
    using Platform::ImageKernels::samePicture;
    const CIImage picture = CIImage::fromQImage(pattern(24, 16));
    const CIImage copy = CIImage::fromQImage(pattern(24, 16));
    QImage changed = pattern(24, 16);
    changed.setPixel(23, 15, qRgb(1, 2, 3)); // the last pixel of the last row compared
    ASSERT_NE(changed, pattern(24, 16));
    struct Case
    {
        const char *what;
        CIImage a, b;
        bool byBuffer, byBytes;
    };
    const std::vector<Case> cases = {
        { "itself", picture, picture, true, true },
        { "a copy of it", picture, CIImage(picture), true, true },
        { "equal bytes elsewhere", picture, copy, false, true },
        { "one byte changed", picture, CIImage::fromQImage(changed), false, false },
        { "cropped", picture, picture.cropped(QRectF(0, 0, 20, 16)), false, false },
        { "moved a pixel", picture, picture.translated(1, 0), false, false },
        { "null and an image", CIImage(), picture, false, false },
        { "two nulls", CIImage(), CIImage(), true, true },
        { "one colour twice", CIImage::constantColor({ 1, 0, 0, 1 }),
            CIImage::constantColor({ 1, 0, 0, 1 }), true, true },
        { "two colours", CIImage::constantColor({ 1, 0, 0, 1 }),
            CIImage::constantColor({ 0, 1, 0, 1 }), false, false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(samePicture(c.a, c.b, false), c.byBuffer) << c.what;
        EXPECT_EQ(samePicture(c.b, c.a, false), c.byBuffer) << c.what;
        EXPECT_EQ(samePicture(c.a, c.b, true), c.byBytes) << c.what;
    }
}
