/*
 * Exercises joining streams of media files into one output file by real exports of short fixture
 * clips. The usual path is to insert tracks with a position in seconds, call exportToFile, then
 * read the result back with ffprobe and compare stream order, start times and durations. A second
 * theme is what a failed run leaves behind: a file holding "keep" is put at the destination first,
 * and the folder listing afterwards must show neither a changed file nor a stray one. A track
 * subclass counts packets and can cancel from inside the read, which makes the stopping point
 * repeatable. The last test needs no media and takes a track through the archiver and back.
 */
#include <convert/LMMovieComposition.h>

#include "TestSupport.h"
#include "support/MediaFixtures.h"
#include <convert/LMMovieCompositionTrack.h>

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

using namespace TestSupport;

namespace {

QString outputFolder(const QString &name)
{
    return freshFolder("composition/" + name);
}

// ffprobe writes times as JSON strings, so they go through text first. A missing or non-numeric
// field answers 0, so only a check against a non-zero value also proves that the field was there.
double number(const QJsonValue &value)
{
    return value.toString().toDouble();
}

// A track that counts the packets it reads, and cancels its composition (when it has one)
// once it has read a few.
class CancellingTrack : public LMMovieCompositionTrack
{
public:
    // Not owned. Set it back to null before using the track in a run that should finish.
    LMMovieComposition *composition = nullptr;
    int packets = 0;

    bool readFrame(AVPacket *packet) override
    {
        // Compares with == after counting, so the cancel fires once, on the fifth packet, and that
        // packet is still read and handed on. A later run cancels again only if packets was put
        // back to 0 first.
        if (++packets == 5 && composition)
            composition->cancel();
        return LMMovieCompositionTrack::readFrame(packet);
    }
};

} // namespace

TEST(LMMovieComposition, twoSegmentsJoinToTheSummedDuration)
{
    const QString input = MediaFixtures::mp4VideoAudio(); // 5 s, 25 fps
    ASSERT_FALSE(input.isEmpty());
    LMMovieComposition composition;
    const auto first = composition.insert(input, 0, 1);
    const auto second = composition.insert(input, 5, 1);
    ASSERT_EQ(composition.tracks().size(), 2u);
    EXPECT_EQ(first->track_index(), 0);
    EXPECT_TRUE(first->isVideo());
    EXPECT_EQ(composition.progress(), 0.0);

    const QString folder = outputFolder("join");
    const QString output = folder + "/joined.mkv";
    ASSERT_TRUE(composition.exportToFile(output));
    EXPECT_DOUBLE_EQ(composition.total_duration(), 10.0);
    // Even a finished export stays at or below 0.99, so progress reaching 1 cannot be used as the
    // sign of completion; the return value is.
    EXPECT_LE(composition.progress(), 0.99);
    EXPECT_GT(composition.progress(), 0.8);
    // map is the track's stream number in the output. It follows the order of insertion here and
    // is -1 for a track that has no output stream.
    EXPECT_EQ(first->map(), 0);
    EXPECT_EQ(second->map(), 1);
    // The exact listing also proves that no temporary file stays beside the result.
    EXPECT_EQ(filesIn(folder), QStringList { "joined.mkv" });

    const QJsonObject probed = MediaFixtures::ffprobe(output);
    const QJsonArray streams = probed["streams"].toArray();
    ASSERT_EQ(streams.size(), 2);
    EXPECT_EQ(streams[0]["codec_name"].toString(), "mpeg4");
    EXPECT_EQ(streams[1]["codec_name"].toString(), "mpeg4");
    // The second track is moved 5 s later; the whole lasts the sum, within a frame.
    EXPECT_NEAR(number(streams[0]["start_time"]), 0.0, 0.04);
    // 0.04 s is one picture at 25 fps.
    EXPECT_NEAR(number(streams[1]["start_time"]), 5.0, 0.04);
    EXPECT_NEAR(number(probed["format"]["duration"]), 10.0, 0.04);
}

TEST(LMMovieComposition, overlappingTracksOfEveryKindWithLanguages)
{
    const QString input = MediaFixtures::matroskaChapters(); // video, audio, subtitles; 3 s
    ASSERT_FALSE(input.isEmpty());
    // Gives one track for each stream in the file's order, which the fixed indexes below rely on.
    const auto tracks = LMMovieCompositionTrack::tracksWithPath(input);
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_TRUE(tracks[0]->isVideo());
    EXPECT_TRUE(tracks[1]->isAudio());
    EXPECT_TRUE(tracks[2]->isSubtitle());
    EXPECT_EQ(tracks[2]->codecID(), int(AV_CODEC_ID_SUBRIP));
    EXPECT_EQ(tracks[2]->track_index(), 2);
    EXPECT_NEAR(tracks[0]->duration(), 3.0, 0.05);
    EXPECT_TRUE(
        LMMovieCompositionTrack::tracksWithPath(outputFolder("none") + "/missing.mkv").empty());

    LMMovieComposition composition;
    // Only sound and subtitles are moved, so the video runs from 0 to 3 s and the other two end at
    // 4.5 s.
    tracks[1]->setPosition(1.5);
    tracks[1]->setLanguageCode("ger");
    tracks[2]->setPosition(1.5);
    for (const auto &track : tracks)
        composition.insertTrack(track);
    // A track of a stream the file does not have gets no output stream.
    const auto absent = LMMovieCompositionTrack::track();
    absent->setPath(input);
    // The file's streams are 0 to 2, so 7 matches none of them.
    absent->setTrack(7);
    composition.insertTrack(absent);

    const QString output = outputFolder("kinds") + "/kinds.mkv";
    ASSERT_TRUE(composition.exportToFile(output));
    // The latest end counts, 1.5 + 3 = 4.5 s, not the sum of the three lengths, which would be 9
    // s.
    EXPECT_NEAR(composition.total_duration(), 4.5, 0.05);
    EXPECT_EQ(absent->map(), -1);

    const QJsonObject probed = MediaFixtures::ffprobe(output, { "-show_packets" });
    const QJsonArray streams = probed["streams"].toArray();
    // Four tracks went in and three streams come out: the absent one is left out without failing
    // the export.
    ASSERT_EQ(streams.size(), 3);
    EXPECT_EQ(streams[1]["codec_name"].toString(), "mp2");
    EXPECT_EQ(streams[1]["tags"]["language"].toString(), "ger");
    EXPECT_EQ(streams[2]["codec_name"].toString(), "subrip");
    // Without a language code the stream carries none of its own.
    EXPECT_NE(streams[0]["tags"]["language"].toString(), "ger");
    EXPECT_NE(streams[2]["tags"]["language"].toString(), "fre");
    EXPECT_NEAR(number(streams[1]["start_time"]), 1.5, 0.04);
    // The subtitle events keep their lengths and move with their track.
    QList<double> starts, lengths;
    // Packets of the streams come interleaved, so the subtitle ones are picked out by their stream
    // number.
    for (const QJsonValue &packet : probed["packets"].toArray()) {
        if (packet["stream_index"].toInt() == 2) {
            starts << number(packet["pts_time"]);
            lengths << number(packet["duration_time"]);
        }
    }
    ASSERT_EQ(starts.size(), 2);
    // Less the 1.5 s shift, the events lie at 0.5 s and 2.0 s in the source.
    EXPECT_NEAR(starts[0], 2.0, 0.01);
    EXPECT_NEAR(starts[1], 3.5, 0.01);
    EXPECT_NEAR(lengths[0], 1.0, 0.01);
    EXPECT_NEAR(number(probed["format"]["duration"]), 4.5, 0.05);
}

// A program stream stamps only some packets with a presentation time. Matroska wants one on
// every packet: such packets used to be refused, and the ones still queued at the end made
// the whole export fail.
TEST(LMMovieComposition, programStreamTracksKeepEveryPictureInMatroska)
{
    const QString input = MediaFixtures::mpegPS(); // video and audio, 3 s, 75 pictures
    ASSERT_FALSE(input.isEmpty());
    LMMovieComposition composition;
    for (const double position : { 0.0, 3.0 }) {
        // The file is opened again for each position because tracks are shared objects: inserting
        // the same ones twice would leave both copies at the position set last.
        for (const auto &track : LMMovieCompositionTrack::tracksWithPath(input)) {
            track->setPosition(position);
            composition.insertTrack(track);
        }
    }
    ASSERT_EQ(composition.tracks().size(), 4u);
    const QString folder = outputFolder("program-stream");
    const QString output = folder + "/joined.mkv";
    ASSERT_TRUE(composition.exportToFile(output));
    EXPECT_EQ(filesIn(folder), QStringList { "joined.mkv" });

    // With this option ffprobe decodes the streams, so nb_read_frames counts pictures that really
    // came through rather than a number declared by the container.
    const QJsonObject probed = MediaFixtures::ffprobe(output, { "-count_frames" });
    const QJsonArray streams = probed["streams"].toArray();
    ASSERT_EQ(streams.size(), 4);
    int videos = 0;
    for (const QJsonValue &stream : streams) {
        if (stream["codec_type"].toString() != "video")
            continue;
        ++videos;
        SCOPED_TRACE(stream["index"].toInt());
        EXPECT_EQ(stream["codec_name"].toString(), "mpeg2video");
        EXPECT_EQ(stream["nb_read_frames"].toString(), "75");
    }
    EXPECT_EQ(videos, 2);
    // Two 3 s copies laid end to end, with some slack because sound and pictures need not end
    // together.
    EXPECT_NEAR(number(probed["format"]["duration"]), 6.0, 0.15);
}

TEST(LMMovieComposition, failedOrCancelledExportsKeepTheDestination)
{
    const QString input = MediaFixtures::mp4VideoAudio();
    ASSERT_FALSE(input.isEmpty());
    const QString folder = outputFolder("keep");
    const QString output = folder + "/kept.mkv";
    // The marker text lets the checks below tell an untouched destination from one that was
    // truncated or rewritten.
    ASSERT_TRUE(writeFile(output, "keep"));

    // Nothing to write: no track opens.
    LMMovieComposition empty;
    empty.insert(folder + "/missing.mp4", 0, 1);
    EXPECT_FALSE(empty.exportToFile(output));
    EXPECT_EQ(empty.tracks().front()->map(), -1);

    // No container for the name.
    LMMovieComposition unknown;
    unknown.insert(input, 0, 1);
    EXPECT_FALSE(unknown.exportToFile(folder + "/kept.nosuchextension"));

    // The container refuses the stream (WAV holds no video).
    const QString wav = folder + "/kept.wav";
    // This destination is filled as well, since the refusal comes from the container and not from
    // the name.
    ASSERT_TRUE(writeFile(wav, "keep"));
    LMMovieComposition refused;
    refused.insert(input, 0, 1);
    EXPECT_FALSE(refused.exportToFile(wav));
    EXPECT_EQ(readFile(wav), QByteArray("keep"));

    // Cancelled while writing.
    LMMovieComposition cancelled;
    const auto track = std::make_shared<CancellingTrack>();
    track->composition = &cancelled;
    track->setPath(input);
    cancelled.insertTrack(track);
    cancelled.cancel(); // an export starts afresh
    EXPECT_FALSE(cancelled.exportToFile(output));
    EXPECT_TRUE(cancelled.is_cancelled());
    // Five or more packets show that the cancel made before the export did not end it early. The
    // clip has 125 pictures, so fewer than 100 packets show that the later cancel stopped it on
    // the way.
    EXPECT_GE(track->packets, 5);
    EXPECT_LT(track->packets, 100);

    EXPECT_EQ(readFile(output), QByteArray("keep"));
    // Covers all the failures above at once: no partial file is left, and none was made for the
    // unknown extension.
    EXPECT_EQ(filesIn(folder), (QStringList { "kept.mkv", "kept.wav" }));

    // The same composition exports again, and a cancelled run with no file before leaves none.
    const QString fresh = folder + "/fresh.mkv";
    // Without this the count would go on from 5 or more, never equal 5 again, and the run would
    // not be cancelled.
    track->packets = 0;
    EXPECT_FALSE(cancelled.exportToFile(fresh));
    EXPECT_FALSE(QFileInfo::exists(fresh));
    // From here on the track only counts, so the composition that was cancelled twice can now run
    // to its end.
    track->composition = nullptr;
    EXPECT_TRUE(cancelled.exportToFile(fresh));
    const QJsonObject probed = MediaFixtures::ffprobe(fresh);
    EXPECT_NEAR(number(probed["format"]["duration"]), 5.0, 0.05);
}

// A file that cannot be written (a size limit stands in for a full disk) fails the export
// at once and leaves the destination as it was.
TEST(LMMovieComposition, aWriteErrorEndsTheExport)
{
    const QString input = MediaFixtures::mp4VideoAudio(); // 125 pictures
    ASSERT_FALSE(input.isEmpty());
    for (const char *name : { "joined.mkv", "joined.mp4" }) {
        SCOPED_TRACE(name);
        // Both passes use the same folder name. It has to come back empty, or the second listing
        // would still show the first pass's file.
        const QString folder = outputFolder("full-disk");
        const QString output = folder + "/" + name;
        ASSERT_TRUE(writeFile(output, "keep"));
        LMMovieComposition composition;
        std::vector<std::shared_ptr<CancellingTrack>> tracks;
        // Side by side, so that the interleaving writer lets their packets go at once: FFmpeg
        // buffers a few hundred kilobytes before it writes to the file.
        for (int i = 0; i < 8; ++i) {
            tracks.push_back(std::make_shared<CancellingTrack>());
            tracks.back()->setPath(input);
            composition.insertTrack(tracks.back());
        }
        // Adds up the packets of all eight tracks and sets each count to 0, so the next call
        // covers only the export that ran in between.
        const auto packets = [&] {
            int read = 0;
            for (const auto &track : tracks)
                read += std::exchange(track->packets, 0);
            return read;
        };
        {
            // The limit lasts only for this block; the second export below needs it gone.
            const ScopedFileSizeLimit full(64 * 1024);
            EXPECT_FALSE(composition.exportToFile(output));
        }
        const int readWhenFull = packets();
        EXPECT_EQ(readFile(output), QByteArray("keep"));
        EXPECT_EQ(filesIn(folder), QStringList { name });

        ASSERT_TRUE(composition.exportToFile(output));
        // 524,288 bytes, eight times the limit, so the limit did fall well inside the file and not
        // near its end.
        EXPECT_GT(QFileInfo(output).size(), 8 * 64 * 1024);
        const int readAll = packets();
        EXPECT_GE(readAll, 8 * 125);
        // A full run reads at least 8 x 125 = 1,000 packets. Staying under half of that shows that
        // the export gave up at the error instead of reading its inputs to the end.
        EXPECT_LT(readWhenFull, readAll / 2);
    }
}

TEST(LMMovieComposition, tracksPlacedWhereNoTimeReachesAreLeftOut)
{
    const QString input = MediaFixtures::mp4VideoAudio();
    ASSERT_FALSE(input.isEmpty());
    const QString folder = outputFolder("unreachable");
    // 1.0e18 is finite, but as microseconds it is 1.0e24, far above the 9.2e18 or so that a 64-bit
    // integer holds. Converting any of these four to an integer time without a check would be
    // undefined.
    for (const double position : { std::nan(""), HUGE_VAL, -HUGE_VAL, 1.0e18 }) {
        SCOPED_TRACE(position);
        LMMovieComposition alone;
        const auto track = alone.insert(input, position, 1);
        // With its only track left out there is nothing to write, so the export fails; the listing
        // after the loop shows that no alone.mkv was made.
        EXPECT_FALSE(alone.exportToFile(folder + "/alone.mkv"));
        EXPECT_EQ(track->map(), -1);

        LMMovieComposition mixed;
        mixed.insert(input, position, 1);
        const auto good = mixed.insert(input, 0, 1);
        const QString output = folder + "/mixed.mkv";
        ASSERT_TRUE(mixed.exportToFile(output));
        // The good track was inserted second yet gets stream 0: a track left out uses up no
        // number.
        EXPECT_EQ(good->map(), 0);
        EXPECT_EQ(MediaFixtures::ffprobe(output)["streams"].toArray().size(), 1);
    }
    EXPECT_EQ(filesIn(folder), QStringList { "mixed.mkv" });
}

TEST(LMMovieComposition, trackArchivesPathPositionAndRate)
{
    // A new track has no file, so the stream is null and the codec is 0, FFmpeg's value for none.
    const auto track = LMMovieCompositionTrack::track();
    EXPECT_EQ(track->position(), 0.0);
    EXPECT_EQ(track->rate(), 1.0);
    EXPECT_EQ(track->map(), -1);
    EXPECT_EQ(track->avstream(), nullptr);
    EXPECT_EQ(track->codecID(), 0);
    track->setPath("/some/folder/clip.mp4");
    track->setPosition(2.5);
    track->setRate(0.5);
    track->setLanguageCode("eng");

    QString error;
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::Value(track), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    const auto back = Platform::KeyedUnarchiver::unarchiveTopLevelObject(data, &error)
                          .toObject<LMMovieCompositionTrack>();
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->path(), "/some/folder/clip.mp4");
    // Unarchiving has to give the track a source again, not just the path text.
    EXPECT_NE(back->source(), nullptr);
    // 2.5 and 0.5 are exact in binary, so plain equality is fair here.
    EXPECT_EQ(back->position(), 2.5);
    EXPECT_EQ(back->rate(), 0.5);
    EXPECT_TRUE(back->languageCode().isEmpty()); // not archived
}
