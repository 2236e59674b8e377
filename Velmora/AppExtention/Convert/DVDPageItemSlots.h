#pragma once

#include <QRectF>

#include <memory>

class DVDPage;
class DVDPageItem;
class DVDResource;

// The model step that readies rebuilt menu pages for the menu editor: title thumbnails made
// since the last rebuild (a frame of exactly zero) get the default slot of their place in the
// page, thumbnails that lie wholly on another are pushed aside, and an item that opens a sub
// page shows its first clip's preview picture. Needs no window; the main window runs it after
// every rebuild, and the menu editor's own pass runs the same.
//
// Threads: main thread.
class DVDPageItemSlots
{
public:
    // The three passes over every page of dvd's pageArray, in array order.
    static void flushDVDPageEditWhenOpen(const DVDResource &dvd);
    // Each title thumbnail (type 1) whose frame is the zero rectangle gets the slot of its
    // index in itemArray as frame and lastTimeTitleFrame.
    static void flushMenuItemsFrameInPage(const DVDPage &page, const DVDResource &dvd);
    // Moves each covered title thumbnail by (+16, -10), kept on the canvas, at most 50 times.
    static void guaranteeNoOverlapInPage(const DVDPage &page, const DVDResource &dvd);
    // An opening item (type 1 or 4 with hasSubPage) takes the preview picture of the first
    // media found among its sub page's items of type 1 or 4.
    static void updateHasSubMenuItemImageInPage(const DVDPage &page);
    // Whether item's frame, shrunk by 5 on every side, lies wholly inside the frame of another
    // title thumbnail of page. Only type-1 items take part.
    static bool isItemOverlapOtherItem(const DVDPageItem &item, const DVDPage &page);
    // The rectangle kept inside canvas: no larger than it, its centre moved into the allowed
    // range (in single precision).
    static QRectF boundInCanvasLimit(const QRectF &rect, const QRectF &canvas);

    static constexpr int maxSeparationMoves = 50;
};
