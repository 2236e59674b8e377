#include <core/LMFFHolders.h>
#include <source/LMFFMediaStream.h>

#include "TestSupport.h"
#include "support/MediaFixtures.h"
#include <source/LMAssFrame.h>
#include <source/LMFFAudioResample.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

#include <QStringList>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using InputPtr = LMFFInputPtr;
using PacketPtr = LMFFPacketPtr;

InputPtr openInput(const QString &path)
{
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return nullptr;
    InputPtr input(context);
    if (avformat_find_stream_info(context, nullptr) < 0)
        return nullptr;
    return input;
}

// A container without a file, for streams whose parameters a test sets itself.
struct SyntheticStreams
{
    LMFFFormatContextPtr context { avformat_alloc_context() };
    AVStream *add(AVMediaType type, AVCodecID codec)
    {
        AVStream *stream = avformat_new_stream(context.get(), nullptr);
        stream->codecpar->codec_type = type;
        stream->codecpar->codec_id = codec;
        stream->time_base = { 1, 90000 };
        return stream;
    }
};

// What decoding one stream of a file to its end produced.
struct Decoded
{
    int framesBeforeDrain = 0; // packets that produced a frame
    int drained = 0; // frames that came out of the drain
    std::vector<int64_t> videoPts; // current frame's pts after each frame
    int width = 0;
    int height = 0;
    QStringList texts; // dialogString of each new text event
    std::vector<int64_t> eventPts; // current frame's pts for each event
    std::vector<int64_t> eventDurations;
};

// Reads the file, hands the packets of stream `index` to the stream object and drains it at
// the end of the file, as the media does.
Decoded decodeAll(AVFormatContext *input, LMFFMediaStream &stream, int index)
{
    Decoded result;
    PacketPtr packet(av_packet_alloc());
    std::shared_ptr<LMAssFrame> lastEvent;
    auto look = [&] {
        const AVFrame *frame = stream.frame();
        if (stream.isVideo()) {
            result.videoPts.push_back(frame->pts);
            result.width = frame->width;
            result.height = frame->height;
        }
        if (stream.isSubtitle() && stream.assFrame() && stream.assFrame() != lastEvent) {
            lastEvent = stream.assFrame();
            result.texts << lastEvent->dialogString();
            result.eventPts.push_back(frame->pts);
            result.eventDurations.push_back(frame->pkt_duration);
        }
    };
    while (av_read_frame(input, packet.get()) >= 0) {
        if (packet->stream_index == index && stream.decodePacket(packet.get())) {
            ++result.framesBeforeDrain;
            look();
        }
        av_packet_unref(packet.get());
    }
    // A video decoder gives up one held picture per call, so that each is seen.
    for (int drained = stream.drainDecoder(); drained > 0; drained = stream.drainDecoder()) {
        result.drained += drained;
        look();
    }
    return result;
}

int ffprobeFrameCount(const QString &path)
{
    const TestSupport::ProgramResult probe = TestSupport::runProgram(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
            QStringLiteral("-select_streams"), QStringLiteral("v:0"),
            QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
            QStringLiteral("-of"), QStringLiteral("csv=p=0"), path });
    // The csv line may carry a trailing separator ("50,").
    return probe.exitCode == 0
        ? QString::fromUtf8(probe.output).section(QLatin1Char(','), 0, 0).trimmed().toInt()
        : -1;
}

QString bFrameFixture(const QString &name, const QString &codecArguments)
{
    return TestSupport::mediaFixture(name,
        QStringList { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=320x240:rate=25:duration=2") }
            + codecArguments.split(QLatin1Char(' ')));
}

bool hasEncoder(const char *name)
{
    return avcodec_find_encoder_by_name(name) != nullptr;
}

} // namespace

// Decoders that hold frames back give them up at the end of the file: every frame the
// file has comes out, the last ones through the drain.
TEST(LMFFMediaStreamTest, drainingAtTheEndOfTheFileYieldsEveryFrame)
{
    struct Case
    {
        const char *name;
        const char *encoder;
        QString file;
        QString arguments;
    };
    const Case cases[] = {
        { "MPEG-2 with B-frames", "mpeg2video", QStringLiteral("stream-mpeg2-bframes.mpg"),
            QStringLiteral("-c:v mpeg2video -bf 2 -g 12 -b:v 1M -f mpeg") },
        { "H.264 with B-frames", "libx264", QStringLiteral("stream-h264-bframes.mkv"),
            QStringLiteral("-c:v libx264 -bf 3 -g 25 -preset veryfast -pix_fmt yuv420p") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!hasEncoder(c.encoder)) {
            ADD_FAILURE() << "ffmpeg lacks " << c.encoder;
            continue;
        }
        const QString path = bFrameFixture(c.file, c.arguments);
        ASSERT_FALSE(path.isEmpty());
        InputPtr input = openInput(path);
        ASSERT_TRUE(input);
        const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        ASSERT_GE(index, 0);
        auto stream = LMFFMediaStream::create({}, input->streams[index]);
        stream->open();
        ASSERT_TRUE(stream->isOpen());

        const Decoded decoded = decodeAll(input.get(), *stream, index);
        const int expected = ffprobeFrameCount(path);
        EXPECT_EQ(expected, 50);
        EXPECT_GE(decoded.drained, 1) << "the decoder held no frame back";
        EXPECT_EQ(decoded.framesBeforeDrain + decoded.drained, expected);
        EXPECT_EQ(decoded.width, 320);
        EXPECT_EQ(decoded.height, 240);
        // Presentation order, at least a frame (40 ms) apart (a packet may give up two
        // frames: only the last shows), the last 1.96 s after the first. The drained
        // pictures come one at a time: exactly a frame apart.
        const AVRational base = stream->timebase();
        ASSERT_GT(decoded.videoPts.size(), size_t(decoded.drained));
        const size_t firstDrained = decoded.videoPts.size() - size_t(decoded.drained);
        for (size_t i = 1; i < decoded.videoPts.size(); ++i) {
            const int64_t step
                = av_rescale_q(decoded.videoPts[i] - decoded.videoPts[i - 1], base, { 1, 1000 });
            ASSERT_GE(step, 40) << "frame " << i;
            ASSERT_EQ(step % 40, 0) << "frame " << i;
            if (i >= firstDrained) {
                ASSERT_EQ(step, 40) << "drained frame " << i;
            }
        }
        EXPECT_EQ(
            av_rescale_q(decoded.videoPts.back() - decoded.videoPts.front(), base, { 1, 1000 }),
            1960);
        // Once drained, nothing more comes out until a seek.
        EXPECT_EQ(stream->drainDecoder(), 0);
    }
}

TEST(LMFFMediaStreamTest, mpeg2VideoHasItsFormatAndRate)
{
    const QString path = MediaFixtures::mpegPS();
    ASSERT_FALSE(path.isEmpty());
    InputPtr input = openInput(path);
    ASSERT_TRUE(input);
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(index, 0);
    auto stream = LMFFMediaStream::create({}, input->streams[index]);
    EXPECT_FALSE(stream->isOpen());
    EXPECT_TRUE(stream->codecName().isEmpty());
    stream->open();
    ASSERT_TRUE(stream->isOpen());
    EXPECT_TRUE(stream->isVideo());
    EXPECT_EQ(stream->codecName(), QStringLiteral("mpeg2video"));
    EXPECT_EQ(stream->get_codec_id(), int(AV_CODEC_ID_MPEG2VIDEO));
    EXPECT_EQ(stream->framerate(), 25.0f);
    const LMFFVideoFormat format = stream->videoFormat();
    EXPECT_EQ(format.pix_fmt, 0); // stored YUV 4:2:0
    EXPECT_EQ(format.width, 320);
    EXPECT_EQ(format.height, 240);
    EXPECT_EQ(stream->audioFormat().sample_fmt, -1);
    EXPECT_EQ(stream->outputSamples(), 0);
    EXPECT_EQ(stream->audioOutputTimebase().den, 1);

    const Decoded decoded = decodeAll(input.get(), *stream, index);
    EXPECT_EQ(decoded.framesBeforeDrain + decoded.drained, 75);
    ASSERT_NE(stream->frame()->data[0], nullptr);
    EXPECT_EQ(stream->frame()->width, 320);

    // A seek forgets the picture and sets the position.
    stream->seek(90000);
    EXPECT_EQ(stream->frame()->data[0], nullptr);
    EXPECT_EQ(stream->frame()->pts, 90000);
    stream->close();
    EXPECT_FALSE(stream->isOpen());
}

// Compressed audio decoded and resampled to 44,100 Hz float stereo of the file's length.
TEST(LMFFMediaStreamTest, audioIsDecodedAndResampledToTheDefaultFormat)
{
    struct Case
    {
        const char *name;
        QString path;
        int codec;
    };
    const Case cases[] = {
        { "MP2 in MPEG-PS", MediaFixtures::mpegPS(), AV_CODEC_ID_MP2 },
        { "AAC in M4A", MediaFixtures::m4aCover(), AV_CODEC_ID_AAC },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.isEmpty());
        InputPtr input = openInput(c.path);
        ASSERT_TRUE(input);
        const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        ASSERT_GE(index, 0);
        auto stream = LMFFMediaStream::create({}, input->streams[index]);
        stream->open();
        ASSERT_TRUE(stream->isOpen());
        ASSERT_TRUE(stream->resample());
        EXPECT_EQ(stream->get_codec_id(), c.codec);
        EXPECT_EQ(stream->audioFormat().sample_rate, 48000);
        EXPECT_EQ(stream->audioFormat().channel_layout, int64_t(AV_CH_LAYOUT_STEREO));
        EXPECT_EQ(stream->channels(), 2);
        EXPECT_EQ(stream->framebase().den, 48000);
        EXPECT_EQ(stream->audioOutputTimebase().den, 44100);
        EXPECT_TRUE(
            isFFAudioFormatEqual(stream->audioOutputFormat(), lm_get_default_audio_format()));

        decodeAll(input.get(), *stream, index);
        // 3 s of audio; encoder priming and the converter's filter cost a few ms.
        EXPECT_NEAR(stream->outputSamples(), 3 * 44100, 44100 / 20);
        // In the file's own time: the container may start the audio late.
        const int64_t start
            = av_rescale_q(input->streams[index]->start_time, stream->timebase(), AV_TIME_BASE_Q);
        EXPECT_NEAR(double(stream->last_audio_frame_end_time() - start), 3e6, 1e5);
        EXPECT_TRUE(stream->hasFrame());

        std::vector<float> samples(1024 * 2, 0.0f);
        const int before = stream->outputSamples();
        EXPECT_EQ(stream->readSample(samples.data(), 1024), 0);
        EXPECT_EQ(stream->outputSamples(), before - 1024);
        float peak = 0;
        for (float value : samples)
            peak = std::max(peak, std::fabs(value));
        EXPECT_GT(peak, 0.01f);

        // The resampler can be re-targeted to mono.
        stream->setAudioResampleChannels(1);
        EXPECT_EQ(stream->audioOutputFormat().channel_layout, int64_t(AV_CH_LAYOUT_MONO));
    }
}

// After a seek to 2 s, audio decoded from the start is dropped up to 2 s.
TEST(LMFFMediaStreamTest, audioBeforeTheSeekPositionIsDropped)
{
    const QString path = MediaFixtures::m4aCover();
    ASSERT_FALSE(path.isEmpty());
    InputPtr input = openInput(path);
    ASSERT_TRUE(input);
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    auto stream = LMFFMediaStream::create({}, input->streams[index]);
    stream->open();
    const int64_t target = av_rescale_q(2000000, AV_TIME_BASE_Q, stream->timebase());
    stream->seek(target);
    EXPECT_EQ(stream->audio_sync_frame(), 2 * 44100);
    EXPECT_EQ(stream->frame()->pts, target);
    decodeAll(input.get(), *stream, index);
    EXPECT_NEAR(stream->outputSamples(), 44100, 44100 / 20);
}

// The cover picture of an M4A is a video stream with the attached-picture flag alone: it
// is closed again as soon as it opens.
TEST(LMFFMediaStreamTest, anAttachedCoverPictureIsNeverOpen)
{
    const QString path = MediaFixtures::m4aCover();
    ASSERT_FALSE(path.isEmpty());
    InputPtr input = openInput(path);
    ASSERT_TRUE(input);
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(index, 0);
    ASSERT_EQ(input->streams[index]->disposition, AV_DISPOSITION_ATTACHED_PIC);
    auto cover = LMFFMediaStream::create({}, input->streams[index]);
    cover->open();
    EXPECT_FALSE(cover->isOpen());

    input->streams[index]->disposition = AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_DEFAULT;
    auto flagged = LMFFMediaStream::create({}, input->streams[index]);
    flagged->open();
    EXPECT_TRUE(flagged->isOpen());
}

TEST(LMFFMediaStreamTest, srtTrackGivesTextEventsWithTheirTimes)
{
    const QString path = MediaFixtures::matroskaChapters();
    ASSERT_FALSE(path.isEmpty());
    InputPtr input = openInput(path);
    ASSERT_TRUE(input);
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    ASSERT_GE(index, 0);
    auto stream = LMFFMediaStream::create({}, input->streams[index]);
    stream->open();
    ASSERT_TRUE(stream->isOpen());
    EXPECT_TRUE(stream->isSubtitle());
    EXPECT_EQ(stream->getMetadataValueForKey(QStringLiteral("language")), QStringLiteral("fre"));
    EXPECT_TRUE(stream->getMetadataValueForKey(QStringLiteral("no-such-key")).isNull());
    EXPECT_FALSE(stream->language().isEmpty());
    EXPECT_NE(stream->language(), QStringLiteral("fre"));

    const Decoded decoded = decodeAll(input.get(), *stream, index);
    EXPECT_EQ(decoded.texts,
        (QStringList { QStringLiteral("Hello, world"), QStringLiteral("Second line") }));
    ASSERT_EQ(decoded.eventPts.size(), 2u);
    const AVRational ms { 1, 1000 };
    // The muxer shifts every packet by the same few milliseconds.
    const int64_t first = av_rescale_q(decoded.eventPts[0], stream->timebase(), ms);
    EXPECT_GE(first, 500);
    EXPECT_LE(first, 540);
    EXPECT_EQ(av_rescale_q(decoded.eventDurations[0], stream->timebase(), ms), 1000);
    EXPECT_EQ(av_rescale_q(decoded.eventPts[1], stream->timebase(), ms), first + 1500);
    const std::shared_ptr<LMAssFrame> last = stream->assFrame();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->pts(), (first + 1500) * 1000);
    EXPECT_EQ(last->end_display_time() - last->start_display_time(), 1000u);

    // Seeking keeps the text event, as the media expects.
    stream->seek(0);
    EXPECT_TRUE(stream->assFrame());
    stream->close();
    EXPECT_FALSE(stream->assFrame());
}

TEST(LMFFMediaStreamTest, dvdPaletteIsWrittenClampedWithPadding)
{
    uint32_t palette[16] = {};
    palette[0] = 0x00eb8080; // Y 235, V 128, U 128: grey-white
    palette[1] = 0x00ffffff; // R and B far above 255
    palette[2] = 0x00000000; // R and B far below 0
    palette[3] = 0x0051f05a; // the DVD red
    const QByteArray text = LMFFMediaStream::paletteText(palette);
    EXPECT_TRUE(text.startsWith("palette:ebebeb,ff78ff,8700,"));
    EXPECT_TRUE(text.endsWith("\n\r"));
    const QList<QByteArray> entries = text.mid(8, text.size() - 10).split(',');
    ASSERT_EQ(entries.size(), 17); // 16 entries and what follows the last comma
    for (int i = 0; i < 16; ++i)
        EXPECT_LE(entries[i].size(), 6) << i;

    SyntheticStreams container;
    AVStream *avStream = container.add(AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_DVD_SUBTITLE);
    auto stream = LMFFMediaStream::create({}, avStream);
    stream->fillPalette(palette);
    const AVCodecContext *context = stream->codecContext();
    ASSERT_EQ(context->extradata_size, 256);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(context->extradata)), text);
    for (int i = text.size(); i < 256 + AV_INPUT_BUFFER_PADDING_SIZE; ++i)
        ASSERT_EQ(context->extradata[i], 0) << i;
    stream->open();
    EXPECT_TRUE(stream->isOpen());
    // Closing and reopening keeps the palette for the new decoder.
    stream->close();
    stream->open();
    EXPECT_TRUE(stream->isOpen());
    EXPECT_EQ(stream->codecContext()->extradata_size, 256);
}

// A bitmap rectangle becomes an image in y-up video coordinates with its palette colours.
TEST(LMFFMediaStreamTest, bitmapRectangleBecomesAPlacedImage)
{
    std::vector<uint8_t> indexes(320 * 40, 0); // stride 320 for a 300 wide bitmap
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            indexes[size_t(y) * 320 + size_t(x)] = y < 20 ? 1 : 2;
    uint32_t colours[256] = {};
    colours[1] = 0xff102030; // opaque, R 0x10 G 0x20 B 0x30
    colours[2] = 0x80ffffff; // half-transparent white
    AVSubtitleRect rect {};
    rect.x = 210;
    rect.y = 400;
    rect.w = 300;
    rect.h = 40;
    rect.nb_colors = 4;
    rect.type = SUBTITLE_BITMAP;
    rect.data[0] = indexes.data();
    rect.linesize[0] = 320;
    rect.data[1] = reinterpret_cast<uint8_t *>(colours);

    const Platform::CIImage image = LMFFMediaStream::imageFromSubtitleRect(rect, 480);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.extent(), QRectF(210, 40, 300, 40));
    const QImage top = image.render(QRectF(210, 70, 1, 1));
    const QImage bottom = image.render(QRectF(509, 40, 1, 1));
    EXPECT_EQ(top.pixelColor(0, 0), QColor(0x10, 0x20, 0x30, 255));
    const QColor half = bottom.pixelColor(0, 0).toRgb();
    EXPECT_EQ(half.alpha(), 0x80);

    rect.w = 0;
    EXPECT_TRUE(LMFFMediaStream::imageFromSubtitleRect(rect, 480).isNull());
}

// A DVD subtitle packet made by FFmpeg's encoder decodes into the bitmap image, coloured
// from the palette the stream handed its decoder.
TEST(LMFFMediaStreamTest, dvdSubtitlePacketDecodesToABitmap)
{
    uint32_t palette[16] = {};
    palette[0] = 0x00108080; // black
    palette[1] = 0x00eb8080; // grey-white ebebeb
    for (int i = 2; i < 16; ++i)
        palette[i] = 0x00108080;

    const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
    ASSERT_TRUE(encoder);
    AVCodecContext *encoding = avcodec_alloc_context3(encoder);
    encoding->width = 720;
    encoding->height = 480;
    encoding->time_base = { 1, 90000 };
    // The encoder matches colours against its own palette: give it the same one in RGB.
    QByteArray rgb;
    for (int i = 0; i < 16; ++i)
        rgb += (i ? "," : "") + QByteArray(i == 1 ? "ebebeb" : "101010");
    AVDictionary *options = nullptr;
    av_dict_set(&options, "palette", rgb.constData(), 0);
    const int opened = avcodec_open2(encoding, encoder, &options);
    av_dict_free(&options);
    ASSERT_GE(opened, 0);

    std::vector<uint8_t> indexes(64 * 16, 1);
    for (int x = 0; x < 64; ++x)
        indexes[x] = 0; // a transparent top row
    uint32_t colours[4] = { 0x00000000, 0xffebebeb, 0, 0 };
    AVSubtitleRect rect {};
    rect.x = 100;
    rect.y = 300;
    rect.w = 64;
    rect.h = 16;
    rect.nb_colors = 4;
    rect.type = SUBTITLE_BITMAP;
    rect.data[0] = indexes.data();
    rect.linesize[0] = 64;
    rect.data[1] = reinterpret_cast<uint8_t *>(colours);
    AVSubtitleRect *rects[] = { &rect };
    AVSubtitle subtitle {};
    subtitle.start_display_time = 0;
    subtitle.end_display_time = 2000;
    subtitle.num_rects = 1;
    subtitle.rects = rects;
    subtitle.pts = 1000000;
    std::vector<uint8_t> encoded(65536);
    const int size
        = avcodec_encode_subtitle(encoding, encoded.data(), int(encoded.size()), &subtitle);
    avcodec_free_context(&encoding);
    ASSERT_GT(size, 0);

    SyntheticStreams container;
    AVStream *avStream = container.add(AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_DVD_SUBTITLE);
    auto stream = LMFFMediaStream::create({}, avStream);
    stream->fillPalette(palette);
    stream->open();
    ASSERT_TRUE(stream->isOpen());

    PacketPtr packet(av_packet_alloc());
    ASSERT_GE(av_new_packet(packet.get(), size), 0);
    std::memcpy(packet->data, encoded.data(), size_t(size));
    packet->pts = 90000;
    packet->dts = 90000;
    packet->stream_index = 0;
    ASSERT_TRUE(stream->decodePacket(packet.get()));
    EXPECT_TRUE(stream->hasFrame());
    EXPECT_EQ(stream->frame()->pts, 90000);
    // The encoder counts display times in steps of 1024/90000 s.
    EXPECT_NEAR(double(stream->frame()->pkt_duration), 2 * 90000, 1100);

    const Platform::CIImage image = stream->subtitle();
    ASSERT_FALSE(image.isNull());
    // Without a media there is no video height: the image sits at y = -y - h. The decoder
    // may crop the transparent border away, so only the opaque part is checked.
    const QRectF extent = image.extent();
    EXPECT_GE(extent.left(), 100);
    EXPECT_LE(extent.right(), 164);
    EXPECT_GE(extent.top(), -316);
    EXPECT_LE(extent.bottom(), -300);
    const QImage pixel = image.render(QRectF(120, -310, 1, 1));
    EXPECT_EQ(pixel.pixelColor(0, 0), QColor(0xeb, 0xeb, 0xeb, 255));
    EXPECT_FALSE(stream->assFrame());

    stream->seek(0);
    EXPECT_TRUE(stream->subtitle().isNull());
}

TEST(LMFFMediaStreamTest, formatAnswersOfSyntheticStreams)
{
    struct RateCase
    {
        AVRational real;
        AVRational average;
        float rate;
    };
    const RateCase rates[] = {
        { { 24000, 1001 }, { 0, 0 }, 23.97f },
        { { 30000, 1001 }, { 0, 0 }, 29.97f },
        { { 25, 1 }, { 25, 1 }, 25.0f },
        { { 60000, 1001 }, { 30000, 1001 }, 29.0f },
        { { 60, 1 }, { 0, 0 }, 30.0f },
        { { 0, 0 }, { 24, 1 }, 24.0f },
        { { 0, 0 }, { 0, 0 }, 30.0f },
    };
    SyntheticStreams container;
    for (const RateCase &c : rates) {
        SCOPED_TRACE(c.real.num);
        AVStream *avStream = container.add(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG2VIDEO);
        avStream->r_frame_rate = c.real;
        avStream->avg_frame_rate = c.average;
        EXPECT_FLOAT_EQ(LMFFMediaStream::create({}, avStream)->framerate(), c.rate);
    }

    AVStream *mono = container.add(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_PCM_S16LE);
    mono->codecpar->sample_rate = 22050;
    mono->codecpar->format = AV_SAMPLE_FMT_S16;
    mono->codecpar->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    auto audio = LMFFMediaStream::create({}, mono);
    EXPECT_EQ(audio->audioFormat().channel_layout, int64_t(AV_CH_LAYOUT_MONO));
    EXPECT_EQ(audio->channels(), 1);
    EXPECT_EQ(audio->videoFormat().pix_fmt, -1);

    // A layout that only counts channels gets FFmpeg's default layout for them.
    AVStream *counted = container.add(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_PCM_S16LE);
    counted->codecpar->sample_rate = 48000;
    av_channel_layout_default(&counted->codecpar->ch_layout, 1);
    counted->codecpar->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    EXPECT_EQ(LMFFMediaStream::create({}, counted)->audioFormat().channel_layout,
        int64_t(AV_CH_LAYOUT_MONO));

    AVStream *video = container.add(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG2VIDEO);
    video->codecpar->sample_aspect_ratio = { 8, 9 };
    video->time_base = { 0, 0 };
    auto stream = LMFFMediaStream::create({}, video);
    EXPECT_NEAR(stream->sample_aspect_ratio(), 8.0 / 9.0, 1e-9);
    EXPECT_EQ(stream->timebase().num, 1);
    EXPECT_EQ(stream->timebase().den, 1);
    EXPECT_EQ(stream->duration(), 0);
    EXPECT_EQ(stream->getMetadataRotate(), 0);
    av_dict_set(&video->metadata, "rotate", "90", 0);
    EXPECT_EQ(stream->getMetadataRotate(), 90);
    EXPECT_FALSE(stream->isValidAudio());

    // Decoding without an open decoder produces nothing.
    PacketPtr packet(av_packet_alloc());
    av_new_packet(packet.get(), 16);
    EXPECT_FALSE(stream->decodePacket(packet.get()));
    EXPECT_FALSE(stream->decodePacket(static_cast<const AVPacket *>(nullptr)));
    EXPECT_FALSE(stream->hasPacket());
    EXPECT_FALSE(stream->popFirstRawPacket());
}
