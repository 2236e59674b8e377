#pragma once

// One program chain of a title set: its cells merged into contiguous sector runs in
// playback order, and its subpicture palette.

#include "dvd/LMDVDMedia.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class LMDVDTitle
{
public:
    using Palette = std::array<uint32_t, 16>; // entries 0x00YYVVUU (Y, Cr, Cb)

    LMDVDTitle() = default;
    virtual ~LMDVDTitle() = default;

    const Palette &palette() const { return m_palette; }
    void setPalette(const Palette &palette) { m_palette = palette; }

    // 1-based position of the program chain in the title set's table.
    int32_t title_id() const { return m_titleId; }
    void setTitle_id(int32_t titleId) { m_titleId = titleId; }

    const std::vector<std::shared_ptr<LMDVDMedia>> &medias() const { return m_medias; }
    void setMedias(std::vector<std::shared_ptr<LMDVDMedia>> medias)
    {
        m_medias = std::move(medias);
    }

    // Programs of the chain (its chapters when, as usual, one chain is one title).
    int32_t chapter_count() const { return m_chapterCount; }
    void setChapter_count(int32_t count) { m_chapterCount = count; }
    // The chain's playback time from its information file; microseconds.
    int64_t duration() const { return m_duration; }
    void setDuration(int64_t microseconds) { m_duration = microseconds; }

    // Sum of the runs' sector counts.
    uint32_t sector_count() const;

    // "title:%d count:%d"
    QString description() const;

private:
    Palette m_palette {};
    int32_t m_titleId = 0;
    int32_t m_chapterCount = 0;
    int64_t m_duration = 0;
    std::vector<std::shared_ptr<LMDVDMedia>> m_medias;
};
