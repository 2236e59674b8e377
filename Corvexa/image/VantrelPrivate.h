#pragma once

#include <graphics/CIColor.h>
#include <graphics/CIImage.h>

#include <QColor>
#include <QSizeF>

// Small image helpers of the media engine on the image-processing and colour types.
namespace VantrelPrivate {

// A shared image that is transparent everywhere, with an infinite extent; made once.
Platform::CIImage emptyInfiniteImage();

// The image scaled about the origin so that its extent becomes size; the image itself when
// the size is not above 1 each way or the extent is empty or infinite.
Platform::CIImage scaleCIImageToSize(const Platform::CIImage &image, QSizeF size);

// The image with its opacity scaled by alpha (the "VEAlphaFilter"); same extent. Null for a
// null image.
Platform::CIImage imageByApplyingAlphaVE(const Platform::CIImage &image, float alpha);

// The colour's red, green, blue and alpha as an image-processing colour (straight
// components, RGB model).
Platform::CIColor ciColor(const QColor &color);

} // namespace VantrelPrivate
