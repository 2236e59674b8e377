#pragma once

#include "graphics/CIImage.h"

#include <QVariant>

#include <cstdint>

namespace Platform {

// A premultiplied RGBA pixel as CIImage rows hold it, read as one little-endian word: red in
// the lowest byte, alpha in the highest.
using CompositionPixel = uint32_t;

// A picture the composition programs draw from: the pixels of a finite image, read in place
// (no copy), lowest row first. Texel (i, j) covers [i, i + 1] x [j, j + 1] of the picture.
// Copies share the pixels; the texture keeps its image alive.
class CompositionTexture
{
public:
    CompositionTexture() = default; // the null texture
    // Null for a null or infinite image, or one without pixels.
    explicit CompositionTexture(const CIImage &image);
    // An image input's value: a CIImage or a QImage (converted); null for anything else.
    static CompositionTexture fromVariant(const QVariant &value);

    bool isNull() const { return m_width == 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const CompositionPixel *row(int y) const
    {
        return reinterpret_cast<const CompositionPixel *>(m_origin + y * m_stride);
    }
    const CIImage &image() const { return m_image; }
    // Whether two textures read the same pixels.
    bool sharesPixelsWith(const CompositionTexture &other) const;

private:
    CIImage m_image;
    const uchar *m_origin = nullptr;
    qsizetype m_stride = 0; // bytes from one row to the next higher one; may be negative
    int m_width = 0;
    int m_height = 0;
};

} // namespace Platform
