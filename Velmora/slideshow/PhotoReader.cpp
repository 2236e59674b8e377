#include "slideshow/PhotoReader.h"

#include "AppExtention/SkippedFiles.h"

#include <graphics/BoundedPicture.h>

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

struct PhotoFormat
{
    const char *format; // Qt's name of the format
    QStringList suffixes;
};

// The one list of what photos are read from.
const std::vector<PhotoFormat> &photoFormats()
{
    static const std::vector<PhotoFormat> formats {
        { "jpeg", { QStringLiteral("jpg"), QStringLiteral("jpeg") } },
        { "png", { QStringLiteral("png") } },
        { "tiff", { QStringLiteral("tif"), QStringLiteral("tiff") } },
        { "webp", { QStringLiteral("webp") } },
        { "bmp", { QStringLiteral("bmp") } },
        { "gif", { QStringLiteral("gif") } },
    };
    return formats;
}

bool hasReader(const char *format)
{
    static const QList<QByteArray> supported = QImageReader::supportedImageFormats();
    return supported.contains(QByteArray(format));
}

// Qt refuses pictures above 128 MB by default; a photo of maxPixels at 4 bytes a pixel is
// decoded whole by formats that cannot scale at decode time. The limit is process-wide:
// it is only ever raised, never lowered below what another part set.
void raiseAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int megabytes = int(PhotoReader::maxPixels * 4 / (1024 * 1024)) + 16;
        if (QImageReader::allocationLimit() > 0 && QImageReader::allocationLimit() < megabytes)
            QImageReader::setAllocationLimit(megabytes);
    });
}

} // namespace

QStringList PhotoReader::readableSuffixes()
{
    QStringList suffixes;
    for (const PhotoFormat &entry : photoFormats())
        if (hasReader(entry.format))
            suffixes << entry.suffixes;
    return suffixes;
}

QString PhotoReader::nameFilter()
{
    QStringList patterns;
    for (const QString &suffix : readableSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    return QStringLiteral("Photos (%1)").arg(patterns.join(QLatin1Char(' ')));
}

PhotoReader::Result PhotoReader::read(
    const QString &path, const std::function<QSizeF(const QSizeF &)> &size)
{
    Result result;
    const QString unreadable = SkippedFiles::notAPicture();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    bool known = false;
    for (const PhotoFormat &entry : photoFormats())
        known = known || format == entry.format;
    const QSize stored = reader.size();
    if (!known || !stored.isValid() || stored.isEmpty()) {
        result.error = unreadable;
        return result;
    }
    // The size is the stored one; turned a quarter, the photo shows it the other way round.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? stored.transposed() : stored;
    const QSizeF wanted = size ? size(QSizeF(upright)) : QSizeF(upright);
    const QSize target(std::max(1, int(std::lround(wanted.width()))),
        std::max(1, int(std::lround(wanted.height()))));
    const bool reduce = target.width() < upright.width() && target.height() < upright.height();
    const QSize scaled = turned ? target.transposed() : target;
    // The same bound as every other picture decode: a camera's JPEG is read reduced, while
    // a PNG that would be held whole at more than that is refused before any pixel.
    const qint64 decoded
        = Platform::BoundedPicture::decodedPixels(format, stored, reduce ? scaled : stored);
    const qint64 pixels = qint64(stored.width()) * stored.height();
    if (pixels > maxPixels || decoded > Platform::BoundedPicture::maxDecodedPixels) {
        result.error = SkippedFiles::pictureTooLarge(upright);
        return result;
    }
    if (reduce)
        reader.setScaledSize(scaled);
    raiseAllocationLimit();
    const QImage image = reader.read();
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        result.error = unreadable;
        return result;
    }
    result.image = image;
    result.uprightSize = upright;
    return result;
}
