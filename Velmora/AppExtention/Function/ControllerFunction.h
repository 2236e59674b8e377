#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class ProjectRoots;

// The one place through which the application's parts reach the application's state, and
// the small picture helpers they share. No state of its own; callable from any thread.
class ControllerFunction
{
public:
    // The roots of the open project; one object for the whole process.
    static ProjectRoots &appDelegate();

    // The largest 16:9 rectangle centred in a picture of that size; (0, 0, size) when the
    // size is empty in both directions.
    static QRectF imageCanvasWithMax16_9RectWithImage(const QSizeF &imageSize);
    static QRectF imageCanvasWithMax16_9RectWithImage(const QImage &image);

    // The picture file decoded and re-encoded as PNG: a single bitmap at its pixel size
    // (the first image of a multi-image file); null when it cannot be read or decoded.
    static QImage getNSImageFromPath(const QString &path);
};
