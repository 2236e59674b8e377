#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace Platform {

// The few latest pictures made from others (converted, stretched), each kept by the picture
// it was made from (its cache key) and a size, for every thread alike: work that makes the
// same picture for every frame, or for every copy of a drawing, makes it once.
class KeptPictures
{
public:
    explicit KeptPictures(size_t capacity);

    // The picture made from `from` at size, made with make when it is not kept; the oldest
    // goes when more are kept than the capacity. Two first requests at once may both make it.
    QImage picture(const QImage &from, const QSize &size, const std::function<QImage()> &make);

private:
    struct Kept
    {
        qint64 key;
        QSize size;
        QImage picture;
    };
    const size_t m_capacity;
    std::mutex m_mutex;
    std::vector<Kept> m_kept;
};

} // namespace Platform
