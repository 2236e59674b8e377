/*
 * Exercises a converter that scales and recolours pictures into one output frame it owns. Most
 * tests set an output format, feed a synthetic picture through one of the convert calls and then
 * probe single pixels of the output frame. The size has to be set first: without one the
 * conversions tried here return false and the output stays empty. The sources are flat areas of
 * strong colour, so a wrong stretch, a flip or swapped channels shows up at a probe. YUV output is
 * turned back into RGBA before it is probed.
 */
#include <LMBitmapImage.h>
#include <LMFFHolders.h>
#include <LMDataImage.h>
#include <LMFFImage.h>
#include <LMFFImageColorspaceConverter.h>
#include <LMPixelFormat.h>

#include <GraphicsContext.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using FramePtr = LMFFFramePtr;

// Channels run from 0 to 255. Alpha is left out: isColour demands 255 by itself and
// expectQuadrants does not look at it.
struct Rgb
{
    int r, g, b;
};

// An RGBA frame, red left of splitX and blue from it on.
FramePtr splitFrame(int width, int height, int splitX)
{
    FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_RGBA;
    // The size and format must be set before this call, which reads them to lay out the planes. It
    // returns a negative value on failure, and the frame is then freed by its holder.
    if (av_frame_get_buffer(frame.get(), 32) < 0)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        // Rows are found through linesize, not width * 4, because the 32-byte alignment may pad
        // them.
        uint8_t *p = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < width; ++x, p += 4) {
            // splitX is the first blue column: with width 64 and splitX 32, columns 0 to 31 are
            // red and 32 to 63 blue.
            const bool red = x < splitX;
            p[0] = red ? 255 : 0;
            p[1] = 0;
            p[2] = red ? 0 : 255;
            p[3] = 255;
        }
    }
    return frame;
}

// Expects a packed RGBA frame and does not check that x and y lie inside it. Each colour channel
// may be off by 2 to allow for rounding in the conversion, but alpha must be exactly 255.
bool isColour(const AVFrame *frame, int x, int y, Rgb c)
{
    const uint8_t *p = frame->data[0] + y * frame->linesize[0] + x * 4;
    return std::abs(p[0] - c.r) <= 2 && std::abs(p[1] - c.g) <= 2 && std::abs(p[2] - c.b) <= 2
        && p[3] == 255;
}

// pixFmt is the converter's own format number. The tests pass both bare numbers and LM_PIX_FMT
// constants; 0 gives a YUV420P frame and 28 an RGBA one, as the tests below confirm.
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
    // The frame object exists from the start, so "empty" is told by isOutputEmpty() and not by a
    // null frame.
    ASSERT_NE(converter.outputFrame(), nullptr);
    EXPECT_TRUE(converter.isOutputEmpty());

    FramePtr source = splitFrame(64, 32, 32);
    EXPECT_FALSE(converter.convertFrame(source.get()));
    EXPECT_TRUE(converter.isOutputEmpty());
    // A width of zero is enough for a refusal, even with a usable height and format.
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
    const AVFrame *out = converter.outputFrame();
    EXPECT_EQ(out->width, 720);
    EXPECT_EQ(out->height, 480);
    EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P);
    // The address of the first plane is kept to show later that the second conversion did not
    // allocate again.
    const uint8_t *firstPlane = out->data[0];

    // The new format is set after a frame already exists, so it changes nothing: the 352 x 240
    // source is scaled up into the 720 x 480 YUV420P frame. Code that needs another output size
    // cannot get it this way.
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
    // The shapes differ on purpose: 16:9 into 3:2. Keeping the aspect ratio would give a 720 x 405
    // picture with bars of about 37 rows above and below, which the probes in rows 0, 1, 478 and
    // 479 would hit.
    FramePtr source = splitFrame(1920, 1080, 960);
    ASSERT_TRUE(converter.convertFrame(source.get()));
    const AVFrame *out = converter.outputFrame();
    ASSERT_EQ(out->format, AV_PIX_FMT_RGBA);
    // No bars: the first and last rows and columns carry the picture, split at the middle.
    for (int y : { 0, 1, 240, 478, 479 }) {
        // The seam moves from column 960 of 1920 to 960 * 720 / 1920 = 360. Columns 355 and 365
        // keep some distance from it, since scaling blends the two colours there.
        for (int x : { 0, 1, 100, 355 })
            EXPECT_TRUE(isColour(out, x, y, { 255, 0, 0 })) << x << "," << y;
        for (int x : { 365, 600, 718, 719 })
            EXPECT_TRUE(isColour(out, x, y, { 0, 0, 255 })) << x << "," << y;
    }
}

TEST(LMFFImageColorspaceConverter, ConvertBytesChecksTheBufferLength)
{
    LMFFImageColorspaceConverter converter;
    // convertBytes is given no dimensions, so the bytes are read as a picture of the output size.
    converter.setOutputFormat(format(28, 32, 16));
    // BGRA bytes of pure red: B 0, G 0, R 255, A 255.
    const int needed = 32 * 16 * 4;
    // With alignment 1 the rows are packed without padding: 32 * 4 = 128 bytes a row, 2048 in all.
    ASSERT_EQ(av_image_get_buffer_size(AV_PIX_FMT_BGRA, 32, 16, 1), needed);
    QByteArray bytes;
    // The length 4 is passed explicitly because the literal begins with a zero byte, which would
    // otherwise end it at once.
    for (int i = 0; i < 32 * 16; ++i)
        bytes.append("\x00\x00\xff\xff", 4);
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());

    {
        TestSupport::LogCapture log("corvexa");
        // One byte too few, a null pointer and a format number the converter does not accept are
        // each refused, and each refusal logs one line.
        EXPECT_FALSE(converter.convertBytes(data, needed - 1, LM_PIX_FMT_BGRA));
        EXPECT_FALSE(converter.convertBytes(nullptr, needed, LM_PIX_FMT_BGRA));
        EXPECT_FALSE(converter.convertBytes(data, needed, 31));
        EXPECT_EQ(log.lines().size(), 3) << log.lines().join("\n").toStdString();
    }
    EXPECT_TRUE(converter.isOutputEmpty());

    ASSERT_TRUE(converter.convertBytes(data, needed, LM_PIX_FMT_BGRA));
    // The input bytes 0, 0, 255, 255 must come out as 255, 0, 0, 255, so this also proves that red
    // and blue are reordered.
    EXPECT_TRUE(isColour(converter.outputFrame(), 0, 0, { 255, 0, 0 }));
    EXPECT_TRUE(isColour(converter.outputFrame(), 31, 15, { 255, 0, 0 }));

    // Planar input is as long as its three planes: 32 x 16 + 2 x 16 x 8.
    QByteArray yuv(32 * 16 + 2 * 16 * 8, char(128));
    // Only the first 512 bytes, the luma plane, are overwritten. The remaining 256 bytes, two
    // chroma planes of 16 x 8, keep the 128 they were filled with.
    std::memset(yuv.data(), 235, 32 * 16); // white luma, neutral chroma
    const auto *yuvData = reinterpret_cast<const uint8_t *>(yuv.constData());
    EXPECT_FALSE(converter.convertBytes(yuvData, yuv.size() - 1, LM_PIX_FMT_YUV420P));
    // A refused call must leave the picture of the last successful one in place.
    EXPECT_TRUE(isColour(converter.outputFrame(), 5, 5, { 255, 0, 0 })); // unchanged
    // The same converter now takes another input format, so nothing set up for the BGRA input may
    // be applied to this one.
    ASSERT_TRUE(converter.convertBytes(yuvData, yuv.size(), LM_PIX_FMT_YUV420P));
    EXPECT_TRUE(isColour(converter.outputFrame(), 5, 5, { 255, 255, 255 }));
}

TEST(LMFFImageColorspaceConverter, ConvertBytesNeedsAnOutputSize)
{
    LMFFImageColorspaceConverter converter;
    // The buffer is not empty, so the refusal comes from the missing output size and not from a
    // lack of bytes.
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
    // This format stores the bytes as R, G, B, A in memory on every platform. A new QImage is
    // uninitialised; the four rectangles together cover it completely and are opaque, so
    // premultiplying changes no value.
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
    const AVFrame *out = converter.outputFrame();
    FramePtr rgba(av_frame_alloc());
    // The copy has the size of the output, so only the pixel format changes and probe coordinates
    // stay valid.
    rgba->width = out->width;
    rgba->height = out->height;
    rgba->format = AV_PIX_FMT_RGBA;
    if (av_frame_get_buffer(rgba.get(), 32) < 0)
        return nullptr;
    if (!LMFFImage::imageWithFrame(const_cast<AVFrame *>(out))->convertFrameTo(rgba.get()))
        return nullptr;
    return rgba;
}

// Quadrant probes of a picture stretched over the whole w x h frame (y down).
void expectQuadrants(const AVFrame *frame, int w, int h)
{
    // Each quadrant is probed near its outer corner and 8 pixels diagonally from the centre. For
    // 720 x 480 the inner red probe is (352, 232) and the inner white one (368, 248). The corners
    // catch bars and flips, the inner ones a wrong scale.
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
    // The QByteArray built below copies the pixels, so the data image does not depend on this
    // local picture.
    const QImage picture = quadrants();
    auto data = std::make_shared<LMDataImage>();
    data->setWidth(100);
    data->setHeight(100);
    // The row length is taken from the QImage, so the stride always matches the bytes copied: 100
    // * 4 = 400 here.
    data->setBytes_per_row(int32_t(picture.bytesPerLine()));
    data->setFormat(LM_PIX_FMT_RGBA);
    data->setData(
        QByteArray(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes()));
    return data;
}

} // namespace

TEST(LMFFImageColorspaceConverter, ConvertImageStretchesEveryKindOfPictureOverTheOutput)
{
    // drawImage names no target; what is drawn inside the callback ends up in this bitmap.
    const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(100, 100));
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
        // A new converter for each case, so a picture left over from the case before cannot make
        // this one pass.
        LMFFImageColorspaceConverter converter;
        converter.setOutputFormat(format(LM_PIX_FMT_YUV420P, 720, 480));
        ASSERT_TRUE(converter.convertImage(c.picture));
        EXPECT_FALSE(converter.isOutputEmpty());
        EXPECT_EQ(converter.outputFrame()->format, AV_PIX_FMT_YUV420P);
        EXPECT_TRUE(converter.outputImage().isNull()); // not RGBA
        FramePtr rgba = outputAsRgba(converter);
        ASSERT_TRUE(rgba);
        expectQuadrants(rgba.get(), 720, 480);
    }
}

TEST(LMFFImageColorspaceConverter, PicturesNeedAnOutputSize)
{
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
    // The context takes its size from the output format; no conversion has to come first.
    const auto context = converter.createCGContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->size(), QSize(64, 48));
    // RGBX has a fourth byte that is not used as alpha, so drawing cannot make the canvas
    // transparent.
    EXPECT_EQ(context->image()->format(), QImage::Format_RGBX8888);
    EXPECT_EQ(context->image()->bytesPerLine(), 64 * 4);
    EXPECT_EQ(context->image()->pixelColor(10, 10), QColor(Qt::black));
    // The first context is still held, so the second cannot reuse its address and the comparison
    // is meaningful.
    EXPECT_NE(converter.createCGContext(), context); // a new one each time
}

TEST(LMFFImageColorspaceConverter, RgbaOutputImageSharesTheOutputFrame)
{
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat(format(LM_PIX_FMT_RGBA, 200, 100));
    // 100 x 100 into 200 x 100 stretches only the width.
    ASSERT_TRUE(converter.convertBitmapImage(quadrants()));
    const QImage out = converter.outputImage();
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.size(), QSize(200, 100));
    // Equal addresses and strides show that the image is a view of the frame and not a copy.
    // constBits() matters: bits() could detach the image and copy the pixels.
    EXPECT_EQ(out.constBits(), converter.outputFrame()->data[0]);
    EXPECT_EQ(out.bytesPerLine(), converter.outputFrame()->linesize[0]);
    EXPECT_EQ(out.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(195, 95), QColor(Qt::white));
    EXPECT_EQ(out.pixelColor(5, 95), QColor(Qt::blue));
    EXPECT_TRUE(isColour(converter.outputFrame(), 195, 5, { 0, 255, 0 }));
}

TEST(LMFFImageColorspaceConverter, ConvertContextReadsEachByteOrder)
{
    // The formats differ in byte order, in the presence of alpha and in pixel size, from 4 bytes
    // down to 3 and 2.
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
        // Painting is ended before the converter reads the canvas.
        context.end();

        LMFFImageColorspaceConverter converter;
        converter.setOutputFormat(format(LM_PIX_FMT_RGBA, 80, 40));
        ASSERT_TRUE(converter.convertContext(context));
        // The canvas doubles from 40 x 20 to 80 x 40, which puts the seam at column 40, far from
        // both probes.
        EXPECT_TRUE(isColour(converter.outputFrame(), 2, 2, { 255, 0, 0 }));
        EXPECT_TRUE(isColour(converter.outputFrame(), 77, 37, { 0, 0, 255 }));
    }
    QImage none;
    Platform::GraphicsContext empty(&none);
    LMFFImageColorspaceConverter converter;
    // Size and format are valid here, so the refusal can only come from the context without an
    // image.
    converter.setOutputFormat(format(LM_PIX_FMT_RGBA, 80, 40));
    EXPECT_FALSE(converter.convertContext(empty));
}
