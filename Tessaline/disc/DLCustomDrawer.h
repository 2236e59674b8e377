#pragma once

#include "disc/DVDTypes.h"

#include <QRectF>

// A menu background painter. It draws into Platform::GraphicsContext::current() (y-up).
class DLCustomDrawer
{
public:
    virtual ~DLCustomDrawer() = default;

    virtual void drawInRect(const QRectF &rect) = 0;
    // Optional: the picture at a time (microseconds); by default the still one.
    virtual void drawInRect(const QRectF &rect, DVDTime time)
    {
        Q_UNUSED(time)
        drawInRect(rect);
    }
};
