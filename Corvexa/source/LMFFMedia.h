#pragma once

// One demuxed reading of one media source: the source, one LMFFMediaStream per container
// stream, the selection of decoded streams, a small cache of video packets and the
// reading position. A media has no lock: it is used by one thread at a time (its movie's
// decode queue or the conversion thread). Decoder opening and closing take the global
// lock inside the stream objects.
//
// Made with create() (always held by std::shared_ptr: the streams point back to it through
// a non-owning std::weak_ptr). Times are media time, microseconds, unless said otherwise.

#include "core/LMFFTypes.h"

#include <graphics/CIImage.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

struct AVFormatContext;
struct AVFrame;
struct AVPacket;
class LMAssFrame;
class LMFFImage;
class LMFFMediaStream;
class LMMediaSource;

class LMFFMedia : public std::enable_shared_from_this<LMFFMedia>
{
public:
    // An index set; std::nullopt stands for none ("every stream" / "leave all enabled").
    using IndexSet = std::optional<std::set<int>>;
    using StreamList = std::vector<std::shared_ptr<LMFFMediaStream>>;

    // An empty, unopened media.
    static std::shared_ptr<LMFFMedia> create();
    virtual ~LMFFMedia();
    LMFFMedia(const LMFFMedia &) = delete;
    LMFFMedia &operator=(const LMFFMedia &) = delete;

    // A new unopened media with the same movie_position, a copy of the source (a second,
    // unopened source of the same file) and the same three selections; other flags are
    // not copied.
    virtual std::shared_ptr<LMFFMedia> copy() const;

    std::shared_ptr<LMMediaSource> source() const;
    void setSource(std::shared_ptr<LMMediaSource> source);

    int64_t movie_position() const { return m_movie_position; }
    void setMovie_position(int64_t time) { m_movie_position = time; }
    // Presentation time of the last packet handed to a decoder, in the file's own time
    // (container start included); AV_NOPTS_VALUE after a seek.
    int64_t last_pts() const { return m_last_pts; }
    void setLast_pts(int64_t time) { m_last_pts = time; }

    // One per container stream, in container order, made by open().
    const StreamList &streams() const { return m_streams; }

    bool isCurrentSynced() const { return m_isCurrentSynced; }
    void setIsCurrentSynced(bool synced) { m_isCurrentSynced = synced; }

    // The video decoders' threads, set on each stream before open() opens it (0: the
    // default; LMFFMediaStream::setVideoDecoderThreads).
    void setVideoDecoderThreads(int threads) { m_videoDecoderThreads = threads; }
    // LMFFMediaStream::setSkipsLoopFilter for its video streams, those it opens later too.
    void setSkipsVideoLoopFilter(bool skip);
    // Container stream indexes whose decoders are opened; nullopt selects every stream.
    const IndexSet &selectStreams() const { return m_selectStreams; }
    void setSelectStreams(IndexSet indexes) { m_selectStreams = std::move(indexes); }
    // Audio ordinals (the n-th open audio stream) or, for a DVD source, the low 4 bits of
    // the stream id; nullopt leaves every open audio stream enabled.
    const IndexSet &selectAudios() const { return m_selectAudios; }
    void setSelectAudios(IndexSet indexes) { m_selectAudios = std::move(indexes); }
    // The same for subtitle streams.
    const IndexSet &selectSubtitles() const { return m_selectSubtitles; }
    void setSelectSubtitles(IndexSet indexes) { m_selectSubtitles = std::move(indexes); }

    // Stream-copy and reading flags, read by the stream objects while they decode.
    bool copy_audio_stream() const { return m_copy_audio_stream; }
    void setCopy_audio_stream(bool copy) { m_copy_audio_stream = copy; }
    bool copy_video_stream() const { return m_copy_video_stream; }
    void setCopy_video_stream(bool copy) { m_copy_video_stream = copy; }
    bool forward_only_key() const { return m_forward_only_key; }
    void setForward_only_key(bool onlyKey) { m_forward_only_key = onlyKey; }
    bool disableCacheVideo() const { return m_disableCacheVideo; }
    void setDisableCacheVideo(bool disable) { m_disableCacheVideo = disable; }
    bool disableVideo() const { return m_disableVideo; }
    // Disabled video drops its packets; its decoder closes as they come and opens again
    // once video is enabled.
    void setDisableVideo(bool disable) { m_disableVideo = disable; }

    // The video packet cache, oldest first; each entry owns its copy of the packet.
    const std::vector<std::shared_ptr<LMFFImage>> &cached_packets() const
    {
        return m_cached_packets;
    }

    // The source's demuxer context; null while closed.
    AVFormatContext *formatContext() const;
    bool isOpen() const;

    // Opens the source and makes the stream objects for container streams not yet wrapped.
    void open();
    // Re-applies the three selections to the stream objects.
    void updateSelectStreams();

    // The stream object of a container index; runs open() first when the index is not
    // below the number of stream objects. Null when still out of range.
    std::shared_ptr<LMFFMediaStream> mediaStreamForStreamIndex(unsigned index);

    // Enabled streams of each kind, in container order.
    StreamList audios() const;
    StreamList videos() const;
    StreamList subtitles() const;
    // The last of audios(), the first of videos(), the last of subtitles(); null when none.
    std::shared_ptr<LMFFMediaStream> audioStream() const;
    std::shared_ptr<LMFFMediaStream> videoStream() const;
    // The times of videoStream()'s key frames the demuxer's index holds (where a seek lands
    // and decoding starts), microseconds from the media's start, ascending; empty without
    // video or an index (a demuxer that indexes only what it has read).
    std::vector<int64_t> videoKeyFrameTimes() const;
    std::shared_ptr<LMFFMediaStream> subtitleStream() const;
    bool hasAudio() const;
    bool hasVideo() const; // false when disableVideo
    bool hasSubtitle() const;

    // The source's names when it has some, else the language of every open stream of
    // that kind, enabled or not.
    QStringList audioNames() const;
    QStringList subtitleNames() const;

    // Of videoStream(); 0 or a zero record without one.
    double sample_aspect_ratio() const;
    LMFFVideoFormat videoFormat() const;
    float framerate() const;
    int videoBitrate() const;
    // Of audioStream(); a zero record or 0 without one.
    LMFFAudioFormat audioFormat() const;
    int audioBitrate() const;
    // The container's bit rate, bits per second.
    int fileBitrate() const;

    int64_t start_time() const;
    // The largest duration over the enabled audio and video streams; 0 when none is known.
    int64_t durationInStreams() const;
    // durationInStreams(), or the container's duration when that is 0.
    int64_t duration() const;

    // Positions every decoder and the demuxer at time (from the media's own start). On the
    // way there the video decoder leaves out the frames nothing needs: the pictures from
    // time on are those a decoding from the start gives.
    void seek(int64_t time);

    // Closes the video decoders and lets their pictures go, for a media nothing reads for a
    // while; the next picture asked for (or seek) opens them again at its time.
    void releaseVideoDecoders();

    // Hands one packet to its stream's decoder; the caller keeps and frees the packet.
    void forwardPacket(AVPacket *packet);
    bool forwardNextPacket();
    // Reads and forwards one packet; false at the end of the file or on a read error.
    bool forwardNextPacketCacheVideo(bool cacheVideo);
    // Reads until the stream has something new (about two seconds at most).
    bool forwardStream(const std::shared_ptr<LMFFMediaStream> &stream);
    bool isEnableForwardPacket(const std::shared_ptr<LMFFMediaStream> &stream) const;

    // Appends a copy of packet (when not null); then takes out the oldest entry when pop
    // is true or 16 or more are held. Answers the entry taken out (its packet is
    // getPacket()), or null.
    std::shared_ptr<LMFFImage> cacheVideoPacket(const AVPacket *packet, bool pop);
    void clearCacheVideoPackets();

    // Next raw packet of a stream in stream-copy mode (time offset start_time, display
    // time movie_position), or null.
    std::shared_ptr<LMFFImage> readNextPacketInStream(
        const std::shared_ptr<LMFFMediaStream> &stream);
    std::shared_ptr<LMFFImage> readNextVideoPacket();
    std::shared_ptr<LMFFImage> readNextAudioPacket();

    // The video stream's current frame (owned by the stream, valid until its next decode or
    // seek) after reading towards time; null without a video stream. A frame that ends by
    // time gives its picture back before the next one is decoded.
    AVFrame *videoFrameAtTime(int64_t time);
    // The times [first, second) (microseconds, as videoFrameAtTime takes them) that a video
    // frame answers when read in order, rounded inwards; empty when it holds no picture or
    // its time is not known.
    std::pair<int64_t, int64_t> videoFrameSpan(const AVFrame &frame) const;
    // Seeks to time, reads on until the video stream holds a picture (a bounded number of
    // packets, bytes and time), gives its current frame to block (not called without video),
    // then seeks to currentTime.
    void thumbnailAtTime(
        int64_t time, int64_t currentTime, const std::function<void(AVFrame *)> &block);

    // Dialogue text of the text subtitle shown at time; empty when none.
    QString subtitleStringAtTime(int64_t time);
    // The bitmap subtitle shown at time, or the null image; reads nothing.
    Platform::CIImage subtitleAtTime(int64_t time);
    // The next text subtitle event of subtitleStream(), or null at the end.
    std::shared_ptr<LMAssFrame> readNextSubtitle();
    // Always empty.
    QStringList textsFromAVSubtitle(const void *subtitle) const;

    // Interleaved stereo float frames (8 bytes each). nb_stream < 1 mixes every enabled
    // audio stream into samples; otherwise the first min(nb_stream, audios) streams go
    // into consecutive blocks of frame frames. Always true.
    bool readSample(float *samples, int nb_stream, int frame);
    bool readSample(float *samples, const StreamList &streams, int frame);
    // Adds the sum of all enabled audio streams into samples (callers clear it first).
    bool readSample(float *samples, int frame);
    // One stream's samples at its sync position; leaves samples alone when that stream's
    // audio lies ahead or too little was decoded; the sync position advances by frame.
    bool readAudioStream(const std::shared_ptr<LMFFMediaStream> &stream, float *samples, int frame);

    // Content is never discarded.
    bool beginContentAccess() { return true; }
    void endContentAccess() { }
    void discardContentIfPossible() { }
    bool isContentDiscarded() const { return false; }

protected:
    LMFFMedia();

private:
    // m_last_pts from a packet the seek put in the cache.
    void noteCachedPacketTime(const LMFFImage &cached);
    // Closes an enabled video stream's decoder while video is disabled; opens it again once
    // video is enabled. Called on the reading thread as a packet of the stream comes.
    void matchVideoDecoder(LMFFMediaStream &stream);
    // Opens the decoders releaseVideoDecoders() closed.
    void reopenVideoDecoders();
    // seek(); skipToTime as LMFFMediaStream::seek takes it.
    void seekTo(int64_t time, bool skipToTime);

    std::shared_ptr<LMMediaSource> m_source;
    std::atomic<int64_t> m_movie_position { 0 };
    std::atomic<int64_t> m_last_pts;
    // Where the last video packet given to its decoder ends (its time when it has no
    // length), microseconds; INT64_MIN (no time) after a seek.
    int64_t m_lastVideoEnd = INT64_MIN;
    StreamList m_streams;
    std::atomic<bool> m_isCurrentSynced { false };
    IndexSet m_selectStreams;
    int m_videoDecoderThreads = 0;
    bool m_skipsVideoLoopFilter = false;
    bool m_reopenVideo = false; // releaseVideoDecoders() closed them; a seek opens them
    IndexSet m_selectAudios;
    IndexSet m_selectSubtitles;
    std::atomic<bool> m_copy_audio_stream { false };
    std::atomic<bool> m_copy_video_stream { false };
    std::atomic<bool> m_forward_only_key { false };
    std::atomic<bool> m_disableCacheVideo { false };
    std::atomic<bool> m_disableVideo { false };
    std::vector<std::shared_ptr<LMFFImage>> m_cached_packets;
    bool m_lastForwardOK = true;
};
