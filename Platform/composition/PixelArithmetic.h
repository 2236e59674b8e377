#pragma once

#include "composition/CompositionTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Arithmetic on packed premultiplied pixels, two 8-bit channels at a time in the lanes of one
// word. Weights run from 0 to 256, so that 0 and 256 leave a value exactly as it was.
namespace Platform::PixelArithmetic {

inline uint32_t alphaOf(CompositionPixel p)
{
    return p >> 24;
}

// p x w / 256, every channel.
inline CompositionPixel scaled(CompositionPixel p, uint32_t w)
{
    const uint32_t rb = (((p & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((p >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// The colour channels alone scaled; alpha stays.
inline CompositionPixel shaded(CompositionPixel p, uint32_t w)
{
    return (scaled(p, w) & 0x00FFFFFFu) | (p & 0xFF000000u);
}

// a x (256 - w) / 256 + b x w / 256, every channel.
inline CompositionPixel lerp(CompositionPixel a, CompositionPixel b, uint32_t w)
{
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t ag
        = (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// Source-over: an opaque source replaces, a clear one leaves the destination.
inline CompositionPixel over(CompositionPixel s, CompositionPixel d)
{
    const uint32_t sa = alphaOf(s);
    if (sa == 255)
        return s;
    if (sa == 0)
        return d;
    return s + scaled(d, 256 - sa);
}

// A fraction 0..1 as a weight 0..256; out of range and NaN values are limited.
inline uint32_t weightOf(double fraction)
{
    if (!(fraction > 0))
        return 0;
    if (fraction >= 1)
        return 256;
    return uint32_t(fraction * 256 + 0.5);
}

} // namespace Platform::PixelArithmetic
