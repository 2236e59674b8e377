/*
 * Registers the base of the template resources with the class registry and adds the key "name" to
 * the key table inherited from KeyListCoding.
 */
#include "menus/DVDLibraryResourceCoder.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>

static const bool registered = Platform::ClassRegistry::add<DVDLibraryResourceCoder>(
    QStringLiteral("DVDLibraryResourceCoder"), QStringLiteral("NSObject"));

DVDLibraryResourceCoder::DVDLibraryResourceCoder() = default;

DVDLibraryResourceCoder::~DVDLibraryResourceCoder() = default;

const Platform::KeyValueTable &DVDLibraryResourceCoder::keyValueTable() const
{
    // Built on the first call and shared by all instances; "name" extends the inherited keys.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&Platform::KeyListCoding::keyValueTable())
              .property<DVDLibraryResourceCoder>(QStringLiteral("name"),
                  &DVDLibraryResourceCoder::name, &DVDLibraryResourceCoder::setName);
    return table;
}
