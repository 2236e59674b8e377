/*
 * Adds up a title's sector runs afresh on each call and formats the total as text.
 */
#include "dvd/LMDVDTitle.h"

uint32_t LMDVDTitle::sector_count() const
{
    uint32_t total = 0;
    for (const auto &media : m_medias)
        total += uint32_t(media->sector_count());
    return total;
}

QString LMDVDTitle::description() const
{
    return QStringLiteral("title:%1 count:%2").arg(m_titleId).arg(int(sector_count()));
}
