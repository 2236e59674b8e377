/*
 * Exercises LMFFImage, which wraps an FFmpeg packet or frame, using small in-memory frames whose
 * pixels are known in advance. The helpers allocate and paint frames and compare single pixels
 * with a tolerance. The tests then follow the wrapper through ownership and timing, borrowed RGBA
 * views, packed YUV copies, scaler conversions, in-place bitmap conversion and image-processing
 * output. Two YUV paths are held to different rules: frame conversion is checked against
 * limited-range values, the image-processing path against a full-range formula. Wrappers made
 * without the ownership flag only borrow their frame, so the tests keep the frame alive in a
 * FramePtr while it is in use.
 */
#include <core/LMFFHolders.h>
#include <core/LMPixelFormat.h>
#include <image/LMDataImage.h>
#include <image/LMFFImage.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using FramePtr = LMFFFramePtr;

// Width, height and format have to be set before av_frame_get_buffer, which sizes the planes from
// them. The buffer's contents are not initialised here, so a test must paint what it later
// compares. On failure the FramePtr releases the frame and the caller gets null.
FramePtr makeFrame(int width, int height, AVPixelFormat format)
{
    FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = format;
    if (av_frame_get_buffer(frame.get(), 32) < 0)
        return nullptr;
    return frame;
}

// Plain ints, so near() prints the wanted values as numbers rather than characters.
struct Rgb
{
    int r, g, b;
};

// A YUV 4:2:0 frame of one colour.
FramePtr yuvFrame(int width, int height, uint8_t y, uint8_t u, uint8_t v)
{
    FramePtr frame = makeFrame(width, height, AV_PIX_FMT_YUV420P);
    // Chroma is half size rounded up, so odd sizes keep a sample for the last row and column: a 7
    // x 5 frame has 4 x 3 chroma.
    const int ch = (height + 1) / 2;
    for (int row = 0; row < height; ++row)
        std::memset(frame->data[0] + row * frame->linesize[0], y, size_t(width));
    for (int row = 0; row < ch; ++row) {
        std::memset(frame->data[1] + row * frame->linesize[1], u, size_t((width + 1) / 2));
        std::memset(frame->data[2] + row * frame->linesize[2], v, size_t((width + 1) / 2));
    }
    return frame;
}

// Rows are stepped by linesize, not by width * 4, because the allocation may pad them: 6 pixels
// take 24 bytes, yet the row is longer when aligned to 32.
uint8_t *rgbaPixel(const AVFrame *frame, int x, int y)
{
    return frame->data[0] + y * frame->linesize[0] + x * 4;
}

// Fills the half-open rectangle [x0, x1) x [y0, y1), so neighbouring blocks can share an edge
// value without overlapping. Alpha is set to 255, which near() insists on.
void fillRgba(AVFrame *frame, int x0, int y0, int x1, int y1, Rgb c)
{
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            uint8_t *p = rgbaPixel(frame, x, y);
            p[0] = uint8_t(c.r);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.b);
            p[3] = 255;
        }
    }
}

::testing::AssertionResult near(const uint8_t *p, Rgb c, int tolerance)
{
    // The tolerance covers the colour channels only. Alpha has to be exactly 255, so a conversion
    // that leaves it unset fails even when the colours match.
    if (std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance
        && std::abs(p[2] - c.b) <= tolerance && p[3] == 255)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "got (" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ", " << int(p[3])
        << "), want (" << c.r << ", " << c.g << ", " << c.b << ", 255) +- " << tolerance;
}

} // namespace

TEST(LMFFImage, PacketWrapperFromNullHoldsAnEmptyPacket)
{
    const auto image = LMFFImage::imageWithPacket(nullptr);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isPacket());
    EXPECT_FALSE(image->isKeyPacket());
    EXPECT_FALSE(image->isOwned());
    EXPECT_EQ(image->getFrame(), nullptr);
    ASSERT_NE(image->getPacket(), nullptr);
    EXPECT_EQ(image->getPacket()->size, 0);
    EXPECT_EQ(image->image_size(), QSizeF(0, 0));
    image->setTime_base({ 1, 90000 });
    image->setPkt_time_offset(250000);
    image->setPkt_display_time(4000000);
    // Offset time is display time minus time offset: 4000000 - 250000 = 3750000. The empty packet
    // adds no timestamp of its own, so the display time in the movie is the same number.
    EXPECT_EQ(image->get_pkt_offset_time(), 3750000);
    EXPECT_EQ(image->get_image_display_in_movie_time(), 3750000);
}

// The source packet is freed before anything is checked, so every later read goes through the
// reference the wrapper took for itself.
TEST(LMFFImage, PacketWrapperKeepsItsOwnReference)
{
    AVPacket *packet = av_packet_alloc();
    ASSERT_EQ(av_new_packet(packet, 16), 0);
    std::memset(packet->data, 0xab, 16);
    packet->pts = 90000;
    packet->flags = AV_PKT_FLAG_KEY;
    const auto image = LMFFImage::imageWithPacket(packet);
    av_packet_free(&packet); // the producer lets go at once

    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isOwned());
    EXPECT_TRUE(image->isKeyPacket());
    const AVPacket *held = image->getPacket();
    ASSERT_EQ(held->size, 16);
    EXPECT_EQ(held->data[15], 0xab);

    // A pts of 90000 in units of 1/90000 s is one second, or 1000000 in the microseconds used by
    // the other times. The offset time is 5000000 - 1000000 = 4000000, and the pts is added on
    // top.
    image->setTime_base({ 1, 90000 });
    image->setPkt_time_offset(1000000);
    image->setPkt_display_time(5000000);
    EXPECT_EQ(image->get_image_display_in_movie_time(), 4000000 + 1000000);

    // Setting the start time rewrites the display time as start plus the stored offset: 2000000 +
    // 1000000 = 3000000. The offset time thus becomes 2000000, to which the pts adds its second.
    image->set_movie_real_start_time(2000000);
    EXPECT_EQ(image->pkt_display_time(), 3000000);
    EXPECT_EQ(image->get_image_display_in_movie_time(), 2000000 + 1000000);
}

TEST(LMFFImage, PacketWithoutTimestampCountsAsZero)
{
    AVPacket *packet = av_packet_alloc();
    ASSERT_EQ(av_new_packet(packet, 4), 0);
    // AV_NOPTS_VALUE is the smallest 64-bit integer. Rescaled like a real pts it would swamp the
    // result, so it has to be recognised and count as 0, leaving just the display time of 600.
    packet->pts = AV_NOPTS_VALUE;
    const auto image = LMFFImage::imageWithPacket(packet);
    av_packet_free(&packet);
    image->setTime_base({ 1, 90000 });
    image->setPkt_display_time(600);
    EXPECT_FALSE(image->isKeyPacket());
    EXPECT_EQ(image->get_image_display_in_movie_time(), 600);
}

TEST(LMFFImage, FrameWrappers)
{
    FramePtr decoderFrame = makeFrame(64, 48, AV_PIX_FMT_YUV420P);
    {
        const auto borrowed = LMFFImage::imageWithFrame(decoderFrame.get());
        EXPECT_FALSE(borrowed->isOwned());
        EXPECT_FALSE(borrowed->isPacket());
        EXPECT_EQ(borrowed->getPacket(), nullptr);
        EXPECT_FALSE(borrowed->isKeyPacket());
        EXPECT_EQ(borrowed->getFrame(), decoderFrame.get());
        EXPECT_EQ(borrowed->image_size(), QSizeF(64, 48));
    }
    // The decoder's frame survives its wrapper (a sanitizer build would catch a free).
    EXPECT_EQ(decoderFrame->width, 64);
    ASSERT_NE(decoderFrame->data[0], nullptr);
    // Writes through the frame after the borrowing wrapper is gone, so a buffer freed by mistake
    // is actually touched.
    decoderFrame->data[0][0] = 1;

    // Owned frames go with the wrapper (a sanitizer build would report a leak).
    LMFFImage::imageWithFrame(makeFrame(8, 8, AV_PIX_FMT_RGBA).release(), true);

    // An empty frame is owned by its wrapper but has no pixel buffer. The caller fills in size and
    // format first, then alloc_frame_image_buffer allocates from them.
    const auto empty = LMFFImage::imageWithEmptyFrame();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isOwned());
    ASSERT_NE(empty->getFrame(), nullptr);
    EXPECT_EQ(empty->getFrame()->data[0], nullptr);
    empty->getFrame()->width = 10;
    empty->getFrame()->height = 6;
    empty->getFrame()->format = AV_PIX_FMT_RGBA;
    ASSERT_TRUE(empty->alloc_frame_image_buffer());
    EXPECT_NE(empty->getFrame()->data[0], nullptr);
    // Ten RGBA pixels take 40 bytes, which is not a multiple of 32, so this holds only if the rows
    // were padded.
    EXPECT_EQ(empty->getFrame()->linesize[0] % 32, 0);

    // A packet wrapper has no frame to allocate for, so the call reports false.
    EXPECT_FALSE(LMFFImage::imageWithPacket(nullptr)->alloc_frame_image_buffer());
}

TEST(LMFFImage, RgbaViewWrapsTheFrame)
{
    FramePtr frame = makeFrame(6, 4, AV_PIX_FMT_RGBA);
    fillRgba(frame.get(), 0, 0, 6, 4, { 255, 0, 0 });
    const auto image = LMFFImage::imageWithFrame(frame.get());
    const auto view = image->get_rgba_image();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->width(), 6);
    EXPECT_EQ(view->height(), 4);
    EXPECT_EQ(view->format(), 28);
    EXPECT_EQ(view->bytes_per_row(), frame->linesize[0]);
    // The view spans whole rows with their padding: linesize times the 4 rows, not 6 * 4 * 4
    // bytes.
    EXPECT_EQ(view->data().size(), qsizetype(frame->linesize[0]) * 4);
    // Equal pointers show that the view shares the frame's pixels instead of copying them, so the
    // frame has to outlive the view.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(view->data().constData()), frame->data[0]);
    EXPECT_TRUE(view->isImageValid());
    EXPECT_EQ(image->get_cached_yuv_image(), nullptr);
}

// Each getter accepts one kind of frame and answers null for the rest instead of converting. BGRA
// gets null from both, although it has four bytes a pixel like RGBA.
TEST(LMFFImage, ViewsOfTheWrongKindAreNull)
{
    FramePtr yuv = yuvFrame(8, 8, 16, 128, 128);
    EXPECT_EQ(LMFFImage::imageWithFrame(yuv.get())->get_rgba_image(), nullptr);
    FramePtr bgra = makeFrame(8, 8, AV_PIX_FMT_BGRA);
    EXPECT_EQ(LMFFImage::imageWithFrame(bgra.get())->get_rgba_image(), nullptr);
    EXPECT_EQ(LMFFImage::imageWithFrame(bgra.get())->get_cached_yuv_image(), nullptr);
    EXPECT_EQ(LMFFImage::imageWithPacket(nullptr)->get_rgba_image(), nullptr);
    EXPECT_EQ(LMFFImage::imageWithPacket(nullptr)->get_cached_yuv_image(), nullptr);
    // The right format and size are not enough: without a pixel buffer there is nothing to view.
    FramePtr unallocated(av_frame_alloc());
    unallocated->width = 8;
    unallocated->height = 8;
    unallocated->format = AV_PIX_FMT_RGBA;
    EXPECT_EQ(LMFFImage::imageWithFrame(unallocated.get())->get_rgba_image(), nullptr);
}

TEST(LMFFImage, PackedYuvCopyLaysPlanesBackToBack)
{
    // Odd sizes: the last chroma column and row have samples of their own.
    const struct
    {
        int width, height;
    } sizes[] = { { 8, 6 }, { 5, 3 }, { 1, 1 }, { 7, 8 } };
    for (const auto &s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        FramePtr frame = makeFrame(s.width, s.height, AV_PIX_FMT_YUV420P);
        const int cw = (s.width + 1) / 2, ch = (s.height + 1) / 2;
        // The values differ within each plane, so a skewed row or a swapped plane shows up. Luma
        // stays at or below 7 * 16 + 7 = 119, U lies in 100 to 127 and V in 200 to 227, all free
        // of byte wrap-around.
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                frame->data[0][y * frame->linesize[0] + x] = uint8_t(y * 16 + x);
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < cw; ++x) {
                frame->data[1][y * frame->linesize[1] + x] = uint8_t(100 + y * 8 + x);
                frame->data[2][y * frame->linesize[2] + x] = uint8_t(200 + y * 8 + x);
            }
        }
        const auto packed = LMFFImage::imageWithFrame(frame.get())->get_cached_yuv_image();
        ASSERT_TRUE(packed);
        EXPECT_EQ(packed->format(), 0);
        EXPECT_EQ(packed->bytes_per_row(), s.width);
        // This bound alone does not fit all three planes at 1 x 1, where they need 1 + 1 + 1 = 3
        // bytes against 1 * 1 * 2 = 2. The successful fillYUVData call below demands the third
        // byte.
        EXPECT_GE(packed->data().size(), qsizetype(s.width) * s.height * 2);

        int32_t widths[3], heights[3];
        const uint8_t *planes[3];
        // The returned plane pointers lead into packed's own bytes, so they are good only while
        // packed is alive and unchanged.
        ASSERT_TRUE(LMFFImage::fillYUVData(*packed, widths, heights, planes));
        EXPECT_EQ(widths[0], s.width);
        EXPECT_EQ(widths[1], cw);
        EXPECT_EQ(widths[2], cw);
        EXPECT_EQ(heights[0], s.height);
        EXPECT_EQ(heights[1], ch);
        EXPECT_EQ(heights[2], ch);
        EXPECT_EQ(planes[0], reinterpret_cast<const uint8_t *>(packed->data().constData()));
        // Planes follow one another without row padding. For 5 x 3, U starts at byte 15 and V at
        // 15 + 3 * 2 = 21, and the planes end at 27.
        EXPECT_EQ(planes[1], planes[0] + s.width * s.height);
        EXPECT_EQ(planes[2], planes[1] + cw * ch);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                ASSERT_EQ(planes[0][y * s.width + x], uint8_t(y * 16 + x));
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < cw; ++x) {
                ASSERT_EQ(planes[1][y * cw + x], uint8_t(100 + y * 8 + x));
                ASSERT_EQ(planes[2][y * cw + x], uint8_t(200 + y * 8 + x));
            }
        }
        // Beyond the three planes the buffer is zero.
        const qsizetype used = qsizetype(s.width) * s.height + 2 * cw * ch;
        for (qsizetype i = used; i < packed->data().size(); ++i)
            ASSERT_EQ(packed->data()[i], '\0');
    }
}

// The layout is worked out from width and height alone; neither the format nor the row length is
// set here. At 5 x 3 it needs 15 + 6 + 6 = 27 bytes, so the first attempt, with 26, is one byte
// short.
TEST(LMFFImage, PlaneLayoutNeedsAllThreePlanes)
{
    LMDataImage image;
    image.setWidth(5);
    image.setHeight(3);
    image.setData(QByteArray(15 + 2 * 3 * 2 - 1, '\0'));
    int32_t widths[3], heights[3];
    // The first entry starts out non-null so that the test can tell a cleared pointer from one
    // left alone.
    const uint8_t *planes[3] = { reinterpret_cast<const uint8_t *>(1), nullptr, nullptr };
    EXPECT_FALSE(LMFFImage::fillYUVData(image, widths, heights, planes));
    // Sizes are filled in even when the call fails; the plane pointers are what is reset.
    EXPECT_EQ(widths[1], 3);
    EXPECT_EQ(heights[1], 2);
    EXPECT_EQ(planes[0], nullptr);
    EXPECT_EQ(planes[1], nullptr);
    EXPECT_EQ(planes[2], nullptr);
    image.setData(QByteArray(15 + 2 * 3 * 2, '\0'));
    EXPECT_TRUE(LMFFImage::fillYUVData(image, widths, heights, planes));
}

TEST(LMFFImage, PackedCopyOfWhiteConvertsToWhite)
{
    // Luma 255 with neutral chroma, read back through the packed layout as a frame.
    FramePtr frame = yuvFrame(7, 5, 255, 128, 128);
    const auto packed = LMFFImage::imageWithFrame(frame.get())->get_cached_yuv_image();
    ASSERT_TRUE(packed);
    int32_t widths[3], heights[3];
    const uint8_t *planes[3];
    ASSERT_TRUE(LMFFImage::fillYUVData(*packed, widths, heights, planes));

    // This frame has data pointers but no buffer references, so releasing it leaves the bytes with
    // packed. It is declared after packed and therefore goes first.
    FramePtr fromPacked(av_frame_alloc());
    fromPacked->width = widths[0];
    fromPacked->height = heights[0];
    fromPacked->format = AV_PIX_FMT_YUV420P;
    for (int i = 0; i < 3; ++i) {
        fromPacked->data[i] = const_cast<uint8_t *>(planes[i]);
        // The packed rows have no padding, so the line size equals the plane width, 7 for luma and
        // 4 for chroma.
        fromPacked->linesize[i] = widths[i];
    }
    FramePtr rgba = makeFrame(7, 5, AV_PIX_FMT_RGBA);
    const auto converter = LMFFImage::imageWithFrame(fromPacked.get());
    // Read as limited range, luma 255 lies above white: (255 - 16) * 255 / 219 is about 278 and
    // clamps to 255. That is why the tolerance can be 0.
    ASSERT_TRUE(converter->convertFrameTo(rgba.get()));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_TRUE(near(rgbaPixel(rgba.get(), x, y), { 255, 255, 255 }, 0)) << x << "," << y;
}

TEST(LMFFImage, YuvToRgbaGivesTheRightColours)
{
    // BT.601 limited-range values of primaries and greys, one 8 x 8 block each.
    const struct
    {
        const char *name;
        uint8_t y, u, v;
        Rgb rgb;
    } colours[] = {
        { "white", 235, 128, 128, { 255, 255, 255 } },
        { "black", 16, 128, 128, { 0, 0, 0 } },
        { "grey", 126, 128, 128, { 128, 128, 128 } },
        { "red", 81, 90, 240, { 255, 0, 0 } },
        { "green", 145, 54, 34, { 0, 255, 0 } },
        { "blue", 41, 240, 110, { 0, 0, 255 } },
    };
    // One frame holds all blocks side by side, 6 * 8 = 48 pixels wide. In the half-size chroma
    // planes a block is 4 samples wide and 4 high, hence the i * 4 offsets below. Limited range
    // maps luma 126 to (126 - 16) * 255 / 219, about 128, which is the grey expected.
    const int n = int(std::size(colours));
    FramePtr yuv = makeFrame(8 * n, 8, AV_PIX_FMT_YUV420P);
    for (int i = 0; i < n; ++i) {
        for (int y = 0; y < 8; ++y)
            std::memset(yuv->data[0] + y * yuv->linesize[0] + i * 8, colours[i].y, 8);
        for (int y = 0; y < 4; ++y) {
            std::memset(yuv->data[1] + y * yuv->linesize[1] + i * 4, colours[i].u, 4);
            std::memset(yuv->data[2] + y * yuv->linesize[2] + i * 4, colours[i].v, 4);
        }
    }
    FramePtr rgba = makeFrame(8 * n, 8, AV_PIX_FMT_RGBA);
    ASSERT_TRUE(LMFFImage::imageWithFrame(yuv.get())->convertFrameTo(rgba.get()));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(colours[i].name);
        // The middle of each block, away from the filter's reach into its neighbours.
        EXPECT_TRUE(near(rgbaPixel(rgba.get(), i * 8 + 3, 4), colours[i].rgb, 4));
        EXPECT_TRUE(near(rgbaPixel(rgba.get(), i * 8 + 4, 3), colours[i].rgb, 4));
    }
}

// A swap of the R and B channels would turn the left half blue, so red and blue tell the byte
// orders apart where white or grey could not.
TEST(LMFFImage, RedStaysRedThroughYuvAndBack)
{
    // Red on the left, blue on the right, bytes R, G, B, A in memory.
    FramePtr rgba = makeFrame(64, 32, AV_PIX_FMT_RGBA);
    fillRgba(rgba.get(), 0, 0, 32, 32, { 255, 0, 0 });
    fillRgba(rgba.get(), 32, 0, 64, 32, { 0, 0, 255 });
    const auto source = LMFFImage::imageWithFrame(rgba.get());
    FramePtr yuv = makeFrame(64, 32, AV_PIX_FMT_YUV420P);
    ASSERT_TRUE(source->convertFrameTo(yuv.get()));

    FramePtr back = makeFrame(64, 32, AV_PIX_FMT_RGBA);
    const auto yuvImage = LMFFImage::imageWithFrame(yuv.get());
    ASSERT_TRUE(yuvImage->convertFrameTo(back.get()));
    // Columns 28 to 35 are skipped: chroma is stored at half width, so colours mix around the edge
    // at 32. The tolerance of 6 leaves room for rounding in two conversions.
    for (int y = 0; y < 32; y += 7) {
        for (int x = 0; x < 28; x += 3)
            ASSERT_TRUE(near(rgbaPixel(back.get(), x, y), { 255, 0, 0 }, 6)) << x << "," << y;
        for (int x = 36; x < 64; x += 3)
            ASSERT_TRUE(near(rgbaPixel(back.get(), x, y), { 0, 0, 255 }, 6)) << x << "," << y;
    }
    // The same scaler serves a second conversion of the same shape.
    ASSERT_TRUE(yuvImage->convertFrameTo(back.get()));
    EXPECT_TRUE(near(rgbaPixel(back.get(), 0, 0), { 255, 0, 0 }, 6));
}

TEST(LMFFImage, ConvertFrameRefusesMissingBuffers)
{
    FramePtr source = makeFrame(16, 16, AV_PIX_FMT_RGBA);
    const auto image = LMFFImage::imageWithFrame(source.get());
    FramePtr unallocated(av_frame_alloc());
    unallocated->width = 16;
    unallocated->height = 16;
    unallocated->format = AV_PIX_FMT_YUV420P;
    EXPECT_FALSE(image->convertFrameTo(unallocated.get()));
    // The conversion does not allocate the destination; a refused frame comes back without a
    // buffer, as it went in.
    EXPECT_EQ(unallocated->data[0], nullptr);
    EXPECT_FALSE(image->convertFrameTo(nullptr));
    EXPECT_FALSE(image->convertFrame(nullptr, makeFrame(16, 16, AV_PIX_FMT_RGBA).get()));
    EXPECT_FALSE(image->convertFrame(unallocated.get(), source.get()));
    // The destination is valid here, but a packet wrapper has no frame to convert from.
    EXPECT_FALSE(LMFFImage::imageWithPacket(nullptr)->convertFrameTo(source.get()));
}

// The image passed in is converted in place: its format becomes 28 while row length and size stay
// as they were. The wrapper's frame is empty and supplies no pixels.
TEST(LMFFImage, BitmapConversionTurnsFourBytePixelsIntoRgba)
{
    // One orange pixel (R 255, G 128, B 0, opaque) in each 32-bit order, rows padded.
    const struct
    {
        int format;
        uint8_t bytes[4];
    } cases[] = {
        { 27, { 255, 255, 128, 0 } }, // A R G B
        { 28, { 255, 128, 0, 255 } }, // R G B A
        { 29, { 255, 0, 128, 255 } }, // A B G R
        { 30, { 0, 128, 255, 255 } }, // B G R A
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        LMDataImage image;
        image.setWidth(3);
        image.setHeight(2);
        // Three pixels take 12 bytes, so each 16-byte row ends in 4 bytes of padding. Code that
        // walks the pixels without regard to the row length would misplace the second row.
        image.setBytes_per_row(16);
        image.setFormat(c.format);
        QByteArray data(32, '\0');
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                std::memcpy(data.data() + y * 16 + x * 4, c.bytes, 4);
        image.setData(data);
        const auto converter = LMFFImage::imageWithEmptyFrame();
        ASSERT_TRUE(converter->convertColorSpaceToBitmapContext(image));
        EXPECT_EQ(image.format(), 28);
        EXPECT_EQ(image.bytes_per_row(), 16);
        EXPECT_EQ(image.data().size(), 32);
        const auto *p = reinterpret_cast<const uint8_t *>(image.data().constData());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_TRUE(near(p + y * 16 + x * 4, { 255, 128, 0 }, 0)) << x << "," << y;
    }
}

// A refusal must leave the image as it was, so format and bytes are compared afterwards. The last
// three cases have exactly one thing wrong: 16-byte rows where 8 pixels need 32, a buffer of 255
// bytes instead of 256, and a format outside the accepted ones with otherwise correct sizes.
TEST(LMFFImage, BitmapConversionRefusesOtherPixels)
{
    const struct
    {
        const char *name;
        int format, width, bytesPerRow;
        qsizetype bytes;
    } cases[] = {
        { "YUV 4:2:0", 0, 8, 8, 8 * 8 * 2 },
        { "YUYV, two bytes a pixel", 1, 8, 16, 16 * 8 },
        { "NV12", 25, 8, 8, 8 * 8 * 2 },
        { "rows shorter than 4-byte pixels", 28, 8, 16, 16 * 8 },
        { "too few bytes", 28, 8, 32, 32 * 8 - 1 },
        { "unknown format", 31, 8, 32, 32 * 8 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LMDataImage image;
        image.setWidth(c.width);
        image.setHeight(8);
        image.setBytes_per_row(c.bytesPerRow);
        image.setFormat(c.format);
        const QByteArray data(c.bytes, char(77));
        image.setData(data);
        EXPECT_FALSE(LMFFImage::imageWithEmptyFrame()->convertColorSpaceToBitmapContext(image));
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(image.data(), data);
    }
}

// In the formula U and V stand for the stored bytes minus 128. Luma is full range here, so black
// is Y 0, not 16 as in the conversion test above. The mixed case has U 72 and V -68: R = 128 -
// 95.3 gives 32, G = 128 - 24.8 + 48.6 gives 151, B = 128 + 127.6 gives 255.
TEST(LMFFImage, YuvImageProcessingImageFollowsTheFormula)
{
    // R = Y + 1.402 V, G = Y - 0.344 U - 0.714 V, B = Y + 1.772 U, truncated, clamped.
    const struct
    {
        const char *name;
        uint8_t y, u, v;
        Rgb rgb;
    } cases[] = {
        { "white", 255, 128, 128, { 255, 255, 255 } },
        { "black", 0, 128, 128, { 0, 0, 0 } },
        { "red clamped to 0", 0, 128, 0, { 0, 91, 0 } },
        { "mixed", 128, 200, 60, { 32, 151, 255 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FramePtr frame = yuvFrame(7, 5, c.y, c.u, c.v); // odd: chroma rounded up
        // The wrapper is a temporary that ends with this statement, while the frame lives on to
        // the end of the loop body. Rendering happens later, so the returned image must not depend
        // on the wrapper.
        const Platform::CIImage image = LMFFImage::imageWithFrame(frame.get())->get_yuv_ciimage();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.extent(), QRectF(0, 0, 7, 5));
        const QImage rendered = image.render(image.extent());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_TRUE(near(rendered.constScanLine(y) + 4 * x, c.rgb, 0)) << x << "," << y;
    }
}

TEST(LMFFImage, YuvImageProcessingImageIsUprightAndReadsTheLastChromaOfOddSizes)
{
    // 5 x 3: three chroma columns and two rows. The frame's top row is white, the rest
    // black; the last chroma column and row carry blue (U 255).
    FramePtr frame = yuvFrame(5, 3, 0, 128, 128);
    std::memset(frame->data[0], 255, 5);
    for (int row = 0; row < 2; ++row)
        frame->data[1][row * frame->linesize[1] + 2] = 255;
    // With these two samples the whole second chroma row is blue, while in the first row just the
    // last column is.
    frame->data[1][1 * frame->linesize[1] + 0] = 255;
    frame->data[1][1 * frame->linesize[1] + 1] = 255;

    const Platform::CIImage image = LMFFImage::imageWithFrame(frame.get())->get_yuv_ciimage();
    ASSERT_FALSE(image.isNull());
    // Rendered top row first: the frame's top row is the highest y.
    const QImage rendered = image.render(image.extent());
    // Each check here looks at one pixel, the first of its row. Its chroma is neutral in rows 0
    // and 1, so luma alone decides between white and black.
    EXPECT_TRUE(near(rendered.constScanLine(0), { 255, 255, 255 }, 0));
    EXPECT_TRUE(near(rendered.constScanLine(1), { 0, 0, 0 }, 0));
    // Column 4 and row 2 have chroma samples of their own: B = 1.772 x 127, truncated.
    const Rgb blueOnBlack { 0, 0, 225 };
    EXPECT_TRUE(near(rendered.constScanLine(1) + 4 * 4, blueOnBlack, 0));
    // Column 3 uses chroma column 1, which is neutral in the first chroma row. Exact black beside
    // the blue column 4 shows that samples are repeated, not blended with their neighbours.
    EXPECT_TRUE(near(rendered.constScanLine(1) + 4 * 3, { 0, 0, 0 }, 0));
    // Row 2 uses chroma row 1, where column 0 is blue as well. Reusing the first chroma row would
    // give black here.
    EXPECT_TRUE(near(rendered.constScanLine(2) + 4 * 0, blueOnBlack, 0));
}

// An RGBA frame, a frame without size or pixels and a packet all yield a null image, so a caller
// has to test isNull before rendering.
TEST(LMFFImage, YuvImageProcessingImageOnlyForYuvFrames)
{
    FramePtr rgba = makeFrame(8, 8, AV_PIX_FMT_RGBA);
    EXPECT_TRUE(LMFFImage::imageWithFrame(rgba.get())->get_yuv_ciimage().isNull());
    EXPECT_TRUE(LMFFImage::imageWithEmptyFrame()->get_yuv_ciimage().isNull());
    EXPECT_TRUE(LMFFImage::imageWithPacket(nullptr)->get_yuv_ciimage().isNull());
}
