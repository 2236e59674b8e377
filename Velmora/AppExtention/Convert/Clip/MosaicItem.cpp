/*
 * Keeps one timed blur region, with a rectangle for each of two mode groups, and answers whether
 * it applies at a moment or within a span. The mode decides which rectangle mosaicRect reads and
 * writes, so it has to be set before the rectangle. Editing setters clamp times, while loading
 * stores them raw and checks them afterwards.
 */
#include "AppExtention/Convert/Clip/MosaicItem.h"

#include "AppExtention/ArchivedValues.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>

#include <algorithm>
#include <cmath>

static const bool registered = Platform::ClassRegistry::add<MosaicItem>(
    QStringLiteral("MosaicItem"), QStringLiteral("CodingBase"));

MosaicItem::MosaicItem() = default;

MosaicItem::~MosaicItem() = default;

std::shared_ptr<MosaicItem> MosaicItem::initNewMosaic()
{
    return std::make_shared<MosaicItem>();
}

QRectF MosaicItem::mosaicRect() const
{
    // Every non-zero mode shares the second rectangle, so changing between two such modes keeps
    // the region.
    return mosaicMode() != 0 ? rectForMode1() : rectForMode0();
}

void MosaicItem::setMosaicRect(const QRectF &rect)
{
    if (mosaicMode() != 0)
        setRectForMode1(rect);
    else
        setRectForMode0(rect);
}

void MosaicItem::setStartTime(int64_t time)
{
    // Each time is clamped on its own and not against the other, so an end may lie at or before
    // the start; such a region applies at no time.
    m_startTime = std::clamp<int64_t>(time, 0, ArchivedValues::maxMediaTime);
}

void MosaicItem::setEndTime(int64_t time)
{
    m_endTime = std::clamp<int64_t>(time, 0, ArchivedValues::maxMediaTime);
}

bool MosaicItem::appliesAtTime(int64_t time) const
{
    return startTime() <= time && time < endTime();
}

bool MosaicItem::appliesBetween(int64_t start, int64_t stop) const
{
    // Both spans are half-open, so touching is not overlapping: a region from 2000000 to 5000000
    // does not apply in [5000000, 6000000), because 5000000 < 5000000 is false.
    return std::max(start, startTime()) < std::min(stop, endTime());
}

const Platform::KeyValueTable &MosaicItem::keyValueTable() const
{
    using M = MosaicItem;
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<M>(QStringLiteral("mosaicMode"), &M::mosaicMode, &M::setMosaicMode)
              .property<M>(QStringLiteral("mosaicRect"), &M::mosaicRect, &M::setMosaicRect)
              // Read as they stand, so that a time outside the range is refused below.
              .property<M>(QStringLiteral("startTime"), &M::startTime,
                  [](M &m, int64_t time) { m.m_startTime = time; })
              .property<M>(QStringLiteral("endTime"), &M::endTime,
                  [](M &m, int64_t time) { m.m_endTime = time; })
              .property<M>(QStringLiteral("rectForMode0"), &M::rectForMode0, &M::setRectForMode0)
              .property<M>(QStringLiteral("rectForMode1"), &M::rectForMode1, &M::setRectForMode1);
    return table;
}

QStringList MosaicItem::allCoderKeys() const
{
    // The two per-mode rectangles can be reached by key but are not listed here, so only the
    // current mode's rectangle is archived. The mode must stay ahead of mosaicRect.
    return { QStringLiteral("mosaicMode"), QStringLiteral("mosaicRect"),
        QStringLiteral("startTime"), QStringLiteral("endTime") };
}

void MosaicItem::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    // The table's time setters skip the clamp, so these checks see the archived values themselves;
    // clamped values would always pass.
    if (coder.failed()
        || !ArchivedValues::checkMediaTime(coder, QStringLiteral("startTime"), startTime())
        || !ArchivedValues::checkMediaTime(coder, QStringLiteral("endTime"), endTime()))
        return;
    const QRectF rect = mosaicRect();
    // Each component is tested because a single NaN or infinity would spread through later
    // geometry.
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width())
        || !std::isfinite(rect.height()))
        coder.fail(QStringLiteral("\"mosaicRect\" is not a finite rectangle"));
}
