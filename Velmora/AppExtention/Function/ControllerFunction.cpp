/*
 * Gives the program's parts shared access to the project roots, the registered controllers and a
 * few picture helpers. Controllers are kept as guarded weak references, so a getter yields either
 * a strong pointer or null, and callers must test it. Redraw requests from different threads meet
 * in one atomic flag and run as a task on the main thread. A picture file is decoded under size
 * limits and then goes through the same PNG round trip as an image already in memory.
 */
#include "AppExtention/Function/ControllerFunction.h"

#include "AppExtention/Function/MenuEditViewController.h"
#include "AppExtention/Function/ProjectRoots.h"

#include "AppExtention/SkippedFiles.h"
#include "AppExtention/VelmoraLog.h"

#include <graphics/BoundedPicture.h>
#include <menus/DVDLibraryResource.h>
#include <menus/DVDMenu.h>
#include <threads/Guarded.h>
#include <threads/MainThread.h>

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>

#include <atomic>
#include <cmath>

namespace {

// One non-owning link per controller class; the classes may be incomplete here.
template <class Controller> Platform::Guarded<std::weak_ptr<Controller>> &link()
{
    // Each controller type instantiates its own static, so registering one never replaces another.
    static Platform::Guarded<std::weak_ptr<Controller>> registered;
    return registered;
}

// True from the moment a redraw is queued until that task starts.
std::atomic<bool> canvasDisplayQueued { false };

// One bitmap whatever the source held: encoded as PNG and decoded again.
QImage reencodedAsPNG(const QImage &image)
{
    const QByteArray png = DVDLibraryResource::pngData(image);
    return png.isEmpty() ? QImage() : QImage::fromData(png, "PNG");
}

} // namespace

ProjectRoots &ControllerFunction::appDelegate()
{
    static ProjectRoots roots;
    return roots;
}

std::shared_ptr<MainWindowController> ControllerFunction::mainController()
{
    // The strong pointer keeps the controller alive while the caller holds it, even if its owner
    // lets go meanwhile.
    return link<MainWindowController>().get().lock();
}

void ControllerFunction::setMainController(const std::shared_ptr<MainWindowController> &controller)
{
    link<MainWindowController>().set(controller);
}

std::shared_ptr<ListEditViewController> ControllerFunction::listEditController()
{
    return link<ListEditViewController>().get().lock();
}

void ControllerFunction::setListEditController(
    const std::shared_ptr<ListEditViewController> &controller)
{
    link<ListEditViewController>().set(controller);
}

std::shared_ptr<ClipEditWindowController> ControllerFunction::clipEditController()
{
    return link<ClipEditWindowController>().get().lock();
}

void ControllerFunction::setClipEditController(
    const std::shared_ptr<ClipEditWindowController> &controller)
{
    link<ClipEditWindowController>().set(controller);
}

std::shared_ptr<VideoEditWindowController> ControllerFunction::videoEditController()
{
    return link<VideoEditWindowController>().get().lock();
}

void ControllerFunction::setVideoEditController(
    const std::shared_ptr<VideoEditWindowController> &controller)
{
    link<VideoEditWindowController>().set(controller);
}

std::shared_ptr<MenuEditViewController> ControllerFunction::menuEditController()
{
    return link<MenuEditViewController>().get().lock();
}

void ControllerFunction::setMenuEditController(
    const std::shared_ptr<MenuEditViewController> &controller)
{
    link<MenuEditViewController>().set(controller);
}

std::shared_ptr<RenderEditWndCtrl> ControllerFunction::imageEditController()
{
    return link<RenderEditWndCtrl>().get().lock();
}

void ControllerFunction::setImageEditController(
    const std::shared_ptr<RenderEditWndCtrl> &controller)
{
    link<RenderEditWndCtrl>().set(controller);
}

void ControllerFunction::displayMenuCanvas()
{
    // exchange returns the former value, so of several threads asking at once just the one that
    // found false queues the task.
    if (canvasDisplayQueued.exchange(true))
        return;
    Platform::MainThread::perform(
        [] {
            // Cleared first: a request made while the editor redraws queues the next one.
            canvasDisplayQueued = false;
            // Looked up when the task runs, not when it is queued, so an editor that has gone
            // meanwhile is skipped.
            if (const auto editor = menuEditController())
                editor->displayCanvasView();
        },
        false);
}

QRectF ControllerFunction::imageCanvasWithMax16_9RectWithImage(const QSizeF &imageSize)
{
    const double w = imageSize.width();
    const double h = imageSize.height();
    const double ratio = 1.7777777777777777;
    const double r = w / h;
    // 0 / 0 is NaN, which would fail the comparison below and fall into the tall case. A width
    // with no height gives infinity instead and takes the wide case, with an empty rectangle as
    // the result.
    if (std::isnan(r))
        return QRectF(0, 0, w, h);
    if (r >= ratio) {
        // A 2000 by 900 picture keeps its height: the width is 900 / 9 * 16 = 1600, starting at x
        // = 200.
        const double width = h / 9 * 16;
        return QRectF((w - width) / 2, 0, width, h);
    }
    // A 1600 by 1200 picture keeps its width: the height is 1600 / 16 * 9 = 900, starting at y =
    // 150.
    const double height = w / 16 * 9;
    return QRectF(0, (h - height) / 2, w, height);
}

QRectF ControllerFunction::imageCanvasWithMax16_9RectWithImage(const QImage &image)
{
    return imageCanvasWithMax16_9RectWithImage(QSizeF(image.size()));
}

QImage ControllerFunction::getNSImageFromPath(const QString &path, QString *reason)
{
    QString why;
    // The first image of an animated file, its size checked from the header first.
    const QImage first = Platform::BoundedPicture::decodeFile(path, DVDMenu::maxPictureSize, &why);
    if (first.isNull()) {
        qCInfo(lcVelmora).noquote() << "picture not read:" << why;
        // The file is opened a second time only for a caller that wants the reason.
        if (reason) {
            // A header that gives a size names a picture refused for its size.
            QImageReader reader(path);
            reader.setAutoTransform(true);
            const QSize stored = reader.size();
            // The 90 degree bit is also part of the 270 degree and the mirrored quarter turns. A
            // picture stored as 6000 by 9000 with such a turn is reported as 9000 by 6000, the way
            // it is seen.
            const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
            // The width is widened to 64 bits before multiplying, since the product of two header
            // sizes can overflow an int. Without a valid header size even an oversized file is
            // reported as not a picture.
            const bool large = stored.isValid()
                && (int64_t(stored.width()) * stored.height()
                        > Platform::BoundedPicture::maxDecodedPixels
                    || QFileInfo(path).size() > Platform::BoundedPicture::maxFileBytes);
            *reason = large ? SkippedFiles::pictureTooLarge(turned ? stored.transposed() : stored)
                            : SkippedFiles::notAPicture();
        }
        return {};
    }
    return reencodedAsPNG(first);
}

QImage ControllerFunction::getNSImageFromErrNSImage(const QImage &image)
{
    return reencodedAsPNG(image);
}

void ControllerFunction::drawTitleAtRect(
    QPainter &painter, const QRectF &rect, const QString &text, int fontSize, const QColor &color)
{
    if (text.isEmpty())
        return;
    QFont font(QStringLiteral("STIXGeneral"));
    font.setPointSizeF(fontSize);
    // Measured for the painter's device, because the same point size covers a different number of
    // pixels at another resolution.
    const QFontMetricsF metrics(font, painter.device());
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    const QRectF target(
        rect.x(), rect.y() + (rect.height() - size.height()) / 2, size.width(), size.height());
    // Saved and restored so that the caller's font and pen are unchanged afterwards.
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(
        target, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    painter.restore();
}
