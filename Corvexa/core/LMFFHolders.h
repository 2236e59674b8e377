#pragma once

// Owning holders for FFmpeg objects, so every function has one cleanup path.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>

struct LMFFFrameFree
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct LMFFPacketFree
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct LMFFCodecContextFree
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
// For a demuxer opened with avformat_open_input.
struct LMFFInputFree
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
// For a context made with avformat_alloc_context and never opened as input.
struct LMFFFormatContextFree
{
    void operator()(AVFormatContext *context) const { avformat_free_context(context); }
};
struct LMFFSwsFree
{
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};

using LMFFFramePtr = std::unique_ptr<AVFrame, LMFFFrameFree>;
using LMFFPacketPtr = std::unique_ptr<AVPacket, LMFFPacketFree>;
using LMFFCodecContextPtr = std::unique_ptr<AVCodecContext, LMFFCodecContextFree>;
using LMFFInputPtr = std::unique_ptr<AVFormatContext, LMFFInputFree>;
using LMFFFormatContextPtr = std::unique_ptr<AVFormatContext, LMFFFormatContextFree>;
using LMFFSwsPtr = std::unique_ptr<SwsContext, LMFFSwsFree>;

// Codec threads. FFmpeg's threads hand buffers over with atomics inside libavutil, which the
// thread sanitizer cannot see (FFmpeg is not built with it), so sanitizer builds decode and
// encode on the calling thread and the checks stay about our own threads.
namespace LMFFCodecThreads {
#if defined(__SANITIZE_THREAD__)
constexpr int videoDecoder = 1;
constexpr int encoder = 1;
constexpr int scaler = 1;
#else
// Enough to keep up with encoding, few enough that the frames a decoder holds back stay
// within a short forward read.
constexpr int videoDecoder = 4;
constexpr int encoder = 0; // as many as the encoder likes
constexpr int scaler = 4; // slices of one picture conversion
#endif
} // namespace LMFFCodecThreads
