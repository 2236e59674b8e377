#pragma once

#include <functional>
#include <mutex>

class LMHelper
{
public:
    // Runs the block and adds its wall time to this class's process-wide statistics. The
    // first call, and afterwards any call more than five seconds after the last report, logs
    // "<average seconds per call> <calls per second> <interval seconds> <calls>" and starts
    // a new interval.
    static void timeProfileBlock(const std::function<void()> &block);

    // The statistics behind timeProfileBlock; each class that offers the call keeps its own.
    // Safe to use from several threads at once.
    class TimeProfile
    {
    public:
        void run(const std::function<void()> &block);

    private:
        std::mutex m_mutex;
        double m_totalSeconds = 0;
        int m_count = 0;
        // Wall-clock seconds since the epoch; 0 makes the first call report.
        double m_lastReportSeconds = 0;
    };

    LMHelper() = delete;
};
