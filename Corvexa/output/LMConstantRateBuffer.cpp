/*
 * Replays the decoder buffer's fill level packet by packet and pads a packet with zeros when the
 * level would pass the buffer's size.
 */
#include "output/LMConstantRateBuffer.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <climits>
#include <cmath>
#include <cstring>

LMConstantRateBuffer::LMConstantRateBuffer(int64_t size, int64_t startLevel, double bitsPerFrame)
    : m_size(size)
    , m_level(double(startLevel))
    , m_bitsPerFrame(bitsPerFrame)
{
}

LMConstantRateBuffer LMConstantRateBuffer::of(const AVCodecContext *codec)
{
    return LMConstantRateBuffer(codec->rc_buffer_size, codec->rc_initial_buffer_occupancy,
        double(codec->rc_max_rate) * av_q2d(codec->time_base));
}

bool LMConstantRateBuffer::stuff(AVPacket *packet)
{
    if (!packet)
        return false;
    // With size and level 1,835,008, a 20,000-byte packet and 166,833.33 bits entering, the level
    // would be 6,833.33 bits over: 855 zero bytes bring it to 1,835,001.33.
    const double after = m_level - 8.0 * double(packet->size) + m_bitsPerFrame;
    const double over = after - double(m_size);
    const int64_t bytes = over > 0 ? int64_t(std::ceil(over / 8)) : 0;
    if (!appendZeros(packet, bytes))
        return false;
    m_level = after - 8.0 * double(bytes);
    m_stuffed += bytes;
    return true;
}

bool LMConstantRateBuffer::appendZeros(AVPacket *packet, int64_t bytes)
{
    if (bytes <= 0)
        return true;
    if (!packet || bytes > INT_MAX - packet->size)
        return false;
    const int size = packet->size;
    if (av_grow_packet(packet, int(bytes)) < 0)
        return false;
    // av_grow_packet leaves the added bytes unset.
    std::memset(packet->data + size, 0, size_t(bytes));
    return true;
}
