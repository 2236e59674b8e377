#pragma once

// Timing shared by the benchmarks: the median of many runs, so that other work on the
// machine moves the figures little, and the thread count of the image layer.

#include <QByteArray>
#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace FrameTiming {

// Milliseconds of the median run of at least minRuns runs taking budgetMs together, after
// one run to warm up.
inline double msPerFrame(const std::function<void()> &run, int budgetMs = 600, int minRuns = 9)
{
    run();
    std::vector<double> times;
    QElapsedTimer total;
    total.start();
    while (int(times.size()) < minRuns || total.elapsed() < budgetMs) {
        QElapsedTimer one;
        one.start();
        run();
        times.push_back(double(one.nsecsElapsed()) / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// "--threads N" among the arguments sets how many threads the image layer uses (the
// worker pool reads it on first use); one unless given. Call before any image work.
// Returns the count.
inline int useThreadsFromArguments(int argc, char **argv)
{
    QByteArray threads = "1";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--threads") == 0)
            threads = argv[i + 1];
    if (threads.toInt() < 1)
        threads = "1";
    qputenv("VELMORA_IMAGE_THREADS", threads);
    return threads.toInt();
}

// The text after "--only" among the arguments: the rows to run are those whose label
// holds it; empty (every row) unless given.
inline QByteArray onlyFromArguments(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--only") == 0)
            return argv[i + 1];
    return {};
}

} // namespace FrameTiming
