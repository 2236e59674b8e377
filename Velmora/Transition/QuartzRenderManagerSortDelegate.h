#pragma once

#include <QStringList>

// What lists a catalogue's compositions in display order.
class QuartzRenderManagerSortDelegate
{
public:
    virtual ~QuartzRenderManagerSortDelegate() = default;
    virtual QStringList allCompositionNamesResort() const = 0;
};
