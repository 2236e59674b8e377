#pragma once

#include <timeline/LMSegmentMovie.h>

#include <QImage>
#include <QSizeF>

#include <memory>
#include <mutex>
#include <vector>

class LMMediaSource;
class MovieTrimItem;

// The application's clip: a segment [trimStart, trimStop] of a movie (the base's start and
// stop, microseconds of movie time) with the clip's kept ranges (trimArray, seconds on the
// clip's edit axis) and its thumbnail. Every player, the converter and the authoring code
// take it as a segment. It is never archived: its owner saves selected properties by key
// ("trimStart", "trimStop", "fadeIn", "fadeOut", "trimArray") and rebuilds the clip on load.
//
// Threads: the scalar fields are the base's atomics; the ranges and the thumbnail sit
// under a mutex of their own.
class VCMovie : public LMSegmentMovie
{
public:
    using TrimList = std::vector<std::shared_ptr<MovieTrimItem>>;
    using MovieList = std::vector<std::shared_ptr<VCMovie>>;

    VCMovie();
    ~VCMovie() override;

    // The segment movie over the source (null where the base refuses it); a DVD title
    // source then decodes its first audio stream only and no subtitle stream.
    static std::shared_ptr<VCMovie> movieWithSource(const std::shared_ptr<LMMediaSource> &source);
    static std::shared_ptr<VCMovie> movieWithPath(const QString &path);
    // A silent placeholder: an empty movie, trimStart 0, trimStop 100 hours.
    static std::shared_ptr<VCMovie> movieWithEmptyFFMovie();
    // The validVCMovies of each clip, in order.
    static MovieList moviesFromTrimMovies(const MovieList &clips);

    std::shared_ptr<PlayableMovie> movie() const { return ffmovie(); }
    void setMovie(std::shared_ptr<PlayableMovie> movie) { updateFFMovie(std::move(movie)); }

    int64_t trimStart() const { return start(); } // microseconds
    void setTrimStart(int64_t time) { setStart(time); }
    int64_t trimStop() const { return stop(); } // microseconds
    void setTrimStop(int64_t time) { setStop(time); }
    // trimStop - trimStart, not clamped.
    int64_t trimDuration() const { return trimStop() - trimStart(); }
    int64_t timeToMediaTime(int64_t time) const { return time + trimStart(); }
    // The length of all kept ranges together, microseconds.
    int64_t trimArrayDuration() const;

    bool hasAudio() const;
    bool hasVideo() const;
    QSizeF videoOutputSize() const;
    void setVideoOutputSize(const QSizeF &size);

    // The kept ranges; empty keeps the whole clip.
    TrimList trimArray() const;
    void setTrimArray(TrimList ranges);
    // The ranges (the clip's own objects) with their base set; without ranges, one new
    // range over trimStart..trimStop in movie time. Never empty.
    TrimList validTrimArray() const;
    // One new clip per kept range, sharing this clip's movie and thumbnail.
    MovieList validVCMovies() const;

    QImage thumbnail() const;
    void setThumbnail(const QImage &image);
    void setThumbnailNSImage(const QImage &image) { setThumbnail(image); }

    const Platform::KeyValueTable &keyValueTable() const override;

private:
    mutable std::mutex m_mutex; // guards the two below
    TrimList m_trimArray;
    QImage m_thumbnail;
};
