/*
 * Prepares and steers a conversion from whatever threads its callers use, while the work itself
 * runs on one thread that startConvert creates. Starting first derives duration, streams and copy
 * flags from the clips' kept ranges, then moves the status to Running. The status is one atomic
 * set of bits that start, pause, resume and cancel change by compare-and-exchange, so that none of
 * them overwrites a change it has not seen; threads that must sleep on it share one condition
 * variable. The copy flags begin as the caller's wish, and the checks here only lower them: one
 * unsuitable clip ends copying for the whole output. The count of converted frames drives
 * progress, and from it the remaining time.
 */
#include "AppExtention/Convert/VCVideoConverter.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/VCConverterStages.h"
#include "AppExtention/Convert/VCConverterSteps.h"
#include "AppExtention/Convert/VCVideoConverterDelegate.h"
#include "AppExtention/VelmoraLog.h"

#include <convert/LMTitleEncoder.h>
#include <image/LMBitmapImage.h>
#include <image/LMCImagePool.h>
#include <image/LMFFEffectVideoStream.h>
#include <image/LMZoomType.h>
#include <output/LMFFMovieFileOutput.h>
#include <source/LMFFMedia.h>
#include <source/LMFFMediaStream.h>
#include <source/LMMediaSource.h>
#include <threads/RunBudget.h>
#include <threads/ThreadName.h>
#include <timeline/LMFFMovie.h>
#include <timeline/PlayableMovie.h>
#include <timeline/PlayableSegment.h>

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

extern "C" {
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

// Configuration, state, the stream-copy and edit tables, fades and progress. The run is in
// VCVideoConverterRun.cpp.

namespace {

// A colour control counts as changed further than this from neutral.
constexpr double kNeutralTolerance = 0.01;
// Zoom types that fit the picture keep it unedited while the output has its proportions
// within this (height over width).
constexpr double kProportionTolerance = 0.02;
// Progress stays below 1 until the run has ended.
constexpr double kMaxProgress = 0.99;
// The audio clock of a run without sound: steps per second.
constexpr int kSilentClockRate = 10000;
constexpr double kStatusInterval = 2.0; // seconds between remaining-time estimates
// How long fillImageBufferWithBlock waits for a free bitmap before it looks again.
constexpr std::chrono::milliseconds kFreeBitmapRetry { 10 };

// Streams that need pictures: DVD streams, and the DV container.
bool needsVideo(const QString &path)
{
    return VCConverterSteps::isDvdPath(path) || QFileInfo(path).suffix().toLower() == u"dv";
}

// Wall-clock time in seconds with millisecond steps; only differences between two calls are used
// for the estimate.
double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

std::shared_ptr<VCVideoConverter> VCVideoConverter::create()
{
    return std::make_shared<VCVideoConverter>();
}

VCVideoConverter::VCVideoConverter()
    : m_imagePool(std::make_shared<LMCImagePool>())
{
    LMFFMovie::initialize(); // FFmpeg's messages go to the library log from here on
}

VCVideoConverter::~VCVideoConverter()
{
    endRun();
}

void VCVideoConverter::endRun()
{
    // Cleared before the cancel, so that a pause or resume that looks at the delegate from here on
    // finds none.
    m_delegate = nullptr;
    cancel();
    if (m_thread.joinable()) {
        // The converter may be torn down on its own run thread. A thread cannot join itself
        // (std::thread::join throws), and destroying a std::thread that is still joinable ends the
        // program, so there it is detached instead.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

// ---- configuration

PlayableClip::ClipList VCVideoConverter::movies() const
{
    return m_movies.get();
}

void VCVideoConverter::setMovies(PlayableClip::ClipList movies)
{
    m_movies.set(std::move(movies));
}

QString VCVideoConverter::path() const
{
    return m_path.get();
}

void VCVideoConverter::setPath(const QString &path)
{
    m_path.set(path);
}

LMFFMovieFileOutputFormat VCVideoConverter::movieOutputFormat() const
{
    return m_movieOutputFormat.get();
}

void VCVideoConverter::setMovieOutputFormat(const LMFFMovieFileOutputFormat &format)
{
    m_movieOutputFormat.set(format);
}

std::shared_ptr<MediaData> VCVideoConverter::media() const
{
    // Held weakly, so the converter does not keep the entry alive: the answer is null once its
    // owners have let it go.
    return m_media.read([](const std::weak_ptr<MediaData> &media) { return media.lock(); });
}

void VCVideoConverter::setMedia(const std::shared_ptr<MediaData> &media)
{
    m_media.set(media);
}

std::shared_ptr<LMCImagePool> VCVideoConverter::imagePool() const
{
    return m_imagePool;
}

bool VCVideoConverter::fillImageBufferWithBlock(
    const std::function<void(LMBitmapImage &bitmap)> &block)
{
    std::shared_ptr<LMBitmapImage> bitmap;
    for (;;) {
        // Looked at on every round and before a bitmap is taken, so a run that has ended takes no
        // further one from the pool.
        if (isDone())
            return false;
        bitmap = m_imagePool->getFreeImageContext();
        if (bitmap)
            break;
        // A cancel wakes the wait at once; a bitmap given back is seen on the next look.
        std::unique_lock lock(m_pauseMutex);
        m_pauseChanged.wait_for(lock, kFreeBitmapRetry, [this] { return isDone(); });
    }
    // An empty block is allowed: the bitmap then moves to the buffered queue with its pixels as
    // they were.
    if (block)
        block(*bitmap);
    m_imagePool->appendBufferedImageContext(bitmap);
    return true;
}

void VCVideoConverter::destroyImageContextPool()
{
    m_imagePool->clearPool();
}

bool VCVideoConverter::drawImage(const Platform::CIImage &image, LMBitmapImage &bitmap)
{
    const QRectF all = bitmap.drawRect();
    // An infinite picture (a constant colour) has no shape to stretch: it fills the bitmap.
    const Platform::CIImage shaped = image.isInfinite() ? image.cropped(all) : image;
    return bitmap.drawInImage([&] { LMBitmapImage::drawImage(shaped, all); });
}

Platform::CIImage VCVideoConverter::composition(
    const QString &filterName, const Platform::CIImage &image, const Platform::CIImage &background)
{
    return LMFFEffectVideoStream::composition(filterName, image, background);
}

Platform::CIImage VCVideoConverter::sourceOverImage(
    const Platform::CIImage &image, const Platform::CIImage &background)
{
    return composition(QStringLiteral("CISourceOverCompositing"), image, background);
}

std::shared_ptr<PlayableClip> VCVideoConverter::currentMovie() const
{
    return m_currentMovie.get();
}

std::shared_ptr<LMFFMovieFileOutput> VCVideoConverter::movieOutput() const
{
    return m_movieOutput.get();
}

QString VCVideoConverter::failureReason() const
{
    return m_failureReason.get();
}

// Records wishes only. updateConverterContent and updateConverterSpeedMode may clear either flag
// afterwards but never set one, so call this before them.
void VCVideoConverter::updateConverterSpeedFast(bool video, bool audio)
{
    m_skipDecodeImage = video;
    m_skipDecodeAudio = audio;
}

PlayableClip::ClipList VCVideoConverter::validMovies() const
{
    return VCMovie::moviesFromTrimMovies(movies());
}

// Sums into locals and stores the results at the end, so a thread that polls the duration never
// sees half a total. startConvert calls it again, so clips or a path changed after an earlier call
// still count. With no clips the total is 0, which progress() allows for.
void VCVideoConverter::updateConverterContent()
{
    const PlayableClip::ClipList segments = validMovies();
    int64_t total = 0;
    bool audio = false;
    bool video = false;
    const std::shared_ptr<PlayableMovie> first
        = segments.empty() ? nullptr : segments.front()->movie();
    for (const auto &segment : segments) {
        total += segment->trimDuration();
        audio = audio || segment->hasAudio();
        video = video || segment->hasVideo();
        // Compared by pointer: two movie objects count as two sources even if they read the same
        // file.
        const std::shared_ptr<PlayableMovie> movie = segment->movie();
        // Packets can only be copied from one source.
        if (movie != first) {
            m_skipDecodeImage = false;
            m_skipDecodeAudio = false;
        }
        // Null for a movie that is not decoded, such as a menu page; there are no packets to copy
        // then, and both flags fall below.
        const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(movie);
        // The codec is looked up only while the flag still stands, so once one segment has ruled
        // copying out, the later ones skip the lookup and its log line.
        if (m_skipDecodeAudio)
            m_skipDecodeAudio = decoded && can_copy_codec_id(decoded->audioCodec(), false);
        if (m_skipDecodeImage)
            m_skipDecodeImage = decoded && can_copy_codec_id(decoded->videoCodec(), true);
        // A source with a choice of sound tracks is decoded: two audio streams in the media are
        // enough to clear the flag. A missing media counts as none and leaves it as it is.
        if (m_skipDecodeAudio && decoded) {
            const std::shared_ptr<LMFFMedia> media = VCConverterSteps::lastMedia(decoded->audios());
            int streams = 0;
            for (const auto &stream : media ? media->streams() : LMFFMedia::StreamList())
                streams += stream && stream->isAudio() ? 1 : 0;
            if (streams > 1)
                m_skipDecodeAudio = false;
        }
    }
    const QString output = path();
    if (!audio && VCConverterSteps::isDvdPath(output)) {
        // A DVD stream always carries sound: silence when no clip has any.
        audio = true;
        // Made-up silence has no source packets, so it must go through the encoder.
        m_skipDecodeAudio = false;
    }
    if (!video && needsVideo(output) && !m_audioOnly) {
        // And a picture: black when no clip has one (an empty title's placeholder).
        video = true;
        m_skipDecodeImage = false;
        // With this false, updateConverterSpeedMode starts from "not copyable" and clears both
        // stream-copy flags whatever the segments say.
        m_copyImage = false;
    }
    // Packets keep the channels of their source, so an output layout of more than two channels has
    // the sound decoded.
    if (m_skipDecodeAudio
        && lm_get_channel_layout_nb_channels(movieOutputFormat().channel_layout) > 2)
        m_skipDecodeAudio = false;
    m_hasAudio = audio;
    m_hasVideo = video;
    m_duration = total;
}

std::shared_ptr<Platform::RunBudget> VCVideoConverter::budget() const
{
    return m_budget.get();
}

void VCVideoConverter::setBudget(std::shared_ptr<Platform::RunBudget> budget)
{
    m_budget.set(std::move(budget));
}

// Caps the encoder's own count by the title's length. At 25 frames a second (framerate 25,
// frameTime 1) the shortest piece is 10 x 25 = 250 frames: a title of 1000 frames gets at most 4
// pieces, and one of 200 gets 0.8, cut to 0 and raised to 1. Without a usable frame rate the cap
// is left out.
int VCVideoConverter::automaticPieces(
    int64_t frames, const LMFFMovieFileOutputFormat &format, const Platform::RunBudget &budget)
{
    const int gop = LMFFMovieFileOutput::dvdGopSize(format);
    int pieces = LMTitleEncoder::automaticPieces(frames, gop, budget);
    if (format.framerate > 0 && format.frameTime > 0) {
        const double shortest = double(kMinPieceSeconds) * format.framerate / format.frameTime;
        pieces = int(
            std::min<int64_t>(pieces, std::max<int64_t>(1, int64_t(double(frames) / shortest))));
    }
    return std::max(pieces, 1);
}

// ---- stream copy and edits

bool VCVideoConverter::acceptCodecCopy(const QString &key)
{
    // Extension, kind and FFmpeg decoder name; "#" keeps an entry that never matches.
    static const QSet<QString> keys = {
        QStringLiteral("mp4:video:mpeg4"),
        QStringLiteral("mp4:video:h264"),
        QStringLiteral("#mp4:video:mpeg2video"),
        QStringLiteral("mp4:audio:ac3"),
        QStringLiteral("mp4:audio:aac"),
        QStringLiteral("#mp4:audio:mp3"),
        QStringLiteral("#mp4:audio:vorbis"),
        QStringLiteral("m4v:video:mpeg4"),
        QStringLiteral("m4v:video:h264"),
        QStringLiteral("m4v:audio:aac"),
        QStringLiteral("m4v:audio:alac"),
        QStringLiteral("mov:video:mpeg4"),
        QStringLiteral("mov:video:h264"),
        QStringLiteral("#mov:video:mpeg2video"),
        QStringLiteral("#mov:video:flv"),
        QStringLiteral("#mov:video:qtrle"),
        QStringLiteral("#mov:video:aic"),
        QStringLiteral("#mov:video:wmv3"),
        QStringLiteral("mov:audio:aac"),
        QStringLiteral("mov:audio:alac"),
        QStringLiteral("mov:audio:mp3"),
        QStringLiteral("mov:audio:mp2"),
        QStringLiteral("#mov:audio:ac3"),
        QStringLiteral("mkv:video:h264"),
        QStringLiteral("mkv:video:mpeg4"),
        QStringLiteral("mkv:audio:vorbis"),
        QStringLiteral("mkv:audio:aac"),
        QStringLiteral("mkv:audio:mp3"),
        QStringLiteral("avi:video:h264"),
        QStringLiteral("avi:video:mpeg4"),
        QStringLiteral("avi:audio:aac"),
        QStringLiteral("avi:audio:ac3"),
        QStringLiteral("avi:audio:mp3"),
        QStringLiteral("flv:video:h264"),
        QStringLiteral("flv:video:flv"),
        QStringLiteral("flv:audio:aac"),
        QStringLiteral("flv:audio:mp3"),
        QStringLiteral("wmv:video:wmv3"),
        QStringLiteral("wmv:video:msmpeg4v2"),
        QStringLiteral("wmv:video:h264"),
        QStringLiteral("wmv:audio:wmapro"),
        QStringLiteral("wmv:audio:wmav2"),
        QStringLiteral("asf:video:wmv3"),
        QStringLiteral("asf:video:msmpeg4v2"),
        QStringLiteral("asf:video:h264"),
        QStringLiteral("asf:audio:wmapro"),
        QStringLiteral("asf:audio:wmav2"),
        QStringLiteral("mpg:video:mpeg2video"),
        QStringLiteral("#mpg:audio:mp2"),
        QStringLiteral("#mpg:audio:ac3"),
    };
    // An exact match, case included: "MP4:video:h264" is not in the table although
    // "mp4:video:h264" is. The table has no "dvd" key, so a path with that extension always
    // decodes.
    const bool accepted = keys.contains(key);
    qCInfo(lcVelmora, "codec %d %s", int(accepted), qPrintable(key));
    return accepted;
}

bool VCVideoConverter::can_copy_codec_id(int codecId, bool isVideo) const
{
    // For an output film.mkv and an H.264 source the key is "mkv:video:h264", which the table
    // accepts. The three parts go in with one arg call, so a percent sign in the extension is not
    // taken for a place marker.
    const QString key = QStringLiteral("%1:%2:%3")
                            .arg(QFileInfo(path()).suffix(),
                                isVideo ? QStringLiteral("video") : QStringLiteral("audio"),
                                lm_get_codec_name_by_id(codecId));
    return acceptCodecCopy(key);
}

// Each check returns false at the first edit found; true is reached only when all of them pass.
// The results decide whether decoded pictures may skip the edit pipeline, so a new picture edit on
// LMFFMovie needs a check here, or it would be lost from unedited-looking clips.
bool VCVideoConverter::isNoneEditWithMovie(const std::shared_ptr<PlayableMovie> &movie)
{
    const auto m = std::dynamic_pointer_cast<LMFFMovie>(movie);
    if (!m)
        return true;
    if (!m->watermark().isNull() || m->hasSubtitle())
        return false;
    // The selection is optional. Unset, any subtitle stream of the movie counts as an edit; set,
    // only a selection that names a stream does, so an explicitly empty one means no subtitles.
    const LMFFMovie::IndexSet subtitles = m->selectSubtitleStreams();
    if (subtitles ? !subtitles->empty() : !m->subtitleStreams().isEmpty())
        return false;
    const QSizeF video = m->videoSize();
    const QRectF crop = m->cropRect();
    // A difference of up to one pixel each way is taken as rounding, not as a crop.
    if (std::abs(crop.width() - video.width()) > 1 || std::abs(crop.height() - video.height()) > 1)
        return false;
    const int zoom = m->zoomType();
    if (zoom == LMZoomType::PanScan)
        return false;
    // Tests a span of enumerators, so it relies on the fitting zoom types standing together
    // between AspectFit and AspectFitDefault.
    if (zoom >= LMZoomType::AspectFit && zoom <= LMZoomType::AspectFitDefault) {
        const QSizeF out = m->outputVideoSize();
        QSizeF ref = m->displaySize();
        if (zoom == LMZoomType::Fit16x9)
            ref = QSizeF(1280, 720);
        else if (zoom == LMZoomType::Fit4x3)
            ref = QSizeF(960, 720);
        else if (ref.width() <= 0 || ref.height() <= 0) // not known: the picture's own
            ref = video;
        // Height over width, for example Fit16x9: 720 / 1280 = 0.5625. An output of 1920 x 1080
        // gives the same and passes; one of 720 x 576 gives 0.8, which is 0.2375 away and counts
        // as an edit. The lower bound of 1 keeps an unset size from dividing by zero.
        const double outRatio = out.height() / std::max(out.width(), 1.0);
        const double refRatio = ref.height() / std::max(ref.width(), 1.0);
        if (std::abs(outRatio - refRatio) > kProportionTolerance)
            return false;
    }
    const auto changed = [](float value, double neutral) {
        return std::abs(double(value) - neutral) > kNeutralTolerance;
    };
    // Neutral is 0.5 for these controls except contrast, where it is 0.25. A brightness of 0.505
    // still counts as untouched, 0.52 does not.
    if (changed(m->brightness(), 0.5) || changed(m->saturation(), 0.5)
        || changed(m->contrast(), 0.25) || changed(m->hue(), 0.5))
        return false;
    // A preset and sharpness change every picture as much as the colour controls do.
    if (!m->effectName().isEmpty() || changed(m->sharpness(), 0.5))
        return false;
    return std::abs(m->rotate()) <= 0.01f && !m->hflip() && !m->vflip();
}

// Stricter than isNoneEditWithMovie, which lets a movie that is not decoded pass: here such a
// segment is refused, since it has no decoded picture to hand on.
bool VCVideoConverter::isCanCopyImageForMovie(const std::shared_ptr<PlayableClip> &segment) const
{
    if (!segment)
        return false;
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(segment->movie());
    if (!movie || !isNoneEditWithMovie(movie))
        return false;
    // Only the kept range matters; an edit of the clip wholly outside its trim does not hold the
    // copy back.
    if (segment->hasOwnPictureEditsBetween(segment->trimStart(), segment->trimStop()))
        return false;
    const std::shared_ptr<LMFFMedia> video = VCConverterSteps::lastMedia(movie->videos());
    const std::shared_ptr<LMMediaSource> source = video ? video->source() : nullptr;
    // For a DVD source an unset selection is refused too, even if the movie lists no subtitle
    // streams; only a selection that is set and empty passes.
    if (source && source->isDVD()) {
        const LMFFMovie::IndexSet subtitles = movie->selectSubtitleStreams();
        if (!subtitles || !subtitles->empty())
            return false;
    }
    return true;
}

void VCVideoConverter::updateConverterSpeedMode()
{
    // Once one segment fails, the rest are not examined. With no segments the answer is
    // m_copyImage alone.
    bool ok = m_copyImage;
    for (const auto &segment : validMovies())
        ok = ok && isCanCopyImageForMovie(segment);
    if (!ok) {
        m_skipDecodeImage = false;
        m_skipDecodeAudio = false;
    }
    // Sound is copied only together with the picture.
    if (!m_skipDecodeImage)
        m_skipDecodeAudio = false;
    qCInfo(lcVelmora, "copy %d %d %d", int(ok), int(m_skipDecodeImage.load()),
        int(m_skipDecodeAudio.load()));
}

// ---- sound

double VCVideoConverter::fadeGain(int64_t read, int64_t total, int64_t fadeIn, int64_t fadeOut)
{
    double gain = 1;
    // Falls in a straight line over the last fadeOut frames. With total 48000 and fadeOut 9600 it
    // starts after frame 38400, and at 43200 the gain is 4800 / 9600 = 0.5. With no fade-out this
    // is reached only past the end, where the negative result becomes 0 below.
    if (read + fadeOut > total)
        gain = double(total - read) / double(std::max<int64_t>(fadeOut, 1));
    // Replaces the fade-out gain rather than multiplying it. With fadeIn 4800, a block at 2400
    // gets 0.5 and the very first block gets 0.
    if (fadeIn > read)
        gain = double(read) / double(std::max<int64_t>(fadeIn, 1));
    return std::max(gain, 0.0);
}

// Reads first and fades in place, so the caller's buffer holds the finished block. A null or too
// short buffer is refused before anything is written to it; a movie that gives nothing leaves
// silence, so the caller can still write the block and keep its timeline.
bool VCVideoConverter::readMovie(PlayableMovie &movie, float *samples, size_t length, int frames,
    int64_t read, int64_t total, int64_t fadeIn, int64_t fadeOut)
{
    const size_t count = PlayableMovie::requiredSampleLength(0, frames);
    if (!samples || length < count)
        return false;
    if (!movie.readSample(samples, length, 0, frames)) {
        // Never the block before it again: a stale block repeated is a buzz.
        std::memset(samples, 0, count * sizeof(float));
        return false;
    }
    const double gain = fadeGain(read, total, fadeIn, fadeOut);
    // The whole block takes one gain, so a fade moves in steps of a block: with 1024-frame blocks
    // and a fade-in of 4096 the gains are 0, 0.25, 0.5, 0.75, then 1. From 0.99 up the samples are
    // left as read.
    if (gain < 0.99) {
        for (size_t i = 0; i < count; ++i)
            samples[i] = float(samples[i] * gain);
    }
    return true;
}

// ---- state

bool VCVideoConverter::setStatusFrom(int from, int to)
{
    // Fails when the status is no longer what the caller read, which is how a cancel that comes in
    // between survives.
    return m_statusType.compare_exchange_strong(from, to);
}

bool VCVideoConverter::isDone() const
{
    // Read once, so the three comparisons judge the same value. Whole values are compared, not
    // bits: cancel stores Cancelled alone, dropping Running and Paused.
    const int status = m_statusType;
    return status == Finished || status == Cancelled || status == Failed;
}

void VCVideoConverter::waitUntilDone()
{
    std::unique_lock lock(m_pauseMutex);
    // A paused run still has its Running bit, so the caller keeps waiting through a pause until
    // the run ends or is cancelled.
    m_pauseChanged.wait(lock, [this] { return isDone() || (m_statusType & Running) == 0; });
}

void VCVideoConverter::notifyStatusChanged()
{
    {
        // Taken and let go: a waiter between its check and its wait hears the change.
        std::lock_guard guard(m_pauseMutex);
    }
    // All waiters, because waitWhilePaused, waitUntilDone and fillImageBufferWithBlock sleep on
    // the same condition for different reasons; waking one could pick a thread that has nothing to
    // do.
    m_pauseChanged.notify_all();
}

void VCVideoConverter::startConvert()
{
    int status = m_statusType;
    // A second call never makes a second thread. Running | Paused (6) goes back to Running (4),
    // and the run thread is woken; unlike resume(), this does not tell the delegate.
    if (status & Running) {
        // Continues a paused run.
        if (setStatusFrom(status, Running)) {
            notifyStatusChanged();
            updateConverterViewStatus();
        }
        return;
    }
    if (status != Ready && status != (Ready | Paused))
        return; // cancelled, finished or failed: a converter runs once
    // Before the status changes and the thread exists, so the run begins with its duration,
    // streams and flags settled.
    updateConverterContent();
    // A cancel or pause since the status was read makes this fail, and no thread is started.
    if (!setStatusFrom(status, Running))
        return;
    updateConverterViewStatus();
    // The first estimate therefore comes a full interval after the start.
    m_lastCalculateTime = nowSeconds();
    // The thread holds a plain pointer and does not keep the converter alive; endRun in the
    // destructor waits for it instead.
    m_thread = std::thread([this] {
        Platform::nameThisThread(QStringLiteral("vc-convert"));
        startConvertHelper();
    });
}

void VCVideoConverter::cancel()
{
    int status = m_statusType;
    // A failed exchange loads the current status into the local, so each round judges the latest
    // value, and a run that ended meanwhile keeps its result.
    while (status != Finished && status != Failed && status != Cancelled) {
        if (m_statusType.compare_exchange_weak(status, Cancelled))
            break;
    }
    notifyStatusChanged();
    // Taken as shared pointers of this call's own, so the objects live through the calls below
    // even if the run drops them at the same moment.
    const std::shared_ptr<VCConverterStages> stages = m_stages.get();
    const std::shared_ptr<LMTitleEncoder> segments = m_titleEncoder.get();
    const std::shared_ptr<Platform::RunBudget> budget = m_budget.get();
    if (budget)
        budget->wake(); // a run waiting for a place gives up
    if (stages)
        stages->cancel();
    if (segments)
        segments->cancel();
}

void VCVideoConverter::pause()
{
    int status = m_statusType;
    // Ready (1) becomes 3 and Running (4) becomes 6; a paused or ended converter falls through.
    // Nobody is woken, since no waiter waits for a pause to begin.
    while (status == Ready || status == Running) {
        if (m_statusType.compare_exchange_weak(status, status | Paused)) {
            if (VCVideoConverterDelegate *delegate = m_delegate)
                delegate->converterDidPaused(this);
            return;
        }
    }
}

void VCVideoConverter::resume()
{
    int status = m_statusType;
    // Only the Paused bit goes, so 6 returns to Running and 3 to Ready: a converter paused before
    // its start is not started by this.
    while ((status & Paused) && status != Cancelled) {
        if (m_statusType.compare_exchange_weak(status, status & ~Paused)) {
            notifyStatusChanged();
            if (VCVideoConverterDelegate *delegate = m_delegate)
                delegate->converterDidResume(this);
            return;
        }
    }
}

void VCVideoConverter::waitWhilePaused()
{
    std::unique_lock lock(m_pauseMutex);
    // A cancel ends this wait as well as a resume does, so the caller has to look at the status
    // afterwards.
    m_pauseChanged.wait(lock, [this] { return (m_statusType & Paused) == 0 || isDone(); });
}

void VCVideoConverter::fail(const QString &reason)
{
    qCWarning(lcVelmora, "conversion failed: %s", qPrintable(reason));
    // Every reason is logged but only the first is kept, since later ones are often its
    // consequences. The status is not changed here.
    m_failureReason.modify([&](QString &first) {
        if (first.isEmpty())
            first = reason;
    });
}

double VCVideoConverter::progress() const
{
    // At 48000 Hz a title of 60 s has 2,880,000 frames, so 1,440,000 converted are 0.5. Without a
    // writer the rate is 0 and the silent clock's 10000 steps a second apply. The total is at
    // least 1, so an empty or unmeasured title does not divide by zero.
    const int rate = std::max(kSilentClockRate, m_progressRate.load());
    const double seconds = double(m_duration) / 1e6;
    const double all = std::max(1.0, std::trunc(double(rate) * seconds));
    return std::min(kMaxProgress, double(m_convert_frames) / all);
}

void VCVideoConverter::updateConverterStatus()
{
    const double now = nowSeconds();
    double last = m_lastCalculateTime;
    const double elapsed = now - last;
    // The pieces of a title report from threads of their own: one of them takes the interval.
    if (elapsed <= kStatusInterval || !m_lastCalculateTime.compare_exchange_strong(last, now))
        return;
    const double p = progress();
    // Uses the speed of the last interval, not of the whole run: going from 0.40 to 0.45 in 2.5 s
    // leaves 2.5 / 0.05 x 0.55 = 27.5 s. The floor of 0.0001 keeps an interval without progress
    // from dividing by zero and gives a very long estimate instead.
    m_timeNeedUse = elapsed / std::max(p - m_lastPercentCalculated, 0.0001) * (1 - p);
    m_lastPercentCalculated = p;
    updateProgressDisplay();
}
