#pragma once

// One title set of a DVD-Video disc: its video standard and display aspect, audio and
// subtitle languages, the sector range of each of its VOBs and its titles.

#include "dvd/LMDVDMedia.h"
#include "dvd/LMDVDTitle.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class LMDVDTitleSet
{
public:
    explicit LMDVDTitleSet(int32_t titleSet = 0)
        : m_titleSet(titleSet)
    {
    }
    virtual ~LMDVDTitleSet() = default;

    // Title set number, from 1.
    int32_t title_set() const { return m_titleSet; }
    void setTitle_set(int32_t titleSet) { m_titleSet = titleSet; }

    // "ntsc" or "pal"; empty for other values.
    QString dvdFormat() const { return m_dvdFormat; }
    void setDvdFormat(const QString &format) { m_dvdFormat = format; }
    // "4:3" or "16:9"; empty for other values.
    QString display_aspect_ratio() const { return m_displayAspectRatio; }
    void setDisplay_aspect_ratio(const QString &ratio) { m_displayAspectRatio = ratio; }

    // Display names, in stream order.
    QStringList audioLanguages() const { return m_audioLanguages; }
    void setAudioLanguages(const QStringList &languages) { m_audioLanguages = languages; }
    QStringList subtitleLanguages() const { return m_subtitleLanguages; }
    void setSubtitleLanguages(const QStringList &languages) { m_subtitleLanguages = languages; }

    // One per VOB, index = VOB id - 1: the sector range covering all cells of that VOB.
    const std::vector<std::shared_ptr<LMDVDMedia>> &medias() const { return m_medias; }
    void setMedias(std::vector<std::shared_ptr<LMDVDMedia>> medias)
    {
        m_medias = std::move(medias);
    }
    // One per program chain that has cells.
    const std::vector<std::shared_ptr<LMDVDTitle>> &titles() const { return m_titles; }
    void setTitles(std::vector<std::shared_ptr<LMDVDTitle>> titles)
    {
        m_titles = std::move(titles);
    }

    // medias at index; null when out of range.
    std::shared_ptr<LMDVDMedia> mediaForVob(unsigned index) const;

    // Sets dvdFormat and display_aspect_ratio from the parsed video attributes' video
    // standard (0 ntsc, 1 pal) and display aspect (0 4:3, 3 16:9).
    void setVideoAttributes(unsigned videoFormat, unsigned displayAspect);

    // "format:%@ aspect_ratio:%@ audios:%@ subtitle:%@"
    QString description() const;

private:
    int32_t m_titleSet = 0;
    QString m_dvdFormat;
    QString m_displayAspectRatio;
    QStringList m_audioLanguages;
    QStringList m_subtitleLanguages;
    std::vector<std::shared_ptr<LMDVDMedia>> m_medias;
    std::vector<std::shared_ptr<LMDVDTitle>> m_titles;
};
