#include "AppExtention/Function/ControllerFunction.h"

#include "AppExtention/Function/MenuEditViewController.h"
#include "AppExtention/Function/ProjectRoots.h"

#include <threads/Guarded.h>
#include <threads/MainThread.h>

#include <QBuffer>
#include <QImageReader>

#include <atomic>
#include <cmath>

namespace {

Platform::Guarded<std::weak_ptr<MenuEditViewController>> &editorLink()
{
    static Platform::Guarded<std::weak_ptr<MenuEditViewController>> link;
    return link;
}

std::atomic<bool> canvasDisplayQueued { false };

} // namespace

ProjectRoots &ControllerFunction::appDelegate()
{
    static ProjectRoots roots;
    return roots;
}

std::shared_ptr<MenuEditViewController> ControllerFunction::menuEditController()
{
    return editorLink().get().lock();
}

void ControllerFunction::setMenuEditController(
    const std::shared_ptr<MenuEditViewController> &controller)
{
    editorLink().set(controller);
}

void ControllerFunction::displayMenuCanvas()
{
    if (canvasDisplayQueued.exchange(true))
        return;
    Platform::MainThread::perform(
        [] {
            // Cleared first: a request made while the editor redraws queues the next one.
            canvasDisplayQueued = false;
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
    if (std::isnan(r))
        return QRectF(0, 0, w, h);
    if (r >= ratio) {
        const double width = h / 9 * 16;
        return QRectF((w - width) / 2, 0, width, h);
    }
    const double height = w / 16 * 9;
    return QRectF(0, (h - height) / 2, w, height);
}

QRectF ControllerFunction::imageCanvasWithMax16_9RectWithImage(const QImage &image)
{
    return imageCanvasWithMax16_9RectWithImage(QSizeF(image.size()));
}

QImage ControllerFunction::getNSImageFromPath(const QString &path)
{
    QImageReader reader(path);
    const QImage first = reader.read();
    if (first.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!first.save(&buffer, "PNG"))
        return {};
    return QImage::fromData(png, "PNG");
}
