/*
 * Builds drag data from a type and its bytes, returned through the base class.
 */
#include "AppExtention/DraggingItem.h"

#include "AppExtention/ViewDraggingItemImp.h"

namespace DraggingItem {

std::unique_ptr<QMimeData> draggingItemWithType(const QString &type, const QByteArray &item)
{
    return std::make_unique<ViewDraggingItemImp>(type, item);
}

} // namespace DraggingItem
