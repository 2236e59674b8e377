#pragma once

// Writes one media file: the container is picked by the path's extension, each stream owns
// its encoder context (or copies a source stream's packets), pictures and samples are
// converted into the encoders' formats, stamped, encoded and handed to the container's
// interleaving writer. Every disc title and menu goes through here: a ".dvd" path gets the
// "dvd" muxer (an MPEG-2 program stream) and the DVD settings of the video encoder, whose
// packets get the zero bytes that hold its constant-rate buffer (LMConstantRateBuffer).
//
// Calling order: setPath/setMovieFormat (setAudioInputFormat), openVideo/openAudio/
// openSubtitle/copyOutputStream, startOutput, write..., stopOutput (or abandonOutput). One
// writer writes one file. The file is written under a hidden name beside the path
// (LMPendingOutputFile) and moved over it by stopOutput, so an existing file there is
// replaced only by a finished one; the destructor runs stopOutput when the caller did not.
//
// Without a file (startPackets) the writer is an encoder alone: its packets go to the caller,
// who muxes them into another writer's file.
//
// Threads: driven by one thread at a time. Encoder opening and closing hold LMGlobalLock.
// Failures are return values (isVideoOpen, isAudioOpen, startOutput); failing FFmpeg calls
// are logged.

#include "core/LMFFHolders.h"
#include "core/LMFFTypes.h"
#include "image/LMBitmapImage.h"
#include "output/LMConstantRateBuffer.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AVFrame;
struct AVPacket;
struct AVStream;
struct AVSubtitle;

class LMDataImage;
class LMFFAudioResample;
class LMFFImage;
class LMFFMedia;
class LMFFImageColorspaceConverter;
class LMPendingOutputFile;

namespace Platform {
class GraphicsContext;
}

class LMFFMovieFileOutput
{
public:
    LMFFMovieFileOutput();
    // Finishes the file (stopOutput) when it was started and not stopped.
    virtual ~LMFFMovieFileOutput();
    LMFFMovieFileOutput(const LMFFMovieFileOutput &) = delete;
    LMFFMovieFileOutput &operator=(const LMFFMovieFileOutput &) = delete;

    static std::shared_ptr<LMFFMovieFileOutput> create();

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    LMFFMovieFileOutputFormat movieFormat() const { return m_movieFormat; }
    void setMovieFormat(const LMFFMovieFileOutputFormat &format) { m_movieFormat = format; }
    // The video encoder's threads, before openVideo; 0 (the default): as many as it likes. A
    // writer whose pictures are encoded elsewhere (a title in pieces) opens its encoder only
    // for the stream's parameters, and an idle encoder's threads and their contexts are waste.
    void setVideoEncoderThreads(int threads) { m_videoEncoderThreads = threads; }
    // What writeAudioData and writeSample receive; packed float, stereo, 44,100 Hz at first.
    LMFFAudioFormat audioInputFormat() const { return m_audioInputFormat; }
    void setAudioInputFormat(LMFFAudioFormat format) { m_audioInputFormat = format; }
    std::shared_ptr<LMFFAudioResample> resample() const { return m_resample; }
    LMFFImageColorspaceConverter &videoConverter() const { return *m_videoConverter; }

    // Streams. Each creates the container first when there is none; false (no stream) when
    // there is no muxer for the path, no encoder for the codec, or it does not open.
    bool openVideo();
    bool openAudio();
    // codecId is an AVCodecID; the header bytes are copied (length bytes plus a zero).
    bool openSubtitle(int codecId, const uint8_t *header, int length);
    // A stream copy taking over the source stream's parameters; a video or audio source
    // becomes the video or audio stream. False when the source has no parameters.
    bool copyOutputStream(const AVStream *source);
    // copyOutputStream with the stream of the media's video or audio stream; false when
    // the media is null or has no such stream.
    bool copyVideoMedia(LMFFMedia *media);
    bool copyAudioMedia(LMFFMedia *media);

    // Opens the (temporary) file and writes the header; needs at least one stream.
    bool startOutput();
    // Takes each packet the encoders give out, with its stream, in the stream's time base
    // (the encoder's: no container set it); the sink copies what it keeps. False: the packet
    // is lost, and so is the output.
    using PacketSink = std::function<bool(AVPacket *packet, AVStream *stream)>;
    // Starts without a file: the encoders' packets go to sink, not to a container, so that a
    // stream can be encoded apart from the file it is muxed into. stopOutput drains the
    // encoders into the sink and writes no trailer; it fails when the sink refused a packet.
    bool startPackets(PacketSink sink);
    // Drains the encoders (queued samples short of one audio frame padded with silence to
    // a frame; encoded audio that ends before the video filled with silence to within half
    // an audio frame of its end), writes the trailer, closes codecs and file, and moves the file
    // over the path. False when the file could not be finished; it is then removed and the path
    // left as it was. The writer is not used again. A writer with a video or audio stream that
    // took no packet on either fails as well (logged): an empty or unreadable input is not a
    // finished file.
    bool stopOutput();
    // Like stopOutput, but the file is never moved over the path: a cancelled run.
    void abandonOutput();

    bool isMovieOpen() const { return m_formatContext != nullptr; }
    bool isVideoOpen() const { return m_videoStream != nullptr; }
    bool isAudioOpen() const { return m_audioStream != nullptr; }
    bool isSubtitleOpen() const { return m_subtitleStream != nullptr; }
    AVFormatContext *formatContext() const { return m_formatContext.get(); }
    AVStream *videoStream() const { return m_videoStream; }
    AVStream *audioStream() const { return m_audioStream; }
    AVStream *subtitleStream() const { return m_subtitleStream; }
    // The encoder contexts, owned by the writer; null without that encoder.
    AVCodecContext *videoCodec() const { return m_videoCodec.get(); }
    AVCodecContext *audioCodec() const { return m_audioCodec.get(); }

    // The video encoder's stored pixel format (LMPixelFormat), width and height; all zero
    // without one.
    LMFFVideoFormat outputVideoFormat() const;
    // The audio encoder's sample format, layout mask and rate; all zero without one.
    LMFFAudioFormat outputAudioFormat() const;
    // One frame: frameTime/framerate seconds.
    AVRational movieFrameDuration() const;
    // Written so far, microseconds.
    int64_t video_output_time() const;
    int64_t audio_output_time() const;
    // Running counters: video in encoder time-base ticks, audio in samples at the
    // encoder's rate; for a copied stream the last dts written, in the stream time base.
    int64_t video_pts() const { return m_video_pts; }
    int64_t audio_pts() const { return m_audio_pts; }
    // Packets the container took on the video and on the audio stream.
    int64_t videoPacketsWritten() const { return m_videoPackets; }
    int64_t audioPacketsWritten() const { return m_audioPackets; }
    // Writing to the file has failed (a full disk, a lost device): stopOutput will not
    // finish it, so a caller may stop feeding the writer at once.
    bool hasWriteError() const;

    // The video encoder settings of openVideo, before the encoder opens: bit rate, size,
    // time base, aspect, GOP, threads and, for a DVD title, its closed GOPs and constant-rate
    // buffer. Shared with encoders that write a title's video in pieces (path for logs).
    static void setUpVideoEncoder(AVCodecContext *codec, const LMFFMovieFileOutputFormat &format,
        bool dvd, bool ticks, const QString &path);
    // Pictures in a DVD title's GOP: 15 for PAL (25 fps), 18 otherwise.
    static int dvdGopSize(const LMFFMovieFileOutputFormat &format);
    // Frames of the shortest VOBU of a DVD title: the "dvd" muxer opens a VOBU at a key frame
    // only 0.4 s or more after the last one opened (12 frames NTSC, 10 PAL).
    static int dvdMinVobuFrames(const LMFFMovieFileOutputFormat &format);
    // Whether frame index of a DVD title starts a GOP, the title's chapters opening closed GOPs
    // on their own frames (chapterFrames ascending): GOPs of dvdGopSize frames from frame 0
    // and from each chapter frame, the count starting again there; the GOP start before a
    // chapter lies dvdMinVobuFrames before it at least (moved back where the count would put
    // it nearer), so that the chapter's GOP opens a VOBU of its own, a chapter dvdauthor
    // marks on that very frame. Always false without chapter frames: the encoder keeps its
    // own count then.
    static bool startsPlannedGop(const LMFFMovieFileOutputFormat &format,
        const std::vector<int64_t> &chapterFrames, int64_t index);
    // The GOP starts of a title of that many frames, ascending (startsPlannedGop; every
    // dvdGopSize frames without chapters).
    static std::vector<int64_t> dvdGopStarts(int64_t frames,
        const LMFFMovieFileOutputFormat &format, const std::vector<int64_t> &chapterFrames);
    // Frames of a DVD title that start a chapter, ascending, before openVideo: each starts a
    // closed GOP (startsPlannedGop). Empty (the default): GOPs every dvdGopSize frames.
    void setChapterFrames(std::vector<int64_t> frames) { m_chapterFrames = std::move(frames); }

    // Hooks for subclasses.
    virtual bool allowUpdateFrameTicks() const { return false; }
    virtual bool isAllowRawDataImageFrame() const { return true; }

    // Pictures. writeImage: nullptr (or an LMFFImage holding neither frame nor packet)
    // writes one black frame unless the video is a copy; a frame image its frame, a packet
    // image its packet; a bitmap its picture; any other picture drawn by the converter.
    void writeImage(std::nullptr_t);
    void writeImage(const std::shared_ptr<LMFFImage> &image);
    void writeImage(const std::shared_ptr<LMBitmapImage> &image);
    void writeImage(const LMBitmapImage::Picture &picture);
    // Any pixel format and size; converted, then written for one frame.
    void writeVideoFrame(const AVFrame *frame);
    void writeEmptyVideoFrame();
    // Writes the converter's current output frame for that long (seconds).
    void writeVideoFrameDuration(AVRational duration);
    // A frame already in the encoder's format, written for that long (seconds).
    void writeRawVideoFrame(const AVFrame *frame, AVRational duration);
    // The context's pixels, for duration/framerate seconds (one frame is frameTime units).
    void writeCGContext(Platform::GraphicsContext &context);
    void writeCGContext(Platform::GraphicsContext &context, int duration);
    // Written for (image duration)/framerate seconds; without conversion when it already has
    // the converter's output format and size and isAllowRawDataImageFrame answers true.
    void writeLMDataImage(const LMDataImage &image);
    std::shared_ptr<Platform::GraphicsContext> createCGContext() const;
    static void drawImage(const LMBitmapImage::Picture &picture, Platform::GraphicsContext &to);

    // Sound: interleaved samples in audioInputFormat; a partial trailing frame is ignored.
    void writeAudioData(const QByteArray &data);
    void writeSample(const void *samples, int frame);
    // Copied packets.
    void writeAudioPacket(const LMFFImage &image);
    void writeVideoPacket(const LMFFImage &image);
    void writeRawPacket(const LMFFImage &image, AVStream *stream);
    // pts in microseconds.
    void writeSubtitle(const AVSubtitle *subtitle);

    // Encodes the frame on the stream (null drains); true when a packet came out.
    bool writeFrame(AVFrame *frame, AVStream *stream);
    bool writeSubtitleFrame(const AVSubtitle *subtitle, AVStream *stream);
    // Sets the stream index and hands the packet to the interleaving writer (which takes
    // its data). A packet the muxer refuses is lost, and logged; false when not started or
    // when the file could not be written.
    bool writePacket(AVPacket *packet, AVStream *stream);
    // Fills the frame with exactly its nb_samples queued samples; false when fewer wait.
    bool readAudioFrameFromBuffer(AVFrame *frame);

private:
    bool createMovieOutput();
    // The sample and picture converters set to the encoders' formats, before the first write.
    void prepareConverters();
    AVStream *openOutputStream(int codecId, LMFFCodecContextPtr &context,
        const std::function<void(AVCodecContext *, AVStream *)> &block);
    AVCodecContext *codecOf(const AVStream *stream) const;
    bool sendAndWrite(AVCodecContext *codec, AVFrame *frame, AVStream *stream);
    // One encoder frame: up to queued waiting samples, silence after them.
    bool writeSilentFrame(int queued);
    void flushAudioRemainder();
    bool finish(bool keep);
    void closeAll();

    LMFFFormatContextPtr m_formatContext;
    AVStream *m_audioStream = nullptr;
    AVStream *m_videoStream = nullptr;
    AVStream *m_subtitleStream = nullptr;
    LMFFCodecContextPtr m_audioCodec;
    LMFFCodecContextPtr m_videoCodec;
    // A DVD title's decoder buffer, as its encoder's packets are written.
    std::optional<LMConstantRateBuffer> m_videoBuffer;
    LMFFCodecContextPtr m_subtitleCodec;
    int64_t m_video_pts = 0;
    int64_t m_audio_pts = 0;
    int m_writeError = 0; // of the last refused packet; 0 after one was written
    int64_t m_videoPackets = 0; // written, not refused
    int64_t m_audioPackets = 0;
    bool m_copy_video_stream = false;
    bool m_copy_audio_stream = false;
    bool m_video_write_started = false;
    std::vector<int64_t> m_chapterFrames; // ascending
    int64_t m_copiedVideoReorder = 0; // pts - dts of the last copied video packet that had both
    bool m_started = false;
    std::unique_ptr<LMPendingOutputFile> m_file; // while started with a file
    PacketSink m_sink; // while started without one
    bool m_sinkRefused = false;

    QString m_path;
    LMFFMovieFileOutputFormat m_movieFormat;
    int m_videoEncoderThreads = 0; // 0: LMFFCodecThreads::encoder
    LMFFAudioFormat m_audioInputFormat;
    std::shared_ptr<LMFFAudioResample> m_resample;
    std::unique_ptr<LMFFImageColorspaceConverter> m_videoConverter;
};
