/*
 * Examines a DVD program stream by walking its packs, by having dvdauthor and lsdvd process it,
 * and by decoding it to luma planes that can be compared. The checks are independent of one
 * another and share only the TestSupport calls that read files and run programs. They report
 * failure in what they return, as a fault list, a partly filled struct or an empty vector, and
 * leave the verdict to the test.
 */
#include "support/DVDTitleCheck.h"

#include "TestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <cstdlib>

namespace DVDTitleCheck {

namespace {

constexpr int kPackSize = 2048;
constexpr int kMuxRate = 25200; // 50-byte units per second: 10.08 Mbit/s

} // namespace

QStringList packFaults(const QString &path)
{
    QStringList faults;
    const QByteArray bytes = TestSupport::readFile(path);
    if (bytes.isEmpty())
        return { "cannot read " + path };
    if (bytes.size() % kPackSize != 0)
        faults << QString("%1 bytes are no whole number of packs").arg(bytes.size());
    // The fixed part of an MPEG-2 pack header is 14 bytes, so the bound keeps p[12] inside the
    // data when the last pack is short: with 4100 bytes, the offsets 0 and 2048 are checked and
    // 4096 is not. The walk ends at the first bad pack rather than listing every later one.
    for (qsizetype at = 0; at + 14 <= bytes.size(); at += kPackSize) {
        const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData() + at);
        if (!(p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA)) {
            faults << QString("no pack header at %1").arg(at);
            break;
        }
        // The rate is a 22-bit field: 8 bits, 8 bits, then the upper 6 of p[12], whose low two are
        // marker bits. Bytes 01 89 C3 give 16384 + 8768 + 48 = 25200.
        const int muxRate = (p[10] << 14) | (p[11] << 6) | (p[12] >> 2);
        if (muxRate != kMuxRate) {
            faults << QString("pack at %1 declares mux rate %2").arg(at).arg(muxRate);
            break;
        }
    }
    return faults;
}

Authored authorTitle(
    const QString &stream, const QString &folder, const QString &format, const QString &aspect)
{
    Authored result;
    QDir(folder).removeRecursively();
    const QString xml = folder + ".xml";
    if (!TestSupport::writeFile(xml,
            QString("<dvdauthor dest=\"%1\"><vmgm/><titleset><titles><video format=\"%2\" "
                    "aspect=\"%3\"/><pgc><vob file=\"%4\"/></pgc></titles></titleset>"
                    "</dvdauthor>")
                .arg(folder, format, aspect, stream)
                .toUtf8()))
        return result;
    // This changes the environment of the test process itself and outlasts the call; each call
    // sets it again for its own format.
    qputenv("VIDEO_FORMAT", format.toUpper().toUtf8());
    const TestSupport::ProgramResult authored
        = TestSupport::runProgram("dvdauthor", { "-x", xml }, {}, 120000);
    result.errors = QString::fromUtf8(authored.errors);
    result.authored = authored.exitCode == 0 && !authored.errors.contains("ERR:");
    if (!result.authored)
        return result;
    const TestSupport::ProgramResult listed = TestSupport::runProgram("lsdvd", { "-v", folder });
    if (listed.exitCode != 0)
        return result;
    result.listing = QString::fromUtf8(listed.output);
    const QRegularExpression title(
        QStringLiteral("Title: 01, Length: (\\d+):(\\d+):(\\d+)\\.(\\d+)"));
    // The fourth group counts as milliseconds: 00:01:02.500 becomes 62.5. Without a match
    // titleSeconds stays -1 while the listing is kept.
    const QRegularExpressionMatch match = title.match(result.listing);
    if (match.hasMatch())
        result.titleSeconds = match.captured(1).toInt() * 3600.0 + match.captured(2).toInt() * 60.0
            + match.captured(3).toInt() + match.captured(4).toInt() / 1000.0;
    return result;
}

std::vector<QByteArray> lumaPictures(const QString &path, int width, int height)
{
    const TestSupport::ProgramResult run = TestSupport::runProgram("ffmpeg",
        { "-v", "error", "-i", path, "-map", "0:v:0", "-f", "rawvideo", "-pix_fmt", "gray", "-" },
        {}, 120000);
    std::vector<QByteArray> pictures;
    // Gray raw video is one byte a pixel without padding. Nothing is scaled here, so width and
    // height must be the file's own or the cuts drift from picture to picture. An incomplete
    // picture at the end is dropped.
    const qsizetype size = qsizetype(width) * height;
    for (qsizetype at = 0; run.exitCode == 0 && at + size <= run.output.size(); at += size)
        pictures.push_back(run.output.mid(at, size));
    return pictures;
}

double meanDifference(const QByteArray &a, const QByteArray &b)
{
    // 255 is the largest difference two bytes can have, so planes that cannot be compared fail any
    // upper limit below it.
    if (a.size() != b.size() || a.isEmpty())
        return 255;
    int64_t sum = 0;
    // The cast to uint8_t comes first because char may be signed: 0xFF against 0x01 must count
    // 254, not 2.
    for (qsizetype i = 0; i < a.size(); ++i)
        sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return double(sum) / double(a.size());
}

} // namespace DVDTitleCheck
