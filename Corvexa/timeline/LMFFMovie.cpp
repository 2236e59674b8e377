/*
 * Plays, seeks and decodes a list of opened medias laid out on one timeline in microseconds, and
 * gives out pictures, mixed sound or undecoded packets. The clock is the last seek point plus the
 * sample frames decoded since, less those still waiting in the output graph; it decides which
 * medias are current, and reading sound moves it on. Picture decoding, playback refills and the
 * second half of a seek run on one serial queue, so that they do not cut into each other.
 * openMedias() comes before other use: it fills the media list, the duration, the audio output and
 * the picture geometry that the rest reads.
 */
#include "timeline/LMFFMovie.h"

#include "audio/LMOutputAudioGraph.h"
#include "core/CorvexaLog.h"
#include "core/LMFFLog.h"
#include "image/LMFFImage.h"
#include "source/LMFFMedia.h"
#include "source/LMFFMediaStream.h"
#include "source/LMMediaSource.h"
#include "source/LMSubtitleSource.h"

#include <archive/KeyValueTable.h>
#include <base/RectGeometry.h>
#include <threads/SerialQueue.h>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

#include <cmath>
#include <cstring>
#include <mutex>
#include <typeinfo>

namespace {

// Also the low mark of the output buffer: a refill runs only when fewer frames than this are
// waiting.
constexpr int kRefillFrames = 2048; // frames per playback refill block
constexpr int kChannels = 2;

// True for a weak pointer that was never tied to an owner (an object not held by a
// shared pointer), as opposed to one whose owner has gone.
template <class T> bool neverOwned(const std::weak_ptr<T> &weak)
{
    // owner_before() compares owners, not objects. A pointer whose owner has gone still remembers
    // that owner and so differs from an empty one, which expired() alone could not tell.
    const std::weak_ptr<T> empty;
    return !weak.owner_before(empty) && !empty.owner_before(weak);
}

} // namespace

// Stands between the output graph's render thread and the movie. The graph reaches it only
// under its registration lock, and the movie revokes the registration before it goes, so
// the raw back-link never dangles.
class LMFFMovie::AudioDelegate : public LMOutputAudioGraph::Delegate
{
public:
    explicit AudioDelegate(LMFFMovie *movie)
        : m_movie(movie)
    {
    }
    // Only queues the work, so the thread that calls this does no decoding.
    void decodeMoreAudioDataToAudioOutput() override
    {
        m_movie->decodeMoreAudioDataToAudioOutput();
    }

private:
    LMFFMovie *m_movie;
};

std::shared_ptr<LMFFMovie> LMFFMovie::create()
{
    return std::make_shared<LMFFMovie>();
}

LMFFMovie::LMFFMovie()
    : m_decodeQueue(std::make_unique<Platform::SerialQueue>(QStringLiteral("movie-decode")))
    , m_cached_movie_image(std::make_shared<LMMovieImage>())
{
    initialize();
}

LMFFMovie::~LMFFMovie()
{
    // The device first: once it is closed and the registration revoked, the render thread
    // cannot queue anything more. Then the queue drains; work queued with a weak reference
    // finds the movie gone and does nothing.
    pause();
    close();
    m_decodeQueue.reset();
}

void LMFFMovie::initialize()
{
    LMFFLog::initialize();
}

void LMFFMovie::open_debug_info()
{
    LMFFLog::setLevel(AV_LOG_DEBUG);
}

// The first movie to ask builds the table and later ones get the same one, so its entries must
// hold for every movie and not for one instance.
const Platform::KeyValueTable &LMFFMovie::keyValueTable() const
{
    static const Platform::KeyValueTable table = [this] {
        Platform::KeyValueTable t(&Platform::Object::keyValueTable());
        addEffectKeys(t);
        t.property<LMFFMovie>("volume", &LMFFMovie::volume, &LMFFMovie::setVolume);
        return t;
    }();
    return table;
}

std::shared_ptr<LMMovieImage> LMFFMovie::cached_movie_image() const
{
    return m_cached_movie_image.get();
}

void LMFFMovie::setCached_movie_image(std::shared_ptr<LMMovieImage> image)
{
    m_cached_movie_image.set(std::move(image));
}

// ---- queued work

std::function<void()> LMFFMovie::guarded(std::function<void(LMFFMovie &movie)> work)
{
    std::weak_ptr<Platform::Object> weak = weak_from_this();
    if (neverOwned(weak)) {
        // Not held by a shared pointer: the destructor drains the queue while every member
        // is still there, so the plain pointer stays good for as long as the work can run.
        return [this, work = std::move(work)] { work(*this); };
    }
    // The strong reference lasts as long as the work does, so the movie cannot be destroyed
    // halfway through it.
    return [weak = std::move(weak), work = std::move(work)] {
        if (const std::shared_ptr<Platform::Object> strong = weak.lock())
            work(static_cast<LMFFMovie &>(*strong));
    };
}

// Does not wait. Once the queue is gone the work is dropped.
void LMFFMovie::enqueue(std::function<void(LMFFMovie &movie)> work)
{
    if (m_decodeQueue)
        m_decodeQueue->async(guarded(std::move(work)));
}

// Runs work on the decode queue, or in place when already there. The work is taken as it is, so
// callers that touch the movie wrap it with guarded() first. Without a queue nothing runs.
void LMFFMovie::decodeImage(std::function<void()> work, bool wait)
{
    if (!work || !m_decodeQueue)
        return;
    if (m_decodeQueue->isCurrent())
        work(); // from inside the queue: waiting would wait on ourselves
    else if (wait)
        m_decodeQueue->sync(std::move(work));
    else
        m_decodeQueue->async(std::move(work));
}

void LMFFMovie::flushOperation()
{
    if (m_decodeQueue)
        m_decodeQueue->flush();
}

// ---- set-up

void LMFFMovie::openMedias(const MediaList &medias)
{
    for (const std::shared_ptr<LMFFMedia> &media : medias) {
        if (media)
            media->open();
    }
    // Null entries are dropped here; the loops over medias() elsewhere use the elements without a
    // check.
    MediaList opened;
    for (const std::shared_ptr<LMFFMedia> &media : medias) {
        if (media)
            opened.push_back(media);
    }
    // Must come before the calls below, since the duration and the choice of the video media are
    // both worked out from the stored list.
    m_medias.set(std::move(opened));
    getMaxMediaDuration();
    openAudioOutput();
    configVideoEffectStream();
}

std::shared_ptr<PlayableMovie> LMFFMovie::copyWithOwnSources(int videoDecoderThreads) const
{
    return copyOverOwnMedias(videoDecoderThreads, true);
}

std::shared_ptr<PlayableMovie> LMFFMovie::copyOfPicturesWithOwnSources(
    int videoDecoderThreads) const
{
    const std::shared_ptr<LMFFMovie> copy = copyOverOwnMedias(videoDecoderThreads, false);
    if (copy)
        copy->setSelectAudioStreams({});
    return copy;
}

std::shared_ptr<LMFFMovie> LMFFMovie::copyOverOwnMedias(
    int videoDecoderThreads, bool withSound) const
{
    // A subclass gets no copy: create() makes a plain LMFFMovie, which would lack whatever the
    // subclass adds.
    if (typeid(*this) != typeid(LMFFMovie))
        return nullptr;
    // Made on the decode queue: a copy made before closed this movie's decoders there, and
    // what is read of its streams below must not change halfway.
    std::shared_ptr<LMFFMovie> made;
    // Capturing by reference holds because sync() returns only after the work has run.
    const auto makeCopy = [&] { made = copyOverOwnMediasHere(videoDecoderThreads, withSound); };
    if (m_decodeQueue)
        m_decodeQueue->sync(makeCopy);
    else
        makeCopy();
    return made;
}

std::shared_ptr<LMFFMovie> LMFFMovie::copyOverOwnMediasHere(
    int videoDecoderThreads, bool withSound) const
{
    // One media that cannot be copied fails the whole copy, so the caller never gets a movie with
    // a part missing.
    MediaList copies;
    for (const std::shared_ptr<LMFFMedia> &media : medias()) {
        if (!withSound && media && !media->hasVideo())
            continue;
        std::shared_ptr<LMFFMedia> copy = media ? media->copy() : nullptr;
        if (!copy)
            return nullptr;
        // Set before openMedias() below calls open() on the copies, so that the count is in place
        // by then.
        copy->setVideoDecoderThreads(videoDecoderThreads);
        copies.push_back(std::move(copy));
    }
    const std::shared_ptr<LMFFMovie> copy = create();
    copy->openMedias(copies);
    // Opening reports no failure, so the copy is judged by what it turned out to have: a file that
    // has gone or changed meanwhile shows as a missing kind or another picture size. Sound is
    // compared only when it was asked for.
    if (copy->hasVideo() != hasVideo() || (withSound && copy->hasAudio() != hasAudio())
        || copy->videoSize() != videoSize())
        return nullptr;
    // The settings follow openMedias(), which gives the copy's cached picture its default crop and
    // sizes.
    copy->setCropRect(cropRect());
    copy->setOutputVideoSize(outputVideoSize());
    copy->setDisplaySize(displaySize());
    copy->setZoomType(zoomType());
    copy->setHflip(hflip());
    copy->setVflip(vflip());
    copy->setRotate(rotate());
    copy->setSaturation(saturation());
    copy->setBrightness(brightness());
    copy->setContrast(contrast());
    copy->setHue(hue());
    copy->setSharpness(sharpness());
    copy->setEffectName(effectName());
    copy->setWatermark(watermark());
    copy->setSubtitleFont(subtitleFont());
    copy->setSubtitleColor(subtitleColor());
    copy->setSubtitleBackgroundColor(subtitleBackgroundColor());
    copy->setSubtitleBackgroundRadius(subtitleBackgroundRadius());
    copy->setSubtitleShadow(subtitleShadow());
    copy->setSubtitlePosition(subtitlePosition());
    copy->setVolume(volume());
    // The copy reads the pictures now: this movie's decoders let theirs go until it is asked
    // for a picture again. Not while it plays: its next picture would seek, and its sound too.
    const std::shared_ptr<LMOutputAudioGraph> graph = audioOutputGraph();
    // Decoders are released only on the decode queue, where frames are decoded too, so none is in
    // the making at that moment.
    if (m_decodeQueue && m_decodeQueue->isCurrent() && !(graph && graph->isStart()))
        for (const std::shared_ptr<LMFFMedia> &media : medias())
            if (media)
                media->releaseVideoDecoders();
    return copy;
}

// The old subtitle goes first, so a failure leaves the movie without an external subtitle rather
// than with the previous one.
bool LMFFMovie::openSubtitle(const QString &path)
{
    m_subtitle.set(nullptr);
    const std::shared_ptr<LMSubtitleSource> source = LMSubtitleSource::mediaWithPath(path);
    if (!source)
        return false;
    std::shared_ptr<LMFFMedia> media = LMFFMedia::create();
    media->setSource(source);
    media->open();
    // Whether the file was usable shows only here, by a subtitle stream having been found.
    if (!media->hasSubtitle())
        return false;
    m_subtitle.set(std::move(media));
    return true;
}

// Makes the graph once: opening medias again keeps the one there is, and after close() a new one
// is made.
void LMFFMovie::openAudioOutput()
{
    std::lock_guard guard(m_mutex);
    if (m_audioOutputGraph)
        return;
    // The graph is handed a plain pointer, so m_audioDelegate has to keep the delegate alive for
    // as long as it is registered.
    m_audioDelegate = std::make_shared<AudioDelegate>(this);
    m_audioOutputGraph = std::make_shared<LMOutputAudioGraph>();
    m_audioOutputGraph->setDelegate(m_audioDelegate.get());
}

// Picks the first media with video as the one that size, frame rate and pixel aspect are read
// from, then resets the cached picture to its full frame. Without video the sizes become 0 x 0.
void LMFFMovie::configVideoEffectStream()
{
    std::shared_ptr<LMFFMedia> first;
    for (const std::shared_ptr<LMFFMedia> &media : medias()) {
        if (media->hasVideo()) {
            first = media;
            break;
        }
    }
    // Stored before the lines below, because videoSize(), sample_aspect_ratio() and
    // videoDisplaySize() read it back.
    m_videoMedia.set(first);
    const QSizeF size = videoSize();
    if (const std::shared_ptr<LMMovieImage> frame = cached_movie_image()) {
        frame->setCropRect(QRectF(QPointF(0, 0), size));
        frame->setOutputSize(size);
        frame->setOriginSize(size);
        // Non-square pixels: the zoom fits the picture as it is meant to be seen. Square ones
        // keep no correction, so their proportions stay exact.
        const double ratio = sample_aspect_ratio();
        frame->setDisplaySize(
            first && ratio > 0 && std::abs(ratio - 1.0) > 1e-3 ? videoDisplaySize() : QSizeF());
    }
}

// May run twice, by a caller and then by the destructor; the second run finds no graph to stop.
void LMFFMovie::close()
{
    std::shared_ptr<LMOutputAudioGraph> graph;
    // Both are moved into locals so that the graph is stopped without holding m_mutex, and so that
    // the delegate outlives setDelegate(nullptr) at the end.
    std::shared_ptr<AudioDelegate> delegate;
    {
        std::lock_guard guard(m_mutex);
        graph = std::move(m_audioOutputGraph);
        delegate = std::move(m_audioDelegate);
        m_audioOutputGraph.reset();
        m_audioDelegate.reset();
    }
    m_medias.set({});
    m_subtitle.set(nullptr);
    if (graph) {
        // Someone else may still hold the graph: close the device and revoke the back-link
        // before the delegate goes.
        graph->stop();
        graph->setDelegate(nullptr);
    }
}

// ---- timeline information

int64_t LMFFMovie::duration() const
{
    return m_duration;
}

// The latest end among the medias, not the sum of their lengths: one at 0 s lasting 10 s and one
// at 8 s lasting 5 s give 13 s. An empty list gives 0.
int64_t LMFFMovie::getMaxMediaDuration()
{
    int64_t longest = 0;
    for (const std::shared_ptr<LMFFMedia> &media : medias())
        longest = std::max(longest, media->movie_position() + media->duration());
    m_duration = longest;
    return longest;
}

LMFFMovie::MediaList LMFFMovie::medias() const
{
    return m_medias.get();
}

std::shared_ptr<LMFFMedia> LMFFMovie::subtitle() const
{
    return m_subtitle.get();
}

// Fixed when the medias are opened, whatever the clock says; currentVideoMedia() is the one that
// follows the clock.
std::shared_ptr<LMFFMedia> LMFFMovie::videoMedia() const
{
    return m_videoMedia.get();
}

// The caller's own reference keeps the graph alive even when close() takes it out of the movie
// right afterwards.
std::shared_ptr<LMOutputAudioGraph> LMFFMovie::audioOutputGraph() const
{
    std::lock_guard guard(m_mutex);
    return m_audioOutputGraph;
}

LMFFMovie::MediaList LMFFMovie::medias(const MediaList &list, const MediaFilter &filter)
{
    MediaList chosen;
    for (const std::shared_ptr<LMFFMedia> &media : list) {
        if (filter(media))
            chosen.push_back(media);
    }
    return chosen;
}

LMFFMovie::MediaList LMFFMovie::filterMedias(const MediaFilter &filter) const
{
    return medias(medias(), filter);
}

LMFFMovie::MediaList LMFFMovie::audios() const
{
    return filterMedias([](const std::shared_ptr<LMFFMedia> &m) { return m->hasAudio(); });
}

LMFFMovie::MediaList LMFFMovie::videos() const
{
    return filterMedias([](const std::shared_ptr<LMFFMedia> &m) { return m->hasVideo(); });
}

bool LMFFMovie::hasAudio() const
{
    return !audios().empty();
}

bool LMFFMovie::hasVideo() const
{
    return !videos().empty();
}

bool LMFFMovie::hasSubtitle() const
{
    if (subtitle())
        return true;
    for (const std::shared_ptr<LMFFMedia> &media : medias()) {
        if (media->hasSubtitle())
            return true;
    }
    return false;
}

// Goes by the flags that updateCurrentMedias() set last, so that must run first for an answer at
// the present clock. Where videos overlap, the first in the list wins.
std::shared_ptr<LMFFMedia> LMFFMovie::currentVideoMedia() const
{
    for (const std::shared_ptr<LMFFMedia> &media : medias()) {
        if (media->isCurrentSynced() && media->hasVideo())
            return media;
    }
    return {};
}

std::shared_ptr<LMFFMedia> LMFFMovie::currentAudioMedia() const
{
    for (const std::shared_ptr<LMFFMedia> &media : medias()) {
        if (media->isCurrentSynced() && media->hasAudio())
            return media;
    }
    return {};
}

// The end is not part of the span: where one video stops at 10 s and the next starts there, 10 s
// belongs to the next. Past the last end the answer is null, as no last frame is held here.
std::shared_ptr<LMFFMedia> LMFFMovie::videoMediaAtTime(int64_t time) const
{
    for (const std::shared_ptr<LMFFMedia> &media : videos()) {
        const int64_t start = media->movie_position();
        if (start <= time && time < start + media->duration())
            return media;
    }
    return {};
}

int64_t LMFFMovie::currentVideoMediaMaxTime() const
{
    const std::shared_ptr<LMFFMedia> media = currentVideoMedia();
    return media ? media->movie_position() + media->duration() : 0;
}

float LMFFMovie::framerate() const
{
    const std::shared_ptr<LMFFMedia> media = videoMedia();
    return media ? media->framerate() : 0.0f;
}

int LMFFMovie::videoBitrate() const
{
    const std::shared_ptr<LMFFMedia> media = videoMedia();
    return media ? media->videoBitrate() : 0;
}

// Asks the last media with audio, as audioCodec() and audioFormat() do, whereas framerate(),
// videoBitrate() and videoSize() ask the first one with video. It matters only when several medias
// share a kind.
int LMFFMovie::audioBitrate() const
{
    const MediaList list = audios();
    return list.empty() ? 0 : list.back()->audioBitrate();
}

int LMFFMovie::fileBitrate() const
{
    const MediaList list = medias();
    return list.empty() ? 0 : list.back()->fileBitrate();
}

// 0, given without a video stream, is FFmpeg's AV_CODEC_ID_NONE and so cannot be taken for a real
// codec.
int LMFFMovie::videoCodec() const
{
    const MediaList list = videos();
    if (list.empty())
        return 0;
    const std::shared_ptr<LMFFMediaStream> stream = list.back()->videoStream();
    return stream ? stream->get_codec_id() : 0;
}

int LMFFMovie::audioCodec() const
{
    const MediaList list = audios();
    if (list.empty())
        return 0;
    const std::shared_ptr<LMFFMediaStream> stream = list.back()->audioStream();
    return stream ? stream->get_codec_id() : 0;
}

LMFFVideoFormat LMFFMovie::videoFormat() const
{
    const MediaList list = videos();
    return list.empty() ? LMFFVideoFormat {} : list.back()->videoFormat();
}

LMFFAudioFormat LMFFMovie::audioFormat() const
{
    const MediaList list = audios();
    return list.empty() ? LMFFAudioFormat {} : list.back()->audioFormat();
}

// The sign is turned round: a stream whose metadata rotation is 90 answers -90.
int LMFFMovie::default_movie_rotate() const
{
    const MediaList list = videos();
    if (list.empty())
        return 0;
    const std::shared_ptr<LMFFMediaStream> stream = list.front()->videoStream();
    return stream ? -stream->getMetadataRotate() : 0;
}

// 0 without a video media, which configVideoEffectStream() takes as no correction.
double LMFFMovie::sample_aspect_ratio() const
{
    const std::shared_ptr<LMFFMedia> media = videoMedia();
    return media ? media->sample_aspect_ratio() : 0.0;
}

QSizeF LMFFMovie::videoSize() const
{
    const std::shared_ptr<LMFFMedia> media = videoMedia();
    if (!media)
        return QSizeF(0, 0);
    const LMFFVideoFormat format = media->videoFormat();
    return QSizeF(format.width, format.height);
}

QSizeF LMFFMovie::videoDisplaySize() const
{
    const QSizeF size = videoSize();
    // The +2 absorbs rounding of ratios such as 16/15 x 720 = 767.99...
    const int64_t width = int64_t(std::trunc(sample_aspect_ratio() * size.width() + 2.0));
    // The integer division brings the width down to a multiple of 4: 720 at 16/15 gives 769 and
    // then 768. A width of 1918 at ratio 1 would give 1920, so square pixels must not come through
    // here. Without video, 2 becomes 0.
    return QSizeF(double(width / 4 * 4), size.height());
}

LMFFAudioFormat LMFFMovie::defaultOutputFormat()
{
    return lm_get_default_audio_format();
}

void LMFFMovie::configOutputFormat(LMFFAudioFormat format)
{
    (void)format; // playback and export always get the default format
}

// ---- stream choice

QStringList LMFFMovie::audioStreams() const
{
    const MediaList list = medias();
    if (list.empty())
        return {};
    std::shared_ptr<LMFFMedia> media = list.front();
    const std::shared_ptr<LMMediaSource> source = media->source();
    // A DVD title supplies its stream names itself, so its media is asked even if it shows no
    // audio. Otherwise, with a list of [video, audio], the search moves on to the second media.
    if (!(source && source->isDVD()) && !media->hasAudio()) {
        const MediaList withAudio = audios();
        if (withAudio.empty())
            return {};
        media = withAudio.front();
    }
    return media->audioNames();
}

QStringList LMFFMovie::subtitleStreams() const
{
    const MediaList list = medias();
    return list.empty() ? QStringList() : list.front()->subtitleNames();
}

// Reads the first media only, which can speak for the movie because the setter gives the same
// choice to each media in the list.
LMFFMovie::IndexSet LMFFMovie::selectAudioStreams() const
{
    const MediaList list = medias();
    return list.empty() ? IndexSet() : list.front()->selectAudios();
}

void LMFFMovie::setSelectAudioStreams(const IndexSet &indexes)
{
    for (const std::shared_ptr<LMFFMedia> &media : medias()) {
        media->setSelectAudios(indexes);
        media->updateSelectStreams();
    }
}

LMFFMovie::IndexSet LMFFMovie::selectSubtitleStreams() const
{
    const MediaList list = medias();
    return list.empty() ? IndexSet() : list.front()->selectSubtitles();
}

void LMFFMovie::setSelectSubtitleStreams(const IndexSet &indexes)
{
    for (const std::shared_ptr<LMFFMedia> &media : medias()) {
        media->setSelectSubtitles(indexes);
        media->updateSelectStreams();
    }
}

// ---- clock and playback

int64_t LMFFMovie::currentTime() const
{
    const std::shared_ptr<LMOutputAudioGraph> graph = audioOutputGraph();
    const double buffered = graph ? double(graph->bufferFrames()) : 0.0;
    // Frames still in the graph have been decoded but not heard, so they are taken off. After a
    // seek to 5 s, 8192 frames decoded with 2048 waiting leave 6144; at 44,100 Hz the clock would
    // read 5,139,319.
    const double played = m_decode_samples.load() - buffered;
    const double rate = defaultOutputFormat().sample_rate;
    return m_seek_point.load() + int64_t(std::trunc(1000000.0 * played / rate));
}

void LMFFMovie::setCurrentTime(int64_t time)
{
    seek(time);
}

void LMFFMovie::seek(int64_t time)
{
    // The generation, not the time, tells a superseded seek: two seeks to the same time
    // are still two seeks, and only the later one runs.
    const uint64_t generation = ++m_seekGeneration;
    // The clock is set at once on the calling thread, while the medias follow later on the queue.
    // Until runSeek() empties the output buffer, the frames in it still count against the clock.
    m_seek_point = time;
    m_decode_samples = 0;
    enqueue([time, generation](LMFFMovie &movie) { movie.runSeek(time, generation); });
}

// The queued half of a seek. The target is not needed, as seek() has already put it into the
// clock.
void LMFFMovie::runSeek(int64_t time, uint64_t generation)
{
    (void)time;
    // Three seeks posted before the first one runs leave the counter at the third's number, so the
    // first two return here and spare the medias their seeks.
    if (m_seekGeneration.load() != generation)
        return;
    // Must come before updateCurrentMedias(), which works from currentTime(): frames left in the
    // buffer would be subtracted and place the medias short of the target.
    if (const std::shared_ptr<LMOutputAudioGraph> graph = audioOutputGraph())
        graph->clearBuffer();
    // A refill queued before the seek may have run since seek() reset the count; what it
    // added is gone with the buffer, so the count starts again here.
    m_decode_samples = 0;
    // Forced, because a media that is current already would otherwise read on from its old place.
    updateCurrentMedias(true);
    if (const std::shared_ptr<LMFFMedia> media = subtitle())
        media->seek(0);
}

// Sets the clock alone: unlike seek(), it moves no media and leaves the output buffer as it is.
void LMFFMovie::update_current_time_to(int64_t time)
{
    m_seek_point = time;
    m_decode_samples = 0;
}

// Moves the clock as readSample() does but reads nothing. The count is a double, so parts of a
// frame add up over many calls.
void LMFFMovie::forwardAudioDecodeTime(double frames)
{
    m_decode_samples.fetch_add(frames);
}

// Brings the medias in line with the clock. A media is sought when it becomes current and then
// left to read on by itself; seeking it on each call would break up continuous decoding.
void LMFFMovie::updateCurrentMedias(bool force)
{
    const int64_t time = currentTime();
    const MediaList list = medias();
    // Counted beforehand because the last frame is held only when no other video could take over.
    int videoCount = 0;
    for (const std::shared_ptr<LMFFMedia> &media : list)
        videoCount += media->hasVideo() ? 1 : 0;
    for (const std::shared_ptr<LMFFMedia> &media : list) {
        const int64_t start = media->movie_position();
        const int64_t end = start + media->duration();
        const bool inside = start <= time && time < end;
        // The only video media keeps showing its last frame from its end on (at the end
        // itself too: not current there, it would be sought again just after).
        const bool current = inside || (time >= end && videoCount == 1 && media->hasVideo());
        if (!current) {
            // Clearing the flag is what makes the media seek again when the clock next enters it.
            media->setIsCurrentSynced(false);
            continue;
        }
        // Medias count from their own start: with the clock at 12.5 s, a media placed at 10 s
        // seeks to 2.5 s.
        if (force || !media->isCurrentSynced())
            media->seek(time - start);
        media->setIsCurrentSynced(true);
    }
}

// Starts the output and nothing else. The graph then asks for sound through the delegate, and each
// block read for it moves the clock on.
void LMFFMovie::play()
{
    if (const std::shared_ptr<LMOutputAudioGraph> graph = audioOutputGraph())
        graph->start();
}

void LMFFMovie::pause()
{
    if (const std::shared_ptr<LMOutputAudioGraph> graph = audioOutputGraph())
        graph->stop();
}

// The same as pause(): the clock stays where it is and does not return to the start.
void LMFFMovie::stop()
{
    pause();
}

bool LMFFMovie::isPlay() const
{
    const std::shared_ptr<LMOutputAudioGraph> graph = audioOutputGraph();
    return graph && graph->isStart();
}

// Goes straight to the graph; without one the rate is not remembered for later.
void LMFFMovie::setRate(float rate)
{
    if (const std::shared_ptr<LMOutputAudioGraph> graph = audioOutputGraph())
        graph->setRate(rate);
}

float LMFFMovie::rate() const
{
    const std::shared_ptr<LMOutputAudioGraph> graph = audioOutputGraph();
    return graph ? graph->rate() : 0.0f;
}

// The level of the output graph only, whereas setVolume() scales the samples that readSample()
// gives out.
void LMFFMovie::setPlayVolume(double volume)
{
    if (const std::shared_ptr<LMOutputAudioGraph> graph = audioOutputGraph())
        graph->setVolume(float(volume));
}

double LMFFMovie::playVolume() const
{
    const std::shared_ptr<LMOutputAudioGraph> graph = audioOutputGraph();
    return graph ? graph->volume() : 0.0;
}

double LMFFMovie::volume() const
{
    return m_volume;
}

// Taken up by the next readSample(); sound already waiting in the graph keeps the old gain.
void LMFFMovie::setVolume(double volume)
{
    m_volume = volume;
}

// ---- audio

bool LMFFMovie::readSample(float *samples, size_t length, int nb_stream, int frame)
{
    const size_t count = requiredSampleLength(nb_stream, frame);
    // Refused before the clock is touched, so a call with a bad buffer loses no time.
    if (!samples || frame < 0 || length < count) {
        qCWarning(lcCorvexa) << "readSample: buffer of" << length << "floats, needs" << count;
        return false;
    }
    // The medias are chosen before the count goes up, because this block begins at the present
    // clock and ends at the new one.
    updateCurrentMedias(false);
    m_decode_samples.fetch_add(double(frame));
    // Where no media has sound the block stays silent but still counts as time, so the clock can
    // cross a gap.
    std::memset(samples, 0, count * sizeof(float));
    if (count == 0)
        return true;
    const float gain = float(m_volume.load());
    std::vector<float> scratch(count);
    for (const std::shared_ptr<LMFFMedia> &media : audios()) {
        if (!media->isCurrentSynced())
            continue;
        // Cleared for each media, so that whatever one leaves unwritten adds nothing instead of
        // the previous media's samples.
        std::fill(scratch.begin(), scratch.end(), 0.0f);
        media->readSample(scratch.data(), nb_stream, frame);
        // Overlapping medias are summed and not limited here: 0.5 and 0.25 at a gain of 2 give
        // 1.5.
        for (size_t i = 0; i < count; ++i)
            samples[i] += scratch[i] * gain;
    }
    return true;
}

// Passes 0 for nb_stream, as playback does unless it is set to play one audio stream.
bool LMFFMovie::readSample(float *samples, size_t length, int frame)
{
    return readSample(samples, length, 0, frame);
}

// Gives out sound undecoded. No samples are counted on this path, so the packet's own time drives
// the clock.
std::shared_ptr<LMFFImage> LMFFMovie::readNextAudioPacket()
{
    updateCurrentMedias(false);
    const std::shared_ptr<LMFFMedia> media = currentAudioMedia();
    std::shared_ptr<LMFFImage> packet = media ? media->readNextAudioPacket() : nullptr;
    updateAudioPacketTime(packet);
    return packet;
}

void LMFFMovie::updateAudioPacketTime(const std::shared_ptr<LMFFImage> &packet)
{
    const int64_t now = currentTime();
    AVPacket *raw = packet ? packet->getPacket() : nullptr;
    if (!raw) {
        // Without this step the clock would stand still in a gap and no later media would become
        // current. Crossing a gap of 1 s takes 50 calls.
        update_current_time_to(now + 20000); // no packet: move on by 20 ms
        return;
    }
    int64_t stamp = raw->pts != AV_NOPTS_VALUE ? raw->pts : raw->dts;
    if (stamp == AV_NOPTS_VALUE) {
        qCWarning(lcCorvexa) << "error pkt time";
        stamp = 0;
    }
    const AVRational base = packet->time_base();
    // A stamp of 88,200 in a base of 1/44,100 becomes 2,000,000. A base without two positive terms
    // cannot be converted, so the stamp is then taken as microseconds.
    const int64_t local
        = base.num > 0 && base.den > 0 ? av_rescale_q(stamp, base, AV_TIME_BASE_Q) : stamp;
    const int64_t time = local + packet->get_pkt_offset_time();
    // A packet stamped earlier than the present clock does not set it back.
    update_current_time_to(std::max(time, now));
}

void LMFFMovie::decodeMoreAudioDataToAudioOutput()
{
    enqueue([](LMFFMovie &movie) { movie.decodeMoreAudioDataToAudioOutputHelper(); });
}

// Looks at the level again on the queue: several requests may be waiting, and once one block has
// brought the buffer to the mark the others have nothing to do.
void LMFFMovie::decodeMoreAudioDataToAudioOutputHelper()
{
    const std::shared_ptr<LMOutputAudioGraph> graph = audioOutputGraph();
    if (graph && graph->bufferFrames() < uint64_t(kRefillFrames))
        decodeAudioToAudioOutput();
}

bool LMFFMovie::decodeAudioToAudioOutput()
{
    // During an export playback takes nothing: reading here would move the clock and use up the
    // sound of the same medias.
    if (m_export_movie)
        return true;
    const std::shared_ptr<LMOutputAudioGraph> graph = audioOutputGraph();
    if (!graph)
        return true;
    // 4096 floats, two per frame, or 16,384 bytes on the stack.
    float block[kRefillFrames * kChannels] = {};
    readSample(block, std::size(block), onlyPlayOneAudioStream() ? 1 : 0, kRefillFrames);
    graph->streamWriteSample(0, LMAudioBufferList::single(block, sizeof(block)), kRefillFrames);
    return true;
}

// ---- frame decoding

void LMFFMovie::decodeFrame(int64_t time, const FrameAction &action)
{
    // The media is chosen at the clock, also when an explicit time is given.
    updateCurrentMedias(false);
    // Null in a gap between videos. The cached picture is then left as it was, and the action
    // below still runs and gets it.
    const std::shared_ptr<LMFFMedia> video = currentVideoMedia();
    const int64_t at = time == kCurrentTime ? currentTime() : time;
    const std::shared_ptr<LMMovieImage> frame = cached_movie_image();
    if (frame) {
        Platform::CIImage embedded;
        AVFrame *decoded = nullptr;
        if (video) {
            const int64_t local = at - video->movie_position();
            decoded = video->videoFrameAtTime(local);
            embedded = video->subtitleAtTime(local);
        }
        // The subtitles first: whether an export frame needs the pipeline depends on them.
        frame->setMediaSubtitleImage(embedded);
        const std::shared_ptr<LMFFMedia> text = subtitle();
        frame->setSubtitleCurrentString(
            text ? text->subtitleStringAtTime(at - text->movie_position()) : QString());
        std::pair<int64_t, int64_t> span;
        if (decoded) {
            span = video->videoFrameSpan(*decoded);
            // Moves the span from media time to movie time; one without a length is passed on as
            // it came.
            if (span.second > span.first)
                span = { span.first + video->movie_position(),
                    span.second + video->movie_position() };
        }
        // Stored even when nothing was decoded, as (0, 0), so the span of an earlier frame does
        // not linger.
        m_lastVideoFrameSpan.set(span);
        if (decoded) {
            if (m_export_movie)
                frame->cache_frame_image_for_export(LMFFImage::imageWithFrame(decoded));
            else
                frame->cache_frame_image_from_ffimage(LMFFImage::imageWithFrame(decoded));
        }
    }
    // Runs on the decode queue. The image is null only when there is no cached picture object or
    // that object gives none.
    if (action)
        action(frame ? frame->getReferencedMovieImage() : nullptr);
}

// Without waiting, the action comes later on the decode queue, and not at all if the movie has
// gone by then. Called from inside the queue, it runs at once either way.
void LMFFMovie::decodeImageAtTime(int64_t time, FrameAction action, bool waitUntilDone)
{
    decodeImage(guarded([time, action = std::move(action)](
                            LMFFMovie &movie) { movie.decodeFrame(time, action); }),
        waitUntilDone);
}

void LMFFMovie::decodeImageAtTime(int64_t time, FrameAction action)
{
    decodeImageAtTime(time, std::move(action), true);
}

void LMFFMovie::decodeCurrentImageWithAction(FrameAction action)
{
    // An export decodes from the same medias, so the request is dropped then and the action is not
    // called.
    if (m_export_movie)
        return;
    decodeImageAtTime(kCurrentTime, std::move(action), true);
}

// Waits for the packet; the action gets null when no video is current. Unlike
// readNextAudioPacket(), this leaves the clock alone.
void LMFFMovie::decodeImagePacketWithAction(PacketAction action)
{
    decodeImage(guarded([action = std::move(action)](LMFFMovie &movie) {
        movie.updateCurrentMedias(false);
        const std::shared_ptr<LMFFMedia> video = movie.currentVideoMedia();
        std::shared_ptr<LMFFImage> packet = video ? video->readNextVideoPacket() : nullptr;
        if (action)
            action(std::move(packet));
    }),
        true);
}

QImage LMFFMovie::thumbnailAtTime(int64_t time, const QSizeF &size)
{
    // Chosen by time, unlike frame decoding, which takes the media current at the clock.
    const std::shared_ptr<LMFFMedia> video = videoMediaAtTime(time);
    if (!video)
        return {};
    // Filled from the queue through a reference, which is sound only because the call below waits.
    std::shared_ptr<LMMovieImage> snapshot;
    decodeImage(guarded([&](LMFFMovie &movie) {
        const int64_t start = video->movie_position();
        // Both times are in the media's own time: first the one wanted, then where the clock
        // stands.
        video->thumbnailAtTime(time - start, movie.currentTime() - start, [&](AVFrame *decoded) {
            const std::shared_ptr<LMMovieImage> frame = movie.cached_movie_image();
            if (!frame || !decoded)
                return;
            // The frame goes into a separate image taken from the cached one, so the picture on
            // show is not replaced.
            snapshot = frame->referencedMovieImage();
            snapshot->cache_frame_image_to_new_rgb_data(LMFFImage::imageWithFrame(decoded));
        });
    }),
        true);
    if (!snapshot)
        return {};
    // A thumbnail shows the picture alone.
    snapshot->clearSubtitleCache();
    snapshot->setMediaSubtitleImage({});
    snapshot->setSubtitleCurrentString({});
    const Platform::CIImage edited = snapshot->currentEffectImage();
    if (edited.isNull())
        return {};
    // Keeps the proportions: a 1920 x 1080 picture in a box of 160 x 160 becomes 160 x 90.
    QRectF fitted = scaleRectIn(edited.extent(), QRectF(QPointF(0, 0), size));
    // toAlignedRect() rounds the edges outwards, so the position affects the size: a height of
    // 90.5 takes 91 rows from y 0, but 92 from y 34.75.
    fitted.moveTo(0, 0);
    const QRect integral = fitted.toAlignedRect();
    if (integral.isEmpty())
        return {};
    return edited.render(edited.extent(), integral.size());
}

QRectF LMFFMovie::scaleRectIn(const QRectF &source, const QRectF &box)
{
    // The common aspect fit (smallest divisor 0.01), not the frame pipeline's (0.001).
    return RectGeometry::scaleRectIn(source, box);
}

// ---- export switches

void LMFFMovie::setExportMovie(bool exportMovie)
{
    // Read by decodeFrame(), decodeCurrentImageWithAction() and decodeAudioToAudioOutput(), which
    // act differently during an export.
    m_export_movie = exportMovie;
    // Reaches only the medias in the list now; openMedias() does not pass the switch on to later
    // ones. The same goes for the switches below.
    for (const std::shared_ptr<LMFFMedia> &media : medias())
        media->setDisableCacheVideo(exportMovie);
}

void LMFFMovie::setSkipsLoopFilter(bool skip)
{
    for (const std::shared_ptr<LMFFMedia> &media : medias())
        if (media)
            media->setSkipsVideoLoopFilter(skip);
}

void LMFFMovie::setDisableVideo(bool disable)
{
    for (const std::shared_ptr<LMFFMedia> &media : medias())
        media->setDisableVideo(disable);
}

void LMFFMovie::setCopy_audio_stream(bool copy)
{
    for (const std::shared_ptr<LMFFMedia> &media : medias())
        media->setCopy_audio_stream(copy);
}

// Separate from the audio switch, so either kind can be set without the other.
void LMFFMovie::setCopy_video_stream(bool copy)
{
    for (const std::shared_ptr<LMFFMedia> &media : medias())
        media->setCopy_video_stream(copy);
}

// copyOverOwnMediasHere() does not set this on its copies, so a caller that needs it there sets it
// again.
void LMFFMovie::setForward_only_key(bool onlyKey)
{
    for (const std::shared_ptr<LMFFMedia> &media : medias())
        media->setForward_only_key(onlyKey);
}
