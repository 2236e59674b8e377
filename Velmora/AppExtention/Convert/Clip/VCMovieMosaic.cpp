/*
 * Blurs parts of a picture for a span of time by laying blurred pieces over the sharp original.
 * Regions are rectangles on the picture as shown, after flips and rotation, while the pieces are
 * laid on the picture as decoded, so the work rests on one map between the two spaces and its
 * inverse. editedImageOfFrame takes the flips and angle from the frame and hands the result to the
 * frame's effects; processMosaicEffect takes them from the movie and returns the picture already
 * turned. Both rely on mosaicSourceImage, which reads the clip's region list.
 */
#include "AppExtention/Convert/Clip/VCMovie.h"

#include "AppExtention/Convert/Clip/MosaicItem.h"

#include <graphics/CIFilter.h>
#include <image/LMFFEffectVideoStream.h>
#include <image/LMMovieImage.h>
#include <timeline/LMFFMovie.h>

#include <QTransform>

#include <algorithm>
#include <cmath>

// Compositing through the image layer's filters, and the clip's timed blur regions, which
// the converter and the players lay on every frame through editedImageOfFrame.

using Platform::CIImage;

namespace {

// The radius does not scale with the picture: 20 is about 1% of a width of 1920 but over 6% of a
// width of 320, so small pictures look more strongly blurred.
constexpr double kMosaicBlurRadius = 20.0;

// The map that shows a picture of that extent as the movie does: mirrored, then turned
// about its centre, its new extent moved to start at (0, 0).
QTransform orientation(const QRectF &extent, bool hflip, bool vflip, double degrees)
{
    const QPointF centre = extent.center();
    // QTransform products apply the left factor first, so the order here is centre, mirror, turn.
    // A 1920x1080 picture turned by 90 degrees becomes 1080x1920 starting at (-540, -960), and the
    // last translation adds (540, 960).
    QTransform map = QTransform::fromTranslate(-centre.x(), -centre.y())
        * QTransform::fromScale(hflip ? -1 : 1, vflip ? -1 : 1) * QTransform().rotate(degrees);
    const QRectF turned = map.mapRect(extent);
    return map * QTransform::fromTranslate(-turned.x(), -turned.y());
}

// Flips and quarter turns map rectangles onto rectangles.
bool keepsRectangles(const QTransform &map)
{
    // The tolerance absorbs rounding in the sine and cosine. At 0 or 180 degrees m12 and m21
    // vanish, at 90 or 270 m11 and m22 do, and at 45 neither pair does.
    const auto zero = [](double v) { return std::abs(v) < 1e-9; };
    return (zero(map.m12()) && zero(map.m21())) || (zero(map.m11()) && zero(map.m22()));
}

CIImage oriented(const CIImage &image, const QTransform &map)
{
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

// Keeps the image where the background is transparent, which lets an opaque rectangle act as a
// hole in the blurred picture.
CIImage VCMovie::sourceOutImage(const CIImage &image, const CIImage &background)
{
    return composition(QStringLiteral("CISourceOutCompositing"), image, background);
}

CIImage VCMovie::mosaicImageForImage(const CIImage &image)
{
    if (image.isNull())
        return {};
    // Laid over opaque black first, so that transparent pixels blur as black and the blur does not
    // fade out at the picture's edges. The result may reach past the picture, so mosaicSourceImage
    // crops each piece it takes from it.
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
    const auto m = movie();
    const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(m);
    // Flips are read from an LMFFMovie only; another kind of movie counts as unflipped but still
    // supplies its rotation and current time.
    const bool hflip = decoded && decoded->hflip();
    const bool vflip = decoded && decoded->vflip();
    const double degrees = m ? double(m->rotate()) : 0.0;
    const int64_t time = m ? m->currentTime() : 0;
    const CIImage blurred = mosaicSourceImage(image, time, hflip, vflip, degrees);
    return oriented(blurred, orientation(image.extent(), hflip, vflip, degrees));
}

// Returns the picture in its decoded orientation, whatever the flips and angle; these serve only
// to place the regions. With no region at that time the input comes back unchanged.
CIImage VCMovie::mosaicSourceImage(
    const CIImage &image, int64_t time, bool hflip, bool vflip, double degrees) const
{
    if (image.isNull())
        return image;
    const QRectF extent = image.extent();
    const QTransform map = orientation(extent, hflip, vflip, degrees);
    const QTransform back = map.inverted();
    const bool rectangular = keepsRectangles(map);
    const QRectF shown = map.mapRect(extent);

    CIImage blurred; // of the picture as it is
    CIImage blurredShown; // of the oriented picture, for turns that are not quarter turns
    CIImage result = image;
    for (const auto &region : mosaicArray()) {
        if (!region->appliesAtTime(time))
            continue;
        // Blurred at the first region that applies and then shared. Each piece is cut from the
        // blur of the original, so overlapping regions do not blur twice.
        if (blurred.isNull())
            blurred = mosaicImageForImage(image);
        // Clipped to the picture: a region never makes the picture larger.
        const QRectF rect = region->mosaicRect().intersected(shown);
        CIImage piece;
        if (rectangular) {
            // With a 1920x1080 picture turned by 90 degrees, a shown region at (0, 0) of 100x200
            // maps back to (0, 980) of 200x100.
            const QRectF own = back.mapRect(rect);
            // Mode 0 blurs everything outside the rectangle, other modes blur inside it. With two
            // mode 0 regions only their overlap stays sharp, since each one covers the rest.
            if (region->mosaicMode() == 0) {
                const CIImage sharp = CIImage::constantColor({ 1, 1, 1, 1 }).cropped(own);
                piece = sourceOutImage(blurred, sharp).cropped(extent);
            } else {
                piece = blurred.cropped(own);
            }
        } else {
            // At other angles mapRect would return the bounding box of the tilted region, which is
            // too large. The cut is therefore made on the turned blur, and the piece is turned
            // back afterwards.
            if (blurredShown.isNull())
                blurredShown = oriented(blurred, map);
            if (region->mosaicMode() == 0) {
                const CIImage sharp = CIImage::constantColor({ 1, 1, 1, 1 }).cropped(rect);
                piece = sourceOutImage(blurredShown, sharp).cropped(shown);
            } else {
                piece = blurredShown.cropped(rect);
            }
            if (!piece.isNull())
                piece = piece.transformed(back).cropped(extent);
        }
        if (!piece.isNull())
            result = sourceOverImage(piece, result);
    }
    return result;
}

CIImage VCMovie::editedImageOfFrame(PlayableFrame &frame, int64_t time) const
{
    auto *decoded = dynamic_cast<LMMovieImage *>(&frame);
    if (!decoded || !hasOwnPictureEditsAtTime(time))
        return frame.currentEffectImage();
    // Starts from the decoded picture, not the effect image, so that the frame's effects are
    // applied once, on top of the blur.
    const CIImage source = decoded->currentCIImage();
    return decoded->applyEffectOnImage(mosaicSourceImage(
        source, time, decoded->hflip(), decoded->vflip(), double(decoded->rotate())));
}

bool VCMovie::hasOwnPictureEditsAtTime(int64_t time) const
{
    const MosaicList regions = mosaicArray();
    return std::any_of(regions.begin(), regions.end(),
        [time](const auto &region) { return region->appliesAtTime(time); });
}

bool VCMovie::hasOwnPictureEditsBetween(int64_t start, int64_t stop) const
{
    const MosaicList regions = mosaicArray();
    return std::any_of(regions.begin(), regions.end(),
        [=](const auto &region) { return region->appliesBetween(start, stop); });
}
