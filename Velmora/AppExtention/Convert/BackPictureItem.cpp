/*
 * Holds one slideshow picture's path and previews, picks the preview that suits the current
 * aspect, and describes its archived fields by key. The key table maps each key to a getter and
 * setter, and the key list names those that are archived.
 */
#include "AppExtention/Convert/BackPictureItem.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/DVDResource.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>

// The variable exists only so that the registration runs during static initialisation.
static const bool registered = Platform::ClassRegistry::add<BackPictureItem>(
    QStringLiteral("BackPictureItem"), QStringLiteral("CodingBase"));

BackPictureItem::BackPictureItem() = default;

BackPictureItem::~BackPictureItem() = default;

QImage BackPictureItem::previewImage() const
{
    // The aspect is asked for on each call, so a change of aspect shows at the next draw without
    // touching the item.
    return DVDResource::currentAspectType() != 0 ? previewImage16_9() : previewImage4_3();
}

const Platform::KeyValueTable &BackPictureItem::keyValueTable() const
{
    using B = BackPictureItem;
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<B>(QStringLiteral("path"), &B::path, &B::setPath)
              .property<B>(
                  QStringLiteral("previewImage16_9"), &B::previewImage16_9, &B::setPreviewImage16_9)
              .property<B>(
                  QStringLiteral("previewImage4_3"), &B::previewImage4_3, &B::setPreviewImage4_3);
    return table;
}

QStringList BackPictureItem::allCoderKeys() const
{
    return { QStringLiteral("path"), QStringLiteral("previewImage16_9"),
        QStringLiteral("previewImage4_3") };
}
