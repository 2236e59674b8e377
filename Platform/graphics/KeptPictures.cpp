/*
 * Looks pictures up by their source's cache key and size in a small mutex-guarded list, making and
 * appending one on a miss.
 */
#include "graphics/KeptPictures.h"

#include <algorithm>

namespace Platform {

// At least 1, so that picture() has an entry to erase whenever the list is full.
KeptPictures::KeptPictures(size_t capacity)
    : m_capacity(std::max<size_t>(capacity, 1))
{
}

QImage KeptPictures::picture(
    const QImage &from, const QSize &size, const std::function<QImage()> &make)
{
    const qint64 key = from.cacheKey();
    {
        std::lock_guard lock(m_mutex);
        for (const Kept &k : m_kept)
            if (k.key == key && k.size == size)
                return k.picture;
    }
    // Made outside the lock: other pictures are looked up meanwhile.
    QImage made = make();
    std::lock_guard lock(m_mutex);
    if (m_kept.size() >= m_capacity)
        m_kept.erase(m_kept.begin());
    m_kept.push_back({ key, size, made });
    return made;
}

} // namespace Platform
