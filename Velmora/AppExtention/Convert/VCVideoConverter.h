#pragma once

#include "AppExtention/Convert/Clip/PlayableClip.h"

#include <core/LMFFTypes.h>

#include <graphics/CIImage.h>
#include <threads/Guarded.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class LMBitmapImage;
class LMCImagePool;
class LMFFMovieFileOutput;
class LMTitleEncoder;
class MediaData;
class PlayableMovie;
class VCConverterStages;
class VCVideoConverterDelegate;
namespace Platform {
class RunBudget;
}

// Turns a list of clips into one output file: walks the clips' kept ranges in order,
// decodes picture and sound from each one's movie, applies the clip's edits and fades, and
// hands pictures and sample blocks to the movie file writer. Production makes one for each
// title, menu page and music track of a disc, with a ".dvd" path: a DVD MPEG-2/AC-3 program
// stream. The extension picks the container.
//
// Use: create(); setMovies, setDelegate, setPath, setMovieOutputFormat (setAudioOnly for a
// music work file); updateConverterContent; startConvert; then waitUntilDone or poll isDone
// (isFinished, isCanceled, isFailed with failureReason) and progress; cancel to stop. One
// converter runs once.
//
// Output timeline: the kept ranges follow each other without gaps, each starting where the
// ones before it end in total (microseconds). Pictures lie on one grid of output frames
// over the whole file and sound on one grid of sample frames, so a range gets the output
// frames whose times fall inside it and exactly its own sound (a short last block), and
// sound and picture never drift apart, however many ranges a title has. Pictures are
// written black where a range has none; sound silent where a range has none or its movie
// gives none.
//
// Threads:
// - the caller's thread: configuration, startConvert, polling, cancel, pause, resume;
// - the converter's own thread (one per run, "vc-convert"): sets the writer up, seeks each
//   movie, asks it for every frame (decoded on the movie's decode queue while this thread
//   waits) and reads its sound, so a movie's media is only ever used by one thread at a time;
//   in a run's budget (setBudget) the one pipeline holds one of its places while it converts;
// - VCConverterStages: picture threads ("vc-picture") edit, draw and scale each frame into the
//   encoder's format (at most kPoolSize frames in flight), and one writer thread
//   ("vc-writer") encodes and writes, in the order decoded;
// - the main thread: converterDidFinished.
// The state and counters are atomics; every other property is a Guarded value of its own,
// since none of them has to change together with another. A cancel that comes while a run
// makes its stages or title encoder still reaches them: the run stores them before it looks
// at the status, the cancel sets the status before it looks at them.
//
// A long DVD title may instead be encoded as pieces at once (setPieces, VCTitlePieces over
// LMTitleEncoder): the output frame grid is cut into runs of whole GOPs, and each run gets
// copies of the clips it covers over sources of their own (PlayableClip::copyOverMovie), its
// own decoding, edit pipeline (VCConverterStages) and encoder, on threads of its own. A frame
// n of the grid is the same function of the title's time there as in the one pipeline (the
// kept range that holds it, the movie time in that range, the range's edits), so each piece
// gives the one pipeline's frames. The sound is read once over the whole title in the one
// pipeline's blocks with its fades. Progress, pause and cancel span the pieces; a cancelled
// or failed run leaves no file. A title whose clips cannot be copied takes the one pipeline.
//
// A view of a conversion may subclass it for the two hooks, updateProgressDisplay and
// updateConverterViewStatus. The hooks run on the converter's threads, so such a subclass
// calls endRun() first in its destructor: the run must not reach a hook of a half-destroyed
// object.
class VCVideoConverter : public std::enable_shared_from_this<VCVideoConverter>
{
public:
    // statusType bits.
    enum Status { Ready = 1, Paused = 2, Running = 4, Cancelled = 8, Finished = 16, Failed = 32 };
    // Pictures in flight between decoding and writing, and bitmaps in the pool.
    static constexpr int kPoolSize = 10;
    // Sample frames read at a time.
    static constexpr int kAudioBlock = 1024;

    // Held by a shared pointer: the main-thread callback reaches it through a weak one.
    static std::shared_ptr<VCVideoConverter> create();
    VCVideoConverter();
    // Cancels a run and waits for its thread (endRun).
    virtual ~VCVideoConverter();
    VCVideoConverter(const VCVideoConverter &) = delete;
    VCVideoConverter &operator=(const VCVideoConverter &) = delete;

    // Configuration, before startConvert.
    // Unedited clips may be written from their decoded pictures, skipping the edit pipeline.
    bool copyImage() const { return m_copyImage; }
    void setCopyImage(bool copy) { m_copyImage = copy; }
    // Stream copy wanted (packets written without decoding); confirmed or lowered by
    // updateConverterContent and the run. Never for ".dvd".
    bool skipDecodeImage() const { return m_skipDecodeImage; }
    void setSkipDecodeImage(bool skip) { m_skipDecodeImage = skip; }
    bool skipDecodeAudio() const { return m_skipDecodeAudio; }
    void setSkipDecodeAudio(bool skip) { m_skipDecodeAudio = skip; }
    void updateConverterSpeedFast(bool video, bool audio);
    // A DVD title in GOP-aligned pieces at once: 1 (the default) is the one pipeline; 0 picks
    // the count for the run's budget (automaticPieces); more is that many at most. Menus,
    // music files and titles of clips that cannot be copied take the one pipeline whatever is
    // set.
    int pieces() const { return m_pieces; }
    void setPieces(int pieces) { m_pieces = std::max(pieces, 0); }
    // The former name of setPieces, for callers not moved yet.
    void setSegments(int pieces) { setPieces(pieces); }
    // A DVD title's chapter frames on its output frame grid, ascending: each opens a closed
    // GOP (LMFFMovieFileOutput::setChapterFrames), in the one pipeline and in pieces alike.
    std::vector<int64_t> chapterFrames() const { return m_chapterFrames.get(); }
    void setChapterFrames(std::vector<int64_t> frames) { m_chapterFrames.set(std::move(frames)); }
    // The run this conversion is part of (null, the default: a run of its own, measured when
    // it starts). The one pipeline takes one of its places while it converts, each piece one
    // while it encodes; the picture threads and encoders get the cores of a place.
    std::shared_ptr<Platform::RunBudget> budget() const;
    void setBudget(std::shared_ptr<Platform::RunBudget> budget);
    // The priority its places are asked with (RunBudget::take): how long each holds one.
    double placePriority() const { return m_placePriority; }
    void setPlacePriority(double priority) { m_placePriority = priority; }
    // The automatic piece count for a title of that many frames in that format:
    // LMTitleEncoder::automaticPieces for the budget, with no piece shorter than
    // kMinPieceSeconds, so that a short title stays whole.
    static int automaticPieces(
        int64_t frames, const LMFFMovieFileOutputFormat &format, const Platform::RunBudget &budget);
    static constexpr int kMinPieceSeconds = 10;
    // The pieces the run was encoded in; 1 for the one pipeline.
    int piecesUsed() const { return m_piecesUsed; }
    // A music work file: sound alone. Every other ".dvd" stream gets a picture stream,
    // black where the clips have none, since the authoring program refuses streams
    // without one.
    bool audioOnly() const { return m_audioOnly; }
    void setAudioOnly(bool audioOnly) { m_audioOnly = audioOnly; }
    PlayableClip::ClipList movies() const;
    void setMovies(PlayableClip::ClipList movies);
    QString path() const;
    void setPath(const QString &path);
    LMFFMovieFileOutputFormat movieOutputFormat() const;
    void setMovieOutputFormat(const LMFFMovieFileOutputFormat &format);
    // Non-owning: the delegate clears itself or outlives the converter.
    VCVideoConverterDelegate *delegate() const { return m_delegate; }
    void setDelegate(VCVideoConverterDelegate *delegate) { m_delegate = delegate; }
    // A clip entry the caller may attach; the converter does not read it.
    std::shared_ptr<MediaData> media() const;
    void setMedia(const std::shared_ptr<MediaData> &media);
    // The bitmaps self-drawing frames (menu pages, slideshows) are drawn into.
    std::shared_ptr<LMCImagePool> imagePool() const;
    // Takes the oldest free bitmap of the pool, runs block on it and appends it to the
    // pool's buffered (filled) queue, so bitmaps are filled and queued first in, first out.
    // While none is free it tries again every 10 ms; false, with block not run, once the
    // run is cancelled, finished or failed.
    bool fillImageBufferWithBlock(const std::function<void(LMBitmapImage &bitmap)> &block);
    // Empties the pool (both queues); the run does so when its conversion ends.
    void destroyImageContextPool();

    // Draws the picture over the whole bitmap (drawRect), stretched to its shape, inside
    // its drawInImage; an infinite picture (a constant colour) fills it. False when the
    // bitmap has no pixels.
    static bool drawImage(const Platform::CIImage &image, LMBitmapImage &bitmap);
    // The output of the named compositing filter with image as its input image and
    // background as its background; a null image for a filter that does not exist.
    static Platform::CIImage composition(const QString &filterName, const Platform::CIImage &image,
        const Platform::CIImage &background);
    // image laid over background ("CISourceOverCompositing").
    static Platform::CIImage sourceOverImage(
        const Platform::CIImage &image, const Platform::CIImage &background);

    // The segments: one per kept range of each clip, in order (VCMovie::moviesFromTrimMovies).
    PlayableClip::ClipList validMovies() const;
    // Fixes duration, hasAudio, hasVideo and the stream-copy flags from the segments.
    void updateConverterContent();
    // Lowers the stream-copy flags when a segment is edited; logs "copy %d %d %d".
    void updateConverterSpeedMode();

    // Starts the run on a thread of its own, or continues a paused one. Nothing once the
    // converter was cancelled, has finished or failed.
    void startConvert();
    void cancel();
    void pause();
    void resume();

    int statusType() const { return m_statusType; }
    bool isReady() const { return (m_statusType & Ready) != 0; }
    bool isPaused() const { return (m_statusType & Paused) != 0; }
    bool isExecuting() const { return (m_statusType & Running) != 0; }
    bool isRunning() const { return m_statusType == Running; }
    bool isCanceled() const { return m_statusType == Cancelled; }
    // The file is at path.
    bool isFinished() const { return m_statusType == Finished; }
    // The run ended without a file at path; failureReason says why.
    bool isFailed() const { return m_statusType == Failed; }
    // Finished, cancelled or failed: what a caller polls for.
    bool isDone() const;
    // Blocks until isDone (at once when it is, or when the converter never started).
    void waitUntilDone();
    // Names the step and the reason, for a message to the user; empty unless failed.
    QString failureReason() const;

    // 0 .. 0.99: sample frames converted over those of the whole duration.
    double progress() const;
    // Estimated remaining seconds, refreshed at most every 2 s while running.
    double timeNeedUse() const { return m_timeNeedUse; }
    double lastPercentCalculated() const { return m_lastPercentCalculated; }
    double lastCalculateTime() const { return m_lastCalculateTime; } // seconds since the epoch
    // Refreshes the estimate and calls updateProgressDisplay when more than 2 s have passed
    // since the last refresh; one caller refreshes an interval, whatever thread asks.
    void updateConverterStatus();

    std::shared_ptr<PlayableClip> currentMovie() const;
    int currentMovieIndex() const { return m_currentMovieIndex; }
    std::shared_ptr<LMFFMovieFileOutput> movieOutput() const;
    // Audio sample frames (or, without sound, clock steps of 1/10000 s) done so far.
    int64_t convert_frames() const { return m_convert_frames; }
    int64_t duration() const { return m_duration; } // microseconds; 1 at first
    bool hasAudio() const { return m_hasAudio; }
    bool hasVideo() const { return m_hasVideo; }
    // The writer is driven by one thread, the stages' writer thread.
    bool isEncodingInSingleThread() const { return true; }

    // The stream-copy table: "extension:kind:decoder" keys; logs "codec %d %@".
    static bool acceptCodecCopy(const QString &key);
    // The key of the path's extension (as written), "video" or "audio", and the codec's
    // decoder name.
    bool can_copy_codec_id(int codecId, bool isVideo) const;
    // The movie carries no picture edit of its own: true for a movie that is no decoded
    // movie (a menu page, a slideshow), which has none to carry.
    static bool isNoneEditWithMovie(const std::shared_ptr<PlayableMovie> &movie);
    // The segment's pictures may be written as decoded: a decoded movie without edits, no
    // edits of the clip in its range (blur regions), and no DVD subtitle to draw.
    bool isCanCopyImageForMovie(const std::shared_ptr<PlayableClip> &segment) const;

    // Reads frames stereo float sample frames (frames x 2 floats at samples, length floats)
    // and applies the fade gain of the block that starts read frames into a range of total
    // frames with those fades (sample frames). When the movie gives nothing, the block is
    // silence and the answer false.
    static bool readMovie(PlayableMovie &movie, float *samples, size_t length, int frames,
        int64_t read, int64_t total, int64_t fadeIn, int64_t fadeOut);
    // One gain for the block starting read frames into the range; the fade-in wins where
    // both apply; never below 0.
    static double fadeGain(int64_t read, int64_t total, int64_t fadeIn, int64_t fadeOut);

protected:
    // Hooks for a view of the conversion; they do nothing here. updateProgressDisplay: after
    // each refresh of the estimate (updateConverterStatus), on the thread that refreshed.
    // updateConverterViewStatus: when startConvert starts the run or continues it (a paused
    // one goes on), on the caller's thread.
    virtual void updateProgressDisplay() { }
    virtual void updateConverterViewStatus() { }
    // Cancels a run and waits for its thread; nothing when none runs.
    void endRun();

private:
    struct Run;
    friend class VCTitlePieces; // the title in pieces: this run's state and counters

    void startConvertHelper();
    bool startMovieOutput(Run &run);
    void startConverting(Run &run);
    // The entry's kept ranges (its validClips) over a copy of its decoded movie with sources
    // of its own, video on one decoder thread; empty when it is not decoded or cannot be copied.
    PlayableClip::ClipList rangesOverOwnSources(
        const std::shared_ptr<PlayableClip> &entry, const PlayableClip::ClipList &ranges) const;
    // rewind: put the movie back at the range's start afterwards (not when the next
    // segment seeks the same movie anyway).
    void convertSegment(
        Run &run, const std::shared_ptr<PlayableClip> &segment, int64_t offset, bool rewind);
    void stopMovieOutput(Run &run);
    // The pieces wanted for this run's title; 1 for the one pipeline.
    int titlePieces(const Run &run) const;
    void createImageContextPool(Run &run);
    void fail(const QString &reason);
    bool setStatusFrom(int from, int to);
    void waitWhilePaused();
    // Wakes waitWhilePaused and waitUntilDone after a change of the status.
    void notifyStatusChanged();

    std::atomic<bool> m_copyImage { true };
    std::atomic<bool> m_skipDecodeImage { false };
    std::atomic<bool> m_skipDecodeAudio { false };
    std::atomic<bool> m_audioOnly { false };
    std::atomic<bool> m_hasAudio { false };
    std::atomic<bool> m_hasVideo { false };
    std::atomic<int> m_statusType { Ready };
    std::atomic<int> m_currentMovieIndex { 0 };
    std::atomic<int> m_pieces { 1 };
    std::atomic<int> m_piecesUsed { 1 };
    std::atomic<int64_t> m_convert_frames { 0 };
    std::atomic<int64_t> m_duration { 1 };
    std::atomic<int> m_progressRate { 0 }; // the writer's input rate, 0 without a writer
    std::atomic<double> m_timeNeedUse { 0 };
    std::atomic<double> m_lastPercentCalculated { 0 };
    std::atomic<double> m_lastCalculateTime { 0 };
    std::atomic<VCVideoConverterDelegate *> m_delegate { nullptr };

    Platform::Guarded<PlayableClip::ClipList> m_movies;
    Platform::Guarded<std::vector<int64_t>> m_chapterFrames;
    Platform::Guarded<QString> m_path;
    Platform::Guarded<LMFFMovieFileOutputFormat> m_movieOutputFormat;
    Platform::Guarded<std::weak_ptr<MediaData>> m_media;
    Platform::Guarded<std::shared_ptr<PlayableClip>> m_currentMovie;
    Platform::Guarded<std::shared_ptr<LMFFMovieFileOutput>> m_movieOutput;
    Platform::Guarded<std::shared_ptr<VCConverterStages>> m_stages; // while a run converts
    // While a run converts in pieces.
    Platform::Guarded<std::shared_ptr<LMTitleEncoder>> m_titleEncoder;
    Platform::Guarded<std::shared_ptr<Platform::RunBudget>> m_budget;
    std::atomic<double> m_placePriority { 0 };
    Platform::Guarded<QString> m_failureReason; // the first reason given
    const std::shared_ptr<LMCImagePool> m_imagePool;

    std::mutex m_pauseMutex;
    std::condition_variable m_pauseChanged;
    std::thread m_thread;
};
