#pragma once

// Clips whose every picture shows its own number, for tests that check which source frame
// an output frame shows. The number (0-255) is written in binary across the top half of
// the picture, one cell per bit (white for 1, black for 0), bit 0 at the left; cells an
// eighth of the width wide survive scaling and lossy coding. Made once with the ffmpeg
// program into <build>/fixtures and reused.

#include <QString>

#include <cstdint>
#include <ostream>
#include <vector>

struct AVFrame;

namespace NumberedFrames {

struct Clip
{
    const char *name; // test name, and the fixture's name with the extension
    const char *extension; // picks the container
    const char *codecs; // ffmpeg arguments for the codecs
    int rateNum, rateDen; // frames per second, as a fraction
    int frames;
    bool seeksToTheFrame; // whether a seek there lands on the frame asked for
    // setts options applied to the coded video in a second pass (stream copy), or null.
    const char *retime = nullptr;

    // Start of frame i at the clip's rate, microseconds (rounded as the engine's callers do).
    int64_t frameTime(int64_t i) const;
};

// Test parameters print as the clip's name.
inline void PrintTo(const Clip &clip, std::ostream *os)
{
    *os << clip.name;
}

// NTSC and PAL rates in containers whose time bases differ: one frame (AVI), 1/1000
// (Matroska), the rate's own (MP4), 90 kHz (MPEG-PS, whose video starts after its audio),
// and an MP4 whose frames after the first carry times a tick late, as a muxer that
// truncates writes them.
const std::vector<Clip> &clips();
// The clip of that name in clips(); the first one when there is none.
const Clip &clip(const char *name);

// The clip's path, or an empty string when ffmpeg could not make it. 320x240 pictures
// and a 440 Hz tone of the same length.
QString make(const Clip &clip);

// The number a picture shows; -1 when a cell is neither clearly dark nor clearly light, or
// without a picture. The luma plane is enough.
int numberOf(const uint8_t *luma, int linesize, int width, int height);
int numberOf(const AVFrame *frame);
// The number every picture of a file shows, in presentation order, as ffmpeg decodes it
// (no frames dropped or repeated); empty when ffmpeg fails.
std::vector<int> numbersInFile(const QString &path);

// first, first + 1, ..., last - 1.
std::vector<int> sequence(int first, int last);

} // namespace NumberedFrames
