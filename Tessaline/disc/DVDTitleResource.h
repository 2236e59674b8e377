#pragma once

#include "disc/DVDTypes.h"

#include <archive/Value.h>

#include <QSizeF>

namespace Platform {
class GraphicsContext;
}

// A jump target that is a playable title of the library's own making (template menus); the
// application's objects do not implement it. The implementing class also derives from
// Platform::Object.
class DVDTitleResource
{
public:
    virtual ~DVDTitleResource() = default;

    virtual Platform::ObjectPtr vcmovies() const = 0;
    virtual bool useVideoFrame() const = 0;
    // Draws the frame for the element at the time (microseconds) into the context.
    virtual void fillImageAtTime(
        const Platform::ObjectPtr &item, DVDTime time, Platform::GraphicsContext &context)
        = 0;
    virtual void setExportMovie(bool exportMovie) = 0;
    virtual void setCurrentTime(DVDTime time) = 0;
    virtual void flushOperation() = 0;
    virtual void setVideoSize(const QSizeF &size) = 0;
};
