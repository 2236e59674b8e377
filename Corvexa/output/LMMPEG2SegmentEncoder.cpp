/*
 * Encodes one piece of a title's video as MPEG-2 so that it continues the title's frame numbers,
 * time codes and buffer level. After open(), each encode() numbers a picture, sends it and passes
 * on the packets that are ready; a final drain() fetches the rest. Both go through receive(),
 * which adds filling bytes, counts bits and calls the sink. The frame and bit counts feed
 * endLevel(), from which the next piece's start can be matched.
 */
#include "output/LMMPEG2SegmentEncoder.h"

#include "core/LMFFLog.h"
#include "core/LMGlobalLock.h"
#include "output/LMFFMovieFileOutput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <algorithm>

LMMPEG2SegmentEncoder::LMMPEG2SegmentEncoder(const LMFFMovieFileOutputFormat &format,
    int64_t firstFrame, int64_t startLevel, int threads, const QString &path)
    : m_format(format)
    , m_firstFrame(firstFrame)
    , m_startLevel(startLevel)
    , m_threads(threads)
    , m_path(path)
{
}

LMMPEG2SegmentEncoder::~LMMPEG2SegmentEncoder()
{
    // The codec is reset by hand because members are destroyed only after this body, when the
    // guard has already let go of the lock.
    LMGlobalLock::Guard guard;
    m_codec.reset();
}

bool LMMPEG2SegmentEncoder::open()
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    const QString subject = "the MPEG-2 encoder for " + m_path;
    if (!codec) {
        LMFFLog::failed("avcodec_find_encoder", subject, AVERROR_ENCODER_NOT_FOUND);
        return false;
    }
    LMFFCodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        LMFFLog::failed("avcodec_alloc_context3", subject, AVERROR(ENOMEM));
        return false;
    }
    LMFFMovieFileOutput::setUpVideoEncoder(context.get(), m_format, true, false, m_path);
    context->thread_count = m_threads;
    // Follows setUpVideoEncoder, which supplies the full size. With 1,000,000 bits the model gets
    // 999,936, and a start level of 1,000,000 is capped to that below, as a buffer cannot start
    // fuller than its size.
    context->rc_buffer_size -= kHeadroomBits;
    if (m_startLevel > 0)
        context->rc_initial_buffer_occupancy
            = int(std::min<int64_t>(m_startLevel, context->rc_buffer_size));
    // The GOP time code of the first picture, as the title's one encoder counts it (non-drop
    // frame numbering at the rounded rate); the encoder takes it only as text.
    const int64_t rate = (m_format.framerate + m_format.frameTime / 2) / m_format.frameTime;
    // At 30000/1001 the rounded rate is 30, so frame 5445 gives 00:03:01:15: 181 seconds and 15
    // frames. Hours wrap at 24.
    const QByteArray timeCode = QString::asprintf("%02lld:%02lld:%02lld:%02lld",
        static_cast<long long>(m_firstFrame / (rate * 3600) % 24),
        static_cast<long long>(m_firstFrame / (rate * 60) % 60),
        static_cast<long long>(m_firstFrame / rate % 60),
        static_cast<long long>(m_firstFrame % rate))
                                    .toLatin1();
    // A refusal is logged but does not stop the opening.
    if (const int error = av_opt_set(context->priv_data, "gop_timecode", timeCode.constData(), 0);
        error < 0)
        LMFFLog::failed("av_opt_set", subject + " (gop_timecode)", error);
    {
        LMGlobalLock::Guard guard;
        if (const int error = avcodec_open2(context.get(), codec, nullptr); error < 0) {
            LMFFLog::failed("avcodec_open2", subject, error);
            return false;
        }
    }
    // The level the encoder starts from, when it chose it.
    m_startLevel = context->rc_initial_buffer_occupancy;
    // Built from the values the opened encoder reports. m_codec is set last, so a failed open
    // leaves isOpen() false, and a set m_codec means m_buffer exists, which receive() relies on.
    m_buffer.emplace(context->rc_buffer_size, m_startLevel, bitsPerFrame());
    m_codec = std::move(context);
    return true;
}

AVRational LMMPEG2SegmentEncoder::timeBase() const
{
    return AVRational { m_format.frameTime, m_format.framerate };
}

int64_t LMMPEG2SegmentEncoder::bufferSize() const
{
    return m_codec ? m_codec->rc_buffer_size : 0;
}

double LMMPEG2SegmentEncoder::bitsPerFrame() const
{
    // The cast comes first so that the whole expression is computed in floating point: 6,000,000
    // bits a second at 1001/30000 gives 200,200 bits a frame.
    return double(m_format.video_bitrate) * m_format.frameTime / m_format.framerate;
}

double LMMPEG2SegmentEncoder::endLevel() const
{
    // Frames are counted when sent but bits when received, so the result holds only after drain().
    // Starting at 1,000,000 with 10 frames of 200,200 bits coming in and 1,900,000 bits given out,
    // it is 1,102,000.
    return double(m_startLevel) + double(m_frames) * bitsPerFrame() - double(m_bits);
}

bool LMMPEG2SegmentEncoder::encode(const AVFrame *frame, const PacketSink &sink)
{
    if (!m_codec || !frame)
        return false;
    // The clone shares the picture data but has its own time and type, so the caller's frame is
    // not changed.
    LMFFFramePtr copy(av_frame_clone(frame));
    if (!copy) {
        LMFFLog::failed(
            "av_frame_clone", LMFFLog::codecSubject(m_codec.get(), m_path), AVERROR(ENOMEM));
        return false;
    }
    copy->pts = m_firstFrame + m_frames;
    // The test uses the title's frame index, not the piece's, so GOP starts fall where the whole
    // title has them; other pictures leave the type to the encoder.
    copy->pict_type = LMFFMovieFileOutput::startsPlannedGop(m_format, m_chapterFrames, copy->pts)
        ? AV_PICTURE_TYPE_I
        : AV_PICTURE_TYPE_NONE;
    if (const int error = avcodec_send_frame(m_codec.get(), copy.get()); error < 0) {
        LMFFLog::failed("avcodec_send_frame", LMFFLog::codecSubject(m_codec.get(), m_path), error);
        return false;
    }
    // Counted only once accepted, so a refused frame leaves no gap in the numbering.
    ++m_frames;
    return receive(sink);
}

bool LMMPEG2SegmentEncoder::drain(const PacketSink &sink)
{
    if (!m_codec)
        return false;
    // A null frame starts the flush; AVERROR_EOF means it was already started, so draining twice
    // is no failure.
    if (const int error = avcodec_send_frame(m_codec.get(), nullptr);
        error < 0 && error != AVERROR_EOF) {
        LMFFLog::failed("avcodec_send_frame", LMFFLog::codecSubject(m_codec.get(), m_path), error);
        return false;
    }
    return receive(sink);
}

bool LMMPEG2SegmentEncoder::receive(const PacketSink &sink)
{
    LMFFPacketPtr packet(av_packet_alloc());
    if (!packet) {
        LMFFLog::failed(
            "av_packet_alloc", LMFFLog::codecSubject(m_codec.get(), m_path), AVERROR(ENOMEM));
        return false;
    }
    int received = 0;
    while ((received = avcodec_receive_packet(m_codec.get(), packet.get())) == 0) {
        // Filling comes before the count and the sink, so m_bits and the stored packets both
        // include the added bytes.
        if (!m_buffer->stuff(packet.get())) {
            LMFFLog::failed(
                "av_grow_packet", LMFFLog::codecSubject(m_codec.get(), m_path), AVERROR(ENOMEM));
            return false;
        }
        m_bits += int64_t(packet->size) * 8;
        const bool kept = sink(packet.get());
        av_packet_unref(packet.get());
        if (!kept)
            return false;
    }
    // EAGAIN asks for another picture and EOF ends a drain; both are the normal ways out of the
    // loop.
    if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) {
        LMFFLog::failed(
            "avcodec_receive_packet", LMFFLog::codecSubject(m_codec.get(), m_path), received);
        return false;
    }
    return true;
}
