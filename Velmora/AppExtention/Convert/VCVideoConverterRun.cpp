#include "AppExtention/Convert/VCVideoConverter.h"

#include "AppExtention/Convert/VCConverterStages.h"
#include "AppExtention/Convert/VCConverterSteps.h"
#include "AppExtention/Convert/VCTitlePieces.h"
#include "AppExtention/Convert/VCVideoConverterDelegate.h"
#include "AppExtention/VelmoraLog.h"

#include <files/FileManagerExtention.h>
#include <image/LMBitmapImage.h>
#include <image/LMCImagePool.h>
#include <image/LMFFImage.h>
#include <output/LMFFMovieFileOutput.h>
#include <threads/MainThread.h>
#include <threads/RunBudget.h>
#include <timeline/LMFFMovie.h>
#include <timeline/LMMovieExportScope.h>
#include <timeline/PlayableMovie.h>
#include <timeline/PlayableSegment.h>

#include <QFileInfo>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

// The run: the writer set up on the converter's thread, every segment decoded there and
// handed to the stages, the file finished or abandoned, the state settled.

namespace {

constexpr int kSilentClockRate = 10000; // steps per second of the clock of a run without sound
// Consecutive passes without a copied video packet after which a segment's video has ended.
constexpr int kCopyStallPasses = 50;

using namespace VCConverterSteps;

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

    // A converted picture (black for none) to the writer, on the stages' writer thread.
    WriteFrame writeFrame()
    {
        return [this](FramePtr frame) -> VCConverterStages::WriteJob {
            if (!frame)
                frame = black;
            return [this, frame] {
                writer->writeRawVideoFrame(frame.get(), writer->movieFrameDuration());
                if (writer->hasWriteError())
                    writeFailed = true;
            };
        };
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
    run.path = path();
    run.format = movieOutputFormat();
    const int pieces = titlePieces(run);
    m_piecesUsed = 1;
    if (pieces <= 1 || !VCTitlePieces(*this, run.path, run.format).convert(pieces)) {
        // One of the run's places while the one pipeline converts.
        const std::shared_ptr<Platform::RunBudget> shared = budget();
        Platform::RunBudget::Place place;
        if (shared)
            place = shared->take([this] { return isCanceled(); }, placePriority());
        if (shared && !place.isHeld() && !isCanceled())
            fail(QStringLiteral("Converting to %1: the run was stopped.").arg(run.path));
        if ((!shared || place.isHeld()) && startMovieOutput(run))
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
    notifyStatusChanged();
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
    m_movieOutput.set(writer);
    const PlayableClip::ClipList segments = validMovies();
    const auto lastMovie = std::dynamic_pointer_cast<LMFFMovie>(
        segments.empty() ? nullptr : segments.back()->movie());

    const bool wantVideo = m_hasVideo && run.format.framerate > 0 && run.format.frameTime > 0;
    const bool wantAudio = m_hasAudio && run.format.sample_rate > 0;
    // A stream the writer cannot make fails the run, saying what was missing.
    const auto made = [&](bool opened, const QString &stream) {
        if (!opened)
            fail(writer->isMovieOpen() ? failureText(Failure::NoStream, run.path, stream)
                                       : failureText(Failure::NoContainer, run.path));
        return opened;
    };
    writer->setChapterFrames(chapterFrames());
    // In a run the one pipeline holds one place: its encoder takes that place's cores, not
    // every core beside the run's other places.
    if (const std::shared_ptr<Platform::RunBudget> shared = budget())
        writer->setVideoEncoderThreads(shared->coresPerPlace());
    if (wantVideo) {
        run.copyVideo = m_skipDecodeImage && lastMovie;
        if (!made(run.copyVideo ? writer->copyVideoMedia(lastMedia(lastMovie->videos()).get())
                                : writer->openVideo(),
                QStringLiteral("the picture stream")))
            return false;
    }
    if (wantAudio) {
        run.copyAudio = m_skipDecodeAudio && lastMovie;
        if (!made(run.copyAudio ? writer->copyAudioMedia(lastMedia(lastMovie->audios()).get())
                                : writer->openAudio(),
                QStringLiteral("the sound stream")))
            return false;
    }
    run.video = writer->isVideoOpen();
    run.audio = writer->isAudioOpen();
    m_hasVideo = run.video;
    m_hasAudio = run.audio;
    if (!run.video && !run.audio) {
        fail(failureText(Failure::NothingToWrite, run.path));
        return false;
    }
    if (!writer->startOutput()) {
        fail(failureText(Failure::CannotOpen, run.path));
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
    const int64_t sourcePixels = largestSourcePixels(validMovies());
    const LMFFVideoFormat output = run.writer->outputVideoFormat();
    const std::shared_ptr<Platform::RunBudget> shared = budget();
    const int cores = shared ? shared->coresPerPlace() : Platform::RunBudget::usableCores();
    const int threads = VCConverterStages::defaultPictureThreads(
        cores, sourcePixels, int64_t(output.width) * output.height, sourcePixels == 0);
    auto stages = std::make_shared<VCConverterStages>(
        threads, shared ? picturesInFlight(threads) : kPoolSize, output);
    m_stages.set(stages);
    run.stages = stages;
    if (isCanceled())
        stages->cancel(); // a cancel that came before the stages did
    // In a run each decoded clip is read from a copy over sources of its own, decoded on one
    // thread as a piece's are, made when its first kept range comes and let go after its last:
    // the document's decoders keep no pictures of the run, and a copy's go with its clip.
    const bool ownSources = shared && !run.copyVideo && !run.copyAudio;
    PlayableClip::ClipList entries = movies();
    std::erase(entries, nullptr);
    std::vector<PlayableClip::ClipList> ranges;
    PlayableClip::ClipList segments; // the document's, in order
    for (const auto &entry : entries) {
        ranges.push_back(entry->validClips());
        segments.insert(segments.end(), ranges.back().begin(), ranges.back().end());
    }
    int64_t offset = 0; // microseconds written by the segments before
    size_t i = 0; // of segments
    for (size_t e = 0; e < entries.size() && !isCanceled() && !run.writeFailed; ++e) {
        const PlayableClip::ClipList copies
            = ownSources ? rangesOverOwnSources(entries[e], ranges[e]) : PlayableClip::ClipList();
        for (size_t r = 0; r < ranges[e].size(); ++r, ++i) {
            const std::shared_ptr<PlayableClip> &segment
                = copies.empty() ? ranges[e][r] : copies[r];
            if (isCanceled() || run.writeFailed)
                break;
            m_currentMovie.set(ranges[e][r]);
            ++m_currentMovieIndex;
            const int64_t length = segment->trimDuration();
            if (length <= 0)
                continue;
            // Every seek decodes from the key frame before it: kept ranges of one clip in a row
            // seek it once each, not twice. A copy goes with its clip: nothing to put back.
            size_t next = i + 1;
            while (next < segments.size() && segments[next]->trimDuration() <= 0)
                ++next;
            const bool rewind = copies.empty()
                && (next == segments.size() || segments[next]->movie() != segment->movie());
            convertSegment(run, segment, offset, rewind);
            offset += length;
        }
    }
    stages->finish();
    if (stages->failures() > 0)
        fail(failureText(Failure::Pictures, run.path));
    if (run.writeFailed)
        fail(failureText(Failure::Writing, run.path));
    m_stages.set(nullptr);
    m_currentMovie.set(nullptr);
    destroyImageContextPool();
}

PlayableClip::ClipList VCVideoConverter::rangesOverOwnSources(
    const std::shared_ptr<PlayableClip> &entry, const PlayableClip::ClipList &ranges) const
{
    // Only decoded movies: menus and slideshows draw their own pictures, and a copy of one
    // opens everything it shows again.
    if (!dynamic_cast<LMFFMovie *>(entry->movie().get()))
        return {};
    const std::shared_ptr<PlayableClip> copy = PlayableClip::copiesOverOwnMovies({ entry }, 1)[0];
    const PlayableClip::ClipList own = copy ? copy->validClips() : PlayableClip::ClipList();
    // Range for range the same, or the document's own.
    if (own.size() != ranges.size())
        return {};
    for (size_t i = 0; i < own.size(); ++i) {
        if (own[i]->trimStart() != ranges[i]->trimStart()
            || own[i]->trimDuration() != ranges[i]->trimDuration())
            return {};
    }
    return own;
}

void VCVideoConverter::convertSegment(
    Run &run, const std::shared_ptr<PlayableClip> &segment, int64_t offset, bool rewind)
{
    const int64_t length = segment->trimDuration();
    const int64_t start = segment->trimStart();
    const std::shared_ptr<PlayableMovie> movie = segment->movie();
    const bool direct = m_copyImage && isCanCopyImageForMovie(segment);
    segment->updateMovieWatermarkImageIfNeeded();
    const bool pictures = run.video && movie && movie->hasVideo();
    const bool sound = run.audio && movie && movie->hasAudio();
    const std::shared_ptr<LMFFMovieFileOutput> writer = run.writer;

    // This range on the two grids of the file.
    const int64_t firstFrame = run.video ? run.format.firstFrameFrom(offset) : 0;
    const int64_t endFrame = run.video ? run.format.firstFrameFrom(offset + length) : 0;
    const int64_t total = run.sampleAt(offset + length) - run.sampleAt(offset);
    const auto [fadeIn, fadeOut] = fadeFrames(segment, run.rate);
    LMMovieExportScope exporting(movie, start,
        { .disableVideo = !run.video,
            .copyAudio = run.copyAudio,
            .copyVideo = run.copyVideo,
            .soundFormat = run.audio ? std::optional(writer->audioInputFormat()) : std::nullopt });

    const WriteFrame writeFrame = run.writeFrame();
    LastPicture last;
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
        const int64_t videoClock
            = run.copyVideo ? copiedVideoEnd : run.format.frameStart(frame) - offset;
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
            const int64_t time = start + run.format.frameStart(frame) - offset;
            ++frame;
            decodeAndSubmit(
                *run.stages, movie.get(), segment, time, direct, m_imagePool, writeFrame, &last);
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

    // A run that stops here leaves no later segment to seek it.
    if (rewind || isCanceled() || run.writeFailed)
        exporting.setRewind(start);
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
        fail(failureText(Failure::CannotFinish, run.path));
        return;
    }
    const QFileInfo written(run.path);
    if (!written.isFile() || written.size() == 0)
        fail(failureText(Failure::NothingWritten, run.path));
}

// ---- a DVD title in pieces at once (VCTitlePieces)

int VCVideoConverter::titlePieces(const Run &run) const
{
    const int wanted = m_pieces;
    if (wanted == 1 || !isDvdPath(run.path) || m_audioOnly || !m_hasVideo
        || run.format.video_codec != AV_CODEC_ID_MPEG2VIDEO || run.format.framerate <= 0
        || run.format.frameTime <= 0)
        return 1;
    const int64_t frames = run.format.firstFrameFrom(m_duration);
    if (wanted != 0)
        return wanted;
    if (const std::shared_ptr<Platform::RunBudget> shared = budget())
        return automaticPieces(frames, run.format, *shared);
    return automaticPieces(frames, run.format, Platform::RunBudget());
}
