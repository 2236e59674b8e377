/*
 * Forwards both lookups to ViewExtention: one by index alone, the other by an object and an offset
 * from it.
 */
#include "disc/DLFunc.h"

#include <base/ViewExtention.h>

Platform::ObjectPtr DLFunc::array(const QList<Platform::ObjectPtr> &list, qsizetype index)
{
    return ViewExtention::safeObjectAtIndex(list, index);
}

Platform::ObjectPtr DLFunc::array(
    const QList<Platform::ObjectPtr> &list, const Platform::ObjectPtr &object, qsizetype offset)
{
    return ViewExtention::object(list, object, offset);
}
