#pragma once

#include <archive/Value.h>
#include <graphics/CIImage.h>

// The text renderer of a text element of a template menu. The implementing class also derives
// from Platform::Object so that elements can hold and archive it.
class DVDMenuTextResource
{
public:
    virtual ~DVDMenuTextResource() = default;

    // The rendered text; null when there is nothing to show.
    virtual Platform::CIImage textSourceImage() const = 0;
    // The element that owns the text source. The element holds its text source, so keep
    // this link weak.
    virtual void setMenuItem(const Platform::ObjectPtr &item) = 0;
    // A separate copy; null when the source cannot be copied.
    virtual Platform::ObjectPtr copyTextResource() const = 0;
};
