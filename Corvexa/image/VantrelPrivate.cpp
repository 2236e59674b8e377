/*
 * Stateless helpers that make, scale, fade and convert images and colours; the single thing kept
 * between calls is one empty image.
 */
#include "image/VantrelPrivate.h"

#include "core/CorvexaLog.h"
#include "image/VEAlphaFilter.h"

#include <graphics/CIFilter.h>

using Platform::CIColor;
using Platform::CIFilter;
using Platform::CIImage;

namespace VantrelPrivate {

CIImage emptyInfiniteImage()
{
    static const CIImage image = CIImage::emptyImage();
    return image;
}

CIImage scaleCIImageToSize(const CIImage &image, QSizeF size)
{
    const QRectF extent = image.extent();
    // Written as a negated test so that a NaN size, which fails both comparisons, also returns the
    // image unscaled.
    if (!(size.width() > 1 && size.height() > 1) || extent.isEmpty() || image.isInfinite())
        return image;
    // The two factors are independent, so the aspect may change: an extent of 100 x 50 scaled to
    // 200 x 200 uses 2 and 4.
    return image.scaled(size.width() / extent.width(), size.height() / extent.height());
}

CIImage imageByApplyingAlphaVE(const CIImage &image, float alpha)
{
    // The lookup below needs the name registered, and a caller may run before the filter's own
    // load-time registration.
    VEAlphaFilter::initialize();
    const std::shared_ptr<CIFilter> filter
        = CIFilter::filterWithName(QStringLiteral("VEAlphaFilter"));
    if (!filter) {
        qCWarning(lcCorvexa) << "imageByApplyingAlphaVE: the alpha filter is not registered";
        return {};
    }
    filter->setValue(QStringLiteral("alpha"), double(alpha));
    filter->setValue(
        QStringLiteral("inputImage"), image.isNull() ? QVariant() : QVariant::fromValue(image));
    return filter->outputImage();
}

CIColor ciColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return { rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF() };
}

} // namespace VantrelPrivate
