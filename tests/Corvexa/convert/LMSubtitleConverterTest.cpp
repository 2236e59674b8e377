/*
 * Checks the conversion of a movie segment's subtitles to SRT, ASS or MP4 timed text. A helper
 * builds a segment from a video and a three-event subtitle file, and the converter writes the
 * events that lie in it, with times counted from the segment's start. The results are read back
 * with ffprobe and ffmpeg, or byte for byte. Failed and cancelled conversions must leave the
 * destination folder just as it was.
 */
#include <convert/LMSubtitleConverter.h>

#include "TestSupport.h"
#include "support/MediaFixtures.h"
#include <source/LMFFMedia.h>
#include <source/LMMediaSource.h>
#include <source/LMSubtitleSource.h>
#include <timeline/LMFFMovie.h>
#include <timeline/LMSegmentMovie.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

using namespace TestSupport;

namespace {

QString outputFolder(const QString &name)
{
    return freshFolder("subtitles/" + name);
}

// A segment of the video fixture with the three-event subtitle file as its movie's last
// media, from 1.0 s to 3.5 s: the first event lies before it, the third after it.
template <class Segment = LMSegmentMovie> std::shared_ptr<Segment> subtitledSegment()
{
    // A null return means a fixture could not be made or the movie could not be built, so callers
    // must assert the pointer before using it.
    const QString video = MediaFixtures::mp4VideoAudio();
    const QString srt = MediaFixtures::srtThreeEvents();
    if (video.isEmpty() || srt.isEmpty())
        return nullptr;
    LMFFMovie::initialize();
    LMSegmentMovie::MediaList medias = LMMediaSource::mediaWithPath(video)->createMedias();
    auto subtitles = LMFFMedia::create();
    // The source has to be in place before the media is opened, and the opened media joins the
    // list before the segment is built from it.
    subtitles->setSource(LMSubtitleSource::mediaWithPath(srt));
    subtitles->open();
    medias.push_back(subtitles);
    auto segment = LMSegmentMovie::movieWithMedias<Segment>(medias);
    if (segment) {
        // Both ends are in microseconds on the movie's own time line.
        segment->setStart(1000000);
        segment->setStop(3500000);
    }
    return segment;
}

// A segment that cancels its converter whenever its end is asked for.
class CancellingSegment : public LMSegmentMovie
{
public:
    // Null while the helper sets up the segment, so nothing is cancelled until a test fills it in.
    // The converter must outlive its use here.
    LMSubtitleConverter *converter = nullptr;

    // Hooking a call the converter makes itself puts the cancel inside the conversion without a
    // second thread or any timing. The true end is still returned, so the cancel alone makes the
    // run fail.
    int64_t stop() const override
    {
        if (converter)
            converter->cancel();
        return LMSegmentMovie::stop();
    }
};

struct Written
{
    // The negative defaults cannot pass for real times, so a file without events fails the time
    // checks too.
    double start = -1;
    double length = -1;
    int count = 0;
};

Written subtitlePackets(const QJsonObject &probed)
{
    Written written;
    // ffprobe's JSON gives sizes and times as strings, hence the detour through toString before
    // each number.
    for (const QJsonValue &packet : probed["packets"].toArray()) {
        // MP4 fills the time before an event with an empty sample (a zero text length).
        if (packet["codec_type"].toString() != "subtitle" || packet["size"].toString().toInt() <= 2)
            continue;
        // Only the first real event sets the times; later ones just raise the count.
        if (written.count++ == 0) {
            written.start = packet["pts_time"].toString().toDouble();
            written.length = packet["duration_time"].toString().toDouble();
        }
    }
    return written;
}

struct KindCase
{
    const char *name;
    const char *codec; // as ffprobe names it
};

// Each name serves as output file, folder and test name. The upper-case entry shows that the
// extension's case does not matter.
const KindCase kKinds[] = {
    { "events.srt", "subrip" },
    { "events.ass", "ass" },
    { "events.SSA", "ass" },
    { "events.mp4", "mov_text" },
};

} // namespace

TEST(LMSubtitleConverter, theExtensionPicksTheEncoder)
{
    EXPECT_EQ(LMSubtitleConverter::subtitleCodecForPath("/a/b.srt"), int(AV_CODEC_ID_SUBRIP));
    EXPECT_EQ(LMSubtitleConverter::subtitleCodecForPath("/a/b.ass"), int(AV_CODEC_ID_ASS));
    EXPECT_EQ(LMSubtitleConverter::subtitleCodecForPath("/a/b.SSA"), int(AV_CODEC_ID_ASS));
    // An extension that is not known falls back to the MP4 codec, so the choice of codec does not
    // reject a path; the .txt conversion further down fails for want of a container.
    EXPECT_EQ(LMSubtitleConverter::subtitleCodecForPath("/a/b.txt"), int(AV_CODEC_ID_MOV_TEXT));
    EXPECT_EQ(LMSubtitleConverter::subtitleCodecForPath("/a/b.mp4"), int(AV_CODEC_ID_MOV_TEXT));
}

class LMSubtitleConverterKind : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(LMSubtitleConverterKind, writesTheSegmentsEventsFromItsStart)
{
    const auto segment = subtitledSegment();
    ASSERT_TRUE(segment);
    const QString folder = outputFolder(QString(GetParam().name).replace('.', '-'));
    const QString path = folder + "/" + GetParam().name;
    LMSubtitleConverter converter;
    ASSERT_TRUE(converter.convertSubtitles({ segment }, path));
    // The exact listing also shows that no temporary file stays beside the result.
    EXPECT_EQ(filesIn(folder), QStringList { GetParam().name });
    // 3.5 s less 1.0 s is 2.5 s. The converting time is where the last written event starts, 2.0 -
    // 1.0 = 1.0 s, so progress ends at 1.0 / 2.5 = 0.4 and not at 1, even though the conversion
    // succeeded.
    EXPECT_EQ(converter.total_time(), 2500000);
    EXPECT_NEAR(converter.convertingTime(), 1.0, 0.001);
    EXPECT_NEAR(converter.progress(), 0.4, 0.001);

    // Only "Second line" (2.0-3.0 s) lies in the segment; it is written at 1.0-2.0 s.
    const QJsonObject probed = MediaFixtures::ffprobe(path, { "-show_packets" });
    EXPECT_EQ(TestSupport::streamOf(probed, "subtitle")["codec_name"].toString(), GetParam().codec);
    const Written written = subtitlePackets(probed);
    EXPECT_EQ(written.count, 1);
    EXPECT_NEAR(written.start, 1.0, 0.001);
    EXPECT_NEAR(written.length, 1.0, 0.001);
    // Turning each kind back into SRT lets one expected text serve for all four. The event is
    // numbered 1 although it is the second in the source.
    const ProgramResult text
        = runProgram("ffmpeg", { "-v", "error", "-i", path, "-f", "srt", "-" });
    EXPECT_EQ(text.output, QByteArray("1\n00:00:01,000 --> 00:00:02,000\nSecond line\n\n"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LMSubtitleConverterKind, ::testing::ValuesIn(kKinds),
    [](const ::testing::TestParamInfo<KindCase> &row) {
        // GoogleTest allows only letters, digits and underscores in these names, so the dot has to
        // go.
        return QString(row.param.name).replace('.', '_').toStdString();
    });

TEST(LMSubtitleConverter, theSrtFileKeepsItsTimesForASegmentFromZero)
{
    const auto segment = subtitledSegment();
    ASSERT_TRUE(segment);
    // This replaces the helper's range with one that covers all three events; the third ends
    // exactly at the segment's end and is kept whole.
    segment->setStart(0);
    segment->setStop(5000000);
    const QString path = outputFolder("whole") + "/whole.srt";
    LMSubtitleConverter converter;
    ASSERT_TRUE(converter.convertSubtitles({ segment }, path));
    EXPECT_EQ(readFile(path),
        QByteArray("1\n00:00:00,500 --> 00:00:01,500\nHello, world\n\n"
                   "2\n00:00:02,000 --> 00:00:03,000\nSecond line\n\n"
                   "3\n00:00:04,000 --> 00:00:05,000\nThird line\n\n"));
}

TEST(LMSubtitleConverter, anExistingDestinationSurvivesAFailedOrCancelledConversion)
{
    const QString folder = outputFolder("keep");
    const QString path = folder + "/events.srt";
    // The marker text would be lost if any of the failing calls below opened or replaced the file.
    ASSERT_TRUE(writeFile(path, "keep"));
    LMSubtitleConverter converter;

    // No subtitles in the movie.
    const QString mp3 = MediaFixtures::mp3();
    ASSERT_FALSE(mp3.isEmpty());
    const auto sound = LMSegmentMovie::movieWithPath(mp3);
    ASSERT_TRUE(sound);
    EXPECT_FALSE(converter.convertSubtitles({ sound }, path));
    EXPECT_FALSE(converter.convertSubtitles({}, path));

    // No container for the name.
    const auto segment = subtitledSegment();
    ASSERT_TRUE(segment);
    EXPECT_FALSE(converter.convertSubtitles({ segment }, folder + "/events.txt"));

    // Cancelled while writing.
    const auto cancelling = subtitledSegment<CancellingSegment>();
    ASSERT_TRUE(cancelling);
    // Set only now, after the segment is complete, so the first cancel falls within the
    // conversion.
    cancelling->converter = &converter;
    EXPECT_FALSE(converter.convertSubtitles({ cancelling }, path));
    EXPECT_TRUE(converter.is_cancelled());
    // With no older file at this path, the listing below shows whether a cancelled run leaves a
    // partial one.
    EXPECT_FALSE(converter.convertSubtitles({ cancelling }, folder + "/fresh.srt"));

    EXPECT_EQ(readFile(path), QByteArray("keep"));
    EXPECT_EQ(filesIn(folder), QStringList { "events.srt" });
}
