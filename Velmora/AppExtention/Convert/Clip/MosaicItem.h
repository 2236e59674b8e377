#pragma once

#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QRectF>

#include <atomic>
#include <cstdint>
#include <memory>

// One timed blur region of a clip. Mode 0 keeps the region sharp and blurs the rest of
// the picture; any other mode blurs the region. Each mode keeps a rectangle of its own,
// in pixels of the oriented picture (after rotation and flips); mosaicRect is the current
// mode's. The region applies while startTime <= movie time < endTime (microseconds).
//
// Archived as "mosaicMode", "mosaicRect", "startTime", "endTime": the mode comes before
// the rectangle, so that a loaded rectangle goes to its own mode. An archive without
// "mosaicMode" loads in mode 0.
class MosaicItem : public CodingBase
{
public:
    MosaicItem();
    ~MosaicItem() override;

    // Mode 0, times 0, empty rectangles.
    static std::shared_ptr<MosaicItem> initNewMosaic();

    int mosaicMode() const { return m_mosaicMode; }
    void setMosaicMode(int mode) { m_mosaicMode = mode; }
    int64_t startTime() const { return m_startTime; } // microseconds
    // Held within 0 to 100 hours, the times a project keeps (the largest time asks for
    // "to the end of the clip").
    void setStartTime(int64_t time);
    int64_t endTime() const { return m_endTime; } // microseconds
    void setEndTime(int64_t time);
    QRectF rectForMode0() const { return m_rectForMode0.get(); }
    void setRectForMode0(const QRectF &rect) { m_rectForMode0.set(rect); }
    QRectF rectForMode1() const { return m_rectForMode1.get(); }
    void setRectForMode1(const QRectF &rect) { m_rectForMode1.set(rect); }
    QRectF mosaicRect() const;
    void setMosaicRect(const QRectF &rect);
    // startTime <= time < endTime.
    bool appliesAtTime(int64_t time) const;
    // Whether it applies at some time of [start, stop).
    bool appliesBetween(int64_t start, int64_t stop) const;

    const Platform::KeyValueTable &keyValueTable() const override;
    QStringList allCoderKeys() const override;
    // Refuses times outside 0 to 100 hours and a rectangle that is not finite.
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    std::atomic<int> m_mosaicMode { 0 };
    std::atomic<int64_t> m_startTime { 0 };
    std::atomic<int64_t> m_endTime { 0 };
    Platform::Guarded<QRectF> m_rectForMode0;
    Platform::Guarded<QRectF> m_rectForMode1;
};
