/*
 * Encodes pictures, sound and subtitles, or passes ready packets through, into one container file
 * or to a packet sink. Streams are opened or copied first; startOutput or startPackets then sets
 * up the converters, and until one of them succeeds the write methods produce nothing. Pictures go
 * through the colour converter and sound through the resampler's queue, then through sendAndWrite
 * to writePacket, where copied packets join them. m_video_pts and m_audio_pts are the running
 * clocks that stamp the output. finish drains the encoders, ends the output and drops the streams,
 * the encoders and the container.
 */
#include "output/LMFFMovieFileOutput.h"

#include "core/LMFFHolders.h"

#include "core/CorvexaLog.h"
#include "core/LMFFLog.h"
#include "core/LMGlobalLock.h"
#include "core/LMPixelFormat.h"
#include "image/LMDataImage.h"
#include "image/LMFFImage.h"
#include "image/LMFFImageColorspaceConverter.h"
#include "output/LMFFOutputContext.h"
#include "output/LMPendingOutputFile.h"
#include "source/LMFFAudioResample.h"
#include "source/LMFFMedia.h"
#include "source/LMFFMediaStream.h"

#include <graphics/GraphicsContext.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// DVD-Video limits the video buffer to 224 KiB (1,835,008 bits) and the program stream to
// 10.08 Mbit/s in 2048-byte sectors; the muxer takes muxrate in bit/s (25,200 x 50 bytes/s).
constexpr int kDvdBufferSize = 1835008;
constexpr int kDvdPacketSize = 2048;
constexpr const char *kDvdMuxRate = "10080000";
// 18 pictures at 29.97 fps and 15 at 25 fps both last about 0.6 s.
constexpr int kDvdGopNtsc = 18;
constexpr int kDvdGopPal = 15;
// GOPs follow the planned grid (startsPlannedGop) that chapters are placed on: a scene-change
// I-frame would start a new GOP there and shift every later one, so the encoder's threshold
// is set beyond any change.
constexpr int64_t kDvdNoSceneChange = 1000000000;
constexpr int kSubtitleBufferSize = 12288;

// The whole name has to match, so "mov" does not cover the "mp4" muxer. A missing context gives
// false.
bool isMuxer(const AVFormatContext *context, const char *name)
{
    return context && context->oformat && std::strcmp(context->oformat->name, name) == 0;
}

// A layout in another order than the native one has no channel mask in its union, so reading it
// there would give meaningless bits; 0 stands for "no mask".
int64_t maskOf(const AVChannelLayout &layout)
{
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? int64_t(layout.u.mask) : 0;
}

} // namespace

LMFFMovieFileOutput::LMFFMovieFileOutput()
    : m_movieFormat(lm_get_default_movie_file_ouput_format())
    , m_audioInputFormat(lm_get_default_audio_format())
    , m_resample(LMFFAudioResample::create())
    , m_videoConverter(std::make_unique<LMFFImageColorspaceConverter>())
{
}

LMFFMovieFileOutput::~LMFFMovieFileOutput()
{
    // A file left without its trailer is unplayable: finish it, or at least close it.
    if (m_formatContext)
        stopOutput();
}

std::shared_ptr<LMFFMovieFileOutput> LMFFMovieFileOutput::create()
{
    return std::make_shared<LMFFMovieFileOutput>();
}

// Each open and copy method comes through here, so the first of them makes the container and the
// later ones share it. m_path has to be set by then, because the context is created from it. After
// closeAll the next call makes a new one.
bool LMFFMovieFileOutput::createMovieOutput()
{
    if (!m_formatContext)
        m_formatContext = LMFFOutputContext::create(m_path);
    return m_formatContext != nullptr;
}

// Adds a stream to the container and opens its encoder. The order matters: the block sets the
// fields that avcodec_open2 reads, and the codec parameters are copied after the open because the
// encoder fills in things such as its headers there. The caller's context is assigned at the very
// end, so a failure leaves it as it was.
AVStream *LMFFMovieFileOutput::openOutputStream(int codecId, LMFFCodecContextPtr &context,
    const std::function<void(AVCodecContext *, AVStream *)> &block)
{
    if (!createMovieOutput())
        return nullptr;
    const AVCodec *codec = nullptr;
    // The H.264 encoder we want is libx264; another one registered first may lack profiles.
    if (codecId == AV_CODEC_ID_H264)
        codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        codec = avcodec_find_encoder(AVCodecID(codecId));
    const QString wanted
        = QStringLiteral("encoder %1 for %2")
              .arg(QString::fromUtf8(codec ? codec->name : avcodec_get_name(AVCodecID(codecId))),
                  m_path);
    if (!codec) {
        LMFFLog::failed("avcodec_find_encoder", wanted, AVERROR_ENCODER_NOT_FOUND);
        return nullptr;
    }
    AVStream *stream = avformat_new_stream(m_formatContext.get(), nullptr);
    if (!stream) {
        LMFFLog::failed("avformat_new_stream", wanted, AVERROR(ENOMEM));
        return nullptr;
    }
    stream->id = int(m_formatContext->nb_streams);
    LMFFCodecContextPtr encoder(avcodec_alloc_context3(codec));
    if (!encoder) {
        LMFFLog::failed("avcodec_alloc_context3", wanted, AVERROR(ENOMEM));
        return nullptr;
    }
    // Containers with this flag keep the codec headers in their own header instead of in the
    // packets. The encoder has to know before it is opened, since that is when it produces them.
    if (m_formatContext->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL)
        encoder->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    block(encoder.get(), stream);
    {
        // Encoders are opened and, in closeAll, freed under the same global lock.
        LMGlobalLock::Guard guard;
        if (const int error = avcodec_open2(encoder.get(), codec, nullptr); error < 0) {
            LMFFLog::failed("avcodec_open2", wanted, error);
            return nullptr;
        }
    }
    if (const int error = avcodec_parameters_from_context(stream->codecpar, encoder.get());
        error < 0) {
        LMFFLog::failed(
            "avcodec_parameters_from_context", LMFFLog::codecSubject(encoder.get(), m_path), error);
        return nullptr;
    }
    // Rate-control properties (the CPB side data) reach the muxer and readers only on the
    // stream.
    for (int i = 0; i < encoder->nb_coded_side_data; ++i) {
        const AVPacketSideData &side = encoder->coded_side_data[i];
        // The stream gets memory of its own and a copy of the bytes, because the encoder keeps and
        // frees its side data itself.
        uint8_t *data = av_stream_new_side_data(stream, side.type, side.size);
        if (data)
            std::memcpy(data, side.data, side.size);
        else
            LMFFLog::failed("av_stream_new_side_data", LMFFLog::codecSubject(encoder.get(), m_path),
                AVERROR(ENOMEM));
    }
    // This is a request: the muxer may choose another time base when it writes the header, which
    // is why sendAndWrite rescales from the encoder's base to the stream's for each packet.
    stream->time_base = encoder->time_base;
    context = std::move(encoder);
    return stream;
}

// Opens the one encoded video stream; false when a video stream, encoded or copied, is there
// already. A codec id of 0 in the format means "choose": H.264 for matroska and mov when that name
// is known, else the container's default video codec.
bool LMFFMovieFileOutput::openVideo()
{
    if (m_videoStream || !createMovieOutput())
        return false;
    const LMFFMovieFileOutputFormat format = m_movieFormat;
    int codecId = format.video_codec;
    if (codecId == 0) {
        if (isMuxer(m_formatContext.get(), "matroska") || isMuxer(m_formatContext.get(), "mov"))
            codecId = lm_get_codec_id_by_name("h264");
        if (codecId == 0)
            codecId = m_formatContext->oformat->video_codec;
    }
    const bool dvd = isMuxer(m_formatContext.get(), "dvd");
    AVFormatContext *container = m_formatContext.get();
    const bool ticks = allowUpdateFrameTicks();
    m_videoStream
        = openOutputStream(codecId, m_videoCodec, [&](AVCodecContext *codec, AVStream *stream) {
              setUpVideoEncoder(codec, format, dvd, ticks, m_path);
              // Applied after setUpVideoEncoder, which puts its own default in thread_count; 0 or
              // less keeps that default.
              if (m_videoEncoderThreads > 0)
                  codec->thread_count = m_videoEncoderThreads;
              // The ratio is stored on the stream as well as in the encoder, because libavformat
              // compares the two when it writes the header.
              stream->sample_aspect_ratio = codec->sample_aspect_ratio;
              if (dvd) {
                  container->packet_size = kDvdPacketSize;
                  // muxrate is an option of the muxer itself, so it is set on its private data,
                  // and before the header is written.
                  if (container->priv_data) {
                      if (const int error
                          = av_opt_set(container->priv_data, "muxrate", kDvdMuxRate, 0);
                          error < 0)
                          LMFFLog::failed("av_opt_set", m_path + " (muxrate)", error);
                  }
              }
          });
    // Taken after the open, because setUpVideoEncoder does not set the initial buffer occupancy:
    // the level to start from is the one the encoder settled on. Streams for other containers have
    // no such buffer and their packets are not stuffed.
    if (dvd && m_videoStream)
        m_videoBuffer = LMConstantRateBuffer::of(m_videoCodec.get());
    return m_videoStream != nullptr;
}

void LMFFMovieFileOutput::setUpVideoEncoder(AVCodecContext *codec,
    const LMFFMovieFileOutputFormat &format, bool dvd, bool ticks, const QString &path)
{
    codec->bit_rate = format.video_bitrate;
    codec->width = format.width;
    codec->height = format.height;
    // The first listed format is taken as the encoder's choice; an encoder without a list gets YUV
    // 4:2:0. outputVideoFormat later reports it to the converter, so pictures arrive in this
    // format.
    const AVPixelFormat *formats = codec->codec->pix_fmts;
    codec->pix_fmt = formats ? formats[0] : AV_PIX_FMT_YUV420P;
    // One tick of the encoder's clock is one frame period, for example 1001/30000 s. A picture
    // that lasts one frame therefore moves m_video_pts by 1.
    codec->time_base = AVRational { format.frameTime, format.framerate };
    if (format.framerate > 0 && format.frameTime > 0)
        codec->framerate = AVRational { format.framerate, format.frameTime };
    // The format's aspect is that of the whole picture, while the encoder wants that of one pixel.
    // For 16:9 at 720 x 480 the ratio is 1.7778 x 480 / 720 = 1.185, which av_d2q turns into
    // 32/27. An aspect of 0 leaves the pixel shape unset.
    if (format.aspect != 0.0f && format.width > 0) {
        const float ratio = format.aspect * float(format.height) / float(format.width);
        codec->sample_aspect_ratio = av_d2q(ratio, 255);
    }
    // At 6000 ticks per second, 200 ticks make one picture of 1/30 s.
    if (format.frameTime == 1 && format.framerate == 6000 && ticks)
        codec->ticks_per_frame = 200;
    codec->gop_size = 12;
    codec->thread_count = LMFFCodecThreads::encoder;
    if (codec->codec_id == AV_CODEC_ID_MPEG1VIDEO || codec->codec_id == AV_CODEC_ID_MPEG2VIDEO
        || codec->codec_id == AV_CODEC_ID_MSMPEG4V3)
        codec->mb_decision = FF_MB_DECISION_RD;
    if (codec->codec_id == AV_CODEC_ID_H264 && codec->priv_data) {
        for (const auto &[name, value] :
            { std::pair { "preset", "fast" }, std::pair { "profile", "main" } }) {
            if (const int error = av_opt_set(codec->priv_data, name, value, 0); error < 0)
                LMFFLog::failed(
                    "av_opt_set", LMFFLog::codecSubject(codec, path) + " (" + name + ")", error);
        }
    }
    if (dvd) {
        // These lines replace the general pixel format and GOP size chosen above, so the DVD block
        // has to stay after them.
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->gop_size = dvdGopSize(format);
        // Closed GOPs: each one decodes on its own, so a chapter can start there.
        codec->flags |= AV_CODEC_FLAG_CLOSED_GOP;
        if (codec->priv_data)
            av_opt_set_int(codec->priv_data, "sc_threshold", kDvdNoSceneChange, 0);
        // Equal minimum and maximum rates make the stream constant-rate, which is what
        // LMConstantRateBuffer assumes when it adds the same number of bits for each frame period.
        codec->rc_max_rate = codec->bit_rate;
        codec->rc_min_rate = codec->bit_rate;
        codec->rc_buffer_size = kDvdBufferSize;
    }
}

// The test looks at framerate alone, so PAL is recognised when it is given as 25; other values get
// the NTSC length.
int LMFFMovieFileOutput::dvdGopSize(const LMFFMovieFileOutputFormat &format)
{
    return format.framerate == 25 ? kDvdGopPal : kDvdGopNtsc;
}

int LMFFMovieFileOutput::dvdMinVobuFrames(const LMFFMovieFileOutputFormat &format)
{
    // 0.4 s = 2/5 s, in whole frames of frameTime / framerate, rounded up.
    if (format.framerate <= 0 || format.frameTime <= 0)
        return 1;
    // Integer arithmetic avoids rounding trouble. For 30000/1001 the unit is 5005 and (60000 +
    // 5004) / 5005 gives 12; for 25/1 it is (50 + 4) / 5 = 10.
    const int64_t unit = int64_t(5) * format.frameTime;
    return int((int64_t(2) * format.framerate + unit - 1) / unit);
}

// Tells whether the picture with this index opens a GOP. The grid restarts at each chapter, so a
// chapter frame is a start itself. chapterFrames has to be sorted in ascending order for the
// binary search. An empty list gives false, which leaves the GOPs to the encoder's gop_size.
bool LMFFMovieFileOutput::startsPlannedGop(const LMFFMovieFileOutputFormat &format,
    const std::vector<int64_t> &chapterFrames, int64_t index)
{
    const int64_t gop = dvdGopSize(format);
    if (chapterFrames.empty() || index < 0)
        return false;
    // The chapters (or the title's start) before and after the frame.
    const auto after = std::upper_bound(chapterFrames.begin(), chapterFrames.end(), index);
    const int64_t from
        = after == chapterFrames.begin() ? 0 : std::max<int64_t>(0, *std::prev(after));
    const int64_t offset = index - from;
    // No chapter follows, and the title's length is not known here, so the plain grid runs on to
    // the end.
    if (after == chapterFrames.end())
        return offset % gop == 0;
    const int64_t length = *after - from;
    const int64_t last = (length + gop - 1) / gop * gop - gop; // the count's last start
    // A short last GOP before the next chapter is avoided by moving its start back. At PAL with
    // chapters at 0 and 50, the plain starts are 0, 15, 30 and 45 and the last GOP would have 5
    // pictures, fewer than 10. The start at 45 moves to 40, giving GOPs of 15, 15, 10 and 10. A
    // stretch that fits in one GOP has last == 0 and keeps its single start.
    const int64_t least = dvdMinVobuFrames(format);
    if (last > 0 && length - last < least)
        return offset == length - least || (offset % gop == 0 && offset < last);
    return offset % gop == 0;
}

// Lists the starts the encoder will produce for a title of that many frames. Frame 0 is in the
// list even when frames is 0. Without chapters it follows the plain grid that gop_size gives: 40
// PAL frames start GOPs at 0, 15 and 30. With chapters it asks startsPlannedGop, the same test
// that writeRawVideoFrame uses to force I-frames, so the two agree.
std::vector<int64_t> LMFFMovieFileOutput::dvdGopStarts(int64_t frames,
    const LMFFMovieFileOutputFormat &format, const std::vector<int64_t> &chapterFrames)
{
    const int64_t gop = dvdGopSize(format);
    std::vector<int64_t> starts { 0 };
    for (int64_t f = 1; f < frames; ++f) {
        if (chapterFrames.empty() ? f % gop == 0 : startsPlannedGop(format, chapterFrames, f))
            starts.push_back(f);
    }
    return starts;
}

// Opens the one encoded audio stream; false when an audio stream is there already. A codec id of 0
// in the format takes the container's default audio codec.
bool LMFFMovieFileOutput::openAudio()
{
    if (m_audioStream || !createMovieOutput())
        return false;
    const LMFFMovieFileOutputFormat format = m_movieFormat;
    const int codecId
        = format.audio_codec ? format.audio_codec : int(m_formatContext->oformat->audio_codec);
    m_audioStream = openOutputStream(codecId, m_audioCodec, [&](AVCodecContext *codec, AVStream *) {
        const AVSampleFormat *formats = codec->codec->sample_fmts;
        codec->sample_fmt = formats ? formats[0] : AV_SAMPLE_FMT_FLTP;
        codec->bit_rate = format.audio_bitrate;
        codec->sample_rate = format.sample_rate;
        // One tick is one sample, so m_audio_pts counts samples per channel.
        codec->time_base = AVRational { 1, format.sample_rate };
        av_channel_layout_uninit(&codec->ch_layout);
        if (const int error
            = av_channel_layout_from_mask(&codec->ch_layout, uint64_t(format.channel_layout));
            error < 0)
            LMFFLog::failed(
                "av_channel_layout_from_mask", LMFFLog::codecSubject(codec, m_path), error);
    });
    return m_audioStream != nullptr;
}

bool LMFFMovieFileOutput::openSubtitle(int codecId, const uint8_t *header, int length)
{
    if (m_subtitleStream || !createMovieOutput())
        return false;
    m_subtitleStream
        = openOutputStream(codecId, m_subtitleCodec, [&](AVCodecContext *codec, AVStream *stream) {
              if (header && length > 0) {
                  // Allocated with FFmpeg's allocator because the codec context frees the header
                  // itself. The extra zero byte ends the text for encoders that read it as a
                  // string; it is not counted in subtitle_header_size.
                  codec->subtitle_header = static_cast<uint8_t *>(av_mallocz(size_t(length) + 1));
                  if (codec->subtitle_header) {
                      std::memcpy(codec->subtitle_header, header, size_t(length));
                      codec->subtitle_header_size = length;
                  } else {
                      LMFFLog::failed(
                          "av_mallocz", LMFFLog::codecSubject(codec, m_path), AVERROR(ENOMEM));
                  }
              }
              // Subtitle times are in milliseconds; writeSubtitle converts to this base.
              codec->time_base = AVRational { 1, 1000 };
              stream->time_base = AVRational { 1, 1000 };
          });
    return m_subtitleStream != nullptr;
}

// Adds a stream whose packets are passed on without decoding. The first video and the first audio
// stream become the ones that writeVideoPacket and writeAudioPacket write to; they have no
// encoder, so codecOf gives null for them and writeFrame refuses pictures and samples. A further
// stream of the same kind is added to the container but does not replace the first.
bool LMFFMovieFileOutput::copyOutputStream(const AVStream *source)
{
    if (!source || !source->codecpar || !createMovieOutput())
        return false;
    AVStream *stream = LMFFOutputContext::copyStream(m_formatContext.get(), source);
    if (!stream)
        return false;
    if (source->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !m_videoStream) {
        m_videoStream = stream;
        m_copy_video_stream = true;
    } else if (source->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !m_audioStream) {
        m_audioStream = stream;
        m_copy_audio_stream = true;
    }
    return true;
}

bool LMFFMovieFileOutput::copyVideoMedia(LMFFMedia *media)
{
    const std::shared_ptr<LMFFMediaStream> stream = media ? media->videoStream() : nullptr;
    return stream && copyOutputStream(stream->stream());
}

bool LMFFMovieFileOutput::copyAudioMedia(LMFFMedia *media)
{
    const std::shared_ptr<LMFFMediaStream> stream = media ? media->audioStream() : nullptr;
    return stream && copyOutputStream(stream->stream());
}

// Both converters aim at what the opened encoders accept, so this has to run after the streams are
// opened. A copied stream has no encoder and is skipped.
void LMFFMovieFileOutput::prepareConverters()
{
    if (m_audioStream && m_audioCodec)
        m_resample->convertFormat(m_audioInputFormat, outputAudioFormat());
    if (m_videoStream && m_videoCodec)
        m_videoConverter->setOutputFormat(outputVideoFormat());
}

// Streams have to be in place before this call, because the file's header describes them. When the
// file cannot be opened m_started stays false, so later writes do nothing and finish does not try
// to write a trailer.
bool LMFFMovieFileOutput::startOutput()
{
    if (!m_formatContext || m_started)
        return false;
    prepareConverters();
    m_file = LMFFOutputContext::openFile(m_formatContext.get(), m_path);
    m_started = m_file != nullptr;
    return m_started;
}

// The same start without a file: packets go to the sink. No muxer header is written, so the time
// bases that openOutputStream put on the streams stay in force for the sink. A container without
// streams is refused.
bool LMFFMovieFileOutput::startPackets(PacketSink sink)
{
    if (!m_formatContext || m_started || !sink || m_formatContext->nb_streams == 0)
        return false;
    prepareConverters();
    m_sink = std::move(sink);
    m_sinkRefused = false;
    m_started = true;
    return true;
}

// Encodes one full frame of silence whose beginning may hold samples still queued in the
// resampler. It returns true once the frame was handed over, even if the encoder gives no packet
// for it yet. m_audio_pts has advanced by then, which is what ends the loop in
// flushAudioRemainder.
bool LMFFMovieFileOutput::writeSilentFrame(int queued)
{
    // Encoders that accept frames of any length report a frame_size of 0; they get 1024 samples at
    // a time.
    const int frameSize = m_audioCodec->frame_size > 0 ? m_audioCodec->frame_size : 1024;
    const int channels = m_audioCodec->ch_layout.nb_channels;
    const AVSampleFormat sampleFormat = m_audioCodec->sample_fmt;
    LMFFFramePtr frame(av_frame_alloc());
    if (!frame) {
        LMFFLog::failed(
            "av_frame_alloc", LMFFLog::codecSubject(m_audioCodec.get(), m_path), AVERROR(ENOMEM));
        return false;
    }
    frame->nb_samples = frameSize;
    frame->format = sampleFormat;
    frame->sample_rate = m_audioCodec->sample_rate;
    if (const int error = av_channel_layout_copy(&frame->ch_layout, &m_audioCodec->ch_layout);
        error < 0)
        LMFFLog::failed(
            "av_channel_layout_copy", LMFFLog::codecSubject(m_audioCodec.get(), m_path), error);
    if (const int error = av_frame_get_buffer(frame.get(), 0); error < 0) {
        LMFFLog::failed(
            "av_frame_get_buffer", LMFFLog::codecSubject(m_audioCodec.get(), m_path), error);
        return false;
    }
    av_samples_set_silence(frame->extended_data, 0, frameSize, channels, sampleFormat);
    // The queued samples first, the rest of the encoder frame silence.
    const int take = std::min(queued, frameSize);
    const int bytes
        = take > 0 ? av_samples_get_buffer_size(nullptr, channels, take, sampleFormat, 1) : 0;
    if (bytes < 0) // the frame stays silent: a negative size must not reach the copy below
        LMFFLog::failed(
            "av_samples_get_buffer_size", LMFFLog::codecSubject(m_audioCodec.get(), m_path), bytes);
    if (take > 0 && bytes >= 0) {
        std::vector<uint8_t> buffer(size_t(std::max(bytes, 0)));
        m_resample->readSample(buffer.data(), take);
        const int perSample = av_get_bytes_per_sample(sampleFormat);
        if (av_sample_fmt_is_planar(sampleFormat)) {
            // readSample packs the channels back to back for the samples taken, while the frame's
            // planes are spaced for a full frame, so each channel is copied on its own. With 100
            // stereo float samples, the second channel starts at byte 400 of the buffer.
            for (int c = 0; c < channels; ++c)
                std::memcpy(frame->extended_data[c], buffer.data() + size_t(c) * take * perSample,
                    size_t(take) * perSample);
        } else {
            std::memcpy(frame->extended_data[0], buffer.data(), size_t(bytes));
        }
    }
    frame->pts = m_audio_pts;
    m_audio_pts += frameSize;
    writeFrame(frame.get(), m_audioStream);
    return true;
}

void LMFFMovieFileOutput::flushAudioRemainder()
{
    if (!m_audioCodec || !m_started)
        return;
    // Samples short of one encoder frame would otherwise be lost at every title's end.
    const int queued = m_resample->outputSamples();
    if (queued > 0 && !writeSilentFrame(queued))
        return;
    // Audio that stops before the picture (or never starts: a silent menu) leaves players
    // and authoring tools with a declared but short or empty audio stream; fill it with
    // silence to within half an encoder frame of the video's end.
    if (!m_videoStream)
        return;
    // With 1536-sample frames at 48 kHz and 10 s of video, videoEnd is 480,000. The last silent
    // frame starts at 477,696 and moves the clock to 479,232; adding half a frame gives exactly
    // 480,000, so the loop stops 768 samples short.
    const int frameSize = m_audioCodec->frame_size > 0 ? m_audioCodec->frame_size : 1024;
    const AVRational samples { 1, m_audioCodec->sample_rate };
    const int64_t videoEnd = av_rescale_q(video_output_time(), AV_TIME_BASE_Q, samples);
    while (m_audio_pts + frameSize / 2 < videoEnd) {
        if (!writeSilentFrame(0))
            return;
    }
}

bool LMFFMovieFileOutput::stopOutput()
{
    return finish(true);
}

void LMFFMovieFileOutput::abandonOutput()
{
    finish(false);
}

// Ends the output, kept or thrown away, and returns whether a complete result exists. Sound is
// completed before the encoders are drained, because a drained encoder takes no more frames, and
// the trailer comes after the last packets. With a sink, success means that it refused no packet.
// The streams are gone afterwards, so a second call returns false.
bool LMFFMovieFileOutput::finish(bool keep)
{
    if (!m_formatContext)
        return false;
    bool finished = m_started && keep;
    // An abandoned file is removed: it needs neither the encoders' last packets nor a trailer.
    if (finished) {
        if (m_audioStream && !m_copy_audio_stream) {
            flushAudioRemainder();
            // A null frame makes the encoder give up what it holds. The first call writes it out,
            // the next one gets no packet and returns false, which ends the loop.
            while (writeFrame(nullptr, m_audioStream)) { }
        }
        if (m_videoStream && !m_copy_video_stream)
            while (writeFrame(nullptr, m_videoStream)) { }
        if (m_sink) {
            finished = !m_sinkRefused;
        } else {
            finished = LMFFOutputContext::writeTrailer(m_formatContext.get(), m_path);
            // An empty or unreadable input gives a header without content: not a movie.
            if ((m_videoStream || m_audioStream) && m_videoPackets == 0 && m_audioPackets == 0) {
                qCWarning(lcCorvexa, "%s: no video or audio packets were written; file removed",
                    qPrintable(m_path));
                finished = false;
            }
        }
    }
    if (m_sink) { // no file to close
        // The sink is dropped as well, so what it captured is released and a later startOutput
        // writes to a file again.
        m_sink = nullptr;
        closeAll();
        return finished;
    }
    finished = LMFFOutputContext::closeFile(m_formatContext.get(), std::move(m_file), finished);
    closeAll();
    return finished;
}

// The stream pointers belong to the container, so they are cleared before it is freed. A null
// container also tells finish and the destructor that there is nothing left to end.
void LMFFMovieFileOutput::closeAll()
{
    for (LMFFCodecContextPtr *codec : { &m_audioCodec, &m_videoCodec, &m_subtitleCodec }) {
        LMGlobalLock::Guard guard;
        codec->reset();
    }
    m_audioStream = nullptr;
    m_videoStream = nullptr;
    m_videoBuffer.reset();
    m_subtitleStream = nullptr;
    m_formatContext.reset();
    m_started = false;
}

// The I/O context remembers its first failure, so this can be asked after many writes. It is false
// with a sink, where no file is open, and after closing.
bool LMFFMovieFileOutput::hasWriteError() const
{
    return m_formatContext && m_formatContext->pb && m_formatContext->pb->error < 0;
}

LMFFVideoFormat LMFFMovieFileOutput::outputVideoFormat() const
{
    if (!m_videoCodec)
        return {};
    return { lm_from_av_pix_fmt(m_videoCodec->pix_fmt), m_videoCodec->width, m_videoCodec->height };
}

LMFFAudioFormat LMFFMovieFileOutput::outputAudioFormat() const
{
    if (!m_audioCodec)
        return {};
    return { int32_t(m_audioCodec->sample_fmt), maskOf(m_audioCodec->ch_layout),
        m_audioCodec->sample_rate };
}

AVRational LMFFMovieFileOutput::movieFrameDuration() const
{
    return AVRational { m_movieFormat.frameTime, m_movieFormat.framerate };
}

// The end of the video so far, in microseconds. For an encoded stream m_video_pts is the time of
// the next picture: after 90 pictures at 1001/30000 s it gives 3,003,000. A copied stream counts
// in the stream's time base instead. Without a usable base the answer is 0.
int64_t LMFFMovieFileOutput::video_output_time() const
{
    AVRational base { 0, 1 };
    if (m_copy_video_stream && m_videoStream)
        base = m_videoStream->time_base;
    else if (m_videoCodec)
        base = m_videoCodec->time_base;
    if (base.num <= 0 || base.den <= 0)
        return 0;
    return av_rescale_q(m_video_pts, base, AV_TIME_BASE_Q);
}

// The counterpart for sound: an encoded stream counts samples, a copied one counts ticks of the
// stream's time base. At 48 kHz, 72,000 samples give 1,500,000.
int64_t LMFFMovieFileOutput::audio_output_time() const
{
    AVRational base { 0, 1 };
    if (m_copy_audio_stream && m_audioStream)
        base = m_audioStream->time_base;
    else if (m_audioCodec)
        base = AVRational { 1, m_audioCodec->sample_rate };
    if (base.num <= 0 || base.den <= 0)
        return 0;
    return av_rescale_q(m_audio_pts, base, AV_TIME_BASE_Q);
}

AVCodecContext *LMFFMovieFileOutput::codecOf(const AVStream *stream) const
{
    // Null has to be ruled out first, since a member for a stream that was not opened is null too
    // and would match.
    if (!stream)
        return nullptr;
    if (stream == m_videoStream)
        return m_videoCodec.get();
    if (stream == m_audioStream)
        return m_audioCodec.get();
    if (stream == m_subtitleStream)
        return m_subtitleCodec.get();
    return nullptr;
}

// Pictures

void LMFFMovieFileOutput::writeImage(std::nullptr_t)
{
    // A missing picture still takes its place in time: an encoded stream gets an empty one, so the
    // pictures after it keep their times. A copied stream has no encoder to make one.
    if (!m_copy_video_stream)
        writeEmptyVideoFrame();
}

void LMFFMovieFileOutput::writeImage(const std::shared_ptr<LMFFImage> &image)
{
    if (image && image->is_packet() && image->getPacket())
        writeVideoPacket(*image);
    else if (image && !image->is_packet() && image->frame())
        writeVideoFrame(image->frame());
    else
        writeImage(nullptr);
}

void LMFFMovieFileOutput::writeImage(const std::shared_ptr<LMBitmapImage> &image)
{
    if (!image) {
        writeImage(nullptr);
        return;
    }
    bool converted = false;
    // Picture data is preferred over the drawing context. An image with neither, or one that
    // cannot be converted, writes nothing and leaves the clock where it was.
    if (!std::holds_alternative<std::monostate>(image->data_image()))
        converted = m_videoConverter->convertImage(image->data_image());
    else if (image->context())
        converted = m_videoConverter->convertBitmapImage(*image->context());
    if (converted)
        writeVideoFrameDuration(movieFrameDuration());
}

void LMFFMovieFileOutput::writeImage(const LMBitmapImage::Picture &picture)
{
    if (std::holds_alternative<std::monostate>(picture)) {
        writeImage(nullptr);
        return;
    }
    if (m_videoConverter->convertImage(picture))
        writeVideoFrameDuration(movieFrameDuration());
}

void LMFFMovieFileOutput::writeVideoFrame(const AVFrame *frame)
{
    if (m_videoConverter->convertFrame(frame))
        writeVideoFrameDuration(movieFrameDuration());
}

void LMFFMovieFileOutput::writeEmptyVideoFrame()
{
    LMFFFramePtr frame(av_frame_alloc());
    if (!frame) {
        LMFFLog::failed("av_frame_alloc", "an empty picture for " + m_path, AVERROR(ENOMEM));
        return;
    }
    // A tiny transparent picture is enough, because the converter brings it to the encoder's size
    // and format.
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = 4;
    frame->height = 4;
    if (const int error = av_frame_get_buffer(frame.get(), 0); error < 0) {
        LMFFLog::failed("av_frame_get_buffer", "an empty picture for " + m_path, error);
        return;
    }
    // av_frame_get_buffer does not clear the pixels. They are cleared row by row because a row may
    // be padded beyond its 16 bytes.
    for (int y = 0; y < frame->height; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0], 0, size_t(4 * frame->width));
    writeVideoFrame(frame.get());
}

void LMFFMovieFileOutput::writeVideoFrameDuration(AVRational duration)
{
    if (!m_videoConverter->isOutputEmpty())
        writeRawVideoFrame(m_videoConverter->outputFrame(), duration);
}

// The point where converted and raw pictures enter the encoder. The frame has to be in the
// encoder's format and size already. The caller keeps its frame; timestamps and picture types are
// set on clones.
void LMFFMovieFileOutput::writeRawVideoFrame(const AVFrame *frame, AVRational duration)
{
    if (!frame || !m_videoStream || !m_videoCodec || !m_started)
        return;
    // The duration in encoder ticks, rounded to the nearest: 3/30 s on a 1/30 s clock is 3.
    const int64_t ticks = av_rescale_q(1, duration, m_videoCodec->time_base);
    // The encoder may keep the picture for a while: it gets a reference of its own (a copy
    // of a frame without reference-counted buffers). The converter's next picture goes to
    // a new buffer while this one is held.
    LMFFFramePtr copy(av_frame_clone(frame));
    if (!copy) {
        LMFFLog::failed(
            "av_frame_clone", LMFFLog::codecSubject(m_videoCodec.get(), m_path), AVERROR(ENOMEM));
        return;
    }
    // A type left over from decoding would be taken by the encoder as an order for this picture.
    copy->pict_type = AV_PICTURE_TYPE_NONE;
    if (isMuxer(m_formatContext.get(), "dvd")) {
        // A program stream for DVD players runs at one picture per frame period: a gap in
        // the timestamps is no "hold" there but lost sync, so a long picture is repeated.
        for (int64_t tick = 0; tick < ticks; ++tick) {
            // The first round uses the clone made above and the later ones make their own, because
            // each repeat carries its own timestamp and type.
            LMFFFramePtr repeat(tick == 0 ? copy.release() : av_frame_clone(frame));
            if (!repeat) {
                LMFFLog::failed("av_frame_clone", LMFFLog::codecSubject(m_videoCodec.get(), m_path),
                    AVERROR(ENOMEM));
                break;
            }
            // Each picture moves the clock by 1 here, so m_video_pts is also the picture's index
            // in the title. It has to be tested before the next statement increments it.
            repeat->pict_type = startsPlannedGop(m_movieFormat, m_chapterFrames, m_video_pts)
                ? AV_PICTURE_TYPE_I
                : AV_PICTURE_TYPE_NONE;
            repeat->pts = m_video_pts++;
            writeFrame(repeat.get(), m_videoStream);
        }
    } else {
        // One picture is written and the clock jumps over its duration, so players hold it until
        // the next one. With a 1/6000 s clock, a picture of 200 ticks is followed 1/30 s later.
        copy->pts = m_video_pts;
        m_video_pts += ticks;
        writeFrame(copy.get(), m_videoStream);
    }
}

void LMFFMovieFileOutput::writeCGContext(Platform::GraphicsContext &context)
{
    if (m_videoConverter->convertContext(context))
        writeVideoFrameDuration(movieFrameDuration());
}

// The duration is in units of 1/framerate s and does not take frameTime into account: at
// 30000/1001, one frame period is 1001, not 1.
void LMFFMovieFileOutput::writeCGContext(Platform::GraphicsContext &context, int duration)
{
    if (m_videoConverter->convertContext(context))
        writeVideoFrameDuration(AVRational { duration, m_movieFormat.framerate });
}

void LMFFMovieFileOutput::writeLMDataImage(const LMDataImage &image)
{
    if (image.data().isEmpty())
        return;
    LMFFFramePtr frame(av_frame_alloc());
    if (!frame)
        LMFFLog::failed("av_frame_alloc", "a data image for " + m_path, AVERROR(ENOMEM));
    if (!frame || !image.fillAVFrame(frame.get()))
        return;
    // The image's duration uses the same units of 1/framerate s.
    const AVRational duration { int(image.duration()), m_movieFormat.framerate };
    const LMFFVideoFormat output = m_videoConverter->outputFormat();
    // A picture that already has the encoder's format and size can skip the converter, if raw
    // frames are allowed. Otherwise it is converted like the rest.
    if (output.pix_fmt == image.format() && output.width == image.width()
        && output.height == image.height() && isAllowRawDataImageFrame()) {
        writeRawVideoFrame(frame.get(), duration);
    } else if (m_videoConverter->convertFrame(frame.get())) {
        writeVideoFrameDuration(duration);
    }
}

std::shared_ptr<Platform::GraphicsContext> LMFFMovieFileOutput::createCGContext() const
{
    return m_videoConverter->createCGContext();
}

void LMFFMovieFileOutput::drawImage(
    const LMBitmapImage::Picture &picture, Platform::GraphicsContext &to)
{
    LMFFImageColorspaceConverter::drawImage(picture, to);
}

// Sound

void LMFFMovieFileOutput::writeAudioData(const QByteArray &data)
{
    const LMFFAudioFormat in = m_audioInputFormat;
    // One sample for all channels: 16-bit stereo takes 4 bytes, so 4,098 bytes give 1,024 samples
    // and the 2 left over are dropped.
    const int bytesPerFrame = av_get_bytes_per_sample(AVSampleFormat(in.sample_fmt))
        * lm_get_channel_layout_nb_channels(in.channel_layout);
    if (bytesPerFrame <= 0)
        return;
    writeSample(data.constData(), int(data.size() / bytesPerFrame));
}

// Queues samples in the resampler and encodes as many full frames as the queue then holds. The
// rest waits for the next call or for flushAudioRemainder: with frames of 1,024, a queue of 2,500
// gives two frames and keeps 452. Null samples or a count of 0 add nothing but still empty the
// queue of full frames.
void LMFFMovieFileOutput::writeSample(const void *samples, int frame)
{
    if (!m_audioStream || !m_audioCodec || !m_started)
        return;
    if (samples && frame > 0)
        m_resample->writeSample(samples, frame);
    const int frameSize = m_audioCodec->frame_size > 0 ? m_audioCodec->frame_size : 1024;
    const LMFFAudioFormat out = m_resample->outFormat();
    const AVSampleFormat sampleFormat = AVSampleFormat(out.sample_fmt);
    const int channels = m_audioCodec->ch_layout.nb_channels;
    const auto subject = [this] { return LMFFLog::codecSubject(m_audioCodec.get(), m_path); };
    const int size = av_samples_get_buffer_size(nullptr, channels, frameSize, sampleFormat, 1);
    if (size <= 0) {
        LMFFLog::failed("av_samples_get_buffer_size", subject(), size < 0 ? size : AVERROR(EINVAL));
        return;
    }
    std::vector<uint8_t> buffer(size_t(size), 0);
    LMFFFramePtr work(av_frame_alloc());
    if (!work) {
        LMFFLog::failed("av_frame_alloc", subject(), AVERROR(ENOMEM));
        return;
    }
    work->nb_samples = frameSize;
    work->format = m_audioCodec->sample_fmt;
    work->sample_rate = m_audioCodec->sample_rate;
    if (const int error = av_channel_layout_copy(&work->ch_layout, &m_audioCodec->ch_layout);
        error < 0)
        LMFFLog::failed("av_channel_layout_copy", subject(), error);
    // The frame's planes point into the local buffer, packed without alignment. That is the layout
    // in which readSample delivers them, so one read into data[0] fills all channels.
    if (const int error
        = avcodec_fill_audio_frame(work.get(), channels, sampleFormat, buffer.data(), size, 1);
        error < 0) {
        LMFFLog::failed("avcodec_fill_audio_frame", subject(), error);
        return;
    }
    // One frame and buffer serve the whole loop: the frame has no reference-counted buffer, so
    // avcodec_send_frame copies the samples before the next round overwrites them.
    while (readAudioFrameFromBuffer(work.get())) {
        work->pts = m_audio_pts;
        m_audio_pts += frameSize;
        writeFrame(work.get(), m_audioStream);
        std::fill(buffer.begin(), buffer.end(), 0);
    }
}

bool LMFFMovieFileOutput::readAudioFrameFromBuffer(AVFrame *frame)
{
    // Partial frames are left in the queue, since an encoder with a fixed frame size accepts a
    // short one at most at the end.
    if (!frame || m_resample->outputSamples() < frame->nb_samples)
        return false;
    m_resample->readSample(frame->data[0], frame->nb_samples);
    return true;
}

// Encoding

bool LMFFMovieFileOutput::sendAndWrite(AVCodecContext *codec, AVFrame *frame, AVStream *stream)
{
    // A null frame starts draining; repeating it gives AVERROR_EOF, which is the normal end and
    // not logged. The loop below empties the encoder on each call, so it normally has room for the
    // next frame.
    const int sent = avcodec_send_frame(codec, frame);
    if (sent < 0 && sent != AVERROR_EOF && sent != AVERROR(EAGAIN)) {
        LMFFLog::failed("avcodec_send_frame", LMFFLog::codecSubject(codec, m_path), sent);
        return false;
    }
    bool wrote = false;
    LMFFPacketPtr packet(av_packet_alloc());
    if (!packet) {
        LMFFLog::failed("av_packet_alloc", LMFFLog::codecSubject(codec, m_path), AVERROR(ENOMEM));
        return false;
    }
    int received = 0;
    while ((received = avcodec_receive_packet(codec, packet.get())) == 0) {
        // Packets come out in decoding order, the order in which pictures leave the decoder's
        // buffer, so the level is followed correctly even when B-pictures are shown in another
        // order. If the packet cannot grow, it is written without stuffing.
        if (stream == m_videoStream && m_videoBuffer && !m_videoBuffer->stuff(packet.get()))
            LMFFLog::failed(
                "av_grow_packet", LMFFLog::codecSubject(codec, m_path), AVERROR(ENOMEM));
        // A program stream counts in 1/90000 s, for instance, so a picture at 3 on a 1001/30000 s
        // clock is written at 9,009.
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        writePacket(packet.get(), stream);
        av_packet_unref(packet.get());
        // This records that the encoder gave a packet, not that the packet was stored. The
        // draining loops in finish depend on that: they end when the encoder is empty, even if
        // writing fails.
        wrote = true;
    }
    if (received != AVERROR(EAGAIN) && received != AVERROR_EOF)
        LMFFLog::failed("avcodec_receive_packet", LMFFLog::codecSubject(codec, m_path), received);
    return wrote;
}

bool LMFFMovieFileOutput::writeFrame(AVFrame *frame, AVStream *stream)
{
    AVCodecContext *codec = codecOf(stream);
    if (!codec || !m_started)
        return false;
    // A frame without data counts as null and so starts draining. The encoder takes no further
    // frames after that, so such a frame may come at the end of a stream but not in the middle.
    if (frame && !frame->data[0])
        frame = nullptr;
    if (stream == m_audioStream) {
        // The encoder subtracts its priming samples from the packet times. With 1,024 of them, a
        // first frame at 0 is sent as 1,024, and its first packet comes out at 0 instead of
        // -1,024. The shift is undone below, so the caller gets its frame back with the time it
        // set.
        if (frame && frame->pts != AV_NOPTS_VALUE)
            frame->pts += codec->initial_padding; // the priming samples come first
        const bool wrote = sendAndWrite(codec, frame, stream);
        if (frame && frame->pts != AV_NOPTS_VALUE)
            frame->pts -= codec->initial_padding;
        return wrote;
    }
    if (stream == m_videoStream)
        return sendAndWrite(codec, frame, stream);
    return false;
}

bool LMFFMovieFileOutput::writeSubtitleFrame(const AVSubtitle *subtitle, AVStream *stream)
{
    AVCodecContext *codec = codecOf(stream);
    if (!codec || stream != m_subtitleStream || !subtitle || !m_started)
        return false;
    // The encoded subtitle has to fit into this buffer whole; when the encoder reports an error or
    // no bytes, no packet is written.
    std::vector<uint8_t> buffer(kSubtitleBufferSize, 0);
    const int size = avcodec_encode_subtitle(codec, buffer.data(), int(buffer.size()), subtitle);
    if (size < 0)
        LMFFLog::failed("avcodec_encode_subtitle", LMFFLog::codecSubject(codec, m_path), size);
    if (size <= 0)
        return false;
    LMFFPacketPtr packet(av_packet_alloc());
    if (!packet) {
        LMFFLog::failed("av_packet_alloc", LMFFLog::codecSubject(codec, m_path), AVERROR(ENOMEM));
        return false;
    }
    if (const int error = av_new_packet(packet.get(), size); error < 0) {
        LMFFLog::failed("av_new_packet", LMFFLog::codecSubject(codec, m_path), error);
        return false;
    }
    std::memcpy(packet->data, buffer.data(), size_t(size));
    // The subtitle's pts has to be in the encoder's time base here, as writeSubtitle arranges.
    // Subtitles are not reordered, so both timestamps are equal.
    packet->pts = packet->dts = subtitle->pts;
    packet->duration
        = av_rescale_q(subtitle->end_display_time, AVRational { 1, 1000 }, codec->time_base);
    av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
    return writePacket(packet.get(), stream);
}

void LMFFMovieFileOutput::writeSubtitle(const AVSubtitle *subtitle)
{
    if (!subtitle || !m_subtitleCodec)
        return;
    // A shallow copy: it shares the rectangles with the caller's subtitle, which stays their
    // owner, and exists to carry the converted time. 2,500,000 microseconds become 2,500.
    AVSubtitle copy = *subtitle;
    copy.pts = av_rescale_q(subtitle->pts, AV_TIME_BASE_Q, m_subtitleCodec->time_base);
    writeSubtitleFrame(&copy, m_subtitleStream);
}

// The last step for encoded and copied packets alike. The two counters let finish recognise a file
// that has a header but no content, so they count what was accepted and leave out subtitles.
bool LMFFMovieFileOutput::writePacket(AVPacket *packet, AVStream *stream)
{
    if (!packet || !stream || !m_started)
        return false;
    if (m_sink) {
        // One refusal is final: the sink is not called again, and finish reports failure.
        if (m_sinkRefused || !m_sink(packet, stream)) {
            m_sinkRefused = true;
            return false;
        }
    } else {
        if (!LMFFOutputContext::writePacket(
                m_formatContext.get(), packet, stream, m_path, m_writeError))
            return false;
        if (m_writeError != 0) // refused by the muxer: lost, not written
            return true;
    }
    if (stream == m_videoStream)
        ++m_videoPackets;
    else if (stream == m_audioStream)
        ++m_audioPackets;
    return true;
}

void LMFFMovieFileOutput::writeAudioPacket(const LMFFImage &image)
{
    writeRawPacket(image, m_audioStream);
}

void LMFFMovieFileOutput::writeVideoPacket(const LMFFImage &image)
{
    writeRawPacket(image, m_videoStream);
}

// Copied packets bypass the encoder, the stuffing and the rescaling in sendAndWrite, so the
// stream's own time base and clock are handed over here. When no packet comes back, nothing is
// written.
void LMFFMovieFileOutput::writeRawPacket(const LMFFImage &image, AVStream *stream)
{
    if (!stream || !m_started)
        return;
    const bool video = stream == m_videoStream;
    LMFFPacketPtr packet = LMFFOutputContext::retimedPacket(image, stream->time_base, video,
        video ? m_video_pts : m_audio_pts, m_video_write_started, m_copiedVideoReorder);
    if (packet)
        writePacket(packet.get(), stream);
}
