#include <output/LMFFMovieStreamOutput.h>

#include "TestSupport.h"
#include "support/MediaFixtures.h"
#include <core/LMFFHolders.h>
#include <image/LMFFImage.h>
#include <output/LMFFMovieStream.h>
#include <source/LMMediaSource.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <vector>

using namespace TestSupport;

namespace {

QString outputFolder(const QString &name)
{
    return freshFolder("stream-output/" + name);
}

// Copies every stream of the file and all its packets, as a stream-copy caller does.
bool copyWholeFile(const QString &input, const QString &output)
{
    const auto source = LMMediaSource::mediaWithPath(input);
    source->open();
    AVFormatContext *context = source->formatContext();
    if (!context)
        return false;
    LMFFMovieStreamOutput writer;
    writer.setPath(output);
    std::vector<std::shared_ptr<LMFFMovieStream>> streams;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        streams.push_back(writer.copyOutputStream(context->streams[i]));
        if (!streams.back())
            return false;
    }
    if (!writer.startOutput())
        return false;
    LMFFPacketPtr packet(av_packet_alloc());
    while (av_read_frame(context, packet.get()) >= 0) {
        const auto image = LMFFImage::imageWithPacket(packet.get());
        image->setTime_base(context->streams[packet->stream_index]->time_base);
        image->setPkt_time_offset(source->start_time());
        writer.writeRawPacket(*image, *streams[size_t(packet->stream_index)]);
        av_packet_unref(packet.get());
    }
    return writer.stopOutput();
}

} // namespace

class LMFFMovieStreamOutputCopy : public ::testing::TestWithParam<const char *>
{
};

TEST_P(LMFFMovieStreamOutputCopy, copiesEveryStreamWithItsCodecAndDuration)
{
    const QString input = MediaFixtures::mp4VideoAudio();
    ASSERT_FALSE(input.isEmpty());
    const QString folder = outputFolder(GetParam());
    const QString output = folder + "/copy." + GetParam();
    ASSERT_TRUE(copyWholeFile(input, output));
    EXPECT_EQ(filesIn(folder), QStringList { "copy." + QString(GetParam()) });

    const QJsonObject probed = MediaFixtures::ffprobe(output);
    const QJsonObject video = TestSupport::streamOf(probed, "video");
    const QJsonObject audio = TestSupport::streamOf(probed, "audio");
    EXPECT_EQ(video["codec_name"].toString(), "mpeg4");
    EXPECT_EQ(video["width"].toInt(), 320);
    // The first picture is moved to 0, so the rate a container derives from the times may
    // be off a little.
    const QStringList rate = video["avg_frame_rate"].toString().split('/');
    ASSERT_EQ(rate.size(), 2);
    EXPECT_NEAR(rate[0].toDouble() / rate[1].toDouble(), 25.0, 0.3);
    EXPECT_EQ(audio["codec_name"].toString(), "aac");
    EXPECT_EQ(audio["sample_rate"].toString(), "48000");
    EXPECT_NEAR(probed["format"]["duration"].toString().toDouble(), 5.0, 0.05);
    // Every picture arrived.
    const QJsonObject frames
        = MediaFixtures::ffprobe(output, { "-count_packets", "-select_streams", "v" });
    EXPECT_EQ(TestSupport::streamOf(frames, "video")["nb_read_packets"].toString(), "125");
}

INSTANTIATE_TEST_SUITE_P(
    Containers, LMFFMovieStreamOutputCopy, ::testing::Values("mkv", "mp4", "mov"));

// A program stream stamps only some packets with a presentation time; containers that want
// one on every packet used to refuse the others, and their pictures were lost.
TEST(LMFFMovieStreamOutput, programStreamPacketsWithoutPresentationTimeAreKept)
{
    const QString input = MediaFixtures::mpegPS(); // 75 pictures, 3 s
    ASSERT_FALSE(input.isEmpty());
    for (const char *extension : { "mkv", "mp4", "mov" }) {
        SCOPED_TRACE(extension);
        const QString folder = outputFolder(QStringLiteral("ps-") + extension);
        const QString output = folder + "/copy." + extension;
        ASSERT_TRUE(copyWholeFile(input, output));
        const QJsonObject counted = MediaFixtures::ffprobe(output, { "-count_frames" });
        const QJsonObject video = TestSupport::streamOf(counted, "video");
        EXPECT_EQ(video["codec_name"].toString(), "mpeg2video");
        EXPECT_EQ(video["nb_read_frames"].toString(), "75");
        EXPECT_NEAR(counted["format"]["duration"].toString().toDouble(), 3.0, 0.15);
    }
}

// Packets the muxer cannot write (here: pictures of a stream with reordering that come
// without a presentation time, which Matroska refuses when they leave the interleaving
// queue) are lost one by one; the file is still finished, also when they are the last ones
// queued at the end.
TEST(LMFFMovieStreamOutput, aPacketTheMuxerRefusesIsLostNotTheFile)
{
    const QString input = MediaFixtures::mpegPS();
    ASSERT_FALSE(input.isEmpty());
    const auto source = LMMediaSource::mediaWithPath(input);
    source->open();
    AVFormatContext *context = source->formatContext();
    ASSERT_NE(context, nullptr);
    const int videoIndex = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(videoIndex, 0);
    AVStream *video = context->streams[videoIndex];

    const QString folder = outputFolder("refused-packets");
    const QString output = folder + "/copy.mkv";
    LMFFMovieStreamOutput writer;
    writer.setPath(output);
    const auto copy = writer.copyOutputStream(video);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(writer.startOutput());
    TestSupport::LogCapture log;
    LMFFPacketPtr packet(av_packet_alloc());
    int read = 0, spoilt = 0;
    int64_t lastDts = AV_NOPTS_VALUE;
    while (av_read_frame(context, packet.get()) >= 0) {
        if (packet->stream_index == videoIndex && packet->dts != AV_NOPTS_VALUE
            && packet->dts != lastDts) {
            lastDts = packet->dts;
            ++read;
            av_packet_rescale_ts(packet.get(), video->time_base, copy->stream()->time_base);
            // Some come so from the source; so do every tenth picture here, and the last two,
            // which are still queued at the end.
            if (read % 10 == 5 || read > 73)
                packet->pts = AV_NOPTS_VALUE;
            if (packet->pts == AV_NOPTS_VALUE)
                ++spoilt;
            EXPECT_TRUE(writer.writePacket(packet.get(), copy->stream()));
        }
        av_packet_unref(packet.get());
    }
    ASSERT_EQ(read, 75);
    EXPECT_TRUE(writer.stopOutput());
    EXPECT_EQ(filesIn(folder), QStringList { "copy.mkv" });
    EXPECT_TRUE(log.lines().join('\n').contains("was lost"));

    const QJsonObject counted = MediaFixtures::ffprobe(output, { "-count_packets" });
    EXPECT_EQ(TestSupport::streamOf(counted, "video")["nb_read_packets"].toString(),
        QString::number(read - spoilt));
}

// A file that cannot be written (here: a size limit stands in for a full disk) fails the
// whole output, and what was written is removed. Matroska keeps its clusters until the
// trailer; MP4 writes its packets as they come.
TEST(LMFFMovieStreamOutput, aWriteErrorFailsTheOutput)
{
    const QString input = MediaFixtures::mp4VideoAudio();
    ASSERT_FALSE(input.isEmpty());
    for (const QString name : { "copy.mkv", "copy.mp4" }) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = outputFolder("full-disk");
        const QString output = folder + "/" + name;
        ASSERT_TRUE(writeFile(output, "keep"));
        {
            const TestSupport::ScopedFileSizeLimit full(64 * 1024);
            EXPECT_FALSE(copyWholeFile(input, output));
        }
        EXPECT_EQ(readFile(output), QByteArray("keep"));
        EXPECT_EQ(filesIn(folder), QStringList { name });
        // The same copy without the limit is much larger than it.
        ASSERT_TRUE(copyWholeFile(input, output));
        EXPECT_GT(QFileInfo(output).size(), 2 * 64 * 1024);
    }
}

TEST(LMFFMovieStreamOutput, packetsAreRetimedPerStream)
{
    const QString input = MediaFixtures::mp4VideoAudio();
    ASSERT_FALSE(input.isEmpty());
    const auto source = LMMediaSource::mediaWithPath(input);
    source->open();
    AVFormatContext *context = source->formatContext();
    ASSERT_NE(context, nullptr);
    const QString output = outputFolder("retime") + "/retimed.mkv";
    const auto writer = LMFFMovieStreamOutput::outputWithPath(output);
    const auto video = writer->copyOutputStream(context->streams[0]);
    const auto audio = writer->copyOutputStream(context->streams[1]);
    ASSERT_TRUE(video && audio);
    EXPECT_TRUE(video->isVideo());
    EXPECT_FALSE(audio->isVideo());
    EXPECT_EQ(video->write_pts(), 0);
    ASSERT_TRUE(writer->startOutput());
    // The muxer has set the stream time bases now (1/1000 for Matroska).
    ASSERT_EQ(video->stream()->time_base.den, 1000);

    LMFFPacketPtr packet(av_packet_alloc());
    ASSERT_GE(av_read_frame(context, packet.get()), 0);
    const auto send = [&](LMFFMovieStream &stream, int64_t dtsMs, int64_t displayUs = 0) {
        packet->dts = packet->pts = dtsMs == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : dtsMs;
        const auto image = LMFFImage::imageWithPacket(packet.get());
        image->setTime_base(AVRational { 1, 1000 });
        image->setPkt_display_time(displayUs);
        writer->writeRawPacket(*image, stream);
        return stream.write_pts();
    };
    // The writer's first video packet starts at 0; later ones move forward by a tick at least.
    EXPECT_EQ(send(*video, 400), 0);
    EXPECT_EQ(send(*video, 500), 500);
    EXPECT_EQ(send(*video, 300), 501);
    // The image's offset moves a packet on the output timeline.
    EXPECT_EQ(send(*video, 500, 1000000), 1500);
    // Audio going back in time, or without a time, is dropped.
    EXPECT_EQ(send(*audio, 1000), 1000);
    EXPECT_EQ(send(*audio, 900), 1000);
    EXPECT_EQ(send(*audio, AV_NOPTS_VALUE), 1000);
    EXPECT_EQ(send(*audio, 1000), 1001);
    EXPECT_TRUE(writer->stopOutput());
    EXPECT_FALSE(writer->isMovieOpen());

    const QJsonObject probed = MediaFixtures::ffprobe(output, { "-show_packets" });
    QList<int> audioTimes;
    for (const QJsonValue &p : probed["packets"].toArray())
        if (p["codec_type"].toString() == "audio")
            audioTimes << p["dts"].toInt();
    EXPECT_EQ(audioTimes, (QList<int> { 1000, 1001 }));
}

TEST(LMFFMovieStreamOutput, failuresLeaveTheDestinationAlone)
{
    const QString input = MediaFixtures::mp4VideoAudio();
    ASSERT_FALSE(input.isEmpty());
    const auto source = LMMediaSource::mediaWithPath(input);
    source->open();
    ASSERT_TRUE(source->isOpen());
    AVStream *video = source->formatContext()->streams[0];

    // No muxer for the name: no container, no stream.
    LMFFMovieStreamOutput unknown;
    unknown.setPath(outputFolder("unknown") + "/copy.nosuchextension");
    EXPECT_EQ(unknown.copyOutputStream(video), nullptr);
    EXPECT_FALSE(unknown.isMovieOpen());
    EXPECT_FALSE(unknown.startOutput());

    // A folder that does not exist.
    LMFFMovieStreamOutput missing;
    missing.setPath(outputFolder("missing") + "/no/such/copy.mkv");
    ASSERT_NE(missing.copyOutputStream(video), nullptr);
    EXPECT_FALSE(missing.startOutput());

    // A header the muxer refuses (a WAV file holds no video): the old file stays, and
    // nothing else is left behind.
    const QString folder = outputFolder("refused");
    const QString wav = folder + "/copy.wav";
    ASSERT_TRUE(writeFile(wav, "keep"));
    {
        LMFFMovieStreamOutput refused;
        refused.setPath(wav);
        ASSERT_NE(refused.copyOutputStream(video), nullptr);
        EXPECT_FALSE(refused.startOutput());
        EXPECT_FALSE(refused.stopOutput());
    }
    EXPECT_EQ(readFile(wav), QByteArray("keep"));
    EXPECT_EQ(filesIn(folder), QStringList { "copy.wav" });

    // Abandoned after writing: the old file stays too.
    const QString mkv = folder + "/copy.mkv";
    ASSERT_TRUE(writeFile(mkv, "keep"));
    {
        LMFFMovieStreamOutput abandoned;
        abandoned.setPath(mkv);
        ASSERT_NE(abandoned.copyOutputStream(video), nullptr);
        ASSERT_TRUE(abandoned.startOutput());
        abandoned.abandonOutput();
        EXPECT_FALSE(abandoned.isMovieOpen());
    }
    EXPECT_EQ(readFile(mkv), QByteArray("keep"));
    EXPECT_EQ(filesIn(folder), (QStringList { "copy.mkv", "copy.wav" }));
}
