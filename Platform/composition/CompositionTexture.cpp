/*
 * Gives drawing code direct row access to the part of an image that lies inside its extent,
 * whether it came as a CIImage or a QImage. An image that yields no pixels leaves the members at
 * their null defaults.
 */
#include "composition/CompositionTexture.h"

#include "graphics/ImageKernels.h"

#include <QImage>

namespace Platform {

CompositionTexture::CompositionTexture(const CIImage &image)
{
    if (image.isNull() || image.isInfinite())
        return;
    const CIImage pixels = image.materialized();
    // A buffer may reach past the extent; only the extent's pixels are the picture.
    const QRect rect = ImageKernels::clipToExtent(pixels.pixelRect(), pixels.extent());
    if (rect.isEmpty())
        return;
    m_image = pixels;
    m_width = rect.width();
    m_height = rect.height();
    // Four bytes a pixel: with the buffer starting at x = -2 and the extent at 0, the origin moves
    // 8 bytes into the row.
    m_origin = pixels.row(rect.top()) + qsizetype(rect.left() - pixels.pixelRect().left()) * 4;
    m_stride = rect.height() > 1 ? pixels.row(rect.top() + 1) - pixels.row(rect.top()) : 0;
}

CompositionTexture CompositionTexture::fromVariant(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<CIImage>())
        return CompositionTexture(value.value<CIImage>());
    if (value.metaType() == QMetaType::fromType<QImage>())
        return CompositionTexture(CIImage::fromQImage(value.value<QImage>()));
    return {};
}

// Compares addresses and layout, not colours, so equal pictures in separate buffers differ.
bool CompositionTexture::sharesPixelsWith(const CompositionTexture &other) const
{
    return m_origin == other.m_origin && m_stride == other.m_stride && m_width == other.m_width
        && m_height == other.m_height;
}

} // namespace Platform
