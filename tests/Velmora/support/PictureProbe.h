#pragma once

// Pixels of rendered pictures read in the y-up coordinates the model draws in, for tests
// that probe what a menu text, item or page shows.

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace PictureProbe {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);

// The pixel at (x, y), y counted up from the bottom row, straight (not premultiplied).
inline QColor at(const QImage &picture, int x, int y)
{
    return picture.pixelColor(x, picture.height() - 1 - y).toRgb();
}

// Every component, alpha included, within the tolerance: resampling and blending round.
inline bool near(const QColor &a, const QColor &b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance
        && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

inline bool isClear(const QColor &c)
{
    return c.alpha() == 0;
}

// How many pixels are opaque and near the colour.
inline int count(const QImage &picture, const QColor &colour, int tolerance = 8)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (near(picture.pixelColor(x, y), colour, tolerance))
                ++n;
    return n;
}

// The largest difference of any premultiplied component of any pixel (what blending sees,
// so a faint edge pixel counts as faint); -1 for pictures of other sizes.
inline int maxDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    const QImage p = a.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage q = b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    int most = 0;
    for (int y = 0; y < p.height(); ++y) {
        const uchar *r = p.constScanLine(y);
        const uchar *s = q.constScanLine(y);
        for (int i = 0; i < p.width() * 4; ++i)
            most = std::max(most, std::abs(int(r[i]) - int(s[i])));
    }
    return most;
}

inline std::string describe(const QColor &c)
{
    return "(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", "
        + std::to_string(c.blue()) + ", " + std::to_string(c.alpha()) + ")";
}

} // namespace PictureProbe
