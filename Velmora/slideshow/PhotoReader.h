#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

// Reads the photos a user adds to a slideshow, as cameras and phones write them: upright
// (the EXIF orientation applied), and scaled at decode time to the size the caller asks for,
// so a photo of many megapixels is never held whole when its format can decode it reduced.
class PhotoReader
{
public:
    // The file name suffixes (lower case, no dot) of the picture formats photos are read
    // from, for those formats this Qt has a reader for; the import panel's filter.
    static QStringList readableSuffixes();
    // "Photos (*.jpg *.jpeg ...)" over readableSuffixes.
    static QString nameFilter();

    // Photos above this many pixels are refused rather than decoded, and so are those whose
    // decode would hold more than BoundedPicture::maxDecodedPixels.
    static constexpr qint64 maxPixels = 250'000'000;

    struct Result
    {
        QImage image; // null on failure
        QSize uprightSize; // the photo's own size as shown, orientation applied
        QString error; // why the image is null, in a few words without the path
    };
    // Reads the photo at path upright. size maps the upright photo size to the size wanted
    // (pixels, rounded); a wanted size at least as large as the photo reads it as it is.
    static Result read(const QString &path, const std::function<QSizeF(const QSizeF &)> &size);
};
