#pragma once

// One stream of an opened media (LMFFMedia): opens and closes the stream's decoder, decodes
// the packets the media hands it and keeps the result: the current video picture, resampled
// audio waiting in its resampler, the current text event and bitmap subtitle, or raw packets
// for stream copy. Also answers the stream's format questions.
//
// Made closed by its media (create()); the media opens it when selected. Always held by
// std::shared_ptr. The back-link to the media is a non-owning std::weak_ptr. The FFmpeg
// stream belongs to the media's demuxer: a stream object must not be used after its media's
// source has closed (the media closes its streams first).
//
// Threads: used by the thread that uses its media (its movie's decode queue, or the
// conversion thread). Decoder opening and closing take the global lock (LMGlobalLock);
// decoding does not. A movie's owner thread reaches the streams too (stream choice, export
// switches), so the flags are atomics and the subtitle, text event, resampler and raw
// packets are each a Platform::Guarded value.

#include "core/LMFFHolders.h"
#include "core/LMFFTypes.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <graphics/CIImage.h>
#include <threads/Guarded.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct AVSubtitleRect;
class LMAssFrame;
class LMFFAudioResample;
class LMFFImage;
class LMFFMedia;

class LMFFMediaStream
{
public:
    // A closed stream object over stream (not owned) of media.
    static std::shared_ptr<LMFFMediaStream> create(
        const std::weak_ptr<LMFFMedia> &media, AVStream *stream);
    // close(), then the codec context is freed.
    ~LMFFMediaStream();
    LMFFMediaStream(const LMFFMediaStream &) = delete;
    LMFFMediaStream &operator=(const LMFFMediaStream &) = delete;

    std::shared_ptr<LMFFMedia> media() const { return m_media.lock(); }
    void setMedia(const std::weak_ptr<LMFFMedia> &media) { m_media = media; }
    AVStream *stream() const { return m_stream; }
    // Replaces the stream; the stream object is closed and gets a new codec context.
    void setStream(AVStream *stream);

    bool enable() const { return m_enable; }
    void setEnable(bool enable) { m_enable = enable; }
    // A frame has been accepted since it was last cleared (the media clears it).
    bool hasFrame() const { return m_hasFrame; }
    void setHasFrame(bool hasFrame) { m_hasFrame = hasFrame; }
    // Read position of this stream's audio, in frames at the resampler's output rate.
    int64_t audio_sync_frame() const { return m_audio_sync_frame; }
    void setAudio_sync_frame(int64_t frame) { m_audio_sync_frame = frame; }
    // The current bitmap subtitle in video-frame coordinates (y-up); null image when none.
    Platform::CIImage subtitle() const;
    void setSubtitle(const Platform::CIImage &image);
    // The current text subtitle event; null when none.
    std::shared_ptr<LMAssFrame> assFrame() const;
    void setAssFrame(std::shared_ptr<LMAssFrame> frame);
    // The audio converter (audio streams only, made by open()); null otherwise.
    std::shared_ptr<LMFFAudioResample> resample() const;
    // Packets waiting for stream copy, oldest first.
    QList<std::shared_ptr<LMFFImage>> rawPackets() const;
    // End time of the last decoded audio frame; microseconds.
    int64_t last_audio_frame_time() const { return m_last_audio_frame_time; }
    int64_t last_audio_frame_end_time() const { return m_last_audio_frame_time; }

    // The stream's own codec context (made from codecpar with pkt_timebase set); null when
    // there is no stream.
    AVCodecContext *codecContext() const { return m_codecContext.get(); }
    // AVMediaType of the codec: 0 video, 1 audio, 3 subtitle; -1 without a stream.
    int mediaType() const;
    bool isVideo() const { return mediaType() == 0; }
    bool isAudio() const { return mediaType() == 1; }
    bool isSubtitle() const { return mediaType() == 3; }
    // The codec context exists and its decoder is open.
    bool isOpen() const;
    bool isValidAudio() const { return false; }

    // A video decoder's threads when it opens: 0 (the default) is LMFFCodecThreads::
    // videoDecoder, fewer is that many (a piece of a title decodes on its place's cores).
    void setVideoDecoderThreads(int threads) { m_videoDecoderThreads = threads; }
    // A video decoder that leaves out its loop filter (H.264's and HEVC's deblocking): for
    // pictures drawn far smaller than they are, where the scaling hides the block edges the
    // filter smooths. Takes effect on the next picture decoded, and holds when it reopens;
    // nothing for other streams.
    void setSkipsLoopFilter(bool skip);
    // Opens the decoder under the global lock (nothing when already open). A missing or
    // failing decoder leaves the stream closed. An attached cover picture (disposition
    // exactly 1024) is closed again at once.
    void open();
    // Releases raw packets, resampler, bitmap image and text event; closes the decoder
    // under the global lock.
    void close();
    // Flushes the decoder and positions the stream at time (in the stream's time base):
    // the current frame's pts becomes time, earlier audio is dropped on decoding. With
    // skipToTime, a video decoder then leaves out the frames no other frame refers to whose
    // packets end by time, up to the first packet that does not: those frames are never
    // shown, and the ones from time on come out the same. Not where the stream may end by
    // time (its last picture is then shown, whatever it is).
    void seek(int64_t time, bool skipToTime = false);

    // Decodes one packet (the caller keeps it; it is only read). True when at least one
    // frame was accepted. A null packet or one of size 0 or less gives false: use
    // drainDecoder() at the end of the file.
    bool decodePacket(const AVPacket *packet);
    // One decoding step: sends the packet (its size becomes 0 once the decoder took it, or
    // when it was dropped on an error; null or size 0 sends nothing) and takes one frame out
    // into frame. True when a frame came out. For stream copy the packet goes to rawPackets.
    bool decodePacket(AVPacket *packet, AVFrame *frame);
    // At the end of the file: sends the flush packet (on the first call) and takes out the
    // frames the decoder still delays, accepting each as decodePacket does: every delayed
    // audio frame at once, but one video frame per call, so that each picture is the current
    // frame in turn. Answers the number of frames that came out (0 when there were none, for
    // subtitles and stream copy, and once the decoder is empty); it then gives nothing more
    // until the next seek(). The media calls this for every open stream when the demuxer
    // reports the end of the file.
    int drainDecoder();

    bool hasPacket() const;
    // The oldest waiting raw packet, taken out of the list; null when none.
    std::shared_ptr<LMFFImage> popFirstRawPacket();

    // The current frame (owned by the stream; valid until the next decode, seek or close).
    // Video: the current picture; audio and subtitles: only the timing of the last
    // accepted frame.
    AVFrame *frame() const { return m_current_frame.get(); }
    // Releases the current frame's data and copies the properties of frame (null resets).
    void copyFrameAttrsToCurrentFrame(const AVFrame *frame);
    // Moves frame's data and properties into the current frame, leaving frame empty
    // (null resets).
    void copyFrameToCurrentFrame(AVFrame *frame);
    // The caller wants the picture after the current one: the current picture's data goes
    // back to the decoder just before the next video packet is sent (its time, size and
    // other properties stay), so that the decoder can reuse it for the next picture. Until
    // a packet is sent the picture stays, and a new one taken or a seek cancels this.
    void releasePictureOnNextPacket() { m_releasePicture = true; }

    // Reads up to frame resampled frames (interleaved stereo floats by default) into
    // samples; frames not available are not written. Always 0.
    int readSample(float *samples, int frame);
    // Resampled frames waiting; 0 without a resampler.
    int outputSamples() const;
    // The resampler's output format; a zero record without one.
    LMFFAudioFormat audioOutputFormat() const;
    // Re-targets the resampler to that many channels (FFmpeg's default layout).
    void setAudioResampleChannels(int channels);

    // Audio: {sample format, layout mask, sample rate}; other streams {-1, 0, 0}.
    LMFFAudioFormat audioFormat() const;
    // Video: {stored pixel-format number, width, height}; other streams {-1, 0, 0}.
    LMFFVideoFormat videoFormat() const;
    int channels() const;
    double sample_aspect_ratio() const;
    float framerate() const;
    int bitrate() const;
    int get_codec_id() const;
    // The decoder's name once open, else the codec context's codec; empty when none.
    QString codecName() const;
    // Display name of the "language" tag (English's name in the current locale when absent).
    QString language() const;
    // The stream metadata value; a null QString when absent.
    QString getMetadataValueForKey(const QString &key) const;
    // The "rotate" metadata as a number; 0 when absent.
    int getMetadataRotate() const;
    // DVD palette (16 entries 0x00YYVVUU) written as the text extradata the DVD subtitle
    // decoder reads; call before open().
    void fillPalette(const uint32_t palette[16]);
    // In the stream's time base; 0 when unknown.
    int64_t duration() const;
    // How long a decoded video frame is shown, in the stream's time base: its own duration,
    // else one frame at the stream's average rate; 0 when neither is known.
    int64_t videoFrameDuration(const AVFrame &frame) const;

    // The stream's time base (each part at least 1).
    AVRational timebase() const;
    // 1 / decoded sample rate.
    AVRational framebase() const;
    // 1 / resampler output rate; 1/1 without a resampler.
    AVRational audioOutputTimebase() const;

    // The bitmap of a subtitle rectangle (8-bit palette indexes, 256-entry palette) as an
    // image placed at (x, videoHeight - y - h); the null image when the rectangle holds no
    // bitmap. Exposed for tests.
    static Platform::CIImage imageFromSubtitleRect(const AVSubtitleRect &rect, int videoHeight);
    // The text fillPalette writes (without the padding); exposed for tests.
    static QByteArray paletteText(const uint32_t palette[16]);

private:
    LMFFMediaStream(const std::weak_ptr<LMFFMedia> &media, AVStream *stream);
    // A fresh, unopened codec context from the stream's parameters (with the palette text).
    void resetCodecContext();
    bool decodeSubtitle(AVPacket *packet, AVFrame *frame);
    void finishFrame(AVFrame *frame) const;
    // Accepts one decoded frame as decodePacket does; firstPts and samplesBefore place the
    // frames after the first of one packet. True when the frame was accepted.
    bool acceptFrame(AVFrame *frame, int64_t &firstPts, int64_t &samplesBefore);
    void consumeAsRawPacket(AVPacket *packet, bool replace);
    // Gives the current picture's data back when releasePictureOnNextPacket() asked for it.
    void releasePicture();
    // Sets the decoder's skip_frame for the video packet about to be sent.
    void chooseSkipping(const AVPacket &packet);
    // Whether the stream is known to go on after time (stream time base).
    bool continuesAfter(int64_t time) const;

    std::weak_ptr<LMFFMedia> m_media;
    AVStream *m_stream = nullptr;
    LMFFCodecContextPtr m_codecContext;
    bool m_decoderOpen = false;
    int m_videoDecoderThreads = 0;
    bool m_skipsLoopFilter = false;
    bool m_drained = false;
    QByteArray m_paletteText; // extradata for the DVD subtitle decoder; empty when none
    int64_t m_nextAudioPts; // end of the last decoded audio frame, stream time base
    // While moving to a seek's time (stream time base): the frames left out end by it;
    // AV_NOPTS_VALUE once a packet at or after it went to the decoder.
    int64_t m_skipUntil;
    LMFFFramePtr m_current_frame;
    bool m_releasePicture = false; // releasePictureOnNextPacket() was called
    std::atomic<bool> m_enable { false };
    std::atomic<bool> m_hasFrame { false };
    std::atomic<int64_t> m_audio_sync_frame { 0 };
    std::atomic<int64_t> m_last_audio_frame_time { 0 };

    Platform::Guarded<Platform::CIImage> m_subtitle;
    Platform::Guarded<std::shared_ptr<LMAssFrame>> m_assFrame;
    Platform::Guarded<std::shared_ptr<LMFFAudioResample>> m_resample;
    Platform::Guarded<QList<std::shared_ptr<LMFFImage>>> m_rawPackets;
};
