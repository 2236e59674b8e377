#pragma once

// Replays an MPEG-2 video stream through the decoder buffer of a constant-rate model and
// checks the GOP rules a DVD player relies on. The stream's bits enter the buffer at the
// bit rate of its sequence header; each picture (with the sequence and GOP headers before
// it) leaves it at once, one frame period after the one before; the first leaves when its
// vbv_delay says. Faults are: a picture not wholly in the buffer when it leaves
// (underflow), more bits in the buffer than its size (overflow), a picture's vbv_delay
// that disagrees with the replayed buffer, an open GOP, a GOP longer than allowed, a GOP
// time code that does not count on from the pictures before it, and a segment start that
// is not a GOP opening with a sequence header and an I picture. vbv_delay carries 90 kHz
// ticks, so the model is known to one tick: levels within one tick's bits of a limit pass.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace VideoBufferCheck {

struct Expectations
{
    int64_t bitRate = 0; // bits per second the sequence header must declare; 0: any
    int64_t bufferSize = 1835008; // bits the sequence header must declare; 0: any
    int maxGopPictures = 18;
    int framerateNum = 30000; // frames per second, as a fraction
    int framerateDen = 1001;
    // Picture indexes (in stream order) where a segment starts: each must open a closed GOP
    // with a sequence header and an I picture.
    std::vector<int64_t> pieceStarts;
};

// A DVD title's: the bit rate given, a GOP of at most 15 pictures at 25 fps (PAL) or 18 at
// 29.97 fps (NTSC), the 1,835,008-bit buffer.
Expectations dvdExpectations(bool pal, int64_t bitRate);

struct Picture
{
    int64_t bits = 0; // with the headers before it and any stuffing after it
    char type = '?'; // 'I', 'P', 'B'
    int vbvDelay = 0xFFFF; // 90 kHz ticks; 0xFFFF when not given
    bool sequenceHeader = false; // a sequence header comes before it
    bool gopStart = false;
};

struct Report
{
    bool parsed = false; // a sequence header and at least one picture were found
    int64_t bitRate = 0; // declared, bits per second
    int64_t bufferSize = 0; // declared, bits
    std::vector<Picture> pictures;
    int gops = 0;
    int64_t lowest = 0; // the least bits left in the buffer after a picture left it
    int64_t highest = 0; // the most bits in the buffer just before a picture left it
    QStringList faults; // empty when the stream passes

    bool passed() const { return parsed && faults.isEmpty(); }
};

// An elementary stream's bytes.
Report checkElementary(const QByteArray &stream, const Expectations &expect);
// The video stream of a file (an elementary or program stream), read out with ffmpeg.
Report checkFile(const QString &path, const Expectations &expect);
// The file's video elementary stream, as ffmpeg copies it out; empty when it fails.
QByteArray elementaryStreamOf(const QString &path);

} // namespace VideoBufferCheck
