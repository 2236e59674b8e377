/*
 * Reduces a movie's sound to a row of peak values, a set number per second. The overloads lead
 * into one another: the path is opened as a movie, the whole movie becomes a range, and the last
 * one scans that range. The scan keeps a running peak, which is appended and cleared at the end of
 * each window; the number of values already in the result tells where the next window ends. The
 * cancel flag is looked at between blocks.
 */
#include "convert/LMSamplePointTask.h"

#include "core/CorvexaLog.h"
#include "core/LMFFTypes.h"
#include "source/LMMediaSource.h"
#include "timeline/LMFFMovie.h"
#include "timeline/LMMovieExportScope.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

std::optional<QByteArray> LMSamplePointTask::samplePointsFromPath(
    const QString &path, const QList<int> &medias)
{
    const std::shared_ptr<LMFFMovie> movie = LMFFMovie::create();
    const std::shared_ptr<LMMediaSource> source = LMMediaSource::mediaWithPath(path);
    LMMediaSource::IndexSet streams;
    if (!medias.isEmpty())
        streams = std::set<int>(medias.begin(), medias.end());
    movie->openMedias(source->createMediasWithStreams(streams));
    return samplePointsFromMovie(movie);
}

std::optional<QByteArray> LMSamplePointTask::samplePointsFromMovie(
    const std::shared_ptr<LMFFMovie> &movie)
{
    return samplePointsFromMovie(movie, 0, movie ? movie->duration() : 0);
}

std::optional<QByteArray> LMSamplePointTask::samplePointsFromMovie(
    const std::shared_ptr<LMFFMovie> &movie, int64_t start, int64_t duration)
{
    if (!movie || movie->audios().empty() || duration > maxDuration)
        return std::nullopt;
    if (m_sample_point_per_second < 1) {
        qCWarning(lcCorvexa) << "waveform points per second must be at least 1, not"
                             << m_sample_point_per_second;
        return std::nullopt;
    }
    const LMFFAudioFormat format = LMFFMovie::defaultOutputFormat();
    const double rate = format.sample_rate;
    // 2.5 seconds at 44,100 Hz give 110,250 frames. Less than one frame gives 0, which skips the
    // loop and answers an empty result instead of none.
    const int64_t total = int64_t(std::trunc(rate * lm_ff_time_to_double(duration)));

    // The movie stays in export mode for the caller.
    LMMovieExportScope exporting(movie, start, LMMovieExportScope::Setup::soundOnly());
    exporting.keepExporting();

    const int channels = std::max(1, lm_get_channel_layout_nb_channels(format.channel_layout));
    std::vector<float> block(size_t(channels) * blockFrames);
    // readSample hands out stereo frames; the buffer is at least that large.
    block.resize(std::max(block.size(), PlayableMovie::requiredSampleLength(0, blockFrames)));
    QByteArray result;
    float peak = 0.0f;
    if (total >= 1) {
        int64_t read = 0;
        // Ranges under 44,100 frames are still measured against 44,100, so their progress ends
        // below 1: 22,050 frames take 22 blocks and stop near 0.51.
        const double denominator = std::max(44100.0, double(total));
        while (!is_cancelled.load()) {
            // A failed read ends the scan without failing the task: the peaks found so far are
            // still returned.
            if (!movie->readSample(block.data(), block.size(), 0, blockFrames))
                break;
            const double window = rate / m_sample_point_per_second;
            for (int i = 0; i < blockFrames; ++i) {
                const int64_t frame = read + i;
                for (int c = 0; c < 2; ++c) {
                    // Samples are interleaved in pairs: frame 3 lies at indexes 6 and 7.
                    const float value = std::fabs(block[size_t(i) * 2 + c]);
                    if (value > peak) // NaN compares false
                        peak = value;
                }
                const int64_t count = result.size() / qsizetype(sizeof(float));
                // The boundary is computed from the count, not by adding up windows, so a
                // fractional window does not drift. At 44,100 Hz and 100 points a window is 441
                // frames: the first value is appended at frame 441, the second at 882.
                if (frame == int64_t(std::trunc((count + 1) * window))) {
                    result.append(reinterpret_cast<const char *>(&peak), sizeof peak);
                    peak = 0.0f;
                }
            }
            read += blockFrames;
            // The last block may run past the end; the fraction stays at most 1.
            task_progress.store(std::min(1.0, double(read) / denominator));
            if (read >= total)
                break;
        }
    }
    // Peaks gathered before a cancel are dropped, so a caller does not take a partial waveform for
    // a whole one.
    if (is_cancelled.load())
        return std::nullopt;
    return result;
}
