#include "AppExtention/Convert/Clip/VCMovie.h"

#include "AppExtention/Convert/Clip/MovieTrimItem.h"

#include <archive/KeyValueTable.h>
#include <core/LMFFTypes.h>
#include <source/LMMediaSource.h>
#include <timeline/LMFFMovie.h>

#include <algorithm>
#include <set>

VCMovie::VCMovie() = default;

VCMovie::~VCMovie() = default;

std::shared_ptr<VCMovie> VCMovie::movieWithSource(const std::shared_ptr<LMMediaSource> &source)
{
    auto clip = LMSegmentMovie::movieWithSource<VCMovie>(source);
    if (clip && source && source->isDVD()) {
        if (auto movie = std::dynamic_pointer_cast<LMFFMovie>(clip->movie())) {
            movie->setSelectAudioStreams(std::set<int> { 0 });
            movie->setSelectSubtitleStreams(std::set<int>());
        }
    }
    return clip;
}

std::shared_ptr<VCMovie> VCMovie::movieWithPath(const QString &path)
{
    return movieWithSource(LMMediaSource::mediaWithPath(path));
}

std::shared_ptr<VCMovie> VCMovie::movieWithEmptyFFMovie()
{
    auto movie = LMFFMovie::create();
    movie->openMedias({});
    auto clip = std::make_shared<VCMovie>();
    clip->setMovie(movie);
    clip->setTrimStart(0);
    clip->setTrimStop(int64_t(360000) * lm_default_time_base());
    return clip;
}

VCMovie::MovieList VCMovie::moviesFromTrimMovies(const MovieList &clips)
{
    MovieList pieces;
    for (const auto &clip : clips) {
        if (!clip)
            continue;
        const MovieList own = clip->validVCMovies();
        pieces.insert(pieces.end(), own.begin(), own.end());
    }
    return pieces;
}

int64_t VCMovie::trimArrayDuration() const
{
    const TrimList ranges = validTrimArray();
    return ranges.back()->base() + ranges.back()->durationTime();
}

bool VCMovie::hasAudio() const
{
    const auto m = movie();
    return m && m->hasAudio();
}

bool VCMovie::hasVideo() const
{
    const auto m = movie();
    return m && m->hasVideo();
}

QSizeF VCMovie::videoOutputSize() const
{
    const auto m = movie();
    return m ? m->outputVideoSize() : QSizeF();
}

void VCMovie::setVideoOutputSize(const QSizeF &size)
{
    if (const auto m = movie()) {
        m->setOutputVideoSize(size);
        m->setWatermark({});
    }
}

VCMovie::TrimList VCMovie::trimArray() const
{
    std::lock_guard lock(m_mutex);
    return m_trimArray;
}

void VCMovie::setTrimArray(TrimList ranges)
{
    ranges.erase(std::remove(ranges.begin(), ranges.end(), nullptr), ranges.end());
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_trimArray, ranges);
    }
}

VCMovie::TrimList VCMovie::validTrimArray() const
{
    TrimList ranges = trimArray();
    int64_t base = 0;
    for (const auto &range : ranges) {
        range->setBase(base);
        base += range->durationTime();
    }
    if (ranges.empty()) {
        auto whole = std::make_shared<MovieTrimItem>();
        const double tb = lm_default_time_base();
        whole->setFadeIn(double(fadeIn()) / tb);
        whole->setFadeOut(double(fadeOut()) / tb);
        whole->setStart(double(trimStart()) / tb);
        whole->setDuration(std::max(double(trimStop()) / tb - whole->start(), 0.0));
        ranges.push_back(std::move(whole));
    }
    return ranges;
}

VCMovie::MovieList VCMovie::validVCMovies() const
{
    MovieList pieces;
    const auto m = movie();
    const QImage picture = thumbnail();
    const double tb = lm_default_time_base();
    for (const auto &range : validTrimArray()) {
        auto piece = std::make_shared<VCMovie>();
        piece->setMovie(m);
        piece->setThumbnail(picture);
        piece->setTrimStart(range->startTime());
        piece->setTrimStop(range->stopTime());
        piece->setFadeIn(int64_t(range->fadeIn() * tb));
        piece->setFadeOut(int64_t(range->fadeOut() * tb));
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

QImage VCMovie::thumbnail() const
{
    std::lock_guard lock(m_mutex);
    return m_thumbnail;
}

void VCMovie::setThumbnail(const QImage &image)
{
    std::lock_guard lock(m_mutex);
    m_thumbnail = image;
}

const Platform::KeyValueTable &VCMovie::keyValueTable() const
{
    using V = VCMovie;
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&LMSegmentMovie::keyValueTable())
              .property<V>(QStringLiteral("trimStart"), &V::trimStart, &V::setTrimStart)
              .property<V>(QStringLiteral("trimStop"), &V::trimStop, &V::setTrimStop)
              .property<V>(QStringLiteral("trimArray"), &V::trimArray, &V::setTrimArray);
    return table;
}
