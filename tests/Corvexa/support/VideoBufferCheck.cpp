/*
 * Measures an MPEG-2 video stream against the decoder buffer model by parsing its headers
 * directly. A file's video is first copied out by ffmpeg, and its bytes go to checkElementary. One
 * pass over the start codes collects pictures, GOP openings and the declared rate and buffer size.
 * Later passes work out each picture's size, check GOPs and segment starts, and replay the buffer
 * level. Picture sizes must be known before the replay, because each one is taken out of the
 * buffer in turn.
 */
#include "support/VideoBufferCheck.h"

#include "TestSupport.h"

#include <algorithm>
#include <cmath>

namespace VideoBufferCheck {

namespace {

constexpr int kStartPicture = 0x00;
constexpr int kStartSequence = 0xB3;
constexpr int kStartExtension = 0xB5;
constexpr int kStartGop = 0xB8;
constexpr int kSequenceExtensionId = 1;
constexpr int kNoVbvDelay = 0xFFFF;
constexpr int kTicksPerSecond = 90000; // vbv_delay's clock
constexpr int kMaxFaults = 20; // listed; the rest are counted

// Reads bits most significant first from a byte position on; past the end reads zeros.
class BitReader
{
public:
    // Keeps a reference to the bytes, so the array has to outlive the reader.
    BitReader(const QByteArray &bytes, qsizetype at)
        : m_bytes(bytes)
        , m_bit(int64_t(at) * 8)
    {
    }
    uint32_t read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++m_bit) {
            const qsizetype byte = qsizetype(m_bit / 8);
            // The top bit of a byte comes first: m_bit 10 is byte 1 shifted right by 5.
            const int bit
                = byte < m_bytes.size() ? (uint8_t(m_bytes[byte]) >> (7 - m_bit % 8)) & 1 : 0;
            value = (value << 1) | uint32_t(bit);
        }
        return value;
    }

private:
    const QByteArray &m_bytes;
    int64_t m_bit;
};

struct StartCode
{
    qsizetype at; // of the 00 00 01 prefix
    int code;
};

// Lists start codes in stream order. The loop stops while a code byte still follows the prefix, so
// a prefix cut off at the end is ignored.
std::vector<StartCode> startCodes(const QByteArray &stream)
{
    std::vector<StartCode> codes;
    const qsizetype size = stream.size();
    for (qsizetype i = 0; i + 3 < size; ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            codes.push_back({ i, uint8_t(stream[i + 3]) });
            // With the loop's own step this moves on four bytes, so the code byte, 00 for a
            // picture, is not taken as the beginning of another prefix.
            i += 3;
        }
    }
    return codes;
}

// The GOP time code as a frame number at the rounded rate (drop-frame numbering when the
// flag says so).
int64_t timeCodeFrames(uint32_t code, int roundedRate)
{
    // From the top, the 25 bits are the drop flag, 5 of hours, 6 of minutes, a marker bit, 6 of
    // seconds and 6 of pictures. The marker at bit 12 is skipped.
    const bool drop = (code >> 24) & 1;
    const int64_t hours = (code >> 19) & 0x1F;
    const int64_t minutes = (code >> 13) & 0x3F;
    const int64_t seconds = (code >> 6) & 0x3F;
    const int64_t pictures = code & 0x3F;
    int64_t frames = ((hours * 60 + minutes) * 60 + seconds) * roundedRate + pictures;
    if (drop) {
        const int64_t totalMinutes = hours * 60 + minutes;
        // Drop-frame numbering skips two numbers each minute except every tenth. At 30, 00:01:00
        // picture 2 gives 1802 - 2 = 1800, and 00:10:00 picture 0 gives 18000 - 18 = 17982.
        frames -= 2 * (totalMinutes - totalMinutes / 10);
    }
    return frames;
}

} // namespace

Expectations dvdExpectations(bool pal, int64_t bitRate)
{
    Expectations expect;
    expect.bitRate = bitRate;
    expect.maxGopPictures = pal ? 15 : 18;
    expect.framerateNum = pal ? 25 : 30000;
    expect.framerateDen = pal ? 1 : 1001;
    return expect;
}

Report checkElementary(const QByteArray &stream, const Expectations &expect)
{
    Report report;
    int faultCount = 0;
    // Counts every fault but lists only the first kMaxFaults, so a badly broken stream keeps a
    // readable report.
    auto fault = [&](const QString &text) {
        if (++faultCount <= kMaxFaults)
            report.faults << text;
    };
    // Time codes count whole frames: 30000/1001 becomes 30500 / 1001 = 30, and 25/1 stays 25.
    const int roundedRate = (expect.framerateNum + expect.framerateDen / 2) / expect.framerateDen;

    // Picture units: the headers before a picture, the picture, its slices and any stuffing,
    // up to the next unit's first header.
    struct Unit
    {
        qsizetype start;
        qsizetype picture; // offset of the picture start code
    };
    std::vector<Unit> units;
    std::vector<int64_t> gopStarts; // picture index each GOP opens at
    // Set by a sequence header, a GOP header or the picture itself, whichever comes first, so
    // those headers' bits are charged to the picture they precede.
    qsizetype pending = -1; // first header since the last picture
    bool sequenceSeen = false, gopSeen = false;
    int64_t bitRateValue = 0, bufferValue = 0;
    for (const StartCode &code : startCodes(stream)) {
        BitReader bits(stream, code.at + 4);
        switch (code.code) {
        case kStartSequence: {
            if (pending < 0)
                pending = code.at;
            sequenceSeen = true;
            bits.read(12 + 12 + 4 + 4); // size, aspect, rate
            // Assigned afresh at each sequence header, which also clears the high bits an earlier
            // extension added. The values of the last header are the ones reported.
            bitRateValue = bits.read(18);
            bits.read(1);
            bufferValue = bits.read(10);
            break;
        }
        case kStartExtension: {
            // The sequence extension right after a sequence header widens its two values.
            if (sequenceSeen && int(bits.read(4)) == kSequenceExtensionId) {
                bits.read(8 + 1 + 2 + 2 + 2); // profile, progressive, chroma, size extensions
                bitRateValue |= int64_t(bits.read(12)) << 18;
                bits.read(1);
                bufferValue |= int64_t(bits.read(8)) << 10;
            }
            break;
        }
        case kStartGop: {
            if (pending < 0)
                pending = code.at;
            gopSeen = true;
            const uint32_t timeCode = bits.read(25);
            const bool closed = bits.read(1);
            // Pictures counted so far, which is the index the next picture will get. Time codes
            // therefore have to start at zero and count on without a jump.
            const int64_t index = int64_t(report.pictures.size());
            if (!closed)
                fault(QString("GOP %1 (picture %2) is open").arg(report.gops).arg(index));
            const int64_t frames = timeCodeFrames(timeCode, roundedRate);
            if (frames != index)
                fault(QString("GOP %1 time code says frame %2, it opens at picture %3")
                          .arg(report.gops)
                          .arg(frames)
                          .arg(index));
            gopStarts.push_back(index);
            ++report.gops;
            break;
        }
        case kStartPicture: {
            if (pending < 0)
                pending = code.at;
            bits.read(10); // temporal reference
            Picture picture;
            // Types 1, 2 and 3 give I, P and B; 0 gives '?', and anything above 3 is clamped to B.
            picture.type = "?IPB"[std::min<uint32_t>(bits.read(3), 3)];
            picture.vbvDelay = int(bits.read(16));
            picture.sequenceHeader = sequenceSeen;
            picture.gopStart = gopSeen;
            report.pictures.push_back(picture);
            units.push_back({ pending, code.at });
            // The headers belong to this picture alone; the next one starts collecting again.
            pending = -1;
            sequenceSeen = gopSeen = false;
            break;
        }
        default:
            break;
        }
    }
    // The header counts the rate in units of 400 bits per second and the buffer in units of 16384
    // bits: a value of 112 is 1835008 bits.
    report.bitRate = bitRateValue * 400;
    report.bufferSize = bufferValue * 16384;
    report.parsed = !report.pictures.empty() && report.bitRate > 0 && report.bufferSize > 0
        && report.pictures.front().sequenceHeader;
    if (!report.parsed) {
        report.faults << "no sequence header before the first picture, or no pictures";
        return report;
    }
    for (size_t i = 0; i < units.size(); ++i) {
        // A unit reaches to the next unit's first header, so slices and stuffing count for the
        // picture before them. The last unit takes everything to the end of the stream.
        const qsizetype end = i + 1 < units.size() ? units[i + 1].start : stream.size();
        report.pictures[i].bits = int64_t(end - units[i].start) * 8;
    }
    if (expect.bitRate > 0 && report.bitRate != expect.bitRate)
        fault(QString("declared bit rate %1, expected %2").arg(report.bitRate).arg(expect.bitRate));
    if (expect.bufferSize > 0 && report.bufferSize != expect.bufferSize)
        fault(QString("declared buffer %1 bits, expected %2")
                  .arg(report.bufferSize)
                  .arg(expect.bufferSize));

    // GOP lengths and segment starts.
    for (size_t g = 0; g < gopStarts.size(); ++g) {
        const int64_t end
            = g + 1 < gopStarts.size() ? gopStarts[g + 1] : int64_t(report.pictures.size());
        if (end - gopStarts[g] > expect.maxGopPictures)
            fault(QString("GOP %1 holds %2 pictures").arg(g).arg(end - gopStarts[g]));
        if (report.pictures[size_t(gopStarts[g])].type != 'I')
            fault(QString("GOP %1 does not open with an I picture").arg(g));
    }
    for (const int64_t start : expect.pieceStarts) {
        // Checked before the start is used as an index into the pictures.
        if (start < 0 || start >= int64_t(report.pictures.size())) {
            fault(QString("segment start %1 lies beyond the stream").arg(start));
            continue;
        }
        const Picture &picture = report.pictures[size_t(start)];
        if (!picture.sequenceHeader || !picture.gopStart || picture.type != 'I')
            fault(QString("segment at picture %1 opens without a sequence header, a GOP and "
                          "an I picture")
                      .arg(start));
    }

    // The buffer, replayed.
    const double rate = double(report.bitRate);
    // At 8000000 bits per second and 30000/1001 frames per second, about 266933 bits arrive per
    // frame, and one tick is worth about 88.9 bits.
    const double fill = rate * expect.framerateDen / expect.framerateNum; // bits per frame
    const double tick = rate / kTicksPerSecond; // bits per vbv_delay tick
    const double size = double(report.bufferSize);
    // vbv_delay counts from the arrival of the picture start code. The headers and the four bytes
    // of that code are already in the buffer by then, so they are added to what the delay stands
    // for.
    auto headBits = [&](size_t i) { return 8.0 * double(units[i].picture - units[i].start + 4); };
    // Without a first delay there is no level to begin the replay from, so lowest and highest stay
    // 0.
    if (report.pictures.front().vbvDelay == kNoVbvDelay) {
        fault("the first picture gives no vbv_delay");
        return report;
    }
    double level = report.pictures.front().vbvDelay * tick + headBits(0); // before it leaves
    report.lowest = int64_t(size);
    for (size_t i = 0; i < report.pictures.size(); ++i) {
        const Picture &picture = report.pictures[i];
        // Tested before the picture is removed, when the buffer is at its fullest for this frame
        // period.
        if (level > size + tick)
            fault(QString("overflow before picture %1: %2 bits").arg(i).arg(int64_t(level)));
        if (level + tick < double(picture.bits))
            fault(QString("underflow at picture %1: %2 bits of %3 there")
                      .arg(i)
                      .arg(int64_t(level))
                      .arg(picture.bits));
        if (picture.vbvDelay != kNoVbvDelay) {
            const double said = picture.vbvDelay * tick + headBits(i);
            // The replay starts from one delay rounded to a tick and is compared with another, so
            // the two can differ by up to two ticks in a sound stream.
            if (std::fabs(said - level) > 2 * tick)
                fault(QString("picture %1: vbv_delay says %2 bits, the buffer holds %3")
                          .arg(i)
                          .arg(int64_t(said))
                          .arg(int64_t(level)));
        }
        report.highest = std::max(report.highest, int64_t(level));
        // The level is never clamped: after an underflow it goes on below zero, and later pictures
        // are judged from there.
        level -= double(picture.bits);
        report.lowest = std::min(report.lowest, int64_t(level));
        level += fill;
    }
    // Added directly, not through fault, so the total is listed beyond the limit and not counted
    // itself.
    if (faultCount > kMaxFaults)
        report.faults << QString("... %1 faults in all").arg(faultCount);
    return report;
}

QByteArray elementaryStreamOf(const QString &path)
{
    // Stream copy keeps the coded bits as they are; encoding again would change the picture sizes
    // and delays being checked.
    const TestSupport::ProgramResult run = TestSupport::runProgram("ffmpeg",
        { "-v", "error", "-i", path, "-map", "0:v:0", "-c", "copy", "-f", "mpeg2video", "-" }, {},
        120000);
    return run.exitCode == 0 ? run.output : QByteArray();
}

Report checkFile(const QString &path, const Expectations &expect)
{
    const QByteArray stream = elementaryStreamOf(path);
    // The report returned here keeps parsed false, so passed() fails as well as listing the
    // reason.
    if (stream.isEmpty()) {
        Report report;
        report.faults << "ffmpeg could not read the video of " + path;
        return report;
    }
    return checkElementary(stream, expect);
}

} // namespace VideoBufferCheck
