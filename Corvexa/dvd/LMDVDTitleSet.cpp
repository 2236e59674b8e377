/*
 * Turns numeric video attributes into display text, finds a VOB's range by position and formats a
 * summary.
 */
#include "dvd/LMDVDTitleSet.h"

std::shared_ptr<LMDVDMedia> LMDVDTitleSet::mediaForVob(unsigned index) const
{
    if (index >= m_medias.size())
        return nullptr;
    return m_medias[index];
}

void LMDVDTitleSet::setVideoAttributes(unsigned videoFormat, unsigned displayAspect)
{
    switch (videoFormat) {
    case 0:
        m_dvdFormat = QStringLiteral("ntsc");
        break;
    case 1:
        m_dvdFormat = QStringLiteral("pal");
        break;
    default:
        // An unknown code must not leave the format of an earlier call in place.
        m_dvdFormat.clear();
        break;
    }
    switch (displayAspect) {
    case 0:
        m_displayAspectRatio = QStringLiteral("4:3");
        break;
    case 3:
        m_displayAspectRatio = QStringLiteral("16:9");
        break;
    default:
        m_displayAspectRatio.clear();
        break;
    }
}

QString LMDVDTitleSet::description() const
{
    auto orNil
        = [](const QString &text) { return text.isEmpty() ? QStringLiteral("(null)") : text; };
    // The multi-argument arg fills its places in one pass, so a "%1" inside a language name stays
    // as it is.
    return QStringLiteral("format:%1 aspect_ratio:%2 audios:(%3) subtitle:(%4)")
        .arg(orNil(m_dvdFormat), orNil(m_displayAspectRatio),
            m_audioLanguages.join(QStringLiteral(", ")),
            m_subtitleLanguages.join(QStringLiteral(", ")));
}
