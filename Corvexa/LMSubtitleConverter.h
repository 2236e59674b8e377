#pragma once

// Copies the text subtitles of a segment into a subtitle file whose kind follows the
// path's extension (SubRip, ASS, SSA written as ASS, otherwise MP4 timed text), with the
// times made relative to the segment's start. Runs on the caller's thread; cancel,
// progress and convertingTime may be used from any thread. The file reaches the path only
// when the conversion finished: a failed or cancelled one leaves whatever was there alone.

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class LMSegmentMovie;

class LMSubtitleConverter
{
public:
    using SegmentList = std::vector<std::shared_ptr<LMSegmentMovie>>;

    // Writes the events of the first segment's subtitles (the subtitle stream of the last
    // media of its movie) between its start and stop; true when the file is at the path.
    bool convertSubtitles(const SegmentList &segments, const QString &path);

    // The encoder for a path: an AVCodecID.
    static int subtitleCodecForPath(const QString &path);

    // min(0.999, converting_time / max(total_time, 1)).
    double progress() const;
    double convertingTime() const; // seconds
    void cancel() { m_is_cancelled = true; }
    bool is_cancelled() const { return m_is_cancelled; }
    // Microseconds: the segments' summed duration, and how far into it the events written
    // reach.
    int64_t total_time() const { return m_total_time; }
    int64_t converting_time() const { return m_converting_time; }

private:
    std::atomic<bool> m_is_cancelled { false };
    std::atomic<int64_t> m_total_time { 0 };
    std::atomic<int64_t> m_converting_time { 0 };
};
