#include "graphics/BoundedPicture.h"

#include "base/BoundedFile.h"

#include <QBuffer>
#include <QImageReader>

namespace Platform {

QImage BoundedPicture::decode(const QByteArray &bytes, const QSize &maxSize, QString *error)
{
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (bytes.isEmpty())
        return refuse(QStringLiteral("the picture is empty"));
    QByteArray data = bytes; // shared, not copied: the buffer only reads it
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return refuse(QStringLiteral("the picture's size cannot be read"));
    if (int64_t(size.width()) * size.height() > maxSourcePixels)
        return refuse(QStringLiteral("the picture is %1 by %2 pixels, more than %3 million")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(maxSourcePixels / 1000000));
    QImage image = reader.read();
    if (image.isNull())
        return refuse(
            QStringLiteral("the picture cannot be decoded: %1").arg(reader.errorString()));
    if (maxSize.isValid() && !maxSize.isEmpty()
        && (image.width() > maxSize.width() || image.height() > maxSize.height()))
        image = image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (error)
        error->clear();
    return image;
}

QImage BoundedPicture::decodeFile(const QString &path, const QSize &maxSize, QString *error)
{
    QString why;
    const QByteArray bytes = BoundedFile::read(path, maxFileBytes, "picture", &why);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return {};
    }
    QImage image = decode(bytes, maxSize, &why);
    if (error)
        *error = why.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(path, why);
    return image;
}

} // namespace Platform
