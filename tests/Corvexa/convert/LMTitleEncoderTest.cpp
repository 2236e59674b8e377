#include <convert/LMTitleEncoder.h>

#include "TestSupport.h"
#include "support/DVDTitleCheck.h"
#include "support/NumberedFrames.h"
#include "support/VideoBufferCheck.h"

#include <output/LMFFMovieFileOutput.h>
#include <threads/RunBudget.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>

using namespace TestSupport;

namespace {

using DVDTitleCheck::kTitleCases;
using DVDTitleCheck::TitleCase;

constexpr int kBitrate = 6000000;
constexpr int kSegments = 3;

LMFFMovieFileOutputFormat dvdFormat(bool pal, const QString &aspect)
{
    return LMTitleEncoder::dvdFormat(pal, aspect == "16:9" ? 16.0f / 9.0f : 4.0f / 3.0f, kBitrate);
}

QString scratchFolder(const QString &name)
{
    QDir dir(scratchDir());
    dir.mkpath("title-encoder/" + name);
    return dir.filePath("title-encoder/" + name);
}

struct Encoded
{
    LMTitleEncoder::Result result = LMTitleEncoder::Result::Failed;
    int64_t frames = 0;
    std::vector<int64_t> starts;
    int reencoded = 0;
};

Encoded encodeTitle(const QString &input, const QString &output, const TitleCase &c, int segments)
{
    LMTitleEncoder encoder(LMTitleEncoder::moviesOfFile(input), output, dvdFormat(c.pal, c.aspect));
    encoder.setPieces(segments);
    Encoded encoded;
    encoded.result = encoder.encode();
    encoded.frames = encoder.frames();
    encoded.starts = encoder.pieceStarts();
    encoded.reencoded = encoder.reencodedPieces();
    return encoded;
}

// The audio stream's packets, as ffprobe lists them.
int audioPackets(const QString &path)
{
    const ProgramResult run = runProgram("ffprobe",
        { "-v", "error", "-select_streams", "a", "-show_entries", "packet=pts", "-of", "csv=p=0",
            path });
    return run.exitCode == 0 ? int(run.output.trimmed().split('\n').size()) : -1;
}

// Each audio packet's time and a hash of its bytes, as ffprobe reads them from the file.
QByteArray audioPacketHashes(const QString &path)
{
    const ProgramResult run = runProgram("ffprobe",
        { "-v", "error", "-select_streams", "a", "-show_entries", "packet=pts,data_hash",
            "-show_data_hash", "MD5", "-of", "csv=p=0", path });
    return run.exitCode == 0 ? run.output : QByteArray();
}

int decodedFrames(const QString &path)
{
    const ProgramResult run = runProgram("ffprobe",
        { "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
            "stream=nb_read_frames", "-of", "csv=p=0", path },
        {}, 120000);
    return run.exitCode == 0 ? run.output.trimmed().split(',').value(0).toInt() : -1;
}

} // namespace

class LMTitleEncoderSegments : public ::testing::TestWithParam<TitleCase>
{
};

// A title encoded as segments at once is the single pipeline's title but for the encoder's
// own choices: the same frames (each showing the same source frame), the same pictures at
// every join within a coding tolerance, the same sound, a buffer that holds across the
// joins, GOPs and time codes that count on, and a stream dvdauthor and lsdvd take.
TEST_P(LMTitleEncoderSegments, segmentedTitleMatchesTheSinglePipeline)
{
    const TitleCase c = GetParam();
    const NumberedFrames::Clip &clip = NumberedFrames::clip(c.clip);
    const QString input = NumberedFrames::make(clip);
    ASSERT_FALSE(input.isEmpty());
    const QString folder = scratchFolder(c.name);
    const QString single = folder + "/single.dvd";
    const QString joined = folder + "/segments.dvd";

    const Encoded one = encodeTitle(input, single, c, 1);
    ASSERT_EQ(one.result, LMTitleEncoder::Result::Written);
    EXPECT_EQ(one.starts, std::vector<int64_t> { 0 });
    Encoded many;
    {
        // The muxer reports no buffer underflow, and nothing logs a failure that is none.
        LogCapture log;
        many = encodeTitle(input, joined, c, kSegments);
        for (const QString &line : log.lines()) {
            EXPECT_FALSE(line.contains("underflow")) << qPrintable(line);
            EXPECT_FALSE(line.contains(": Success")) << qPrintable(line);
        }
    }
    ASSERT_EQ(many.result, LMTitleEncoder::Result::Written);
    ASSERT_EQ(int(many.starts.size()), kSegments);
    const int gop = c.pal ? 15 : 18;
    for (const int64_t start : many.starts)
        EXPECT_EQ(start % gop, 0) << start;
    EXPECT_GT(many.starts.back(), 0);
    // No spool or pending file is left beside the titles.
    EXPECT_EQ(filesIn(folder), (QStringList { "segments.dvd", "single.dvd" }));

    // Frame count: round(duration x rate), once for the title.
    const double rate = c.pal ? 25.0 : 30000.0 / 1001.0;
    const double seconds = double(clip.frames) * clip.rateDen / clip.rateNum;
    EXPECT_EQ(many.frames, std::llround(seconds * rate));
    EXPECT_EQ(many.frames, one.frames);
    EXPECT_EQ(decodedFrames(joined), many.frames);
    EXPECT_EQ(decodedFrames(single), one.frames);
    EXPECT_EQ(NumberedFrames::numbersInFile(joined), NumberedFrames::numbersInFile(single));

    // The pictures around every join, and the title's last one.
    const int height = c.pal ? 576 : 480;
    const std::vector<QByteArray> ours = DVDTitleCheck::lumaPictures(joined, 720, height);
    const std::vector<QByteArray> theirs = DVDTitleCheck::lumaPictures(single, 720, height);
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_EQ(int64_t(ours.size()), many.frames);
    std::vector<int64_t> compared { many.frames - 1 };
    for (const int64_t start : many.starts) {
        compared.push_back(start);
        if (start > 0)
            compared.push_back(start - 1);
    }
    for (const int64_t index : compared)
        EXPECT_LT(DVDTitleCheck::meanDifference(ours[size_t(index)], theirs[size_t(index)]), 2.0)
            << "picture " << index;

    // The sound: encoded once, as long as the single pipeline's, and as the pictures to
    // within one AC-3 frame (1,536 samples at 48 kHz).
    const int packets = audioPackets(joined);
    EXPECT_EQ(packets, audioPackets(single));
    EXPECT_NEAR(packets * 0.032, double(many.frames) / rate, 0.032);
    // Read in the same blocks by one encoder, though beside the pieces: the same packets at
    // the same times, byte for byte.
    const QByteArray hashes = audioPacketHashes(joined);
    EXPECT_FALSE(hashes.isEmpty());
    EXPECT_EQ(hashes, audioPacketHashes(single));

    // The buffer and GOP rules over the joins.
    VideoBufferCheck::Expectations expect = VideoBufferCheck::dvdExpectations(c.pal, kBitrate);
    expect.pieceStarts = many.starts;
    const VideoBufferCheck::Report report = VideoBufferCheck::checkFile(joined, expect);
    EXPECT_TRUE(report.passed()) << qPrintable(report.faults.join('\n'));
    EXPECT_EQ(int64_t(report.pictures.size()), many.frames);

    // The program stream's own rules, and the authoring tools.
    EXPECT_EQ(DVDTitleCheck::packFaults(joined), QStringList());
    const DVDTitleCheck::Authored disc
        = DVDTitleCheck::authorTitle(joined, folder + "-disc", c.pal ? "pal" : "ntsc", c.aspect);
    ASSERT_TRUE(disc.authored) << qPrintable(disc.errors);
    EXPECT_TRUE(disc.listing.contains("Audio streams: 01")) << qPrintable(disc.listing);
    EXPECT_NEAR(disc.titleSeconds, double(many.frames) / rate, 0.1) << qPrintable(disc.listing);
}

INSTANTIATE_TEST_SUITE_P(Formats, LMTitleEncoderSegments, ::testing::ValuesIn(kTitleCases),
    [](const ::testing::TestParamInfo<TitleCase> &row) { return std::string(row.param.name); });

// Segments that start from a level their predecessors' ends seldom reach (nine tenths of
// the buffer) are encoded again from the level really left; those after the first found
// short start again at once, from kRestartShare of that level; the joined stream still
// holds the buffer.
TEST(LMTitleEncoder, segmentStartingAboveWhatItsPredecessorLeftIsEncodedAgain)
{
    const TitleCase c = kTitleCases[0];
    // Moving noise: pictures that take all the bits the rate gives, so the buffer runs low.
    const QString input = mediaFixture("noise-2997-2s.mp4",
        { "-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001,noise=alls=40:allf=t", "-f",
            "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v", "libx264",
            "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p", "-c:a", "aac" });
    ASSERT_FALSE(input.isEmpty());
    const QString folder = scratchFolder("reencode");
    const QString output = folder + "/title.dvd";
    LMTitleEncoder encoder(LMTitleEncoder::moviesOfFile(input), output, dvdFormat(c.pal, c.aspect));
    encoder.setPieces(kSegments);
    encoder.setJoinLevel(0.9);
    QStringList again;
    {
        LogCapture log;
        ASSERT_EQ(encoder.encode(), LMTitleEncoder::Result::Written);
        for (const QString &line : log.lines())
            if (line.contains("encoded again"))
                again << line.section(": ", -1);
    }
    EXPECT_EQ(encoder.reencodedPieces(), int(again.size()));
    ASSERT_GE(again.size(), 2) << qPrintable(again.join('\n'));
    const auto pieceAndLevel = [](const QString &line) {
        // "piece N encoded again from a buffer level of B bits"
        const QStringList words = line.split(' ');
        return std::pair { words.value(1).toInt(), words.value(words.size() - 2).toLongLong() };
    };
    const auto [second, found] = pieceAndLevel(again[0]);
    EXPECT_EQ(second, 2);
    EXPECT_LT(found, std::llround(0.9 * 1835008)); // the DVD video buffer, bits
    EXPECT_EQ(pieceAndLevel(again[1]),
        std::pair(3, std::llround(double(found) * LMTitleEncoder::kRestartShare)));
    VideoBufferCheck::Expectations expect = VideoBufferCheck::dvdExpectations(c.pal, kBitrate);
    expect.pieceStarts = encoder.pieceStarts();
    const VideoBufferCheck::Report report = VideoBufferCheck::checkFile(output, expect);
    EXPECT_TRUE(report.passed()) << qPrintable(report.faults.join('\n'));
    EXPECT_EQ(int64_t(report.pictures.size()), encoder.frames());
    EXPECT_EQ(filesIn(folder), QStringList { "title.dvd" });
}

// A cancel from the progress handler stops every segment; nothing is left beside the output,
// and a file already at the path stays as it was.
TEST(LMTitleEncoder, cancelLeavesNoSegmentBehind)
{
    const QString input = NumberedFrames::make(NumberedFrames::clip("mp4_ntsc"));
    ASSERT_FALSE(input.isEmpty());
    const QString folder = scratchFolder("cancel");
    const QString output = folder + "/title.dvd";
    ASSERT_TRUE(writeFile(output, "an older title"));
    LMTitleEncoder encoder(LMTitleEncoder::moviesOfFile(input), output, dvdFormat(false, "4:3"));
    encoder.setPieces(kSegments);
    bool cancelled = false;
    encoder.setProgressHandler([&](double done) {
        if (done > 0 && !cancelled) {
            cancelled = true;
            encoder.cancel();
        }
    });
    EXPECT_EQ(encoder.encode(), LMTitleEncoder::Result::Cancelled);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(filesIn(folder), QStringList { "title.dvd" });
    EXPECT_EQ(readFile(output), QByteArray("an older title"));
}

// Pieces start on the GOP grid, about even; a start moves (by a quarter piece at most) to
// just after a key frame of the sources where that saves more decoding than it lengthens a
// piece; without key frames, or with one at every even start, the split is even.
TEST(LMTitleEncoder, piecesStartNearTheSourcesKeyFrames)
{
    using Frames = std::vector<int64_t>;
    const auto every = [](int64_t step, int64_t frames) {
        Frames keys;
        for (int64_t f = 0; f < frames; f += step)
            keys.push_back(f);
        return keys;
    };
    const struct
    {
        const char *name;
        int64_t frames;
        int pieces;
        Frames keys;
        Frames starts;
    } cases[] = {
        { "no key frames", 1800, 6, {}, { 0, 288, 594, 900, 1188, 1494 } },
        { "a key frame on every GOP", 1800, 6, every(18, 1800), { 0, 288, 594, 900, 1188, 1494 } },
        { "one just after the even start", 612, 2, { 0, 310 }, { 0, 324 } },
        { "one too far from it", 612, 2, { 0, 400 }, { 0, 306 } },
        { "every 250 frames", 1800, 6, every(250, 1800), { 0, 288, 594, 900, 1260, 1512 } },
        { "one GOP a piece", 54, 3, every(250, 54), { 0, 18, 36 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LMTitleEncoder::pieceStartsFor(c.frames, 18, c.pieces, c.keys), c.starts);
    }

    // A key frame's time becomes the first frame shown at or after it.
    const double ntsc = 1001.0 / 30000.0;
    EXPECT_EQ(LMTitleEncoder::framesOfKeyTimes({ 16683333, 0, 8341667, 8341667, -5000 }, ntsc),
        (Frames { 0, 250, 500 }));
    EXPECT_EQ(LMTitleEncoder::framesOfKeyTimes({ 40001, 80010 }, 0.04), (Frames { 1, 3 }));
}

// One segment for every place of the budget (two cores each, as far as the memory goes),
// never more than the title has GOPs; a title alone measures the cores its thread may use.
TEST(LMTitleEncoder, automaticPiecesFollowTheBudgetsPlaces)
{
    const int64_t gib = int64_t(1) << 30;
    const struct
    {
        int cores;
        int64_t memory;
        int64_t frames;
        int segments;
    } cases[] = {
        { 1, 0, 18 * 100, 1 }, { 2, gib, 18 * 100, 1 }, { 4, gib, 18 * 100, 2 },
        { 15, 0, 18 * 100, 7 }, { 15, gib, 18 * 100, 5 }, // five places of memory
        { 16, 64 * gib, 18 * 3, 3 }, // three GOPs
        { 16, 64 * gib, 18, 1 }, // one GOP stays whole
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cores);
        const Platform::RunBudget budget(c.cores, c.memory);
        EXPECT_EQ(LMTitleEncoder::automaticPieces(c.frames, 18, budget), c.segments);
    }

    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved))
            cores.push_back(cpu);
    auto pinTo = [&](size_t count) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (size_t i = 0; i < count && i < cores.size(); ++i)
            CPU_SET(cores[i], &set);
        return sched_setaffinity(0, sizeof set, &set) == 0;
    };
    ASSERT_TRUE(pinTo(4));
    EXPECT_EQ(LMTitleEncoder::automaticPieces(18 * 100, 18, Platform::RunBudget()),
        std::max(1, int(std::min<size_t>(4, cores.size())) / Platform::RunBudget::kCoresPerPlace));
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

// The encode command's --segments: a count or "auto"; anything else is a bad command line.
TEST(LMTitleEncoder, encodeCommandTakesASegmentCount)
{
    const QString input = NumberedFrames::make(NumberedFrames::clip("mp4_pal"));
    ASSERT_FALSE(input.isEmpty());
    const QString folder = scratchFolder("command");
    const QString command = buildDir() + "/tools/corvexa-encode/corvexa-encode";
    for (const char *count : { "2", "auto" }) {
        SCOPED_TRACE(count);
        const QString output = folder + "/title.dvd";
        QFile::remove(output);
        const ProgramResult run
            = runProgram(command, { input, output, "--pal", "--segments", count }, {}, 120000);
        ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
        const VideoBufferCheck::Report report = VideoBufferCheck::checkFile(
            output, VideoBufferCheck::dvdExpectations(true, kBitrate));
        EXPECT_TRUE(report.passed()) << qPrintable(report.faults.join('\n'));
        EXPECT_EQ(int(report.pictures.size()), NumberedFrames::clip("mp4_pal").frames);
    }
    for (const char *count : { "none", "-1", "0" })
        EXPECT_EQ(
            runProgram(command, { input, folder + "/bad.dvd", "--segments", count }).exitCode, 2)
            << count;
}

// A title with chapters, in one pipeline and in pieces: GOPs open exactly where the plan puts
// them (each chapter's frame among them), the pieces start on those GOPs, and both show the
// same frames.
TEST(LMTitleEncoder, chapterFramesOpenTheirGopsInOnePipelineAndInPieces)
{
    struct Case
    {
        const char *clip;
        bool pal;
        std::vector<int64_t> chapters;
    };
    const Case cases[] = {
        { "mp4_ntsc", false, { 40, 61 } },
        { "mp4_pal", true, { 31, 50 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clip);
        const QString input = NumberedFrames::make(NumberedFrames::clip(c.clip));
        ASSERT_FALSE(input.isEmpty());
        const LMFFMovieFileOutputFormat format = dvdFormat(c.pal, "4:3");
        const QString folder = scratchFolder(QStringLiteral("chapters-%1").arg(c.clip));
        std::vector<QString> outputs;
        for (const int pieces : { 1, kSegments }) {
            SCOPED_TRACE(pieces);
            const QString output = folder + QStringLiteral("/title-%1.dvd").arg(pieces);
            LMTitleEncoder encoder(LMTitleEncoder::moviesOfFile(input), output, format);
            encoder.setPieces(pieces);
            encoder.setChapterFrames(c.chapters);
            ASSERT_EQ(encoder.encode(), LMTitleEncoder::Result::Written);
            const std::vector<int64_t> planned
                = LMFFMovieFileOutput::dvdGopStarts(encoder.frames(), format, c.chapters);
            for (const int64_t chapter : c.chapters)
                EXPECT_TRUE(std::binary_search(planned.begin(), planned.end(), chapter));
            ASSERT_EQ(int(encoder.pieceStarts().size()), pieces);
            for (const int64_t start : encoder.pieceStarts())
                EXPECT_TRUE(std::binary_search(planned.begin(), planned.end(), start)) << start;

            VideoBufferCheck::Expectations expect
                = VideoBufferCheck::dvdExpectations(c.pal, kBitrate);
            expect.pieceStarts = encoder.pieceStarts();
            const VideoBufferCheck::Report report = VideoBufferCheck::checkFile(output, expect);
            // The one pipeline's encoder keeps no headroom under the buffer: its GOPs alone.
            const QStringList faults
                = pieces > 1 ? report.faults : report.faults.filter(QStringLiteral("GOP"));
            EXPECT_TRUE(report.parsed);
            EXPECT_EQ(faults, QStringList());
            std::vector<int64_t> opened;
            for (size_t i = 0; i < report.pictures.size(); ++i)
                if (report.pictures[i].gopStart)
                    opened.push_back(int64_t(i));
            EXPECT_EQ(opened, planned);
            outputs.push_back(output);
        }
        EXPECT_EQ(
            NumberedFrames::numbersInFile(outputs[1]), NumberedFrames::numbersInFile(outputs[0]));
    }
}
