#include "convert/LMTitleEncoder.h"

#include "convert/LMTitleFramePipeline.h"
#include "core/CorvexaLog.h"
#include "core/LMFFHolders.h"
#include "core/LMFFLog.h"
#include "output/LMFFMovieFileOutput.h"
#include "output/LMMPEG2SegmentEncoder.h"
#include "output/LMPacketSpool.h"
#include "source/LMMediaSource.h"
#include "timeline/LMFFMovie.h"
#include "timeline/PlayableMovie.h"

#include <threads/WorkerPool.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

constexpr int kCoresPerSegment = 2; // one encoder and its decoding and scaling
constexpr auto kProgressInterval = std::chrono::milliseconds(200);
// Of the progress fraction: encoding the pictures; the rest is writing the title.
constexpr double kEncodeShare = 0.9;
// Frames muxed between progress reports and cancel checks while a piece's packets are at hand.
constexpr int64_t kReportFrames = 32;

// Bytes the process may still take: MemAvailable, and the cgroup's limit when lower.
int64_t availableMemory()
{
    int64_t available = 0;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : meminfo.readAll().split('\n')) {
            if (line.startsWith("MemAvailable:"))
                available = line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    QFile limitFile(QStringLiteral("/sys/fs/cgroup/memory.max"));
    QFile usedFile(QStringLiteral("/sys/fs/cgroup/memory.current"));
    if (limitFile.open(QIODevice::ReadOnly) && usedFile.open(QIODevice::ReadOnly)) {
        bool limited = false;
        const int64_t limit = limitFile.readAll().trimmed().toLongLong(&limited);
        const int64_t used = usedFile.readAll().trimmed().toLongLong();
        if (limited && limit > used && (available == 0 || limit - used < available))
            available = limit - used;
    }
    return available;
}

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
    LMTitleEncoder::Pictures pictures;
    std::unique_ptr<LMMPEG2SegmentEncoder> encoder;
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

int LMTitleEncoder::automaticSegments(int64_t frames, int gop, int share)
{
    share = std::max(share, 1);
    const int cores = Platform::WorkerPool::usableCores() / share;
    if (cores <= 2)
        return 1;
    int segments = cores / kCoresPerSegment;
    if (const int64_t memory = availableMemory() / share; memory > 0)
        segments = int(std::min<int64_t>(segments, std::max<int64_t>(1, memory / kSegmentBytes)));
    const int64_t gops = gop > 0 ? (frames + gop - 1) / gop : 1;
    return int(std::clamp<int64_t>(gops, 1, std::max(segments, 1)));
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
        const int pieces
            = m_piecesWanted == 0 ? automaticSegments(m_frames, gop) : std::max(m_piecesWanted, 1);
        return encodePieces(int(std::clamp<int64_t>((m_frames + gop - 1) / gop, 1, pieces)), true);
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
    int pieces = m_piecesWanted == 0 ? automaticSegments(m_frames, gop) : m_piecesWanted;
    pieces = int(std::clamp<int64_t>((m_frames + gop - 1) / gop, 1, std::max(pieces, 1)));
    if (!dvd || !video)
        pieces = 1;
    if (pieces > 1) {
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
    std::atomic<bool> stop { false }; // cancelled, or a piece failed
    int threads = 1; // each piece encoder's
    LMFFVideoFormat pictures;
    int64_t joinLevel = 0; // bits
    // Bits the joined stream's buffer holds over the current piece encoder's own model; a
    // negative value, one piece's end falling short of the next start, is mended by
    // encoding the next piece again.
    double level = 0;
    int64_t muxed = 0; // frames
    bool audioOpen = false;
    int64_t samplesWritten = 0;

    // Every thread ends before the pieces go, on every way out.
    ~PieceRun()
    {
        stop = true;
        for (const auto &piece : pieces)
            if (piece->thread.joinable())
                piece->thread.join();
    }
};

void LMTitleEncoder::startPiece(PieceRun &run, int index, int64_t startLevel)
{
    // The piece's encoder and spool, made on this thread, then its pictures into them on a
    // thread of its own, which ends the spool complete or not.
    const int count = int(run.pieces.size());
    Piece &piece = *run.pieces[size_t(index)];
    piece.encoded = 0;
    piece.stop = false;
    piece.spool = std::make_unique<LMPacketSpool>(
        QStringLiteral("%1.part%2of%3").arg(m_path).arg(index + 1).arg(count));
    piece.encoder = std::make_unique<LMMPEG2SegmentEncoder>(
        m_format, piece.first, index == 0 ? 0 : startLevel, run.threads, m_path);
    if (!piece.spool->isValid() || !piece.encoder->open()) {
        piece.spool->finishAppending(false);
        return;
    }
    piece.thread = std::thread([&piece, &stop = run.stop, pictures = run.pictures] {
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
        piece.spool->finishAppending(complete);
    });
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

void LMTitleEncoder::writeSamplesTo(PieceRun &run, int64_t target)
{
    if (!run.audioOpen)
        return;
    const int count = int(target - run.samplesWritten);
    if (count <= 0)
        return;
    const LMFFAudioFormat input = soundFormat();
    const int channels = lm_get_channel_layout_nb_channels(input.channel_layout);
    std::vector<float> samples(size_t(count) * channels, 0.0f);
    if (m_movie && m_movie->hasAudio())
        m_movie->readSample(samples.data(), samples.size(), 0, count);
    else if (!m_movie && m_title.sound)
        m_title.sound(samples.data(), count);
    run.writer.writeSample(samples.data(), count);
    run.samplesWritten = target;
}

void LMTitleEncoder::writeSoundTo(PieceRun &run, int64_t frame)
{
    // The sound up to the end of that many frames, and never past the title's.
    const double frameSeconds = double(m_format.frameTime) / m_format.framerate;
    writeSamplesTo(run,
        std::min<int64_t>(
            m_samples, std::llround(double(frame) * frameSeconds * soundFormat().sample_rate)));
}

void LMTitleEncoder::reencodeIfShort(PieceRun &run, int index)
{
    if (index == 0 || run.level >= 0)
        return;
    // The piece before spent more than its frames brought in: this one is encoded again
    // from the level that one really left.
    Piece &piece = *run.pieces[size_t(index)];
    piece.stop = true;
    if (piece.thread.joinable())
        piece.thread.join();
    const double actual = double(run.joinLevel) + run.level;
    const int64_t from = std::max<int64_t>(1, int64_t(std::floor(actual)));
    qCInfo(lcCorvexa, "%s: piece %d encoded again from a buffer level of %lld bits",
        qPrintable(m_path), index + 1, static_cast<long long>(from));
    ++m_reencoded;
    startPiece(run, index, from);
    run.level = actual - double(from);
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
        const double over = piece.encoder->endLevel() + run.level - double(run.joinLevel);
        fill = over >= 0 ? int64_t(over / 8) : 0;
        run.level = over - 8.0 * double(fill);
    }
    if (fill > 0) {
        const int size = packet->size;
        if (av_grow_packet(packet, int(fill)) < 0)
            return false;
        std::memset(packet->data + size, 0, size_t(fill));
    }
    av_packet_rescale_ts(packet, piece.encoder->timeBase(), stream->time_base);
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
            writeSoundTo(run, run.muxed);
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
    LMFFMovieFileOutput &writer = run.writer;
    writer.setPath(m_path);
    writer.setMovieFormat(m_format);
    writer.setAudioInputFormat(LMFFMovie::defaultOutputFormat());
    const bool videoOpen = writer.openVideo();
    run.audioOpen = audio && writer.openAudio();
    if (!videoOpen || !writer.startOutput())
        return Result::CannotWrite;
    const int64_t bufferSize = writer.videoCodec()->rc_buffer_size;
    run.joinLevel = std::llround(double(bufferSize) * std::clamp(m_joinLevel, 0.0, 1.0));

    // Whole GOPs, as even as they go.
    const int gop = LMFFMovieFileOutput::dvdGopSize(m_format);
    const int64_t gops = (m_frames + gop - 1) / gop;
    m_pieceStarts.clear();
    for (int j = 0; j < pieces; ++j) {
        auto piece = std::make_unique<Piece>();
        piece->first = std::min<int64_t>(m_frames, gop * (gops * j / pieces));
        piece->end = std::min<int64_t>(m_frames, gop * (gops * (j + 1) / pieces));
        piece->pictures = m_factory ? picturesOfMovie(m_factory(), m_format)
                                    : m_title.pictures(piece->first, piece->end);
        if (!piece->pictures) {
            writer.abandonOutput();
            return Result::NoMovie;
        }
        m_pieceStarts.push_back(piece->first);
        run.pieces.push_back(std::move(piece));
    }
    run.threads = std::max(1, Platform::WorkerPool::usableCores() / pieces);
    run.pictures = writer.outputVideoFormat();
    for (int j = 0; j < pieces; ++j)
        startPiece(run, j, run.joinLevel);

    // The calling thread writes the pieces in order, each as it comes, with the sound.
    LMFFPacketPtr packet(av_packet_alloc());
    LMFFPacketPtr next(av_packet_alloc());
    bool failed = !packet || !next;
    for (int j = 0; j < pieces && !failed; ++j) {
        reencodeIfShort(run, j);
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
    writeSamplesTo(run, m_samples);
    if (!writer.stopOutput())
        return Result::Failed;
    reportProgress(1.0);
    return Result::Written;
}
