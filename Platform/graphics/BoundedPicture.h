#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

namespace Platform {

// The one decoder of pictures that come inside projects and templates, or that a user
// chooses. A few KB of PNG can claim hundreds of MiB of pixels, so the size in the
// picture's header is checked before any pixel is decoded. A picture larger than the size
// it is shown at is decoded reduced where its format can (a camera's JPEG is read at an
// eighth of its size at most) and scaled to fit that size (proportions kept); a picture is
// refused only when what its decoding holds at once would pass maxDecodedPixels. The
// picture's own orientation (EXIF) is applied.
class BoundedPicture
{
public:
    // At most this many pixels are held by one decode: 100 MB at 4 bytes a pixel, which
    // takes a 24-megapixel PNG whole and keeps a picture bomb out.
    static constexpr int64_t maxDecodedPixels = 25'000'000;
    // A picture decoded reduced may claim at most this many pixels: the reduction reads
    // every coded block, so the time grows with the source.
    static constexpr int64_t maxReducedSourcePixels = 250'000'000;
    // A picture file larger than this is not read.
    static constexpr int64_t maxFileBytes = int64_t(64) * 1024 * 1024;

    // The picture in bytes, upright and no larger than maxSize (an invalid maxSize: no
    // scaling). Null, with the reason in *error, when it is no picture, its size cannot be
    // read from its header, or its decoding would hold more than maxDecodedPixels.
    static QImage decode(const QByteArray &bytes, const QSize &maxSize, QString *error = nullptr);
    // The same for the picture file at path, read through BoundedFile (regular files only).
    static QImage decodeFile(const QString &path, const QSize &maxSize, QString *error = nullptr);

    // The size decode gives the picture, read from its header alone (nothing is decoded):
    // 0 by 0, as a null picture's, where decode refuses it from its header. A picture whose
    // pixels are damaged past a sound header has its size here and decodes to nothing.
    static QSize decodedSize(const QByteArray &bytes, const QSize &maxSize);
    static QSize decodedSizeOfFile(const QString &path, const QSize &maxSize);

    // How many pixels the decode of a picture of source pixels (stored orientation) holds
    // before its last scaling to target, given its format's name as Qt reads it.
    static int64_t decodedPixels(
        const QByteArray &format, const QSize &source, const QSize &target);
};

} // namespace Platform
