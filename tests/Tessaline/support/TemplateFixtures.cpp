/*
 * Builds small menu template folders on disk for tests: an emptied folder, flat-colour PNG
 * pictures, property list text, and a pixel reader for checking results. freshPlugin has to come
 * before the writers, since it deletes whatever is already at its path.
 */
#include "support/TemplateFixtures.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

namespace TemplateFixtures {

QString freshPlugin(const QString &name)
{
    const QString path = QDir(TestSupport::scratchDir()).filePath(name + QStringLiteral(".plugin"));
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

bool writePicture(const QString &path, const QSize &size, const QColor &color)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

bool writeText(const QString &path, const QString &text)
{
    return TestSupport::writeFile(path, text.toUtf8());
}

QString xmlPlist(const QString &dictBody)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\"><dict>%1</dict></plist>\n")
        .arg(dictBody);
}

QRgb pixelAtYUp(const QImage &image, int x, int yUp)
{
    // Image rows count from the top, so in a picture 10 pixels high yUp = 0 reads row 9 and yUp =
    // 9 reads row 0.
    return image.pixel(x, image.height() - 1 - yUp);
}

} // namespace TemplateFixtures
