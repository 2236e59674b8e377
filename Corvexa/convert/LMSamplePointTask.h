#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class LMFFMovie;

// The peaks of a media file's sound for drawing a waveform, computed in this process by
// reading the audio through a movie in export mode. The result is one 32-bit float in the
// machine's byte order per window of 44,100 / sample_point_per_second frames: the largest
// absolute sample of both channels in it. Frames after the last full window are not
// reported; reading runs in blocks of 1024 frames, so the last values may look up to 1023
// frames past the requested duration.
//
// Threads: the extraction blocks the calling thread; cancel and progress may be called from
// any other thread. A cancelled run answers null after the block it is reading.
class LMSamplePointTask
{
public:
    static constexpr int64_t maxDuration = 36000LL * 1000000; // microseconds (10 hours)
    static constexpr int blockFrames = 1024;

    LMSamplePointTask() = default;

    // Opens the file's medias (only the audio streams numbered in medias when it is not
    // empty) in a new movie and reads all of it. None when there is no sound.
    std::optional<QByteArray> samplePointsFromPath(const QString &path, const QList<int> &medias);
    std::optional<QByteArray> samplePointsFromMovie(const std::shared_ptr<LMFFMovie> &movie);
    // start and duration in microseconds. Leaves the movie in export mode without video.
    // None without audio, for a duration above maxDuration, for fewer than one point per
    // second, and when cancelled; empty for a duration under one frame.
    std::optional<QByteArray> samplePointsFromMovie(
        const std::shared_ptr<LMFFMovie> &movie, int64_t start, int64_t duration);

    double progress() const { return task_progress.load(); } // 0 to 1
    void cancel() { is_cancelled.store(true); }

    int sample_point_per_second() const { return m_sample_point_per_second; }
    void setSample_point_per_second(int value) { m_sample_point_per_second = value; }

private:
    std::atomic<bool> is_cancelled { false };
    int m_sample_point_per_second = 100;
    std::atomic<double> task_progress { 0.0 };
};
