#include <AppExtention/Convert/VCVideoConverter.h>

#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/ImageCachedMovieImage.h>
#include <AppExtention/Convert/VCConverterStages.h>
#include <AppExtention/Convert/VCConverterSteps.h>

#include "TestSupport.h"
#include "support/NumberedFrames.h"
#include "support/ProjectFixtures.h"

#include <convert/LMTitleEncoder.h>
#include <graphics/CIImage.h>
#include <image/LMBitmapImage.h>
#include <image/LMCImagePool.h>
#include <timeline/LMFFMovie.h>
#include <timeline/PlayableMovie.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <QByteArray>
#include <QFileInfo>
#include <QImage>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

// The converter's drawing helpers, its pool of bitmaps and its hooks for a view.

using namespace TestSupport;
using Platform::CIColor;
using Platform::CIImage;

namespace {

using Bytes = std::array<int, 4>; // premultiplied R, G, B, A

// The bytes of the pixel at (x, y) in y-up coordinates of a top-row-first RGBA picture.
Bytes pixelAt(const QImage &picture, int x, int y)
{
    const uchar *p = picture.constScanLine(picture.height() - 1 - y) + 4 * x;
    return { p[0], p[1], p[2], p[3] };
}

bool near(const Bytes &a, const Bytes &b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1)
            return false;
    return true;
}

std::string text(const Bytes &b)
{
    return std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]) + ","
        + std::to_string(b[3]);
}

CIImage square(const CIColor &colour, const QRectF &rect)
{
    return CIImage::constantColor(colour).cropped(rect);
}

const CIColor red { 1, 0, 0, 1 };
const CIColor blue { 0, 0, 1, 1 };
const CIColor halfRed { 1, 0, 0, 0.5 };
const CIColor clear { 0, 0, 0, 0 };

// A converter of its own kind that counts its hooks; it ends its run before it goes.
struct CountingConverter : VCVideoConverter
{
    ~CountingConverter() override { endRun(); }
    void updateProgressDisplay() override { ++progressDisplays; }
    void updateConverterViewStatus() override { ++viewStatuses; }
    std::atomic<int> progressDisplays { 0 };
    std::atomic<int> viewStatuses { 0 };
};

std::shared_ptr<CountingConverter> countingConverter(const QString &name)
{
    auto converter = std::make_shared<CountingConverter>();
    auto clip = VCMovie::movieWithPath(ProjectFixtures::numberedVideo(6));
    EXPECT_TRUE(clip);
    clip->setVideoOutputSize(QSizeF(854, 480));
    converter->setMovies({ clip });
    converter->setPath(freshFolder(name) + "/title0.dvd");
    converter->setMovieOutputFormat(LMTitleEncoder::dvdFormat(false, 16.0f / 9.0f, 6000000));
    converter->updateConverterContent();
    return converter;
}

} // namespace

// ---- compositing

TEST(VCVideoConverterDrawing, SourceOverLaysTheImageOverTheBackground)
{
    struct Case
    {
        const char *name;
        CIImage image;
        CIImage background;
        int x, y; // the pixel looked at, y-up
        Bytes expected;
    };
    const QRectF small(0, 0, 4, 4);
    const QRectF large(0, 0, 8, 8);
    const std::vector<Case> cases = {
        { "opaque image inside", square(red, small), square(blue, large), 1, 1,
            { 255, 0, 0, 255 } },
        { "background outside the image", square(red, small), square(blue, large), 6, 6,
            { 0, 0, 255, 255 } },
        { "half-transparent image", square(halfRed, large), square(blue, large), 3, 3,
            { 128, 0, 128, 255 } },
        { "over a clear background", square(halfRed, large), square(clear, large), 3, 3,
            { 128, 0, 0, 128 } },
        { "a clear image keeps the background", square(clear, large), square(blue, large), 2, 5,
            { 0, 0, 255, 255 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CIImage over = VCVideoConverter::sourceOverImage(c.image, c.background);
        ASSERT_FALSE(over.isNull());
        EXPECT_EQ(over.extent(), large);
        const Bytes got = pixelAt(over.render(large), c.x, c.y);
        EXPECT_TRUE(near(got, c.expected)) << text(got) << " wanted " << text(c.expected);
        // The same as naming the filter.
        const CIImage named = VCVideoConverter::composition(
            QStringLiteral("CISourceOverCompositing"), c.image, c.background);
        EXPECT_EQ(pixelAt(named.render(large), c.x, c.y), got);
    }
}

TEST(VCVideoConverterDrawing, CompositionRunsTheNamedFilterOrGivesNothing)
{
    const QRectF left(0, 0, 4, 8);
    const QRectF all(0, 0, 8, 8);
    // Source-in: the image only where the background is.
    const CIImage in = VCVideoConverter::composition(
        QStringLiteral("CISourceInCompositing"), square(red, all), square(blue, left));
    ASSERT_FALSE(in.isNull());
    const QImage rendered = in.render(all);
    EXPECT_EQ(pixelAt(rendered, 1, 4), (Bytes { 255, 0, 0, 255 }));
    EXPECT_EQ(pixelAt(rendered, 6, 4), (Bytes { 0, 0, 0, 0 }));

    EXPECT_TRUE(VCVideoConverter::composition(
        QStringLiteral("NoSuchCompositing"), square(red, all), square(blue, all))
                    .isNull());
}

TEST(VCVideoConverterDrawing, DrawImageStretchesThePictureOverTheWholeBitmap)
{
    // Left half red, right half blue, at several shapes and sizes.
    struct Case
    {
        QSize picture;
        QSizeF bitmap;
    };
    for (const Case &c : { Case { { 2, 1 }, { 8, 4 } }, Case { { 16, 8 }, { 8, 4 } },
             Case { { 4, 4 }, { 12, 2 } } }) {
        SCOPED_TRACE(std::to_string(c.picture.width()) + "x" + std::to_string(c.picture.height())
            + " into " + std::to_string(int(c.bitmap.width())) + "x"
            + std::to_string(int(c.bitmap.height())));
        QImage halves(c.picture, QImage::Format_RGBA8888);
        halves.fill(Qt::blue);
        for (int y = 0; y < halves.height(); ++y)
            for (int x = 0; x < halves.width() / 2; ++x)
                halves.setPixelColor(x, y, Qt::red);
        const auto bitmap = LMBitmapImage::imageWithSize(c.bitmap);
        ASSERT_TRUE(bitmap);
        ASSERT_TRUE(VCVideoConverter::drawImage(CIImage::fromQImage(halves), *bitmap));
        const QImage drawn = bitmap->getCGImageRef().convertToFormat(QImage::Format_RGBA8888);
        ASSERT_EQ(drawn.size(), c.bitmap.toSize());
        const int w = drawn.width();
        // Smoothly scaled: the edges are the picture's own colours, the middle turns from
        // one to the other.
        for (int y = 0; y < drawn.height(); ++y) {
            EXPECT_EQ(pixelAt(drawn, 0, y), (Bytes { 255, 0, 0, 255 })) << y;
            EXPECT_EQ(pixelAt(drawn, w - 1, y), (Bytes { 0, 0, 255, 255 })) << y;
            const Bytes left = pixelAt(drawn, w / 2 - 1, y);
            const Bytes right = pixelAt(drawn, w / 2, y);
            EXPECT_GT(left[0], left[2]) << y << ": " << text(left);
            EXPECT_GT(right[2], right[0]) << y << ": " << text(right);
            EXPECT_EQ(left[3], 255);
            EXPECT_EQ(right[3], 255);
        }
    }
}

namespace {

// A movie of 96 x 64 frames that draw themselves (a menu page, a slideshow): frameAt(time)'s
// picture.
struct DrawnMovie : PlayableMovie
{
    std::function<CIImage(int64_t)> frameAt;
    int64_t duration() const override { return 1000000; }
    int64_t currentTime() const override { return 0; }
    void setCurrentTime(int64_t) override { }
    void play() override { }
    void pause() override { }
    bool isPlay() const override { return false; }
    bool hasVideo() const override { return true; }
    bool hasAudio() const override { return false; }
    void decodeImageAtTime(int64_t time, FrameAction action, bool) override
    {
        action(ImageCachedMovieImage::imageWithContent(frameAt(time), QSizeF(96, 64)));
    }
};

} // namespace

// A frame that draws itself (a menu page, a slideshow) comes out over black whether or not
// the pool has a free bitmap (the pieces of a title share one): the encoder gets the same
// bytes either way, and the pool keeps what it had.
TEST(VCVideoConverterPool, ADrawnFrameIsTheSameWithOrWithoutAFreeBitmap)
{
    // Half-transparent red on the left, nothing on the right: the black ground shows.
    DrawnMovie movie;
    movie.frameAt = [](int64_t) {
        QImage picture(96, 64, QImage::Format_RGBA8888_Premultiplied);
        picture.fill(Qt::transparent);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 40; ++x)
                picture.setPixel(x, y, qRgba(128, 0, 0, 128));
        return CIImage::fromQImage(picture);
    };
    const LMFFVideoFormat format { 0, 64, 48 }; // yuv420p, scaled down on the way
    const auto bytesOf = [](const AVFrame &frame) {
        QByteArray bytes;
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? frame.height : frame.height / 2;
            const int width = plane == 0 ? frame.width : frame.width / 2;
            for (int y = 0; y < rows; ++y)
                bytes.append(reinterpret_cast<const char *>(frame.data[plane])
                        + qsizetype(y) * frame.linesize[plane],
                    width);
        }
        return bytes;
    };
    const auto encoded = [&](bool freeBitmap) {
        auto pool = std::make_shared<LMCImagePool>();
        if (freeBitmap)
            pool->appendFreeImageContext(LMBitmapImage::imageWithSize(QSizeF(64, 48)));
        QByteArray bytes;
        {
            VCConverterStages stages(1, 2, format);
            VCConverterSteps::decodeAndSubmit(stages, &movie, nullptr, 0, false, pool,
                [&](VCConverterSteps::FramePtr frame) -> VCConverterStages::WriteJob {
                    return [&bytes, frame, &bytesOf] {
                        if (frame)
                            bytes = bytesOf(*frame);
                    };
                });
            stages.finish();
        }
        EXPECT_EQ(pool->freeImageContextArray().size(), freeBitmap ? 1u : 0u);
        return bytes;
    };
    const QByteArray pooled = encoded(true);
    ASSERT_EQ(pooled.size(), 64 * 48 * 3 / 2);
    EXPECT_EQ(encoded(false), pooled);
    // Black shows on the right: a low luma there, a redder one on the left.
    EXPECT_LT(uchar(pooled[20 * 64 + 60]), 24);
    EXPECT_GT(uchar(pooled[20 * 64 + 5]), 40);
}

// A drawn picture of whole pixels goes to the scaler as it lies in memory, its rows top first
// or bottom first, at the origin or away from it: each quarter keeps its place and colour in
// the encoder's picture, and a translucent colour shows over black.
TEST(VCVideoConverterPool, ADrawnPictureKeepsItsPlacesAndColours)
{
    // Red top left, green top right, blue bottom left, half-transparent red bottom right.
    QImage quarters(96, 64, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            quarters.setPixel(x, y,
                y < 32 ? (x < 48 ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 0, 255))
                       : (x < 48 ? qRgba(0, 0, 255, 255) : qRgba(128, 0, 0, 128)));
    // The same picture with its rows lowest y first, as kernels lay theirs out.
    const auto bottomFirst = [&quarters] {
        const qsizetype row = quarters.bytesPerLine();
        std::shared_ptr<uchar[]> bytes(new uchar[size_t(row * quarters.height())]);
        for (int y = 0; y < quarters.height(); ++y)
            std::memcpy(bytes.get() + (quarters.height() - 1 - y) * row, quarters.constScanLine(y),
                size_t(row));
        return CIImage::fromPixels(
            QRect(0, 0, 96, 64), bytes, row, CIColor { 0, 0, 0, 0 }, QRectF(0, 0, 96, 64));
    };
    struct Case
    {
        const char *name;
        CIImage picture;
    };
    const std::vector<Case> cases = {
        { "top row first", CIImage::fromQImage(quarters) },
        { "bottom row first", bottomFirst() },
        { "away from the origin",
            CIImage::fromQImage(quarters).transformed(QTransform::fromTranslate(10, -7)) },
    };
    const LMFFVideoFormat format { 0, 64, 48 }; // yuv420p, scaled down on the way
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.picture.isNull());
        DrawnMovie movie;
        movie.frameAt = [&c](int64_t) { return c.picture; };
        VCConverterSteps::FramePtr picture;
        {
            VCConverterStages stages(1, 2, format);
            VCConverterSteps::decodeAndSubmit(stages, &movie, nullptr, 0, false,
                std::make_shared<LMCImagePool>(),
                [&picture](VCConverterSteps::FramePtr frame) -> VCConverterStages::WriteJob {
                    return [&picture, frame] { picture = frame; };
                });
            stages.finish();
        }
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width, 64);
        ASSERT_EQ(picture->height, 48);
        // Y, Cb, Cr in the middle of a quarter (x, y from the top left of the output).
        const auto sample = [&picture](int x, int y) {
            return std::array<int, 3> { picture->data[0][y * picture->linesize[0] + x],
                picture->data[1][y / 2 * picture->linesize[1] + x / 2],
                picture->data[2][y / 2 * picture->linesize[2] + x / 2] };
        };
        const auto red = sample(16, 12), green = sample(48, 12), blue = sample(16, 36),
                   dim = sample(48, 36);
        EXPECT_GT(red[2], 200) << "red: Cr high";
        EXPECT_LT(green[1], 80) << "green: Cb low";
        EXPECT_LT(green[2], 80) << "green: Cr low";
        EXPECT_GT(green[0], 120) << "green: bright";
        EXPECT_GT(blue[1], 200) << "blue: Cb high";
        EXPECT_LT(blue[0], 50) << "blue: dark";
        // 128/255 red over black: half red's luma and Cr above the neutral 128.
        EXPECT_NEAR(dim[0], 16 + (red[0] - 16) / 2, 4);
        EXPECT_GT(dim[2], 150);
        EXPECT_LT(dim[2], red[2]);
    }
}

// The image a held photo gives again is converted once: its later frames are that picture.
// An image of equal bytes elsewhere, or another one, is converted on its own; every
// picture has the bytes of its own conversion.
TEST(VCVideoConverterPool, ADrawnImageGivenAgainIsConvertedOnce)
{
    const auto pictureOf = [](QRgb colour) {
        QImage picture(96, 64, QImage::Format_RGBA8888_Premultiplied);
        picture.fill(colour);
        return CIImage::fromQImage(picture);
    };
    const CIImage held = pictureOf(qRgb(200, 40, 40));
    DrawnMovie movie;
    std::vector<CIImage> frames;
    movie.frameAt = [&frames](int64_t time) { return frames[size_t(time)]; };
    // Held twice, the same bytes in another buffer, another colour, held again.
    frames = { held, held, held, pictureOf(qRgb(200, 40, 40)), pictureOf(qRgb(0, 90, 0)), held };
    const LMFFVideoFormat format { 0, 64, 48 };
    std::vector<VCConverterSteps::FramePtr> pictures(frames.size());
    {
        VCConverterStages stages(1, 2, format);
        const auto pool = std::make_shared<LMCImagePool>();
        for (size_t n = 0; n < frames.size(); ++n)
            VCConverterSteps::decodeAndSubmit(stages, &movie, nullptr, int64_t(n), false, pool,
                [&pictures, n](VCConverterSteps::FramePtr frame) -> VCConverterStages::WriteJob {
                    return [&pictures, n, frame] { pictures[n] = frame; };
                });
        stages.finish();
    }
    for (const auto &picture : pictures)
        ASSERT_TRUE(picture);
    EXPECT_EQ(pictures[1].get(), pictures[0].get());
    EXPECT_EQ(pictures[2].get(), pictures[0].get());
    EXPECT_NE(pictures[3].get(), pictures[0].get());
    EXPECT_NE(pictures[5].get(), pictures[0].get()); // another image came between
    const auto luma = [](const VCConverterSteps::FramePtr &frame) {
        return QByteArray(reinterpret_cast<const char *>(frame->data[0]), frame->linesize[0] * 48);
    };
    EXPECT_EQ(luma(pictures[3]), luma(pictures[0]));
    EXPECT_EQ(luma(pictures[5]), luma(pictures[0]));
    EXPECT_NE(luma(pictures[4]), luma(pictures[0]));
}

// ---- the pool

TEST(VCVideoConverterPool, BitmapsAreFilledAndQueuedFirstInFirstOut)
{
    const auto converter = VCVideoConverter::create();
    const std::shared_ptr<LMCImagePool> pool = converter->imagePool();
    std::vector<std::shared_ptr<LMBitmapImage>> bitmaps;
    for (int i = 0; i < 3; ++i) {
        bitmaps.push_back(LMBitmapImage::imageWithSize(QSizeF(4, 2)));
        pool->appendFreeImageContext(bitmaps.back());
    }
    const std::array<CIColor, 3> colours = { red, blue, CIColor { 0, 1, 0, 1 } };
    std::vector<LMBitmapImage *> filled;
    for (const CIColor &colour : colours) {
        ASSERT_TRUE(converter->fillImageBufferWithBlock([&](LMBitmapImage &bitmap) {
            filled.push_back(&bitmap);
            VCVideoConverter::drawImage(CIImage::constantColor(colour), bitmap);
        }));
    }
    EXPECT_EQ(filled,
        (std::vector<LMBitmapImage *> { bitmaps[0].get(), bitmaps[1].get(), bitmaps[2].get() }));
    EXPECT_TRUE(pool->freeImageContextArray().empty());
    EXPECT_EQ(pool->bufferedImageContextArray(), bitmaps);
    // Taken out in the order filled, each with what was drawn into it.
    const std::array<Bytes, 3> drawn
        = { Bytes { 255, 0, 0, 255 }, Bytes { 0, 0, 255, 255 }, Bytes { 0, 255, 0, 255 } };
    for (const Bytes &expected : drawn) {
        const std::shared_ptr<LMBitmapImage> next = pool->getBufferedImageContext();
        ASSERT_TRUE(next);
        EXPECT_EQ(pixelAt(next->getCGImageRef().convertToFormat(QImage::Format_RGBA8888), 1, 1),
            expected);
    }

    converter->destroyImageContextPool();
    pool->appendFreeImageContext(bitmaps[0]);
    pool->appendBufferedImageContext(bitmaps[1]);
    converter->destroyImageContextPool();
    EXPECT_TRUE(pool->freeImageContextArray().empty());
    EXPECT_TRUE(pool->bufferedImageContextArray().empty());
}

TEST(VCVideoConverterPool, AFillWaitsForAFreeBitmapAndACancelEndsTheWait)
{
    const auto converter = VCVideoConverter::create();
    const std::shared_ptr<LMCImagePool> pool = converter->imagePool();

    // None free: the fill waits until one is given back.
    std::atomic<int> ran { 0 };
    std::atomic<bool> done { false };
    std::atomic<bool> answer { false };
    std::thread waiting([&] {
        answer = converter->fillImageBufferWithBlock([&](LMBitmapImage &) { ++ran; });
        done = true;
    });
    const auto late = LMBitmapImage::imageWithSize(QSizeF(2, 2));
    pool->appendFreeImageContext(late);
    ASSERT_TRUE(eventually([&] { return done.load(); }));
    waiting.join();
    EXPECT_TRUE(answer);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(
        pool->bufferedImageContextArray(), (std::vector<std::shared_ptr<LMBitmapImage>> { late }));

    // Still none free, and the run is cancelled: the fill gives up without running its block.
    done = false;
    std::thread cancelled([&] {
        answer = converter->fillImageBufferWithBlock([&](LMBitmapImage &) { ++ran; });
        done = true;
    });
    converter->cancel();
    ASSERT_TRUE(eventually([&] { return done.load(); }));
    cancelled.join();
    EXPECT_FALSE(answer);
    // Once cancelled, a free bitmap is not filled either.
    pool->appendFreeImageContext(LMBitmapImage::imageWithSize(QSizeF(2, 2)));
    EXPECT_FALSE(converter->fillImageBufferWithBlock([&](LMBitmapImage &) { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(pool->bufferedImageContextArray().size(), 1u);
}

// ---- the hooks for a view

TEST(VCVideoConverterHooks, TheProgressDisplayFollowsEachRefreshOfTheEstimate)
{
    CountingConverter converter;
    // Never refreshed before: the first call refreshes, one right after it does not.
    converter.updateConverterStatus();
    EXPECT_EQ(converter.progressDisplays, 1);
    EXPECT_GT(converter.lastCalculateTime(), 0);
    converter.updateConverterStatus();
    EXPECT_EQ(converter.progressDisplays, 1);
    EXPECT_EQ(converter.viewStatuses, 0);
}

TEST(VCVideoConverterHooks, TheViewStatusHearsTheRunStartAndContinue)
{
    const auto converter = countingConverter("converter-hooks");
    EXPECT_EQ(converter->viewStatuses, 0);
    converter->startConvert();
    EXPECT_EQ(converter->viewStatuses, 1);
    converter->pause();
    EXPECT_EQ(converter->viewStatuses, 1) << "a pause is no start";
    converter->startConvert(); // continues the paused run
    EXPECT_EQ(converter->viewStatuses, 2);
    converter->startConvert(); // asked again while running: the view hears it again
    EXPECT_EQ(converter->viewStatuses, 3);
    ASSERT_TRUE(eventually(
        [&] { return converter->isDone(); }, Between::ProcessEvents, std::chrono::seconds(120)));
    EXPECT_TRUE(converter->isFinished()) << qPrintable(converter->failureReason());
    converter->startConvert(); // a converter runs once
    EXPECT_EQ(converter->viewStatuses, 3);

    // A cancelled converter never starts, so its view hears nothing.
    const auto cancelled = countingConverter("converter-hooks-cancelled");
    cancelled->cancel();
    cancelled->startConvert();
    EXPECT_EQ(cancelled->viewStatuses, 0);
}

TEST(VCVideoConverterHooks, AViewDestroyedDuringItsRunEndsTheRunFirst)
{
    auto converter = countingConverter("converter-hooks-destroyed");
    converter->startConvert();
    ASSERT_TRUE(eventually([&] { return converter->convert_frames() > 0; }));
    const QString path = converter->path();
    converter.reset(); // cancels and waits in the subclass's destructor
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A 25 fps clip on the 29.97 fps grid shows every fifth frame twice: the pictures scaled
// straight from the decoder are scaled once a frame and the same picture is written again
// for its second time; every time still shows the frame it falls in.
TEST(VCVideoConverterPool, AFrameShownTwiceIsScaledOnce)
{
    const NumberedFrames::Clip &source = NumberedFrames::clip("mp4_pal");
    const QString path = NumberedFrames::make(source);
    ASSERT_FALSE(path.isEmpty());
    const auto clip = VCMovie::movieWithPath(path);
    ASSERT_TRUE(clip);
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(clip->movie());
    ASSERT_TRUE(movie);
    movie->setExportMovie(true);
    const LMFFVideoFormat format { 0, 320, 240 };
    constexpr int kFrames = 40;
    std::vector<VCConverterSteps::FramePtr> written(kFrames);
    {
        VCConverterStages stages(2, 4, format);
        VCConverterSteps::LastPicture last;
        for (int n = 0; n < kFrames; ++n) {
            const int64_t time = n * int64_t(1001000) / 30; // the NTSC grid, microseconds
            movie->update_current_time_to(time);
            VCConverterSteps::decodeAndSubmit(
                stages, movie.get(), clip, time, true, nullptr,
                [&written, n](VCConverterSteps::FramePtr frame) -> VCConverterStages::WriteJob {
                    return [&written, frame, n] { written[size_t(n)] = frame; };
                },
                &last);
        }
        stages.finish();
    }
    int scaled = 0;
    for (int n = 0; n < kFrames; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(written[size_t(n)]);
        const int64_t time = n * int64_t(1001000) / 30;
        EXPECT_EQ(NumberedFrames::numberOf(written[size_t(n)].get()), int(time * 25 / 1000000));
        scaled += n == 0 || written[size_t(n)] != written[size_t(n - 1)];
    }
    // 40 times from 0 to 1.30 s: frames 0 to 32, each scaled once.
    EXPECT_EQ(scaled, 33);
}
