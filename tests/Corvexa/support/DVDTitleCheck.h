#pragma once

// Checks of a DVD program stream that real players and authoring tools rely on: whole
// 2048-byte packs, each opening with a pack header of mux rate 25,200 (x 50 bytes/s); and
// that dvdauthor takes the stream into a title that lsdvd reads back. And the pictures of
// two titles side by side.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

namespace DVDTitleCheck {

// A DVD title made from one of NumberedFrames::clips(): NTSC and PAL, 4:3 and 16:9, each
// from a 29.97 and a 25 fps source.
struct TitleCase
{
    const char *name;
    const char *clip; // of NumberedFrames::clips()
    bool pal;
    const char *aspect; // "4:3" / "16:9"
};

inline constexpr TitleCase kTitleCases[] = {
    { "ntsc_4x3_from_2997", "mp4_ntsc", false, "4:3" },
    { "ntsc_16x9_from_25", "mp4_pal", false, "16:9" },
    { "pal_4x3_from_25", "mp4_pal", true, "4:3" },
    { "pal_16x9_from_2997", "mp4_ntsc", true, "16:9" },
};

inline void PrintTo(const TitleCase &c, std::ostream *out)
{
    *out << c.name;
}

// Empty when every pack is whole and declares that mux rate; otherwise what is wrong.
QStringList packFaults(const QString &path);

struct Authored
{
    bool authored = false; // dvdauthor exited 0 without an "ERR:" line
    QString errors; // dvdauthor's messages
    QString listing; // lsdvd -v of the disc; empty when lsdvd failed
    double titleSeconds = -1; // title 1's length as lsdvd gives it
};

// dvdauthor makes a disc in folder (emptied first) with the stream as the one title of a
// title set of that format ("ntsc" / "pal") and aspect ("4:3" / "16:9"); lsdvd lists it.
Authored authorTitle(
    const QString &stream, const QString &folder, const QString &format, const QString &aspect);

// The luma planes of every picture of the file's video as ffmpeg decodes it; empty when
// ffmpeg fails.
std::vector<QByteArray> lumaPictures(const QString &path, int width, int height);
// The mean absolute difference of two luma planes; 255 when their sizes differ or both are
// empty.
double meanDifference(const QByteArray &a, const QByteArray &b);

} // namespace DVDTitleCheck
