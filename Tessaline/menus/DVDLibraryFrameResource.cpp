/*
 * Keeps a frame's picture and mask next to the paths they come from, and reads each on first use
 * through the shared template catalogue. Setting a path drops the picture read from the old one.
 */
#include "menus/DVDLibraryFrameResource.h"

#include "menus/DVDLibraryResource.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>

static const bool registered = Platform::ClassRegistry::add<DVDLibraryFrameResource>(
    QStringLiteral("DVDLibraryFrameResource"), QStringLiteral("DVDLibraryResourceCoder"));

QImage DVDLibraryFrameResource::cachedImage(Platform::Guarded<Picture> &picture)
{
    const Picture known = picture.get();
    if (!known.image.isNull())
        return known.image;
    const QImage read = DVDLibraryResource::share()->imageWithName(known.path);
    // The file is read between get and modify, so two callers may both read it. The later one
    // finds a picture in place and returns that, dropping its own.
    return picture.modify([&](Picture &now) {
        // A path set while reading keeps no picture of the old one.
        if (now.path != known.path)
            return read;
        // An unreadable file stores a null picture here, which leaves the next call free to read
        // again.
        if (now.image.isNull())
            now.image = read;
        return now.image;
    });
}

QImage DVDLibraryFrameResource::frameImage() const
{
    return cachedImage(m_frame);
}

QImage DVDLibraryFrameResource::maskImage() const
{
    return cachedImage(m_mask);
}

bool DVDLibraryFrameResource::isEqualToResource(
    const std::shared_ptr<DVDLibraryFrameResource> &other) const
{
    // Class names must match exactly, unlike for buttons, where a subclass also passes.
    if (!other || other->className() != className())
        return false;
    return other->frame() == frame() && other->mask() == mask();
}

const Platform::KeyValueTable &DVDLibraryFrameResource::keyValueTable() const
{
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&DVDLibraryResourceCoder::keyValueTable())
              .property<DVDLibraryFrameResource>(QStringLiteral("frame"),
                  &DVDLibraryFrameResource::frame, &DVDLibraryFrameResource::setFrame)
              .property<DVDLibraryFrameResource>(QStringLiteral("mask"),
                  &DVDLibraryFrameResource::mask, &DVDLibraryFrameResource::setMask);
    return table;
}

QStringList DVDLibraryFrameResource::allCoderKeys() const
{
    return { QStringLiteral("name"), QStringLiteral("frame"), QStringLiteral("mask") };
}
