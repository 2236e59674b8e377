#pragma once

// A run of contiguous sectors of a title set's title VOBs. Sectors are 2,048-byte blocks
// counted from the start of the title set's title VOBs (VTS_nn_1.VOB onwards).

#include <QString>

#include <cstdint>
#include <memory>

class LMDVDMedia
{
public:
    LMDVDMedia() = default;
    LMDVDMedia(int32_t startSector, int32_t sectorCount, int32_t vobId);
    virtual ~LMDVDMedia() = default;

    int32_t start_sector() const { return m_startSector; }
    void setStart_sector(int32_t sector) { m_startSector = sector; }
    int32_t sector_count() const { return m_sectorCount; }
    void setSector_count(int32_t count) { m_sectorCount = count; }
    int32_t vob_id() const { return m_vobId; }
    void setVob_id(int32_t vobId) { m_vobId = vobId; }

    // The overlap of this run with [start, start + count), its vob_id 0; null when they
    // do not overlap.
    std::shared_ptr<LMDVDMedia> subMediaAt(int32_t start, int32_t count) const;

    // "start:%d count:%d"
    QString description() const;

private:
    int32_t m_startSector = 0;
    int32_t m_sectorCount = 0;
    int32_t m_vobId = 0;
};
