#include "TestSupport.h"
#include "support/MediaFixtures.h"
#include "support/NumberedFrames.h"

#include <image/LMFFImage.h>
#include <source/LMAssFrame.h>
#include <source/LMFFMedia.h>
#include <source/LMFFMediaStream.h>
#include <source/LMMediaSource.h>
#include <source/LMSubtitleSource.h>
#include <source/LMWavSource.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace {

constexpr AVRational kMicroseconds { 1, AV_TIME_BASE };

std::shared_ptr<LMFFMedia> openedMedia(
    const QString &path, LMFFMedia::IndexSet select = std::nullopt)
{
    auto media = LMFFMedia::create();
    media->setSource(LMMediaSource::mediaWithPath(path));
    media->setSelectStreams(std::move(select));
    media->open();
    return media;
}

int64_t frameTime(const std::shared_ptr<LMFFMediaStream> &stream, const AVFrame *frame)
{
    return av_rescale_q(frame->pts, stream->timebase(), kMicroseconds);
}

} // namespace

TEST(LMFFMedia, aMediaWhoseSourceDoesNotOpenHasNothing)
{
    const QString paths[] = { QStringLiteral("/nonexistent/x.mkv"), MediaFixtures::textAsMp4(),
        MediaFixtures::truncatedMp4() };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        auto media = openedMedia(path);
        EXPECT_FALSE(media->isOpen());
        EXPECT_TRUE(media->streams().empty());
        EXPECT_FALSE(media->hasAudio());
        EXPECT_FALSE(media->hasVideo());
        EXPECT_FALSE(media->hasSubtitle());
        EXPECT_EQ(media->duration(), 0);
        EXPECT_EQ(media->mediaStreamForStreamIndex(0), nullptr);
        EXPECT_FALSE(media->forwardNextPacket());
        media->seek(1000000);
        EXPECT_EQ(media->videoFrameAtTime(0), nullptr);
        float samples[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
        EXPECT_TRUE(media->readSample(samples, 4));
        EXPECT_EQ(samples[7], 1.0f);
    }
}

// Every fixture opens or is refused, is read to its end and sought, within a time limit.
TEST(LMFFMedia, everyFixtureReadsToTheEndAndSeeksWithoutHanging)
{
    for (const auto &fixture : MediaFixtures::all()) {
        SCOPED_TRACE(fixture.name);
        const QString path = fixture.make();
        ASSERT_FALSE(path.isEmpty());
        const auto done = TestSupport::finishedWithin(std::chrono::seconds(60), [path] {
            auto media = openedMedia(path);
            int packets = 0;
            while (packets < 100000 && media->forwardNextPacket())
                ++packets;
            media->seek(1000000);
            media->videoFrameAtTime(1500000);
            std::vector<float> samples(2 * 4410, 0.0f);
            media->readSample(samples.data(), 4410);
            media->seek(0);
            return std::make_pair(media->isOpen(), packets);
        });
        ASSERT_TRUE(done.has_value());
        const auto [opened, packets] = *done;
        EXPECT_EQ(opened, fixture.opens);
        EXPECT_LT(packets, 100000);
    }
}

TEST(LMFFMedia, streamsFollowTheContainerAndCoverPicturesStayDisabled)
{
    auto media = openedMedia(MediaFixtures::m4aCover());
    ASSERT_EQ(media->streams().size(), 2u);
    const auto cover = media->streams()[1];
    EXPECT_TRUE(cover->isVideo());
    EXPECT_EQ(cover->stream()->disposition, AV_DISPOSITION_ATTACHED_PIC);
    EXPECT_FALSE(cover->enable());
    EXPECT_FALSE(media->hasVideo());
    EXPECT_TRUE(media->hasAudio());
    media->setSelectStreams(std::set<int> { 0, 1 });
    media->updateSelectStreams();
    EXPECT_FALSE(cover->enable());
    EXPECT_EQ(media->mediaStreamForStreamIndex(1), cover);
    EXPECT_EQ(media->mediaStreamForStreamIndex(2), nullptr);
    // A second open adds nothing.
    media->open();
    EXPECT_EQ(media->streams().size(), 2u);
    EXPECT_EQ(media->streams()[1], cover);
    EXPECT_EQ(cover->media(), media);
}

TEST(LMFFMedia, selectionsEnableStreamsByIndexAndByAudioOrdinal)
{
    auto media = openedMedia(MediaFixtures::twoAudioStreams());
    ASSERT_EQ(media->audios().size(), 2u);
    EXPECT_EQ(media->audioStream(), media->streams()[1]); // the last one
    EXPECT_EQ(media->audioNames().size(), 2);

    struct Case
    {
        LMFFMedia::IndexSet streams;
        LMFFMedia::IndexSet audios;
        bool first, second;
    };
    const Case cases[] = {
        { std::nullopt, std::nullopt, true, true },
        { std::set<int> { 0 }, std::nullopt, true, false },
        { std::nullopt, std::set<int> { 1 }, false, true },
        { std::nullopt, std::set<int> {}, false, false },
        // Ordinals count open streams only: with stream 0 closed, stream 1 is audio 0.
        { std::set<int> { 1 }, std::set<int> { 0 }, false, true },
    };
    for (const auto &c : cases) {
        media->setSelectStreams(c.streams);
        media->setSelectAudios(c.audios);
        media->updateSelectStreams();
        EXPECT_EQ(media->streams()[0]->enable(), c.first);
        EXPECT_EQ(media->streams()[1]->enable(), c.second);
        // Names list every open audio stream, enabled or not.
        EXPECT_EQ(media->audioNames().size(), (c.streams ? int(c.streams->size()) : 2));
    }
}

TEST(LMFFMedia, copyIsAnUnopenedMediaOverANewSource)
{
    auto media = openedMedia(MediaFixtures::mp4VideoAudio(), std::set<int> { 0 });
    media->setMovie_position(1234);
    media->setSelectAudios(std::set<int> { 0 });
    media->setDisableVideo(true);
    auto copy = media->copy();
    EXPECT_EQ(copy->movie_position(), 1234);
    EXPECT_EQ(copy->selectStreams(), media->selectStreams());
    EXPECT_EQ(copy->selectAudios(), media->selectAudios());
    EXPECT_FALSE(copy->disableVideo());
    EXPECT_FALSE(copy->isOpen());
    EXPECT_NE(copy->source(), media->source());
    EXPECT_EQ(copy->source()->fullpath(), media->source()->fullpath());
}

TEST(LMFFMedia, formatsAndDurations)
{
    auto ps = openedMedia(MediaFixtures::mpegPS());
    ASSERT_TRUE(ps->hasVideo());
    EXPECT_EQ(ps->videoFormat().width, 320);
    EXPECT_EQ(ps->videoFormat().height, 240);
    EXPECT_FLOAT_EQ(ps->framerate(), 25.0f);
    EXPECT_EQ(ps->audioFormat().sample_rate, 48000);
    EXPECT_GT(ps->fileBitrate(), 0);
    int64_t longest = 0;
    for (const auto &stream : ps->streams())
        longest = std::max(
            longest, av_rescale_q(stream->duration(), stream->timebase(), kMicroseconds));
    EXPECT_EQ(ps->durationInStreams(), longest);
    EXPECT_NEAR(ps->duration(), 3000000, 400000);

    // Matroska keeps no per-stream durations: the container's is used.
    auto mkv = openedMedia(MediaFixtures::matroskaChapters());
    EXPECT_EQ(mkv->durationInStreams(), 0);
    EXPECT_EQ(mkv->duration(), mkv->source()->duration());

    auto audio = openedMedia(MediaFixtures::mp3());
    EXPECT_EQ(audio->videoFormat().width, 0);
    EXPECT_EQ(audio->framerate(), 0.0f);
    EXPECT_EQ(audio->sample_aspect_ratio(), 0.0);
    EXPECT_EQ(audio->audioFormat().sample_rate, 44100);
}

TEST(LMFFMedia, disableVideoDropsVideoPackets)
{
    auto media = openedMedia(MediaFixtures::mp4VideoAudio());
    media->setDisableVideo(true);
    EXPECT_FALSE(media->hasVideo());
    const auto video = media->streams()[0];
    ASSERT_TRUE(video->isVideo());
    EXPECT_FALSE(media->isEnableForwardPacket(video));
    for (int i = 0; i < 50 && media->forwardNextPacket(); ++i) { }
    EXPECT_EQ(video->frame()->data[0], nullptr);
}

// The sound of a media whose video is disabled is read without a video decoder: none holds
// pictures or threads for it. Enabled again, the video decodes as before.
TEST(LMFFMedia, disabledVideoHoldsNoDecoderUntilEnabledAgain)
{
    auto media = openedMedia(MediaFixtures::mp4VideoAudio());
    const auto video = media->streams()[0];
    ASSERT_TRUE(video->isVideo());
    ASSERT_TRUE(video->isOpen());
    media->setDisableVideo(true);
    std::vector<float> samples(2 * 4096);
    for (int i = 0; i < 20; ++i)
        media->readSample(samples.data(), 4096);
    EXPECT_FALSE(video->isOpen());
    EXPECT_TRUE(media->audioStream()->isOpen());

    media->setDisableVideo(false);
    media->seek(2000000);
    const AVFrame *frame = media->videoFrameAtTime(2000000);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(video->isOpen());
    EXPECT_NE(frame->data[0], nullptr);
    EXPECT_EQ(frameTime(video, frame), 2000000);
}

namespace {

// Counts the distinct picture buffers a decoder takes: its pool hands freed buffers out
// again, so the count is the most pictures it held at once.
struct PictureCounter
{
    std::set<const uint8_t *> buffers;

    static int getBuffer(AVCodecContext *context, AVFrame *frame, int flags)
    {
        const int error = avcodec_default_get_buffer2(context, frame, flags);
        if (error >= 0)
            static_cast<PictureCounter *>(context->opaque)->buffers.insert(frame->data[0]);
        return error;
    }
    void install(AVCodecContext *context)
    {
        context->opaque = this;
        context->get_buffer2 = &PictureCounter::getBuffer;
    }
};

// What a plain one-thread decoding of the file's video takes, each picture let go at once.
size_t picturesOfAPlainDecoding(const QString &path)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return 0;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVCodecContext *context = avcodec_alloc_context3(nullptr);
    avcodec_parameters_to_context(context, format->streams[index]->codecpar);
    context->thread_count = 1;
    context->thread_type = FF_THREAD_SLICE;
    PictureCounter counter;
    counter.install(context);
    avcodec_open2(context, avcodec_find_decoder(context->codec_id), nullptr);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    for (bool more = true; more;) {
        more = av_read_frame(format, packet) >= 0;
        if (more && packet->stream_index != index) {
            av_packet_unref(packet);
            continue;
        }
        avcodec_send_packet(context, more ? packet : nullptr);
        av_packet_unref(packet);
        while (avcodec_receive_frame(context, frame) >= 0)
            av_frame_unref(frame);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return counter.buffers.size();
}

} // namespace

// Walking a clip frame by frame, the stream gives its picture back before it decodes the
// next one: its decoder holds no more pictures than a plain decoding of the clip does. The
// picture of each time stays until a later one is asked for.
TEST(LMFFMedia, aPictureGoesBackToTheDecoderBeforeTheNextIsDecoded)
{
    for (const char *name : { "mp4_ntsc", "mpg_pal" }) {
        SCOPED_TRACE(name);
        const NumberedFrames::Clip &clip = NumberedFrames::clip(name);
        const QString path = NumberedFrames::make(clip);
        ASSERT_FALSE(path.isEmpty());
        const size_t plain = picturesOfAPlainDecoding(path);
        ASSERT_GT(plain, 0u);

        auto media = LMFFMedia::create();
        media->setSource(LMMediaSource::mediaWithPath(path));
        media->setVideoDecoderThreads(1);
        media->open();
        const auto video = media->videoStream();
        ASSERT_NE(video, nullptr);
        PictureCounter counter;
        counter.install(video->codecContext());
        for (int i = 0; i < clip.frames; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(NumberedFrames::numberOf(media->videoFrameAtTime(clip.frameTime(i))), i);
            // Asked again for the same time, it decodes nothing and keeps the picture.
            EXPECT_EQ(NumberedFrames::numberOf(media->videoFrameAtTime(clip.frameTime(i))), i);
        }
        EXPECT_LE(counter.buffers.size(), plain);
    }
}

// A media let go of its video decoders holds no picture; asked for a picture, or sought,
// it opens them again and gives the picture of that time.
TEST(LMFFMedia, releasedVideoDecodersOpenAgainAtThePictureAskedFor)
{
    const NumberedFrames::Clip &clip = NumberedFrames::clip("mp4_ntsc");
    const QString path = NumberedFrames::make(clip);
    ASSERT_FALSE(path.isEmpty());
    auto media = openedMedia(path);
    const auto video = media->videoStream();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(NumberedFrames::numberOf(media->videoFrameAtTime(clip.frameTime(6))), 6);

    media->releaseVideoDecoders();
    EXPECT_FALSE(video->isOpen());
    EXPECT_EQ(video->frame()->data[0], nullptr);
    // Reading sound meanwhile does not open them mid-way.
    std::vector<float> samples(2 * 4096);
    media->readSample(samples.data(), 4096);
    EXPECT_FALSE(video->isOpen());
    EXPECT_EQ(NumberedFrames::numberOf(media->videoFrameAtTime(clip.frameTime(45))), 45);
    EXPECT_EQ(NumberedFrames::numberOf(media->videoFrameAtTime(clip.frameTime(46))), 46);
    EXPECT_TRUE(video->isOpen());

    media->releaseVideoDecoders();
    media->seek(clip.frameTime(30));
    EXPECT_TRUE(video->isOpen());
    EXPECT_EQ(NumberedFrames::numberOf(media->videoFrameAtTime(clip.frameTime(30))), 30);
}

TEST(LMFFMedia, theVideoPacketCacheHoldsFifteen)
{
    auto media = openedMedia(MediaFixtures::mp4VideoAudio());
    AVPacket *packet = av_packet_alloc();
    uint8_t payload[4] = { 1, 2, 3, 4 };
    packet->data = payload;
    packet->size = 4;
    for (int i = 0; i < 15; ++i) {
        packet->pts = i;
        EXPECT_EQ(media->cacheVideoPacket(packet, false), nullptr);
    }
    packet->pts = 15;
    const auto pushedOut = media->cacheVideoPacket(packet, false);
    ASSERT_NE(pushedOut, nullptr);
    EXPECT_EQ(pushedOut->getPacket()->pts, 0);
    EXPECT_EQ(media->cached_packets().size(), 15u);
    const auto popped = media->cacheVideoPacket(nullptr, true);
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->getPacket()->pts, 1);
    EXPECT_EQ(media->cached_packets().size(), 14u);
    media->clearCacheVideoPackets();
    EXPECT_TRUE(media->cached_packets().empty());
    EXPECT_EQ(media->cacheVideoPacket(nullptr, true), nullptr);
    av_packet_free(&packet);
}

// Reading audio of a media that also has video holds the video packets back in order.
TEST(LMFFMedia, readingAudioCachesVideoPacketsAndTheVideoGetsThemLater)
{
    auto media = openedMedia(MediaFixtures::mp4VideoAudio());
    ASSERT_TRUE(media->hasVideo());
    ASSERT_TRUE(media->hasAudio());
    const auto audio = media->audioStream();
    const auto video = media->videoStream();
    size_t most = 0;
    for (int i = 0; i < 20; ++i) {
        std::vector<float> samples(2 * 4410, 0.0f);
        media->readAudioStream(audio, samples.data(), 4410);
        most = std::max(most, media->cached_packets().size());
    }
    EXPECT_EQ(most, 15u);
    EXPECT_NE(video->frame()->data[0], nullptr); // the ones pushed out were decoded
    const int64_t decodedBefore = frameTime(video, video->frame());
    // Without caching, the cached packets come first, oldest first.
    const auto oldest = media->cached_packets().front();
    const int64_t oldestPts = oldest->getPacket()->pts;
    EXPECT_TRUE(media->forwardNextPacket());
    EXPECT_EQ(media->cached_packets().size(), 14u);
    EXPECT_EQ(media->last_pts(), av_rescale_q(oldestPts, video->timebase(), kMicroseconds));
    EXPECT_GE(media->last_pts(), decodedBefore);

    auto uncached = openedMedia(MediaFixtures::mp4VideoAudio());
    uncached->setDisableCacheVideo(true);
    std::vector<float> samples(2 * 4410, 0.0f);
    uncached->readAudioStream(uncached->audioStream(), samples.data(), 4410);
    EXPECT_TRUE(uncached->cached_packets().empty());
}

struct SeekCase
{
    const char *name;
    QString (*make)();
    int64_t time; // from the media's start
    // How far the frame may start after the time. MPEG-PS seeks land on any picture, not a
    // key frame, so the first shown picture can be the next GOP's; RealMedia's times are ms.
    int64_t lateBy;
};

class LMFFMediaSeek : public testing::TestWithParam<SeekCase>
{
};

// After a seek the video frame at that time is the one shown then: it starts at or before
// the time and ends after it.
TEST_P(LMFFMediaSeek, seekThenTheVideoFrameThere)
{
    const SeekCase &c = GetParam();
    auto media = openedMedia(c.make());
    ASSERT_TRUE(media->hasVideo());
    const auto video = media->videoStream();
    media->seek(c.time);
    const int64_t fileTime = c.time + media->start_time();
    EXPECT_GE(media->last_pts(), fileTime);
    const AVFrame *frame = media->videoFrameAtTime(c.time);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->data[0], nullptr);
    const int64_t shown = frameTime(video, frame);
    const int64_t frameLength = 40000;
    EXPECT_LE(shown, fileTime + c.lateBy + 1000);
    EXPECT_GT(shown + frameLength, fileTime - 1000);

    // Further on in the same media, without another seek.
    frame = media->videoFrameAtTime(c.time + 400000);
    EXPECT_NEAR(
        double(frameTime(video, frame)), double(fileTime + 400000), double(frameLength + c.lateBy));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LMFFMediaSeek,
    testing::Values(SeekCase { "mp4", MediaFixtures::mp4VideoAudio, 2000000, 0 },
        SeekCase { "mp4Start", MediaFixtures::mp4VideoAudio, 0, 0 },
        SeekCase { "mpegPS", MediaFixtures::mpegPS, 1000000, 480000 },
        SeekCase { "matroska", MediaFixtures::matroskaChapters, 1200000, 0 },
        SeekCase { "realMedia", MediaFixtures::realMedia, 1500000, 40000 }),
    [](const testing::TestParamInfo<SeekCase> &row) { return std::string(row.param.name); });

class LMFFMediaFrameOrder : public testing::TestWithParam<NumberedFrames::Clip>
{
};

// Asked for the frames at the source's own rate, the media gives every frame at its own
// time: the frame that ends exactly there gives way to the one that starts there. The
// same after a seek, and up to the last frames, which the decoder gives up at the end.
TEST_P(LMFFMediaFrameOrder, eachFrameTimeGivesThatFrame)
{
    const NumberedFrames::Clip &clip = GetParam();
    const QString path = NumberedFrames::make(clip);
    ASSERT_FALSE(path.isEmpty());
    auto media = openedMedia(path);
    ASSERT_TRUE(media->hasVideo());
    auto numbersFrom = [&](int first, int last) {
        std::vector<int> numbers;
        for (int i = first; i < last; ++i)
            numbers.push_back(NumberedFrames::numberOf(media->videoFrameAtTime(clip.frameTime(i))));
        return numbers;
    };
    EXPECT_EQ(numbersFrom(0, clip.frames), NumberedFrames::sequence(0, clip.frames));

    if (!clip.seeksToTheFrame)
        return;
    for (const int from : { clip.frames / 2, 7 }) {
        SCOPED_TRACE(from);
        media->seek(clip.frameTime(from));
        EXPECT_EQ(numbersFrom(from, from + 12), NumberedFrames::sequence(from, from + 12));
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, LMFFMediaFrameOrder, testing::ValuesIn(NumberedFrames::clips()),
    [](const testing::TestParamInfo<NumberedFrames::Clip> &row) {
        return std::string(row.param.name);
    });

// The last frames a decoder delays come out at the end of the file.
TEST(LMFFMedia, theLastVideoFrameIsReachedAtTheEnd)
{
    auto media = openedMedia(MediaFixtures::mp4VideoAudio());
    const auto video = media->videoStream();
    media->seek(4800000); // within the 10 forwards of videoFrameAtTime, one frame each
    const AVFrame *frame = media->videoFrameAtTime(4990000);
    ASSERT_NE(frame->data[0], nullptr);
    EXPECT_EQ(frameTime(video, frame), 4960000); // frame 124 of 125 at 25 fps
}

// Clips of one key frame in 12 s with B-frames, as cameras and x264 at its faster presets
// write them: most of a seek's way from its key frame is frames nothing else refers to.
namespace {

struct LongGopClip
{
    const char *name;
    const char *file;
    QStringList codec;
};

void PrintTo(const LongGopClip &clip, std::ostream *os)
{
    *os << clip.name;
}

class LMFFMediaSeekSkipping : public testing::TestWithParam<LongGopClip>
{
};

// A picture's bytes (every plane, rows without their padding).
QByteArray pictureBytes(const AVFrame *frame)
{
    const auto format = AVPixelFormat(frame->format);
    const int size = av_image_get_buffer_size(format, frame->width, frame->height, 1);
    QByteArray bytes(size > 0 ? size : 0, Qt::Uninitialized);
    if (size > 0)
        av_image_copy_to_buffer(reinterpret_cast<uint8_t *>(bytes.data()), size, frame->data,
            frame->linesize, format, frame->width, frame->height, 1);
    return bytes;
}

} // namespace

// After a seek the decoder goes from the key frame to the time without the frames that
// end before it and that no other frame refers to: far fewer frames come out of it than
// lie on the way, and every picture from the time on is, byte for byte, the one a decoding
// from the start shows there. Also where the time falls on a B-frame, inside a frame, and
// at the clip's end (its last picture).
TEST_P(LMFFMediaSeekSkipping, seeksDecodeFewerFramesAndShowTheSamePictures)
{
    const LongGopClip &clip = GetParam();
    QStringList arguments { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "12", "-g",
        "300", "-keyint_min", "300", "-sc_threshold", "0", "-pix_fmt", "yuv420p" };
    arguments += clip.codec;
    const QString path = TestSupport::mediaFixture(clip.file, arguments);
    ASSERT_FALSE(path.isEmpty());
    constexpr int kFrames = 300;
    constexpr int64_t kFrame = 40000;

    // Every picture by its time, decoded from the start without a seek.
    std::map<int64_t, QByteArray> sequential;
    std::map<int64_t, AVPictureType> types;
    {
        auto media = openedMedia(path);
        ASSERT_TRUE(media->hasVideo());
        for (int i = 0; i < kFrames; ++i) {
            const AVFrame *frame = media->videoFrameAtTime(i * kFrame);
            ASSERT_NE(frame->data[0], nullptr) << i;
            const int64_t time = frameTime(media->videoStream(), frame) - media->start_time();
            sequential[time] = pictureBytes(frame);
            types[time] = frame->pict_type;
        }
    }
    ASSERT_EQ(sequential.size(), size_t(kFrames));
    int64_t onB = -1;
    for (const auto &[time, type] : types)
        if (time >= 7000000 && type == AV_PICTURE_TYPE_B) {
            onB = time;
            break;
        }
    ASSERT_GE(onB, 0) << "the clip has no B-frame after 7 s";

    const int64_t last = sequential.rbegin()->first;
    // One decoder thread, and frame threads, which take each packet's skip_frame with it.
    for (const int threads : { 1, 4 })
        for (const int64_t target : { onB, int64_t(9510000), int64_t(5000000), last + kFrame }) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << target);
            auto media = LMFFMedia::create();
            media->setSource(LMMediaSource::mediaWithPath(path));
            media->setVideoDecoderThreads(threads);
            media->open();
            const auto video = media->videoStream();
            ASSERT_EQ(video->codecContext()->thread_count, threads);
            media->seek(target);
            const AVFrame *frame = media->videoFrameAtTime(target);
            ASSERT_NE(frame->data[0], nullptr);
            const int64_t framesOnTheWay = std::min<int64_t>(target, last) / kFrame;
            if (target <= last) {
                EXPECT_LT(video->codecContext()->frame_number, framesOnTheWay * 7 / 10);
            }
            for (int k = 0; k < 25; ++k) {
                const int64_t time = target + k * kFrame;
                frame = media->videoFrameAtTime(time);
                ASSERT_NE(frame->data[0], nullptr) << k;
                const int64_t shown = frameTime(video, frame) - media->start_time();
                const int64_t expected = std::min(time / kFrame * kFrame, last);
                ASSERT_EQ(shown, expected) << k;
                ASSERT_EQ(pictureBytes(frame), sequential[shown]) << k;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Clips, LMFFMediaSeekSkipping,
    testing::Values(LongGopClip { "h264", "long-gop-h264.mp4",
                        { "-c:v", "libx264", "-preset", "veryfast", "-bf", "3" } },
        LongGopClip {
            "mpeg2", "long-gop-mpeg2.mkv", { "-c:v", "mpeg2video", "-bf", "2", "-q:v", "4" } }),
    [](const testing::TestParamInfo<LongGopClip> &row) { return std::string(row.param.name); });

TEST(LMFFMedia, textSubtitlesAtTimesAndAsEvents)
{
    auto media = openedMedia(MediaFixtures::matroskaChapters());
    ASSERT_TRUE(media->hasSubtitle());
    EXPECT_EQ(media->subtitleNames(), QStringList { QStringLiteral("French") });
    EXPECT_EQ(media->subtitleStringAtTime(1000000), QStringLiteral("Hello, world"));
    EXPECT_TRUE(media->subtitleStringAtTime(1800000).isEmpty());
    EXPECT_EQ(media->subtitleStringAtTime(2500000), QStringLiteral("Second line"));
    EXPECT_TRUE(media->subtitleAtTime(2500000).isNull()); // a text track has no bitmaps

    auto events = openedMedia(MediaFixtures::matroskaChapters(), std::set<int> { 2 });
    ASSERT_TRUE(events->hasSubtitle());
    ASSERT_FALSE(events->hasVideo());
    const auto first = events->readNextSubtitle();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->dialogString(), QStringLiteral("Hello, world"));
    const auto second = events->readNextSubtitle();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->dialogString(), QStringLiteral("Second line"));
    EXPECT_EQ(events->readNextSubtitle(), nullptr);
    EXPECT_TRUE(events->textsFromAVSubtitle(nullptr).isEmpty());
}

// A subtitle file on its own, read as a movie reads its external subtitle: sought to the
// start, then asked for later and later times. Going back means seeking to the start again.
TEST(LMFFMedia, aLoneSubtitleFileSoughtToTheStartShowsTheTextOfEachLaterTime)
{
    auto media = LMFFMedia::create();
    media->setSource(LMSubtitleSource::mediaWithPath(MediaFixtures::srtThreeEvents()));
    media->open();
    ASSERT_EQ(media->streams().size(), 1u);
    ASSERT_TRUE(media->hasSubtitle());
    ASSERT_FALSE(media->hasVideo());

    const struct
    {
        int64_t time;
        const char *text; // empty between events
    } times[] = {
        { 0, "" },
        { 800000, "Hello, world" },
        { 1499000, "Hello, world" },
        { 1800000, "" },
        { 2100000, "Second line" },
        { 4500000, "Third line" },
        { 6000000, "" },
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        media->seek(0);
        for (const auto &t : times) {
            SCOPED_TRACE(t.time);
            EXPECT_EQ(media->subtitleStringAtTime(t.time), QLatin1String(t.text));
        }
    }

    // Read as events from a fresh open, as the subtitle converter does.
    auto events = LMFFMedia::create();
    events->setSource(LMSubtitleSource::mediaWithPath(MediaFixtures::srtThreeEvents()));
    events->open();
    QStringList texts;
    while (const auto event = events->readNextSubtitle())
        texts << event->dialogString();
    EXPECT_EQ(texts,
        QStringList({ QStringLiteral("Hello, world"), QStringLiteral("Second line"),
            QStringLiteral("Third line") }));
}

// A subtitle stream of a media with video, cache off, cannot read: the calls must return.
TEST(LMFFMedia, subtitleReadsThatCannotProgressReturn)
{
    auto media = openedMedia(MediaFixtures::matroskaChapters());
    media->setDisableCacheVideo(true);
    const auto done = TestSupport::finishedWithin(std::chrono::seconds(20), [media] {
        media->subtitleStringAtTime(1000000);
        return media->readNextSubtitle();
    });
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(*done, nullptr);
}

namespace {

// Frames read with readSample from the start until the media gives only silence for a
// while, and the sum of squares of what came out.
std::pair<int64_t, double> readAllAudio(const std::shared_ptr<LMFFMedia> &media, int64_t limit)
{
    // A last request that cannot be filled completely is left silent, so keep it small.
    const int chunk = 441;
    std::vector<float> samples(2 * chunk);
    int64_t frames = 0, lastSound = 0;
    double energy = 0;
    while (frames < limit) {
        std::fill(samples.begin(), samples.end(), 0.0f);
        media->readSample(samples.data(), chunk);
        for (int i = 0; i < 2 * chunk; ++i) {
            energy += double(samples[i]) * samples[i];
            if (samples[i] != 0.0f)
                lastSound = frames + i / 2 + 1;
        }
        frames += chunk;
    }
    return { lastSound, energy };
}

} // namespace

TEST(LMFFMedia, oneSecondOf48kHzGivesAbout44100Frames)
{
    auto media = openedMedia(MediaFixtures::wav48k());
    ASSERT_TRUE(media->hasAudio());
    const auto [sounding, energy] = readAllAudio(media, 44100 * 2);
    EXPECT_NEAR(double(sounding), 44100.0, 450.0);
    EXPECT_GT(energy, 100.0);
}

TEST(LMFFMedia, readSampleAddsIntoTheBufferAndMixesStreams)
{
    const int n = 4410;
    // Each stream alone, in its own block.
    auto separate = openedMedia(MediaFixtures::twoAudioStreams());
    std::vector<float> blocks(2 * n * 2, 0.0f);
    separate->readSample(blocks.data(), 2, n);
    // Both added onto a buffer holding 1.0.
    auto mixed = openedMedia(MediaFixtures::twoAudioStreams());
    std::vector<float> mix(2 * n, 1.0f);
    mixed->readSample(mix.data(), n);
    double difference = 0, signal = 0;
    for (int i = 0; i < 2 * n; ++i) {
        difference = std::max(
            difference, double(std::fabs(mix[i] - (1.0f + blocks[i] + blocks[2 * n + i]))));
        signal += std::fabs(blocks[i]) + std::fabs(blocks[2 * n + i]);
    }
    EXPECT_LT(difference, 1e-5);
    EXPECT_GT(signal, 100.0);
    // The two blocks differ: 440 Hz and 880 Hz.
    EXPECT_NE(std::vector<float>(blocks.begin(), blocks.begin() + 2 * n),
        std::vector<float>(blocks.begin() + 2 * n, blocks.end()));

    // A media without audio leaves the buffer alone.
    auto none = openedMedia(MediaFixtures::mp4VideoAudio(), std::set<int> { 0 });
    std::vector<float> untouched(2 * n, 1.0f);
    none->readSample(untouched.data(), n);
    EXPECT_EQ(untouched, std::vector<float>(2 * n, 1.0f));
}

// A stream whose audio lies ahead of its sync position gives silence while the position
// still advances by every request.
TEST(LMFFMedia, audioAheadOfItsSyncPositionIsSilence)
{
    auto media = openedMedia(MediaFixtures::wav48k());
    const auto audio = media->audioStream();
    media->seek(0);
    audio->setAudio_sync_frame(-3 * 44100); // three seconds before the audio starts
    std::vector<float> samples(2 * 4410, 0.0f);
    for (int i = 0; i < 10; ++i) {
        media->readAudioStream(audio, samples.data(), 4410);
        EXPECT_EQ(samples, std::vector<float>(2 * 4410, 0.0f));
    }
    EXPECT_EQ(audio->audio_sync_frame(), -3 * 44100 + 10 * 4410);
}

TEST(LMFFMedia, theWavSourceReadsAsSilence)
{
    auto media = LMFFMedia::create();
    media->setSource(LMWavSource::mediaWithPath());
    media->open();
    ASSERT_TRUE(media->hasAudio());
    EXPECT_NEAR(double(media->duration()), 10800.0e6, 1e6);
    std::vector<float> samples(2 * 44100, 1.0f);
    std::fill(samples.begin(), samples.end(), 0.0f);
    media->readSample(samples.data(), 44100);
    EXPECT_EQ(samples, std::vector<float>(2 * 44100, 0.0f));
    EXPECT_EQ(media->audioStream()->audio_sync_frame(), 44100);
    // Seeking an hour in reads from there.
    media->seek(3600LL * 1000000);
    EXPECT_GE(media->last_pts(), 3600LL * 1000000);
}

TEST(LMFFMedia, streamCopyReadsRawPackets)
{
    auto media = openedMedia(MediaFixtures::mp4VideoAudio(), std::set<int> { 0 });
    media->setCopy_video_stream(true);
    media->setMovie_position(5000000);
    int packets = 0;
    int64_t previous = AV_NOPTS_VALUE;
    while (auto packet = media->readNextVideoPacket()) {
        ASSERT_TRUE(packet->isPacket());
        EXPECT_EQ(packet->pkt_display_time(), 5000000);
        EXPECT_EQ(packet->pkt_time_offset(), media->start_time());
        EXPECT_NE(packet->getPacket()->dts, previous);
        previous = packet->getPacket()->dts;
        if (++packets > 1000)
            break;
    }
    EXPECT_EQ(packets, 125);
    EXPECT_EQ(media->readNextAudioPacket(), nullptr);
}

TEST(LMFFMedia, thumbnailSeeksThereAndBack)
{
    auto media = openedMedia(MediaFixtures::mp4VideoAudio(), std::set<int> { 0 });
    int calls = 0;
    int64_t shown = -1;
    media->thumbnailAtTime(3000000, 1000000, [&](AVFrame *frame) {
        ++calls;
        shown = av_rescale_q(frame->pts, media->videoStream()->timebase(), kMicroseconds);
    });
    EXPECT_EQ(calls, 1);
    // The picture decoded when the seek's reading reached 3 s; with B-frames it lags the
    // packets read by the decoder's delay.
    EXPECT_LE(shown, 3000000);
    EXPECT_GT(shown, 3000000 - 200000);
    EXPECT_GE(media->last_pts(), 1000000);
    EXPECT_LT(media->last_pts(), 1500000);

    auto audioOnly = openedMedia(MediaFixtures::mp3());
    audioOnly->thumbnailAtTime(0, 0, [&](AVFrame *) { ++calls; });
    EXPECT_EQ(calls, 1);
}

// corvexa-probe against ffprobe on every fixture.
namespace {

QString probeProgram()
{
    return TestSupport::buildDir() + QStringLiteral("/tools/corvexa-probe/corvexa-probe");
}

QString ffprobeKind(const QString &type)
{
    if (type == QLatin1String("video") || type == QLatin1String("audio")
        || type == QLatin1String("subtitle"))
        return type;
    return QStringLiteral("other");
}

} // namespace

TEST(CorvexaProbe, agreesWithFfprobeOnEveryFixture)
{
    ASSERT_TRUE(QFileInfo(probeProgram()).isExecutable());
    for (const auto &fixture : MediaFixtures::all()) {
        SCOPED_TRACE(fixture.name);
        const QString path = fixture.make();
        const auto ours = TestSupport::runProgram(probeProgram(), { path }, {}, 60000);
        const auto theirs = TestSupport::runProgram(QStringLiteral("ffprobe"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                QStringLiteral("json"), QStringLiteral("-show_format"),
                QStringLiteral("-show_streams"), QStringLiteral("-show_chapters"), path });
        if (!fixture.opens) {
            EXPECT_EQ(ours.exitCode, 1);
            EXPECT_TRUE(ours.output.isEmpty());
            EXPECT_FALSE(ours.errors.isEmpty());
            EXPECT_NE(theirs.exitCode, 0);
            continue;
        }
        ASSERT_EQ(ours.exitCode, 0) << ours.errors.constData();
        ASSERT_EQ(theirs.exitCode, 0) << theirs.errors.constData();
        const QJsonObject engine = QJsonDocument::fromJson(ours.output).object();
        const QJsonObject reference = QJsonDocument::fromJson(theirs.output).object();
        ASSERT_FALSE(engine.isEmpty());

        const QJsonArray streams = engine[QStringLiteral("streams")].toArray();
        const QJsonArray referenceStreams = reference[QStringLiteral("streams")].toArray();
        ASSERT_EQ(streams.size(), referenceStreams.size());
        for (qsizetype i = 0; i < streams.size(); ++i) {
            const QJsonObject stream = streams[i].toObject();
            const QJsonObject other = referenceStreams[i].toObject();
            EXPECT_EQ(
                stream[QStringLiteral("index")].toInt(), other[QStringLiteral("index")].toInt());
            EXPECT_EQ(stream[QStringLiteral("kind")].toString(),
                ffprobeKind(other[QStringLiteral("codec_type")].toString()));
            EXPECT_EQ(stream[QStringLiteral("codec")].toString(),
                other[QStringLiteral("codec_name")].toString());
            if (stream[QStringLiteral("kind")] == QLatin1String("video")) {
                EXPECT_EQ(stream[QStringLiteral("width")].toInt(),
                    other[QStringLiteral("width")].toInt());
                EXPECT_EQ(stream[QStringLiteral("height")].toInt(),
                    other[QStringLiteral("height")].toInt());
            }
            if (stream[QStringLiteral("kind")] == QLatin1String("audio")) {
                EXPECT_EQ(stream[QStringLiteral("sample_rate")].toInt(),
                    other[QStringLiteral("sample_rate")].toString().toInt());
                EXPECT_EQ(stream[QStringLiteral("channels")].toInt(),
                    other[QStringLiteral("channels")].toInt());
            }
            const QJsonValue referenceDuration = other[QStringLiteral("duration")];
            if (referenceDuration.isString()
                && stream[QStringLiteral("duration_us")].toDouble() > 0) {
                EXPECT_NEAR(stream[QStringLiteral("duration_us")].toDouble() / 1e6,
                    referenceDuration.toString().toDouble(), 0.1);
            }
        }
        const QJsonObject format = reference[QStringLiteral("format")].toObject();
        if (format.contains(QStringLiteral("duration"))) {
            EXPECT_NEAR(engine[QStringLiteral("container_duration_us")].toDouble() / 1e6,
                format[QStringLiteral("duration")].toString().toDouble(), 0.1);
        }
        EXPECT_TRUE(format[QStringLiteral("format_name")].toString()
            == engine[QStringLiteral("format")].toString());
        EXPECT_EQ(engine[QStringLiteral("chapters")].toArray().size(),
            reference[QStringLiteral("chapters")].toArray().size());
        EXPECT_EQ(engine[QStringLiteral("drm")].toBool(),
            QString::fromUtf8(fixture.name) == QLatin1String("m4aDRM"));
    }
}

TEST(CorvexaProbe, refusesAMissingFileWithAMessage)
{
    const auto result
        = TestSupport::runProgram(probeProgram(), { QStringLiteral("/nonexistent/file.mkv") });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains("cannot open"));
    EXPECT_TRUE(result.output.isEmpty());
}

// Seeking audio-only files of the formats with their own workarounds: the audio read after
// the seek is the audio of that time.
TEST(LMFFMedia, audioSeeksLandAtTheTime)
{
    struct Case
    {
        const char *name;
        QString (*make)();
    };
    const Case cases[] = {
        { "mp3", MediaFixtures::mp3 },
        { "wma", MediaFixtures::wma },
        { "wavPack", MediaFixtures::wavPack },
        { "m4a", MediaFixtures::m4aCover },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto media = openedMedia(c.make());
        ASSERT_TRUE(media->hasAudio());
        const auto audio = media->audioStream();
        media->seek(1500000);
        if (media->source()->formatName() == QLatin1String("mp3")) {
            EXPECT_GT(audio->outputSamples(), 0);
        }
        EXPECT_GE(media->last_pts(), 1500000 + media->start_time());
        EXPECT_EQ(audio->audio_sync_frame(),
            av_rescale_q(
                1500000 + media->start_time(), kMicroseconds, audio->audioOutputTimebase()));
        std::vector<float> samples(2 * 4410, 0.0f);
        media->readSample(samples.data(), 4410);
        double energy = 0;
        for (float v : samples)
            energy += double(v) * v;
        EXPECT_GT(energy, 1.0);
        // The last frame handed to the resampler lies just after the seek position.
        const int64_t handed = av_rescale_q(audio->frame()->pts, audio->timebase(), kMicroseconds);
        EXPECT_GE(handed, 1500000 + media->start_time() - 100000);
        EXPECT_LT(handed, 1500000 + media->start_time() + 500000);
    }
}

// Medias opened and read on several threads at once: probing and decoder opening are
// serialised by the global lock, the rest runs in parallel.
TEST(LMFFMedia, mediasOpenAndDecodeOnSeveralThreads)
{
    const QString paths[]
        = { MediaFixtures::mp4VideoAudio(), MediaFixtures::mpegPS(), MediaFixtures::wma(),
              MediaFixtures::matroskaChapters(), MediaFixtures::mp3(), MediaFixtures::wavPack() };
    std::vector<std::future<int>> results;
    for (int round = 0; round < 2; ++round) {
        for (const QString &path : paths) {
            results.push_back(std::async(std::launch::async, [path] {
                int read = 0;
                for (const auto &media : LMMediaSource::mediaWithPath(path)->createMedias()) {
                    for (int i = 0; i < 40 && media->forwardNextPacket(); ++i)
                        ++read;
                    media->seek(500000);
                }
                return read;
            }));
        }
    }
    for (auto &result : results)
        EXPECT_GT(result.get(), 0);
}

namespace {

// Seconds of sound ffmpeg decodes from the file (48 kHz stereo, as 16-bit PCM).
double decodedSeconds(const QString &path)
{
    const QByteArray pcm = TestSupport::decodedPcm(path);
    return pcm.isEmpty() ? -1 : double(pcm.size()) / 4 / 48000;
}

} // namespace

TEST(LMFFMedia, musicLastsWhatItDecodesToWithoutTheEncodersDelayAndPadding)
{
    // An encoder frame: 1152 samples for MP3, 1024 for AAC, at 48 kHz.
    constexpr double kOneFrame = 1152.0 / 48000;
    for (const char *extension : { "wav", "mp3", "m4a" }) {
        const QString path = TestSupport::sineMusic(7, QString::fromLatin1(extension));
        ASSERT_FALSE(path.isEmpty()) << extension;
        const double decoded = decodedSeconds(path);
        ASSERT_GT(decoded, 6.9) << extension;
        auto media = openedMedia(path);
        ASSERT_TRUE(media->hasAudio()) << extension;
        EXPECT_NEAR(double(media->duration()) / AV_TIME_BASE, decoded, kOneFrame) << extension;
        // The sound fills that length (44.1 kHz out), all but the last read, which
        // readAllAudio leaves silent when it cannot be filled completely.
        const auto [sounding, energy] = readAllAudio(media, 44100 * 8);
        EXPECT_GE(double(sounding + 441) / 44100, double(media->duration()) / AV_TIME_BASE)
            << extension;
        EXPECT_GT(energy, 100.0) << extension;
    }
}

// The key frames the demuxer's index holds, on the media's own time: an MP4 with one every
// second lists them all; a file without video lists none.
TEST(LMFFMedia, videoKeyFrameTimesComeFromTheIndex)
{
    const QString path = TestSupport::mediaFixture("keys-25-3s.mp4",
        { "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-t", "3", "-c:v", "libx264",
            "-preset", "ultrafast", "-g", "25", "-keyint_min", "25", "-sc_threshold", "0",
            "-pix_fmt", "yuv420p" });
    ASSERT_FALSE(path.isEmpty());
    const std::vector<int64_t> times = openedMedia(path)->videoKeyFrameTimes();
    ASSERT_EQ(times.size(), 3u);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(double(times[i]), double(i) * 1e6, 1.0) << i;
    EXPECT_TRUE(openedMedia(MediaFixtures::mp3())->videoKeyFrameTimes().empty());
}
