#pragma once

// Colours read back from rendered pictures, for tests that probe pixels.

#include <QColor>
#include <QImage>
#include <QRectF>

#include <cstdlib>
#include <ostream>

namespace PixelProbe {

struct Rgb
{
    int r, g, b;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

inline std::ostream &operator<<(std::ostream &os, const Rgb &c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

constexpr Rgb kBlack { 0, 0, 0 };
constexpr Rgb kWhite { 255, 255, 255 };
constexpr Rgb kRed { 255, 0, 0 };
constexpr Rgb kGreen { 0, 255, 0 };
constexpr Rgb kBlue { 0, 0, 255 };

// Every component within the tolerance: resampling and colour conversion round.
inline bool near(const Rgb &a, const Rgb &b, int tolerance = 3)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance
        && std::abs(a.b - b.b) <= tolerance;
}

// A rendered picture (top row first, as QImage lays it out) probed in y-up coordinates.
struct Rendered
{
    QImage image;
    QRectF extent; // of the image it was rendered from
    Rgb at(int x, int y) const
    {
        const QColor c = image.pixelColor(x, image.height() - 1 - y);
        return { c.red(), c.green(), c.blue() };
    }
};

} // namespace PixelProbe
