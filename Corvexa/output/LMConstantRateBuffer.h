#pragma once

// The decoder buffer of a constant-rate MPEG-2 stream, replayed as its pictures come out of
// the encoder: bits enter at the stream's rate, and each picture (with its headers and any
// stuffing) leaves one frame period after the one before. FFmpeg's rate control counts
// whole bits for a frame period, so at a rate whose frame period brings a fraction of a bit
// more (5000 kbit/s at 29.97 fps: 166,833.33 bits) its model falls a little further behind
// the real buffer with every picture, and the stuffing it adds when its model is full no
// longer keeps the real buffer from overflowing. stuff() adds the zero bytes that keep the
// level before each picture within the buffer's size.
//
// Threads: used by one thread at a time.

#include <cstdint>

struct AVCodecContext;
struct AVPacket;

class LMConstantRateBuffer
{
public:
    // size: bits the buffer holds; startLevel: bits in it before the first picture leaves;
    // bitsPerFrame: what enters it in one frame period.
    LMConstantRateBuffer(int64_t size, int64_t startLevel, double bitsPerFrame);
    // An open encoder's: its buffer size and start level, its maximum rate over its time base.
    static LMConstantRateBuffer of(const AVCodecContext *codec);

    // The next picture's packet leaves the buffer, then a frame period enters it; zero bytes
    // are appended to the packet where the level would pass the size. False when the packet
    // cannot grow (it stays as it was).
    bool stuff(AVPacket *packet);
    // Bytes appended so far.
    int64_t stuffedBytes() const { return m_stuffed; }
    // Bits before the next picture leaves.
    double level() const { return m_level; }

    // Appends that many zero bytes to the packet's data: stuffing before the next start code.
    static bool appendZeros(AVPacket *packet, int64_t bytes);

private:
    int64_t m_size;
    double m_level;
    double m_bitsPerFrame;
    int64_t m_stuffed = 0;
};
