/*
 * Keeps the names of a frame picture and its mask, and loads each picture through
 * DVDLibraryResource when it is first asked for. Setting a name drops the matching cached picture
 * in the same locked step, so the next request loads the new one. The key table and key list carry
 * the two names but not the cached pictures.
 */
#include "DVDLibraryFrameResource.h"

#include "DVDLibraryResource.h"

#include <ClassRegistry.h>
#include <KeyValueTable.h>

// Evaluated during static initialisation; the variable exists only to make the call happen.
static const bool registered = Platform::ClassRegistry::add<DVDLibraryFrameResource>(
        QStringLiteral("DVDLibraryFrameResource"), QStringLiteral("DVDLibraryResourceCoder"));

QString DVDLibraryFrameResource::frame() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}

void DVDLibraryFrameResource::setFrame(const QString &frame)
{
    std::lock_guard lock(m_mutex);
    m_frame = frame;
    m_frameImageCache = QImage();
}

QString DVDLibraryFrameResource::mask() const
{
    std::lock_guard lock(m_mutex);
    return m_mask;
}

void DVDLibraryFrameResource::setMask(const QString &mask)
{
    std::lock_guard lock(m_mutex);
    m_mask = mask;
    m_maskImageCache = QImage();
}

// The picture is read with the mutex free, so a slow load does not block the other accessors. Two
// threads may therefore both read it; the first to store a non-null picture wins, and the other
// returns that one.
QImage DVDLibraryFrameResource::cachedImage(const QString &path, QImage &cache) const
{
    {
        std::lock_guard lock(m_mutex);
        if (!cache.isNull())
            return cache;
    }
    const QImage read = DVDLibraryResource::share()->imageWithName(path);
    std::lock_guard lock(m_mutex);
    if (cache.isNull())
        cache = read;
    return cache;
}

QImage DVDLibraryFrameResource::frameImage() const
{
    // frame() has released the mutex before cachedImage takes it; std::mutex must not be locked
    // twice by one thread.
    return cachedImage(frame(), m_frameImageCache);
}

QImage DVDLibraryFrameResource::maskImage() const
{
    return cachedImage(mask(), m_maskImageCache);
}

bool DVDLibraryFrameResource::isEqualToResource(
        const std::shared_ptr<DVDLibraryFrameResource> &other) const
{
    if (!other || other->className() != className())
        return false;
    // Each getter locks for its own read only, so comparing a resource with itself cannot
    // deadlock.
    return other->frame() == frame() && other->mask() == mask();
}

const Platform::KeyValueTable &DVDLibraryFrameResource::keyValueTable() const
{
    static const Platform::KeyValueTable table =
            Platform::KeyValueTable(&DVDLibraryResourceCoder::keyValueTable())
                    .property<DVDLibraryFrameResource>(QStringLiteral("frame"),
                                                       &DVDLibraryFrameResource::frame,
                                                       &DVDLibraryFrameResource::setFrame)
                    .property<DVDLibraryFrameResource>(QStringLiteral("mask"),
                                                       &DVDLibraryFrameResource::mask,
                                                       &DVDLibraryFrameResource::setMask);
    return table;
}

QStringList DVDLibraryFrameResource::allCoderKeys() const
{
    return { QStringLiteral("name"), QStringLiteral("frame"), QStringLiteral("mask") };
}
