/*
 * Checks the conversion of frames, raw bytes, images and drawing contexts into the one output
 * frame that a converter keeps. The order of calls matters: setOutputFormat has to give a size
 * before anything is converted, and the first conversion then fixes the frame's size and format.
 * Every source is stretched over the whole output, and the result is read through outputFrame or,
 * for RGBA, as an image. Expected values come from known colours, from a second route through the
 * converter, or from scalerReference, one plain pass of swscale. Several routes lead to the same
 * output (direct rendering, drawing, slices, a conversion without the scaler), and most of the
 * later tests hold them to the same pixels within a small tolerance.
 */
#include <core/LMFFHolders.h>
#include <core/LMPixelFormat.h>
#include <image/LMBitmapImage.h>
#include <image/LMDataImage.h>
#include <image/LMFFImage.h>
#include <image/LMFFImageColorspaceConverter.h>

#include <graphics/CIImage.h>

#include <graphics/GraphicsContext.h>
#include <graphics/ImageKernels.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

using FramePtr = LMFFFramePtr;

// A colour a probe expects, each channel 0 to 255.
struct Rgb
{
    int r, g, b;
};

// An RGBA frame, red left of splitX and blue from it on.
FramePtr splitFrame(int width, int height, int splitX)
{
    // Size and format must be set before av_frame_get_buffer, which works out the planes from
    // them. It may also pad the rows, hence the step by linesize and not by width x 4.
    FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_RGBA;
    if (av_frame_get_buffer(frame.get(), 32) < 0)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        uint8_t *p = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < width; ++x, p += 4) {
            // The split may lie on an edge: a splitX equal to the width gives an all red frame, 0
            // an all blue one.
            const bool red = x < splitX;
            p[0] = red ? 255 : 0;
            p[1] = 0;
            p[2] = red ? 0 : 255;
            p[3] = 255;
        }
    }
    return frame;
}

// Reads a frame with four bytes a pixel in RGBA order, y from the top. Each channel may be off by
// 2, for the rounding of the scaler, but alpha has to be exactly 255.
bool isColour(const AVFrame *frame, int x, int y, Rgb c)
{
    const uint8_t *p = frame->data[0] + y * frame->linesize[0] + x * 4;
    return std::abs(p[0] - c.r) <= 2 && std::abs(p[1] - c.g) <= 2 && std::abs(p[2] - c.b) <= 2
        && p[3] == 255;
}

LMFFVideoFormat format(int pixFmt, int width, int height)
{
    LMFFVideoFormat f;
    f.pix_fmt = pixFmt;
    f.width = width;
    f.height = height;
    return f;
}

} // namespace

TEST(LMFFImageColorspaceConverter, StartsAsRgbaOfNoSizeAndConvertsNothing)
{
    LMFFImageColorspaceConverter converter;
    EXPECT_EQ(converter.outputFormat().pix_fmt, 28);
    EXPECT_EQ(converter.outputFormat().width, 0);
    EXPECT_EQ(converter.outputFormat().height, 0);
    // The frame exists from the start and is not null even though it holds no picture, so
    // isOutputEmpty and not the pointer tells whether there is something to read.
    ASSERT_NE(converter.outputFrame(), nullptr);
    EXPECT_TRUE(converter.isOutputEmpty());

    FramePtr source = splitFrame(64, 32, 32);
    EXPECT_FALSE(converter.convertFrame(source.get()));
    EXPECT_TRUE(converter.isOutputEmpty());
    // One side alone is not enough: a width of 0 is refused as well, and the output stays empty.
    converter.setOutputFormat(format(28, 0, 480));
    EXPECT_FALSE(converter.convertFrame(source.get()));
    EXPECT_TRUE(converter.isOutputEmpty());
}

TEST(LMFFImageColorspaceConverter, FirstConversionFixesTheOutputSize)
{
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat(format(0, 720, 480));
    FramePtr source = splitFrame(720, 480, 360);
    ASSERT_TRUE(converter.convertFrame(source.get()));
    EXPECT_FALSE(converter.isOutputEmpty());
    // Fetched once and read again after the second conversion, which relies on the converter
    // keeping the same frame object.
    const AVFrame *out = converter.outputFrame();
    EXPECT_EQ(out->width, 720);
    EXPECT_EQ(out->height, 480);
    EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P);
    const uint8_t *firstPlane = out->data[0];

    // Comes too late: the output was set up by the first conversion. The next picture is stretched
    // to 720 x 480 in YUV 4:2:0, whatever is asked for here.
    converter.setOutputFormat(format(28, 352, 240));
    ASSERT_TRUE(converter.convertFrame(splitFrame(352, 240, 100).get()));
    EXPECT_EQ(out->width, 720);
    EXPECT_EQ(out->height, 480);
    EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(out->data[0], firstPlane); // the buffer is reused
}

TEST(LMFFImageColorspaceConverter, SourceIsStretchedToFillTheOutput)
{
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat(format(28, 720, 480));
    // The source is wider in shape than the output, so the two directions scale differently: 720 /
    // 1920 = 0.375 across and 480 / 1080 = 0.444 down. The split moves from 960 to 360, and the
    // probes at 355 and 365 keep clear of the blend. With proportions kept the picture would be
    // 405 rows high, and rows 0 and 479 would fall into bars.
    FramePtr source = splitFrame(1920, 1080, 960);
    ASSERT_TRUE(converter.convertFrame(source.get()));
    const AVFrame *out = converter.outputFrame();
    ASSERT_EQ(out->format, AV_PIX_FMT_RGBA);
    // No bars: the first and last rows and columns carry the picture, split at the middle.
    for (int y : { 0, 1, 240, 478, 479 }) {
        for (int x : { 0, 1, 100, 355 })
            EXPECT_TRUE(isColour(out, x, y, { 255, 0, 0 })) << x << "," << y;
        for (int x : { 365, 600, 718, 719 })
            EXPECT_TRUE(isColour(out, x, y, { 0, 0, 255 })) << x << "," << y;
    }
}

// The converter's picture threads scale each picture on their own thread (a serial scope)
// rather than in slices on more threads; the pixels are the same either way, also for a
// converter that has scaled outside a scope before.
TEST(LMFFImageColorspaceConverter, APictureScaledInASerialScopeHasTheSamePixels)
{
    FramePtr source = splitFrame(1280, 720, 500);
    ASSERT_TRUE(source);
    for (int y = 0; y < 720; ++y) { // detail everywhere, so that every tap of the filter counts
        uint8_t *p = source->data[0] + y * source->linesize[0];
        for (int x = 0; x < 1280; ++x)
            p[4 * x + 1] = uint8_t((x * 7 + y * 13 + (x * y) % 31) & 0xff);
    }
    // Copies the visible bytes of each row and leaves out the padding, whose contents mean
    // nothing. The copy is also needed because the next conversion may write into the same output
    // buffer.
    const auto pixels = [](const AVFrame *out) {
        std::vector<uint8_t> bytes;
        for (int y = 0; y < out->height; ++y)
            bytes.insert(bytes.end(), out->data[0] + y * out->linesize[0],
                out->data[0] + y * out->linesize[0] + out->width * 4);
        return bytes;
    };
    LMFFImageColorspaceConverter sliced;
    sliced.setOutputFormat(format(28, 720, 480));
    ASSERT_TRUE(sliced.convertFrame(source.get()));
    const std::vector<uint8_t> expected = pixels(sliced.outputFrame());

    // Holds until the end of the test, so both conversions below run inside it.
    const Platform::ImageKernels::SerialScope serial;
    // The same converter again, with whatever it set up for slices outside the scope; the new
    // converter after it starts inside the scope.
    ASSERT_TRUE(sliced.convertFrame(source.get()));
    EXPECT_TRUE(pixels(sliced.outputFrame()) == expected);
    LMFFImageColorspaceConverter whole;
    whole.setOutputFormat(format(28, 720, 480));
    ASSERT_TRUE(whole.convertFrame(source.get()));
    EXPECT_TRUE(pixels(whole.outputFrame()) == expected);
}

TEST(LMFFImageColorspaceConverter, ConvertBytesChecksTheBufferLength)
{
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat(format(28, 32, 16));
    // BGRA bytes of pure red: B 0, G 0, R 255, A 255.
    const int needed = 32 * 16 * 4;
    // Confirms the length against libavutil: 32 x 16 x 4 = 2048 bytes without row padding. That is
    // how convertBytes expects its input.
    ASSERT_EQ(av_image_get_buffer_size(AV_PIX_FMT_BGRA, 32, 16, 1), needed);
    QByteArray bytes;
    for (int i = 0; i < 32 * 16; ++i)
        bytes.append("\x00\x00\xff\xff", 4);
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());

    {
        // Each refusal must log exactly one line, hence three for a buffer one byte short, a null
        // pointer and a format number the converter does not accept.
        TestSupport::LogCapture log("corvexa");
        EXPECT_FALSE(converter.convertBytes(data, needed - 1, LM_PIX_FMT_BGRA));
        EXPECT_FALSE(converter.convertBytes(nullptr, needed, LM_PIX_FMT_BGRA));
        EXPECT_FALSE(converter.convertBytes(data, needed, 31));
        EXPECT_EQ(log.lines().size(), 3) << log.lines().join("\n").toStdString();
    }
    EXPECT_TRUE(converter.isOutputEmpty());

    ASSERT_TRUE(converter.convertBytes(data, needed, LM_PIX_FMT_BGRA));
    EXPECT_TRUE(isColour(converter.outputFrame(), 0, 0, { 255, 0, 0 }));
    EXPECT_TRUE(isColour(converter.outputFrame(), 31, 15, { 255, 0, 0 }));

    // Planar input is as long as its three planes: 32 x 16 + 2 x 16 x 8.
    QByteArray yuv(32 * 16 + 2 * 16 * 8, char(128));
    // 235 is white in limited range, and 128 in both chroma planes is no colour, so the result
    // must be full white, 255, in RGBA.
    std::memset(yuv.data(), 235, 32 * 16); // white luma, neutral chroma
    const auto *yuvData = reinterpret_cast<const uint8_t *>(yuv.constData());
    // One byte short of 768. The check comes before any writing, so the red picture from before is
    // still whole in the output.
    EXPECT_FALSE(converter.convertBytes(yuvData, yuv.size() - 1, LM_PIX_FMT_YUV420P));
    EXPECT_TRUE(isColour(converter.outputFrame(), 5, 5, { 255, 0, 0 })); // unchanged
    ASSERT_TRUE(converter.convertBytes(yuvData, yuv.size(), LM_PIX_FMT_YUV420P));
    EXPECT_TRUE(isColour(converter.outputFrame(), 5, 5, { 255, 255, 255 }));
}

TEST(LMFFImageColorspaceConverter, ConvertBytesNeedsAnOutputSize)
{
    LMFFImageColorspaceConverter converter;
    // convertBytes is not told a picture size: it takes the bytes to be as large as the output.
    // Without an output size there is no length to check against, so even plenty of bytes are
    // refused.
    const QByteArray bytes(4096, '\0');
    EXPECT_FALSE(converter.convertBytes(
        reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size(), LM_PIX_FMT_RGBA));
    EXPECT_TRUE(converter.isOutputEmpty());
}

namespace {

// 100 x 100 as a QImage shows it: red top-left, green top-right, blue bottom-left, white
// bottom-right.
QImage quadrants()
{
    QImage picture(100, 100, QImage::Format_RGBA8888_Premultiplied);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 50, 50, Qt::red);
    painter.fillRect(50, 0, 50, 50, Qt::green);
    painter.fillRect(0, 50, 50, 50, Qt::blue);
    painter.fillRect(50, 50, 50, 50, Qt::white);
    return picture;
}

// The output frame read back as RGBA through the frame wrapper's scaler.
FramePtr outputAsRgba(const LMFFImageColorspaceConverter &converter)
{
    // Brings an output in any format to RGBA, so that one set of probes serves them all. The
    // scaler used is that of LMFFImage and not the converter under test, so a mistake in the
    // latter is not undone on the way back.
    const AVFrame *out = converter.outputFrame();
    FramePtr rgba(av_frame_alloc());
    rgba->width = out->width;
    rgba->height = out->height;
    rgba->format = AV_PIX_FMT_RGBA;
    if (av_frame_get_buffer(rgba.get(), 32) < 0)
        return nullptr;
    // The const_cast is there because the wrapper takes a non-const frame; here the frame is only
    // the source of the conversion.
    if (!LMFFImage::imageWithFrame(const_cast<AVFrame *>(out))->convertFrameTo(rgba.get()))
        return nullptr;
    return rgba;
}

// Quadrant probes of a picture stretched over the whole w x h frame (y down).
void expectQuadrants(const AVFrame *frame, int w, int h)
{
    // Corner probes, one or two pixels from the edge, show that the picture fills the frame
    // without bars. Those around the middle stay 8 pixels away: enlarging 100 to 720 turns one
    // source pixel into 7.2, and colours blend over about that distance.
    const struct
    {
        int x, y;
        Rgb colour;
    } probes[] = {
        { 1, 1, { 255, 0, 0 } },
        { w / 2 - 8, h / 2 - 8, { 255, 0, 0 } },
        { w - 2, 1, { 0, 255, 0 } },
        { w / 2 + 8, h / 2 - 8, { 0, 255, 0 } },
        { 1, h - 2, { 0, 0, 255 } },
        { w / 2 - 8, h / 2 + 8, { 0, 0, 255 } },
        { w - 2, h - 2, { 255, 255, 255 } },
        { w / 2 + 8, h / 2 + 8, { 255, 255, 255 } },
    };
    for (const auto &p : probes) {
        const uint8_t *px = frame->data[0] + p.y * frame->linesize[0] + p.x * 4;
        // YUV 4:2:0 round trips keep primaries within a few steps.
        EXPECT_TRUE(std::abs(px[0] - p.colour.r) <= 6 && std::abs(px[1] - p.colour.g) <= 6
            && std::abs(px[2] - p.colour.b) <= 6)
            << p.x << "," << p.y << ": " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
    }
}

std::shared_ptr<LMDataImage> quadrantsAsData()
{
    const QImage picture = quadrants();
    auto data = std::make_shared<LMDataImage>();
    data->setWidth(100);
    data->setHeight(100);
    // Taken from the QImage and not computed, since the copied bytes have its row layout.
    data->setBytes_per_row(int32_t(picture.bytesPerLine()));
    data->setFormat(LM_PIX_FMT_RGBA);
    // This constructor copies the bytes, which is needed because picture is destroyed when the
    // function returns.
    data->setData(
        QByteArray(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes()));
    return data;
}

} // namespace

TEST(LMFFImageColorspaceConverter, ConvertImageStretchesEveryKindOfPictureOverTheOutput)
{
    const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(100, 100));
    // drawImage names no target: inside drawInImage it draws into this bitmap, so it has to be
    // called from within the function passed in.
    ASSERT_TRUE(
        bitmap->drawInImage([] { LMBitmapImage::drawImage(quadrants(), QRectF(0, 0, 100, 100)); }));
    const struct
    {
        const char *name;
        LMBitmapImage::Picture picture;
    } cases[] = {
        { "QImage", quadrants() },
        { "CIImage", Platform::CIImage::fromQImage(quadrants()) },
        { "data image", std::shared_ptr<const LMDataImage>(quadrantsAsData()) },
        { "bitmap", std::shared_ptr<const LMBitmapImage>(bitmap) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new converter for each kind, so a conversion that writes nothing cannot pass on the
        // picture of the case before.
        LMFFImageColorspaceConverter converter;
        converter.setOutputFormat(format(LM_PIX_FMT_YUV420P, 720, 480));
        ASSERT_TRUE(converter.convertImage(c.picture));
        EXPECT_FALSE(converter.isOutputEmpty());
        EXPECT_EQ(converter.outputFrame()->format, AV_PIX_FMT_YUV420P);
        EXPECT_TRUE(converter.outputImage().isNull()); // not RGBA
        // A YUV output offers no image of its own, so the check goes by way of a second
        // conversion. That makes two trips through rounding, which the wider tolerance of 6 allows
        // for.
        FramePtr rgba = outputAsRgba(converter);
        ASSERT_TRUE(rgba);
        expectQuadrants(rgba.get(), 720, 480);
    }
}

TEST(LMFFImageColorspaceConverter, PicturesNeedAnOutputSize)
{
    // Left without a size: no drawing context can be made, and both ways of converting a picture
    // must fail and leave the output empty.
    LMFFImageColorspaceConverter converter;
    EXPECT_EQ(converter.createCGContext(), nullptr);
    EXPECT_FALSE(converter.createContext());
    EXPECT_FALSE(converter.convertImage(quadrants()));
    EXPECT_FALSE(converter.convertBitmapImage(quadrants()));
    EXPECT_TRUE(converter.isOutputEmpty());
    EXPECT_TRUE(converter.outputImage().isNull());
}

TEST(LMFFImageColorspaceConverter, DrawingContextIsOpaqueAtTheOutputSize)
{
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat(format(LM_PIX_FMT_RGBA, 64, 48));
    const auto context = converter.createCGContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->size(), QSize(64, 48));
    // The X format has no alpha, so what is drawn is always laid over an opaque ground, and the
    // ground is black before anything is drawn.
    EXPECT_EQ(context->image()->format(), QImage::Format_RGBX8888);
    EXPECT_EQ(context->image()->bytesPerLine(), 64 * 4);
    EXPECT_EQ(context->image()->pixelColor(10, 10), QColor(Qt::black));
    // The first context is still held, so a different pointer really means a different object.
    EXPECT_NE(converter.createCGContext(), context); // a new one each time
}

TEST(LMFFImageColorspaceConverter, RgbaOutputImageSharesTheOutputFrame)
{
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat(format(LM_PIX_FMT_RGBA, 200, 100));
    ASSERT_TRUE(converter.convertBitmapImage(quadrants()));
    // The image is a view of the frame's memory: same address, same row length, nothing copied.
    // What is written into that buffer later therefore shows in the image too; copy it to keep a
    // picture.
    const QImage out = converter.outputImage();
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.size(), QSize(200, 100));
    EXPECT_EQ(out.constBits(), converter.outputFrame()->data[0]);
    EXPECT_EQ(out.bytesPerLine(), converter.outputFrame()->linesize[0]);
    EXPECT_EQ(out.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(195, 95), QColor(Qt::white));
    EXPECT_EQ(out.pixelColor(5, 95), QColor(Qt::blue));
    EXPECT_TRUE(isColour(converter.outputFrame(), 195, 5, { 0, 255, 0 }));
}

TEST(LMFFImageColorspaceConverter, ConvertContextReadsEachByteOrder)
{
    // Four of these formats use four bytes a pixel in different orders; RGB888 uses three and
    // RGB16 two. The conversion therefore has to take the layout from the image's format and
    // cannot assume RGBA.
    const QImage::Format formats[] = { QImage::Format_RGBA8888_Premultiplied,
        QImage::Format_RGBX8888, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32,
        QImage::Format_RGB888, QImage::Format_RGB16 };
    for (QImage::Format f : formats) {
        SCOPED_TRACE(int(f));
        // Red left, blue right, at another size than the output: stretched to it.
        QImage canvas(40, 20, f);
        canvas.fill(Qt::blue);
        Platform::GraphicsContext context(&canvas);
        context.painter()->fillRect(QRectF(0, 0, 20, 20), Qt::red);
        // Painting has to be finished before the pixels are read, as a painter may still hold work
        // back.
        context.end();

        LMFFImageColorspaceConverter converter;
        converter.setOutputFormat(format(LM_PIX_FMT_RGBA, 80, 40));
        ASSERT_TRUE(converter.convertContext(context));
        // 40 x 20 is doubled to 80 x 40, so the split moves from 20 to 40; the probes at 2 and 77
        // are far from it, in opposite corners.
        EXPECT_TRUE(isColour(converter.outputFrame(), 2, 2, { 255, 0, 0 }));
        EXPECT_TRUE(isColour(converter.outputFrame(), 77, 37, { 0, 0, 255 }));
    }
    // A null image has neither size nor pixels. The converter has a valid output size here, so it
    // must refuse because of the source.
    QImage none;
    Platform::GraphicsContext empty(&none);
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat(format(LM_PIX_FMT_RGBA, 80, 40));
    EXPECT_FALSE(converter.convertContext(empty));
}

namespace {

// An opaque picture whose every pixel differs from its neighbours.
Platform::CIImage gradient(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        uchar *p = picture.scanLine(y);
        for (int x = 0; x < width; ++x, p += 4) {
            // Red and green rise slowly across and down. Blue moves by 7 a column and 13 a row and
            // wraps at 256, so a shift by a single pixel shows up as a difference. With alpha at
            // 255, premultiplied and plain values are equal.
            p[0] = uchar(x * 255 / width);
            p[1] = uchar(y * 255 / height);
            p[2] = uchar((x * 7 + y * 13) % 256);
            p[3] = 255;
        }
    }
    return Platform::CIImage::fromQImage(picture);
}

// Largest difference between two output frames of the same format, over every plane.
int largestDifference(const AVFrame *a, const AVFrame *b)
{
    // Compares the visible bytes only, and takes size and format from the first frame, so both
    // frames must have the same. Plane heights are worked out for RGBA and 4:2:0, where chroma has
    // half the rows, rounded up; other layouts would need their own rule.
    int planeHeights[4] = {};
    const AVPixelFormat f = AVPixelFormat(a->format);
    int widths[4] = {};
    // 256 is more than two bytes can differ, so a format without known row lengths fails every
    // limit instead of passing as equal.
    if (av_image_fill_linesizes(widths, f, a->width) < 0)
        return 256;
    const int planes = av_pix_fmt_count_planes(f);
    for (int i = 0; i < planes; ++i)
        planeHeights[i] = i == 0 || f == AV_PIX_FMT_RGBA ? a->height : (a->height + 1) / 2;
    int largest = 0;
    for (int i = 0; i < planes; ++i) {
        for (int y = 0; y < planeHeights[i]; ++y) {
            const uint8_t *pa = a->data[i] + y * a->linesize[i];
            const uint8_t *pb = b->data[i] + y * b->linesize[i];
            for (int x = 0; x < widths[i]; ++x)
                largest = std::max(largest, std::abs(pa[x] - pb[x]));
        }
    }
    return largest;
}

// The source as one pass of swscale (bilinear, its default colours) writes it in the
// output's size and format; null when swscale refuses.
FramePtr scalerReference(const AVFrame *source, const AVFrame *output)
{
    // Size and format are copied from the output and not from what was requested, so the reference
    // always matches the frame it is compared with.
    FramePtr expected(av_frame_alloc());
    expected->width = output->width;
    expected->height = output->height;
    expected->format = output->format;
    if (av_frame_get_buffer(expected.get(), 32) < 0)
        return nullptr;
    SwsContext *reference = sws_getContext(source->width, source->height,
        AVPixelFormat(source->format), output->width, output->height, AVPixelFormat(output->format),
        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!reference)
        return nullptr;
    // The whole picture goes in as one slice, on one thread. That makes it a fixed point to hold
    // the sliced and the scaler-free routes against.
    sws_scale(reference, source->data, source->linesize, 0, source->height, expected->data,
        expected->linesize);
    sws_freeContext(reference);
    return expected;
}

} // namespace

TEST(LMFFImageColorspaceConverter, DirectRenderingGivesTheDrawnPixels)
{
    // The translated picture checks that the extent is what gets stretched: its corner at (10, 5)
    // must land in the output's corner, and not leave a strip of 10 columns empty.
    const struct
    {
        const char *name;
        Platform::CIImage picture;
        int pixFmt;
    } cases[] = {
        { "output size, RGBA", gradient(72, 48), LM_PIX_FMT_RGBA },
        { "output size, YUV", gradient(72, 48), LM_PIX_FMT_YUV420P },
        { "larger, stretched", gradient(144, 80), LM_PIX_FMT_YUV420P },
        { "smaller, stretched", gradient(30, 20), LM_PIX_FMT_RGBA },
        { "extent away from the origin", gradient(72, 48).translated(10, 5), LM_PIX_FMT_RGBA },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LMFFImageColorspaceConverter direct;
        direct.setOutputFormat(format(c.pixFmt, 72, 48));
        ASSERT_TRUE(direct.convertImage(c.picture));
        // Without this check the comparison could pass with both converters drawing, and would
        // then prove nothing about the direct route.
        EXPECT_TRUE(direct.renderedDirectly());

        LMFFImageColorspaceConverter drawn;
        drawn.setOutputFormat(format(c.pixFmt, 72, 48));
        // The long way on purpose: make a context, draw into it, end the painting, then convert
        // what it holds. The two routes round at different steps, hence the allowance of 2.
        const auto context = drawn.createCGContext();
        ASSERT_TRUE(context);
        LMFFImageColorspaceConverter::drawImage(c.picture, *context);
        context->end();
        ASSERT_TRUE(drawn.convertContext(*context));
        EXPECT_LE(largestDifference(direct.outputFrame(), drawn.outputFrame()), 2);
    }
}

TEST(LMFFImageColorspaceConverter, OnlyOpaqueFinitePicturesSkipTheDrawing)
{
    LMFFImageColorspaceConverter converter;
    // One converter for the whole test, because what is checked is the state that one picture
    // leaves behind for the next.
    converter.setOutputFormat(format(LM_PIX_FMT_RGBA, 64, 48));
    QImage red(64, 48, QImage::Format_RGBA8888_Premultiplied);
    red.fill(Qt::red);
    ASSERT_TRUE(converter.convertImage(Platform::CIImage::fromQImage(red)));
    EXPECT_TRUE(converter.renderedDirectly());
    EXPECT_TRUE(isColour(converter.outputFrame(), 5, 5, { 255, 0, 0 }));

    // A left half left transparent is drawn source-over what the red picture left in the
    // drawing context, though that picture never went through it.
    QImage halfBlue(64, 48, QImage::Format_RGBA8888_Premultiplied);
    halfBlue.fill(Qt::transparent);
    {
        // The braces end the painter before the image is handed on, so that all its drawing has
        // arrived.
        QPainter painter(&halfBlue);
        painter.fillRect(32, 0, 32, 48, Qt::blue);
    }
    ASSERT_TRUE(converter.convertImage(Platform::CIImage::fromQImage(halfBlue)));
    EXPECT_FALSE(converter.renderedDirectly());
    // Transparent pixels show the picture before, so the converter must first bring its drawing
    // context up to date with a picture that was rendered directly. Skipping that would leave
    // black here, or an older picture.
    EXPECT_TRUE(isColour(converter.outputFrame(), 5, 5, { 255, 0, 0 }));
    EXPECT_TRUE(isColour(converter.outputFrame(), 60, 40, { 0, 0, 255 }));

    // The refused picture left the red one to catch up from: green now, then half blue.
    QImage green(64, 48, QImage::Format_RGBA8888_Premultiplied);
    green.fill(Qt::green);
    ASSERT_TRUE(converter.convertImage(Platform::CIImage::fromQImage(green)));
    EXPECT_TRUE(converter.renderedDirectly());
    ASSERT_TRUE(converter.convertImage(Platform::CIImage::fromQImage(halfBlue)));
    // Green and not red: the catching up uses the latest direct picture, not the one that was
    // drawn for the last transparent one.
    EXPECT_TRUE(isColour(converter.outputFrame(), 5, 5, { 0, 255, 0 }));

    // Other kinds of picture and infinite images are drawn.
    ASSERT_TRUE(converter.convertImage(red));
    EXPECT_FALSE(converter.renderedDirectly());
    EXPECT_TRUE(isColour(converter.outputFrame(), 60, 40, { 255, 0, 0 }));
    // A constant colour has no edges, so there is no extent to stretch. Only the route is checked
    // here, not whether the conversion succeeds.
    converter.convertImage(Platform::CIImage::constantColor(Platform::CIColor { 0, 0, 1, 1 }));
    EXPECT_FALSE(converter.renderedDirectly());
}

TEST(LMFFImageColorspaceConverter, ScalerFollowsTheSourceSizeAndFormat)
{
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat(format(LM_PIX_FMT_RGBA, 80, 40));
    // Alternating sources: each conversion must use a scaler made for its own source.
    for (int round = 0; round < 2; ++round) {
        // Doubled, so the split moves from 20 to 40 and column 30 is red. The large frame below is
        // halved, its split moves from 40 to 20, and the same column is blue. A scaler kept from
        // the other source would read the wrong number of rows and columns.
        FramePtr small = splitFrame(40, 20, 20);
        ASSERT_TRUE(converter.convertFrame(small.get()));
        EXPECT_TRUE(isColour(converter.outputFrame(), 30, 20, { 255, 0, 0 }));
        FramePtr large = splitFrame(160, 80, 40);
        ASSERT_TRUE(converter.convertFrame(large.get()));
        EXPECT_TRUE(isColour(converter.outputFrame(), 30, 20, { 0, 0, 255 }));
    }
}

TEST(LMFFImageColorspaceConverter, SlicedScalingWritesWhatOneScalerPassWrites)
{
    const struct
    {
        AVPixelFormat source;
        int width, height;
        int output;
    } cases[] = {
        // Odd sizes: RGB the scaler converts itself.
        { AV_PIX_FMT_RGBA, 705, 481, LM_PIX_FMT_YUV420P },
        { AV_PIX_FMT_RGBA, 1279, 719, LM_PIX_FMT_YUV420P },
        { AV_PIX_FMT_YUV420P, 1280, 720, LM_PIX_FMT_YUV420P },
        { AV_PIX_FMT_YUV420P, 352, 240, LM_PIX_FMT_RGBA },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " " << c.width << "x" << c.height);
        FramePtr source(av_frame_alloc());
        source->width = c.width;
        source->height = c.height;
        source->format = c.source;
        ASSERT_GE(av_frame_get_buffer(source.get(), 32), 0);
        // Stops at the first missing plane: RGBA has one, YUV 4:2:0 has three.
        for (int plane = 0; plane < 4 && source->data[plane]; ++plane) {
            const int rows = plane == 0 ? c.height : (c.height + 1) / 2;
            for (int y = 0; y < rows; ++y) {
                uint8_t *p = source->data[plane] + y * source->linesize[plane];
                // Fills the rows up to linesize, padding included, so that no byte the scaler
                // might read beyond the width is left undefined.
                for (int x = 0; x < source->linesize[plane]; ++x)
                    p[x] = uint8_t((x * 3 + y * 5 + plane * 40) % 256);
            }
        }
        LMFFImageColorspaceConverter converter;
        converter.setOutputFormat(format(c.output, 720, 480));
        ASSERT_TRUE(converter.convertFrame(source.get()));

        const AVFrame *out = converter.outputFrame();
        const FramePtr expected = scalerReference(source.get(), out);
        ASSERT_TRUE(expected);
        // No tolerance here: the border between two slices must not show, not even by one step of
        // rounding.
        EXPECT_EQ(largestDifference(out, expected.get()), 0);
    }
}

TEST(LMFFImageColorspaceConverter, aHeldPictureKeepsItsPixelsWithoutACopy)
{
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat(format(LM_PIX_FMT_RGBA, 16, 8));
    // A split at the full width gives all red, one at 0 all blue, so each picture is told by a
    // single pixel.
    const FramePtr red = splitFrame(16, 8, 16);
    const FramePtr blue = splitFrame(16, 8, 0);
    ASSERT_TRUE(red && blue);

    // Nobody holds the picture: the next conversion reuses its buffer.
    ASSERT_TRUE(converter.convertFrame(red.get()));
    // Kept to see whether the buffer is used again. Equal addresses after the second conversion
    // mean that nothing new was allocated while nobody else referred to the picture.
    const uint8_t *first = converter.outputFrame()->data[0];
    ASSERT_TRUE(converter.convertFrame(blue.get()));
    EXPECT_EQ(converter.outputFrame()->data[0], first);

    // A reference (as an encoder takes one) shares the pixels, and keeps them when the
    // converter writes its next picture.
    ASSERT_TRUE(converter.convertFrame(red.get()));
    // av_frame_clone adds a reference to the same buffer and copies no pixels, hence the equal
    // addresses below.
    FramePtr held(av_frame_clone(converter.outputFrame()));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->data[0], converter.outputFrame()->data[0]);
    ASSERT_TRUE(converter.convertFrame(blue.get()));
    // While the reference is held the converter has to write elsewhere. Writing in place would
    // turn the held picture blue under its holder.
    EXPECT_NE(converter.outputFrame()->data[0], held->data[0]);
    EXPECT_TRUE(isColour(held.get(), 3, 3, { 255, 0, 0 }));
    EXPECT_TRUE(isColour(converter.outputFrame(), 3, 3, { 0, 0, 255 }));
    // Once let go, its buffer serves again.
    held.reset();
    ASSERT_TRUE(converter.convertFrame(red.get()));
    ASSERT_TRUE(converter.convertFrame(blue.get()));
    EXPECT_TRUE(isColour(converter.outputFrame(), 3, 3, { 0, 0, 255 }));
}

namespace {

// The BT.601 limited-range value of one 8-bit colour, as the standard writes it.
struct Yuv
{
    // Kept as fractions, so that the comparison does not add a rounding error of its own.
    double y, u, v;
};

// Luma is scaled to 219 steps above 16 and chroma to 224 steps around 128; 1.772 and 1.402 are 2 x
// (1 - 0.114) and 2 x (1 - 0.299). Pure red gives y = 16 + 219 x 0.299 = 81.5, u = 128 - 224 x
// 0.299 / 1.772 = 90.2 and v = 128 + 224 x 0.701 / 1.402 = 240.
Yuv bt601(double r, double g, double b)
{
    const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    return { 16 + 219.0 / 255 * luma, 128 + 224.0 / 255 * (b - luma) / 1.772,
        128 + 224.0 / 255 * (r - luma) / 1.402 };
}

} // namespace

// A picture drawn at the output size (slideshows, menu pages) goes to YUV 4:2:0 without the
// scaler: the colours the scaler gives within 1, in every byte order and either row order,
// each chroma sample of the four pixels it covers.
TEST(LMFFImageColorspaceConverter, ADrawnPictureOfTheOutputSizeGetsTheScalersColours)
{
    const struct
    {
        AVPixelFormat source;
        bool bottomUp;
    } cases[] = {
        { AV_PIX_FMT_RGBA, false },
        { AV_PIX_FMT_BGRA, false },
        { AV_PIX_FMT_RGB0, false },
        { AV_PIX_FMT_BGR0, true },
    };
    // Source and output are equally large, which is the condition for the route without the
    // scaler.
    const int w = 720, h = 480;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
            << av_get_pix_fmt_name(c.source) << (c.bottomUp ? " bottom up" : ""));
        // The byte that holds red, 0 or 2. Blue is then at 2 - red, and green is at 1 in all four
        // orders.
        const int red = c.source == AV_PIX_FMT_RGBA || c.source == AV_PIX_FMT_RGB0 ? 0 : 2;
        // Blocks of 2x2 pixels of random colours, each pixel of a block apart, over a
        // gradient with random alpha the output has no place for.
        std::vector<uint8_t> bytes(size_t(w) * h * 4);
        // Gives the address of a pixel by its place in the picture, whichever way the rows lie in
        // memory. In a bottom-up picture row 0 is the last one stored, row 479.
        auto pixel = [&](int x, int y) { // y from the picture's top
            return bytes.data() + (size_t(c.bottomUp ? h - 1 - y : y) * w + x) * 4;
        };
        // A fixed seed makes the noise the same in every run and for each byte order, so a failure
        // can be repeated.
        std::srand(7);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t *p = pixel(x, y);
                const bool noisy = y < h / 2;
                p[red] = uint8_t(noisy ? std::rand() : x * 255 / w);
                p[1] = uint8_t(noisy ? std::rand() : (y - h / 2) * 255 / (h / 2));
                p[2 - red] = uint8_t(noisy ? std::rand() : (x + y) * 255 / (w + h));
                p[3] = uint8_t(std::rand());
            }
        FramePtr source(av_frame_alloc());
        source->width = w;
        source->height = h;
        source->format = c.source;
        // For a bottom-up picture the frame starts at the last stored row, at byte 479 x 2880, and
        // a negative linesize walks back from there. The frame only borrows the memory, so the
        // vector has to outlive both conversions.
        source->data[0] = bytes.data() + (c.bottomUp ? size_t(h - 1) * w * 4 : 0);
        source->linesize[0] = c.bottomUp ? -w * 4 : w * 4;

        LMFFImageColorspaceConverter converter;
        converter.setOutputFormat(format(LM_PIX_FMT_YUV420P, w, h));
        ASSERT_TRUE(converter.convertFrame(source.get()));
        const AVFrame *out = converter.outputFrame();
        ASSERT_EQ(out->format, AV_PIX_FMT_YUV420P);

        const FramePtr expected = scalerReference(source.get(), out);
        ASSERT_TRUE(expected);

        // Three measures, as they have different yardsticks: luma everywhere and chroma in the
        // gradient are held against swscale, chroma in the noise against the mean of its four
        // pixels.
        int lumaApart = 0, gradientChromaApart = 0;
        double blockChromaApart = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                lumaApart = std::max(lumaApart,
                    std::abs(out->data[0][y * out->linesize[0] + x]
                        - expected->data[0][y * expected->linesize[0] + x]));
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                const uint8_t u = out->data[1][y * out->linesize[1] + x];
                const uint8_t v = out->data[2][y * out->linesize[2] + x];
                // The gradient begins at luma row 240, so this lets chroma rows from 121 on
                // through. Row 120, at the border to the noise, is skipped by the check further
                // down, since a filter that reaches over the border would mix both halves.
                if (2 * y >= h / 2 + 2) { // the gradient, away from its edge with the blocks
                    for (int plane = 1; plane < 3; ++plane)
                        gradientChromaApart = std::max(gradientChromaApart,
                            std::abs(out->data[plane][y * out->linesize[plane] + x]
                                - expected->data[plane][y * expected->linesize[plane] + x]));
                    continue;
                }
                if (2 * y + 1 >= h / 2)
                    continue;
                // In the noise swscale is no yardstick, because its chroma may draw on other
                // pixels than these four. The expected value is computed instead: average the 2 x
                // 2 block in RGB, then convert that mean.
                double sum[3] = {};
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const uint8_t *p = pixel(2 * x + dx, 2 * y + dy);
                        sum[0] += p[red];
                        sum[1] += p[1];
                        sum[2] += p[2 - red];
                    }
                const Yuv mean = bt601(sum[0] / 4, sum[1] / 4, sum[2] / 4);
                blockChromaApart
                    = std::max({ blockChromaApart, std::abs(u - mean.u), std::abs(v - mean.v) });
            }
        EXPECT_LE(lumaApart, 1);
        EXPECT_LE(gradientChromaApart, 1);
        EXPECT_LE(blockChromaApart, 1.0);
    }

    // Grey stays grey, and the extremes are the limited range's.
    const struct
    {
        // Input as RGB, and the values expected in each plane. Mid grey, for example, has y = 16 +
        // 219 x 128 / 255 = 125.9 and so 126, and blue has v = 128 - 224 x 0.114 / 1.402 = 109.8
        // and so 110.
        uint8_t r, g, b;
        int y, u, v;
    } colours[] = {
        { 0, 0, 0, 16, 128, 128 },
        { 255, 255, 255, 235, 128, 128 },
        { 128, 128, 128, 126, 128, 128 },
        { 255, 0, 0, 81, 90, 240 },
        { 0, 0, 255, 41, 240, 110 },
    };
    for (const auto &colour : colours) {
        SCOPED_TRACE(
            testing::Message() << int(colour.r) << "," << int(colour.g) << "," << int(colour.b));
        std::vector<uint8_t> bytes(16 * 8 * 4);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            bytes[i] = colour.r;
            bytes[i + 1] = colour.g;
            bytes[i + 2] = colour.b;
            bytes[i + 3] = 255;
        }
        LMFFImageColorspaceConverter converter;
        converter.setOutputFormat(format(LM_PIX_FMT_YUV420P, 16, 8));
        ASSERT_TRUE(converter.convertBytes(bytes.data(), qsizetype(bytes.size()), LM_PIX_FMT_RGBA));
        const AVFrame *out = converter.outputFrame();
        // The picture has one colour throughout, so any sample will do. Chroma planes are 8 x 4
        // here, which keeps column 3 and row 2 inside them.
        EXPECT_NEAR(out->data[0][3 * out->linesize[0] + 5], colour.y, 1);
        EXPECT_NEAR(out->data[1][2 * out->linesize[1] + 3], colour.u, 1);
        EXPECT_NEAR(out->data[2][2 * out->linesize[2] + 3], colour.v, 1);
    }
}

// A drawn picture of another size (a slideshow's 960x720 canvas, a page's 640x480) is
// converted at its own size and scaled as YUV: on a smooth picture the colours of the
// scaler's own path from RGB, and the scaler's output size and sliced threads alike.
TEST(LMFFImageColorspaceConverter, ADrawnPictureOfAnotherSizeIsScaledAsTheScalerScalesIt)
{
    const struct
    {
        // The sizes cover shrinking by different factors (960 x 720, by 0.75 across and 0.667
        // down), enlarging across only (640 x 480) and exact halving (1440 x 960). The serial row
        // repeats a size already seen, so it meets a converter that has scaled in slices before.
        int width, height;
        bool serial;
    } cases[]
        = { { 960, 720, false }, { 640, 480, false }, { 960, 720, true }, { 1440, 960, false } };
    // One converter for all: each source size gets planes and a scaler of its own.
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat(format(LM_PIX_FMT_YUV420P, 720, 480));
    for (const auto &c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.width << "x" << c.height << (c.serial ? " serial" : ""));
        FramePtr source(av_frame_alloc());
        source->width = c.width;
        source->height = c.height;
        source->format = AV_PIX_FMT_BGRA;
        ASSERT_GE(av_frame_get_buffer(source.get(), 32), 0);
        for (int y = 0; y < c.height; ++y) {
            uint8_t *p = source->data[0] + y * source->linesize[0];
            for (int x = 0; x < c.width; ++x, p += 4) {
                // Every channel changes slowly, so the order of scaling and converting hardly
                // matters. With hard edges the two orders would differ by more than the allowed 2.
                p[0] = uint8_t(x * 255 / c.width);
                p[1] = uint8_t(y * 255 / c.height);
                p[2] = uint8_t((x + y) * 255 / (c.width + c.height));
                p[3] = 255;
            }
        }
        // Optional, so the scope is entered only for the serial row. It ends with the loop's pass
        // and does not reach the next case.
        std::optional<Platform::ImageKernels::SerialScope> serial;
        if (c.serial)
            serial.emplace();
        // Twice: the second conversion reuses what the first set up.
        ASSERT_TRUE(converter.convertFrame(source.get()));
        ASSERT_TRUE(converter.convertFrame(source.get()));
        const AVFrame *out = converter.outputFrame();
        ASSERT_EQ(out->width, 720);
        ASSERT_EQ(out->height, 480);

        const FramePtr expected = scalerReference(source.get(), out);
        ASSERT_TRUE(expected);
        // The converter turns the picture into YUV first and scales then, while swscale goes from
        // RGB in one pass. Each way rounds at other steps, so equality is not expected.
        EXPECT_LE(largestDifference(out, expected.get()), 2);
    }
}
