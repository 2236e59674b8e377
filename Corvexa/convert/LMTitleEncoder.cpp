#include "convert/LMTitleEncoder.h"

#include "convert/LMTitleFramePipeline.h"
#include "core/CorvexaLog.h"
#include "core/LMFFHolders.h"
#include "core/LMFFLog.h"
#include "output/LMConstantRateBuffer.h"
#include "output/LMFFMovieFileOutput.h"
#include "output/LMMPEG2SegmentEncoder.h"
#include "output/LMPacketSpool.h"
#include "source/LMFFMedia.h"
#include "source/LMMediaSource.h"
#include "timeline/LMFFMovie.h"
#include "timeline/PlayableMovie.h"

#include <threads/RunBudget.h>
#include <threads/ThreadName.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(200);
// Of the progress fraction: encoding the pictures; the rest is writing the title.
constexpr double kEncodeShare = 0.9;
// Frames muxed between progress reports and cancel checks while a piece's packets are at hand.
constexpr int64_t kReportFrames = 32;
// The frame a title's last sound packets are muxed after: the end.
constexpr int64_t kSoundAtEnd = INT64_MAX;

// A movie's pictures through the engine's frame pipeline.
LMTitleEncoder::Pictures picturesOfMovie(
    std::shared_ptr<PlayableMovie> movie, const LMFFMovieFileOutputFormat &format)
{
    if (!movie)
        return {};
    movie->setExportMovie(true);
    const AVRational frameDuration { format.frameTime, format.framerate };
    return [movie, frameDuration](int64_t first, int64_t end, const LMFFVideoFormat &pictures,
               const LMTitleFramePipeline::Sink &sink, const std::function<bool()> &cancelled) {
        LMTitleFramePipeline pipeline(movie, pictures, frameDuration);
        return pipeline.run(first, end, sink, {}, cancelled);
    };
}

bool isDvdTitle(const QString &path, const LMFFMovieFileOutputFormat &format)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("dvd")
        && format.video_codec == AV_CODEC_ID_MPEG2VIDEO;
}

} // namespace

struct LMTitleEncoder::Piece
{
    int64_t first = 0;
    int64_t end = 0;
    LMTitleEncoder::Pictures pictures; // while it is encoded: its sources are open
    std::unique_ptr<LMMPEG2SegmentEncoder> encoder; // while it is encoded
    // The encoder's, kept for the join: the time base from its start, the end level (bits)
    // from before the spool ends.
    AVRational timeBase { 0, 1 };
    double endLevel = 0;
    int64_t startLevel = 0; // bits: where its encoder's buffer model starts
    std::unique_ptr<LMPacketSpool> spool;
    std::thread thread;
    std::atomic<bool> stop { false }; // this piece alone: it is encoded again
    std::atomic<int64_t> encoded { 0 }; // frames
};

LMTitleEncoder::LMTitleEncoder(
    MovieFactory factory, const QString &path, const LMFFMovieFileOutputFormat &format)
    : m_factory(std::move(factory))
    , m_path(path)
    , m_format(format)
{
}

LMTitleEncoder::LMTitleEncoder(
    Title title, const QString &path, const LMFFMovieFileOutputFormat &format)
    : m_title(std::move(title))
    , m_path(path)
    , m_format(format)
{
}

LMTitleEncoder::~LMTitleEncoder() = default;

LMFFAudioFormat LMTitleEncoder::soundFormat()
{
    return LMFFMovie::defaultOutputFormat();
}

LMTitleEncoder::MovieFactory LMTitleEncoder::moviesOfFile(const QString &path)
{
    return [path]() -> std::shared_ptr<PlayableMovie> {
        const std::shared_ptr<LMMediaSource> source = LMMediaSource::mediaWithPath(path);
        const LMFFMovie::MediaList medias
            = source ? source->createMedias() : LMFFMovie::MediaList();
        if (medias.empty())
            return nullptr;
        const std::shared_ptr<LMFFMovie> movie = LMFFMovie::create();
        movie->openMedias(medias);
        movie->setExportMovie(true);
        return movie;
    };
}

LMFFMovieFileOutputFormat LMTitleEncoder::dvdFormat(bool pal, float aspect, int videoBitrate)
{
    LMFFMovieFileOutputFormat format;
    format.width = 720;
    format.height = pal ? 576 : 480;
    format.video_codec = AV_CODEC_ID_MPEG2VIDEO;
    format.video_bitrate = videoBitrate;
    format.framerate = pal ? 25 : 30000;
    format.frameTime = pal ? 1 : 1001;
    format.aspect = aspect;
    format.channel_layout = AV_CH_LAYOUT_STEREO;
    format.sample_rate = 48000;
    format.audio_codec = AV_CODEC_ID_AC3;
    format.audio_bitrate = 448000;
    return format;
}

int LMTitleEncoder::automaticPieces(int64_t frames, int gop, const Platform::RunBudget &budget)
{
    const int64_t gops = gop > 0 ? (frames + gop - 1) / gop : 1;
    return int(std::clamp<int64_t>(gops, 1, budget.places()));
}

int64_t LMTitleEncoder::gopCount() const
{
    return int64_t(
        LMFFMovieFileOutput::dvdGopStarts(m_frames, m_format, m_title.chapterFrames).size());
}

int LMTitleEncoder::automaticCount(int gop) const
{
    if (m_budget)
        return automaticPieces(m_frames, gop, *m_budget);
    return automaticPieces(m_frames, gop, Platform::RunBudget());
}

std::vector<int64_t> LMTitleEncoder::pieceStartsFor(
    int64_t frames, int gop, int pieces, const std::vector<int64_t> &keyFrames)
{
    std::vector<int64_t> starts { 0 };
    for (int64_t f = gop; gop > 0 && f < frames; f += gop)
        starts.push_back(f);
    return pieceStartsFor(frames, starts, pieces, keyFrames);
}

std::vector<int64_t> LMTitleEncoder::pieceStartsFor(int64_t frames,
    const std::vector<int64_t> &gopStarts, int pieces, const std::vector<int64_t> &keyFrames)
{
    const int64_t gops = std::max<int64_t>(int64_t(gopStarts.size()), 1);
    const auto startOf = [&gopStarts](int64_t g) {
        return size_t(g) < gopStarts.size() ? gopStarts[size_t(g)] : 0;
    };
    // Frames a decoder sought to frame f decodes before it: back to the key frame at or before.
    const auto before = [&keyFrames](int64_t f) {
        const auto after = std::upper_bound(keyFrames.begin(), keyFrames.end(), f);
        return after == keyFrames.begin() ? f : f - *std::prev(after);
    };
    std::vector<int64_t> starts { 0 };
    const int64_t slack = keyFrames.empty() ? 0 : gops / std::max(pieces, 1) / 4;
    for (int j = 1; j < pieces; ++j) {
        const int64_t even = gops * j / pieces;
        // A start moved by d frames lengthens a piece by d; one sought d frames after a key
        // frame decodes d frames more: the start with the least of both, the even one first.
        const auto cost
            = [&](int64_t g) { return before(startOf(g)) + std::abs(startOf(g) - startOf(even)); };
        int64_t best = even;
        for (int64_t g = std::max<int64_t>(even - slack, 1); g <= even + slack && g < gops; ++g) {
            if (cost(g) < cost(best)
                || (cost(g) == cost(best) && std::abs(g - even) < std::abs(best - even)))
                best = g;
        }
        starts.push_back(std::min<int64_t>(frames, startOf(best)));
    }
    return starts;
}

std::vector<int64_t> LMTitleEncoder::framesOfKeyTimes(
    const std::vector<int64_t> &times, double frameSeconds)
{
    // The first frame whose time is at or after the key frame's: a seek to that frame's time
    // lands on this key frame. The times are rounded to microseconds: within a few of a
    // frame's time is at it.
    constexpr double kRounding = 3e-6; // seconds
    std::vector<int64_t> frames;
    for (const int64_t time : times)
        if (time >= 0)
            frames.push_back(int64_t(std::ceil((double(time) / 1e6 - kRounding) / frameSeconds)));
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

void LMTitleEncoder::cancel()
{
    m_cancel = true;
    if (m_budget)
        m_budget->wake(); // a piece waiting for a place gives up
}

void LMTitleEncoder::reportProgress(double done)
{
    m_progress = std::clamp(done, 0.0, 1.0);
    const auto now = std::chrono::steady_clock::now();
    if (!m_progressHandler || (now - m_lastReport < kProgressInterval && done < 1.0))
        return;
    m_lastReport = now;
    m_progressHandler(m_progress.load());
}

LMTitleEncoder::Result LMTitleEncoder::encode()
{
    const int gop = LMFFMovieFileOutput::dvdGopSize(m_format);
    m_pieceStarts.assign(1, 0);
    m_reencoded = 0;
    if (!m_factory) {
        // The caller's own pictures and sound: pieces always.
        if (!isDvdTitle(m_path, m_format))
            return Result::CannotWrite;
        if (!m_title.pictures)
            return Result::NoMovie;
        m_frames = std::max<int64_t>(m_title.frames, 1);
        m_samples = std::max<int64_t>(m_title.samples, 0);
        const int pieces = m_piecesWanted == 0 ? automaticCount(gop) : std::max(m_piecesWanted, 1);
        return encodePieces(int(std::clamp<int64_t>(gopCount(), 1, pieces)), true);
    }
    m_movie = m_factory();
    if (!m_movie)
        return Result::NoMovie;
    m_movie->setExportMovie(true);
    const bool dvd = isDvdTitle(m_path, m_format);
    const bool video = m_movie->hasVideo();
    const bool audio = m_movie->hasAudio() || dvd;
    const double frameSeconds = double(m_format.frameTime) / m_format.framerate;
    m_frames = std::llround(double(m_movie->duration()) / 1e6 / frameSeconds);
    m_samples = std::llround(double(m_frames) * frameSeconds * soundFormat().sample_rate);
    int pieces = m_piecesWanted == 0 ? automaticCount(gop) : m_piecesWanted;
    pieces = int(std::clamp<int64_t>(gopCount(), 1, std::max(pieces, 1)));
    if (!dvd || !video)
        pieces = 1;
    if (pieces > 1) {
        if (const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(m_movie))
            if (const std::shared_ptr<LMFFMedia> media = decoded->videoMedia())
                m_title.keyFrames = framesOfKeyTimes(media->videoKeyFrameTimes(), frameSeconds);
        // The sound's movie reads no pictures.
        m_movie->setDisableVideo(true);
        return encodePieces(pieces, audio);
    }
    return encodeOne(video, audio);
}

LMTitleEncoder::Result LMTitleEncoder::encodeOne(bool video, bool audio)
{
    PlayableMovie &movie = *m_movie;
    LMFFMovieFileOutput writer;
    writer.setPath(m_path);
    writer.setMovieFormat(m_format);
    writer.setAudioInputFormat(LMFFMovie::defaultOutputFormat());
    writer.setChapterFrames(m_title.chapterFrames);
    const bool videoOpen = video && writer.openVideo();
    const bool audioOpen = audio && writer.openAudio();
    if ((!videoOpen && !audioOpen) || !writer.startOutput())
        return Result::CannotWrite;

    const LMFFAudioFormat input = LMFFMovie::defaultOutputFormat();
    const int channels = lm_get_channel_layout_nb_channels(input.channel_layout);
    const double frameSeconds = double(m_format.frameTime) / m_format.framerate;
    int64_t samplesRead = 0;
    // The sound of frame i: up to the end of frame i, read now and written after its
    // picture.
    auto soundOf = [&](int64_t i) -> std::function<void()> {
        const int64_t target = std::llround(double(i + 1) * frameSeconds * input.sample_rate);
        const int count = int(target - samplesRead);
        auto samples = std::make_shared<std::vector<float>>(size_t(count) * channels, 0.0f);
        if (movie.hasAudio())
            movie.readSample(samples->data(), samples->size(), 0, count);
        samplesRead = target;
        return [&writer, samples, count] { writer.writeSample(samples->data(), count); };
    };
    bool finished = true;
    if (videoOpen) {
        LMTitleFramePipeline pipeline(
            m_movie, writer.outputVideoFormat(), writer.movieFrameDuration());
        pipeline.setSoundRead(audioOpen && movie.hasAudio());
        std::atomic<int64_t> written { 0 };
        finished = pipeline.run(
            0, m_frames,
            [&](int64_t, const AVFrame *picture) {
                if (picture)
                    writer.writeRawVideoFrame(picture, writer.movieFrameDuration());
                else
                    writer.writeImage(nullptr);
                ++written;
            },
            audioOpen ? LMTitleFramePipeline::After(soundOf) : LMTitleFramePipeline::After(),
            [this] { return m_cancel.load(); },
            [&] {
                reportProgress(double(written.load()) / double(std::max<int64_t>(m_frames, 1)));
            });
    } else {
        for (int64_t i = 0; i < m_frames; ++i) {
            if (m_cancel.load()) {
                finished = false;
                break;
            }
            soundOf(i)();
            reportProgress(double(i) / double(m_frames));
        }
    }
    if (!finished) {
        writer.abandonOutput();
        return Result::Cancelled;
    }
    if (!writer.stopOutput())
        return writer.videoPacketsWritten() == 0 && writer.audioPacketsWritten() == 0
            ? Result::NothingWritten
            : Result::Failed;
    reportProgress(1.0);
    return Result::Written;
}

// One run in pieces: the writer, the pieces and their threads, and where the joins and the
// sound stand.
struct LMTitleEncoder::PieceRun
{
    LMFFMovieFileOutput writer;
    std::vector<std::unique_ptr<Piece>> pieces;
    std::shared_ptr<Platform::RunBudget> budget; // null: a run of its own
    std::atomic<bool> stop { false }; // cancelled, or a piece failed
    int threads = 1; // each piece encoder's
    LMFFVideoFormat pictures;
    int64_t joinLevel = 0; // bits
    // Bits the joined stream's buffer holds over the current piece encoder's own model; a
    // negative value, one piece's end falling short of the next start, is mended by
    // encoding the next piece again.
    double level = 0;
    int64_t muxed = 0; // frames
    // The title's sound, encoded on its own thread into its spool; each packet's pos is the
    // frame it is muxed after (kSoundAtEnd: after the last).
    std::unique_ptr<LMPacketSpool> soundSpool; // null: no sound stream
    std::thread soundThread;
    LMFFPacketPtr sound; // the next sound packet, read and not yet muxed when soundHeld
    bool soundHeld = false;
    bool soundEnded = false;

    // Every thread ends before the pieces go, on every way out.
    ~PieceRun()
    {
        stop = true;
        if (soundThread.joinable())
            soundThread.join();
        for (const auto &piece : pieces)
            if (piece->thread.joinable())
                piece->thread.join();
    }
};

Platform::RunBudget::Place LMTitleEncoder::takePlace(PieceRun &run)
{
    if (!run.budget)
        return {};
    Platform::RunBudget::Place place = run.budget->take(
        [this, &run] { return m_cancel.load() || run.stop.load(); }, m_placePriority);
    if (!place.isHeld())
        run.stop = true;
    return place;
}

bool LMTitleEncoder::startPiece(
    PieceRun &run, int index, int64_t startLevel, Platform::RunBudget::Place place)
{
    // The piece's spool, then (with a budget, once it holds a place, so that what is open at
    // once follows the places and not the pieces of every title) its pictures and encoder,
    // all made on this thread; then its pictures into them on a thread of its own, which
    // ends the spool complete or not and lets the pictures (their sources) and the place go.
    const int count = int(run.pieces.size());
    Piece &piece = *run.pieces[size_t(index)];
    piece.encoded = 0;
    piece.stop = false;
    piece.startLevel = index == 0 ? 0 : startLevel;
    piece.spool = std::make_unique<LMPacketSpool>(
        QStringLiteral("%1.part%2of%3").arg(m_path).arg(index + 1).arg(count));
    if (!piece.spool->isValid() || (run.budget && !place.isHeld())) {
        piece.spool->finishAppending(false);
        return true;
    }
    piece.pictures = m_factory ? picturesOfMovie(m_factory(), m_format)
                               : m_title.pictures(piece.first, piece.end);
    if (!piece.pictures) {
        piece.spool->finishAppending(false);
        return false;
    }
    piece.encoder = std::make_unique<LMMPEG2SegmentEncoder>(
        m_format, piece.first, piece.startLevel, run.threads, m_path);
    piece.encoder->setChapterFrames(m_title.chapterFrames);
    if (!piece.encoder->open()) {
        piece.pictures = nullptr;
        piece.encoder = nullptr;
        piece.spool->finishAppending(false);
        return true;
    }
    piece.timeBase = piece.encoder->timeBase();
    piece.thread = std::thread(
        [&piece, &stop = run.stop, pictures = run.pictures, held = std::move(place)]() mutable {
            Platform::nameThisThread(QStringLiteral("lm-piece"));
            const Platform::RunBudget::Place own = std::move(held); // back at the end
            bool kept = true;
            auto keep = [&piece, &kept](const AVPacket *packet) {
                kept = kept && piece.spool->append(packet);
                return kept;
            };
            const bool ran = piece.pictures(
                piece.first, piece.end, pictures,
                [&](int64_t, const AVFrame *picture) {
                    kept = kept && picture && piece.encoder->encode(picture, keep);
                    ++piece.encoded;
                },
                [&] { return stop.load() || piece.stop.load(); });
            const bool complete = ran && kept && piece.encoder->drain(keep) && kept;
            if (!complete && !piece.stop.load())
                stop = true;
            // The sources, the encoder and its threads go as the place does; made again by a start
            // that encodes the piece again.
            piece.endLevel = piece.encoder->endLevel();
            piece.encoder = nullptr;
            piece.pictures = nullptr;
            piece.spool->finishAppending(complete);
        });
    return true;
}

void LMTitleEncoder::reportPieces(PieceRun &run)
{
    int64_t encoded = 0;
    for (const auto &piece : run.pieces)
        encoded += piece->encoded.load();
    const double total = double(std::max<int64_t>(m_frames, 1));
    reportProgress(
        kEncodeShare * double(encoded) / total + (1.0 - kEncodeShare) * double(run.muxed) / total);
}

void LMTitleEncoder::encodeSound(PieceRun &run)
{
    // The very blocks and encoder the writer had when it read the sound as it muxed each
    // frame, so the packets are the same; each is tagged with the frame it follows.
    Platform::nameThisThread(QStringLiteral("lm-sound"));
    LMPacketSpool &spool = *run.soundSpool;
    const LMFFAudioFormat input = soundFormat();
    const AVRational timeBase { 1, m_format.sample_rate };
    int64_t after = 0;
    LMFFMovieFileOutput encoder;
    encoder.setPath(m_path);
    encoder.setMovieFormat(m_format);
    encoder.setAudioInputFormat(input);
    bool complete = spool.isValid() && encoder.openAudio()
        && encoder.startPackets([&](AVPacket *packet, AVStream *stream) {
               av_packet_rescale_ts(packet, stream->time_base, timeBase);
               packet->pos = after;
               return spool.append(packet);
           });
    const int channels = lm_get_channel_layout_nb_channels(input.channel_layout);
    std::vector<float> samples;
    int64_t read = 0;
    const auto encodeTo = [&](int64_t target) {
        const int count = int(target - read);
        if (count <= 0)
            return;
        samples.assign(size_t(count) * channels, 0.0f);
        if (m_movie && m_movie->hasAudio())
            m_movie->readSample(samples.data(), samples.size(), 0, count);
        else if (!m_movie && m_title.sound)
            m_title.sound(samples.data(), count);
        encoder.writeSample(samples.data(), count);
        read = target;
    };
    const double frameSeconds = double(m_format.frameTime) / m_format.framerate;
    for (int64_t frame = 1; complete && frame <= m_frames; ++frame) {
        if (m_cancel.load() || run.stop.load()) {
            complete = false;
            break;
        }
        // The sound up to the end of that many frames, and never past the title's.
        after = frame;
        encodeTo(std::min<int64_t>(
            m_samples, std::llround(double(frame) * frameSeconds * input.sample_rate)));
    }
    if (complete) {
        after = kSoundAtEnd;
        encodeTo(m_samples);
        complete = encoder.stopOutput();
    } else {
        encoder.abandonOutput();
    }
    spool.finishAppending(complete);
}

bool LMTitleEncoder::muxSoundTo(PieceRun &run, int64_t frame)
{
    if (!run.soundSpool)
        return true;
    AVStream *stream = run.writer.audioStream();
    const AVRational timeBase { 1, m_format.sample_rate };
    for (;;) {
        if (!run.soundHeld) {
            if (run.soundEnded)
                return true;
            const LMPacketSpool::Read read
                = run.soundSpool->read(run.sound.get(), kProgressInterval);
            if (read == LMPacketSpool::Read::Waiting) {
                if (m_cancel.load() || run.stop.load())
                    return false;
                continue;
            }
            if (read == LMPacketSpool::Read::Failed)
                return false;
            if (read == LMPacketSpool::Read::End) {
                run.soundEnded = true;
                return true;
            }
            run.soundHeld = true;
        }
        AVPacket *packet = run.sound.get();
        if (packet->pos > frame)
            return true;
        packet->pos = -1;
        av_packet_rescale_ts(packet, timeBase, stream->time_base);
        run.soundHeld = false;
        if (!run.writer.writePacket(packet, stream))
            return false;
    }
}

bool LMTitleEncoder::reencodeIfShort(PieceRun &run, int index)
{
    if (index == 0 || run.level >= 0)
        return true;
    // The piece before spent more than its frames brought in: this one is encoded again
    // from the level that one really left.
    const auto restart = [&](int k, int64_t from) {
        Piece &piece = *run.pieces[size_t(k)];
        piece.stop = true;
        if (piece.thread.joinable())
            piece.thread.join();
        qCInfo(lcCorvexa, "%s: piece %d encoded again from a buffer level of %lld bits",
            qPrintable(m_path), k + 1, static_cast<long long>(from));
        ++m_reencoded;
        return startPiece(run, k, from, takePlace(run));
    };
    const double actual = double(run.pieces[size_t(index)]->startLevel) + run.level;
    const int64_t from = std::max<int64_t>(1, int64_t(std::floor(actual)));
    run.level = actual - double(from);
    if (!restart(index, from))
        return false;
    // The title's pieces end lower than the run assumed: every later piece that starts higher
    // than kRestartShare of this level starts again from there at once, side by side, rather
    // than one after another as each join finds the one before it short.
    const auto lower = std::max<int64_t>(1, std::llround(double(from) * kRestartShare));
    for (int k = index + 1; k < int(run.pieces.size()); ++k) {
        if (run.pieces[size_t(k)]->startLevel > lower && !restart(k, lower))
            return false;
    }
    return true;
}

bool LMTitleEncoder::writeJoinedPacket(
    PieceRun &run, int index, AVPacket *packet, bool last, AVStream *stream)
{
    // The end filled back to the next piece's start level: the level this piece's model
    // ends at, plus what the joins before left over, less the next start; what is short of a
    // whole byte is carried on.
    Piece &piece = *run.pieces[size_t(index)];
    int64_t fill = 0;
    if (last && index + 1 < int(run.pieces.size())) {
        const double over
            = piece.endLevel + run.level - double(run.pieces[size_t(index) + 1]->startLevel);
        fill = over >= 0 ? int64_t(over / 8) : 0;
        run.level = over - 8.0 * double(fill);
    }
    if (!LMConstantRateBuffer::appendZeros(packet, fill))
        return false;
    av_packet_rescale_ts(packet, piece.timeBase, stream->time_base);
    return run.writer.writePacket(packet, stream);
}

bool LMTitleEncoder::joinPiece(PieceRun &run, int index, LMFFPacketPtr &packet, LMFFPacketPtr &next)
{
    Piece &piece = *run.pieces[size_t(index)];
    AVStream *stream = run.writer.videoStream();
    // Each packet goes out once the next one (or the end) is known: the last one takes the
    // filling.
    bool have = false;
    for (;;) {
        const LMPacketSpool::Read read = piece.spool->read(next.get(), kProgressInterval);
        if (read == LMPacketSpool::Read::Waiting) {
            reportPieces(run);
            if (m_cancel.load() || run.stop.load())
                return false;
            continue;
        }
        if (read == LMPacketSpool::Read::Failed)
            return false;
        const bool last = read == LMPacketSpool::Read::End;
        if (have) {
            if (!writeJoinedPacket(run, index, packet.get(), last, stream))
                return false;
            ++run.muxed;
            if (!muxSoundTo(run, run.muxed))
                return false;
            if (run.muxed % kReportFrames == 0) {
                reportPieces(run);
                if (m_cancel.load())
                    return false;
            }
        }
        if (last)
            break;
        std::swap(packet, next);
        have = true;
    }
    if (run.muxed != piece.end) {
        qCWarning(lcCorvexa, "%s: piece %d ends at frame %lld, not %lld", qPrintable(m_path),
            index + 1, static_cast<long long>(run.muxed), static_cast<long long>(piece.end));
        return false;
    }
    return true;
}

LMTitleEncoder::Result LMTitleEncoder::encodePieces(int pieces, bool audio)
{
    PieceRun run;
    run.budget = m_budget;
    // With a run's budget the title opens its writer once its first piece holds a place: a
    // title that waits for the run's places holds nothing open.
    Platform::RunBudget::Place first = takePlace(run);
    if (run.stop.load())
        return Result::Cancelled;
    LMFFMovieFileOutput &writer = run.writer;
    writer.setPath(m_path);
    writer.setMovieFormat(m_format);
    writer.setAudioInputFormat(LMFFMovie::defaultOutputFormat());
    writer.setVideoEncoderThreads(1); // the pieces' encoders encode; this one gives the stream
    const bool videoOpen = writer.openVideo();
    const bool audioOpen = audio && writer.openAudio();
    if (!videoOpen || !writer.startOutput())
        return Result::CannotWrite;
    const int64_t bufferSize = writer.videoCodec()->rc_buffer_size;
    run.joinLevel = std::llround(double(bufferSize) * std::clamp(m_joinLevel, 0.0, 1.0));

    // Whole GOPs, about even, starting near the sources' key frames.
    m_pieceStarts = pieceStartsFor(m_frames,
        LMFFMovieFileOutput::dvdGopStarts(m_frames, m_format, m_title.chapterFrames), pieces,
        m_title.keyFrames);
    for (int j = 0; j < pieces; ++j) {
        auto piece = std::make_unique<Piece>();
        piece->first = m_pieceStarts[size_t(j)];
        piece->end = j + 1 < pieces ? m_pieceStarts[size_t(j) + 1] : m_frames;
        run.pieces.push_back(std::move(piece));
    }
    // A piece of a run's budget gets its place's encoder cores; a title of its own the cores
    // over its pieces.
    run.threads = run.budget ? run.budget->encoderCores()
                             : std::max(1, Platform::RunBudget::usableCores() / pieces);
    run.pictures = writer.outputVideoFormat();
    if (audioOpen) {
        run.soundSpool = std::make_unique<LMPacketSpool>(QStringLiteral("%1.sound").arg(m_path));
        run.sound.reset(av_packet_alloc());
        if (!run.sound) {
            writer.abandonOutput();
            return Result::Failed;
        }
        run.soundThread = std::thread([this, &run] { encodeSound(run); });
    }
    for (int j = 0; j < pieces; ++j) {
        if (!startPiece(run, j, run.joinLevel, j == 0 ? std::move(first) : takePlace(run))) {
            run.stop = true;
            writer.abandonOutput();
            return Result::NoMovie;
        }
    }

    // The calling thread writes the pieces in order, each as it comes, with the sound.
    LMFFPacketPtr packet(av_packet_alloc());
    LMFFPacketPtr next(av_packet_alloc());
    bool failed = !packet || !next;
    for (int j = 0; j < pieces && !failed; ++j) {
        if (!reencodeIfShort(run, j)) {
            run.stop = true;
            writer.abandonOutput();
            return Result::NoMovie;
        }
        failed = !joinPiece(run, j, packet, next);
        Piece &piece = *run.pieces[size_t(j)];
        if (piece.thread.joinable())
            piece.thread.join();
        piece.spool.reset(); // written: its file goes
    }
    if (failed) {
        run.stop = true;
        writer.abandonOutput();
        return m_cancel.load() ? Result::Cancelled : Result::Failed;
    }
    if (!muxSoundTo(run, kSoundAtEnd)) {
        run.stop = true;
        writer.abandonOutput();
        return m_cancel.load() ? Result::Cancelled : Result::Failed;
    }
    if (!writer.stopOutput())
        return Result::Failed;
    reportProgress(1.0);
    return Result::Written;
}
