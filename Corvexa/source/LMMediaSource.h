#pragma once

// A media file (or a byte stream the program makes itself, see LMCustomSource) and the
// FFmpeg demuxer context opened on it. Sources are cheap to make and open lazily: the
// opened media (LMFFMedia) opens its source and reads every packet through its demuxer.
// The source also answers for the container as a whole: start time, duration, chapters,
// protection, stream codes.
//
// Always held by std::shared_ptr (mediaWithPath). Threads: a source is used by one thread
// at a time, that of the media or movie owning it; only the path (fullpath, a
// Platform::Guarded value) may be used from any thread. Opening probes the streams under
// the global lock (LMGlobalLock); the file itself is opened outside it. There is no close:
// the demuxer lives until the source is released.

#include "core/LMFFHolders.h"

#include <archive/Value.h>
#include <threads/Guarded.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;
struct AVStream;
class LMFFMedia;

class LMMediaSource : public std::enable_shared_from_this<LMMediaSource>
{
public:
    using IndexSet = std::optional<std::set<int>>;
    using MediaList = std::vector<std::shared_ptr<LMFFMedia>>;

    // A new, unopened source with fullpath set.
    static std::shared_ptr<LMMediaSource> mediaWithPath(const QString &path);
    virtual ~LMMediaSource();
    LMMediaSource(const LMMediaSource &) = delete;
    LMMediaSource &operator=(const LMMediaSource &) = delete;

    // A new, unopened source of the same class with the same fullpath.
    virtual std::shared_ptr<LMMediaSource> copy() const;

    QString fullpath() const;
    void setFullpath(const QString &path);

    // The demuxer context, owned; null while closed.
    AVFormatContext *formatContext() const { return m_formatContext.get(); }
    bool isOpen() const { return m_formatContext != nullptr; }
    // Opens and probes the file; nothing when already open. A file FFmpeg cannot open
    // leaves the source closed; nothing is reported.
    virtual void open();

    // One or two opened medias: [video, audio] over two demuxers of the same file when both
    // kinds are enabled, one media when only one kind is, empty when neither is.
    MediaList createMedias();
    virtual MediaList createMediasWithStreams(const IndexSet &streams);

    // Open, and "ASF_Protection_Type" is "DRM" or a stream's codec tag is "drms".
    bool isDRM() const;
    // The demuxer's short name ("wv", "asf"); empty when closed.
    QString formatName() const;
    // One four-character codec tag per stream, lowest byte first; empty when closed.
    QStringList codecs() const;
    // One dictionary per chapter: "index", "id", "start" and "stop" (microseconds, not
    // shifted by the start time) and "title" when the chapter has one. Never opens.
    Platform::ValueList find_chapters() const;
    // FFmpeg's best video stream; AVERROR_STREAM_NOT_FOUND when closed.
    int find_best_video_stream() const;
    // Container start time, microseconds; 0 when closed or unknown.
    int64_t start_time() const;
    // Container duration, microseconds, as FFmpeg reports it; 0 when closed.
    int64_t duration() const;

    // The value (case-insensitive key); a null QString when dict is null or the key absent.
    static QString getMetadataValueForKey(const QString &key, const AVDictionary *dict);
    // A video stream's start time in microseconds (unconverted without a valid time base);
    // AV_NOPTS_VALUE for any other stream.
    static int64_t get_video_or_audio_stream_start_time(const AVStream *stream);
    // The smallest positive value above over the streams; AV_NOPTS_VALUE when none.
    static int64_t get_movie_real_start_time(const AVFormatContext *context);
    // Fills unknown stream durations from the packets near the end (WavPack), then returns
    // the demuxer to the start.
    void guess_format_context_stream_duration();
    // In an audio-only file whose packets carry the encoder's delay and padding (MP3,
    // AAC), makes each audio stream's duration the span the decoder gives out, which
    // starts at the stream's start time; then returns the demuxer to the start.
    void trim_audio_stream_padding();

    virtual QString sourceKey() const;
    // The last path component without its extension.
    virtual QString name() const;
    virtual QString path() const;
    virtual bool isDVD() const { return false; }
    // A DVD title's display aspect ("4:3" or "16:9"); empty here.
    virtual QString dvdDisplayAspectRatio() const { return {}; }
    virtual bool isSubtitle() const { return false; }
    // A DVD title's 16-entry subpicture palette (0x00YYVVUU); null here.
    virtual const uint32_t *palette() const { return nullptr; }
    // Custom I/O for FFmpeg; null here: FFmpeg opens the path itself.
    virtual AVIOContext *avio_context() { return nullptr; }
    // Length of the byte stream; 0 here.
    virtual int64_t filesize() const { return 0; }
    // Names a DVD title gives; empty here.
    virtual QStringList audioNames() const { return {}; }
    virtual QStringList subtitleNames() const { return {}; }

    static void logMedadata(const AVDictionary *dict);
    static void logFormatContext(const AVFormatContext *context);
    void print_source_stream_info();

protected:
    LMMediaSource();
    template <class T> static std::shared_ptr<T> makeWithPath(const QString &path)
    {
        std::shared_ptr<T> source(new T);
        source->setFullpath(path);
        return source;
    }
    // Closes and frees the demuxer context; subclasses with custom I/O call this before
    // freeing the I/O context.
    void closeFormatContext();
    // True for sources whose bytes exist only through avio_context(): without it they do not
    // open (FFmpeg would otherwise look for a file of that name).
    virtual bool requiresCustomIO() const { return false; }

private:
    Platform::Guarded<QString> m_fullpath;
    LMFFInputPtr m_formatContext;
};
