#include "AppExtention/Convert/Clip/VCMovie.h"

#include "AppExtention/Convert/Clip/MosaicItem.h"

#include <graphics/CIFilter.h>
#include <image/LMFFEffectVideoStream.h>
#include <timeline/LMFFMovie.h>

#include <QTransform>

// Compositing through the image layer's filters, and the clip's timed blur regions.

using Platform::CIImage;

namespace {

constexpr double kMosaicBlurRadius = 20.0;

// The image as the movie shows it: mirrored, then turned about its centre, its extent
// moved to start at (0, 0); one resampling at most.
CIImage oriented(const CIImage &image, const std::shared_ptr<PlayableMovie> &movie)
{
    const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(movie);
    const bool hflip = decoded && decoded->hflip();
    const bool vflip = decoded && decoded->vflip();
    const double degrees = movie ? double(movie->rotate()) : 0.0;
    const QRectF extent = image.extent();
    const QPointF centre = extent.center();
    QTransform map = QTransform::fromTranslate(-centre.x(), -centre.y())
        * QTransform::fromScale(hflip ? -1 : 1, vflip ? -1 : 1) * QTransform().rotate(degrees);
    const QRectF turned = map.mapRect(extent);
    map *= QTransform::fromTranslate(-turned.x(), -turned.y());
    return map.isIdentity() ? image : image.transformed(map);
}

} // namespace

CIImage VCMovie::composition(
    const QString &filterName, const CIImage &image, const CIImage &background)
{
    return LMFFEffectVideoStream::composition(filterName, image, background);
}

CIImage VCMovie::sourceOverImage(const CIImage &image, const CIImage &background)
{
    return LMFFEffectVideoStream::sourceOverImage(image, background);
}

CIImage VCMovie::sourceInImage(const CIImage &image, const CIImage &background)
{
    return LMFFEffectVideoStream::sourceInImage(image, background);
}

CIImage VCMovie::sourceOutImage(const CIImage &image, const CIImage &background)
{
    return composition(QStringLiteral("CISourceOutCompositing"), image, background);
}

CIImage VCMovie::mosaicImageForImage(const CIImage &image)
{
    if (image.isNull())
        return {};
    const CIImage opaque = sourceOverImage(image, CIImage::constantColor({ 0, 0, 0, 1 }));
    const auto blur = Platform::CIFilter::filterWithName(QStringLiteral("CIGaussianBlur"));
    if (!blur || opaque.isNull())
        return {};
    blur->setValue(QStringLiteral("inputImage"), QVariant::fromValue(opaque));
    blur->setValue(QStringLiteral("inputRadius"), kMosaicBlurRadius);
    return blur->outputImage();
}

CIImage VCMovie::processMosaicEffect(const CIImage &image) const
{
    if (image.isNull())
        return image;
    const MosaicList regions = mosaicArray();
    const auto m = movie();
    const int64_t time = m ? m->currentTime() : 0;
    const CIImage picture = oriented(image, m);
    const QRectF extent = picture.extent();

    CIImage blurred;
    CIImage result = picture;
    for (const auto &region : regions) {
        if (!region->appliesAtTime(time))
            continue;
        if (blurred.isNull())
            blurred = mosaicImageForImage(picture);
        // Clipped to the picture: a region never makes the picture larger.
        const QRectF rect = region->mosaicRect().intersected(extent);
        CIImage piece;
        if (region->mosaicMode() == 0) {
            const CIImage sharp = CIImage::constantColor({ 1, 1, 1, 1 }).cropped(rect);
            piece = sourceOutImage(blurred, sharp).cropped(extent);
        } else {
            piece = blurred.cropped(rect);
        }
        if (!piece.isNull())
            result = sourceOverImage(piece, result);
    }
    return result;
}
