/*
 * Converts segments of movies into music files and checks the sound that arrives, both through
 * ffprobe's description and by decoding the file back to floats. Most tests feed a fake movie with
 * a constant level, so a sample's value tells whether its block was read, silenced or faded, and
 * the read count tells how far a run got. The format table runs one real clip through each
 * container with the converter's default settings. Other tests cover the frame count over joined
 * segments, destinations that must survive a failed or cancelled run, and the file output used
 * directly.
 */
#include <convert/LMMusicConverter.h>

#include "TestSupport.h"
#include "support/MediaFixtures.h"
#include <output/LMMusicFileOutput.h>
#include <timeline/LMFFMovie.h>
#include <timeline/LMSegmentMovie.h>
#include <timeline/PlayableMovie.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace TestSupport;

namespace {

QString outputFolder(const QString &name)
{
    return freshFolder("music/" + name);
}

// A movie standing in for a decoded one: a constant level on both channels, with reads
// that can be made to fail and a hook on every read.
class LevelMovie : public PlayableMovie
{
public:
    int64_t length = 1000000; // microseconds
    float level = 0.5f;
    // Counted from 0, and the failure lasts for all later reads; -1 means that none fails.
    int failFrom = -1; // reads from this one on fail
    std::function<void(int read)> onRead;
    // Includes reads that fail. It runs on across conversions, so a test that reuses the movie has
    // to reset it.
    int reads = 0;

    int64_t duration() const override { return length; }
    bool hasAudio() const override { return true; }
    bool readSample(float *samples, size_t size, int nb_stream, int frame) override
    {
        const int read = reads++;
        // Called before the failure checks, so the hook also sees reads that go on to fail.
        if (onRead)
            onRead(read);
        if (failFrom >= 0 && read >= failFrom)
            return false;
        // Counted in floats, not bytes, as the fill below shows.
        const size_t needed = requiredSampleLength(nb_stream, frame);
        if (size < needed)
            return false;
        std::fill(samples, samples + needed, level);
        return true;
    }
};

// Takes seconds and sets microseconds, so 0.5 becomes 500,000. Segments may share one movie, and
// then its read count is shared too.
std::shared_ptr<LMSegmentMovie> segmentOf(
    std::shared_ptr<PlayableMovie> movie, double start, double stop)
{
    auto segment = LMSegmentMovie::movieWithFFmovie(std::move(movie));
    segment->setStart(int64_t(start * 1e6));
    segment->setStop(int64_t(stop * 1e6));
    return segment;
}

// The left channel of a sound file, decoded by the ffmpeg program.
std::vector<float> leftChannel(const QString &path)
{
    // Asking for two channels makes the output interleaved pairs even for a mono file. No rate is
    // given, so an index into the result is a frame number at the file's own rate.
    const ProgramResult result
        = runProgram("ffmpeg", { "-v", "error", "-i", path, "-f", "f32le", "-ac", "2", "-" });
    std::vector<float> left;
    const auto *floats = reinterpret_cast<const float *>(result.output.constData());
    // The i + 1 test drops an incomplete pair at the end: of 5 floats, only those at 0 and 2 are
    // taken.
    for (qsizetype i = 0; i + 1 < result.output.size() / qsizetype(sizeof(float)); i += 2)
        left.push_back(floats[i]);
    return left;
}

// Covers from up to but not including to, cut at the end of the samples. An empty range answers 0,
// just like silence, so a test that expects silence has to check the length first.
float peak(const std::vector<float> &samples, size_t from, size_t to)
{
    float most = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        most = std::max(most, std::abs(samples[i]));
    return most;
}

struct FormatCase
{
    // Also names the folder, the file and the gtest case, so each row needs a different one made
    // of letters and digits only.
    const char *extension;
    const char *codec;
    // The encoder's frame: the writer fills up the last one with silence, and the encoder's
    // priming may add up to another one to what a container declares.
    int frameSize;
};

const FormatCase kFormats[] = {
    { "m4a", "aac", 1024 },
    { "m4r", "aac", 1024 },
    { "mp3", "mp3", 1152 },
    { "wav", "pcm_s16le", 1024 },
    { "aiff", "pcm_s16be", 1024 },
    { "flac", "flac", 4608 },
    { "ac3", "ac3", 1536 },
};

} // namespace

class LMMusicConverterFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(LMMusicConverterFormat, writesTheSegmentInTheDefaultFormat)
{
    const QString input = MediaFixtures::mp3(); // 3 s
    ASSERT_FALSE(input.isEmpty());
    const auto segment = LMSegmentMovie::movieWithPath(input);
    ASSERT_TRUE(segment);
    segment->setStart(500000);
    segment->setStop(2500000);
    const QString folder = outputFolder(GetParam().extension);
    const QString path = folder + "/music." + GetParam().extension;
    LMMusicConverter converter;
    // No format is set, so the codec is picked to suit the container, which is why the table names
    // one for each extension.
    ASSERT_TRUE(converter.convertAudios({ segment }, path));
    EXPECT_EQ(filesIn(folder), QStringList { QFileInfo(path).fileName() });
    EXPECT_EQ(converter.total_time(), 2000000);
    // Stops just short of 1 even after success, so completion is known from the return value.
    EXPECT_DOUBLE_EQ(converter.progress(), 0.999);
    EXPECT_NEAR(converter.convertingTime(), 2.0, 0.001);

    const QJsonObject probed = MediaFixtures::ffprobe(path);
    const QJsonObject audio = TestSupport::streamOf(probed, "audio");
    EXPECT_EQ(audio["codec_name"].toString(), GetParam().codec);
    EXPECT_EQ(audio["sample_rate"].toString(), "44100");
    EXPECT_EQ(audio["channels"].toInt(), 2);
    const double duration = probed["format"]["duration"].toString().toDouble();
    EXPECT_GE(duration, 2.0 - 0.01);
    // Allows two encoder frames: for aac 2 x 1,024 / 44,100 = 0.046 s, for flac 2 x 4,608 / 44,100
    // = 0.209 s.
    EXPECT_LE(duration, 2.0 + 2 * GetParam().frameSize / 44100.0 + 0.01);
    // The tone came through, not silence.
    const std::vector<float> left = leftChannel(path);
    // Frames 22,050 to 66,150 are 0.5 s to 1.5 s of the output, clear of priming at the start and
    // filling at the end.
    EXPECT_GT(peak(left, 22050, 66150), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Containers, LMMusicConverterFormat, ::testing::ValuesIn(kFormats),
    [](const ::testing::TestParamInfo<FormatCase> &row) { return row.param.extension; });

TEST(LMMusicConverter, defaultFormatAndProgress)
{
    const LMFFMovieFileOutputFormat format = LMMusicConverter::defaultFormat();
    EXPECT_EQ(format.audio_bitrate, 192000);
    EXPECT_EQ(format.sample_rate, 44100);
    // FFmpeg's channel mask for stereo: front left (1) plus front right (2).
    EXPECT_EQ(format.channel_layout, 3);
    // No codec is named, which leaves the choice to the container.
    EXPECT_EQ(format.audio_codec, 0);
    LMMusicConverter converter;
    EXPECT_EQ(converter.movieFormat().audio_bitrate, 192000);
    EXPECT_EQ(converter.progress(), 0.0);

    // Nothing to convert: no sound was written, so no file is made and the call fails.
    const QString path = outputFolder("empty") + "/empty.wav";
    EXPECT_FALSE(converter.convertAudios({}, path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(converter.total_time(), 0);
    // The total is 0 here, so a plain division would give NaN and fail this check.
    EXPECT_EQ(converter.progress(), 0.0);
}

TEST(LMMusicConverter, joinedSegmentsLastTheirSummedDuration)
{
    // Four half-second segments: 22,050 frames each, not a multiple of the 1,024-frame block.
    const auto movie = std::make_shared<LevelMovie>();
    movie->length = 3000000;
    LMMusicConverter::SegmentList segments;
    for (int i = 0; i < 4; ++i)
        segments.push_back(segmentOf(movie, 0.5 * i, 0.5 * (i + 1)));
    const QString path = outputFolder("join") + "/joined.wav";
    LMMusicConverter converter;
    ASSERT_TRUE(converter.convertAudios(segments, path));
    EXPECT_EQ(converter.total_time(), 2000000);
    EXPECT_NEAR(converter.convertingTime(), 2.0, 0.0001);

    // Only the encoder's last frame may be filled up (less than 1,024 frames).
    const QJsonObject audio = TestSupport::streamOf(MediaFixtures::ffprobe(path), "audio");
    // A WAV stream's time base is one sample, so duration_ts is the number of frames.
    const int frames = audio["duration_ts"].toInt();
    EXPECT_GE(frames, 88200);
    // Each segment is 21 blocks and 546 frames. Were every one filled up to 22 blocks, the file
    // would hold 4 x 22,528 = 90,112 frames and miss this bound of 89,224.
    EXPECT_LT(frames, 88200 + 1024);
    const std::vector<float> left = leftChannel(path);
    EXPECT_NEAR(peak(left, 0, 88200), 0.5f, 0.001f);
}

TEST(LMMusicConverter, aFailedReadWritesSilence)
{
    const auto movie = std::make_shared<LevelMovie>();
    // Reads 0 to 9 succeed, which makes 10 x 1,024 = 10,240 good frames.
    movie->failFrom = 10;
    const QString path = outputFolder("silence") + "/failed-reads.wav";
    LMMusicConverter converter;
    // A failed read does not fail the conversion: the time it stood for is kept as silence, so
    // later sound would not move forward.
    ASSERT_TRUE(converter.convertAudios({ segmentOf(movie, 0, 1) }, path));
    const std::vector<float> left = leftChannel(path);
    ASSERT_GE(left.size(), 44100u);
    EXPECT_NEAR(left[10 * 1024 - 1], 0.5f, 0.001f);
    // The blocks whose reads failed are silent, not the last good block again.
    EXPECT_EQ(peak(left, 10 * 1024, left.size()), 0.0f);
}

TEST(LMMusicConverter, trimAndFadesOfOneMovie)
{
    const auto movie = std::make_shared<LevelMovie>();
    movie->length = 2000000;
    const QString path = outputFolder("trim") + "/trimmed.wav";
    LMMusicConverter converter;
    // Takes the part from 0.5 s to 1.5 s, with a fade-in of 0.5 s, which is 22,050 frames.
    ASSERT_TRUE(converter.startConverterMusic(movie, 0.5f, 1.5f, 0.5f, 0.0f, path));
    EXPECT_EQ(converter.total_time(), 1000000);
    const std::vector<float> left = leftChannel(path);
    ASSERT_GE(left.size(), 44100u);
    // Rising over the first half second, full after it.
    EXPECT_LT(peak(left, 0, 1024), 0.05f);
    // Both windows lie inside the rise, so the later one must be louder. The check holds for any
    // rising curve, not just a straight one.
    EXPECT_LT(peak(left, 10000, 11024), peak(left, 20000, 21024));
    EXPECT_NEAR(peak(left, 30000, 40000), 0.5f, 0.01f);
}

TEST(LMMusicConverter, anExistingDestinationSurvivesAFailedOrCancelledConversion)
{
    const QString folder = outputFolder("keep");
    const QString path = folder + "/music.m4a";
    ASSERT_TRUE(writeFile(path, "keep"));
    const auto movie = std::make_shared<LevelMovie>();

    // No audio encoder for the codec asked for.
    LMMusicConverter refused;
    LMFFMovieFileOutputFormat format = LMMusicConverter::defaultFormat();
    // A video codec, so no audio encoder can be opened for it.
    format.audio_codec = AV_CODEC_ID_MPEG4;
    refused.setMovieFormat(format);
    EXPECT_FALSE(refused.convertAudios({ segmentOf(movie, 0, 1) }, path));
    // The refusal comes before any sound is read. The count is therefore still 0 when the next
    // conversion uses this movie.
    EXPECT_EQ(movie->reads, 0);

    // Cancelled while writing.
    LMMusicConverter cancelled;
    movie->onRead = [&](int read) {
        if (read == 3)
            cancelled.cancel();
    };
    EXPECT_FALSE(cancelled.convertAudios({ segmentOf(movie, 0, 1) }, path));
    EXPECT_TRUE(cancelled.is_cancelled());
    // The hook cancels during read 3, the fourth. That read still finishes, and no other one
    // follows.
    EXPECT_EQ(movie->reads, 4);
    // Four blocks are 4,096 of 44,100 frames, about 0.09 of the whole.
    EXPECT_LT(cancelled.progress(), 0.2);

    EXPECT_EQ(readFile(path), QByteArray("keep"));
    EXPECT_EQ(filesIn(folder), QStringList { "music.m4a" });

    // Without a file before, a cancelled conversion leaves none.
    movie->reads = 0;
    const QString fresh = folder + "/fresh.m4a";
    EXPECT_FALSE(cancelled.convertAudios({ segmentOf(movie, 0, 1) }, fresh));
    EXPECT_EQ(filesIn(folder), QStringList { "music.m4a" });
}

TEST(LMMusicFileOutput, writesTheChannelsAndRateAskedFor)
{
    // The three inner folders are not made here; the output has to create them.
    const QString folder = outputFolder("output") + "/made/on/demand";
    const QString path = folder + "/mono.wav";
    const auto output = LMMusicFileOutput::output(path, 1, 48000);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->outputPath(), path);
    // Callers hand in 44,100 Hz stereo whatever the file is to hold; the change to mono at 48,000
    // Hz happens inside the output.
    const LMFFAudioFormat input = output->audioInputFormat();
    EXPECT_EQ(input.sample_rate, 44100);
    EXPECT_EQ(input.channel_layout, 3);
    // One second of stereo: 44,100 frames of two floats.
    std::vector<float> samples(44100 * 2, 0.25f);
    output->writeAudioData(QByteArray(
        reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * sizeof(float))));
    EXPECT_FALSE(QFileInfo::exists(path)); // only once it is finished
    EXPECT_TRUE(output->close());
    // The first close finished the file, so a second one has nothing to do and answers false.
    EXPECT_FALSE(output->close());
    EXPECT_EQ(output->audioInputFormat().sample_rate, 0);

    const QJsonObject probed = MediaFixtures::ffprobe(path);
    const QJsonObject audio = TestSupport::streamOf(probed, "audio");
    EXPECT_EQ(audio["channels"].toInt(), 1);
    EXPECT_EQ(audio["sample_rate"].toString(), "48000");
    // Shows that the samples were resampled and not just relabelled: 44,100 frames played at
    // 48,000 Hz would last only 0.92 s.
    EXPECT_NEAR(probed["format"]["duration"].toString().toDouble(), 1.0, 0.05);
    EXPECT_EQ(filesIn(folder), QStringList { "mono.wav" });

    // An unknown extension gives a null output straight away and leaves nothing in the folder.
    EXPECT_FALSE(LMMusicFileOutput::output(folder + "/music.nosuchextension", 2, 44100));
    EXPECT_EQ(filesIn(folder), QStringList { "mono.wav" });
}
