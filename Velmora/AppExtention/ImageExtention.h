#pragma once

#include <graphics/CIImage.h>

#include <QSizeF>

// Affine moves of an image, in its y-up coordinates; a null image stays null.
namespace ImageExtention {

// The image moved by (width, height).
Platform::CIImage translateImageWithSize(const Platform::CIImage &image, const QSizeF &size);
// The image scaled by width horizontally and height vertically about the origin.
Platform::CIImage scaleImageWithSize(const Platform::CIImage &image, const QSizeF &size);

} // namespace ImageExtention
