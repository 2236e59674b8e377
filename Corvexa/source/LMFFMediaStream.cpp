/*
 * Turns the packets of one stream of a media into pictures, audio samples or subtitles, or keeps
 * them as raw packets when the media copies the stream. After open(), decodePacket(const AVPacket
 * *) steps a packet through the decoder until it is used up and hands the resulting frames to
 * acceptFrame(), which moves pictures into m_current_frame and passes audio to the resampler.
 * m_current_frame also carries the time of the last accepted frame or of the last seek, and that
 * time decides which audio frames are dropped. seek() clears what belongs to the old position, and
 * drainDecoder() fetches the frames the decoder still holds once the packets have ended.
 */
#include "source/LMFFMediaStream.h"

#include "core/LMFFHolders.h"

#include "core/LMFFLog.h"
#include "core/LMGlobalLock.h"
#include "core/LMPixelFormat.h"
#include "core/LibMedia.h"
#include "image/LMFFImage.h"
#include "source/LMAssFrame.h"
#include "source/LMFFAudioResample.h"
#include "source/LMFFMedia.h"
#include "source/LMMediaSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// What a channel layout is taken to be: its own mask when it is a plain mask of as many
// channels as it claims, else FFmpeg's default layout for its channel count.
int64_t effectiveLayoutMask(const AVChannelLayout &layout)
{
    // The mask 0x3 on a layout of 2 channels is returned as it is; the same mask on a layout that
    // claims 6 channels falls through to the default for 6.
    if (layout.order == AV_CHANNEL_ORDER_NATIVE && layout.u.mask != 0
        && lm_get_channel_layout_nb_channels(int64_t(layout.u.mask)) == layout.nb_channels)
        return int64_t(layout.u.mask);
    return lm_get_default_channel_layout(layout.nb_channels);
}

// The unit of the start and end display times in an AVSubtitle record.
constexpr AVRational kMillisecondBase { 1, 1000 };

// The height of the media's video format: that of its first enabled video stream, 0 when
// it has none.
int mediaVideoHeight(const LMFFMedia &media)
{
    for (const std::shared_ptr<LMFFMediaStream> &stream : media.streams())
        if (stream && stream->enable() && stream->isVideo())
            return std::max(stream->videoFormat().height, 0);
    return 0;
}

// What a failing call of a stream object is about: the stream and its media's file.
QString subjectOf(const LMFFMediaStream &stream)
{
    // The media is held weakly and may be gone, or may have no source; the subject then carries an
    // empty path.
    const std::shared_ptr<LMFFMedia> media = stream.media();
    const std::shared_ptr<LMMediaSource> source = media ? media->source() : nullptr;
    return LMFFLog::streamSubject(stream.stream(), source ? source->path() : QString());
}

} // namespace

std::shared_ptr<LMFFMediaStream> LMFFMediaStream::create(
    const std::weak_ptr<LMFFMedia> &media, AVStream *stream)
{
    return std::shared_ptr<LMFFMediaStream>(new LMFFMediaStream(media, stream));
}

// The AVStream is borrowed: the pointer is stored and never freed here. If the frame cannot be
// allocated the object still works without one, which is why the methods below test
// m_current_frame before they use it.
LMFFMediaStream::LMFFMediaStream(const std::weak_ptr<LMFFMedia> &media, AVStream *stream)
    : m_media(media)
    , m_stream(stream)
    , m_nextAudioPts(AV_NOPTS_VALUE)
    , m_skipUntil(AV_NOPTS_VALUE)
    , m_current_frame(av_frame_alloc())
{
    if (!m_current_frame)
        LMFFLog::failed("av_frame_alloc", subjectOf(*this), AVERROR(ENOMEM));
    resetCodecContext();
}

LMFFMediaStream::~LMFFMediaStream()
{
    // With a decoder open this ends in resetCodecContext(), which reads the stream's parameters
    // once more, so the AVStream has to be valid until this object is gone.
    close();
}

void LMFFMediaStream::setStream(AVStream *stream)
{
    // Runs while m_stream is still the old stream, which must therefore be valid at this call. The
    // context that close() may make belongs to that old stream, hence the second reset below once
    // the pointer has changed.
    close();
    m_stream = stream;
    resetCodecContext();
}

// Leaves a context that has the stream's parameters but no decoder, so type and formats can be
// read before open(). Without a stream, or after a failure, the context is null and mediaType()
// gives -1.
void LMFFMediaStream::resetCodecContext()
{
    // FFmpeg 5.1 does not reopen a closed codec context: every open gets a fresh one.
    if (m_decoderOpen) {
        // Freeing an opened context also closes its codec, so it happens under the same global
        // lock that open() holds around avcodec_open2(). A context that was never opened is freed
        // without it.
        LMGlobalLock::Guard guard;
        m_codecContext.reset();
    } else {
        m_codecContext.reset();
    }
    m_decoderOpen = false;
    m_drained = false;
    if (!m_stream || !m_stream->codecpar)
        return;
    // No codec is named here: open() looks up the decoder and passes it to avcodec_open2().
    m_codecContext.reset(avcodec_alloc_context3(nullptr));
    if (!m_codecContext) {
        LMFFLog::failed("avcodec_alloc_context3", subjectOf(*this), AVERROR(ENOMEM));
        return;
    }
    if (const int error = avcodec_parameters_to_context(m_codecContext.get(), m_stream->codecpar);
        error < 0) {
        LMFFLog::failed("avcodec_parameters_to_context", subjectOf(*this), error);
        m_codecContext.reset();
        return;
    }
    // avcodec_parameters_to_context() does not set this. The subtitle decoder needs it to turn a
    // packet's pts into the microseconds that decodeSubtitle() reads from record.pts.
    m_codecContext->pkt_timebase = m_stream->time_base;
    if (!m_paletteText.isEmpty()) {
        // The decoder reads the text up to its NUL; FFmpeg wants its padding zeroed too.
        constexpr int kExtradataSize = 256;
        // The palette text replaces any extradata copied from the stream's parameters, so that
        // buffer is freed first. The new one comes from FFmpeg's allocator because the codec
        // context owns and frees it.
        av_freep(&m_codecContext->extradata);
        m_codecContext->extradata
            = static_cast<uint8_t *>(av_mallocz(kExtradataSize + AV_INPUT_BUFFER_PADDING_SIZE));
        if (m_codecContext->extradata) {
            // At most 255 bytes are copied, so the last of the 256 stays zero and ends the text.
            // paletteText() gives 122 bytes at most: 8 for the prefix, 16 times 7 for the colours
            // and 2 for the line end.
            std::memcpy(m_codecContext->extradata, m_paletteText.constData(),
                std::min<qsizetype>(m_paletteText.size(), kExtradataSize - 1));
            m_codecContext->extradata_size = kExtradataSize;
        } else {
            LMFFLog::failed("av_mallocz", subjectOf(*this), AVERROR(ENOMEM));
            m_codecContext->extradata_size = 0;
        }
    }
}

Platform::CIImage LMFFMediaStream::subtitle() const
{
    return m_subtitle.get();
}

void LMFFMediaStream::setSubtitle(const Platform::CIImage &image)
{
    m_subtitle.set(image);
}

std::shared_ptr<LMAssFrame> LMFFMediaStream::assFrame() const
{
    return m_assFrame.get();
}

void LMFFMediaStream::setAssFrame(std::shared_ptr<LMAssFrame> frame)
{
    m_assFrame.set(std::move(frame));
}

std::shared_ptr<LMFFAudioResample> LMFFMediaStream::resample() const
{
    return m_resample.get();
}

QList<std::shared_ptr<LMFFImage>> LMFFMediaStream::rawPackets() const
{
    return m_rawPackets.get();
}

int LMFFMediaStream::mediaType() const
{
    // -1 is also the value of AVMEDIA_TYPE_UNKNOWN, so a stream without a context reports an
    // unknown type.
    return m_codecContext ? int(m_codecContext->codec_type) : -1;
}

bool LMFFMediaStream::isOpen() const
{
    return m_codecContext && m_decoderOpen && avcodec_is_open(m_codecContext.get());
}

void LMFFMediaStream::setSkipsLoopFilter(bool skip)
{
    // Remembered as well as applied, so that the choice can be made before there is a context and
    // outlives a reset.
    m_skipsLoopFilter = skip;
    // Frame threads take it from this context with each packet.
    if (m_codecContext && m_codecContext->codec_type == AVMEDIA_TYPE_VIDEO)
        m_codecContext->skip_loop_filter = skip ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
}

void LMFFMediaStream::open()
{
    // Opening twice changes nothing: raw packets and resampler are kept, since they are only
    // replaced below.
    if (isOpen())
        return;
    m_rawPackets.set({});
    if (!m_codecContext)
        resetCodecContext();
    if (!m_codecContext)
        return;
    if (const AVCodec *decoder = avcodec_find_decoder(m_codecContext->codec_id)) {
        // The thread count has to be set before avcodec_open2(), which starts the threads. A
        // positive m_videoDecoderThreads can lower the count but not raise it above
        // LMFFCodecThreads::videoDecoder; zero or less takes that limit itself.
        if (m_codecContext->codec_type == AVMEDIA_TYPE_VIDEO)
            m_codecContext->thread_count = m_videoDecoderThreads > 0
                ? std::min(m_videoDecoderThreads, LMFFCodecThreads::videoDecoder)
                : LMFFCodecThreads::videoDecoder;
        setSkipsLoopFilter(m_skipsLoopFilter); // onto a context made again
        LMGlobalLock::Guard guard;
        const int error = avcodec_open2(m_codecContext.get(), decoder, nullptr);
        m_decoderOpen = error >= 0;
        if (error < 0)
            LMFFLog::failed("avcodec_open2", subjectOf(*this), error);
    } else if (isAudio() || isVideo() || isSubtitle()) {
        // Data streams (DVD navigation, time codes) have no decoder by design.
        LMFFLog::failed("avcodec_find_decoder", subjectOf(*this), AVERROR_DECODER_NOT_FOUND);
    }
    m_drained = false;
    // The resampler exists from here until close(). Outside that span resample() gives null, and
    // the audio methods below answer with zero or an empty format.
    if (isAudio())
        m_resample.set(LMFFAudioResample::create());
    // Cover pictures stored as video streams are never decoded.
    if (m_stream && m_stream->disposition == AV_DISPOSITION_ATTACHED_PIC)
        close();
}

// Drops all decoded output, but resets the context only if a decoder was opened on it; one that
// was never opened is still fresh. Type and formats can therefore still be read from a closed
// stream.
void LMFFMediaStream::close()
{
    m_rawPackets.set({});
    m_resample.set(nullptr);
    m_subtitle.set(Platform::CIImage());
    m_assFrame.set(nullptr);
    if (m_decoderOpen)
        resetCodecContext();
}

// The time is in units of the stream's time base, like packet times. The demuxer is not moved
// here; only the decoding state is prepared for packets from the new position.
void LMFFMediaStream::seek(int64_t time, bool skipToTime)
{
    m_skipUntil = AV_NOPTS_VALUE;
    m_releasePicture = false;
    if (isOpen()) {
        // Throws away the frames the decoder still holds from the old position. It also ends the
        // draining state, in which the decoder would refuse new packets, and so m_drained is
        // cleared below.
        avcodec_flush_buffers(m_codecContext.get());
        // An earlier seek may have left this at AVDISCARD_NONREF if no packet had reached its
        // target yet.
        m_codecContext->skip_frame = AVDISCARD_DEFAULT;
        // Skipping is only started when the video goes on past the time. At or after the end every
        // packet would count as unneeded, and the last picture could be skipped with the others.
        if (skipToTime && isVideo() && continuesAfter(time))
            m_skipUntil = time;
    }
    m_drained = false;
    m_nextAudioPts = AV_NOPTS_VALUE;
    // Emptying the frame also clears its pts, so the seek time is set afterwards. acceptFrame()
    // measures the first audio frames against it.
    copyFrameAttrsToCurrentFrame(nullptr);
    if (m_current_frame)
        m_current_frame->pts = time;
    m_subtitle.set(Platform::CIImage());
    m_rawPackets.set({});
    const std::shared_ptr<LMFFAudioResample> resample = m_resample.get();
    // The same position counted in output samples: time 90000 in a base of 1/90000 is 48000 at an
    // output rate of 48000 Hz.
    m_audio_sync_frame = av_rescale_q(time, timebase(), audioOutputTimebase());
    if (resample)
        resample->close();
}

// Returns true when the decoder gave at least one frame, even if acceptFrame() then dropped it as
// too early.
bool LMFFMediaStream::decodePacket(const AVPacket *packet)
{
    if (!packet || packet->size <= 0)
        return false;
    LMFFFramePtr frame(av_frame_alloc());
    if (!frame) {
        LMFFLog::failed("av_frame_alloc", subjectOf(*this), AVERROR(ENOMEM));
        return false;
    }
    // A working copy that shares the caller's data; the decoder takes its own reference.
    AVPacket work = *packet;
    bool produced = false;
    // These two live across the whole loop, so that acceptFrame() can place the second and later
    // audio frames of one packet behind the first.
    int64_t firstPts = AV_NOPTS_VALUE;
    int64_t samplesBefore = 0;
    for (;;) {
        av_frame_unref(frame.get());
        // Usually the first step sends the packet, sets work.size to 0 and gives a frame, and the
        // next step finds nothing more and ends the loop. If the decoder refuses the packet but
        // gives a frame, the size is unchanged and the loop goes on to send it again.
        const int sizeBefore = work.size;
        if (decodePacket(&work, frame.get())) {
            acceptFrame(frame.get(), firstPts, samplesBefore);
            produced = true;
            continue;
        }
        // No frame: done once the packet is used up; a decoder that neither takes the
        // packet nor gives a frame would loop forever, so its packet is dropped.
        if (work.size <= 0 || work.size == sizeBefore)
            break;
    }
    return produced;
}

// With replace set only the newest packet is kept, as for video; without it packets queue up, as
// for audio. The size is set to 0 even when no image could be made, which tells the loop in
// decodePacket() that the packet is used up.
void LMFFMediaStream::consumeAsRawPacket(AVPacket *packet, bool replace)
{
    if (packet && packet->size > 0) {
        if (std::shared_ptr<LMFFImage> image = LMFFImage::imageWithPacket(packet)) {
            image->setTime_base(timebase());
            m_rawPackets.modify([&](auto &packets) {
                if (replace)
                    packets.clear();
                packets.append(image);
            });
        }
    }
    if (packet)
        packet->size = 0;
}

bool LMFFMediaStream::decodePacket(AVPacket *packet, AVFrame *frame)
{
    // One step of decoding: a packet size of 0 on return means the packet is used up, and true
    // means the frame was filled. The copy modes are tested before isOpen() because they need no
    // decoder.
    const std::shared_ptr<LMFFMedia> media = m_media.lock();
    if (isAudio() && media && media->copy_audio_stream()) {
        consumeAsRawPacket(packet, false);
        return false;
    }
    if (isVideo() && media && media->copy_video_stream()) {
        // With forward_only_key() the packets between key frames are dropped, but still marked as
        // used.
        const bool keep
            = !media->forward_only_key() || (packet && (packet->flags & AV_PKT_FLAG_KEY));
        if (keep)
            consumeAsRawPacket(packet, true);
        else if (packet)
            packet->size = 0;
        return false;
    }
    if (isSubtitle())
        return decodeSubtitle(packet, frame);
    if ((!isAudio() && !isVideo()) || !isOpen() || !frame) {
        if (packet)
            packet->size = 0;
        return false;
    }
    // A used-up packet skips the sending and only asks for a further frame.
    if (packet && packet->size > 0) {
        if (isVideo()) {
            // Both calls must come before the send: the old picture's buffer is given up before
            // the decoder may need one, and skip_frame has to be set by the time the packet is
            // handed over.
            releasePicture();
            chooseSkipping(*packet);
        }
        const int sent = avcodec_send_packet(m_codecContext.get(), packet);
        // EAGAIN: the decoder wants its frames taken first; the packet is sent again on the
        // next step. Any other result uses the packet up (an error drops it).
        if (sent != AVERROR(EAGAIN))
            packet->size = 0;
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
            LMFFLog::failed("avcodec_send_packet", subjectOf(*this), sent);
    }
    if (const int error = avcodec_receive_frame(m_codecContext.get(), frame); error < 0) {
        if (error != AVERROR(EAGAIN) && error != AVERROR_EOF)
            LMFFLog::failed("avcodec_receive_frame", subjectOf(*this), error);
        return false;
    }
    finishFrame(frame);
    return true;
}

// Gives up the picture's data once m_releasePicture is set, but keeps size, format and properties.
// acceptFrame() still needs the pts and duration of this frame to time a following picture that
// has no time.
void LMFFMediaStream::releasePicture()
{
    if (!m_releasePicture || !m_current_frame || !m_current_frame->buf[0])
        return;
    // Cleared before anything can fail: after an error the picture is simply kept and no second
    // attempt is made.
    m_releasePicture = false;
    LMFFFramePtr attributes(av_frame_alloc());
    if (!attributes) {
        LMFFLog::failed("av_frame_alloc", subjectOf(*this), AVERROR(ENOMEM));
        return;
    }
    // av_frame_copy_props() copies times and metadata but not size and format, so these are set by
    // hand.
    attributes->width = m_current_frame->width;
    attributes->height = m_current_frame->height;
    attributes->format = m_current_frame->format;
    if (const int error = av_frame_copy_props(attributes.get(), m_current_frame.get()); error < 0) {
        LMFFLog::failed("av_frame_copy_props", subjectOf(*this), error);
        return;
    }
    // av_frame_move_ref() overwrites its target without releasing it, so the old buffers would
    // leak without this unref.
    av_frame_unref(m_current_frame.get());
    av_frame_move_ref(m_current_frame.get(), attributes.get());
}

// With m_skipUntil at 1000, a packet at 960 lasting 40 ends at 1000 and is unneeded, so the
// decoder may skip it if no other picture refers to it. A packet at 1000 is needed and ends the
// skipping for all that follow.
void LMFFMediaStream::chooseSkipping(const AVPacket &packet)
{
    if (m_skipUntil == AV_NOPTS_VALUE)
        return;
    // A packet without a time or a length may be the picture at the time: it is decoded.
    const bool unneeded = packet.pts != AV_NOPTS_VALUE && packet.duration > 0
        && packet.pts + packet.duration <= m_skipUntil;
    // Frame threads copy skip_frame from this context when the packet is handed to one, and
    // decodePacket() has every packet sent before handed on: each packet gets its own choice.
    m_codecContext->skip_frame = unneeded ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    if (!unneeded)
        m_skipUntil = AV_NOPTS_VALUE;
}

// Tells whether the stream has anything after the time. With a start of 500 and a duration of
// 1000, 1499 gives true and 1500 gives false. An unknown length gives false, so seek() then skips
// nothing.
bool LMFFMediaStream::continuesAfter(int64_t time) const
{
    if (!m_stream)
        return false;
    if (m_stream->duration > 0) {
        const int64_t start = m_stream->start_time != AV_NOPTS_VALUE ? m_stream->start_time : 0;
        return time < start + m_stream->duration;
    }
    // Matroska gives no stream durations: the container's then.
    const std::shared_ptr<LMFFMedia> media = m_media.lock();
    const AVFormatContext *context = media ? media->formatContext() : nullptr;
    if (!context || context->duration <= 0)
        return false;
    const int64_t start = context->start_time != AV_NOPTS_VALUE ? context->start_time : 0;
    // The container counts in microseconds, so its end is converted to the stream's base before
    // the comparison.
    return time < av_rescale_q(start + context->duration, AV_TIME_BASE_Q, timebase());
}

// The frame receives only times; the content goes to setAssFrame() or setSubtitle(). A record
// without rects sets neither but still returns true.
bool LMFFMediaStream::decodeSubtitle(AVPacket *packet, AVFrame *frame)
{
    if (!packet || packet->size <= 0 || !isOpen() || !frame) {
        if (packet)
            packet->size = 0;
        return false;
    }
    AVSubtitle record {};
    int gotSubtitle = 0;
    const int used = avcodec_decode_subtitle2(m_codecContext.get(), &record, &gotSubtitle, packet);
    const int64_t packetPts = packet->pts;
    // One call uses up the whole packet, whatever byte count the decoder reports. The next step of
    // the calling loop then sees size 0 and stops.
    packet->size = 0;
    if (used < 0)
        LMFFLog::failed("avcodec_decode_subtitle2", subjectOf(*this), used);
    if (used < 0 || !gotSubtitle) {
        if (gotSubtitle)
            avsubtitle_free(&record);
        return false;
    }

    const AVRational base = timebase();
    // The record's own time is in microseconds and is preferred; the packet's time is already in
    // the stream's base. In a base of 1/1000, a record at 2000000 with display times 500 and 3500
    // gives a pts of 2500 and a duration of 3000.
    const int64_t recordPts = record.pts != AV_NOPTS_VALUE
        ? av_rescale_q(record.pts, AV_TIME_BASE_Q, base)
        : (packetPts != AV_NOPTS_VALUE ? packetPts : 0);
    const int64_t pts = recordPts + av_rescale_q(record.start_display_time, kMillisecondBase, base);
    // Widened before subtracting, as the display times are unsigned; an end before the start
    // counts as a duration of 0.
    const int64_t shown = record.end_display_time >= record.start_display_time
        ? int64_t(record.end_display_time) - record.start_display_time
        : 0;
    frame->pts = pts;
    frame->pkt_dts = pts;
    frame->best_effort_timestamp = pts;
    frame->pkt_duration = av_rescale_q(shown, kMillisecondBase, base);

    const std::shared_ptr<LMFFMedia> media = m_media.lock();
    const int videoHeight = media ? mediaVideoHeight(*media) : 0;
    // Kept in microseconds and without the start offset, unlike frame->pts, because the event is
    // given its start and end display times separately.
    const int64_t eventPts
        = record.pts != AV_NOPTS_VALUE ? record.pts : av_rescale_q(recordPts, base, AV_TIME_BASE_Q);
    for (unsigned i = 0; i < record.num_rects; ++i) {
        const AVSubtitleRect *rect = record.rects[i];
        if (!rect)
            continue;
        if (rect->type == SUBTITLE_ASS && rect->ass) {
            auto event = LMAssFrame::create();
            event->setAss(QString::fromUtf8(rect->ass));
            event->setPts(eventPts);
            event->setStart_display_time(record.start_display_time);
            event->setEnd_display_time(record.end_display_time);
            setAssFrame(std::move(event));
        } else if (rect->type == SUBTITLE_BITMAP) {
            Platform::CIImage image = imageFromSubtitleRect(*rect, videoHeight);
            if (!image.isNull())
                setSubtitle(image);
        }
    }
    // Frees the rects with their text and bitmaps, so this has to follow the loop that reads them.
    avsubtitle_free(&record);
    return true;
}

// Applied to frames from avcodec_receive_frame(), both while decoding and while draining, before
// acceptFrame() sees them.
void LMFFMediaStream::finishFrame(AVFrame *frame) const
{
    if (isAudio()) {
        const int64_t mask = effectiveLayoutMask(frame->ch_layout);
        // The layout is rewritten only when it differs from the effective one. Frames then carry
        // the same mask that audioFormat() reports, for instance a stereo mask in place of two
        // channels of unspecified order.
        if (mask != 0
            && !(frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE
                && int64_t(frame->ch_layout.u.mask) == mask)) {
            av_channel_layout_uninit(&frame->ch_layout);
            if (const int error = av_channel_layout_from_mask(&frame->ch_layout, uint64_t(mask));
                error < 0)
                LMFFLog::failed("av_channel_layout_from_mask", subjectOf(*this), error);
        }
        // acceptFrame() measures sample counts with framebase(), which uses the context's rate, so
        // the frame is made to agree with it.
        if (m_codecContext->sample_rate > 0)
            frame->sample_rate = m_codecContext->sample_rate;
    }
    // FFmpeg's estimate from pts and dts, which can give a time where the frame's own pts is
    // missing or unreliable.
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        frame->pts = frame->best_effort_timestamp;
}

// Returns false for a frame that is dropped. A picture is moved out of the frame, which is empty
// afterwards; an audio or subtitle frame is only read. firstPts and samplesBefore carry the
// position within one packet from call to call.
bool LMFFMediaStream::acceptFrame(AVFrame *frame, int64_t &firstPts, int64_t &samplesBefore)
{
    if (isVideo()) {
        // A picture without a time (the last one drained from an MPEG-2 decoder has none)
        // follows the previous one by a frame.
        const AVFrame *previous = m_current_frame.get();
        // Has to happen before the copy below, which releases the previous frame that the time is
        // taken from.
        if (frame->pts == AV_NOPTS_VALUE && previous && previous->pts != AV_NOPTS_VALUE)
            frame->pts = previous->pts + videoFrameDuration(*previous);
        copyFrameToCurrentFrame(frame);
        // The request to release concerned the picture just replaced; left set, it would drop the
        // new one when the next packet is sent.
        m_releasePicture = false;
        m_hasFrame = true;
        return true;
    }
    if (isSubtitle()) {
        copyFrameAttrsToCurrentFrame(frame);
        m_hasFrame = true;
        return true;
    }
    if (!isAudio())
        return false;

    const AVRational base = timebase();
    const AVRational frames = framebase();
    // 1024 samples at 48000 Hz last 1920 in a base of 1/90000. If the first frame of a packet is
    // at 90000, a second one with the same time or none is placed at 91920.
    const int64_t duration = av_rescale_q(frame->nb_samples, frames, base);
    int64_t pts = frame->pts;
    if (samplesBefore > 0 && firstPts != AV_NOPTS_VALUE
        && (pts == AV_NOPTS_VALUE || pts == firstPts)) {
        // Later frames of one packet carry the packet's time (or none): they follow the
        // earlier ones.
        pts = firstPts + av_rescale_q(samplesBefore, frames, base);
    } else if (pts == AV_NOPTS_VALUE) {
        // A frame without a time follows the previous one.
        pts = m_nextAudioPts != AV_NOPTS_VALUE ? m_nextAudioPts : 0;
    }
    if (samplesBefore == 0)
        firstPts = pts;
    frame->pts = pts;
    // The running times and samplesBefore advance even if the frame is dropped below, so that a
    // later frame without a time still lands in the right place.
    m_nextAudioPts = pts + duration;
    m_last_audio_frame_time = av_rescale_q(pts + duration, base, AV_TIME_BASE_Q);
    samplesBefore += frame->nb_samples;

    // Frames whose middle lies before the last accepted frame (or the seek position) are
    // dropped.
    const int64_t current = m_current_frame ? m_current_frame->pts : AV_NOPTS_VALUE;
    // With the current time at 90000 and a duration of 1920, a frame at 89039 is dropped, as its
    // middle is at 89999, while one at 89040 is kept.
    if (current != AV_NOPTS_VALUE && pts + duration / 2 < current)
        return false;
    if (std::shared_ptr<LMFFAudioResample> converter = resample())
        converter->writeFrame(frame);
    // Only the attributes are needed, as the samples have gone to the resampler. The pts stored
    // here is what the next audio frame is compared with.
    copyFrameAttrsToCurrentFrame(frame);
    m_hasFrame = true;
    return true;
}

// Returns how many frames were taken, including any that acceptFrame() dropped. For video that is
// at most one, so the caller repeats the call until it gives 0.
int LMFFMediaStream::drainDecoder()
{
    if (!isOpen() || (!isAudio() && !isVideo()))
        return 0;
    const std::shared_ptr<LMFFMedia> media = m_media.lock();
    if (media
        && ((isAudio() && media->copy_audio_stream()) || (isVideo() && media->copy_video_stream())))
        return 0;
    // The null packet puts the decoder into draining and is sent once; later calls only fetch
    // frames. seek() or a context reset allows it again.
    if (!m_drained) {
        m_drained = true;
        if (const int error = avcodec_send_packet(m_codecContext.get(), nullptr); error < 0) {
            if (error != AVERROR_EOF)
                LMFFLog::failed("avcodec_send_packet", subjectOf(*this), error);
            return 0;
        }
    }
    LMFFFramePtr frame(av_frame_alloc());
    if (!frame) {
        LMFFLog::failed("av_frame_alloc", subjectOf(*this), AVERROR(ENOMEM));
        return 0;
    }
    int count = 0;
    int error = 0;
    while ((error = avcodec_receive_frame(m_codecContext.get(), frame.get())) >= 0) {
        finishFrame(frame.get());
        // Set anew for each frame: with no packet behind them, drained frames are timed by their
        // own pts or by the frame before.
        int64_t firstPts = AV_NOPTS_VALUE;
        int64_t samplesBefore = 0;
        acceptFrame(frame.get(), firstPts, samplesBefore);
        av_frame_unref(frame.get());
        ++count;
        // Taking several pictures at once would show only the last of them.
        if (isVideo())
            break;
    }
    // A video picture taken ends the loop with error 0: nothing failed.
    if (error < 0 && error != AVERROR_EOF && error != AVERROR(EAGAIN))
        LMFFLog::failed("avcodec_receive_frame", subjectOf(*this), error);
    return count;
}

bool LMFFMediaStream::hasPacket() const
{
    return m_rawPackets.read([](const auto &packets) { return !packets.isEmpty(); });
}

std::shared_ptr<LMFFImage> LMFFMediaStream::popFirstRawPacket()
{
    // The empty case is tested first because takeFirst() requires a list with at least one entry.
    return m_rawPackets.modify(
        [](auto &packets) { return packets.isEmpty() ? nullptr : packets.takeFirst(); });
}

// Copies times and other properties but no data, size or format. A null frame leaves the current
// one empty, with no pts.
void LMFFMediaStream::copyFrameAttrsToCurrentFrame(const AVFrame *frame)
{
    if (!m_current_frame)
        return;
    av_frame_unref(m_current_frame.get());
    if (frame)
        av_frame_copy_props(m_current_frame.get(), frame);
}

// Moves the references instead of copying the picture, so the caller's frame is empty afterwards.
void LMFFMediaStream::copyFrameToCurrentFrame(AVFrame *frame)
{
    if (!m_current_frame)
        return;
    av_frame_unref(m_current_frame.get());
    if (frame)
        av_frame_move_ref(m_current_frame.get(), frame);
}

int LMFFMediaStream::readSample(float *samples, int frame)
{
    if (std::shared_ptr<LMFFAudioResample> converter = resample())
        converter->readSample(samples, frame);
    return 0;
}

int LMFFMediaStream::outputSamples() const
{
    const std::shared_ptr<LMFFAudioResample> converter = resample();
    return converter ? converter->outputSamples() : 0;
}

LMFFAudioFormat LMFFMediaStream::audioOutputFormat() const
{
    const std::shared_ptr<LMFFAudioResample> converter = resample();
    return converter ? converter->outputFormat() : LMFFAudioFormat {};
}

void LMFFMediaStream::setAudioResampleChannels(int channels)
{
    const std::shared_ptr<LMFFAudioResample> converter = resample();
    if (!converter)
        return;
    // Only the channel layout of the output changes; its sample format and rate are kept. The
    // resampler is made in open(), so an earlier call has no effect.
    LMFFAudioFormat out = converter->outputFormat();
    out.channel_layout = lm_get_default_channel_layout(channels);
    converter->convertFormat(audioFormat(), out);
}

LMFFAudioFormat LMFFMediaStream::audioFormat() const
{
    // -1 stands for no sample format, as AV_SAMPLE_FMT_NONE does. The layout of 0 makes channels()
    // ask for the channel count of an empty mask.
    if (!isAudio())
        return { -1, 0, 0 };
    return { m_codecContext->sample_fmt, effectiveLayoutMask(m_codecContext->ch_layout),
        m_codecContext->sample_rate };
}

LMFFVideoFormat LMFFMediaStream::videoFormat() const
{
    if (!isVideo())
        return { -1, 0, 0 };
    return { lm_from_av_pix_fmt(m_codecContext->pix_fmt), m_codecContext->width,
        m_codecContext->height };
}

int LMFFMediaStream::channels() const
{
    // Counted from the effective layout, so the number agrees with the mask in audioFormat().
    return lm_get_channel_layout_nb_channels(audioFormat().channel_layout);
}

double LMFFMediaStream::sample_aspect_ratio() const
{
    if (!m_codecContext)
        return 1.0;
    // The container's value first (MP4 pasp, Matroska display size), as players take it;
    // then the codec's.
    for (const AVRational sar : { m_stream ? m_stream->sample_aspect_ratio : AVRational { 0, 1 },
             m_codecContext->sample_aspect_ratio })
        if (sar.num > 0 && sar.den > 0)
            return av_q2d(sar);
    // FFmpeg writes an unknown ratio as 0/1, which fails the test above; if neither source knows
    // it, the pixels are taken as square.
    return 1.0;
}

float LMFFMediaStream::framerate() const
{
    if (!m_stream)
        return 30.0f;
    const AVRational real = m_stream->r_frame_rate;
    float rate = 0.0f;
    if (real.num == 24000 && real.den == 1001)
        rate = 23.97f;
    else if (real.num == 30000 && real.den == 1001)
        rate = 29.97f;
    else if (real.num > 0 && real.den > 0)
        rate = float(real.num / real.den);
    // Only rates from 1 to 50 are accepted. A real rate of 90000/1 falls to the average rate, and
    // an average of 25/1 then gives 25; if that is out of range too, the result is 30.
    if (rate < 1.0f || rate > 50.0f) {
        const AVRational average = m_stream->avg_frame_rate;
        if (average.num > 0 && average.den > 0)
            rate = float(average.num / average.den);
    }
    if (rate < 1.0f || rate > 50.0f)
        rate = 30.0f;
    return rate;
}

int LMFFMediaStream::bitrate() const
{
    return m_codecContext ? int(m_codecContext->bit_rate) : 0;
}

int LMFFMediaStream::get_codec_id() const
{
    // 0 is AV_CODEC_ID_NONE.
    return m_codecContext ? int(m_codecContext->codec_id) : 0;
}

QString LMFFMediaStream::codecName() const
{
    // The context is allocated without a codec and gets one from avcodec_open2(), so the name is
    // empty until open() has succeeded.
    if (!m_codecContext || !m_codecContext->codec || !m_codecContext->codec->name)
        return QString(QLatin1String(""));
    return QString::fromUtf8(m_codecContext->codec->name);
}

QString LMFFMediaStream::language() const
{
    QString code = getMetadataValueForKey(QStringLiteral("language"));
    return LibMedia::displayStringForLanguage(code.isNull() ? QString(QLatin1String("")) : code);
}

QString LMFFMediaStream::getMetadataValueForKey(const QString &key) const
{
    if (!m_stream)
        return {};
    // Without flags the whole key has to match, but upper and lower case are treated alike.
    const AVDictionaryEntry *entry
        = av_dict_get(m_stream->metadata, key.toUtf8().constData(), nullptr, 0);
    // A missing entry gives a null string, not merely an empty one; getMetadataRotate() relies on
    // this to tell that there is no tag.
    return entry && entry->value ? QString::fromUtf8(entry->value) : QString();
}

int LMFFMediaStream::getMetadataRotate() const
{
    const QString tag = getMetadataValueForKey(QStringLiteral("rotate"));
    // A tag wins over the matrix and is returned as it stands; text that is not a number gives 0.
    if (!tag.isNull())
        return tag.toInt();
    // FFmpeg 5.1 gives the rotation as a display matrix, counter-clockwise; the tag was
    // clockwise degrees.
    if (!m_stream)
        return 0;
    const uint8_t *matrix = av_stream_get_side_data(m_stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    // A matrix without a usable rotation gives NaN, which must not reach lround().
    if (std::isnan(angle))
        return 0;
    // The sign is turned to make the angle clockwise, and the result is brought into 0 to 359: a
    // matrix angle of 90 gives -90 and then 270, while -90 gives 90.
    int degrees = int(std::lround(-angle)) % 360;
    if (degrees < 0)
        degrees += 360;
    return degrees;
}

QByteArray LMFFMediaStream::paletteText(const uint32_t palette[16])
{
    QByteArray text("palette:");
    for (int i = 0; i < 16; ++i) {
        // Luma is in bits 16 to 23, V in bits 8 to 15 and U in the lowest byte. The entry 0x108080
        // has neutral colour, so red, green and blue are all 16 and the text is "101010,".
        const int y = int((palette[i] >> 16) & 0xff);
        const int v = int((palette[i] >> 8) & 0xff);
        const int u = int(palette[i] & 0xff);
        // Clamped: out-of-range components would otherwise spill into their neighbours.
        const int r = std::clamp(int(y + 1.4075 * (v - 128)), 0, 255);
        const int g = std::clamp(int(y - 0.3455 * (u - 128) - 0.7169 * (v - 128)), 0, 255);
        const int b = std::clamp(int(y + 1.779 * (u - 128)), 0, 255);
        // The hex number is not padded, so black is written as "0," and the comma is what
        // separates the entries.
        text += QByteArray::number(uint32_t(r << 16 | g << 8 | b), 16);
        text += ',';
    }
    text += "\n\r";
    return text;
}

void LMFFMediaStream::fillPalette(const uint32_t palette[16])
{
    if (!palette)
        return;
    // With a decoder open the text is only stored; the reset that close() makes then puts it into
    // the next context.
    m_paletteText = paletteText(palette);
    // The text goes into the codec context the decoder opens with.
    if (!m_decoderOpen)
        resetCodecContext();
}

int64_t LMFFMediaStream::duration() const
{
    // In units of the stream's time base; 0 stands for an unknown duration.
    return m_stream && m_stream->duration != AV_NOPTS_VALUE ? m_stream->duration : 0;
}

int64_t LMFFMediaStream::videoFrameDuration(const AVFrame &frame) const
{
    if (frame.pkt_duration > 0)
        return frame.pkt_duration;
    // At 25 frames a second in a base of 1/90000 this gives 3600. If the rate is unknown too, the
    // result is 0 and a picture without a time gets that of the previous one.
    if (m_stream && m_stream->avg_frame_rate.num > 0 && m_stream->avg_frame_rate.den > 0)
        return std::max<int64_t>(
            av_rescale_q(1, av_inv_q(m_stream->avg_frame_rate), timebase()), 0);
    return 0;
}

AVRational LMFFMediaStream::timebase() const
{
    if (!m_stream)
        return { 1, 1 };
    // Both parts are kept at 1 or more, so the conversions with this base never divide by zero.
    return { std::max(m_stream->time_base.num, 1), std::max(m_stream->time_base.den, 1) };
}

AVRational LMFFMediaStream::framebase() const
{
    // The length of one decoded sample; without a known rate it is a whole second.
    return { 1, std::max(audioFormat().sample_rate, 1) };
}

AVRational LMFFMediaStream::audioOutputTimebase() const
{
    const std::shared_ptr<LMFFAudioResample> converter = resample();
    if (!converter)
        return { 1, 1 };
    return { 1, std::max(converter->outputFormat().sample_rate, 1) };
}

Platform::CIImage LMFFMediaStream::imageFromSubtitleRect(
    const AVSubtitleRect &rect, int videoHeight)
{
    // The first plane holds one index byte per pixel and the second the palette. A line size below
    // the width is refused because the loop would read past the row.
    if (rect.w <= 0 || rect.h <= 0 || !rect.data[0] || !rect.data[1] || rect.linesize[0] < rect.w)
        return {};
    // Palette entries are native 32-bit ARGB, straight alpha.
    const auto *palette = reinterpret_cast<const uint32_t *>(rect.data[1]);
    const int colours = rect.nb_colors > 0 ? std::min(rect.nb_colors, 256) : 256;
    // Left uninitialised because the loop writes all four bytes of every pixel. The width is
    // widened first, so the size is not computed in int.
    QByteArray rgba(qsizetype(rect.w) * rect.h * 4, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(rgba.data());
    for (int y = 0; y < rect.h; ++y) {
        const uint8_t *row = rect.data[0] + qsizetype(y) * rect.linesize[0];
        for (int x = 0; x < rect.w; ++x) {
            // An index beyond the palette becomes a fully transparent pixel. The entry 0x80FF0000
            // is written as FF 00 00 80: red, green, blue, alpha.
            const uint32_t entry = row[x] < colours ? palette[row[x]] : 0;
            *out++ = uchar(entry >> 16);
            *out++ = uchar(entry >> 8);
            *out++ = uchar(entry);
            *out++ = uchar(entry >> 24);
        }
    }
    const Platform::CIImage image = Platform::CIImage::fromRGBA(
        reinterpret_cast<const uchar *>(rgba.constData()), rect.w, rect.h, rect.w * 4, false);
    // The rect counts y down from the top, while the image is placed by its distance from the
    // bottom: with a video height of 480, y 400 and a rect height of 40, it is moved up by 40.
    return image.translated(rect.x, double(videoHeight) - rect.y - rect.h);
}
