#pragma once

#include <archive/Object.h>
#include <archive/Value.h>
#include <threads/Guarded.h>

#include <QString>

#include <atomic>

// A slideshow's template choice and timing. Durations are seconds.
class SlideshowItem : public Platform::Object
{
public:
    SlideshowItem();
    ~SlideshowItem() override;

    // Takes the template's "QuartzName", "QuartzIndex", "NormalDuration", "MaxDuration",
    // "FirstRatio" and "LastRatio" (a missing number gives 0); dDuration stays.
    void mergeFromDic(const Platform::ValueMap &information);

    QString strSlideshowName() const { return m_slideshowName.get(); }
    void setStrSlideshowName(const QString &name) { m_slideshowName.set(name); }
    QString strValidIndexsName() const { return m_validIndexsName.get(); }
    void setStrValidIndexsName(const QString &name) { m_validIndexsName.set(name); }
    double dBestDuration() const { return m_bestDuration; }
    void setDBestDuration(double v) { m_bestDuration = v; }
    double dMaxDuration() const { return m_maxDuration; }
    void setDMaxDuration(double v) { m_maxDuration = v; }
    double dFirstRatio() const { return m_firstRatio; }
    void setDFirstRatio(double v) { m_firstRatio = v; }
    double dLastRatio() const { return m_lastRatio; }
    void setDLastRatio(double v) { m_lastRatio = v; }
    double dDuration() const { return m_duration; }
    void setDDuration(double v) { m_duration = v; }

    // Keys "SI_SlideshowName", "SI_ValidIndexsName", "SI_BestDuration", "SI_MaxDuration",
    // "SI_FirstRatio", "SI_LastRatio", "SI_Duration"; missing keys decode as empty strings and 0.
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    Platform::Guarded<QString> m_slideshowName;
    Platform::Guarded<QString> m_validIndexsName;
    std::atomic<double> m_bestDuration { 5.0 };
    std::atomic<double> m_maxDuration { 20.0 };
    std::atomic<double> m_firstRatio { 1.0 };
    std::atomic<double> m_lastRatio { 1.0 };
    std::atomic<double> m_duration { 5.0 };
};
