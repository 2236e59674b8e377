/*
 * Checks the data image, a block of pixel bytes with width, height, row length, duration and a
 * stored format number, together with the tables that translate those numbers. The tests follow
 * the bytes through archiving, copying, caching, wiring into an FFmpeg frame, conversion to
 * pictures and drawing in place. Many of them compare buffer addresses as well as contents,
 * because whether bytes are shared or copied is part of the expected behaviour. Helpers build
 * images whose byte count is independent of their geometry, so that short and padded buffers can
 * be tried.
 */
#include <core/LMFFHolders.h>
#include <core/LMPixelFormat.h>
#include <image/LMDataImage.h>

#include <archive/ClassRegistry.h>
#include <graphics/GraphicsContext.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using FramePtr = LMFFFramePtr;

// The byte count is not derived from the geometry, so callers can ask for too few bytes or for
// padding. The fill i * 7 wraps at 256 (byte 37 holds 259 - 256 = 3), which makes neighbouring
// bytes differ and a shifted copy visible.
std::shared_ptr<LMDataImage> rgbaImage(int width, int height, int bytesPerRow, qsizetype bytes)
{
    auto image = std::make_shared<LMDataImage>();
    image->setWidth(width);
    image->setHeight(height);
    image->setBytes_per_row(bytesPerRow);
    image->setFormat(LM_PIX_FMT_RGBA);
    QByteArray data(bytes, '\0');
    for (qsizetype i = 0; i < bytes; ++i)
        data[i] = char(i * 7);
    image->setData(data);
    return image;
}

} // namespace

TEST(LMPixelFormat, StoredNumbersMapToFFmpegSymbolsAndBack)
{
    const struct
    {
        int stored;
        AVPixelFormat av;
    } cases[] = {
        { 0, AV_PIX_FMT_YUV420P },
        { 1, AV_PIX_FMT_YUYV422 },
        { 17, AV_PIX_FMT_UYVY422 },
        { 25, AV_PIX_FMT_NV12 },
        { 27, AV_PIX_FMT_ARGB },
        { 28, AV_PIX_FMT_RGBA },
        { 29, AV_PIX_FMT_ABGR },
        { 30, AV_PIX_FMT_BGRA },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(lm_to_av_pix_fmt(c.stored), c.av);
        EXPECT_EQ(lm_from_av_pix_fmt(c.av), c.stored);
    }
    // 28 is BGRA's number in FFmpeg 5.1: the stored number must not leak through.
    EXPECT_NE(int(AV_PIX_FMT_RGBA), 28);
    // These lie beside or between known numbers: 2 follows 1, 26 sits between 25 and 27, and 31
    // follows 30. A range check in place of an exact match would let some of them through.
    for (int unknown : { -1, 2, 26, 31, 1000 })
        EXPECT_EQ(lm_to_av_pix_fmt(unknown), AV_PIX_FMT_NONE) << unknown;
    // A genuine FFmpeg format without a stored number gives -1, just as the NONE value does.
    EXPECT_EQ(lm_from_av_pix_fmt(AV_PIX_FMT_YUV422P), -1);
    EXPECT_EQ(lm_from_av_pix_fmt(AV_PIX_FMT_NONE), -1);
}

// Apart from the plain number 32, the known codes are four ASCII characters packed with the first
// in the highest byte: 0x42, 0x47, 0x52, 0x41 spell 'BGRA'. Codes outside the table give -1.
TEST(LMPixelFormat, PlatformPixelCodes)
{
    const struct
    {
        int32_t code;
        int32_t format;
    } cases[] = {
        { 32, 27 }, // the platform's 32-bit ARGB
        { 0x32767579, 17 }, // '2vuy'
        { 0x34323076, 25 }, // '420v'
        { 0x41424752, 29 }, // 'ABGR'
        { 0x42475241, 30 }, // 'BGRA'
        { 0x52474241, 28 }, // 'RGBA'
        { 0x79757673, 1 }, // 'yuvs'
        { 0, -1 }, { 24, -1 }, { 0x41524742, -1 }, // 'ARGB' is not a code
    };
    for (const auto &c : cases)
        EXPECT_EQ(lm_get_pix_fmt_by_pix_code(c.code), c.format) << std::hex << c.code;
}

// The bytes needed are row length times height, here 40 * 10 = 400. One byte fewer fails, while
// surplus bytes are accepted; a zero or negative dimension fails whatever the data holds.
TEST(LMDataImage, ValidityNeedsGeometryAndEnoughBytes)
{
    const struct
    {
        int width, height, bytesPerRow;
        qsizetype bytes;
        bool valid;
    } cases[] = {
        { 10, 10, 40, 399, false },
        { 10, 10, 40, 400, true },
        { 10, 10, 40, 4000, true },
        { 0, 10, 40, 400, false },
        { 10, 0, 40, 400, false },
        { 10, 10, 0, 400, false },
        { -1, 10, 40, 400, false },
        { 10, 10, 40, 0, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.width << "x" << c.height << " rows " << c.bytesPerRow << " bytes " << c.bytes);
        EXPECT_EQ(rgbaImage(c.width, c.height, c.bytesPerRow, c.bytes)->isImageValid(), c.valid);
    }
}

TEST(LMDataImage, GeometryAndKeys)
{
    // No bytes at all: size and drawing rectangle come from the numbers alone and do not require a
    // valid image.
    const auto image = rgbaImage(720, 480, 2880, 0);
    EXPECT_EQ(image->size(), QSizeF(720, 480));
    EXPECT_EQ(image->drawRect(), QRectF(0, 0, 720, 480));
    EXPECT_EQ(image->allCoderKeys(),
        QStringList({ "width", "height", "duration", "bytes_per_row", "format", "data" }));
    EXPECT_EQ(Platform::ClassRegistry::classChain("LMDataImage"),
        QStringList({ "LMDataImage", "CodingBase", "NSObject" }));
}

TEST(LMDataImage, ArchiveRoundTrip)
{
    auto image = rgbaImage(4, 3, 16, 48);
    image->setDuration(100);
    const QString path = TestSupport::scratchDir() + "/images/picture.archive";
    ASSERT_TRUE(image->writeToFile(path, true));

    // Loading into a fresh object means that every value checked below must have come from the
    // file. The 48 bytes are exactly 3 rows of 16, so the result must also be valid.
    LMDataImage back;
    ASSERT_TRUE(back.loadWithContentsOfFile(path));
    EXPECT_EQ(back.width(), 4);
    EXPECT_EQ(back.height(), 3);
    EXPECT_EQ(back.duration(), 100);
    EXPECT_EQ(back.bytes_per_row(), 16);
    EXPECT_EQ(back.format(), 28);
    EXPECT_EQ(back.data(), image->data());
    EXPECT_TRUE(back.isImageValid());
}

TEST(LMDataImage, CopySharesTheBytesAndCopiesTheNumbers)
{
    auto image = rgbaImage(2, 2, 8, 32);
    image->setDuration(7);
    // Memory of someone else, as a frame's view wraps it.
    static const char foreign[32] = { 1, 2, 3 };
    // fromRawData wraps the array without copying it, so the address of foreign identifies the
    // buffer. A deep copy would hold the same bytes at another address. The array is static and
    // thus outlives the images that point to it.
    image->setData(QByteArray::fromRawData(foreign, sizeof foreign));

    const auto copy = image->copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->data().constData(), foreign);
    EXPECT_EQ(copy->width(), 2);
    EXPECT_EQ(copy->height(), 2);
    EXPECT_EQ(copy->bytes_per_row(), 8);
    EXPECT_EQ(copy->format(), 28);
    EXPECT_EQ(copy->duration(), 7);
    // The numbers belong to each object, even while the bytes are shared.
    copy->setWidth(1);
    EXPECT_EQ(image->width(), 2);

    // The archiving base's generic copy goes through the registered class and agrees.
    const auto generic = std::dynamic_pointer_cast<LMDataImage>(image->CodingBase::copy());
    // The qualified call bypasses the copy declared for LMDataImage itself. The cast gives null
    // unless the object created is really an LMDataImage.
    ASSERT_TRUE(generic);
    EXPECT_EQ(generic->data().constData(), foreign);
    EXPECT_EQ(generic->duration(), 7);
}

TEST(LMDataImage, FillAVFramePointsIntoTheData)
{
    // Four pixels take 16 bytes, so each row of 20 ends in 4 bytes of padding. The frame's line
    // size must be the stored 20, not width times 4, or later rows would be read from the wrong
    // place.
    const auto image = rgbaImage(4, 3, 20, 60); // padded rows
    FramePtr frame(av_frame_alloc());
    ASSERT_TRUE(image->fillAVFrame(frame.get()));
    EXPECT_EQ(frame->width, 4);
    EXPECT_EQ(frame->height, 3);
    EXPECT_EQ(frame->format, AV_PIX_FMT_RGBA);
    EXPECT_EQ(frame->linesize[0], 20);
    EXPECT_EQ(frame->linesize[1], 0);
    // Equal addresses show that no pixels were copied. RGBA is packed into one plane, which leaves
    // the second pointer and line size empty.
    EXPECT_EQ(reinterpret_cast<const char *>(frame->data[0]), image->data().constData());
    EXPECT_EQ(frame->data[1], nullptr);
}

TEST(LMDataImage, FillAVFrameRefusesWhatItCannotWire)
{
    const struct
    {
        const char *name;
        int width, height, bytesPerRow, format;
        qsizetype bytes;
    } cases[] = {
        { "no data", 4, 3, 16, 28, 0 },
        { "zero width", 0, 3, 16, 28, 48 },
        { "zero height", 4, 0, 16, 28, 48 },
        { "unknown format", 4, 3, 16, 31, 48 },
        { "short data", 4, 3, 16, 28, 47 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto image = rgbaImage(c.width, c.height, c.bytesPerRow, c.bytes);
        image->setFormat(c.format);
        FramePtr frame(av_frame_alloc());
        // No case uses a width of 99, so a frame that was partly filled before being refused would
        // give itself away.
        frame->width = 99;
        EXPECT_FALSE(image->fillAVFrame(frame.get()));
        EXPECT_EQ(frame->width, 99); // left alone
    }
    EXPECT_FALSE(rgbaImage(4, 3, 16, 48)->fillAVFrame(nullptr));
}

TEST(LMDataImage, CacheFromDataImage)
{
    const auto source = rgbaImage(4, 3, 16, 48);
    source->setDuration(5);

    // Different length: a copy of the bytes, not the source's buffer.
    LMDataImage cache;
    // The cache starts with no bytes, so its length differs from the source's 48 and it needs a
    // new buffer.
    cache.cacheFromDataImage(*source);
    EXPECT_EQ(cache.data(), source->data());
    EXPECT_NE(cache.data().constData(), source->data().constData());
    EXPECT_EQ(cache.width(), 4);
    EXPECT_EQ(cache.height(), 3);
    EXPECT_EQ(cache.bytes_per_row(), 16);
    EXPECT_EQ(cache.format(), 28);
    EXPECT_EQ(cache.duration(), 5);

    // Same length: written over the existing buffer.
    const char *buffer = cache.data().constData();
    // The shape changes but 24 * 2 is again 48 bytes. Reuse depends on the byte count, not on
    // equal width, height or format.
    auto other = rgbaImage(6, 2, 24, 48);
    QByteArray bytes(48, 'x');
    other->setData(bytes);
    other->setFormat(30);
    cache.cacheFromDataImage(*other);
    EXPECT_EQ(cache.data().constData(), buffer);
    EXPECT_EQ(cache.data(), bytes);
    EXPECT_EQ(cache.width(), 6);
    EXPECT_EQ(cache.format(), 30);

    // With itself as the source, the cache must keep its contents.
    cache.cacheFromDataImage(cache);
    EXPECT_EQ(cache.data(), bytes);
}

namespace {

// One orange pixel (R 255, G 128, B 0, opaque) and one premultiplied half-transparent
// blue (B 128, A 128) in each 4-byte order.
struct FourByteFormat
{
    int format;
    uint8_t orange[4];
    // Tells the two readings of alpha apart: premultiplied, a stored 128 at alpha 128 means 128 *
    // 255 / 128 = 255 blue, while a straight reading would leave it at 128.
    uint8_t halfBlue[4];
};
constexpr FourByteFormat kFourByteFormats[] = {
    { 27, { 255, 255, 128, 0 }, { 128, 0, 0, 128 } }, // A R G B
    { 28, { 255, 128, 0, 255 }, { 0, 0, 128, 128 } }, // R G B A
    { 29, { 255, 0, 128, 255 }, { 128, 128, 0, 0 } }, // A B G R
    { 30, { 0, 128, 255, 255 }, { 128, 0, 0, 128 } }, // B G R A
};

// 3 x 2, rows of 16 bytes: orange everywhere but the bottom-right pixel (y down).
std::shared_ptr<LMDataImage> fourByteImage(const FourByteFormat &f)
{
    // Three pixels fill 12 of the 16 bytes in a row; the other 4 stay zero. The half-transparent
    // pixel starts at byte 1 * 16 + 2 * 4 = 24. Mixing up row length and width would therefore
    // move it.
    auto image = rgbaImage(3, 2, 16, 32);
    image->setFormat(f.format);
    QByteArray data(32, '\0');
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            std::memcpy(
                data.data() + y * 16 + x * 4, (x == 2 && y == 1) ? f.halfBlue : f.orange, 4);
    image->setData(data);
    return image;
}

// Allows a small difference per channel, since converting between premultiplied and straight alpha
// rounds to whole numbers.
bool nearColour(const QColor &c, int r, int g, int b, int a, int tolerance = 2)
{
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance
        && std::abs(c.blue() - b) <= tolerance && std::abs(c.alpha() - a) <= tolerance;
}

} // namespace

TEST(LMDataImage, PicturesOfTheFourByteFormats)
{
    for (const auto &f : kFourByteFormats) {
        SCOPED_TRACE(f.format);
        const auto image = fourByteImage(f);
        const QImage picture = image->cgImageRef();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(3, 2));
        EXPECT_TRUE(nearColour(picture.pixelColor(0, 0), 255, 128, 0, 255));
        EXPECT_TRUE(nearColour(picture.pixelColor(1, 1), 255, 128, 0, 255));
        // Read as premultiplied: straight, that is full blue at half alpha.
        EXPECT_TRUE(nearColour(picture.pixelColor(2, 1), 0, 0, 255, 128));
        // 28 and 30 have a QImage layout and share the bytes; 27 and 29 are converted.
        const bool shared
            = picture.constBits() == reinterpret_cast<const uchar *>(image->data().constData());
        EXPECT_EQ(shared, f.format == 28 || f.format == 30);
        EXPECT_EQ(image->nsimage().size(), QSize(3, 2));
        EXPECT_EQ(image->bitmapImageRep().size(), QSize(3, 2));

        // The image-processing image is y-up: the last row is at y = 0.
        const Platform::CIImage ci = image->ciimage();
        ASSERT_FALSE(ci.isNull());
        EXPECT_EQ(ci.extent(), QRectF(0, 0, 3, 2));
        // The rendered QImage counts rows from the top again, so the blue pixel is expected at (2,
        // 1), as in the picture above. A missing or doubled flip would put it in the top row.
        const QImage rendered = ci.render(ci.extent());
        EXPECT_TRUE(nearColour(rendered.pixelColor(0, 0), 255, 128, 0, 255));
        EXPECT_TRUE(nearColour(rendered.pixelColor(2, 1), 0, 0, 255, 128));
    }
}

// The two YUV cases have all the bytes they need (16 + 4 + 4 = 24 and 8 * 4 = 32), so it is their
// format that rules them out. In the short rows case 64 bytes are plenty, but 12 bytes cannot hold
// four pixels of 4.
TEST(LMDataImage, PicturesNeedAFourByteFormatAndEnoughBytes)
{
    const struct
    {
        const char *name;
        int width, height, bytesPerRow, format;
        qsizetype bytes;
    } cases[] = {
        { "YUV 4:2:0", 4, 4, 4, 0, 24 },
        { "packed 4:2:2", 4, 4, 8, 1, 32 },
        { "unknown", 4, 4, 16, 31, 64 },
        { "zero width", 0, 4, 16, 28, 64 },
        { "zero height", 4, 0, 16, 28, 64 },
        { "short data", 4, 4, 16, 28, 63 },
        { "short rows", 4, 4, 12, 28, 64 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto image = rgbaImage(c.width, c.height, c.bytesPerRow, c.bytes);
        image->setFormat(c.format);
        EXPECT_TRUE(image->cgImageRef().isNull());
        EXPECT_TRUE(image->ciimage().isNull());
        EXPECT_TRUE(image->ciimage_raw().isNull());
        EXPECT_EQ(image->cgContextRef(), nullptr);
    }
    // Rows off 4-byte boundaries are read through a copy.
    auto odd = rgbaImage(2, 2, 9, 18);
    const QImage oddPicture = odd->cgImageRef();
    ASSERT_FALSE(oddPicture.isNull());
    // Each row is 8 bytes of pixels and 1 of padding, so the second starts at byte 9. Comparing
    // raw scan line bytes, not colours, checks that the copy took its rows from the right offsets.
    const auto *second = reinterpret_cast<const uchar *>(odd->data().constData()) + 9;
    EXPECT_EQ(oddPicture.constScanLine(1)[0], second[0]);
    EXPECT_EQ(oddPicture.constScanLine(1)[3], second[3]);
}

TEST(LMDataImage, APictureKeepsTheBytesItShares)
{
    // Declared outside the block so that it outlives the data image. The picture has to keep its
    // own hold on the bytes, or the reads below would touch freed memory.
    QImage picture;
    {
        auto image = rgbaImage(2, 2, 8, 16);
        QByteArray data(16, '\0');
        data[3] = char(255); // opaque black first pixel
        data[4] = char(200); // red 200, alpha 200
        data[7] = char(200);
        image->setData(data);
        picture = image->cgImageRef();
    }
    // The data image and its bytes object are gone; the picture still reads them.
    EXPECT_TRUE(nearColour(picture.pixelColor(0, 0), 0, 0, 0, 255));
    // Red 200 at alpha 200 is full red once the alpha is divided out: 200 * 255 / 200 = 255.
    EXPECT_TRUE(nearColour(picture.pixelColor(1, 0), 255, 0, 0, 200));
}

TEST(LMDataImage, RawImageProcessingImageOnlyForRgba)
{
    for (const auto &f : kFourByteFormats) {
        SCOPED_TRACE(f.format);
        const auto image = fourByteImage(f);
        const Platform::CIImage raw = image->ciimage_raw();
        // Stricter than ciimage, which accepts all four layouts: here the other three give a null
        // image. For RGBA the colours and the orientation match those of ciimage.
        EXPECT_EQ(raw.isNull(), f.format != 28);
        if (raw.isNull())
            continue;
        EXPECT_EQ(raw.extent(), QRectF(0, 0, 3, 2));
        const QImage rendered = raw.render(raw.extent());
        EXPECT_TRUE(nearColour(rendered.pixelColor(0, 0), 255, 128, 0, 255));
        EXPECT_TRUE(nearColour(rendered.pixelColor(2, 1), 0, 0, 255, 128));
    }
}

TEST(LMDataImage, DrawingContextOnlyForRgbaAndBgra)
{
    for (const auto &f : kFourByteFormats) {
        SCOPED_TRACE(f.format);
        const auto image = fourByteImage(f);
        const auto context = image->cgContextRef();
        EXPECT_EQ(context != nullptr, f.format == 28 || f.format == 30);
        if (context) {
            EXPECT_EQ(context->size(), QSize(3, 2));
            // Three pixels need just 12 bytes, so a line of 16 shows that the context takes over
            // the image's own row length, padding included.
            EXPECT_EQ(context->image()->bytesPerLine(), 16);
        }
    }
    auto empty = rgbaImage(3, 2, 16, 0);
    EXPECT_EQ(empty->cgContextRef(), nullptr);
    // The same 9-byte rows can be read as a picture through a copy, but they get no drawing
    // context.
    auto unaligned = rgbaImage(2, 2, 9, 18);
    EXPECT_EQ(unaligned->cgContextRef(), nullptr);
    // Without a context, drawInImage returns false and does not call the function at all. Entry 0
    // of the table is format 27, which has a valid picture but cannot be drawn into.
    bool ran = false;
    auto argb = fourByteImage(kFourByteFormats[0]);
    EXPECT_FALSE(argb->drawInImage([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(LMDataImage, DrawInImageChangesTheBytesInPlace)
{
    const struct
    {
        int format;
        uint8_t red[4];
    } cases[] = {
        { 28, { 255, 0, 0, 255 } },
        { 30, { 0, 0, 255, 255 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        auto image = rgbaImage(4, 3, 20, 60);
        image->setFormat(c.format);
        image->setData(QByteArray(60, '\0'));
        const auto copy = image->copy(); // shares the bytes until drawn into
        // Read through constData, which does not detach, so taking the address leaves the sharing
        // between image and copy intact.
        const char *before = image->data().constData();
        ASSERT_EQ(copy->data().constData(), before);

        Platform::GraphicsContext *current = nullptr;
        // The function runs with this image's context as the current one. The exception at its end
        // does not escape: the call still returns true, and what was painted before the throw
        // stays.
        ASSERT_TRUE(image->drawInImage([&] {
            current = Platform::GraphicsContext::current();
            QPainter *painter = current->painter();
            // Without antialiasing the unit rectangle fills exactly one pixel, which the byte
            // checks below depend on.
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->fillRect(QRectF(0, 0, 1, 1), Qt::red); // y-up: bottom-left
            throw 1; // dropped
        }));
        EXPECT_NE(current, nullptr);
        // The current context is cleared again even though the function left by an exception.
        EXPECT_EQ(Platform::GraphicsContext::current(), nullptr);

        const auto *bytes = reinterpret_cast<const uint8_t *>(image->data().constData());
        // With y pointing up, the pixel at the origin lies in the last of three rows, at byte 2 *
        // 20 = 40. The next two checks read the alpha of the first row's first pixel (byte 3) and
        // of the right-hand neighbour (byte 47), to show that nothing else was painted there.
        EXPECT_EQ(std::memcmp(bytes + 2 * 20, c.red, 4), 0); // last row, first pixel
        EXPECT_EQ(bytes[0 + 3], 0);
        EXPECT_EQ(bytes[2 * 20 + 4 + 3], 0);
        EXPECT_EQ(image->data().size(), 60);
        EXPECT_EQ(image->bytes_per_row(), 20);
        // The copy kept its bytes untouched.
        EXPECT_EQ(copy->data(), QByteArray(60, '\0'));
        // The copy still sits at the old address, so it was the image drawn into that moved to a
        // buffer of its own.
        EXPECT_EQ(copy->data().constData(), before);
    }

    // Memory of someone else is not written: the image draws into its own copy.
    static const char foreign[16] = {};
    // A static const array may lie in read-only memory, where even one stray write could end the
    // program. The image must therefore detach before the painter touches any pixel.
    auto view = rgbaImage(2, 2, 8, 16);
    view->setData(QByteArray::fromRawData(foreign, sizeof foreign));
    ASSERT_TRUE(view->drawInImage([] {
        Platform::GraphicsContext::current()->painter()->fillRect(QRectF(0, 0, 2, 2), Qt::red);
    }));
    EXPECT_NE(view->data().constData(), foreign);
    EXPECT_EQ(uint8_t(view->data()[0]), 255);
    EXPECT_EQ(foreign[0], 0);
}
