/*
 * Applies a size to an image as an offset or as scale factors.
 */
#include "AppExtention/ImageExtention.h"

#include <QTransform>

namespace ImageExtention {

Platform::CIImage translateImageWithSize(const Platform::CIImage &image, const QSizeF &size)
{
    return image.transformed(QTransform::fromTranslate(size.width(), size.height()));
}

Platform::CIImage scaleImageWithSize(const Platform::CIImage &image, const QSizeF &size)
{
    // Factors, not a target size: with width 0.5, a left edge at 100 lands at 50.
    return image.transformed(QTransform::fromScale(size.width(), size.height()));
}

} // namespace ImageExtention
