/*
 * Hands each FFmpeg object that a holder owns back to the FFmpeg call that frees its kind. A
 * unique_ptr runs these operators when it is destroyed or reset, so they must not be called on an
 * object that a holder still owns.
 */
#include "core/LMFFHolders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

void LMFFFrameFree::operator()(AVFrame *frame) const
{
    // FFmpeg's double-pointer calls null the pointer they are given; here that is only the
    // by-value parameter.
    av_frame_free(&frame);
}

void LMFFPacketFree::operator()(AVPacket *packet) const
{
    av_packet_free(&packet);
}

void LMFFCodecContextFree::operator()(AVCodecContext *context) const
{
    avcodec_free_context(&context);
}

void LMFFInputFree::operator()(AVFormatContext *context) const
{
    avformat_close_input(&context);
}

void LMFFFormatContextFree::operator()(AVFormatContext *context) const
{
    avformat_free_context(context);
}

void LMFFIOContextFree::operator()(AVIOContext *context) const
{
    // avio_context_free leaves the buffer alone, and its address is known only through the
    // context, so the buffer goes first.
    if (context)
        av_freep(&context->buffer);
    avio_context_free(&context);
}

void LMFFSwsFree::operator()(SwsContext *context) const
{
    sws_freeContext(context);
}

void LMFFSwrFree::operator()(SwrContext *context) const
{
    swr_free(&context);
}

void LMFFAudioFifoFree::operator()(AVAudioFifo *fifo) const
{
    if (fifo)
        av_audio_fifo_free(fifo);
}

void LMFFBufferPoolFree::operator()(AVBufferPool *pool) const
{
    av_buffer_pool_uninit(&pool);
}
