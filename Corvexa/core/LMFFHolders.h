#pragma once

// Owning holders for FFmpeg objects, so every function has one cleanup path. Only forward
// declarations here, so any header can hold FFmpeg objects without FFmpeg's headers; the
// deleters' bodies are in LMFFHolders.cpp. Every deleter takes null.

#include <memory>

struct AVAudioFifo;
struct AVBufferPool;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;
struct SwsContext;

struct LMFFFrameFree
{
    void operator()(AVFrame *frame) const;
};
struct LMFFPacketFree
{
    void operator()(AVPacket *packet) const;
};
struct LMFFCodecContextFree
{
    void operator()(AVCodecContext *context) const;
};
// For a demuxer opened with avformat_open_input.
struct LMFFInputFree
{
    void operator()(AVFormatContext *context) const;
};
// For a context made with avformat_alloc_context and never opened as input.
struct LMFFFormatContextFree
{
    void operator()(AVFormatContext *context) const;
};
// For custom I/O made with avio_alloc_context over an av_malloc'ed buffer: frees the buffer
// the context holds at the end (FFmpeg may have replaced the one it was given), then the
// context.
struct LMFFIOContextFree
{
    void operator()(AVIOContext *context) const;
};
struct LMFFSwsFree
{
    void operator()(SwsContext *context) const;
};
struct LMFFSwrFree
{
    void operator()(SwrContext *context) const;
};
struct LMFFAudioFifoFree
{
    void operator()(AVAudioFifo *fifo) const;
};
// Buffers still referenced elsewhere are freed when they are released.
struct LMFFBufferPoolFree
{
    void operator()(AVBufferPool *pool) const;
};

using LMFFFramePtr = std::unique_ptr<AVFrame, LMFFFrameFree>;
using LMFFPacketPtr = std::unique_ptr<AVPacket, LMFFPacketFree>;
using LMFFCodecContextPtr = std::unique_ptr<AVCodecContext, LMFFCodecContextFree>;
using LMFFInputPtr = std::unique_ptr<AVFormatContext, LMFFInputFree>;
using LMFFFormatContextPtr = std::unique_ptr<AVFormatContext, LMFFFormatContextFree>;
using LMFFIOContextPtr = std::unique_ptr<AVIOContext, LMFFIOContextFree>;
using LMFFSwsPtr = std::unique_ptr<SwsContext, LMFFSwsFree>;
using LMFFSwrPtr = std::unique_ptr<SwrContext, LMFFSwrFree>;
using LMFFAudioFifoPtr = std::unique_ptr<AVAudioFifo, LMFFAudioFifoFree>;
using LMFFBufferPoolPtr = std::unique_ptr<AVBufferPool, LMFFBufferPoolFree>;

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
