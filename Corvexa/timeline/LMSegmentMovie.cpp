/*
 * Builds a segment from a path, a source or a list of medias, and works out how loud its sound is
 * at a given moment. A path becomes a source, the source is vetted and opened as a movie, and wrap
 * spans the segment over that movie's full length. For sound, getEffectedFades merges the fade
 * lengths and the stored ramps into one list, audioVolumeAtTime multiplies their gains, and
 * processAudio scales a buffer by the result. DVD sources also get a zoom type and an output size.
 */
#include "timeline/LMSegmentMovie.h"

#include "core/CorvexaLog.h"
#include "image/LMZoomType.h"
#include "source/LMFFMedia.h"
#include "source/LMMediaSource.h"
#include "timeline/LMFFMovie.h"

#include <archive/KeyValueTable.h>

#include <QFileInfo>

#include <cmath>

LMSegmentMovie::~LMSegmentMovie() = default;

const Platform::KeyValueTable &LMSegmentMovie::keyValueTable() const
{
    using S = LMSegmentMovie;
    // Built once, on the first call, and shared by all segments; the captured object serves only
    // to reach the base class's table.
    static const Platform::KeyValueTable table = [this] {
        Platform::KeyValueTable t(&Platform::Object::keyValueTable());
        t.property<S>("start", &S::start, &S::setStart)
            .property<S>("stop", &S::stop, &S::setStop)
            .property<S>("fadeIn", &S::fadeIn, &S::setFadeIn)
            .property<S>("fadeOut", &S::fadeOut, &S::setFadeOut)
            .property<S>("player_id", &S::player_id, &S::setPlayer_id);
        return t;
    }();
    return table;
}

std::shared_ptr<LMMediaSource> LMSegmentMovie::sourceWithPath(const QString &path)
{
    LMFFMovie::initialize();
    return LMMediaSource::mediaWithPath(path);
}

std::shared_ptr<LMFFMovie> LMSegmentMovie::movieForSource(
    const std::shared_ptr<LMMediaSource> &source)
{
    if (!source)
        return {};
    // The suffix is lowercased first, so "VOB" is refused as well, before createMedias is called.
    if (QFileInfo(source->path()).suffix().toLower() == u"vob") {
        qCInfo(lcCorvexa) << "ignore vob" << source->path();
        return {};
    }
    const MediaList medias = source->createMedias();
    // createMedias has opened the source; a protected file is refused before a movie (and
    // its audio output) is made for it.
    if (source->isDRM()) {
        qCInfo(lcCorvexa) << "ignore drm" << source->path();
        return {};
    }
    return movieForMedias(medias);
}

std::shared_ptr<LMFFMovie> LMSegmentMovie::movieForMedias(const MediaList &medias)
{
    auto movie = LMFFMovie::create();
    movie->openMedias(medias);
    if (!movie->hasAudio() && !movie->hasVideo())
        return {};
    const int rotate = movie->default_movie_rotate();
    movie->setRotate(float(rotate));
    // An odd number of quarter turns swaps width and height: 90 gives 1 and 270 gives 3, while 180
    // gives 2 and keeps the size. A negative odd turn leaves remainder -1, hence the test against
    // 0 rather than 1.
    if ((rotate / 90) % 2 != 0) {
        const QSizeF size = movie->outputVideoSize();
        movie->setOutputVideoSize(QSizeF(size.height(), size.width()));
    }
    return movie;
}

void LMSegmentMovie::wrap(std::shared_ptr<PlayableMovie> movie)
{
    // Read before the move on the next line, which leaves the parameter null.
    const int64_t duration = movie ? movie->duration() : 0;
    m_ff_movie.set(std::move(movie));
    m_start = 0;
    m_stop = duration;
}

std::shared_ptr<PlayableMovie> LMSegmentMovie::ffmovie() const
{
    return m_ff_movie.get();
}

void LMSegmentMovie::updateFFMovie(std::shared_ptr<PlayableMovie> movie)
{
    m_ff_movie.set(std::move(movie));
}

int64_t LMSegmentMovie::duration() const
{
    const int64_t length = m_stop - m_start;
    return length < 0 ? 0 : length;
}

LMSegmentMovie::FadeList LMSegmentMovie::audioFades() const
{
    return m_audioFades.get();
}

void LMSegmentMovie::setAudioFades(FadeList fades)
{
    m_audioFades.set(std::move(fades));
}

std::shared_ptr<LMMediaSource> LMSegmentMovie::lastVideoSource() const
{
    // Any other kind of PlayableMovie ends here with null, so the DVD zoom and size are skipped
    // for it.
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(ffmovie());
    if (!movie)
        return {};
    const auto videos = movie->videos();
    return videos.empty() ? nullptr : videos.back()->source();
}

int LMSegmentMovie::defaultZoomType() const
{
    const auto source = lastVideoSource();
    if (!source || !source->isDVD())
        return LMZoomType::AspectFit;
    const QString aspect = source->dvdDisplayAspectRatio();
    return aspect == u"4:3" ? LMZoomType::Fit4x3 : LMZoomType::Fit16x9;
}

void LMSegmentMovie::updateDVDVideoSize()
{
    const auto source = lastVideoSource();
    if (!source || !source->isDVD())
        return;
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(ffmovie());
    movie->setZoomType(defaultZoomType());
    movie->setOutputVideoSize(
        movie->zoomType() == LMZoomType::Fit4x3 ? QSizeF(640, 480) : QSizeF(852, 480));
}

LMSegmentMovie::FadeList LMSegmentMovie::getEffectedFades() const
{
    const int64_t start = m_start, stop = m_stop;
    const int64_t fadeIn = m_fadeIn, fadeOut = m_fadeOut;
    const int64_t total = fadeIn + fadeOut;
    // For example, a 2 s segment with a 3 s fade-in and a 1 s fade-out gives x = 0.5: the fades
    // become 1.5 s and 0.5 s and meet without overlapping.
    const int64_t length = duration();
    // Fades longer together than the segment are shrunk by the same factor.
    const double x = total > 0 && length < total ? double(length) / double(total) : 1.0;

    FadeList fades;
    if (fadeIn > 0)
        fades.emplace_back(
            start, int64_t(std::trunc(double(start) + double(fadeIn) * x)), 0.0, 1.0);
    if (fadeOut > 0)
        fades.emplace_back(int64_t(std::trunc(double(stop) - double(fadeOut) * x)), stop, 1.0, 0.0);
    // These ramps keep their own times; the shrinking above does not touch them.
    const FadeList further = audioFades();
    fades.insert(fades.end(), further.begin(), further.end());
    return fades;
}

float LMSegmentMovie::audioVolumeAtTime(int64_t time) const
{
    float gain = 1.0f;
    // Overlapping ramps compound: two at 0.5 give 0.25. With no ramps the gain stays 1.
    for (const LMSegmentMovieFade &fade : getEffectedFades())
        gain *= fade.audioVolumeAtTime(time);
    return gain;
}

void LMSegmentMovie::processAudio(float *buffer, int size, int64_t time) const
{
    // One gain serves the whole block, so a fade advances in steps of one block.
    const float gain = audioVolumeAtTime(time);
    // A gain that is not a finite number would leave no sample in the block a number.
    if (!buffer || !std::isfinite(gain) || std::abs(gain - 1.0) <= 0.01)
        return;
    // The size is in bytes, four to a float; 10 bytes scale two samples and leave the last two
    // bytes untouched.
    const int count = size / 4;
    for (int i = 0; i < count; ++i)
        buffer[i] *= gain;
}
