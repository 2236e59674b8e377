// The DVD titles the writer makes hold the decoder buffer of a constant-rate model and the
// GOP rules, as support/VideoBufferCheck replays them; and the checker itself finds the
// faults it is there to find.

#include "TestSupport.h"
#include "support/DVDTitleCheck.h"
#include "support/NumberedFrames.h"
#include "support/VideoBufferCheck.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>

using namespace TestSupport;

namespace {

using DVDTitleCheck::kTitleCases;
using DVDTitleCheck::TitleCase;
using VideoBufferCheck::dvdExpectations;

QString scratchFile(const QString &name)
{
    QDir dir(scratchDir());
    dir.mkpath("video-buffer");
    return dir.filePath("video-buffer/" + name);
}

// The encode command's title of input (one pipeline unless pieces are given); empty when it
// failed.
QString encodeTitle(const QString &input, const QString &name, bool pal, const QString &aspect,
    const QString &kbits, const QString &pieces = {})
{
    if (input.isEmpty())
        return {};
    const QString output = scratchFile(QString("buffer_%1_%2.dvd").arg(name, kbits));
    QFile::remove(output);
    QStringList arguments { input, output, pal ? "--pal" : "--ntsc",
        aspect == "16:9" ? "--16:9" : "--4:3", "--bitrate", kbits };
    if (!pieces.isEmpty())
        arguments << "--pieces" << pieces;
    const ProgramResult run
        = runProgram(buildDir() + "/tools/corvexa-encode/corvexa-encode", arguments, {}, 120000);
    return run.exitCode == 0 ? output : QString();
}

// A title written by the encode command (one pipeline); empty when it failed.
QString encodedTitle(const TitleCase &c, const QString &kbits)
{
    return encodeTitle(
        NumberedFrames::make(NumberedFrames::clip(c.clip)), c.name, c.pal, c.aspect, kbits);
}

// 40 seconds of a plain test pattern at the NTSC rate: so little to code that the buffer
// stays full and every picture is followed by stuffing.
QString longPlainClip()
{
    return mediaFixture("video-buffer-plain-40s.mp4",
        { "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30000/1001:duration=40", "-f", "lavfi",
            "-i", "sine=frequency=440:duration=40", "-c:v", "libx264", "-preset", "veryfast",
            "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest" });
}

QString faultsOf(const VideoBufferCheck::Report &report)
{
    return report.faults.join('\n');
}

} // namespace

class DVDVideoBufferTitle : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(DVDVideoBufferTitle, singlePipelineTitleHoldsTheBufferAndGopRules)
{
    const TitleCase c = GetParam();
    for (const char *kbits : { "3000", "4000", "5000", "6000", "8000", "9800" }) {
        SCOPED_TRACE(kbits);
        const QString title = encodedTitle(c, kbits);
        ASSERT_FALSE(title.isEmpty());
        const VideoBufferCheck::Report report = VideoBufferCheck::checkFile(
            title, dvdExpectations(c.pal, int64_t(QString(kbits).toInt()) * 1000));
        EXPECT_TRUE(report.passed()) << qPrintable(faultsOf(report));
        EXPECT_EQ(report.bufferSize, 1835008);
        // round(duration x rate) pictures.
        const NumberedFrames::Clip &clip = NumberedFrames::clip(c.clip);
        const double rate = c.pal ? 25.0 : 30000.0 / 1001.0;
        EXPECT_EQ(int64_t(report.pictures.size()),
            std::llround(double(clip.frames) * clip.rateDen / clip.rateNum * rate));
        EXPECT_GT(report.lowest, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Titles, DVDVideoBufferTitle, ::testing::ValuesIn(kTitleCases),
    [](const ::testing::TestParamInfo<TitleCase> &row) { return std::string(row.param.name); });

// A long title whose buffer stays full, at rates whose bits per NTSC frame are no whole
// number (4000: 133,466.67; 5000: 166,833.33; 9800: 326,993.33) and at one whose are (6000),
// one pipeline and in pieces: the level before a picture never passes the buffer's size,
// however many frames bring in their fractions of a bit.
TEST(DVDVideoBufferLongTitle, fullBufferHoldsOverTheWholeTitle)
{
    const QString input = longPlainClip();
    ASSERT_FALSE(input.isEmpty());
    struct Case
    {
        const char *kbits;
        const char *pieces; // empty: one pipeline
    };
    for (const Case &c : { Case { "4000", "" }, Case { "5000", "" }, Case { "6000", "" },
             Case { "9800", "" }, Case { "5000", "2" }, Case { "4000", "3" } }) {
        SCOPED_TRACE(std::string(c.kbits) + " kbit/s, pieces: " + c.pieces);
        const QString title
            = encodeTitle(input, QString("long_%1").arg(c.pieces), false, "4:3", c.kbits, c.pieces);
        ASSERT_FALSE(title.isEmpty());
        const VideoBufferCheck::Report report = VideoBufferCheck::checkFile(
            title, dvdExpectations(false, int64_t(QString(c.kbits).toInt()) * 1000));
        EXPECT_TRUE(report.passed()) << qPrintable(faultsOf(report));
        EXPECT_EQ(report.pictures.size(), size_t(1199));
        EXPECT_LE(report.highest, report.bufferSize);
    }
}

// Two titles' streams joined end to end: the second one's GOP time codes start at zero
// again, and its pictures' vbv_delay no longer agrees with the buffer the first one left.
TEST(DVDVideoBuffer, checkerFindsANaiveJoin)
{
    const QString title = encodedTitle(kTitleCases[0], "6000");
    ASSERT_FALSE(title.isEmpty());
    const QByteArray stream = VideoBufferCheck::elementaryStreamOf(title);
    ASSERT_FALSE(stream.isEmpty());
    VideoBufferCheck::Expectations expect = dvdExpectations(false, 6000000);
    ASSERT_TRUE(VideoBufferCheck::checkElementary(stream, expect).passed());
    const VideoBufferCheck::Report joined
        = VideoBufferCheck::checkElementary(stream + stream, expect);
    EXPECT_TRUE(joined.parsed);
    EXPECT_TRUE(joined.faults.join('\n').contains("time code")) << qPrintable(faultsOf(joined));
}

// A picture made larger than the buffer can hold by then underflows it; a segment start
// that is no GOP opening is reported.
TEST(DVDVideoBuffer, checkerFindsUnderflowAndMisplacedSegmentStarts)
{
    const QString title = encodedTitle(kTitleCases[2], "6000");
    ASSERT_FALSE(title.isEmpty());
    QByteArray stream = VideoBufferCheck::elementaryStreamOf(title);
    ASSERT_FALSE(stream.isEmpty());
    VideoBufferCheck::Expectations expect = dvdExpectations(true, 6000000);
    expect.pieceStarts = { 0, 15, 7 };
    const VideoBufferCheck::Report placed = VideoBufferCheck::checkElementary(stream, expect);
    EXPECT_TRUE(placed.faults.join('\n').contains("segment at picture 7"))
        << qPrintable(faultsOf(placed));
    EXPECT_EQ(placed.faults.size(), 1) << qPrintable(faultsOf(placed));

    // 200 kB of zero stuffing after the third picture (before the next start code) make it
    // more than the buffer holds.
    expect.pieceStarts.clear();
    qsizetype at = -1;
    for (int i = 0; i < 3; ++i)
        at = stream.indexOf(QByteArray("\x00\x00\x01\x00", 4), at + 1);
    ASSERT_GT(at, 0);
    const qsizetype next = stream.indexOf(QByteArray("\x00\x00\x01", 3), at + 4);
    ASSERT_GT(next, at);
    stream.insert(next, QByteArray(200000, '\0'));
    const VideoBufferCheck::Report swollen = VideoBufferCheck::checkElementary(stream, expect);
    EXPECT_TRUE(swollen.faults.join('\n').contains("underflow at picture 2"))
        << qPrintable(faultsOf(swollen));
}
