#pragma once

// What the project-model benches share: the "--runs N" argument, the timing of runs, and
// clips over no decoded movie, each with its source section.

#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace BenchProject {

inline constexpr int64_t second = 1'000'000;

// The N of "--runs N" among the arguments (at least 1); fallback without one.
inline int runsArgument(const QStringList &args, int fallback)
{
    int runs = fallback;
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }
    return runs;
}

// Prints the median and the slowest of runs of work, in milliseconds, against the goal of
// 20 ms.
inline void measure(const char *what, int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: runs %d  median %.3f ms  slowest %.3f ms  (goal <= 20 ms)\n", what, runs,
        times[times.size() / 2], times.back());
}

// A clip of seconds from start (microseconds) in its source, keeping that many ranges of
// it (none: the whole clip).
inline std::shared_ptr<MediaData> clip(int64_t start, double seconds, int ranges = 0)
{
    auto section = std::make_shared<MediaSectionItem>();
    section->setStartTimeInMedia(start);
    section->setEndTimeInMedia(start + int64_t(seconds * second));
    auto movie = std::make_shared<VCMovie>();
    movie->setTrimStart(section->startTimeInMedia());
    movie->setTrimStop(section->endTimeInMedia());
    VCMovie::TrimList kept;
    for (int i = 0; i < ranges; ++i) {
        auto range = std::make_shared<MovieTrimItem>();
        range->setStart(double(start) / second + i * seconds / ranges);
        range->setDuration(seconds / ranges / 2);
        kept.push_back(range);
    }
    movie->setTrimArray(kept);
    auto media = std::make_shared<MediaData>();
    media->setSectionItem(section);
    media->setVcmovie(movie);
    return media;
}

} // namespace BenchProject
