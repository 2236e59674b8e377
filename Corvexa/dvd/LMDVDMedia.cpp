/*
 * Describes a run of sectors by start and length, and cuts it down to the part inside a requested
 * range.
 */
#include "dvd/LMDVDMedia.h"

#include <algorithm>

LMDVDMedia::LMDVDMedia(int32_t startSector, int32_t sectorCount, int32_t vobId)
    : m_startSector(startSector)
    , m_sectorCount(sectorCount)
    , m_vobId(vobId)
{
}

std::shared_ptr<LMDVDMedia> LMDVDMedia::subMediaAt(int32_t start, int32_t count) const
{
    // 64-bit ends: start sectors near INT32_MAX must not overflow.
    const int64_t begin = std::max<int64_t>(m_startSector, start);
    const int64_t end
        = std::min<int64_t>(int64_t(m_startSector) + m_sectorCount, int64_t(start) + count);
    // Run 100+50 asked for 140+30 gives 140 to 150, so 140+10; ranges that merely touch give null.
    if (end <= begin)
        return nullptr;
    return std::make_shared<LMDVDMedia>(int32_t(begin), int32_t(end - begin), 0);
}

QString LMDVDMedia::description() const
{
    return QStringLiteral("start:%1 count:%2").arg(m_startSector).arg(m_sectorCount);
}
