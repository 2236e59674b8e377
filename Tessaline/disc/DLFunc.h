#pragma once

#include <archive/Value.h>

#include <QList>

// Array access that tolerates indexes out of range: what is absent is null.
class DLFunc
{
public:
    // The element at index, or null when index is negative or not below the count.
    static Platform::ObjectPtr array(const QList<Platform::ObjectPtr> &list, qsizetype index);
    // The element offset places after object (before it for a negative offset); null when
    // object is not in the list or the place is outside it.
    static Platform::ObjectPtr array(const QList<Platform::ObjectPtr> &list,
        const Platform::ObjectPtr &object, qsizetype offset);
};
