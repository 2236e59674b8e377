#include "core/LMHelper.h"

#include "core/CorvexaLog.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr double kReportIntervalSeconds = 5.0;

double wallSeconds()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace

void LMHelper::TimeProfile::run(const std::function<void()> &block)
{
    // The block's own duration comes from the steady clock so that a clock change while
    // it runs cannot make it negative; report intervals are wall time.
    const auto start = std::chrono::steady_clock::now();
    if (block)
        block();
    const double elapsed
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    double average = 0, rate = 0, interval = 0;
    int count = 0;
    {
        std::lock_guard lock(m_mutex);
        m_totalSeconds += elapsed;
        ++m_count;
        const double now = wallSeconds();
        interval = now - m_lastReportSeconds;
        if (interval <= kReportIntervalSeconds)
            return;
        count = m_count;
        average = m_totalSeconds / std::max(count, 1);
        rate = count / interval;
        m_totalSeconds = 0;
        m_count = 0;
        m_lastReportSeconds = now;
    }
    qCInfo(lcCorvexa, "%f %f %f %d", average, rate, interval, count);
}

void LMHelper::timeProfileBlock(const std::function<void()> &block)
{
    static TimeProfile profile;
    profile.run(block);
}
