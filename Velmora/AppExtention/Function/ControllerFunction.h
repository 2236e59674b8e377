#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class MenuEditViewController;
class ProjectRoots;

// The one place through which the application's parts reach the application's state, and
// the small picture helpers they share. No state of its own; callable from any thread.
class ControllerFunction
{
public:
    // The roots of the open project; one object for the whole process.
    static ProjectRoots &appDelegate();

    // The menu page editor's controller; null until the main window has set it up, and
    // after it is gone (the window owns it; this link does not).
    static std::shared_ptr<MenuEditViewController> menuEditController();
    static void setMenuEditController(const std::shared_ptr<MenuEditViewController> &controller);
    // Asks the menu editor to redraw its canvas: queued onto the main thread, whichever
    // thread asks (a project decoded or a menu drawn on another thread never calls into the
    // editor there); requests made before the queued one has run are merged into it.
    // Nothing happens when there is no editor by then.
    static void displayMenuCanvas();

    // The largest 16:9 rectangle centred in a picture of that size; (0, 0, size) when the
    // size is empty in both directions.
    static QRectF imageCanvasWithMax16_9RectWithImage(const QSizeF &imageSize);
    static QRectF imageCanvasWithMax16_9RectWithImage(const QImage &image);

    // The picture file decoded and re-encoded as PNG: a single bitmap at its pixel size
    // (the first image of a multi-image file); null when it cannot be read or decoded.
    static QImage getNSImageFromPath(const QString &path);
};
