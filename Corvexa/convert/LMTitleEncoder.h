#pragma once

// Writes one title from a movie into a file through the movie file writer. Either one
// pipeline (LMTitleFramePipeline into the writer's own encoders), or, for a DVD title,
// K pieces at once: the title's output frame grid (round(duration x rate) frames, once
// for the title) is cut into K runs of whole GOPs, and each run gets its own movie (so its
// own decoder, sought to the run's start, and edit pipeline), converter and MPEG-2 encoder
// (LMMPEG2SegmentEncoder), whose packets wait in a spool beside the output
// (LMPacketSpool). The calling thread writes the pieces in order, each one from the
// moment those before it are written (following it while it is still being encoded), into
// the one program stream, with the title's sound: read and encoded once over the whole
// title, on a thread of its own while the pieces encode, into a spool of its own, and muxed
// where the writer would have put it had it encoded the sound as it muxed each frame.
//
// Joins. Every piece opens with a sequence header, a closed GOP and an I picture at a GOP
// start of the title's plan (every GOP length, counted again from each chapter frame:
// LMFFMovieFileOutput::startsPlannedGop); presentation times and GOP time codes come from the
// global frame index. Each piece's encoder starts its buffer model at kJoinLevel (the first at the
// encoder's own start level), and each piece's end is filled with zero bytes back to the level its
// successor starts from, so the joined stream's buffer is every encoder's own model (to under a
// byte) and holds wherever the encoders' models hold; every vbv_delay stays true. A piece that ends
// below that level (it spent more than its frames brought in) has its successor stopped and encoded
// again from the level it really left, and the pieces after that one, which assumed the same start,
// again at once from kRestartShare of it.
//
// Threads: one per piece, named "lm-piece" (each with its movie's decode queue and the
// frame pipeline's convert and sink queues), and one for the sound, named "lm-sound"
// (outside the budget's places: it takes a fraction of one core), started and joined by
// encode. With a run's budget, encode takes one of its places for each piece in turn (the
// first before the writer is opened), before that piece's pictures (its sources) and
// encoder are made, and the piece's thread gives both back when it ends: what is open at
// once follows the places, not the pieces of all titles. The writing starts once every piece has
// begun. The counters read across the threads are atomics, and a piece's packets reach the writer
// only through its spool.
//
// Progress and cancel span all pieces; a cancelled or failed run leaves neither the
// output nor any spool behind (an existing file at the path stays as it was).
//
// Calls: encode() runs on the caller's thread and returns when done; cancel() and
// progress() may be called from any thread; the progress handler runs on the caller's
// thread. The movies come from the factory on the caller's thread, one per piece and
// one for the sound, and are used by one thread each.
//
// A caller that makes a title's pictures and sound itself (the application's converter, with
// its clips and edits) gives a Title instead of a movie factory: the frame and sample counts,
// the pictures of each piece and the sound. Such a title is always written as pieces
// (one piece is one encoder into the spool), and only as a DVD title.

#include "convert/LMTitleFramePipeline.h"
#include "core/LMFFHolders.h"
#include "core/LMFFTypes.h"

#include <threads/RunBudget.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct AVPacket;
struct AVStream;
class PlayableMovie;

class LMTitleEncoder
{
public:
    // A fresh movie of the title, the same every call (medias, edits, subtitles), on sources
    // of its own: a source's demuxer serves one thread, and the movies run at once.
    using MovieFactory = std::function<std::shared_ptr<PlayableMovie>()>;

    // Frames [first, end) of the title's grid, each handed to the sink in order, in the
    // encoder's picture format; false when it stopped early (cancelled answered true) or
    // failed. Runs on its piece's thread, again for the same frames when the piece is
    // encoded again.
    using Pictures = std::function<bool(int64_t first, int64_t end, const LMFFVideoFormat &format,
        const LMTitleFramePipeline::Sink &sink, const std::function<bool()> &cancelled)>;
    // The next count sample frames of the title's sound, in soundFormat(), into samples
    // (count x channels floats, silence already); in order, on the sound's thread while the
    // caller's thread makes the pieces' pictures.
    using Sound = std::function<void(float *samples, int count)>;
    struct Title
    {
        int64_t frames = 0; // of the output grid
        int64_t samples = 0; // sample frames of sound, at soundFormat()'s rate
        // The pictures of the piece of frames [first, end); on the caller's thread, when the
        // piece starts (again when it is encoded again), and let go when it ends. An empty
        // function stops the run (NoMovie) with nothing written.
        std::function<Pictures(int64_t first, int64_t end)> pictures;
        Sound sound; // empty: silence
        // Frames of the output grid whose pictures a decoder reaches from a seek without
        // decoding earlier ones (its sources' key frames), ascending; empty: not known.
        std::vector<int64_t> keyFrames;
        // Frames of the output grid that start a chapter, ascending: each opens a closed GOP
        // (LMFFMovieFileOutput::startsPlannedGop), and pieces start only on GOP starts.
        std::vector<int64_t> chapterFrames;
    };

    enum class Result {
        Written,
        Cancelled,
        NoMovie, // the factory gave no movie
        CannotWrite, // the file or its streams could not be opened
        NothingWritten, // the movie gave no pictures or sound
        Failed, // writing or finishing failed
    };

    // The piece encoders' start level after the first: a fifth of the buffer, below where
    // the encoders' models settle, so that a piece's end seldom falls short of it (photo
    // slideshows at 4000 kbit/s end their pieces near a quarter of it).
    static constexpr double kJoinLevel = 0.2;
    // When a piece ends below the level its successor started from, the pieces after that
    // one start again from this share of the level really left.
    static constexpr double kRestartShare = 0.75;

    LMTitleEncoder(
        MovieFactory factory, const QString &path, const LMFFMovieFileOutputFormat &format);
    LMTitleEncoder(Title title, const QString &path, const LMFFMovieFileOutputFormat &format);
    ~LMTitleEncoder();
    LMTitleEncoder(const LMTitleEncoder &) = delete;
    LMTitleEncoder &operator=(const LMTitleEncoder &) = delete;

    // Movies of one file: each call opens a new source and movie over it (in export mode);
    // null when the file gives no medias.
    static MovieFactory moviesOfFile(const QString &path);
    // A DVD title's settings: 720 x 480 at 29.97 fps (NTSC) or 720 x 576 at 25 fps (PAL),
    // MPEG-2 at videoBitrate bit/s, display aspect aspect, AC-3 stereo 48 kHz 448 kbit/s.
    static LMFFMovieFileOutputFormat dvdFormat(bool pal, float aspect, int videoBitrate);
    // What the sound is read in: the movies' export format.
    static LMFFAudioFormat soundFormat();

    // 1 (the default): one pipeline. 0: automaticPieces(). More: that many pieces at most (a
    // piece holds one GOP at least). Only a DVD title (".dvd" path, MPEG-2) is cut in pieces.
    void setPieces(int pieces) { m_piecesWanted = pieces; }
    // The run this title is part of: each piece holds one of the budget's places from before
    // its sources are opened to the end of its encoding, and its encoder the budget's
    // encoderCores(). Without one (the default), the title is a run of its own: a budget measured
    // when encode starts, no waiting for places, and each piece's encoder the cores over the
    // pieces.
    void setBudget(std::shared_ptr<Platform::RunBudget> budget) { m_budget = std::move(budget); }
    // The priority its pieces ask the budget's places with (RunBudget::take); 0 by default.
    void setPlacePriority(double priority) { m_placePriority = priority; }
    // A movie factory's title: the frames that start its chapters (see Title).
    void setChapterFrames(std::vector<int64_t> frames)
    {
        m_title.chapterFrames = std::move(frames);
    }
    // The automatic piece count: one piece per place of the budget, as far as the GOPs go.
    static int automaticPieces(int64_t frames, int gop, const Platform::RunBudget &budget);
    // Where pieces pieces of frames start (frame 0 first), each on a multiple of gop: evenly
    // split, each start then moved by up to a quarter piece where the frames its decoder
    // reads before it (back to the key frame at or before it, of keyFrames; see Title) and
    // the frames it moved are fewest. Without key frames, the even split.
    static std::vector<int64_t> pieceStartsFor(
        int64_t frames, int gop, int pieces, const std::vector<int64_t> &keyFrames);
    // The same over any GOP starts (ascending, frame 0 first): pieces start on them.
    static std::vector<int64_t> pieceStartsFor(int64_t frames,
        const std::vector<int64_t> &gopStarts, int pieces, const std::vector<int64_t> &keyFrames);
    // The output frames (of frameSeconds each) at which the key frames at times (microseconds
    // of the title) are shown, ascending.
    static std::vector<int64_t> framesOfKeyTimes(
        const std::vector<int64_t> &times, double frameSeconds);
    // The pieces' start level after the first, as a fraction of the buffer (kJoinLevel).
    void setJoinLevel(double fraction) { m_joinLevel = fraction; }
    // Called on the caller's thread with the done fraction (0..1) now and then.
    void setProgressHandler(std::function<void(double)> handler)
    {
        m_progressHandler = std::move(handler);
    }

    Result encode();
    void cancel();
    double progress() const { return m_progress.load(); }

    // After encode: the frames written and where each piece started (frame indexes).
    int64_t frames() const { return m_frames; }
    const std::vector<int64_t> &pieceStarts() const { return m_pieceStarts; }
    // Pieces encoded again from a lower start level.
    int reencodedPieces() const { return m_reencoded; }

private:
    struct Piece;
    struct PieceRun;
    Result encodeOne(bool video, bool audio);
    Result encodePieces(int pieces, bool audio);
    // automaticPieces for the title's frames on its budget.
    int automaticCount(int gop) const;
    // The title's GOPs, chapters counted.
    int64_t gopCount() const;
    // One of the run's places (empty without a budget); empty, and the run stopped, when the
    // budget stopped or the run was cancelled or failed first.
    Platform::RunBudget::Place takePlace(PieceRun &run);
    // Piece index's spool, pictures, encoder and thread, its buffer model starting at
    // startLevel bits, holding place while it encodes; false when its pictures could not be
    // made.
    bool startPiece(PieceRun &run, int index, int64_t startLevel, Platform::RunBudget::Place place);
    // Piece index encoded again when the one before ended short of its start level, and the
    // later pieces that started higher than kRestartShare of that level again from there, at
    // once; false when pictures could not be made.
    bool reencodeIfShort(PieceRun &run, int index);
    // Piece index's packets into the file as they come, the last one with its zero fill, and
    // the sound along; false when it failed or the run was cancelled.
    bool joinPiece(PieceRun &run, int index, LMFFPacketPtr &packet, LMFFPacketPtr &next);
    bool writeJoinedPacket(PieceRun &run, int index, AVPacket *packet, bool last, AVStream *stream);
    // On the sound's thread: the title's sound read and encoded into the run's sound spool.
    void encodeSound(PieceRun &run);
    // The sound packets that follow that many frames into the file; false when the sound
    // failed or the run was cancelled.
    bool muxSoundTo(PieceRun &run, int64_t frame);
    void reportPieces(PieceRun &run);
    void reportProgress(double done);

    MovieFactory m_factory;
    Title m_title; // its pictures when there is no factory
    QString m_path;
    LMFFMovieFileOutputFormat m_format;
    int m_piecesWanted = 1;
    std::shared_ptr<Platform::RunBudget> m_budget; // null: a run of its own
    double m_placePriority = 0;
    double m_joinLevel = kJoinLevel;
    std::function<void(double)> m_progressHandler;
    std::atomic<bool> m_cancel { false };
    std::atomic<double> m_progress { 0.0 };
    std::chrono::steady_clock::time_point m_lastReport;
    std::shared_ptr<PlayableMovie> m_movie; // the sound's, and the single pipeline's
    int64_t m_frames = 0;
    int64_t m_samples = 0; // of sound written in all
    std::vector<int64_t> m_pieceStarts;
    int m_reencoded = 0;
};
