#pragma once

#include "timeline/LMSegmentMovieFade.h"
#include "timeline/PlayableSegment.h"

#include <archive/Object.h>
#include <threads/Guarded.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class LMFFMedia;
class LMFFMovie;
class LMMediaSource;
class PlayableMovie;

// A span [start, stop) of a movie with an audio fade-in at start, a fade-out ending at stop
// and further volume ramps: what players play and the converters read. The application's
// clip derives from it; the factories are templates on the class made, so a subclass gets
// objects of its own class (movieWithPath<VCMovie>(path)).
//
// Times are movie time, microseconds.
//
// Threads: built on one thread and read from the main thread and a converter's thread, so
// the scalar fields are atomics and the movie and the ramp list are Platform::Guarded.
class LMSegmentMovie : public Platform::Object, public PlayableSegment
{
public:
    using FadeList = std::vector<LMSegmentMovieFade>;
    using MediaList = std::vector<std::shared_ptr<LMFFMedia>>;

    LMSegmentMovie() = default;
    ~LMSegmentMovie() override;
    LMSegmentMovie(const LMSegmentMovie &) = delete;
    LMSegmentMovie &operator=(const LMSegmentMovie &) = delete;

    // The movie of a file (see movieWithSource); null when it gives none.
    template <class T = LMSegmentMovie> static std::shared_ptr<T> movieWithPath(const QString &path)
    {
        return movieWithSource<T>(sourceWithPath(path));
    }
    // Null for a ".vob" path (logs "ignore vob"), for protected content (logs "ignore drm")
    // and when the source gives neither audio nor video; a DVD source's segment gets its
    // DVD output size (updateDVDVideoSize).
    template <class T = LMSegmentMovie>
    static std::shared_ptr<T> movieWithSource(const std::shared_ptr<LMMediaSource> &source)
    {
        auto segment = movieWithFFmovie<T>(movieForSource(source));
        if (segment)
            segment->updateDVDVideoSize();
        return segment;
    }
    // A new movie opened on the medias, its rotation taken from the file (a quarter turn
    // swaps the output size); null when it has neither audio nor video.
    template <class T = LMSegmentMovie>
    static std::shared_ptr<T> movieWithMedias(const MediaList &medias)
    {
        return movieWithFFmovie<T>(movieForMedias(medias));
    }
    // A segment over the whole movie; null for a null movie.
    template <class T = LMSegmentMovie>
    static std::shared_ptr<T> movieWithFFmovie(std::shared_ptr<PlayableMovie> movie)
    {
        if (!movie)
            return {};
        auto segment = std::make_shared<T>();
        segment->wrap(std::move(movie));
        return segment;
    }

    // PlayableSegment
    std::shared_ptr<PlayableMovie> ffmovie() const override;
    int64_t start() const override { return m_start; }
    int64_t stop() const override { return m_stop; }
    // stop - start, 0 when negative.
    int64_t duration() const override;
    int64_t fadeIn() const override { return m_fadeIn; }
    int64_t fadeOut() const override { return m_fadeOut; }
    int player_id() const override { return m_player_id; }
    void setPlayer_id(int playerId) override { m_player_id = playerId; }
    // The product of every effective ramp's gain at time, from 1.0.
    float audioVolumeAtTime(int64_t time) const override;

    void setStart(int64_t time) { m_start = time; }
    void setStop(int64_t time) { m_stop = time; }
    void setFadeIn(int64_t length) { m_fadeIn = length; }
    void setFadeOut(int64_t length) { m_fadeOut = length; }
    FadeList audioFades() const;
    void setAudioFades(FadeList fades);

    // The movie as stored (shared with ffmovie()).
    std::shared_ptr<PlayableMovie> ff_movie() const { return ffmovie(); }
    // Replaces the movie; start, stop and the fades stay.
    void updateFFMovie(std::shared_ptr<PlayableMovie> movie);

    // 2 for a file; for a DVD title 4 when its title set is 4:3, else 3.
    virtual int defaultZoomType() const;
    // A DVD title's movie gets the default zoom and 640x480 (zoom 4) or 852x480.
    void updateDVDVideoSize();

    // The fade-in ramp, the fade-out ramp (both shrunk alike when together longer than the
    // segment), then audioFades; a new list on every call.
    FadeList getEffectedFades() const;
    // Multiplies size / 4 floats by the gain at time, unless it is within 0.01 of 1 or not
    // a finite number.
    void processAudio(float *buffer, int size, int64_t time) const;

    // Keys "start", "stop", "fadeIn", "fadeOut", "player_id".
    const Platform::KeyValueTable &keyValueTable() const override;

protected:
    // Sets the movie, start 0 and stop its duration.
    void wrap(std::shared_ptr<PlayableMovie> movie);

private:
    static std::shared_ptr<LMMediaSource> sourceWithPath(const QString &path);
    static std::shared_ptr<LMFFMovie> movieForSource(const std::shared_ptr<LMMediaSource> &source);
    static std::shared_ptr<LMFFMovie> movieForMedias(const MediaList &medias);
    // The source of the movie's last video media, when the movie is an LMFFMovie.
    std::shared_ptr<LMMediaSource> lastVideoSource() const;

    std::atomic<int> m_player_id { 0 };
    std::atomic<int64_t> m_start { 0 }; // microseconds
    std::atomic<int64_t> m_stop { 0 }; // microseconds
    std::atomic<int64_t> m_fadeIn { 0 }; // microseconds
    std::atomic<int64_t> m_fadeOut { 0 }; // microseconds

    Platform::Guarded<FadeList> m_audioFades;
    Platform::Guarded<std::shared_ptr<PlayableMovie>> m_ff_movie;
};
