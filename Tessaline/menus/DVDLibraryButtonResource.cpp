/*
 * Reads a navigation button's picture through the shared template catalogue, compares buttons, and
 * names the properties an archive keeps of them.
 */
#include "menus/DVDLibraryButtonResource.h"

#include "menus/DVDLibraryResource.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>

static const bool registered = Platform::ClassRegistry::add<DVDLibraryButtonResource>(
    QStringLiteral("DVDLibraryButtonResource"), QStringLiteral("DVDLibraryResourceCoder"));

QImage DVDLibraryButtonResource::image() const
{
    return DVDLibraryResource::share()->imageWithName(path());
}

bool DVDLibraryButtonResource::isEqualToResource(
    const std::shared_ptr<DVDLibraryButtonResource> &other) const
{
    // The test is one-sided: the other object may be of a subclass of this one's class, but not of
    // a base class.
    if (!other || !Platform::ClassRegistry::isKindOf(other->className(), className()))
        return false;
    return other->path() == path() && other->name() == name();
}

const Platform::KeyValueTable &DVDLibraryButtonResource::keyValueTable() const
{
    // Built once, on the first call, on top of the base class's table so that the inherited keys
    // stay reachable.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&DVDLibraryResourceCoder::keyValueTable())
              .property<DVDLibraryButtonResource>(QStringLiteral("path"),
                  &DVDLibraryButtonResource::path, &DVDLibraryButtonResource::setPath);
    return table;
}

QStringList DVDLibraryButtonResource::allCoderKeys() const
{
    return { QStringLiteral("name"), QStringLiteral("path") };
}
