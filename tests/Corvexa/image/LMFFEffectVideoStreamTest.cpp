/*
 * Checks how a decoded video frame becomes an edited picture: writeFrame scales the frame into the
 * stream's data image, may copy it into a buffer the caller provides, and currentEffectImage then
 * gives the cropped, zoomed, coloured and overlaid result. The frames come from small ffmpeg
 * fixtures that firstFrame decodes; dataPixel reads the scaled bytes and render the finished
 * picture. Rows are counted from the top in the data image but from the bottom in the rendered
 * output, so the same place has two different y values. Settings are plain setters and take effect
 * at the next write or render. Tests on the EffectStream fixture start from a stream that already
 * holds a picture, the others build their own.
 */
#include <core/LMFFHolders.h>
#include <core/LMPixelFormat.h>
#include <image/LMDataImage.h>
#include <image/LMFFEffectVideoStream.h>

#include "TestSupport.h"
#include "support/PixelProbe.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <QColor>
#include <QFontDatabase>
#include <QImage>

#include <cmath>
#include <cstring>

using Platform::CIImage;

using namespace PixelProbe;

namespace {

// A lossless still made by the ffmpeg program: the left half blue, the right half red and a
// green band over the top quarter, all opaque.
QString bandsFixture(int width, int height)
{
    // The boxes are painted in order, so the green one must come last to cover both halves. At 720
    // x 480 the blue box is 360 wide and the green one 120 high: green fills rows 0 to 119 from
    // the top, which is y 360 and up in rendered output. Each arg() fills the lowest marker left,
    // so the four calls must stay in the order %1 to %4.
    const QString graph = QStringLiteral("color=c=red:s=%1x%2:d=0.04,"
                                         "drawbox=x=0:y=0:w=%3:h=%2:color=blue:t=fill,"
                                         "drawbox=x=0:y=0:w=%1:h=%4:color=lime:t=fill")
                              .arg(width)
                              .arg(height)
                              .arg(width / 2)
                              .arg(height / 4);
    // The size is part of the file name, so fixtures of different sizes do not share a file. PNG
    // in rgba avoids a YUV round trip, which lets the tests expect the pure primaries.
    return TestSupport::mediaFixture(
        QStringLiteral("effect-bands-%1x%2.mkv").arg(width).arg(height),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), graph,
            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-c:v"),
            QStringLiteral("png"), QStringLiteral("-pix_fmt"), QStringLiteral("rgba") });
}

// A YUV 4:2:0 picture of one colour, as most decoders hand frames over.
QString solidYuvFixture(const QString &colour, int width, int height)
{
    // Colour and size both go into the name, as both change the picture. Limited-range YUV does
    // not give the primaries back exactly, which is why tests on these pictures allow a difference
    // of 6.
    return TestSupport::mediaFixture(
        QStringLiteral("effect-%1-%2x%3.mkv").arg(colour).arg(width).arg(height),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=%1:s=%2x%3:d=0.04").arg(colour).arg(width).arg(height),
            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-c:v"),
            QStringLiteral("ffv1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") });
}

// The first picture of the file's video stream, decoded.
LMFFFramePtr firstFrame(const QString &path)
{
    // Must start as null: avformat_open_input then allocates the context itself, and when it fails
    // it leaves nothing behind to close.
    AVFormatContext *opened = nullptr;
    // An empty path, as from a fixture that could not be made, counts as a failure. Every failure
    // here ends in a null frame, which the callers assert on before using it.
    if (path.isEmpty()
        || avformat_open_input(&opened, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return nullptr;
    // From here the holder has the input, so the early returns below need no clean-up of their
    // own.
    LMFFInputPtr input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return nullptr;
    const AVCodec *codec = nullptr;
    // Picks the stream and its decoder in one call; the index is negative when the file has no
    // video stream or no decoder for it.
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return nullptr;
    LMFFCodecContextPtr decoder(avcodec_alloc_context3(codec));
    // The stream's parameters have to be in the decoder before it is opened, since size, pixel
    // format and codec headers may be stored in the container only.
    avcodec_parameters_to_context(decoder.get(), input->streams[index]->codecpar);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    LMFFPacketPtr packet(av_packet_alloc());
    LMFFFramePtr frame(av_frame_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // Remembered before the packet is unreferenced, because av_packet_unref resets
        // stream_index along with the data.
        const bool ours = packet->stream_index == index;
        if (ours)
            avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        // A decoder may take a packet without giving a picture yet; the loop then simply reads on.
        if (ours && avcodec_receive_frame(decoder.get(), frame.get()) == 0)
            return frame;
    }
    // A null packet tells the decoder that the input has ended. One that holds pictures back gives
    // them out only now, and with a file of a single picture this can be the only chance to get
    // it.
    avcodec_send_packet(decoder.get(), nullptr);
    if (avcodec_receive_frame(decoder.get(), frame.get()) == 0)
        return frame;
    return nullptr;
}

// The pixel of a data image at (x, y), y counted from the top row as the bytes lie.
Rgb dataPixel(const LMDataImage &image, int x, int y)
{
    // Rows are found through bytes_per_row and not width x 4, as rows are padded: a picture 13
    // wide has rows of 64 bytes, so pixel (2, 1) starts at byte 72. The three bytes are returned
    // as they lie in memory, so for a BGRA image the first one is blue.
    const auto *p = reinterpret_cast<const uint8_t *>(image.data().constData())
        + qsizetype(y) * image.bytes_per_row() + x * 4;
    return { p[0], p[1], p[2] };
}

// Renders the stream's current picture over its own extent and returns both. A missing picture is
// recorded as a failure and gives an empty result, so callers look at out.image before probing. It
// cannot use ASSERT, which needs a function returning void.
Rendered render(LMFFEffectVideoStream &stream)
{
    const CIImage out = stream.currentEffectImage();
    EXPECT_FALSE(out.isNull());
    if (out.isNull())
        return {};
    return { out.render(out.extent()), out.extent() };
}

// A renderer holding the 720 × 480 bands picture, uncropped, into an output of that size.
class EffectStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The assertion after this is fatal on purpose: when SetUp fails that way the test body is
        // not run, so no test works on a stream without a picture.
        m_frame = firstFrame(bandsFixture(720, 480));
        ASSERT_TRUE(m_frame) << "fixture not decoded";
        m_stream.writeFrame(m_frame.get());
        // Crop and output size are read when the picture is rendered, so tests may change them
        // afterwards and render again without another writeFrame. With both at the source's size,
        // source and output coordinates are the same.
        m_stream.setCropRect(QRectF(0, 0, 720, 480));
        m_stream.setOutputSize(QSizeF(720, 480));
    }

    LMFFFramePtr m_frame;
    LMFFEffectVideoStream m_stream;
};

// One pixel to look at in rendered output and the colour it should have, within the default
// tolerance of near.
struct Probe
{
    int x, y; // y-up
    Rgb expected;
};

void expectProbes(const Rendered &out, const std::vector<Probe> &probes, const char *name)
{
    // Failures do not stop the loop, so a wrong picture is reported with all its wrong places,
    // which shows whether it is shifted, mirrored or merely miscoloured.
    for (const Probe &p : probes) {
        const Rgb got = out.at(p.x, p.y);
        EXPECT_TRUE(near(got, p.expected))
            << name << " at (" << p.x << ", " << p.y << "): " << got << " not " << p.expected;
    }
}

} // namespace

TEST(LMFFEffectVideoStream, StartsWithTheDocumentedDefaults)
{
    LMFFEffectVideoStream stream;
    ASSERT_TRUE(stream.data_image());
    EXPECT_EQ(stream.data_image()->format(), 28);
    EXPECT_FALSE(stream.dataBuffer());
    EXPECT_EQ(stream.aspectType(), 0);
    EXPECT_EQ(stream.zoomType(), 2);
    EXPECT_EQ(stream.cropRect(), QRectF());
    EXPECT_EQ(stream.frameDisplaySize(), QSizeF(0, 0));
    // These are the neutral settings, not zeros. The colour filter test shows what they turn into:
    // saturation 0.5 and contrast 0.25 become a factor of 1, and brightness, hue and sharpness 0.5
    // become an offset of 0.
    EXPECT_FLOAT_EQ(stream.saturation(), 0.5f);
    EXPECT_FLOAT_EQ(stream.brightness(), 0.5f);
    EXPECT_FLOAT_EQ(stream.contrast(), 0.25f);
    EXPECT_FLOAT_EQ(stream.hue(), 0.5f);
    EXPECT_FLOAT_EQ(stream.sharpness(), 0.5f);
    EXPECT_FALSE(stream.hflip());
    EXPECT_FALSE(stream.vflip());
    EXPECT_EQ(stream.rotate(), 0.0f);
    EXPECT_TRUE(stream.effectName().isNull());
    EXPECT_TRUE(stream.watermark().isNull());
    EXPECT_FALSE(stream.subtitleShadow());
    EXPECT_TRUE(stream.subtitleCurrentString().isNull());
    // No picture written yet: nothing to render.
    EXPECT_TRUE(stream.currentEffectImage().isNull());
}

TEST(LMFFEffectVideoStream, OutputFormatIsTheDataFormatAtTheTruncatedOutputSize)
{
    LMFFEffectVideoStream stream;
    // The output size is cut to whole pixels, not rounded: 853.9 gives 853. The display size of
    // the frame behaves differently and is rounded, as the next test shows.
    stream.setOutputSize(QSizeF(853.9, 480.2));
    LMFFVideoFormat format = stream.outputDataFormat();
    EXPECT_EQ(format.pix_fmt, 28);
    EXPECT_EQ(format.width, 853);
    EXPECT_EQ(format.height, 480);
    // The format is looked up in the data image at each call, so a change made directly on that
    // image shows in the next answer without any call on the stream.
    stream.data_image()->setFormat(LM_PIX_FMT_BGRA);
    EXPECT_EQ(stream.outputDataFormat().pix_fmt, 30);
}

TEST(LMFFEffectVideoStream, WrittenPicturesHaveRowsPaddedToEightPixels)
{
    struct Case
    {
        int width, height;
        QSizeF frameDisplaySize;
        int expectedWidth, expectedHeight, expectedRow;
    };
    // The expected row is the width rounded up to a multiple of 8 pixels, times 4 bytes: 718
    // becomes 720 and so 2880, 13 becomes 16 and so 64. Display sizes round to the nearest pixel,
    // 360.4 x 240.6 to 360 x 241. When either side is below 1 both are ignored, so 101 x 0 gives
    // the full 720 x 480 and not a width of 101.
    const Case cases[] = {
        { 720, 480, { 0, 0 }, 720, 480, 2880 },
        { 718, 480, { 0, 0 }, 718, 480, 2880 },
        { 720, 480, { 360.4, 240.6 }, 360, 241, 1440 },
        { 720, 480, { 0.4, 240 }, 720, 480, 2880 }, // a side below 1: the frame's own size
        { 720, 480, { 101, 0 }, 720, 480, 2880 },
        { 718, 480, { 13, 7 }, 13, 7, 64 },
    };
    for (const Case &c : cases) {
        const LMFFFramePtr frame
            = firstFrame(solidYuvFixture(QStringLiteral("blue"), c.width, c.height));
        ASSERT_TRUE(frame);
        LMFFEffectVideoStream stream;
        // Has to come before writeFrame, which is where the scaling happens; a later change would
        // leave the data image as it is.
        stream.setFrameDisplaySize(c.frameDisplaySize);
        stream.writeFrame(frame.get());
        const auto image = stream.data_image();
        SCOPED_TRACE(testing::Message()
            << c.width << "x" << c.height << " to " << c.frameDisplaySize.width() << "x"
            << c.frameDisplaySize.height());
        EXPECT_EQ(image->width(), c.expectedWidth);
        EXPECT_EQ(image->height(), c.expectedHeight);
        EXPECT_EQ(image->bytes_per_row(), c.expectedRow);
        // The padding counts towards the length in every row, the last one included: 13 x 7 takes
        // 64 x 7 = 448 bytes.
        EXPECT_EQ(image->data().size(), qsizetype(c.expectedRow) * c.expectedHeight);
        EXPECT_TRUE(near(dataPixel(*image, 0, 0), kBlue, 6)) << dataPixel(*image, 0, 0);
        // The last visible pixel, (12, 6) in the smallest case, shows that the scaler reached the
        // far corner and that the row step used for reading is the one used for writing.
        EXPECT_TRUE(near(dataPixel(*image, c.expectedWidth - 1, c.expectedHeight - 1), kBlue, 6));
        // Byte 3 is alpha. The source has none, so the scaler must fill in full opacity; otherwise
        // the picture would be see-through when composited.
        EXPECT_EQ(uint8_t(image->data()[3]), 255);
    }
}

TEST(LMFFEffectVideoStream, ScalesTheFrameIntoTheDataImage)
{
    const LMFFFramePtr frame = firstFrame(bandsFixture(720, 480));
    ASSERT_TRUE(frame);
    // Pins the fixture to RGBA, so that the colours below are judged after scaling alone and not
    // after a YUV conversion.
    EXPECT_EQ(frame->format, AV_PIX_FMT_RGBA);
    LMFFEffectVideoStream stream;
    stream.writeFrame(frame.get());
    const auto full = stream.data_image();
    EXPECT_TRUE(near(dataPixel(*full, 10, 10), kGreen)) << dataPixel(*full, 10, 10);
    EXPECT_TRUE(near(dataPixel(*full, 710, 10), kGreen)) << dataPixel(*full, 710, 10);
    EXPECT_TRUE(near(dataPixel(*full, 10, 470), kBlue)) << dataPixel(*full, 10, 470);
    EXPECT_TRUE(near(dataPixel(*full, 710, 470), kRed)) << dataPixel(*full, 710, 470);

    // Halved: the same places, at half the coordinates; the buffer is long enough and kept.
    stream.setFrameDisplaySize(QSizeF(360, 240));
    // Only the address is kept, to compare with after the next write. It is taken with constData,
    // which does not detach the byte array; a detaching access could move the data by itself.
    const char *before = full->data().constData();
    stream.writeFrame(frame.get());
    EXPECT_EQ(stream.data_image()->data().constData(), before) << "the buffer is reused";
    // The buffer keeps its 1,382,400 bytes although the halved picture needs only 1440 x 240 =
    // 345,600. Its length is therefore no measure of the picture: use the height and
    // bytes_per_row.
    EXPECT_EQ(stream.data_image()->data().size(), 2880 * 480);
    EXPECT_EQ(stream.data_image()->bytes_per_row(), 1440);
    // full is the same image object that the second write updated, so it now has the halved width
    // and row length, and dataPixel steps through it correctly.
    EXPECT_TRUE(near(dataPixel(*full, 5, 5), kGreen));
    EXPECT_TRUE(near(dataPixel(*full, 5, 235), kBlue));
    EXPECT_TRUE(near(dataPixel(*full, 355, 235), kRed));

    // Another pixel format of the data image is honoured: BGRA byte order.
    stream.setFrameDisplaySize({});
    stream.data_image()->setFormat(LM_PIX_FMT_BGRA);
    stream.writeFrame(frame.get());
    // dataPixel returns bytes in memory order. Red stored as BGRA is 0, 0, 255, which read as RGB
    // is blue.
    const Rgb swapped = dataPixel(*stream.data_image(), 710, 470);
    EXPECT_TRUE(near(swapped, kBlue)) << swapped << ": bytes B, G, R of red";
}

TEST(LMFFEffectVideoStream, FramesItCannotReadChangeNothing)
{
    const LMFFFramePtr frame = firstFrame(bandsFixture(720, 480));
    ASSERT_TRUE(frame);
    LMFFEffectVideoStream stream;
    int calls = 0;
    // Counts its calls, so the test can tell that unreadable frames are turned away before a
    // buffer is asked for, and not merely left uncopied.
    const auto provider = [&calls](int64_t bytes) {
        ++calls;
        return std::make_shared<QByteArray>(qsizetype(bytes), '\0');
    };
    stream.writeFrame(nullptr, provider);
    // Has a size and a format but no pixel memory, so it is the missing data that must make the
    // stream refuse it.
    LMFFFramePtr empty(av_frame_alloc());
    empty->width = 16;
    empty->height = 16;
    empty->format = AV_PIX_FMT_RGBA;
    stream.writeFrame(empty.get(), provider);
    // A hardware surface: the scaler cannot read it.
    uint8_t dummy[64] = {};
    // Its data pointer is set, unlike in the empty frame above, so that only the pixel format can
    // be the reason for refusing it.
    LMFFFramePtr hardware(av_frame_alloc());
    hardware->width = 4;
    hardware->height = 4;
    hardware->format = AV_PIX_FMT_VAAPI;
    hardware->data[0] = dummy;
    stream.writeFrame(hardware.get(), provider);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(stream.data_image()->data().isEmpty());
    EXPECT_EQ(stream.data_image()->width(), 0);
    // The array is the test's own stack memory, which the frame only pointed at.
    hardware->data[0] = nullptr;

    // A data image in a format that rows of 4 bytes a pixel cannot lay out keeps its
    // geometry; it only gets a zeroed buffer of the picture's size.
    stream.data_image()->setFormat(LM_PIX_FMT_YUV420P);
    stream.writeFrame(frame.get());
    EXPECT_EQ(stream.data_image()->width(), 0);
    EXPECT_EQ(stream.data_image()->data(), QByteArray(2880 * 480, '\0'));
}

TEST(LMFFEffectVideoStream, TheProvidersBufferGetsACopyAndIsRendered)
{
    const LMFFFramePtr frame = firstFrame(bandsFixture(720, 480));
    ASSERT_TRUE(frame);
    LMFFEffectVideoStream stream;
    stream.setCropRect(QRectF(0, 0, 720, 480));
    stream.setOutputSize(QSizeF(720, 480));
    std::vector<int64_t> asked;
    // Prefilled with 0x7f, so equality with the data image afterwards proves that the whole buffer
    // was written.
    auto buffer = std::make_shared<QByteArray>(2880 * 480, '\x7f');
    stream.writeFrame(frame.get(), [&](int64_t bytes) {
        asked.push_back(bytes);
        return buffer;
    });
    // Comparing with a one-element list checks two things at once: the provider is asked once per
    // write, and for the padded size of 2880 x 480 bytes.
    ASSERT_EQ(asked, std::vector<int64_t> { 2880 * 480 });
    EXPECT_EQ(stream.dataBuffer(), buffer);
    EXPECT_EQ(*buffer, stream.data_image()->data()) << "the caller's buffer holds the picture";

    // The buffer's pixels are what is rendered: the caller may change them.
    for (int i = 0; i < buffer->size(); i += 4) {
        (*buffer)[i] = 0;
        (*buffer)[i + 1] = char(255);
        (*buffer)[i + 2] = char(255);
    }
    // With a caller's buffer set, the origin image is a separate one over that buffer's pixels,
    // with the geometry of the data image. Without a buffer it is the data image itself, as the
    // end of this test checks.
    const auto origin = stream.originImage();
    EXPECT_NE(origin, stream.data_image());
    EXPECT_EQ(origin->data(), *buffer);
    EXPECT_EQ(origin->width(), 720);
    EXPECT_EQ(origin->bytes_per_row(), 2880);
    // The bands have no cyan, so finding it at both places proves that rendering reads the
    // caller's buffer and not the stream's own copy.
    expectProbes(
        render(stream), { { 10, 10, { 0, 255, 255 } }, { 700, 470, { 0, 255, 255 } } }, "buffer");

    // A shorter buffer gets as much as it holds; a longer one keeps its tail.
    auto shortBuffer = std::make_shared<QByteArray>(100, '\0');
    // 100 bytes are 25 pixels of the first row. The copy must stop at the buffer's end, since the
    // provider is free to ignore the size it was asked for.
    stream.writeFrame(frame.get(), [&](int64_t) { return shortBuffer; });
    EXPECT_EQ(*shortBuffer, stream.data_image()->data().left(100));
    auto longBuffer = std::make_shared<QByteArray>(2880 * 480 + 8, '\x55');
    stream.writeFrame(frame.get(), [&](int64_t) { return longBuffer; });
    EXPECT_EQ(longBuffer->left(2880 * 480), stream.data_image()->data());
    EXPECT_EQ(longBuffer->right(8), QByteArray(8, '\x55'));

    // No provider, or a provider answering none: the buffer is dropped.
    stream.writeFrame(frame.get(), [](int64_t) { return std::shared_ptr<QByteArray>(); });
    EXPECT_FALSE(stream.dataBuffer());
    // Puts a buffer back by hand, so the write without a provider has something to drop. A stale
    // buffer kept there would hide the new picture, as rendering prefers it.
    stream.setDataBuffer(buffer);
    stream.writeFrame(frame.get());
    EXPECT_FALSE(stream.dataBuffer());
    EXPECT_EQ(stream.originImage(), stream.data_image());
    expectProbes(render(stream), { { 10, 10, kBlue }, { 700, 10, kRed } }, "own picture");
}

TEST(LMFFEffectVideoStream, APictureHandedOutKeepsItsPixelsWhenTheNextIsWritten)
{
    const LMFFFramePtr bands = firstFrame(bandsFixture(720, 480));
    const LMFFFramePtr green = firstFrame(solidYuvFixture(QStringLiteral("lime"), 720, 480));
    ASSERT_TRUE(bands && green);
    LMFFEffectVideoStream stream;
    stream.writeFrame(bands.get());
    // The copy is what keeps the pixels: the stream writes the next picture into the same data
    // image, so the shared pointer alone would show the green one afterwards.
    const auto earlier = stream.originImage()->copy();
    stream.writeFrame(green.get());
    EXPECT_TRUE(near(dataPixel(*earlier, 710, 470), kRed)) << dataPixel(*earlier, 710, 470);
    EXPECT_TRUE(near(dataPixel(*stream.data_image(), 710, 470), kGreen, 6));
}

TEST_F(EffectStream, RendersTheEditedPictureAtTheIntegerOutputSize)
{
    struct Case
    {
        const char *name;
        std::function<void(LMFFEffectVideoStream &)> edit;
        // Places and colours follow from the geometry. The red crop is 360 x 360 and is fitted
        // into 720 x 480 by a factor of 480 / 360, so it becomes 480 wide and is centred from x
        // 120 to 600, leaving black at 10 and 710. Brightness 1.0 adds the full range and turns
        // everything white. Without saturation only luminance is left, so blue ends as a darker
        // grey, 19, than red, 54.
        std::vector<Probe> probes;
    };
    // The source in y-up terms: blue at the left, red at the right, green above y 360.
    const Case cases[] = {
        { "unchanged", [](auto &) {},
            { { 10, 10, kBlue }, { 710, 10, kRed }, { 10, 470, kGreen }, { 710, 470, kGreen } } },
        { "mirrored left to right", [](auto &s) { s.setHflip(true); },
            { { 10, 10, kRed }, { 710, 10, kBlue }, { 10, 470, kGreen } } },
        { "mirrored top to bottom", [](auto &s) { s.setVflip(true); },
            { { 10, 10, kGreen }, { 10, 470, kBlue }, { 710, 470, kRed } } },
        { "turned half round", [](auto &s) { s.setRotate(180); },
            { { 10, 10, kGreen }, { 10, 470, kRed }, { 710, 470, kBlue } } },
        { "cropped to the red part", [](auto &s) { s.setCropRect(QRectF(360, 0, 360, 360)); },
            { { 10, 10, kBlack }, { 360, 10, kRed }, { 360, 470, kRed }, { 710, 240, kBlack } } },
        { "zoom type 0 collapses", [](auto &s) { s.setZoomType(0); },
            { { 10, 10, kBlack }, { 360, 240, kBlack }, { 710, 470, kBlack } } },
        { "stretched to fill",
            [](auto &s) {
                // Zoom type 2 would keep this half-width crop 360 wide with bars on both sides.
                // Type 1 scales each direction by itself, so the blue half is doubled in width and
                // reaches column 710.
                s.setZoomType(1);
                s.setCropRect(QRectF(0, 0, 360, 480));
            },
            { { 10, 10, kBlue }, { 710, 10, kBlue }, { 710, 470, kGreen } } },
        { "doubled brightness", [](auto &s) { s.setBrightness(1.0f); },
            { { 10, 10, kWhite }, { 710, 10, kWhite } } },
        { "no saturation", [](auto &s) { s.setSaturation(0.0f); },
            { { 10, 10, { 19, 19, 19 } }, { 710, 10, { 54, 54, 54 } } } },
    };
    for (const Case &c : cases) {
        LMFFEffectVideoStream &stream = m_stream;
        // All rows share one stream, so each setting that an edit touches is put back first. A new
        // row that changes something else needs its reset here too, or it leaks into the rows
        // after it.
        stream.setCropRect(QRectF(0, 0, 720, 480));
        stream.setZoomType(2);
        stream.setHflip(false);
        stream.setVflip(false);
        stream.setRotate(0);
        stream.setBrightness(0.5f);
        stream.setSaturation(0.5f);
        stream.setOutputSize(QSizeF(720.7, 480.9));
        c.edit(stream);
        const Rendered out = render(stream);
        EXPECT_EQ(out.extent, QRectF(0, 0, 720, 480)) << c.name;
        // render has already recorded the missing picture; probing it would only add noise.
        if (out.image.isNull())
            continue;
        expectProbes(out, c.probes, c.name);
    }
}

TEST_F(EffectStream, AspectTypeWidensTheCropBeforeTheZoom)
{
    struct Case
    {
        int64_t aspectType;
        // The picture is centred, so the edges are half the space left over: for 640 wide (854 -
        // 640) / 2 = 107 up to 107 + 640 - 1 = 746, for 720 wide 67 up to 786. At 853 wide half a
        // column remains on each side, and the probes use 1 and 852, the first columns fully
        // covered.
        int leftEdge; // first column of the picture in an 854 × 480 output
        int rightEdge; // last column
    };
    // 16:9 widens 720 to round(480 / 9 × 16) = 853, 4:3 to 640; other types leave 720.
    const Case cases[] = { { 2, 1, 852 }, { 1, 107, 746 }, { 0, 67, 786 }, { 3, 67, 786 } };
    m_stream.setOutputSize(QSizeF(854, 480));
    for (const Case &c : cases) {
        m_stream.setAspectType(c.aspectType);
        const Rendered out = render(m_stream);
        ASSERT_FALSE(out.image.isNull());
        ASSERT_EQ(out.image.width(), 854);
        SCOPED_TRACE(testing::Message() << "aspect type " << c.aspectType);
        EXPECT_TRUE(near(out.at(c.leftEdge, 100), kBlue)) << out.at(c.leftEdge, 100);
        EXPECT_TRUE(near(out.at(c.rightEdge, 100), kRed)) << out.at(c.rightEdge, 100);
        // Only pictures with bars have something to probe outside them. For 16:9 the places would
        // be -1 and 854, both outside the output.
        if (c.leftEdge > 2) {
            EXPECT_EQ(out.at(c.leftEdge - 2, 100), kBlack);
            EXPECT_EQ(out.at(c.rightEdge + 2, 100), kBlack);
        }
        // The halves meet in the middle of the output whatever the width.
        EXPECT_TRUE(near(out.at(424, 100), kBlue)) << out.at(424, 100);
        // The middle is at x 427. Both probes stay three columns away from it, because scaling
        // blends the two colours there.
        EXPECT_TRUE(near(out.at(430, 100), kRed)) << out.at(430, 100);
    }
}

TEST_F(EffectStream, ACropKeepsTheProportionsItHasOnScreen)
{
    // The lower half of a 16:9 picture stored 720 wide is 853 × 240 on screen: fitted into
    // 854 × 480 it fills the width and half the height, centred.
    m_stream.setAspectType(2);
    // Crop coordinates have y upwards, so this is the lower half, which lies wholly below the
    // green band at y 360.
    m_stream.setCropRect(QRectF(0, 0, 720, 240));
    m_stream.setOutputSize(QSizeF(854, 480));
    const Rendered out = render(m_stream);
    ASSERT_FALSE(out.image.isNull());
    // The factor is 854 / 853, which leaves the height at about 240, so the picture covers y 120
    // to 360. The probes at 124 and 356 lie just inside, those at 60 and 364 outside.
    expectProbes(out,
        { { 5, 60, kBlack }, { 5, 124, kBlue }, { 848, 356, kRed }, { 848, 364, kBlack },
            { 424, 240, kBlue }, { 430, 240, kRed } },
        "16:9 crop");
}

TEST_F(EffectStream, OverlaysAreLaidOverThePicture)
{
    // A media subtitle in source coordinates: a white square at the source's lower left.
    QImage square(40, 40, QImage::Format_RGBA8888_Premultiplied);
    square.fill(Qt::white);
    // Covers 20 to 60 in both directions, so the probe at (40, 40) is its centre. Source and
    // output are of the same size here, so it lands at the same place in the output.
    m_stream.setMediaSubtitleImage(CIImage::fromQImage(square).translated(20, 20));
    // A watermark in output coordinates: half-transparent black over the right half.
    QImage shade(360, 480, QImage::Format_RGBA8888_Premultiplied);
    shade.fill(QColor(0, 0, 0, 128));
    // The shade starts at x 360. Black with alpha 128 lets 127 / 255 of the picture through, so
    // red 255 becomes 127 while the left half stays as it was.
    m_stream.setWatermark(CIImage::fromQImage(shade).translated(360, 0));
    const Rendered out = render(m_stream);
    expectProbes(out,
        { { 40, 40, kWhite }, { 100, 100, kBlue }, { 600, 100, { 127, 0, 0 } },
            { 200, 470, kGreen } },
        "overlays");
}

TEST(LMFFEffectVideoStream, ColourFiltersAreAlwaysThereAndSharpeningOnlyAwayFromNeutral)
{
    struct Case
    {
        float saturation, brightness, contrast, hue, sharpness;
        std::vector<QString> names;
        double inputSaturation, inputBrightness, inputContrast, inputAngle, inputSharpness;
    };
    // The settings run from 0 to 1 and are mapped so: saturation x 2, contrast x 4, brightness and
    // sharpness 2 x value - 1, hue (2 x value - 1) x 3.14. Hue 0.75 thus gives 1.57. Sharpness
    // 0.5004 would give 0.0008, which is near enough to neutral to leave the sharpening filter
    // out.
    const Case cases[] = {
        { 0.5f, 0.5f, 0.25f, 0.5f, 0.5f, { "CIColorControls", "CIHueAdjust" }, 1, 0, 1, 0, 0 },
        { 0.5f, 0.5f, 0.25f, 0.5f, 0.5004f, { "CIColorControls", "CIHueAdjust" }, 1, 0, 1, 0, 0 },
        { 0.502f, 0.75f, 0.5f, 0.75f, 1.0f,
            { "CIColorControls", "CIHueAdjust", "CISharpenLuminance" }, 1.004, 0.5, 2, 1.57, 1.0 },
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, { "CIColorControls", "CIHueAdjust", "CISharpenLuminance" },
            0, -1, 0, -3.14, -1.0 },
    };
    for (const Case &c : cases) {
        LMFFEffectVideoStream stream;
        stream.setSaturation(c.saturation);
        stream.setBrightness(c.brightness);
        stream.setContrast(c.contrast);
        stream.setHue(c.hue);
        stream.setSharpness(c.sharpness);
        stream.setEffectName(QStringLiteral("Sepia"));
        const auto filters = stream.colorFilter();
        SCOPED_TRACE(testing::Message() << "sharpness " << c.sharpness << " hue " << c.hue);
        // Fatal, since the lines below index the filters by position: colour controls first, hue
        // second and sharpening, when present, third.
        ASSERT_EQ(filters.size(), c.names.size());
        for (size_t i = 0; i < filters.size(); ++i)
            EXPECT_EQ(filters[i]->name(), c.names[i]);
        EXPECT_NEAR(filters[0]->value("inputSaturation").toDouble(), c.inputSaturation, 1e-5);
        EXPECT_NEAR(filters[0]->value("inputBrightness").toDouble(), c.inputBrightness, 1e-5);
        EXPECT_NEAR(filters[0]->value("inputContrast").toDouble(), c.inputContrast, 1e-5);
        EXPECT_NEAR(filters[1]->value("inputAngle").toDouble(), c.inputAngle, 1e-5);
        if (filters.size() > 2) {
            EXPECT_NEAR(filters[2]->value("inputSharpness").toDouble(), c.inputSharpness, 1e-5);
        }
        // The preset name is kept but never applied.
        EXPECT_EQ(stream.effectName(), QStringLiteral("Sepia"));
        const auto chain = stream.effectFilter();
        ASSERT_EQ(chain.size(), filters.size());
        for (size_t i = 0; i < chain.size(); ++i)
            EXPECT_EQ(chain[i]->name(), c.names[i]);
    }
}

TEST(LMFFEffectVideoStream, RectangleAndCompositingHelpers)
{
    struct Case
    {
        QRectF rect;
        float sx, sy;
        QRectF expected;
    };
    // Position and size are both multiplied, and a negative factor is not normalised: x -4 with
    // width 8 times -1 gives x 4 with width -8. Callers that need a positive width must normalise
    // it themselves.
    const Case cases[] = {
        { { 10, 20, 30, 40 }, 2, 0.5f, { 20, 10, 60, 20 } },
        { { -4, 6, 8, 2 }, -1, 3, { 4, 18, -8, 6 } },
        { { 1, 1, 1, 1 }, 0, 0, { 0, 0, 0, 0 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(LMFFEffectVideoStream::scaleRect(c.rect, c.sx, c.sy), c.expected) << c.sx;
    // Fits the rectangle inside the other and centres it: the height already matches, so the
    // factor is 1 and x is (854 - 640) / 2 = 107.
    EXPECT_EQ(LMFFEffectVideoStream::scaleRectIn(QRectF(0, 0, 640, 480), QRectF(0, 0, 854, 480)),
        QRectF(107, 0, 640, 480));
    // Covers the other rectangle instead of fitting inside it: the width must grow by 854 / 640,
    // which takes the height to 640.5, beyond the 480 there is.
    const QRectF panscan
        = LMFFEffectVideoStream::scaleRectPanscan(QRectF(0, 0, 640, 480), QRectF(0, 0, 854, 480));
    EXPECT_NEAR(panscan.height(), 640.5, 0.01);

    // Source-in keeps the picture only where the background has pixels; source-over lays
    // it over them.
    QImage red(10, 10, QImage::Format_RGBA8888_Premultiplied);
    red.fill(Qt::red);
    QImage blue(10, 10, QImage::Format_RGBA8888_Premultiplied);
    blue.fill(Qt::blue);
    const CIImage picture = CIImage::fromQImage(red);
    // Shifted by 5, so there are three zones along x: 0 to 4 picture only, 5 to 9 both, 10 to 14
    // background only. The probes at 2, 7 and 12 take one each.
    const CIImage background = CIImage::fromQImage(blue).translated(5, 0);
    const QImage in
        = LMFFEffectVideoStream::sourceInImage(picture, background).render(QRectF(0, 0, 15, 10));
    EXPECT_EQ(qAlpha(in.pixel(2, 5)), 0);
    EXPECT_EQ(QColor(in.pixel(7, 5)), QColor(Qt::red));
    const QImage over
        = LMFFEffectVideoStream::sourceOverImage(picture, background).render(QRectF(0, 0, 15, 10));
    EXPECT_EQ(QColor(over.pixel(2, 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(over.pixel(7, 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(over.pixel(12, 5)), QColor(Qt::blue));
    // An unknown filter name gives a null image and not one of its two inputs, so callers can
    // notice it.
    EXPECT_TRUE(
        LMFFEffectVideoStream::composition(QStringLiteral("NoSuchFilter"), picture, background)
            .isNull());
}

TEST(LMFFEffectVideoStream, SubtitlesDefaultToAWhiteEightyPointSystemFont)
{
    LMFFEffectVideoStream stream;
    EXPECT_EQ(stream.subtitleColor(), QColor(Qt::white));
    QFont expected = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    EXPECT_EQ(stream.subtitleFont().family(), expected.family());
    EXPECT_EQ(stream.subtitleFont().pointSizeF(), 80.0);
    // Spaces and line breaks around the text are removed before it is laid out; left in, they
    // would move the visible line or add empty ones.
    stream.setSubtitleCurrentString(QStringLiteral("  \n Hello \r\n"));
    const auto text = stream.subtitleAttributedText();
    EXPECT_EQ(text.text, QStringLiteral("Hello"));
    EXPECT_EQ(text.color, QColor(Qt::white));
    EXPECT_EQ(text.font.pointSizeF(), 80.0);
    EXPECT_FALSE(text.shadow);

    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPointSizeF(20);
    stream.setSubtitleFont(chosen);
    stream.setSubtitleColor(Qt::yellow);
    stream.setSubtitleShadow(LMFFEffectVideoStream::Shadow {});
    EXPECT_EQ(stream.subtitleAttributedText().font.pointSizeF(), 20.0);
    EXPECT_EQ(stream.subtitleAttributedText().color, QColor(Qt::yellow));
    EXPECT_TRUE(stream.subtitleAttributedText().shadow);
    // No font and an invalid colour mean "back to the default", so there is no separate call for
    // resetting them.
    stream.setSubtitleFont(std::nullopt);
    stream.setSubtitleColor(QColor());
    EXPECT_EQ(stream.subtitleFont().pointSizeF(), 80.0);
    EXPECT_EQ(stream.subtitleColor(), QColor(Qt::white));
}

TEST(LMFFEffectVideoStream, SubtitleIsPlacedCachedByItsTextAndDroppedWithoutText)
{
    LMFFEffectVideoStream stream;
    // Cut to 720 x 480 before the subtitle is placed: position 0.1 gives a lower edge of 0.1 x 480
    // = 48 and not 48.06.
    stream.setOutputSize(QSizeF(720.8, 480.6));
    stream.setSubtitlePosition(0.1f);
    // Without text nothing is shown, even when a picture was stored.
    QImage stored(8, 8, QImage::Format_RGBA8888_Premultiplied);
    stored.fill(Qt::white);
    stream.setSubtitleImage(CIImage::fromQImage(stored));
    EXPECT_TRUE(stream.currentSubtitleImage().isNull());
    stream.setSubtitleCurrentString(QString(""));
    EXPECT_TRUE(stream.currentSubtitleImage().isNull());

    stream.setSubtitleCurrentString(QStringLiteral("Hello"));
    const CIImage first = stream.currentSubtitleImage();
    ASSERT_FALSE(first.isNull());
    const QRectF extent = first.extent();
    EXPECT_NEAR(extent.y(), 48, 1e-6) << "lower edge at 0.1 of the integer output height";
    EXPECT_NEAR(extent.center().x(), 360, 0.5) << "centred in the integer output width";
    // The room above the lower edge, 480 - 48 = 432, is the most a subtitle can take.
    EXPECT_LE(extent.height(), 432.0);
    EXPECT_GT(extent.height(), 60.0) << "an 80-point font";
    // The text the stored picture was drawn for. It is the key of the cache: the picture is drawn
    // again when the current text differs from it.
    EXPECT_EQ(stream.subtitleImageString(), QStringLiteral("Hello"));

    // The same text again: the stored picture, even after the font changed.
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPointSizeF(10);
    stream.setSubtitleFont(small);
    EXPECT_EQ(stream.currentSubtitleImage().extent(), extent);
    // Font, colour and position are not part of the key, so after changing them this call is
    // needed to drop the stored picture together with its text. The next currentSubtitleImage then
    // draws anew.
    stream.updateSubtitle();
    EXPECT_TRUE(stream.subtitleImageString().isNull());
    EXPECT_TRUE(stream.subtitleImage().isNull());
    const CIImage smaller = stream.currentSubtitleImage();
    ASSERT_FALSE(smaller.isNull());
    EXPECT_LT(smaller.extent().height(), extent.height());

    // A subtitle can never reach above the top of the output: at 0.9, 48 pixels are left,
    // too few for a whole 80-point line, so nothing is shown; a 20-point line fits.
    stream.updateSubtitle();
    stream.setSubtitleFont(std::nullopt);
    stream.setSubtitlePosition(0.9f);
    EXPECT_TRUE(stream.currentSubtitleImage().isNull());
    stream.updateSubtitle();
    QFont twenty(QStringLiteral("DejaVu Sans"));
    twenty.setPointSizeF(20);
    stream.setSubtitleFont(twenty);
    const CIImage high = stream.currentSubtitleImage();
    ASSERT_FALSE(high.isNull());
    EXPECT_GT(high.extent().height(), 20);
    EXPECT_LE(high.extent().height(), 48);
    EXPECT_NEAR(high.extent().y(), 432, 1e-3);
}

namespace {

// The subtitle the renderer draws for the text in 720 x 480 at position 0.1 with its
// default font (80 points), as a picture.
QImage streamSubtitle(const QString &text)
{
    // A new stream for each call, so that no picture cached for another text can be returned.
    LMFFEffectVideoStream stream;
    stream.setOutputSize(QSizeF(720, 480));
    stream.setSubtitlePosition(0.1f);
    stream.setSubtitleCurrentString(text);
    const CIImage subtitle = stream.currentSubtitleImage();
    return subtitle.isNull() ? QImage() : subtitle.render(subtitle.extent());
}

} // namespace

// The renderer lays its subtitles out with the frame's text renderer: whole lines only, the
// last one shown truncated, and never more than fits of an endless line.
TEST(LMFFEffectVideoStream, SubtitlesShowWholeLinesAndOnlyWhatFits)
{
    const QString ellipsis(QChar(0x2026));
    // Five 80-point lines: four fit into the 432 pixels, the fourth ends in an ellipsis.
    const QImage five = streamSubtitle(QStringLiteral("one\ntwo\nthree\nfour\nfive"));
    // The expected picture is made by writing the ellipsis into the text, so comparing the two
    // checks every pixel and not just the height.
    const QImage four = streamSubtitle(QStringLiteral("one\ntwo\nthree\nfour") + ellipsis);
    ASSERT_FALSE(five.isNull());
    EXPECT_EQ(five, four);
    EXPECT_LT(five.height(), 432);
    EXPECT_GT(five.height(), 3 * 80);

    // One line of 400,000 characters.
    const QString srt = TestSupport::badInputCopy(QStringLiteral("F10-srt-400k-char-line.srt.gz"));
    ASSERT_FALSE(srt.isEmpty());
    // An SRT entry is a number, a time line and then the text, so the text is at index 2. value()
    // gives an empty string when the line is missing, which the length check below turns into a
    // failure.
    const QString line
        = QString::fromUtf8(TestSupport::readFile(srt)).split('\n').value(2).trimmed();
    ASSERT_GE(line.size(), 400000);
    QImage endless;
    // Time and memory are both limited: laying out all 400,000 characters before cutting them to
    // the visible lines would give the same picture at a far higher cost.
    const TestSupport::Cost cost = TestSupport::costOf([&] { endless = streamSubtitle(line); });
    EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
    EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
    ASSERT_FALSE(endless.isNull());
    EXPECT_LE(endless.width(), 720);
    EXPECT_EQ(endless.height(), five.height()); // four whole lines
}

TEST_F(EffectStream, TheSubtitleIsDrawnAsTextAloneOverThePicture)
{
    m_stream.setSubtitleCurrentString(QStringLiteral("IIII"));
    // Puts the lower edge at 0.05 x 480 = 24, above the two probes at y 10 near the end of this
    // test.
    m_stream.setSubtitlePosition(0.05f);
    const CIImage subtitle = m_stream.currentSubtitleImage();
    ASSERT_FALSE(subtitle.isNull());
    const QRect box = subtitle.extent().toAlignedRect();
    const Rendered out = render(m_stream);
    ASSERT_FALSE(out.image.isNull());
    int white = 0, picture = 0;
    for (int y = box.top(); y < box.bottom(); ++y) {
        for (int x = box.left(); x < box.right(); ++x) {
            const Rgb c = out.at(x, y);
            // Pixels on the smoothed edges of the letters match neither group and are left out.
            // Thin strokes cover less than half of their box, so with no fill behind the text the
            // picture must outnumber the white.
            if (near(c, kWhite, 8))
                ++white;
            else if (near(c, kBlue, 8) || near(c, kRed, 8))
                ++picture;
        }
    }
    EXPECT_GT(white, 100) << "the text in white";
    EXPECT_GT(picture, white) << "no background fill behind the text";
    // Outside the subtitle's box the picture is unchanged.
    EXPECT_TRUE(near(out.at(10, 10), kBlue)) << out.at(10, 10);
    EXPECT_TRUE(near(out.at(710, 10), kRed)) << out.at(710, 10);
}
