#pragma once

// What the audio and subtitle converters share: the cancel flag and the two times their
// progress is made of. The conversion runs on one thread; these may be read, and cancel
// sent, from any other.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class LMSegmentMovie;

class LMConversionProgress
{
public:
    using SegmentList = std::vector<std::shared_ptr<LMSegmentMovie>>;

    // min(0.999, converting_time / max(total_time, 1)).
    double progress() const;
    double convertingTime() const; // seconds
    void cancel() { m_is_cancelled = true; }
    bool is_cancelled() const { return m_is_cancelled; }
    // Microseconds: the summed duration of the segments being converted, and how much of
    // it is done.
    int64_t total_time() const { return m_total_time; }
    int64_t converting_time() const { return m_converting_time; }

protected:
    // A conversion starts: the total is the segments' summed duration, nothing is done and
    // no cancel is pending. Answers the total.
    int64_t beginConversion(const SegmentList &segments);
    void setConverting_time(int64_t time) { m_converting_time = time; }

private:
    std::atomic<bool> m_is_cancelled { false };
    std::atomic<int64_t> m_total_time { 0 };
    std::atomic<int64_t> m_converting_time { 0 };
};
