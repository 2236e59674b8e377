#pragma once

#include "core/LMFFTypes.h"
#include "image/LMMovieImage.h"
#include "timeline/PlayableMovie.h"

#include <archive/Object.h>
#include <threads/Guarded.h>

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Platform {
class KeyValueTable;
class SerialQueue;
}
class LMFFImage;
class LMFFMedia;
class LMOutputAudioGraph;

// A movie: one or more opened medias (LMFFMedia) presented as one timeline in media time
// (microseconds), with one play clock driven by the audio output, one frame object
// (cached_movie_image) into which every frame is decoded and which carries the clip's edit
// settings (LMFFMovieEffect.cpp), and the audio of its medias mixed for playback (into its
// own LMOutputAudioGraph) and for export (readSample).
//
// Made empty (create() or the constructor), then given its medias once with openMedias; an
// empty list gives the empty movie: duration 0, no video, silent. Hold a movie in a
// std::shared_ptr (create()): queued work and the audio render thread reach it only through
// weak references, so a movie that dies with work queued is never touched afterwards.
//
// Threads and the clock:
// - Every movie owns a serial decode queue (Platform::SerialQueue) on which seeks, audio
//   refills, frame decodes and thumbnails run, one at a time, in the order queued. Work
//   asked for from inside the queue runs at once (decodeImage).
// - The clock is seek point + (frames handed out by readSample - frames still buffered in
//   the output graph) / 44,100 s: it advances as the device plays and stands still while
//   paused. seek sets the clock at once on the caller's thread and queues the media seek;
//   a later seek supersedes an earlier one that has not run yet.
// - Before every read the output graph's render thread asks for more data; the movie only
//   queues a refill, which tops the graph up in blocks of 2048 frames (never 4096 or more).
// - Made and set up on its owner's thread (the main thread for players, the conversion
//   thread for export); the decode queue and the audio render thread read it as well. The
//   clock fields are atomics; the medias, the video and subtitle medias and the frame object
//   are each a Platform::Guarded shared pointer; the graph and its delegate, made and let go
//   together, sit under the movie's own mutex. The medias themselves are used by one thread
//   at a time: the decode queue during playback, the caller during export (readSample,
//   decodeImageAtTime with wait) while nothing plays.
//
// The edit settings are reachable by key-value name ("cropRectString",
// "outputVideoSizeString", "zoomType", "hflip", ..., "volume"), as the clip's saved edit
// dictionary reads and writes them. Without a frame object every getter answers zero, false,
// an empty value or a zero rectangle, and every setter does nothing. A changed setting shows
// on the next frame decoded; the frame object locks its own state.
class LMFFMovie : public Platform::Object, public PlayableMovie
{
public:
    using MediaList = std::vector<std::shared_ptr<LMFFMedia>>;
    using MediaFilter = std::function<bool(const std::shared_ptr<LMFFMedia> &media)>;
    using IndexSet = std::optional<std::set<int>>; // as LMFFMedia::IndexSet
    using PacketAction = std::function<void(std::shared_ptr<LMFFImage> packet)>;

    // An empty movie held by a shared pointer (what queued work needs).
    static std::shared_ptr<LMFFMovie> create();
    // A movie not held by a shared pointer still works; its destructor drains the queue
    // before anything else goes, so work queued by it never outlives it either.
    LMFFMovie();
    // Closes the audio device first, then drains the decode queue, then lets go of the rest.
    ~LMFFMovie() override;
    LMFFMovie(const LMFFMovie &) = delete;
    LMFFMovie &operator=(const LMFFMovie &) = delete;

    // The library's FFmpeg set-up (LMFFLog::initialize: FFmpeg's messages to the library
    // log); it also runs when the library loads. Every constructor calls it.
    static void initialize();
    // FFmpeg's log level to debug.
    static void open_debug_info();

    // Set-up. openMedias opens each media in order, stores them, computes the duration,
    // makes the audio output and configures the frame object; call it once.
    void openMedias(const MediaList &medias);
    // Drops the previous subtitle media and opens path as one; true when the movie now
    // holds a subtitle media (the file has a subtitle stream).
    bool openSubtitle(const QString &path);
    // Makes the output graph when there is none yet.
    void openAudioOutput();
    // videoMedia := the first media with video; crop (0, 0, w, h), output and origin size
    // (w, h) on the frame object, with (w, h) = videoSize().
    void configVideoEffectStream();
    // Closes the audio device and lets go of the medias, the graph and the subtitle media.
    void close();
    // A movie over copies of the medias (LMFFMedia::copy) with every edit setting, the
    // watermark, the subtitle look and the volume. The external subtitle file is not copied
    // (its text was read from a copy that is gone): its owner opens it again. Null for a
    // class derived from this one, which has state of its own, and for a movie that opens
    // with other streams than this one.
    std::shared_ptr<PlayableMovie> copyWithOwnSources(int videoDecoderThreads = 0) const override;
    // The copy without the medias that hold only sound, and with no sound stream selected.
    std::shared_ptr<PlayableMovie> copyOfPicturesWithOwnSources(
        int videoDecoderThreads = 0) const override;

    // Timeline information.
    int64_t duration() const override; // microseconds
    // Recomputes the duration: the largest position + length over the medias, 0 for none.
    int64_t getMaxMediaDuration();
    bool hasAudio() const override;
    bool hasVideo() const override;
    bool hasSubtitle() const;
    MediaList medias() const;
    std::shared_ptr<LMFFMedia> subtitle() const;
    std::shared_ptr<LMFFMedia> videoMedia() const;
    MediaList audios() const;
    MediaList videos() const;
    static MediaList medias(const MediaList &medias, const MediaFilter &filter);
    MediaList filterMedias(const MediaFilter &filter) const;
    // The first current media with video / audio; null when none.
    std::shared_ptr<LMFFMedia> currentVideoMedia() const;
    std::shared_ptr<LMFFMedia> currentAudioMedia() const;
    // The first media with video whose [position, position + length) holds time.
    std::shared_ptr<LMFFMedia> videoMediaAtTime(int64_t time) const;
    int64_t currentVideoMediaMaxTime() const override; // microseconds
    float framerate() const;
    int videoBitrate() const;
    int audioBitrate() const;
    int fileBitrate() const;
    int videoCodec() const; // AVCodecID
    int audioCodec() const; // AVCodecID
    LMFFVideoFormat videoFormat() const;
    LMFFAudioFormat audioFormat() const;
    // Degrees: the negated rotation of the first video media's video stream (display-matrix
    // side data); a file rotated 90 gives -90.
    int default_movie_rotate() const;
    double sample_aspect_ratio() const;
    QSizeF videoSize() const override; // pixels
    // Width trunc(sar x width + 2) rounded down to a multiple of 4; height unchanged.
    QSizeF videoDisplaySize() const;
    static LMFFAudioFormat defaultOutputFormat();
    void configOutputFormat(LMFFAudioFormat format) override;

    // Stream choice, forwarded to the medias.
    QStringList audioStreams() const;
    QStringList subtitleStreams() const;
    IndexSet selectAudioStreams() const;
    void setSelectAudioStreams(const IndexSet &indexes);
    IndexSet selectSubtitleStreams() const;
    void setSelectSubtitleStreams(const IndexSet &indexes);

    // Clock and playback.
    int64_t currentTime() const override; // microseconds
    void setCurrentTime(int64_t time) override; // seek
    void seek(int64_t time);
    // Seek point := time, decoded sample count := 0 (no media seek).
    void update_current_time_to(int64_t time);
    // Adds frames to the decoded sample count.
    void forwardAudioDecodeTime(double frames);
    void updateCurrentMedias(bool force = false);
    void play() override;
    void pause() override;
    void stop();
    bool isPlay() const override;
    void setRate(float rate);
    float rate() const;
    void setPlayVolume(double volume) override;
    double playVolume() const;
    // Mixing gain of readSample; 1.0 by default; key "volume".
    double volume() const;
    void setVolume(double volume);

    // Frame decoding. decodeImage runs work on the decode queue (at once when called from
    // the queue itself); with wait, returns after it has run.
    void decodeImage(std::function<void()> work, bool wait);
    void decodeImageAtTime(int64_t time, FrameAction action, bool waitUntilDone) override;
    void decodeImageAtTime(int64_t time, FrameAction action);
    // The movie times [first, second) (microseconds) the picture of the last frame decoded
    // answers (LMFFMedia::videoFrameSpan); empty when that decode gave no new picture.
    std::pair<int64_t, int64_t> lastVideoFrameSpan() const { return m_lastVideoFrameSpan.get(); }
    void decodeCurrentImageWithAction(FrameAction action) override;
    // Stream copy: the next raw video packet of the current video media, or null.
    void decodeImagePacketWithAction(PacketAction action);
    QImage thumbnailAtTime(int64_t time, const QSizeF &size) override;
    // Aspect fit of source into box, centred in box; the divisor is at least 0.01.
    static QRectF scaleRectIn(const QRectF &source, const QRectF &box);
    void flushOperation() override;

    // Audio. length is the number of floats samples holds (see PlayableMovie).
    bool readSample(float *samples, size_t length, int nb_stream, int frame) override;
    bool readSample(float *samples, size_t length, int frame);
    // Stream copy: the next raw audio packet of the current audio media; moves the clock.
    std::shared_ptr<LMFFImage> readNextAudioPacket();
    void updateAudioPacketTime(const std::shared_ptr<LMFFImage> &packet);
    // From the output graph's render thread: queues one refill and returns.
    void decodeMoreAudioDataToAudioOutput();
    // The refill: one block when the graph holds at most 2047 frames.
    void decodeMoreAudioDataToAudioOutputHelper();
    // One block of 2048 frames into the graph; does nothing in export mode. Always true.
    bool decodeAudioToAudioOutput();
    virtual bool onlyPlayOneAudioStream() const { return false; }
    // The movie's output graph; null before openMedias.
    std::shared_ptr<LMOutputAudioGraph> audioOutputGraph() const;

    // Export switches, forwarded to every media.
    void setExportMovie(bool exportMovie) override;
    bool isExportMovie() const { return m_export_movie; }
    void setDisableVideo(bool disable) override;
    void setCopy_audio_stream(bool copy) override;
    void setCopy_video_stream(bool copy) override;
    void setForward_only_key(bool onlyKey);
    bool forward() const { return true; }

    const Platform::KeyValueTable &keyValueTable() const override;

    // The frame object every decoded picture of the movie goes into; made with the movie.
    std::shared_ptr<LMMovieImage> cached_movie_image() const;
    void setCached_movie_image(std::shared_ptr<LMMovieImage> image);

    // Edit settings (LMFFMovieEffect.cpp).
    std::shared_ptr<LMMovieImage> getvVideoEffectStream() const;
    QRectF cropRect() const; // source pixels
    void setCropRect(const QRectF &rect);
    // "{{x, y}, {width, height}}"; text that does not parse sets the zero rectangle.
    QString cropRectString() const;
    void setCropRectString(const QString &text);
    QSizeF outputVideoSize() const override; // pixels
    void setOutputVideoSize(const QSizeF &size) override;
    // "{width, height}".
    QString outputVideoSizeString() const;
    void setOutputVideoSizeString(const QString &text);
    QSizeF displaySize() const;
    void setDisplaySize(const QSizeF &size);
    int32_t zoomType() const;
    void setZoomType(int32_t zoomType);
    // LMMovieImage::setScalesStraightToOutput for the movie's frames.
    void setScalesStraightToOutput(bool straight);
    // Its video decoders leave out their loop filter (LMFFMediaStream::setSkipsLoopFilter);
    // set up before it decodes, as the settings above.
    void setSkipsLoopFilter(bool skip);
    bool hflip() const;
    void setHflip(bool hflip);
    bool vflip() const;
    void setVflip(bool vflip);
    float rotate() const override; // degrees
    void setRotate(float degrees);
    float saturation() const;
    void setSaturation(float value);
    float brightness() const;
    void setBrightness(float value);
    float contrast() const;
    void setContrast(float value);
    float hue() const;
    void setHue(float value);
    float sharpness() const;
    void setSharpness(float value);
    QString effectName() const;
    void setEffectName(const QString &name);
    Platform::CIImage watermark() const override;
    void setWatermark(const Platform::CIImage &image) override;
    std::optional<QFont> subtitleFont() const;
    void setSubtitleFont(const std::optional<QFont> &font);
    QColor subtitleColor() const;
    void setSubtitleColor(const QColor &color);
    QColor subtitleBackgroundColor() const;
    void setSubtitleBackgroundColor(const QColor &color);
    double subtitleBackgroundRadius() const;
    void setSubtitleBackgroundRadius(double radius);
    std::optional<LMMovieImage::Shadow> subtitleShadow() const;
    void setSubtitleShadow(const std::optional<LMMovieImage::Shadow> &shadow);
    float subtitlePosition() const;
    void setSubtitlePosition(float position);
    // Drops the rendered subtitle, so the next frame renders it for the new look or size.
    void updateSubtitle();

private:
    std::shared_ptr<LMFFMovie> copyOverOwnMedias(int videoDecoderThreads, bool withSound) const;
    // The same on the calling thread (the decode queue's, when there is one).
    std::shared_ptr<LMFFMovie> copyOverOwnMediasHere(int videoDecoderThreads, bool withSound) const;
    class AudioDelegate;

    // Adds the edit settings' keys to the movie's key-value table.
    static void addEffectKeys(Platform::KeyValueTable &table);
    // Queues work that runs only while the movie is alive (a weak reference).
    void enqueue(std::function<void(LMFFMovie &movie)> work);
    std::function<void()> guarded(std::function<void(LMFFMovie &movie)> work);
    void runSeek(int64_t time, uint64_t generation);
    void decodeFrame(int64_t time, const FrameAction &action);

    std::atomic<double> m_decode_samples { 0 }; // frames handed out since the seek point
    std::atomic<int64_t> m_duration { 0 }; // microseconds
    std::atomic<int64_t> m_seek_point { 0 }; // microseconds
    std::atomic<uint64_t> m_seekGeneration { 0 }; // bumped by every seek
    std::atomic<bool> m_export_movie { false };
    std::atomic<double> m_volume { 1.0 };

    Platform::Guarded<MediaList> m_medias;
    Platform::Guarded<std::shared_ptr<LMFFMedia>> m_subtitle;
    Platform::Guarded<std::shared_ptr<LMFFMedia>> m_videoMedia;
    mutable std::mutex m_mutex; // the graph and its delegate, made and let go together
    std::shared_ptr<LMOutputAudioGraph> m_audioOutputGraph;
    std::shared_ptr<AudioDelegate> m_audioDelegate;

    std::unique_ptr<Platform::SerialQueue> m_decodeQueue;
    Platform::Guarded<std::shared_ptr<LMMovieImage>> m_cached_movie_image;
    Platform::Guarded<std::pair<int64_t, int64_t>> m_lastVideoFrameSpan;
};
