#pragma once

#include <QRectF>

// The menu item that shows a text as its textSource, as the text sees it: the text refits
// the item's frame when its own size changes. The menu item implements it; the text holds
// it as a non-owning link.
class TextSourceHolder
{
public:
    virtual ~TextSourceHolder() = default;

    // The item's place on its page, in menu design coordinates (y-up).
    virtual QRectF frame() const = 0;
    virtual void setFrame(const QRectF &frame) = 0;
};
