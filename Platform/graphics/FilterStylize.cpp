// Position-dependent filters: lighting, halftone lines, hexagonal cells.
#include "graphics/ImageKernels.h"

#include <numbers>

namespace Platform::ImageKernels {

namespace {

// These keys serve both the defaults listed in a definition and the reads inside its function, so
// the two stay matched when a key changes.
const QString kImage = QStringLiteral("inputImage");
const QString kCenter = QStringLiteral("inputCenter");

} // namespace

// Each definition pairs a filter's name and default parameters with a function from a parameter
// map to an image. The defaults appear twice, in the list and as the fallback of each read, and
// the two must be kept equal.
std::vector<FilterDefinition> stylizeFilterDefinitions()
{
    std::vector<FilterDefinition> defs;

    // A spot light above the picture plane (z up, the picture at z = 0, its normal up):
    // the light falls off as the cosine to the spot's axis raised to the concentration,
    // and by the cosine of incidence.
    defs.push_back({ QStringLiteral("CISpotLight"),
        { { kImage, QVariant() },
            { QStringLiteral("inputLightPosition"),
                QVariant::fromValue(CIVector::make(400, 600, 150)) },
            { QStringLiteral("inputLightPointsAt"),
                QVariant::fromValue(CIVector::make(200, 200, 0)) },
            { QStringLiteral("inputBrightness"), 3.0 },
            { QStringLiteral("inputConcentration"), 0.1 },
            { QStringLiteral("inputColor"), QVariant::fromValue(CIColor { 1, 1, 1, 1 }) } },
        [](const QVariantMap &in) {
            const CIVector pos
                = vector(in, QStringLiteral("inputLightPosition"), CIVector::make(400, 600, 150));
            const CIVector at
                = vector(in, QStringLiteral("inputLightPointsAt"), CIVector::make(200, 200, 0));
            const float brightness = float(number(in, QStringLiteral("inputBrightness"), 3));
            const float concentration
                = float(number(in, QStringLiteral("inputConcentration"), 0.1));
            const CIColor c = color(in, QStringLiteral("inputColor"), { 1, 1, 1, 1 });
            // The spot's axis, from the light towards the point it aims at. With the defaults it
            // is (-200, -400, -150), of length about 471.7.
            float sx = float(at.x - pos.x), sy = float(at.y - pos.y), sz = float(at.z - pos.z);
            const float sl = std::sqrt(sx * sx + sy * sy + sz * sz);
            // When the light sits on the point it aims at, the axis stays zero; the cosine below
            // is then zero everywhere and the colours go to black.
            if (sl > 0) {
                sx /= sl;
                sy /= sl;
                sz /= sl;
            }
            const float px = float(pos.x), py = float(pos.y), pz = float(pos.z);
            // Brightness is folded into the light's colour once here, which leaves one
            // multiplication per channel for each pixel.
            const float lr = float(c.r) * brightness, lg = float(c.g) * brightness,
                        lb = float(c.b) * brightness;
            return mapColor(image(in, kImage), [=](float x, float y, float &r, float &g, float &b) {
                // Unit vector from the surface point to the light.
                float lx = px - x, ly = py - y, lz = pz;
                const float len = std::sqrt(lx * lx + ly * ly + lz * lz);
                // The length is zero only where a light lying in the picture plane meets the
                // surface point; inv = 0 then gives no light instead of a division by zero.
                const float inv = len > 0 ? 1 / len : 0;
                lx *= inv;
                ly *= inv;
                lz *= inv;
                // The two vectors run in opposite directions, hence the minus: the cosine is
                // positive in front of the spot and 1 on its axis.
                const float axis = -(lx * sx + ly * sy + lz * sz);
                // The test keeps a negative base away from pow, which gives NaN for a fractional
                // exponent. A light below the plane has a negative lz and gives zero. With the
                // defaults, at the point aimed at, axis is 1 and lz is 150 / 471.7 = 0.318, so
                // brightness 3 scales the picture by about 0.95.
                const float k = axis > 0 ? std::pow(axis, concentration) * std::max(lz, 0.f) : 0;
                r *= lr * k;
                g *= lg * k;
                b *= lb * k;
            });
        } });

    // Halftone lines: the luminance against a cosine across lines width pixels apart at
    // the angle; sharpness hardens the edge.
    defs.push_back({ QStringLiteral("CILineScreen"),
        { { kImage, QVariant() }, { kCenter, QVariant::fromValue(CIVector::make(150, 150)) },
            { QStringLiteral("inputAngle"), 0.0 }, { QStringLiteral("inputWidth"), 6.0 },
            { QStringLiteral("inputSharpness"), 0.7 } },
        [](const QVariantMap &in) {
            const CIVector center = vector(in, kCenter, CIVector::make(150, 150));
            const double angle = number(in, QStringLiteral("inputAngle"), 0);
            // The lower bound keeps the division for freq finite when the width is zero or
            // negative.
            const float width = float(std::max(number(in, QStringLiteral("inputWidth"), 6), 0.1));
            const float sharp
                = float(std::clamp(number(in, QStringLiteral("inputSharpness"), 0.7), 0.0, 1.0));
            const float cs = float(std::cos(angle)), sn = float(std::sin(angle));
            const float cx = float(center.x), cy = float(center.y);
            // The slope of the edge: sharpness 0 gives 0.5, 0.7 gives about 1.67, and 1 is held to
            // 50 by the 0.01 floor.
            const float gain = 0.5f / std::max(1 - sharp, 0.01f);
            const float freq = 2 * std::numbers::pi_v<float> / width;
            return mapColor(image(in, kImage), [=](float x, float y, float &r, float &g, float &b) {
                // Signed distance from the line through the centre at the angle. Moving along (cs,
                // sn) leaves it unchanged, so angle 0 gives horizontal lines.
                const float d = -(x - cx) * sn + (y - cy) * cs;
                // The threshold is 1 on the line through the centre and 0 half a width away, so
                // dark lines grow from there. At width 6 and sharpness 0.7, a luminance of 0.5
                // gives 0 at d = 0 and 1 at d = 3 after clamping.
                const float threshold = 0.5f + 0.5f * std::cos(d * freq);
                const float v
                    = std::clamp(0.5f + (luminance(r, g, b) - threshold) * gain, 0.f, 1.f);
                r = g = b = v;
            });
        } });

    // Every pixel takes the colour at the centre of its hexagonal cell (cells scale
    // pixels across, laid out from the centre).
    defs.push_back({ QStringLiteral("CIHexagonalPixellate"),
        { { kImage, QVariant() }, { kCenter, QVariant::fromValue(CIVector::make(150, 150)) },
            { QStringLiteral("inputScale"), 8.0 } },
        [](const QVariantMap &in) {
            const CIImage src = image(in, kImage).materialized();
            const double scale = number(in, QStringLiteral("inputScale"), 8);
            const CIVector center = vector(in, kCenter, CIVector::make(150, 150));
            const QRect pr = src.pixelRect();
            // Written as a negation so that a NaN scale also returns the picture unchanged, as
            // does a cell no larger than a pixel.
            if (pr.isEmpty() || !(scale > 1))
                return src;
            auto pixels = allocatePixels(pr);
            const qsizetype bpr = qsizetype(pr.width()) * 4;
            const CIColor oc = src.outsideColor();
            const uchar outside[4] = { uchar(oc.r * 255 + 0.5), uchar(oc.g * 255 + 0.5),
                uchar(oc.b * 255 + 0.5), uchar(oc.a * 255 + 0.5) };
            // Two lattices of 1 by sqrt(3), shifted by half a step both ways, together form a
            // triangular lattice with six neighbours at distance 1. The points nearest to each
            // centre then form a regular hexagon.
            const double rx = 1, ry = std::sqrt(3.0);
            // Floor keeps the remainder from 0 up to m for negative v too: wrap(-0.3, 1) is 0.7,
            // where fmod would give -0.3 and break the cells left of and below the centre.
            auto wrap = [](double v, double m) { return v - m * std::floor(v / m); };
            // Rows can be worked on in parallel because each writes just its own bytes of pixels
            // and src is only read.
            parallelFor(pr.height(), 16, [&](int begin, int end) {
                for (int j = begin; j < end; ++j) {
                    uchar *o = pixels.get() + j * bpr;
                    const double y = (pr.y() + j + 0.5 - center.y) / scale;
                    for (int i = 0; i < pr.width(); ++i) {
                        const double x = (pr.x() + i + 0.5 - center.x) / scale;
                        // Nearest centre of two offset rectangular lattices.
                        const double ax = wrap(x, rx) - rx / 2, ay = wrap(y, ry) - ry / 2;
                        const double bx = wrap(x - rx / 2, rx) - rx / 2,
                                     by = wrap(y - ry / 2, ry) - ry / 2;
                        // Offsets to the nearest centre of either lattice, compared by squared
                        // distance. For x = 0.4, y = 0.2 they are (-0.1, -0.67) and (0.4, 0.2), so
                        // the second wins and the centre is (0, 0), which is inputCenter itself.
                        const bool useA = ax * ax + ay * ay < bx * bx + by * by;
                        const double hx = (x - (useA ? ax : bx)) * scale + center.x;
                        const double hy = (y - (useA ? ay : by)) * scale + center.y;
                        const int sx = int(std::floor(hx)), sy = int(std::floor(hy));
                        // A cell at the edge can have its centre beyond the buffer, where there is
                        // no row to read; it takes the outside colour.
                        const uchar *p = pr.contains(sx, sy)
                            ? src.row(sy) + qsizetype(sx - pr.x()) * 4
                            : outside;
                        std::copy(p, p + 4, o + 4 * i);
                    }
                }
            });
            return CIImage::fromPixels(pr, pixels, bpr, oc, src.extent());
        } });
    return defs;
}

} // namespace Platform::ImageKernels
