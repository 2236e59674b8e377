#include "AppExtention/Convert/VCVideoConverter.h"

#include "AppExtention/Convert/VCConverterStages.h"
#include "AppExtention/Convert/VCVideoConverterDelegate.h"
#include "AppExtention/VelmoraLog.h"

#include <convert/LMTitleEncoder.h>
#include <core/LMFFHolders.h>
#include <files/FileManagerExtention.h>
#include <graphics/CIImage.h>
#include <image/LMBitmapImage.h>
#include <image/LMCImagePool.h>
#include <image/LMFFImage.h>
#include <image/LMFFImageColorspaceConverter.h>
#include <image/LMMovieImage.h>
#include <output/LMFFMovieFileOutput.h>
#include <threads/MainThread.h>
#include <timeline/LMFFMovie.h>
#include <timeline/PlayableMovie.h>
#include <timeline/PlayableSegment.h>

#include <QFileInfo>
#include <QImage>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

// The run: the writer set up on the converter's thread, every segment decoded there and
// handed to the stages, the file finished or abandoned, the state settled.

namespace {

constexpr int kSilentClockRate = 10000; // steps per second of the clock of a run without sound
// Consecutive passes without a copied video packet after which a segment's video has ended.
constexpr int kCopyStallPasses = 50;

using FramePtr = std::shared_ptr<AVFrame>;

// The converter's last picture as a reference of its own: the converter's next picture goes
// to a new buffer while it is held.
FramePtr takeOutput(const LMFFImageColorspaceConverter &converter)
{
    if (converter.isOutputEmpty())
        return {};
    return FramePtr(av_frame_clone(converter.outputFrame()), LMFFFrameFree());
}

// Whether every pixel of the premultiplied RGBA picture is opaque.
bool isOpaque(const QImage &picture)
{
    const int width = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        const uchar *row = picture.constScanLine(y);
        uchar all = 255;
        for (int x = 0; x < width; ++x)
            all &= row[4 * x + 3];
        if (all != 255)
            return false;
    }
    return true;
}

// An opaque edited picture is rendered at its own size (a copy, for the pipeline's
// whole-pixel pictures) and scaled into the encoder's format by the converter's scaler in
// the same pass as the colour conversion: one resampling, where rendering it at the output
// size first would resample it twice. Anything else is drawn as the converter draws it.
bool convertPicture(LMFFImageColorspaceConverter &converter, const Platform::CIImage &picture)
{
    const QRectF extent = picture.extent();
    const QRect pixels = extent.toAlignedRect();
    if (!picture.isInfinite() && QRectF(pixels) == extent && !pixels.isEmpty()) {
        thread_local QImage rendered;
        if (rendered.size() != pixels.size())
            rendered = QImage(pixels.size(), QImage::Format_RGBA8888_Premultiplied);
        if (!rendered.isNull()) {
            picture.render(extent, rendered.bits(), rendered.width(), rendered.height(),
                int(rendered.bytesPerLine()));
            if (isOpaque(rendered)) {
                const FramePtr frame(av_frame_alloc(), LMFFFrameFree());
                if (!frame)
                    return false;
                frame->width = rendered.width();
                frame->height = rendered.height();
                frame->format = AV_PIX_FMT_RGBA; // opaque: premultiplied is straight
                frame->data[0] = rendered.bits();
                frame->linesize[0] = int(rendered.bytesPerLine());
                return converter.convertFrame(frame.get());
            }
        }
    }
    return converter.convertImage(LMBitmapImage::Picture(picture));
}

bool isDvdTitlePath(const QString &path)
{
    return QFileInfo(path).suffix().toLower() == u"dvd";
}

using WriteFrame = std::function<VCConverterStages::WriteJob(FramePtr frame)>;

// The decoded frame of the segment at movie time `time` to the stages: scaled straight from
// the decoder's picture when direct allows and nothing of the segment's applies then, else
// drawn (frames that draw themselves) or edited; then written through writeFrame (null when
// it could not be converted).
void submitPicture(VCConverterStages &stages, const std::shared_ptr<PlayableFrame> &decoded,
    const std::shared_ptr<PlayableClip> &segment, int64_t time, bool direct,
    const std::shared_ptr<LMCImagePool> &pool, const WriteFrame &writeFrame)
{
    const auto movieImage = std::dynamic_pointer_cast<LMMovieImage>(decoded);
    std::shared_ptr<LMFFImage> plain;
    if (movieImage && direct && !segment->hasOwnPictureEditsAtTime(time))
        plain = movieImage->uneditedFrame();
    if (plain) {
        // Scaled straight from the decoder's picture into the encoder's format.
        stages.submit([plain, writeFrame](LMFFImageColorspaceConverter &converter) {
            return writeFrame(
                converter.convertFrame(plain->frame()) ? takeOutput(converter) : nullptr);
        });
        return;
    }
    stages.submit([decoded, movieImage, segment, time, pool, writeFrame](
                      LMFFImageColorspaceConverter &converter) {
        if (movieImage) // pixels of its own, converted here rather than on the queue
            movieImage->cache_data_image_from_referenced();
        bool converted = false;
        if (!movieImage) {
            // Frames of menu pages and slideshows may draw themselves.
            if (std::shared_ptr<LMBitmapImage> bitmap = pool->getFreeImageContext()) {
                bool drawn = false;
                bitmap->drawInImage([&] {
                    const QRectF all = bitmap->drawRect();
                    LMBitmapImage::drawImage(
                        Platform::CIImage::constantColor({ 0, 0, 0, 1 }).cropped(all), all);
                });
                drawn = decoded->drawToBitmapImage(*bitmap);
                if (drawn && bitmap->context())
                    converted = converter.convertBitmapImage(*bitmap->context());
                pool->appendFreeImageContext(bitmap);
                if (drawn)
                    return writeFrame(converted ? takeOutput(converter) : nullptr);
            }
        }
        const Platform::CIImage picture = segment->editedImageOfFrame(*decoded, time);
        if (!picture.isNull())
            converted = convertPicture(converter, picture);
        return writeFrame(converted ? takeOutput(converter) : nullptr);
    });
}

// A black picture in the format.
FramePtr blackPicture(const LMFFVideoFormat &format)
{
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat(format);
    QImage black(format.width, format.height, QImage::Format_RGBA8888_Premultiplied);
    black.fill(Qt::black);
    return converter.convertImage(LMBitmapImage::Picture(black)) ? takeOutput(converter) : nullptr;
}

} // namespace

struct VCVideoConverter::Run
{
    std::shared_ptr<LMFFMovieFileOutput> writer;
    std::shared_ptr<VCConverterStages> stages;
    QString path;
    LMFFMovieFileOutputFormat format;
    bool video = false; // the output streams
    bool audio = false;
    bool copyVideo = false;
    bool copyAudio = false;
    int rate = kSilentClockRate; // of the sound grid: the writer's input rate
    FramePtr black; // in the encoder's format
    std::atomic<bool> writeFailed { false };

    // Output frame n starts at frameTime(n), microseconds; the first frame at or after a time.
    int64_t frameTime(int64_t n) const { return n * format.frameTime * 1000000 / format.framerate; }
    int64_t firstFrameFrom(int64_t time) const
    {
        const int64_t unit = int64_t(format.frameTime) * 1000000;
        return (time * format.framerate + unit - 1) / unit;
    }
    // The sample frame of the sound grid at a time.
    int64_t sampleAt(int64_t time) const
    {
        return int64_t(std::llround(double(time) * rate / 1e6));
    }
};

void VCVideoConverter::startConvertHelper()
{
    Run run;
    {
        std::lock_guard guard(m_mutex);
        run.path = m_path;
        run.format = m_movieOutputFormat;
    }
    const int segments = titleSegments(run);
    m_segmentsUsed = 1;
    if (segments <= 1 || !convertInSegments(run, segments)) {
        if (startMovieOutput(run))
            startConverting(run);
        stopMovieOutput(run);
    }

    // Settled here, before the delegate hears of it, and with the file in place.
    const bool failed = !failureReason().isEmpty();
    int status = m_statusType;
    while (status != Cancelled) {
        if (m_statusType.compare_exchange_weak(status, failed ? Failed : Finished))
            break;
    }
    m_pauseChanged.notify_all();
    updateConverterStatus();
    Platform::MainThread::perform(
        [weak = weak_from_this()] {
            const std::shared_ptr<VCVideoConverter> self = weak.lock();
            if (!self)
                return;
            if (VCVideoConverterDelegate *delegate = self->delegate())
                delegate->converterDidFinished(self.get());
        },
        false);
}

bool VCVideoConverter::startMovieOutput(Run &run)
{
    updateConverterSpeedMode();
    FileManagerExtention::createDirectoryAtPathIfCan(QFileInfo(run.path).absolutePath());

    // The writer writes beside the path and moves the finished file over it (with the mode
    // of any new file), and removes it when abandoned: nothing of a failed or cancelled run
    // stays behind.
    auto writer = LMFFMovieFileOutput::create();
    writer->setPath(run.path);
    writer->setMovieFormat(run.format);
    {
        std::lock_guard guard(m_mutex);
        m_movieOutput = writer;
    }
    const PlayableClip::ClipList segments = validMovies();
    const auto lastMovie = std::dynamic_pointer_cast<LMFFMovie>(
        segments.empty() ? nullptr : segments.back()->movie());
    const auto lastOf = [](const LMFFMovie::MediaList &medias) {
        return medias.empty() ? nullptr : medias.back().get();
    };

    const bool wantVideo = m_hasVideo && run.format.framerate > 0 && run.format.frameTime > 0;
    const bool wantAudio = m_hasAudio && run.format.sample_rate > 0;
    // A stream the writer cannot make fails the run, saying what was missing.
    const auto made = [&](bool opened, const QString &stream) {
        if (!opened)
            fail(writer->isMovieOpen()
                    ? QStringLiteral("Converting to %1: %2 could not be made.")
                          .arg(run.path, stream)
                    : QStringLiteral("Converting to %1: no container writes files of this kind.")
                          .arg(run.path));
        return opened;
    };
    if (wantVideo) {
        run.copyVideo = m_skipDecodeImage && lastMovie;
        if (!made(run.copyVideo ? writer->copyVideoMedia(lastOf(lastMovie->videos()))
                                : writer->openVideo(),
                QStringLiteral("the picture stream")))
            return false;
    }
    if (wantAudio) {
        run.copyAudio = m_skipDecodeAudio && lastMovie;
        if (!made(run.copyAudio ? writer->copyAudioMedia(lastOf(lastMovie->audios()))
                                : writer->openAudio(),
                QStringLiteral("the sound stream")))
            return false;
    }
    run.video = writer->isVideoOpen();
    run.audio = writer->isAudioOpen();
    m_hasVideo = run.video;
    m_hasAudio = run.audio;
    if (!run.video && !run.audio) {
        fail(QStringLiteral("Converting to %1: there is neither picture nor sound to write.")
                 .arg(run.path));
        return false;
    }
    if (!writer->startOutput()) {
        fail(QStringLiteral("Converting to %1: the file could not be opened for writing.")
                 .arg(run.path));
        return false;
    }
    run.writer = writer;
    run.rate = run.audio ? writer->audioInputFormat().sample_rate : kSilentClockRate;
    m_progressRate = run.audio ? run.rate : 0;
    if (run.video)
        createImageContextPool(run);
    return true;
}

void VCVideoConverter::createImageContextPool(Run &run)
{
    const LMFFVideoFormat format = run.writer->outputVideoFormat();
    const QSizeF size(format.width, format.height);
    for (int i = 0; i < kPoolSize; ++i)
        m_imagePool->appendFreeImageContext(LMBitmapImage::imageWithSize(size));

    run.black = blackPicture(format);
}

void VCVideoConverter::startConverting(Run &run)
{
    m_currentMovieIndex = 0;
    // The picture threads are as many as the largest source picture leaves room for.
    int64_t sourcePixels = 0;
    for (const auto &segment : validMovies()) {
        if (const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(segment->movie())) {
            const QSizeF size = decoded->videoSize();
            sourcePixels = std::max(sourcePixels, int64_t(size.width() * size.height()));
        }
    }
    const LMFFVideoFormat output = run.writer->outputVideoFormat();
    auto stages
        = std::make_shared<VCConverterStages>(VCConverterStages::defaultPictureThreads(sourcePixels,
                                                  int64_t(output.width) * output.height),
            kPoolSize, output);
    {
        std::lock_guard guard(m_mutex);
        m_stages = stages;
    }
    run.stages = stages;
    if (isCanceled())
        stages->cancel(); // a cancel that came before the stages did
    int64_t offset = 0; // microseconds written by the segments before
    const PlayableClip::ClipList segments = validMovies();
    for (size_t i = 0; i < segments.size(); ++i) {
        const std::shared_ptr<PlayableClip> &segment = segments[i];
        if (isCanceled() || run.writeFailed)
            break;
        {
            std::lock_guard guard(m_mutex);
            m_currentMovie = segment;
        }
        ++m_currentMovieIndex;
        const int64_t length = segment->trimDuration();
        if (length <= 0)
            continue;
        // Every seek decodes from the key frame before it: kept ranges of one clip in a row
        // seek it once each, not twice.
        size_t next = i + 1;
        while (next < segments.size() && segments[next]->trimDuration() <= 0)
            ++next;
        const bool rewind = next == segments.size() || segments[next]->movie() != segment->movie();
        convertSegment(run, segment, offset, rewind);
        offset += length;
    }
    stages->finish();
    if (stages->failures() > 0)
        fail(QStringLiteral("Converting to %1: pictures could not be made.").arg(run.path));
    if (run.writeFailed)
        fail(QStringLiteral("Converting to %1: writing the file failed (is the disk full?).")
                 .arg(run.path));
    {
        std::lock_guard guard(m_mutex);
        m_stages.reset();
        m_currentMovie.reset();
    }
    m_imagePool->clearPool();
}

void VCVideoConverter::convertSegment(
    Run &run, const std::shared_ptr<PlayableClip> &segment, int64_t offset, bool rewind)
{
    const int64_t length = segment->trimDuration();
    const int64_t start = segment->trimStart();
    const std::shared_ptr<PlayableMovie> movie = segment->movie();
    const std::shared_ptr<PlayableSegment> span = segment->playableSegment();
    const bool direct = m_copyImage && isCanCopyImageForMovie(segment);
    segment->updateMovieWatermarkImageIfNeeded();
    const bool pictures = run.video && movie && movie->hasVideo();
    const bool sound = run.audio && movie && movie->hasAudio();
    const std::shared_ptr<LMFFMovieFileOutput> writer = run.writer;

    // This range on the two grids of the file.
    const int64_t firstFrame = run.video ? run.firstFrameFrom(offset) : 0;
    const int64_t endFrame = run.video ? run.firstFrameFrom(offset + length) : 0;
    const int64_t total = run.sampleAt(offset + length) - run.sampleAt(offset);
    const int64_t fadeIn = span ? int64_t(double(span->fadeIn()) * run.rate / 1e6) : 0;
    const int64_t fadeOut = span ? int64_t(double(span->fadeOut()) * run.rate / 1e6) : 0;

    if (movie) {
        if (run.audio)
            movie->configOutputFormat(writer->audioInputFormat());
        movie->setDisableVideo(!run.video);
        movie->setExportMovie(true);
        movie->setCopy_audio_stream(run.copyAudio);
        movie->setCopy_video_stream(run.copyVideo);
        movie->setCurrentTime(start);
        movie->flushOperation();
    }

    const WriteFrame writeFrame = [&run](FramePtr frame) -> VCConverterStages::WriteJob {
        if (!frame)
            frame = run.black;
        return [&run, frame] {
            run.writer->writeRawVideoFrame(frame.get(), run.writer->movieFrameDuration());
            if (run.writer->hasWriteError())
                run.writeFailed = true;
        };
    };
    const std::vector<float>::size_type channels = 2; // the writer's input: stereo float
    int64_t frame = firstFrame;
    int64_t read = 0;
    int64_t copiedVideoEnd = 0; // local microseconds reached by copied packets
    int stall = 0;
    bool keySeen = false;
    for (;;) {
        if (isPaused())
            waitWhilePaused();
        if (isCanceled() || run.writeFailed)
            break;
        updateConverterStatus();
        // Both clocks in microseconds from the range's start.
        const int64_t videoClock = run.copyVideo ? copiedVideoEnd : run.frameTime(frame) - offset;
        const double audioClock = double(read) * 1e6 / run.rate;
        const bool videoDone = !run.video
            || (run.copyVideo ? (copiedVideoEnd >= length || stall > kCopyStallPasses)
                              : frame >= endFrame);
        const bool audioDone = read >= total;
        if (videoDone && audioDone)
            break;

        if (!videoDone && (audioDone || double(videoClock) <= audioClock)) {
            if (!pictures) {
                if (run.copyVideo) // nothing to copy from
                    copiedVideoEnd = length;
                else
                    run.stages->submitWrite(writeFrame(nullptr));
                ++frame;
                continue;
            }
            if (run.copyVideo) {
                auto lmMovie = std::dynamic_pointer_cast<LMFFMovie>(movie);
                std::shared_ptr<LMFFImage> packet;
                if (lmMovie)
                    lmMovie->decodeImagePacketWithAction(
                        [&packet](std::shared_ptr<LMFFImage> p) { packet = std::move(p); });
                if (!packet) {
                    ++stall;
                    continue;
                }
                stall = 0;
                copiedVideoEnd
                    = std::max(copiedVideoEnd, packet->get_image_display_in_movie_time() - start);
                packet->set_movie_real_start_time(start - offset);
                keySeen = keySeen || packet->isKeyPacket();
                if (keySeen)
                    run.stages->submitWrite([&run, packet] { run.writer->writeImage(packet); });
                continue;
            }
            const int64_t local = run.frameTime(frame) - offset;
            const int64_t time = start + local;
            ++frame;
            std::shared_ptr<PlayableFrame> decoded;
            movie->decodeImageAtTime(
                time, [&decoded](std::shared_ptr<PlayableFrame> f) { decoded = std::move(f); },
                true);
            if (!decoded) {
                run.stages->submitWrite(writeFrame(nullptr));
                continue;
            }
            submitPicture(*run.stages, decoded, segment, time, direct, m_imagePool, writeFrame);
            continue;
        }

        // Sound: exactly this range's sample frames, in blocks, the last one short.
        if (!run.audio) {
            const int64_t step = std::min<int64_t>(kAudioBlock, total - read);
            read += step;
            m_convert_frames += step;
            continue;
        }
        if (run.copyAudio) {
            auto lmMovie = std::dynamic_pointer_cast<LMFFMovie>(movie);
            const std::shared_ptr<LMFFImage> packet
                = lmMovie ? lmMovie->readNextAudioPacket() : nullptr;
            if (packet) {
                packet->set_movie_real_start_time(start - offset);
                run.stages->submitWrite([&run, packet] { run.writer->writeAudioPacket(*packet); });
            }
            const int64_t reached = lmMovie ? run.sampleAt(lmMovie->currentTime() - start) : total;
            const int64_t step = std::clamp<int64_t>(reached - read, 1, total - read);
            read += step;
            m_convert_frames += step;
            continue;
        }
        const int count = int(std::min<int64_t>(kAudioBlock, total - read));
        auto samples = std::make_shared<std::vector<float>>(size_t(count) * channels, 0.0f);
        if (sound)
            readMovie(
                *movie, samples->data(), samples->size(), count, read, total, fadeIn, fadeOut);
        run.stages->submitWrite([&run, samples, count] {
            run.writer->writeSample(samples->data(), count);
            if (run.writer->hasWriteError())
                run.writeFailed = true;
        });
        read += count;
        m_convert_frames += count;
    }

    if (movie) {
        movie->setDisableVideo(false);
        movie->setExportMovie(false);
        movie->setCopy_audio_stream(false);
        movie->setCopy_video_stream(false);
        // A run that stops here leaves no later segment to seek it.
        if (rewind || isCanceled() || run.writeFailed) {
            movie->setCurrentTime(start);
            movie->flushOperation();
        }
    }
}

void VCVideoConverter::stopMovieOutput(Run &run)
{
    if (!run.writer)
        return;
    if (isCanceled()) {
        run.writer->abandonOutput();
        return;
    }
    if (!failureReason().isEmpty()) {
        run.writer->abandonOutput();
        return;
    }
    if (!run.writer->stopOutput()) {
        fail(QStringLiteral("Converting to %1: the file could not be finished.").arg(run.path));
        return;
    }
    const QFileInfo written(run.path);
    if (!written.isFile() || written.size() == 0)
        fail(QStringLiteral("Converting to %1: nothing was written.").arg(run.path));
}

// ---- a DVD title in segments at once

// A kept range on the title's grids.
struct VCVideoConverter::Piece
{
    std::shared_ptr<PlayableClip> clip;
    size_t entry = 0; // the title's clip it is a kept range of
    size_t range = 0; // of that clip's validClips
    int64_t offset = 0; // microseconds of the title before it
    int64_t length = 0; // microseconds
    int64_t firstFrame = 0; // its frames on the output grid: [firstFrame, endFrame)
    int64_t endFrame = 0;
    int64_t samples = 0; // its sample frames of sound
};

int VCVideoConverter::titleSegments(const Run &run) const
{
    const int wanted = m_segments;
    if (wanted == 1 || !isDvdTitlePath(run.path) || m_audioOnly || !m_hasVideo
        || run.format.video_codec != AV_CODEC_ID_MPEG2VIDEO || run.format.framerate <= 0
        || run.format.frameTime <= 0)
        return 1;
    const int64_t frames = run.firstFrameFrom(m_duration);
    return wanted == 0 ? automaticSegments(frames, run.format, m_sideBySide) : wanted;
}

bool VCVideoConverter::convertInSegments(Run &run, int segments)
{
    updateConverterSpeedMode();
    FileManagerExtention::createDirectoryAtPathIfCan(QFileInfo(run.path).absolutePath());
    run.rate = LMTitleEncoder::soundFormat().sample_rate;
    // The pieces of validMovies, each knowing its clip.
    PlayableClip::ClipList entries = movies();
    std::erase(entries, nullptr);
    std::vector<Piece> pieces;
    int64_t offset = 0;
    for (size_t e = 0; e < entries.size(); ++e) {
        const PlayableClip::ClipList ranges = entries[e]->validClips();
        for (size_t r = 0; r < ranges.size(); ++r) {
            const std::shared_ptr<PlayableClip> &clip = ranges[r];
            const int64_t length = clip->trimDuration();
            if (length <= 0)
                continue;
            Piece piece;
            piece.clip = clip;
            piece.entry = e;
            piece.range = r;
            piece.offset = offset;
            piece.length = length;
            piece.firstFrame = run.firstFrameFrom(offset);
            piece.endFrame = run.firstFrameFrom(offset + length);
            piece.samples = run.sampleAt(offset + length) - run.sampleAt(offset);
            pieces.push_back(std::move(piece));
            offset += length;
        }
    }
    if (pieces.empty())
        return false;

    // Each segment's copies of the clips it covers (one movie copy for the clips of one
    // movie), and of those the pieces it covers; a piece without pictures is black and needs
    // none. Made here, on this thread.
    int64_t sourcePixels = 0;
    for (const Piece &piece : pieces) {
        if (const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(piece.clip->movie())) {
            const QSizeF size = decoded->videoSize();
            sourcePixels = std::max(sourcePixels, int64_t(size.width() * size.height()));
        }
    }
    const int pictureThreads = std::max(1,
        VCConverterStages::defaultPictureThreads(
            sourcePixels, int64_t(run.format.width) * run.format.height)
            / segments);
    const bool copyImage = m_copyImage;
    auto picturesOf = [this, &entries, &pieces, pictureThreads, copyImage, &run](
                          int64_t first, int64_t end) -> LMTitleEncoder::Pictures {
        std::map<const PlayableMovie *, std::shared_ptr<PlayableMovie>> movies;
        std::map<size_t, PlayableClip::ClipList> clips; // the copies' pieces, by entry
        auto own = std::make_shared<std::vector<Piece>>();
        for (const Piece &piece : pieces) {
            if (piece.endFrame <= first || piece.firstFrame >= end)
                continue;
            Piece copy = piece;
            copy.clip.reset();
            const std::shared_ptr<PlayableMovie> movie = piece.clip->movie();
            if (movie && movie->hasVideo()) {
                if (!clips.count(piece.entry)) {
                    std::shared_ptr<PlayableMovie> &copied = movies[movie.get()];
                    if (!copied)
                        copied = movie->copyWithOwnSources();
                    const std::shared_ptr<PlayableClip> entry
                        = copied ? entries[piece.entry]->copyOverMovie(copied) : nullptr;
                    clips[piece.entry] = entry ? entry->validClips() : PlayableClip::ClipList();
                }
                const PlayableClip::ClipList &ranges = clips[piece.entry];
                copy.clip = piece.range < ranges.size() ? ranges[piece.range] : nullptr;
                if (!copy.clip || copy.clip->trimStart() != piece.clip->trimStart()
                    || copy.clip->trimDuration() != piece.length) {
                    qCInfo(lcVelmora, "%s: a clip cannot be opened again; one pipeline",
                        qPrintable(run.path));
                    return {};
                }
            }
            own->push_back(std::move(copy));
        }
        const std::shared_ptr<LMCImagePool> pool = m_imagePool;
        return [this, own, pool, pictureThreads, copyImage, &run](int64_t from, int64_t to,
                   const LMFFVideoFormat &format, const LMTitleFramePipeline::Sink &sink,
                   const std::function<bool()> &cancelled) {
            VCConverterStages stages(pictureThreads, kPoolSize, format);
            const FramePtr black = blackPicture(format);
            bool stopped = false;
            for (const Piece &piece : *own) {
                const int64_t lo = std::max(from, piece.firstFrame);
                const int64_t hi = std::min(to, piece.endFrame);
                if (lo >= hi || stopped)
                    continue;
                const std::shared_ptr<PlayableMovie> movie
                    = piece.clip ? piece.clip->movie() : nullptr;
                const int64_t start = piece.clip ? piece.clip->trimStart() : 0;
                const bool direct = copyImage && piece.clip && isCanCopyImageForMovie(piece.clip);
                if (movie) {
                    piece.clip->updateMovieWatermarkImageIfNeeded();
                    movie->setDisableVideo(false);
                    movie->setExportMovie(true);
                    movie->setCurrentTime(start + run.frameTime(lo) - piece.offset);
                    movie->flushOperation();
                }
                // Its sound is never read: the clock stands at each frame's time.
                auto *clocked = dynamic_cast<LMFFMovie *>(movie.get());
                for (int64_t n = lo; n < hi; ++n) {
                    if (isPaused())
                        waitWhilePaused();
                    if (isCanceled() || (cancelled && cancelled())) {
                        stopped = true;
                        stages.cancel();
                        break;
                    }
                    const WriteFrame writeFrame
                        = [&sink, black, n](FramePtr frame) -> VCConverterStages::WriteJob {
                        if (!frame)
                            frame = black;
                        return [&sink, frame, n] { sink(n, frame.get()); };
                    };
                    if (!movie) {
                        stages.submitWrite(writeFrame(nullptr));
                        continue;
                    }
                    const int64_t time = start + run.frameTime(n) - piece.offset;
                    if (clocked)
                        clocked->update_current_time_to(time);
                    std::shared_ptr<PlayableFrame> decoded;
                    movie->decodeImageAtTime(
                        time,
                        [&decoded](std::shared_ptr<PlayableFrame> f) { decoded = std::move(f); },
                        true);
                    if (!decoded)
                        stages.submitWrite(writeFrame(nullptr));
                    else
                        submitPicture(stages, decoded, piece.clip, time, direct, pool, writeFrame);
                }
            }
            stages.finish();
            if (stages.failures() > 0) {
                fail(QStringLiteral("Converting to %1: pictures could not be made.").arg(run.path));
                return false;
            }
            return !stopped;
        };
    };

    // The sound, once over the title in the one pipeline's blocks, from the clips' own
    // movies, which nothing else reads meanwhile.
    size_t soundPiece = 0;
    int64_t soundRead = 0; // of the piece
    bool soundStarted = false;
    std::vector<float> block;
    size_t blockAt = 0;
    const auto leave = [&](size_t index) {
        const Piece &piece = pieces[index];
        const std::shared_ptr<PlayableMovie> movie = piece.clip->movie();
        if (!movie)
            return;
        movie->setDisableVideo(false);
        movie->setExportMovie(false);
        const bool rewind = index + 1 >= pieces.size() || pieces[index + 1].clip->movie() != movie;
        if (rewind) {
            movie->setCurrentTime(piece.clip->trimStart());
            movie->flushOperation();
        }
    };
    auto sound = [&](float *samples, int count) {
        while (count > 0) {
            if (blockAt >= block.size()) {
                while (soundPiece < pieces.size() && soundRead >= pieces[soundPiece].samples) {
                    if (soundStarted)
                        leave(soundPiece);
                    ++soundPiece;
                    soundRead = 0;
                    soundStarted = false;
                }
                if (soundPiece >= pieces.size())
                    return; // past the title: silence
                const Piece &piece = pieces[soundPiece];
                const std::shared_ptr<PlayableMovie> movie = piece.clip->movie();
                if (!soundStarted) {
                    soundStarted = true;
                    {
                        std::lock_guard guard(m_mutex);
                        m_currentMovie = piece.clip;
                    }
                    m_currentMovieIndex = int(soundPiece) + 1;
                    if (movie) {
                        movie->configOutputFormat(LMTitleEncoder::soundFormat());
                        movie->setDisableVideo(true);
                        movie->setExportMovie(true);
                        movie->setCopy_audio_stream(false);
                        movie->setCopy_video_stream(false);
                        movie->setCurrentTime(piece.clip->trimStart());
                        movie->flushOperation();
                    }
                }
                const std::shared_ptr<PlayableSegment> span = piece.clip->playableSegment();
                const int64_t fadeIn = span ? int64_t(double(span->fadeIn()) * run.rate / 1e6) : 0;
                const int64_t fadeOut
                    = span ? int64_t(double(span->fadeOut()) * run.rate / 1e6) : 0;
                const int frames = int(std::min<int64_t>(kAudioBlock, piece.samples - soundRead));
                block.assign(size_t(frames) * 2, 0.0f);
                if (movie && movie->hasAudio())
                    readMovie(*movie, block.data(), block.size(), frames, soundRead, piece.samples,
                        fadeIn, fadeOut);
                soundRead += frames;
                blockAt = 0;
            }
            const size_t floats = std::min(size_t(count) * 2, block.size() - blockAt);
            std::copy_n(block.data() + blockAt, floats, samples);
            blockAt += floats;
            samples += floats;
            count -= int(floats / 2);
        }
    };

    LMTitleEncoder::Title title;
    title.frames = run.firstFrameFrom(offset);
    title.samples = run.sampleAt(offset);
    title.pictures = picturesOf;
    title.sound = sound;
    auto encoder = std::make_shared<LMTitleEncoder>(std::move(title), run.path, run.format);
    encoder->setSegments(segments);
    m_progressRate = run.rate;
    const double all = std::max(1.0, std::trunc(double(run.rate) * double(m_duration) / 1e6));
    encoder->setProgressHandler([this, all](double done) {
        m_convert_frames = int64_t(done * all);
        updateConverterStatus();
    });
    {
        std::lock_guard guard(m_mutex);
        m_titleEncoder = encoder;
    }
    if (isCanceled())
        encoder->cancel(); // a cancel that came before the encoder did
    const LMTitleEncoder::Result result = encoder->encode();
    if (soundStarted && soundPiece < pieces.size())
        leave(soundPiece);
    {
        std::lock_guard guard(m_mutex);
        m_titleEncoder.reset();
        m_currentMovie.reset();
    }
    m_imagePool->clearPool();
    using Result = LMTitleEncoder::Result;
    if (result == Result::NoMovie && !isCanceled()) {
        m_convert_frames = 0;
        return false; // the one pipeline instead
    }
    m_segmentsUsed = int(encoder->segmentStarts().size());
    if (isCanceled())
        return true;
    switch (result) {
    case Result::Written: {
        const QFileInfo written(run.path);
        if (!written.isFile() || written.size() == 0)
            fail(QStringLiteral("Converting to %1: nothing was written.").arg(run.path));
        break;
    }
    case Result::CannotWrite:
        fail(QStringLiteral("Converting to %1: the file could not be opened for writing.")
                 .arg(run.path));
        break;
    case Result::NothingWritten:
        fail(QStringLiteral("Converting to %1: nothing was written.").arg(run.path));
        break;
    default:
        fail(QStringLiteral("Converting to %1: encoding the title's segments failed.")
                 .arg(run.path));
        break;
    }
    return true;
}
