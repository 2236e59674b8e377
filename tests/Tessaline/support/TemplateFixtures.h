#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// Small menu template folders for the template tests, made with QImage pictures.
namespace TemplateFixtures {

// A fresh empty folder "<name>.plugin" in the test process's scratch folder.
QString freshPlugin(const QString &name);

// Writes a picture of one colour, creating missing folders.
bool writePicture(const QString &path, const QSize &size, const QColor &color);

// Writes text as a file (an XML property list, for instance), creating missing folders.
bool writeText(const QString &path, const QString &text);

// An XML property list around the dictionary body given ("<key>..</key><string>..</string>").
QString xmlPlist(const QString &dictBody);

// The pixel at a y-up position of a picture.
QRgb pixelAtYUp(const QImage &image, int x, int yUp);

} // namespace TemplateFixtures
