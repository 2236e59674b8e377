#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

namespace Platform {

// The one decoder of pictures that come inside projects and templates. A few KB of PNG can
// claim hundreds of MiB of pixels, so the size in the picture's header is checked before
// any pixel is decoded: a picture over the source cap is refused, and one larger than
// the size it is shown at is scaled down to fit it (proportions kept) as it is decoded.
class BoundedPicture
{
public:
    // At most this many pixels are decoded from one picture: 64 MiB at 4 bytes a pixel,
    // a decode of well under a second.
    static constexpr int64_t maxSourcePixels = int64_t(4096) * 4096;
    // A picture file larger than this is not read.
    static constexpr int64_t maxFileBytes = int64_t(64) * 1024 * 1024;

    // The picture in bytes, no larger than maxSize (an invalid maxSize: no scaling). Null,
    // with the reason in *error, when it is no picture, its size cannot be read from its
    // header, or it holds more than maxSourcePixels.
    static QImage decode(const QByteArray &bytes, const QSize &maxSize, QString *error = nullptr);
    // The same for the picture file at path, read through BoundedFile (regular files only).
    static QImage decodeFile(const QString &path, const QSize &maxSize, QString *error = nullptr);
};

} // namespace Platform
