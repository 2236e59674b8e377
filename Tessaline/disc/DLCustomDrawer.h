#pragma once

#include "disc/DVDTypes.h"

#include <QRectF>

#include <memory>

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
    // A painter drawing the same pictures from state of its own, so that two threads can
    // draw the same background side by side (pieces of one menu encoded at once); null when
    // it has none to copy (the default).
    virtual std::shared_ptr<DLCustomDrawer> copyForDrawing() const { return nullptr; }
};
