#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class ClipEditWindowController;
class ListEditViewController;
class MainWindowController;
class MenuEditViewController;
class QPainter;
class ProjectRoots;
class RenderEditWndCtrl;
class VideoEditWindowController;

// The one place through which the application's parts reach the application's state, and
// the small picture helpers they share. No state of its own; callable from any thread.
class ControllerFunction
{
public:
    // The roots of the open project; one object for the whole process.
    static ProjectRoots &appDelegate();

    // The long-lived controllers. Each registers itself here when it is made (the main
    // window and its editors during launch); the links do not own them. Each answers null
    // until its controller is registered, so while launch is still making them, and after
    // the controller is gone.
    static std::shared_ptr<MainWindowController> mainController();
    static void setMainController(const std::shared_ptr<MainWindowController> &controller);
    static std::shared_ptr<ListEditViewController> listEditController();
    static void setListEditController(const std::shared_ptr<ListEditViewController> &controller);
    static std::shared_ptr<ClipEditWindowController> clipEditController();
    static void setClipEditController(const std::shared_ptr<ClipEditWindowController> &controller);
    static std::shared_ptr<VideoEditWindowController> videoEditController();
    static void setVideoEditController(
        const std::shared_ptr<VideoEditWindowController> &controller);
    static std::shared_ptr<MenuEditViewController> menuEditController();
    static void setMenuEditController(const std::shared_ptr<MenuEditViewController> &controller);
    static std::shared_ptr<RenderEditWndCtrl> imageEditController();
    static void setImageEditController(const std::shared_ptr<RenderEditWndCtrl> &controller);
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
    // (the first image of a multi-image file); null when it cannot be read or decoded, with
    // why in *reason (a SkippedFiles reason, without the path) when given.
    static QImage getNSImageFromPath(const QString &path, QString *reason = nullptr);
    // The image re-encoded as PNG and read back: a plain bitmap of its pixels; null for a
    // null image.
    static QImage getNSImageFromErrNSImage(const QImage &image);

    // Draws one line of text in STIXGeneral at fontSize points and colour: at the left edge
    // of rect, centred vertically, at its natural size (neither wrapped nor cut, also where
    // it is wider than rect). An empty text draws nothing.
    static void drawTitleAtRect(QPainter &painter, const QRectF &rect, const QString &text,
        int fontSize, const QColor &color);
};
