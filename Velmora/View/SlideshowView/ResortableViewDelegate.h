#pragma once

#include <QRectF>

class QKeyEvent;
class ResortableThumbnailView;

// What the sort grid and its thumbnails report to their owner (the sort sheet). Each
// defaults to doing nothing.
class ResortableViewDelegate
{
public:
    virtual ~ResortableViewDelegate() = default;
    virtual void cancelAllThumbnailViews() { }
    virtual void cancelAllThumbnailViewsBut(ResortableThumbnailView *) { }
    // band: y up in the grid.
    virtual void testChoosenWith(const QRectF &, bool) { }
    virtual void resortAtIndex(int) { }
    virtual void willRemoveChoosenThumbnailView() { }
    // A key in the grid before its own handling; whether the owner took it.
    virtual bool didPressKeyInGrid(QKeyEvent *) { return false; }
};
