#pragma once

// Joins the sound of a list of segments (each with its volume and fades) into one audio
// file. Runs on the caller's thread; cancel, progress and convertingTime may be used from
// any thread. The file reaches the path only when the conversion finished: a failed or
// cancelled one leaves whatever was there alone.

#include "LMFFTypes.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class LMSegmentMovie;
class PlayableMovie;

class LMMusicConverter
{
public:
    using SegmentList = std::vector<std::shared_ptr<LMSegmentMovie>>;

    LMMusicConverter();

    // The default output format with 192 kbit/s, 44,100 Hz stereo and the container's own
    // audio codec.
    static LMFFMovieFileOutputFormat defaultFormat();
    LMFFMovieFileOutputFormat movieFormat() const;
    void setMovieFormat(const LMFFMovieFileOutputFormat &format);

    // True when the file is at the path.
    bool convertAudios(const SegmentList &segments, const QString &path);
    // One segment over the movie from leftTrimTime to rightTrimTime with those fades
    // (seconds).
    bool startConverterMusic(std::shared_ptr<PlayableMovie> movie, float leftTrimTime,
        float rightTrimTime, float fadeInTime, float fadeOutTime, const QString &exportPath);

    // min(0.999, converting_time / max(total_time, 1)).
    double progress() const;
    // converting_time in seconds.
    double convertingTime() const;
    void cancel() { m_is_cancelled = true; }
    bool is_cancelled() const { return m_is_cancelled; }
    // Microseconds: the segments' summed duration, and the sound written so far.
    int64_t total_time() const { return m_total_time; }
    int64_t converting_time() const { return m_converting_time; }

private:
    std::atomic<bool> m_is_cancelled { false };
    std::atomic<int64_t> m_total_time { 0 };
    std::atomic<int64_t> m_converting_time { 0 };
    mutable std::mutex m_mutex; // guards the format
    LMFFMovieFileOutputFormat m_movieFormat;
};
