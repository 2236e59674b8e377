/*
 * Encodes clips whose pictures carry their own frame number as a row of light and dark cells, and
 * reads the number back from decoded luma. make() draws the cells with an ffmpeg filter,
 * numberOf() samples the middle of each, and numbersInFile() does this for a whole file, giving a
 * list to compare with sequence(). Drawing and reading must agree on the number of cells, on their
 * levels and on their place in the top half of the picture.
 */
#include "support/NumberedFrames.h"

#include "TestSupport.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace NumberedFrames {

namespace {

// Eight cells count from 0 to 255, so a clip must not exceed 256 frames or its numbers repeat.
constexpr int kBits = 8;
// Luma of the cells as written (video range); a cell reads as such within this margin.
constexpr int kDark = 16;
constexpr int kLight = 235;
// Luma from 171 up reads as light and up to 80 as dark; anything between makes the picture
// unreadable.
constexpr int kMargin = 64;
// ffmpeg decodes files for numbersInFile at this size: the cells stay 20 pixels wide.
constexpr int kReadWidth = 160;
constexpr int kReadHeight = 120;

} // namespace

int64_t Clip::frameTime(int64_t i) const
{
    // The time is in microseconds and comes from the index each time, so rounding does not add up:
    // at 30000/1001, frame 1 is at 33367 and frame 30 at 1001000.
    return std::llround(double(i) * rateDen / rateNum * 1e6);
}

const std::vector<Clip> &clips()
{
    static const char *const h264 = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac";
    static const char *const mpeg2 = "-c:v mpeg2video -q:v 2 -c:a mp2";
    // MPEG-PS seeks land on a picture that is no key frame, and the first one decoded is
    // the next GOP's.
    static const std::vector<Clip> all {
        { "mp4_ntsc", "mp4", h264, 30000, 1001, 90, true },
        { "mkv_ntsc", "mkv", h264, 30000, 1001, 90, true },
        { "mpg_ntsc", "mpg", mpeg2, 30000, 1001, 90, false },
        { "avi_ntsc", "avi", "-c:v mpeg4 -q:v 3 -c:a pcm_s16le", 30000, 1001, 90, true },
        { "mp4_ntsc_tick_late", "mp4", "-c:v mpeg4 -q:v 3 -c:a aac", 30000, 1001, 90, true,
            "pts=PTS+1-not(N):dts=DTS+1-not(N)" },
        { "mp4_pal", "mp4", h264, 25, 1, 75, true },
        { "mpg_pal", "mpg", mpeg2, 25, 1, 75, false },
    };
    return all;
}

const Clip &clip(const char *name)
{
    for (const Clip &c : clips())
        if (qstrcmp(c.name, name) == 0)
            return c;
    // An unknown name answers the first clip. The reference stays valid because the list is
    // static.
    return clips().front();
}

QString make(const Clip &clip)
{
    const QString rate = QStringLiteral("%1/%2").arg(clip.rateNum).arg(clip.rateDen);
    // The sound is cut to the length of the pictures: 90 frames at 30000/1001 last 3.003 s.
    const QString seconds = QString::number(double(clip.frames) * clip.rateDen / clip.rateNum);
    // Bit b of the frame number N lights the cell b (X * 8 / W) of the top half.
    const QString pattern
        = QStringLiteral("nullsrc=size=320x240:rate=%1,format=yuv420p,"
                         "geq=lum='if(lt(Y,H/2),if(mod(floor(N/pow(2,floor(X*%2/W))),2),%3,%4),"
                         "128)':cb=128:cr=128")
              .arg(rate)
              .arg(kBits)
              .arg(kLight)
              .arg(kDark);
    // The picture source has no end of its own, so -frames:v is what stops it.
    QStringList arguments { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        pattern, QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
        QStringLiteral("-frames:v"), QString::number(clip.frames), QStringLiteral("-ac"),
        QStringLiteral("2") };
    arguments << QString::fromLatin1(clip.codecs).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString name
        = QStringLiteral("numbered-%1.%2").arg(QLatin1String(clip.name), clip.extension);
    if (!clip.retime)
        return TestSupport::mediaFixture(name, arguments);
    const QString coded = TestSupport::mediaFixture(QStringLiteral("coded-") + name, arguments);
    if (coded.isEmpty())
        return {};
    // Copying the stream changes the packet times without coding again. In setts, N is the
    // packet's index and not(N) is 1 only for 0, so an expression such as PTS+1-not(N) leaves the
    // first packet alone and moves the others one tick later.
    return TestSupport::mediaFixture(name,
        { QStringLiteral("-i"), coded, QStringLiteral("-map"), QStringLiteral("0"),
            QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-bsf:v"),
            QStringLiteral("setts=") + QLatin1String(clip.retime) });
}

int numberOf(const uint8_t *luma, int linesize, int width, int height)
{
    if (!luma || width < kBits || height < 4)
        return -1;
    // A quarter of the height is the middle of the top half, well away from the grey below: row 30
    // of 120.
    const uint8_t *row = luma + int64_t(height / 4) * linesize;
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        // This is the centre of the cell, where scaling and compression blur least. At width 160
        // the columns are 10, 30 and so on up to 150. Light cells 0 and 2 give 1 + 4 = 5.
        const int value = row[(2 * bit + 1) * width / (2 * kBits)];
        if (value >= kLight - kMargin)
            number |= 1 << bit;
        else if (value > kDark + kMargin)
            return -1;
    }
    return number;
}

int numberOf(const AVFrame *frame)
{
    if (!frame || !frame->data[0])
        return -1;
    // linesize is passed apart from width because decoded rows may be padded. The reading expects
    // 8-bit luma in plane 0.
    return numberOf(frame->data[0], frame->linesize[0], frame->width, frame->height);
}

std::vector<int> numbersInFile(const QString &path)
{
    // The passthrough mode keeps ffmpeg from repeating or dropping pictures to even out the rate,
    // so the list shows what the file holds.
    const TestSupport::ProgramResult decoded = TestSupport::runProgram(QStringLiteral("ffmpeg"),
        { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
            QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:v:0"),
            QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-vf"),
            QStringLiteral("scale=%1:%2").arg(kReadWidth).arg(kReadHeight),
            QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-f"),
            QStringLiteral("rawvideo"), QStringLiteral("-") },
        {}, 120000);
    std::vector<int> numbers;
    if (decoded.exitCode != 0)
        return numbers;
    const qsizetype size = qsizetype(kReadWidth) * kReadHeight;
    const auto *bytes = reinterpret_cast<const uint8_t *>(decoded.output.constData());
    // Raw video has no row padding, so the width serves as line size. An unreadable picture adds
    // -1 and keeps its place in the list.
    for (qsizetype at = 0; at + size <= decoded.output.size(); at += size)
        numbers.push_back(numberOf(bytes + at, kReadWidth, kReadWidth, kReadHeight));
    return numbers;
}

std::vector<int> sequence(int first, int last)
{
    // last is not included: sequence(3, 6) is 3, 4, 5. The max() turns a reversed range into an
    // empty list instead of a huge size.
    std::vector<int> numbers(size_t(std::max(last - first, 0)));
    std::iota(numbers.begin(), numbers.end(), first);
    return numbers;
}

} // namespace NumberedFrames
