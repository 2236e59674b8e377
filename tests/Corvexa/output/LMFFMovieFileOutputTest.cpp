/*
 * These tests drive the movie writer as a caller would and then judge the files it leaves behind.
 * A writer is given its path and formats first, then opens its streams, starts, takes pictures and
 * samples, and is stopped, abandoned or simply destroyed. What it made is read back from disk with
 * probe, ffmpeg, dvdauthor and lsdvd, while its counters (video_pts, audio_pts and the output
 * times) are read while it is still open. The helpers share one scratch folder, so tests that
 * reuse a name remove the old file or start from a fresh folder where an old one would mislead
 * them.
 */
#include <output/LMFFMovieFileOutput.h>

#include "TestSupport.h"
#include "support/MediaFixtures.h"
#include "support/NumberedFrames.h"
#include <convert/LMTitleEncoder.h>
#include <core/LMPixelFormat.h>
#include <graphics/GraphicsContext.h>
#include <image/LMDataImage.h>
#include <image/LMFFImage.h>
#include <image/LMFFImageColorspaceConverter.h>
#include <image/LMMovieImage.h>
#include <source/LMFFAudioResample.h>
#include <source/LMFFMedia.h>
#include <source/LMMediaSource.h>
#include <threads/RunBudget.h>
#include <timeline/LMFFMovie.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcessEnvironment>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace TestSupport;

namespace {

// One row of the DVD tests. The aspect goes into the format given to the writer, while the two
// strings are what probe must report for the finished file, in its own num:den spelling. The name
// ends up in file names and in the test's name, so it holds only letters, digits and underscores.
struct DvdCase
{
    const char *name;
    bool pal;
    float aspect;
    const char *sampleAspect;
    const char *displayAspect;
};

// The sample aspect is what stretches 720 stored pixels to the display shape: for NTSC 4:3, 720 x
// 8/9 = 640 and 640:480 is 4:3; for PAL 16:9, 720 x 64/45 = 1024 and 1024:576 is 16:9. A new row
// needs both strings worked out this way.
const DvdCase kDvdCases[] = {
    { "ntsc_4x3", false, 4.0f / 3.0f, "8:9", "4:3" },
    { "ntsc_16x9", false, 16.0f / 9.0f, "32:27", "16:9" },
    { "pal_4x3", true, 4.0f / 3.0f, "16:15", "4:3" },
    { "pal_16x9", true, 16.0f / 9.0f, "64:45", "16:9" },
};

// In bits per second. The same constant goes into the format and into the expectations, so a
// change here moves both together.
constexpr int kVideoBitrate = 6000000;

// Takes the format from the title encoder instead of building one here, so that the tests write
// with the settings real titles get.
LMFFMovieFileOutputFormat dvdFormat(bool pal, float aspect)
{
    return LMTitleEncoder::dvdFormat(pal, aspect, kVideoBitrate);
}

// Only the rate is set here; the rest stays at the default. The sample counts in the tests below,
// such as 1536 samples lasting 32 ms, hold at 48 kHz only.
LMFFAudioFormat input48k()
{
    LMFFAudioFormat format = lm_get_default_audio_format();
    format.sample_rate = 48000;
    return format;
}

// Creates the shared folder but no folder inside name, which the test with a missing folder relies
// on. A file of an earlier run may still be there, so a test that could mistake it for its own
// output has to remove it first.
QString scratchFile(const QString &name)
{
    QDir dir(scratchDir());
    dir.mkpath("movie-output");
    return dir.filePath("movie-output/" + name);
}

// The path and both formats have to be set before anything is opened, since opening reads them.
// The chain stops at the first step that fails, so a false result may leave a writer with some of
// its streams open.
bool openDvd(LMFFMovieFileOutput &writer, const QString &path, bool pal, float aspect)
{
    writer.setPath(path);
    writer.setMovieFormat(dvdFormat(pal, aspect));
    writer.setAudioInputFormat(input48k());
    return writer.openVideo() && writer.openAudio() && writer.startOutput();
}

// A moving white bar on blue; frames and a 440 Hz tone (or silence) interleaved per frame.
void writeClip(LMFFMovieFileOutput &writer, int frames, bool silent)
{
    // Taken back from the writer, so that the clip follows whatever rate the writer was given. A
    // frame lasts frameTime / framerate seconds: 1001/30000 for NTSC, 1/25 for PAL.
    const LMFFMovieFileOutputFormat format = writer.movieFormat();
    const double frameSeconds = double(format.frameTime) / format.framerate;
    int64_t samplesWritten = 0;
    for (int i = 0; i < frames; ++i) {
        QImage image(320, 240, QImage::Format_RGBA8888_Premultiplied);
        image.fill(QColor(20, 40, 160));
        QPainter painter(&image);
        painter.fillRect(QRect((i * 8) % 320, 0, 24, 240), Qt::white);
        // Painting has to end before the image is handed on, so that the picture is complete and
        // no painter still holds it.
        painter.end();
        writer.writeImage(LMBitmapImage::Picture(image));

        // The sample count comes from the running total, not from a rounded count per frame, so
        // that rounding never adds up. An NTSC frame lasts 1601.6 samples: the totals 1602, 3203
        // and 4805 give blocks of 1602, 1601 and 1602. A PAL frame is 1920 exactly.
        const int64_t target = std::llround((i + 1) * frameSeconds * 48000);
        const int count = int(target - samplesWritten);
        // Two interleaved channels, already zero, so a silent clip just skips the loop that fills
        // them. writeSample is given sample frames, not single floats, hence count and not the
        // vector's size.
        std::vector<float> samples(size_t(count) * 2);
        for (int s = 0; s < count && !silent; ++s) {
            // The phase counts from the start of the clip, not of the block, so the tone runs on
            // without a click at each frame border.
            const float v
                = 0.3f * float(std::sin(2 * M_PI * 440 * double(samplesWritten + s) / 48000));
            samples[2 * s] = v;
            samples[2 * s + 1] = v;
        }
        writer.writeSample(samples.data(), count);
        samplesWritten = target;
    }
}

} // namespace

// Holds no state of its own; it only carries the row to the tests. Both tests of this fixture run
// for every row of kDvdCases.
class LMFFMovieFileOutputDvd : public ::testing::TestWithParam<DvdCase>
{
};

// Writes one short title with sound and then checks it layer by layer: file mode, stream
// properties, GOP grid, stream lengths, coded rate and pack layout. Last, it puts the title
// through real authoring, where a stream that merely probes well could still be refused.
TEST_P(LMFFMovieFileOutputDvd, writesAProgramStreamThatDvdToolsAccept)
{
    const DvdCase c = GetParam();
    const QString path = scratchFile(QString("title_%1.dvd").arg(c.name));
    QFile::remove(path);
    // 75 NTSC frames last 2.5025 s and 63 PAL frames 2.52 s. Neither is a whole number of GOPs (4
    // x 18 + 3 and 4 x 15 + 3), so the title ends on a short GOP.
    const int frames = c.pal ? 63 : 75; // about 2.5 s
    {
        // With the mask fixed at 022, a file created with mode 0666 comes out as 0644, whatever
        // mask the tests were started under. The inner scope also ends the writer before the file
        // is examined.
        const ScopedUmask mask(022);
        LMFFMovieFileOutput writer;
        ASSERT_TRUE(openDvd(writer, path, c.pal, c.aspect));
        writeClip(writer, frames, false);
        ASSERT_TRUE(writer.stopOutput());
        EXPECT_FALSE(writer.isMovieOpen());
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(fileMode(path), 0644); // like any new file, readable by the authoring tools

    const QJsonObject probed
        = probe({ "-show_streams", "-show_entries", "stream_side_data", path });
    const QJsonObject video = streamOf(probed, "video");
    EXPECT_EQ(video["codec_name"].toString(), "mpeg2video");
    EXPECT_EQ(video["pix_fmt"].toString(), "yuv420p");
    EXPECT_EQ(video["width"].toInt(), 720);
    EXPECT_EQ(video["height"].toInt(), c.pal ? 576 : 480);
    // Probe gives widths, heights and channel counts as JSON numbers, but rates and durations as
    // strings. QJsonValue does not convert between them: toInt() on a string gives 0, so each
    // field has to be read in its own type.
    EXPECT_EQ(video["r_frame_rate"].toString(), c.pal ? "25/1" : "30000/1001");
    EXPECT_EQ(video["sample_aspect_ratio"].toString(), c.sampleAspect);
    EXPECT_EQ(video["display_aspect_ratio"].toString(), c.displayAspect);
    // Without this flag, a stream that carries no side data would pass, since the loop would have
    // nothing to check.
    bool sawCpb = false;
    for (const QJsonValue &side : video["side_data_list"].toArray()) {
        if (side["side_data_type"].toString() != "CPB properties")
            continue;
        sawCpb = true;
        EXPECT_EQ(side["max_bitrate"].toInt(), kVideoBitrate);
        EXPECT_EQ(side["buffer_size"].toInt(), 1835008);
    }
    EXPECT_TRUE(sawCpb) << "no CPB properties on the video stream";

    const QJsonObject audio = streamOf(probed, "audio");
    EXPECT_EQ(audio["codec_name"].toString(), "ac3");
    EXPECT_EQ(audio["sample_rate"].toString(), "48000");
    EXPECT_EQ(audio["channels"].toInt(), 2);
    EXPECT_EQ(audio["bit_rate"].toString(), "448000");

    // Key frames exactly every GOP.
    const int gop = c.pal ? 15 : 18;
    const QJsonObject shown
        = probe({ "-select_streams", "v", "-show_entries", "frame=pict_type", path });
    const QJsonArray pictures = shown["frames"].toArray();
    EXPECT_EQ(pictures.size(), frames);
    for (int i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i]["pict_type"].toString() == "I", i % gop == 0) << "frame " << i;

    // Durations of the two streams agree within one frame.
    const double frameSeconds = c.pal ? 1.0 / 25 : 1001.0 / 30000;
    EXPECT_NEAR(video["duration"].toString().toDouble(), audio["duration"].toString().toDouble(),
        frameSeconds);

    // Constant rate: the coded pictures add up to the bit rate (stuffed where the pictures
    // are simple), not just the rate the sequence header announces.
    EXPECT_EQ(video["bit_rate"].toString(), QString::number(kVideoBitrate));
    // Packet sizes are bytes, so the sum is taken in bits and divided by the clip's length. 75
    // NTSC frames at 6,000,000 bit/s should come to about 15,015,000 bits, and 5% either way is
    // allowed.
    const QJsonObject packets
        = probe({ "-select_streams", "v", "-show_entries", "packet=size", path });
    double bits = 0;
    for (const QJsonValue &packet : packets["packets"].toArray())
        bits += 8 * packet["size"].toString().toDouble();
    EXPECT_NEAR(bits / (frames * frameSeconds), kVideoBitrate, kVideoBitrate * 0.05);

    // Whole 2048-byte packs, each with a pack header of mux rate 25,200 (x 50 bytes/s).
    const QByteArray bytes = readFile(path);
    ASSERT_GT(bytes.size(), 0);
    EXPECT_EQ(bytes.size() % 2048, 0);
    // Only the first 13 bytes of a pack are looked at, and the bound of 14 keeps those reads
    // inside the data. The checks are fatal, because after one misplaced pack all the later ones
    // would fail too.
    for (qsizetype at = 0; at + 14 <= bytes.size(); at += 2048) {
        const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData() + at);
        ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA) << "pack at " << at;
        // The mux rate is 22 bits wide: all of bytes 10 and 11, then the upper six bits of byte
        // 12, whose last two are marker bits. 25,200 is stored as 01 89 C3: 1 x 16384 + 137 x 64 +
        // 48.
        const int muxRate = (p[10] << 14) | (p[11] << 6) | (p[12] >> 2);
        ASSERT_EQ(muxRate, 25200) << "pack at " << at;
    }

    // dvdauthor takes it into a VIDEO_TS; lsdvd reads the title back.
    const QString disc = scratchFile(QString("disc_%1").arg(c.name));
    // The disc folder of an earlier run goes first, so that what lsdvd lists can only have been
    // authored by this run.
    QDir(disc).removeRecursively();
    const QString xml = scratchFile(QString("disc_%1.xml").arg(c.name));
    ASSERT_TRUE(writeFile(xml,
        QString("<dvdauthor dest=\"%1\"><vmgm/><titleset><titles><video format=\"%2\" "
                "aspect=\"%3\"/><pgc><vob file=\"%4\"/></pgc></titles></titleset>"
                "</dvdauthor>")
            .arg(disc, c.pal ? "pal" : "ntsc", c.displayAspect, path)
            .toUtf8()));
    // dvdauthor takes its default video format from this variable, and the empty vmgm element in
    // the XML names none. The value stays set in the test process afterwards, so each row sets its
    // own before it runs the tool.
    qputenv("VIDEO_FORMAT", c.pal ? "PAL" : "NTSC");
    const ProgramResult authored = runProgram("dvdauthor", { "-x", xml });
    ASSERT_EQ(authored.exitCode, 0) << authored.errors.constData();
    EXPECT_FALSE(authored.errors.contains("ERR:")) << authored.errors.constData();
    const ProgramResult listed = runProgram("lsdvd", { "-v", disc });
    ASSERT_EQ(listed.exitCode, 0) << listed.errors.constData();
    const QString listing = QString::fromUtf8(listed.output);
    EXPECT_TRUE(listing.contains("Title: 01")) << qPrintable(listing);
    EXPECT_TRUE(listing.contains("Audio streams: 01")) << qPrintable(listing);
    EXPECT_TRUE(listing.contains(c.pal ? "Format: PAL" : "Format: NTSC")) << qPrintable(listing);
    // lsdvd writes the aspect with a slash, so 4:3 is looked for as 4/3.
    EXPECT_TRUE(listing.contains(
        QString("Aspect ratio: %1").arg(QString(c.displayAspect).replace(':', '/'))))
        << qPrintable(listing);
}

// The row's name becomes the last part of the test's name, where GoogleTest takes only letters,
// digits and underscores; a space or a colon in it would be rejected.
INSTANTIATE_TEST_SUITE_P(Formats, LMFFMovieFileOutputDvd, ::testing::ValuesIn(kDvdCases),
    [](const ::testing::TestParamInfo<DvdCase> &row) { return std::string(row.param.name); });

// Pictures whose whole content changes at each cut (colour and pattern), with a bar
// moving within each shot.
void writeClipWithCuts(LMFFMovieFileOutput &writer, int frames, const std::vector<int> &cuts)
{
    const QColor colours[] = { QColor(20, 40, 160), QColor(230, 200, 30), QColor(10, 120, 40),
        QColor(240, 240, 240), QColor(160, 20, 60) };
    for (int i = 0; i < frames; ++i) {
        // The shot number is the count of cuts at or before this frame, so cuts has to be sorted.
        // With cuts at 15, 30, 47 and 61, frame 14 is in shot 0, frame 15 in shot 1 and frame 47
        // in shot 3.
        const int shot = int(std::upper_bound(cuts.begin(), cuts.end(), i) - cuts.begin());
        QImage image(320, 240, QImage::Format_RGBA8888_Premultiplied);
        image.fill(colours[shot % std::size(colours)]);
        QPainter painter(&image);
        // The squares are 8, 16 or 32 pixels wide in turn, so that a cut changes the pattern as
        // well as the colours. Every second row starts one cell further in, which makes a
        // checkerboard. Its colour is two places on from the fill in a list of five, so the two
        // never match.
        const int cell = 8 << (shot % 3);
        for (int y = 0; y < 240; y += cell)
            for (int x = (y / cell % 2) * cell; x < 320; x += 2 * cell)
                painter.fillRect(QRect(x, y, cell, cell), colours[(shot + 2) % std::size(colours)]);
        painter.fillRect(QRect((i * 8) % 320, 0, 24, 240), Qt::black);
        painter.end();
        writer.writeImage(LMBitmapImage::Picture(image));
    }
}

// A DVD title keeps the GOP grid the chapter points are placed on: after a picture cut the
// encoder starts no GOP of its own, and every GOP is closed, so a chapter may start there.
TEST_P(LMFFMovieFileOutputDvd, cutsLeaveTheGopGridAndEveryGopIsClosed)
{
    const DvdCase c = GetParam();
    const QString path = scratchFile(QString("cuts_%1.dvd").arg(c.name));
    const int gop = c.pal ? 15 : 18;
    const int frames = 5 * gop;
    const std::vector<int> cuts { 15, 30, 47, 61 };
    {
        LMFFMovieFileOutput writer;
        ASSERT_TRUE(openDvd(writer, path, c.pal, c.aspect));
        writeClipWithCuts(writer, frames, cuts);
        ASSERT_TRUE(writer.stopOutput());
    }
    const QJsonArray pictures
        = probe({ "-select_streams", "v", "-show_entries", "frame=pict_type", path })["frames"]
              .toArray();
    ASSERT_EQ(pictures.size(), frames);
    for (int i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i]["pict_type"].toString() == "I", i % gop == 0) << "frame " << i;

    // The GOP headers of the video elementary stream: closed_gop is the bit after the
    // 25-bit time code.
    const ProgramResult video = runProgram("ffmpeg",
        { "-v", "error", "-i", path, "-map", "0:v", "-c", "copy", "-f", "mpeg2video", "-" });
    // The stream was copied out of its packs first, because in the title itself a pack or packet
    // header can fall in the middle of a GOP header and the byte search below would go wrong.
    ASSERT_EQ(video.exitCode, 0) << video.errors.constData();
    // The length is given because the bytes begin with zeros, at which a plain C string would end.
    const QByteArray gopStart("\x00\x00\x01\xB8", 4);
    int headers = 0;
    // After the four start code bytes, the time code fills bytes 4 to 6 and the top bit of byte 7,
    // which leaves closed_gop at 0x40 of byte 7. The size check keeps that byte inside the data
    // when a start code stands at the very end.
    for (qsizetype at = video.output.indexOf(gopStart); at >= 0 && at + 8 <= video.output.size();
         at = video.output.indexOf(gopStart, at + 4)) {
        ++headers;
        EXPECT_TRUE(uint8_t(video.output[at + 7]) & 0x40) << "GOP " << headers << " is open";
    }
    EXPECT_EQ(headers, frames / gop);
}

// One clip written in one standard. Clip and standard are chosen apart, so that a row can make the
// writer repeat or skip source frames as well as pass them straight through.
struct FrameOrderCase
{
    const char *name;
    const char *clip; // of NumberedFrames::clips()
    bool pal;
};

class LMFFMovieFileOutputFrameOrder : public ::testing::TestWithParam<FrameOrderCase>
{
};

// Played through a movie and written as a DVD title, every output frame shows the source
// frame whose span holds its time: at the same rate frame i shows frame i, not the one
// before, and a title ends on its own last frames. Read back by decoding the title.
TEST_P(LMFFMovieFileOutputFrameOrder, eachOutputFrameShowsTheSourceFrameOfItsTime)
{
    const FrameOrderCase c = GetParam();
    const NumberedFrames::Clip &clip = NumberedFrames::clip(c.clip);
    const QString input = NumberedFrames::make(clip);
    ASSERT_FALSE(input.isEmpty());
    const QString output = scratchFile(QString("order_%1.dvd").arg(c.name));
    QFile::remove(output);
    // Runs the whole command and not a writer alone, since a picture can also slip by one frame in
    // decoding or in the movie's timing.
    const ProgramResult run = runProgram(buildDir() + "/tools/corvexa-encode/corvexa-encode",
        { input, output, c.pal ? "--pal" : "--ntsc" }, {}, 120000);
    ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
    const std::vector<int> shown = NumberedFrames::numbersInFile(output);

    // Output frame j starts at j x outDen / outNum s; the source frame then is the whole
    // part of that time x rateNum / rateDen, the last one after the source ends.
    const int64_t outNum = c.pal ? 25 : 30000, outDen = c.pal ? 1 : 1001;
    // Everything is multiplied before the one division, so only the final result is rounded down.
    // A source of 50 frames at 25 a second would give 50 x 30000 / (1001 x 25) = 59.94, so 59 NTSC
    // frames.
    const int64_t expectedFrames = clip.frames * outNum * clip.rateDen / (outDen * clip.rateNum);
    // The title is as long as the movie says. FFmpeg estimates an MPEG-PS file's duration
    // from the last times it finds, which its last pictures lack: up to 3 frames short.
    EXPECT_LE(int64_t(shown.size()), expectedFrames + 2);
    EXPECT_GE(int64_t(shown.size()), expectedFrames - 3);
    // Built to the length that was read back, so that this comparison is about which pictures are
    // shown; the length has its own limits above. A 25 frame source in an NTSC title gives 0, 0,
    // 1, 2, 3, 4, 5, 5: frame 7 starts at 0.2336 s, still within source frame 5. In the other
    // direction, frames are skipped instead.
    std::vector<int> expected;
    for (int64_t j = 0; j < int64_t(shown.size()); ++j)
        expected.push_back(int(std::min<int64_t>(
            j * outDen * clip.rateNum / (outNum * clip.rateDen), clip.frames - 1)));
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Clips, LMFFMovieFileOutputFrameOrder,
    ::testing::Values(FrameOrderCase { "ntsc_from_2997", "mp4_ntsc", false },
        FrameOrderCase { "ntsc_from_2997_ps", "mpg_ntsc", false },
        FrameOrderCase { "pal_from_25", "mp4_pal", true },
        FrameOrderCase { "pal_from_25_ps", "mpg_pal", true },
        FrameOrderCase { "pal_from_2997", "mp4_ntsc", true },
        FrameOrderCase { "ntsc_from_25", "mp4_pal", false }),
    [](const ::testing::TestParamInfo<FrameOrderCase> &row) {
        return std::string(row.param.name);
    });

// Silence comes in two forms: samples that are all zero, and a sound stream that was opened but
// never given a sample. Both titles must still carry an AC-3 stream.
TEST(LMFFMovieFileOutput, silentInputStillGivesTheAc3Stream)
{
    const QString path = scratchFile("silent.dvd");
    LMFFMovieFileOutput writer;
    ASSERT_TRUE(openDvd(writer, path, false, 4.0f / 3.0f));
    writeClip(writer, 18, true);
    ASSERT_TRUE(writer.stopOutput());
    // ...and so does a title that was given no samples at all.
    const QString quiet = scratchFile("nosound.dvd");
    LMFFMovieFileOutput mute;
    ASSERT_TRUE(openDvd(mute, quiet, false, 4.0f / 3.0f));
    for (int i = 0; i < 18; ++i)
        mute.writeImage(nullptr);
    ASSERT_TRUE(mute.stopOutput());
    const QJsonObject muted = streamOf(probe({ "-show_streams", quiet }), "audio");
    EXPECT_EQ(muted["codec_name"].toString(), "ac3");
    const QJsonObject audio = streamOf(probe({ "-show_streams", path }), "audio");
    EXPECT_EQ(audio["codec_name"].toString(), "ac3");
    EXPECT_EQ(audio["channels"].toInt(), 2);
    EXPECT_EQ(audio["sample_rate"].toString(), "48000");
}

// The writer holds samples back until a whole encoder frame is there. 1000 samples give no packet
// and all wait in the resampler; 600 more make 1600, of which 1536 are encoded and 64 go on
// waiting. audio_pts counts only encoded samples, so the output time is 1536 / 48000 s = 32,000
// microseconds.
TEST(LMFFMovieFileOutput, ac3TakesWholeEncoderFrames)
{
    LMFFMovieFileOutput writer;
    ASSERT_TRUE(openDvd(writer, scratchFile("framing.dvd"), false, 4.0f / 3.0f));
    ASSERT_EQ(writer.audioCodec()->frame_size, 1536);
    std::vector<float> samples(2 * 1600, 0.1f);
    writer.writeSample(samples.data(), 1000);
    EXPECT_EQ(writer.audio_pts(), 0);
    EXPECT_EQ(writer.resample()->outputSamples(), 1000);
    writer.writeSample(samples.data(), 600);
    EXPECT_EQ(writer.audio_pts(), 1536);
    EXPECT_EQ(writer.resample()->outputSamples(), 64);
    EXPECT_EQ(writer.audio_output_time(), 32000);
    EXPECT_TRUE(writer.stopOutput());
}

// 2000 samples are one encoder frame and 464 over. Stopping has to fill those up to a second
// frame, which takes audio_pts from 1536 to 3072; dropping them would cut the end of the sound, so
// the decoded tone is measured as well as the packet count.
TEST(LMFFMovieFileOutput, stopPadsTheLastPartialAudioFrameWithSilence)
{
    const QString path = scratchFile("remainder.dvd");
    LMFFMovieFileOutput writer;
    ASSERT_TRUE(openDvd(writer, path, false, 4.0f / 3.0f));
    writer.writeImage(nullptr);
    // A 1 kHz tone: one frame of 1536 samples and 464 left over.
    std::vector<float> samples(2 * 2000);
    for (int i = 0; i < 2000; ++i)
        samples[2 * i] = samples[2 * i + 1] = 0.5f * float(std::sin(2 * M_PI * 1000 * i / 48000));
    writer.writeSample(samples.data(), 2000);
    EXPECT_EQ(writer.audio_pts(), 1536);
    ASSERT_TRUE(writer.stopOutput());
    EXPECT_EQ(writer.audio_pts(), 3072);
    const QJsonObject packets
        = probe({ "-select_streams", "a", "-show_entries", "packet=pts", path });
    EXPECT_EQ(packets["packets"].toArray().size(), 2);

    // The left-over samples are in the second frame, silence after them.
    const ProgramResult decoded = runProgram(
        "ffmpeg", { "-v", "error", "-i", path, "-map", "0:a", "-ac", "1", "-f", "f32le", "-" });
    ASSERT_EQ(decoded.exitCode, 0) << decoded.errors.constData();
    const auto *pcm = reinterpret_cast<const float *>(decoded.output.constData());
    const int count = int(decoded.output.size() / sizeof(float));
    ASSERT_GE(count, 3072);
    // The loudness of the samples from from up to, but not including, to; the range must not be
    // empty. It reads pcm without a check, which is why count was asserted to be at least 3072. A
    // sine of amplitude 0.5 measures about 0.35, so 0.2 clearly means tone and 0.02 silence.
    auto rms = [&](int from, int to) {
        double sum = 0;
        for (int i = from; i < to; ++i)
            sum += double(pcm[i]) * pcm[i];
        return std::sqrt(sum / (to - from));
    };
    // Decoded, the tone starts 256 samples late (the encoder's delay): 256 to 2256, so
    // from 1792 on it comes from the second frame.
    EXPECT_LT(rms(0, 200), 0.02);
    EXPECT_GT(rms(1850, 2200), 0.2);
    EXPECT_LT(rms(2400, 3072), 0.02);
}

// A bare nullptr and an empty shared pointer must each count as one frame: two PAL frames are 2/25
// s, or 80,000 microseconds. The decoded picture is then checked to be really black, not just
// present.
TEST(LMFFMovieFileOutput, writeImageWithNothingWritesOneBlackFrame)
{
    const QString path = scratchFile("black.dvd");
    {
        LMFFMovieFileOutput writer;
        ASSERT_TRUE(openDvd(writer, path, true, 4.0f / 3.0f));
        writer.writeImage(nullptr);
        writer.writeImage(std::shared_ptr<LMFFImage>());
        EXPECT_EQ(writer.video_pts(), 2);
        EXPECT_EQ(writer.video_output_time(), 80000);
        ASSERT_TRUE(writer.stopOutput());
    }
    const QJsonObject frames
        = probe({ "-select_streams", "v", "-show_entries", "frame=pict_type", path });
    EXPECT_EQ(frames["frames"].toArray().size(), 2);
    // Luma of the decoded picture: black is 16 in limited range.
    const ProgramResult gray = runProgram("ffmpeg",
        { "-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-" });
    ASSERT_EQ(gray.exitCode, 0) << gray.errors.constData();
    ASSERT_EQ(gray.output.size(), 720 * 576);
    // The cast matters: where char is signed, a bright value such as 200 would be negative and
    // pass the limit. A little above 16 is allowed for coding error, and the check is fatal so
    // that a wrong picture is reported once and not for each of its 414,720 pixels.
    for (char luma : gray.output)
        ASSERT_LE(uint8_t(luma), 20);
}

TEST(LMFFMovieFileOutput, matroskaWithoutCodecGetsH264Main)
{
    // FFmpeg can be built without this encoder, and then the choice tested here cannot be made.
    if (!avcodec_find_encoder_by_name("libx264"))
        GTEST_SKIP() << "no libx264";
    const QString path = scratchFile("default.mkv");
    // Size, rate and bit rate are filled in but no codec is named, so the choice is left to the
    // writer.
    LMFFMovieFileOutputFormat format;
    format.width = 320;
    format.height = 240;
    format.framerate = 25;
    format.frameTime = 1;
    format.video_bitrate = 1000000;
    LMFFMovieFileOutput writer;
    writer.setPath(path);
    writer.setMovieFormat(format);
    ASSERT_TRUE(writer.openVideo());
    ASSERT_TRUE(writer.openAudio());
    ASSERT_TRUE(writer.startOutput());
    writeClip(writer, 25, false);
    ASSERT_TRUE(writer.stopOutput());
    const QJsonObject video = streamOf(probe({ "-show_streams", path }), "video");
    EXPECT_EQ(video["codec_name"].toString(), "h264");
    EXPECT_EQ(video["profile"].toString(), "Main");
}

TEST(LMFFMovieFileOutput, destroyedWithoutStopStillFinishesTheFile)
{
    const QString path = scratchFile("unstopped.dvd");
    QFile::remove(path);
    {
        // The end of this scope is what is tested: the writer is destroyed with no stopOutput, so
        // its destructor must drain the encoder and finish the file. Only abandonOutput throws the
        // output away.
        LMFFMovieFileOutput writer;
        ASSERT_TRUE(openDvd(writer, path, false, 16.0f / 9.0f));
        writeClip(writer, 30, false);
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    const QJsonObject frames
        = probe({ "-select_streams", "v", "-show_entries", "frame=pict_type", path });
    EXPECT_EQ(frames["frames"].toArray().size(), 30); // drained, not cut off
    EXPECT_EQ(QFileInfo(path).size() % 2048, 0);
}

// The writer works in a second file beside the target and puts it in place only when the output is
// finished. Three endings are tried in one folder: a normal stop, an abandoned run and a header
// that cannot be written. Hidden files are listed as well, so that a working file left behind
// cannot go unnoticed.
TEST(LMFFMovieFileOutput, existingFileIsReplacedOnlyByAFinishedOne)
{
    const QString folder = scratchFile("replace");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + "/title.dvd";
    ASSERT_TRUE(writeFile(path, "old"));
    {
        LMFFMovieFileOutput writer;
        ASSERT_TRUE(openDvd(writer, path, false, 4.0f / 3.0f));
        writeClip(writer, 10, false);
        EXPECT_EQ(readFile(path), QByteArray("old")); // untouched while writing
        ASSERT_TRUE(writer.stopOutput());
    }
    EXPECT_NE(readFile(path), QByteArray("old"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "title.dvd" });

    // An abandoned run (a cancel) leaves the finished file as it was.
    const QByteArray finished = readFile(path);
    {
        LMFFMovieFileOutput writer;
        ASSERT_TRUE(openDvd(writer, path, false, 4.0f / 3.0f));
        writeClip(writer, 5, false);
        // The finished title and the working file of the run in progress.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
        writer.abandonOutput();
        EXPECT_FALSE(writer.isMovieOpen());
        // After abandoning there is nothing left to finish, so a stop reports failure and must not
        // bring the output back.
        EXPECT_FALSE(writer.stopOutput());
    }
    EXPECT_EQ(readFile(path), finished);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "title.dvd" });

    // A header the muxer refuses: the old file stays, and nothing else is left behind.
    const QString mp4 = folder + "/movie.mp4";
    ASSERT_TRUE(writeFile(mp4, "keep"));
    // A video stream with no codec at all. The writer accepts it for copying, and the refusal
    // comes only when startOutput has the header written, which is the moment under test.
    AVCodecParameters *parameters = avcodec_parameters_alloc();
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_NONE;
    parameters->width = 16;
    parameters->height = 16;
    // Made by hand and owned by no format context. The parameters belong to this test, which frees
    // them once the writer is gone.
    AVStream source {};
    source.codecpar = parameters;
    source.time_base = AVRational { 1, 25 };
    {
        LMFFMovieFileOutput writer;
        writer.setPath(mp4);
        ASSERT_TRUE(writer.copyOutputStream(&source));
        EXPECT_FALSE(writer.startOutput());
    }
    avcodec_parameters_free(&parameters);
    EXPECT_EQ(readFile(mp4), QByteArray("keep"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        (QStringList { "movie.mp4", "title.dvd" }));
}

// Two ways to fail before any picture is written: an extension that no muxer answers to, and a
// folder that does not exist. scratchFile makes only its own folder, so the one in the second path
// is truly missing, and the writer must not create it.
TEST(LMFFMovieFileOutput, noMuxerOrFolderMeansNothingOpens)
{
    LMFFMovieFileOutput unknown;
    unknown.setPath(scratchFile("clip.nosuchextension"));
    EXPECT_FALSE(unknown.openVideo());
    EXPECT_FALSE(unknown.isMovieOpen());
    EXPECT_FALSE(unknown.startOutput());

    LMFFMovieFileOutput missing;
    const QString path = scratchFile("no/such/folder/title.dvd");
    ASSERT_TRUE(openDvd(missing, path, false, 4.0f / 3.0f) == false);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Linux lists each thread of a process as a folder under /proc/self/task. The count takes in every
// thread of the test program, so it means something only beside a count taken earlier.
int processThreads()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// A writer whose pictures are encoded elsewhere (a title in pieces) opens its video encoder
// on the threads it is given: one starts none of the encoder's own, and it still encodes the
// same stream; without a count the encoder takes its own threads.
TEST(LMFFMovieFileOutput, theVideoEncoderTakesTheThreadsItIsGiven)
{
    // Counted before the first writer exists. The same number serves both writers, as the first
    // must add no thread to it even while its encoder is open.
    const int before = processThreads();
    LMFFMovieFileOutput single;
    single.setVideoEncoderThreads(1);
    const QString path = scratchFile("one-encoder-thread.dvd");
    ASSERT_TRUE(openDvd(single, path, false, 4.0f / 3.0f));
    EXPECT_EQ(single.videoCodec()->thread_count, 1);
    EXPECT_EQ(processThreads(), before);

    LMFFMovieFileOutput own;
    ASSERT_TRUE(openDvd(own, scratchFile("own-encoder-threads.dvd"), false, 4.0f / 3.0f));
    // With a single core the encoder may rightly settle for one thread, so the larger counts are
    // asked for only where there are more.
    if (Platform::RunBudget::usableCores() > 1) {
        EXPECT_GT(own.videoCodec()->thread_count, 1);
        EXPECT_GT(processThreads(), before);
    }
    EXPECT_EQ(own.videoCodec()->width, single.videoCodec()->width);
    EXPECT_EQ(own.videoCodec()->bit_rate, single.videoCodec()->bit_rate);
    // It was opened only for its settings and has no pictures, so it is dropped and not stopped.
    own.abandonOutput();

    writeClip(single, 20, false);
    ASSERT_TRUE(single.stopOutput());
    const QJsonObject video = streamOf(probe({ "-show_streams", path }), "video");
    EXPECT_EQ(video["codec_name"].toString(), "mpeg2video");
    EXPECT_EQ(video["width"].toInt(), 720);
}

// The command's options have to reach the file: --bitrate counts kilobits, so 5000 must come out
// as 5,000,000 bits per second. Both streams must also last as long as the 5 s source.
TEST(LMFFMovieFileOutput, encodeCommandWritesADvdTitleFromAMovie)
{
    const QString input = MediaFixtures::mp4VideoAudio();
    ASSERT_FALSE(input.isEmpty());
    const QString output = scratchFile("encoded.dvd");
    QFile::remove(output);
    const ProgramResult run = runProgram(buildDir() + "/tools/corvexa-encode/corvexa-encode",
        { input, output, "--pal", "--16:9", "--bitrate", "5000" }, {}, 120000);
    ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
    const QJsonObject probed = probe({ "-show_streams", output });
    const QJsonObject video = streamOf(probed, "video");
    EXPECT_EQ(video["codec_name"].toString(), "mpeg2video");
    EXPECT_EQ(video["height"].toInt(), 576);
    EXPECT_EQ(video["display_aspect_ratio"].toString(), "16:9");
    EXPECT_EQ(video["bit_rate"].toString(), "5000000");
    const QJsonObject audio = streamOf(probed, "audio");
    EXPECT_EQ(audio["codec_name"].toString(), "ac3");
    EXPECT_NEAR(video["duration"].toString().toDouble(), 5.0, 0.1);
    EXPECT_NEAR(audio["duration"].toString().toDouble(), 5.0, 0.1);

    // Callers can tell the two failures apart by the exit code: 2 when the arguments are
    // incomplete, here with no output path, and 1 when the work itself fails, here on an input
    // that does not exist.
    EXPECT_EQ(
        runProgram(buildDir() + "/tools/corvexa-encode/corvexa-encode", { input }).exitCode, 2);
    EXPECT_EQ(runProgram(buildDir() + "/tools/corvexa-encode/corvexa-encode",
                  { scratchFile("missing.mp4"), output })
                  .exitCode,
        1);
}

// Inputs that give nothing to write (an empty FLAC file, a WAV file and an MPEG program
// stream cut after 100 bytes) once gave a 0-byte .dvd and exit code 0. Now the command says
// so, exits 1 and leaves no file.
TEST(LMFFMovieFileOutput, encodeCommandRefusesInputsThatGiveNothingToWrite)
{
    const char *const inputs[] = {
        "F11-encode-empty-0B.flac",
        "F11-encode-wav-truncated-100B.wav",
        "F11-encode-mpegps-truncated-100B.mpg",
    };
    for (const char *name : inputs) {
        SCOPED_TRACE(name);
        // The title is aimed at the folder that holds the copy of the input. The listing at the
        // end must then show the copy alone, and an empty title or a forgotten working file would
        // appear as a second name.
        const QString input = TestSupport::badInputCopy(QLatin1String(name));
        ASSERT_FALSE(input.isEmpty());
        const QString folder = QFileInfo(input).absolutePath();
        const TestSupport::ProgramCost run = TestSupport::costOfProgram(
            buildDir() + "/tools/corvexa-encode/corvexa-encode", { input, folder + "/title.dvd" });
        EXPECT_TRUE(run.exited) << run.errors.constData();
        EXPECT_EQ(run.exitCode, 1) << run.errors.constData();
        EXPECT_TRUE(run.errors.contains("corvexa-encode: ")) << run.errors.constData();
        // Having nothing to write must also be found out quickly and without much memory, so the
        // time and the peak are held to limits shared with other tests.
        EXPECT_LT(run.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(run.peakBytes, TestSupport::kHostileInputBytes);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
            QStringList { QLatin1String(name) });
    }
}

// A writer that took no video or audio packet fails, says why, removes its file and leaves
// a file already at the path alone.
TEST(LMFFMovieFileOutput, aWriterThatWroteNoPacketsFails)
{
    const struct
    {
        const char *name;
        const char *file;
        bool video, audio, subtitle;
    } cases[] = {
        { "DVD title", "title.dvd", true, true, false },
        { "video only", "video.mkv", true, false, false },
        { "sound only", "sound.wav", false, true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = freshFolder(QStringLiteral("no-packets"));
        const QString path = folder + "/" + c.file;
        ASSERT_TRUE(writeFile(path, "old"));
        LMFFMovieFileOutput writer;
        writer.setPath(path);
        LMFFMovieFileOutputFormat format = dvdFormat(false, 4.0f / 3.0f);
        // The DVD codecs do not suit these two files, so each gets a codec its container takes:
        // FFV1 in Matroska and 16-bit PCM in WAV.
        if (!QString(c.file).endsWith(".dvd")) {
            format.video_codec = AV_CODEC_ID_FFV1;
            format.audio_codec = AV_CODEC_ID_PCM_S16LE;
        }
        writer.setMovieFormat(format);
        writer.setAudioInputFormat(input48k());
        // Opens a stream only if the row asks for it: when the flag is false the left side is
        // already true and the open call is skipped.
        ASSERT_TRUE(!c.video || writer.openVideo());
        ASSERT_TRUE(!c.audio || writer.openAudio());
        ASSERT_TRUE(writer.startOutput());
        // Capturing begins after the start, so the lines checked below come from the stop alone.
        LogCapture log("corvexa");
        EXPECT_FALSE(writer.stopOutput());
        EXPECT_TRUE(log.lines().join('\n').contains("no video or audio packets were written"))
            << qPrintable(log.lines().join('\n'));
        EXPECT_EQ(writer.videoPacketsWritten() + writer.audioPacketsWritten(), 0);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { c.file });
        EXPECT_EQ(readFile(path), QByteArray("old"));
    }

    // One black frame is enough to be a movie.
    const QString folder = freshFolder(QStringLiteral("one-frame"));
    LMFFMovieFileOutput writer;
    ASSERT_TRUE(openDvd(writer, folder + "/title.dvd", false, 4.0f / 3.0f));
    writer.writeImage(nullptr);
    EXPECT_TRUE(writer.stopOutput());
    EXPECT_GT(writer.videoPacketsWritten(), 0);
    EXPECT_GT(QFileInfo(folder + "/title.dvd").size(), 0);
}

// A full disk shows at once, so that a caller can stop instead of encoding on for nothing;
// the file is then not finished and nothing is left behind.
TEST(LMFFMovieFileOutput, aFailedWriteIsReportedWhileWriting)
{
    const QString folder = freshFolder(QStringLiteral("full-disk"));
    LMFFMovieFileOutput writer;
    ASSERT_TRUE(openDvd(writer, folder + "/title.dvd", false, 4.0f / 3.0f));
    EXPECT_FALSE(writer.hasWriteError());
    {
        // A cap on file size stands in for the full disk: past 256 KiB, writes fail. One round of
        // 30 frames at 6,000,000 bit/s is already about 750 kB, so the error should come early,
        // and 20 rounds only keep the loop from running for ever. The cap is lifted before the
        // writer is stopped, yet the earlier error must still count.
        const ScopedFileSizeLimit full(256 * 1024);
        for (int i = 0; i < 20 && !writer.hasWriteError(); ++i)
            writeClip(writer, 30, false);
    }
    EXPECT_TRUE(writer.hasWriteError());
    EXPECT_FALSE(writer.stopOutput());
    EXPECT_FALSE(writer.hasWriteError()); // closed
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Follows video_pts through each way of giving a picture. A duration of 2002 makes two frames, a
// context without a duration one, 3003 three and a null picture one: 2, 3, 6, 7. The file must
// then hold seven pictures, as a long picture is coded again for each frame and not stored once
// with a longer time.
TEST(LMFFMovieFileOutput, longPicturesAreRepeatedFramesOnADvd)
{
    const QString path = scratchFile("durations.dvd");
    LMFFMovieFileOutput writer;
    ASSERT_TRUE(openDvd(writer, path, false, 4.0f / 3.0f));
    // Durations count 1/framerate seconds: 1001 is one NTSC frame.
    LMDataImage data;
    data.setWidth(64);
    data.setHeight(48);
    data.setBytes_per_row(64 * 4);
    data.setFormat(28); // RGBA
    data.setData(QByteArray(64 * 48 * 4, char(0x80)));
    data.setDuration(2002);
    writer.writeLMDataImage(data);
    EXPECT_EQ(writer.video_pts(), 2);
    const std::shared_ptr<Platform::GraphicsContext> context = writer.createCGContext();
    ASSERT_TRUE(context);
    // Drawing is ended before the context is written. Writing does not use the context up, so the
    // same one is given twice.
    context->end();
    writer.writeCGContext(*context);
    EXPECT_EQ(writer.video_pts(), 3);
    writer.writeCGContext(*context, 3003);
    EXPECT_EQ(writer.video_pts(), 6);
    writer.writeImage(nullptr);
    EXPECT_EQ(writer.video_pts(), 7);
    EXPECT_EQ(writer.video_output_time(), 233567); // 7 x 1001/30000 s
    ASSERT_TRUE(writer.stopOutput());
    const QJsonObject frames
        = probe({ "-select_streams", "v", "-show_entries", "frame=pts", path });
    EXPECT_EQ(frames["frames"].toArray().size(), 7);
}

// The container follows from the path's extension, and the sample aspect from the format. Both are
// settled on opening, so nothing needs to be started or written to check them.
TEST(LMFFMovieFileOutput, containerAndAspectFollowThePathAndFormat)
{
    LMFFMovieFileOutput ringtone;
    ringtone.setPath(scratchFile("tone.m4r"));
    ASSERT_TRUE(ringtone.openAudio());
    // Compared with what FFmpeg picks for .m4a, so that a ringtone is held to the same container
    // without its name being spelled out here.
    EXPECT_STREQ(
        ringtone.formatContext()->oformat->name, av_guess_format(nullptr, "a.m4a", nullptr)->name);

    struct AspectCase
    {
        float aspect;
        int num;
        int den;
    };
    // An aspect of 0 means that none was given, and the encoder then gets 0/1, which FFmpeg reads
    // as unknown. The others follow from 720 x 480: 720 x 32/27 is 853.3, and 853.3:480 is 16:9.
    for (const AspectCase &c : { AspectCase { 0.0f, 0, 1 }, AspectCase { 16.0f / 9.0f, 32, 27 },
             AspectCase { 4.0f / 3.0f, 8, 9 } }) {
        LMFFMovieFileOutput writer;
        writer.setPath(scratchFile("aspect.dvd"));
        writer.setMovieFormat(dvdFormat(false, c.aspect));
        ASSERT_TRUE(writer.openVideo());
        EXPECT_EQ(writer.videoCodec()->sample_aspect_ratio.num, c.num) << c.aspect;
        EXPECT_EQ(writer.videoCodec()->sample_aspect_ratio.den, c.den) << c.aspect;
        EXPECT_EQ(writer.videoCodec()->gop_size, 18);
        const LMFFVideoFormat output = writer.outputVideoFormat();
        EXPECT_EQ(output.pix_fmt, 0); // stored yuv420p
        EXPECT_EQ(output.width, 720);
        EXPECT_EQ(output.height, 480);
    }
}

// While exporting, a frame without edits also offers its decoded picture, so the encoder can scale
// it once to the output size. This checks that the shortcut looks the same as the pipeline's own
// picture, and that it is gone as soon as there is an edit to show.
TEST(LMFFMovieFileOutput, anUneditedExportFrameGivesTheEncoderThePipelinesPicture)
{
    const std::shared_ptr<LMMediaSource> source
        = LMMediaSource::mediaWithPath(MediaFixtures::mp4VideoAudio());
    ASSERT_TRUE(source);
    const std::shared_ptr<LMFFMovie> movie = LMFFMovie::create();
    movie->openMedias(source->createMedias());
    movie->setExportMovie(true);
    // Reads the result right after the call, so it depends on the callback having run before
    // decodeImageAtTime returns. The result is null when no frame came or when it is of another
    // type.
    auto decodeAt = [&](int64_t time) {
        std::shared_ptr<PlayableFrame> decoded;
        movie->decodeImageAtTime(
            time, [&](std::shared_ptr<PlayableFrame> frame) { decoded = std::move(frame); }, true);
        return std::dynamic_pointer_cast<LMMovieImage>(decoded);
    };
    const std::shared_ptr<LMMovieImage> frame = decodeAt(1000000);
    ASSERT_TRUE(frame);
    const std::shared_ptr<LMFFImage> plain = frame->uneditedFrame();
    ASSERT_TRUE(plain);

    // One scaling pass from the decoded picture, against the pipeline's picture converted.
    const LMFFVideoFormat dvd { LM_PIX_FMT_YUV420P, 720, 480 };
    // One converter for each path, because each holds its own output frame and both are needed
    // side by side for the comparison.
    LMFFImageColorspaceConverter direct, drawn;
    direct.setOutputFormat(dvd);
    drawn.setOutputFormat(dvd);
    ASSERT_TRUE(direct.convertFrame(plain->frame()));
    ASSERT_TRUE(drawn.convertImage(LMBitmapImage::Picture(frame->currentEffectImage())));
    double difference = 0;
    // Plane 0 is luma at full size; the two chroma planes are half as wide and half as high.
    // Together they have 720 x 480 x 1.5 = 518,400 samples, and the average difference between
    // them must stay under 2 steps of 255.
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane ? 360 : 720, height = plane ? 240 : 480;
        for (int y = 0; y < height; ++y) {
            // Rows are found by linesize, which can be larger than the width because FFmpeg pads
            // them. Only the width itself is compared, as the padding holds no picture.
            const uint8_t *a
                = direct.outputFrame()->data[plane] + y * direct.outputFrame()->linesize[plane];
            const uint8_t *b
                = drawn.outputFrame()->data[plane] + y * drawn.outputFrame()->linesize[plane];
            for (int x = 0; x < width; ++x)
                difference += std::abs(int(a[x]) - int(b[x]));
        }
    }
    EXPECT_LT(difference / (720 * 480 * 1.5), 2.0);

    // An edit sends the next picture through the pipeline.
    movie->cached_movie_image()->setVflip(true);
    const std::shared_ptr<LMMovieImage> flipped = decodeAt(1040000);
    ASSERT_TRUE(flipped);
    EXPECT_FALSE(flipped->uneditedFrame());
    EXPECT_FALSE(flipped->currentEffectImage().isNull());
}

// Copying sends the source's packets into a new container without decoding them. The packets are
// counted on the way in and again in the finished file, so one that was lost or written twice
// shows up.
TEST(LMFFMovieFileOutput, copiesTheVideoAndAudioOfAMediaPacketForPacket)
{
    const QString input = MediaFixtures::mpegPS();
    ASSERT_FALSE(input.isEmpty());
    const std::shared_ptr<LMMediaSource> source = LMMediaSource::mediaWithPath(input);
    ASSERT_TRUE(source);
    const LMFFMovie::MediaList medias = source->createMedias();
    ASSERT_FALSE(medias.empty());
    // The source may give its video and its sound as separate medias.
    std::shared_ptr<LMFFMedia> pictures, sound;
    // Each media is opened before it is asked for its streams and is set to hand out packets and
    // not decoded frames. The first with video and the first with sound are kept, and these may be
    // the same media.
    for (const std::shared_ptr<LMFFMedia> &media : medias) {
        media->open();
        media->setCopy_video_stream(true);
        media->setCopy_audio_stream(true);
        if (!pictures && media->videoStream())
            pictures = media;
        if (!sound && media->audioStream())
            sound = media;
    }
    ASSERT_TRUE(pictures && sound);

    const QString path = scratchFile("copied.mkv");
    QFile::remove(path);
    int audioPackets = 0;
    {
        LMFFMovieFileOutput writer;
        writer.setPath(path);
        EXPECT_FALSE(writer.copyVideoMedia(nullptr));
        ASSERT_TRUE(writer.copyVideoMedia(pictures.get()));
        ASSERT_TRUE(writer.copyAudioMedia(sound.get()));
        EXPECT_TRUE(writer.isVideoOpen());
        EXPECT_TRUE(writer.isAudioOpen());
        EXPECT_FALSE(writer.videoCodec()); // no encoder: packets go through as they are
        ASSERT_TRUE(writer.startOutput());
        int videoPackets = 0;
        for (std::shared_ptr<LMFFImage> packet = pictures->readNextVideoPacket(); packet;
             packet = pictures->readNextVideoPacket()) {
            writer.writeImage(packet);
            ++videoPackets;
        }
        EXPECT_EQ(videoPackets, 75); // 3 s at 25 frames a second
        std::shared_ptr<LMFFImage> firstSound;
        for (std::shared_ptr<LMFFImage> packet = sound->readNextAudioPacket(); packet;
             packet = sound->readNextAudioPacket()) {
            writer.writeAudioPacket(*packet);
            if (!firstSound)
                firstSound = packet;
            ++audioPackets;
        }
        EXPECT_GT(audioPackets, 100); // 3 s of 1152-sample frames at 48 kHz: 125
        // A packet from before what was written is dropped.
        ASSERT_TRUE(firstSound);
        // The first sound packet is sent once more, now far behind what was written. It is not
        // added to audioPackets, so the count taken from the file at the end also proves that it
        // was left out.
        const int64_t lastAudio = writer.audio_pts();
        writer.writeAudioPacket(*firstSound);
        EXPECT_EQ(writer.audio_pts(), lastAudio);
        // A copied video gets no black frames.
        const int64_t before = writer.video_pts();
        writer.writeImage(nullptr);
        EXPECT_EQ(writer.video_pts(), before);
        EXPECT_NEAR(double(writer.video_output_time()) / 1e6, 3.0, 0.1);
        ASSERT_TRUE(writer.stopOutput());
    }

    const QJsonObject probed = probe({ "-show_streams", "-show_format", path });
    const QJsonObject video = streamOf(probed, "video");
    EXPECT_EQ(video["codec_name"].toString(), "mpeg2video");
    EXPECT_EQ(video["width"].toInt(), 320);
    EXPECT_EQ(video["height"].toInt(), 240);
    EXPECT_EQ(video["r_frame_rate"].toString(), "25/1");
    const QJsonObject audio = streamOf(probed, "audio");
    EXPECT_EQ(audio["codec_name"].toString(), "mp2");
    EXPECT_EQ(audio["sample_rate"].toString(), "48000");
    const QJsonObject format = probed["format"].toObject();
    EXPECT_NEAR(format["duration"].toString().toDouble(), 3.0, 0.15);
    // The copy starts at 0 whatever the source's start time was.
    EXPECT_NEAR(format["start_time"].toString().toDouble(), 0.0, 0.1);
    const QJsonObject frames = probe({ "-select_streams", "v", "-count_frames", "-show_entries",
        "stream=nb_read_frames", path });
    EXPECT_EQ(frames["streams"].toArray().first()["nb_read_frames"].toString(), "75");
    const QJsonObject sounds = probe({ "-select_streams", "a", "-count_packets", "-show_entries",
        "stream=nb_read_packets", path });
    const QString readPackets = sounds["streams"].toArray().first()["nb_read_packets"].toString();
    EXPECT_EQ(readPackets.toInt(), audioPackets); // every one once, the late one not
}

namespace {

// FFmpeg's text subtitle encoders take their events in ASS form with a header like this one, also
// when SubRip is written. The Default style named in the events has to be defined here. It is
// passed with its size less one, to leave out the closing zero.
constexpr char kAssHeader[] = "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
                              "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
                              "SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
                              "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
                              "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
                              "MarginV, Encoding\nStyle: Default,Arial,16,&Hffffff,&Hffffff,"
                              "&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\n\n[Events]\n"
                              "Format: Layer, Start, End, Style, Name, MarginL, MarginR, "
                              "MarginV, Effect, Text\n";

// One text event: shown from pts (microseconds) for duration milliseconds.
void writeText(LMFFMovieFileOutput &writer, int64_t pts, uint32_t duration, const char *text)
{
    // FFmpeg's form of an ASS event has no times in it: reading order, layer, style, name, three
    // margins, effect and then the text, so eight commas come first. The times go into the
    // AVSubtitle instead.
    QByteArray line = QByteArray("0,0,Default,,0,0,0,,") + text;
    AVSubtitleRect rect {};
    rect.type = SUBTITLE_ASS;
    rect.ass = line.data();
    // The subtitle, its rectangle and the text all live in this function, so they are good only
    // until writeSubtitle returns, and none of them is for FFmpeg to free.
    AVSubtitleRect *rects[] = { &rect };
    AVSubtitle subtitle {};
    subtitle.start_display_time = 0;
    subtitle.end_display_time = duration;
    subtitle.num_rects = 1;
    subtitle.rects = rects;
    subtitle.pts = pts;
    writer.writeSubtitle(&subtitle);
}

} // namespace

// The same two events go into three containers. Start times are given in microseconds and lengths
// in milliseconds, and the stream counts in thousandths of a second, so 500,000 becomes 0.5 s.
// Reading every file back as SubRip lets one expected text serve all three, ASS ones included.
TEST(LMFFMovieFileOutput, writesTextSubtitlesAtTheirTimes)
{
    struct Case
    {
        const char *file;
        AVCodecID codec;
        const char *codecName;
    };
    for (const Case &c : { Case { "events.srt", AV_CODEC_ID_SUBRIP, "subrip" },
             Case { "events.ass", AV_CODEC_ID_ASS, "ass" },
             Case { "events.mkv", AV_CODEC_ID_ASS, "ass" } }) {
        SCOPED_TRACE(c.file);
        const QString path = scratchFile(c.file);
        QFile::remove(path);
        {
            LMFFMovieFileOutput writer;
            writer.setPath(path);
            ASSERT_TRUE(writer.openSubtitle(c.codec, reinterpret_cast<const uint8_t *>(kAssHeader),
                int(sizeof(kAssHeader) - 1)));
            EXPECT_TRUE(writer.isSubtitleOpen());
            EXPECT_FALSE(writer.isVideoOpen());
            EXPECT_EQ(writer.subtitleStream()->time_base.den, 1000);
            ASSERT_TRUE(writer.startOutput());
            writeText(writer, 500000, 1000, "Hello, world");
            writeText(writer, 2000000, 1500, "Second line");
            ASSERT_TRUE(writer.stopOutput());
        }
        const QJsonObject stream = streamOf(probe({ "-show_streams", path }), "subtitle");
        EXPECT_EQ(stream["codec_name"].toString(), c.codecName);
        const QJsonArray packets = probe({ "-select_streams", "s", "-show_entries",
            "packet=pts_time,duration_time", path })["packets"]
                                       .toArray();
        ASSERT_EQ(packets.size(), 2);
        EXPECT_NEAR(packets[0]["pts_time"].toString().toDouble(), 0.5, 0.001);
        EXPECT_NEAR(packets[0]["duration_time"].toString().toDouble(), 1.0, 0.001);
        EXPECT_NEAR(packets[1]["pts_time"].toString().toDouble(), 2.0, 0.001);
        EXPECT_NEAR(packets[1]["duration_time"].toString().toDouble(), 1.5, 0.001);
        // The texts read back as they were written.
        const ProgramResult text
            = runProgram("ffmpeg", { "-v", "error", "-i", path, "-map", "0:s", "-f", "srt", "-" });
        ASSERT_EQ(text.exitCode, 0) << text.errors.constData();
        EXPECT_TRUE(text.output.contains("00:00:00,500 --> 00:00:01,500\nHello, world"))
            << text.output.constData();
        EXPECT_TRUE(text.output.contains("00:00:02,000 --> 00:00:03,500\nSecond line"))
            << text.output.constData();
    }
}

// The rule for writers without packets is about movies: a subtitle file without events is
// an empty subtitle file, and still written.
TEST(LMFFMovieFileOutput, aSubtitleFileWithoutEventsIsStillWritten)
{
    const QString srt = freshFolder(QStringLiteral("no-events")) + "/empty.srt";
    LMFFMovieFileOutput writer;
    writer.setPath(srt);
    ASSERT_TRUE(writer.openSubtitle(AV_CODEC_ID_SUBRIP,
        reinterpret_cast<const uint8_t *>(kAssHeader), int(sizeof(kAssHeader) - 1)));
    ASSERT_TRUE(writer.startOutput());
    EXPECT_TRUE(writer.stopOutput());
    EXPECT_TRUE(QFileInfo::exists(srt));
}

// A writer started without a file is an encoder alone: the packets it hands out are the
// ones it would have written into a file (the last partial frame and the drain included),
// in the stream's time base, each following the one before; no file appears; a packet the
// sink refuses fails the output.
TEST(LMFFMovieFileOutput, aWriterWithoutAFileHandsOutThePacketsItWouldWrite)
{
    const QString folder = freshFolder(QStringLiteral("packets-only"));
    // 2000 samples of a tone in blocks of one NTSC frame's samples and a remainder.
    std::vector<float> tone(2 * 2000);
    for (int i = 0; i < 2000; ++i)
        tone[2 * i] = tone[2 * i + 1] = 0.4f * float(std::sin(2 * M_PI * 440 * i / 48000));
    // Even a writer that makes no file gets a path, because its extension still decides the
    // format. Only sound is opened, although the movie format describes video too.
    const auto open = [&](LMFFMovieFileOutput &writer, const QString &name) {
        writer.setPath(folder + "/" + name);
        writer.setMovieFormat(dvdFormat(false, 4.0f / 3.0f));
        writer.setAudioInputFormat(input48k());
        return writer.openAudio();
    };
    // Two blocks, 1601 and 399 samples, which make one whole encoder frame and 464 samples that
    // only the stop sends out. So both packets matter: the first comes while feeding, the second
    // while draining.
    const auto feed = [&](LMFFMovieFileOutput &writer) {
        for (int at = 0; at < 2000; at += 1601)
            writer.writeSample(tone.data() + 2 * at, std::min(1601, 2000 - at));
    };

    // The yardstick for the packets: a raw .ac3 file is just the encoder's frames one after
    // another, so the packets put end to end must equal it byte for byte.
    LMFFMovieFileOutput file;
    ASSERT_TRUE(open(file, "sound.ac3"));
    ASSERT_TRUE(file.startOutput());
    feed(file);
    ASSERT_TRUE(file.stopOutput());

    LMFFMovieFileOutput packets;
    ASSERT_TRUE(open(packets, "packets.ac3"));
    QByteArray data;
    std::vector<int64_t> starts;
    int64_t end = 0;
    // The sink returns true to accept a packet. Its bytes are copied out at once, as the packet is
    // only lent for the call. Only the distances between times are checked later, so it does not
    // matter at which time the first packet starts.
    ASSERT_TRUE(packets.startPackets([&](AVPacket *packet, AVStream *stream) {
        EXPECT_EQ(stream, packets.audioStream());
        EXPECT_EQ(av_cmp_q(stream->time_base, AVRational { 1, 48000 }), 0);
        data.append(reinterpret_cast<const char *>(packet->data), packet->size);
        starts.push_back(packet->pts);
        end = packet->pts + packet->duration;
        return true;
    }));
    feed(packets);
    ASSERT_TRUE(packets.stopOutput());
    EXPECT_EQ(data, readFile(folder + "/sound.ac3"));
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1] - starts[0], 1536);
    EXPECT_EQ(end - starts[0], 3072);
    EXPECT_EQ(packets.audioPacketsWritten(), 2);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "sound.ac3" });

    LMFFMovieFileOutput refused;
    ASSERT_TRUE(open(refused, "refused.ac3"));
    int offered = 0;
    // Refuses the first packet and would accept any later one, so a writer that carried on after
    // the refusal would be caught by the count and not hidden by a second refusal.
    ASSERT_TRUE(refused.startPackets([&](AVPacket *, AVStream *) { return ++offered > 1; }));
    feed(refused);
    EXPECT_FALSE(refused.stopOutput());
    EXPECT_EQ(offered, 1); // nothing is offered after a refusal
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "sound.ac3" });

    // Without a stream or a sink there is nothing to start.
    LMFFMovieFileOutput empty;
    empty.setPath(folder + "/empty.ac3");
    // A sink is given here but no stream was opened; the writer after it has a stream but an empty
    // sink. Either one missing must make the start fail.
    EXPECT_FALSE(empty.startPackets([](AVPacket *, AVStream *) { return true; }));
    LMFFMovieFileOutput noSink;
    ASSERT_TRUE(open(noSink, "nosink.ac3"));
    EXPECT_FALSE(noSink.startPackets({}));
}

// A DVD title's GOPs: every 18 (NTSC) or 15 (PAL) frames, counted again from each chapter's
// frame; the GOP start before a chapter lies a shortest VOBU (12 or 10 frames) before it at
// least, so that the muxer opens a VOBU at the chapter.
TEST(LMFFMovieFileOutput, dvdGopsStartAgainAtEveryChapterFrame)
{
    struct Case
    {
        const char *what;
        bool pal;
        int64_t frames;
        std::vector<int64_t> chapters;
        // The frames at which a GOP must begin. NTSC with a chapter at 40: the grid gives 0, 18
        // and 36, but 36 is only 4 frames before 40, so it moves back to 40 - 12 = 28, and the
        // count then goes on from 40 to 58 and 76. A chapter at 48 is exactly 12 after 36, so
        // nothing moves. The distance holds only for the start before a chapter: in the PAL row
        // with 32, 15 and 22 are 7 apart.
        std::vector<int64_t> starts;
    };
    const Case cases[] = {
        { "NTSC without chapters", false, 60, {}, { 0, 18, 36, 54 } },
        { "PAL without chapters", true, 50, {}, { 0, 15, 30, 45 } },
        { "NTSC on the grid", false, 60, { 36 }, { 0, 18, 36, 54 } },
        // 40 is 4 frames after 36: the start moves back to 28.
        { "NTSC just past a start", false, 80, { 40 }, { 0, 18, 28, 40, 58, 76 } },
        { "NTSC a shortest VOBU past a start", false, 80, { 48 }, { 0, 18, 36, 48, 66 } },
        { "PAL just past a start", true, 80, { 32 }, { 0, 15, 22, 32, 47, 62, 77 } },
        { "PAL two chapters", true, 90, { 20, 33 }, { 0, 10, 20, 33, 48, 63, 78 } },
        { "a chapter nearer than a shortest VOBU", true, 40, { 5 }, { 0, 5, 20, 35 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const LMFFMovieFileOutputFormat format
            = LMTitleEncoder::dvdFormat(c.pal, 4.0f / 3.0f, 6000000);
        EXPECT_EQ(LMFFMovieFileOutput::dvdMinVobuFrames(format), c.pal ? 10 : 12);
        const std::vector<int64_t> starts
            = LMFFMovieFileOutput::dvdGopStarts(c.frames, format, c.chapters);
        EXPECT_EQ(starts, c.starts);
        // Moving a start back must never stretch a GOP past its full size. The last GOP has no
        // start after it and is measured to the end of the title: in the PAL row with two chapters
        // it runs from 78 to 90, 12 frames.
        for (size_t g = 0; g < starts.size(); ++g) {
            const int64_t end = g + 1 < starts.size() ? starts[g + 1] : c.frames;
            EXPECT_LE(end - starts[g], LMFFMovieFileOutput::dvdGopSize(format)) << starts[g];
        }
    }
}
