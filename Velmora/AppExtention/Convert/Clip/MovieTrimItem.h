#pragma once

#include <core/CodingBase.h>

#include <QString>

#include <atomic>
#include <cstdint>

// One kept range of a clip, in seconds on the clip's edit axis (which for a clip of the
// content tree starts at its section's start), with its fades.
class MovieTrimItem : public CodingBase
{
public:
    MovieTrimItem();
    ~MovieTrimItem() override;

    double start() const { return m_start; } // seconds
    void setStart(double seconds) { m_start = seconds; }
    double duration() const { return m_duration; } // seconds
    void setDuration(double seconds) { m_duration = seconds; }
    double fadeIn() const { return m_fadeIn; } // seconds
    void setFadeIn(double seconds) { m_fadeIn = seconds; }
    double fadeOut() const { return m_fadeOut; } // seconds
    void setFadeOut(double seconds) { m_fadeOut = seconds; }

    // Where the range begins on the joined timeline of all kept ranges; microseconds, not
    // archived (VCMovie::validTrimArray sets it).
    int64_t base() const { return m_base; }
    void setBase(int64_t time) { m_base = time; }
    // The source section's bounds when the range was made; microseconds, not archived.
    int64_t baseStartTime() const { return m_baseStartTime; }
    void setBaseStartTime(int64_t time) { m_baseStartTime = time; }
    int64_t baseStopTime() const { return m_baseStopTime; }
    void setBaseStopTime(int64_t time) { m_baseStopTime = time; }

    double stop() const { return start() + duration(); } // seconds
    // The edges in microseconds, truncated toward zero.
    int64_t startTime() const;
    int64_t stopTime() const;
    int64_t durationTime() const;

    // "%f %f" of start and duration.
    QString description() const override;

    const Platform::KeyValueTable &keyValueTable() const override;
    QStringList allCoderKeys() const override;
    // Refuses times outside 0 to 100 hours.
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    std::atomic<double> m_start { 0 };
    std::atomic<double> m_duration { 0 };
    std::atomic<double> m_fadeIn { 0 };
    std::atomic<double> m_fadeOut { 0 };
    std::atomic<int64_t> m_base { 0 };
    std::atomic<int64_t> m_baseStartTime { 0 };
    std::atomic<int64_t> m_baseStopTime { 0 };
};
