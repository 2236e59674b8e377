// Colour filters: each works on the straight colour of a pixel and keeps its alpha.
#include "graphics/ImageKernels.h"

#include <array>

namespace Platform::ImageKernels {

namespace {

using Matrix = std::array<float, 9>;

Matrix multiply(const Matrix &a, const Matrix &b)
{
    Matrix m {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                m[size_t(3 * r + c)] += a[size_t(3 * r + k)] * b[size_t(3 * k + c)];
    return m;
}

Matrix inverse(const Matrix &m)
{
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7],
                 i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return { float((e * i - f * h) / det), float((c * h - b * i) / det),
        float((b * f - c * e) / det), float((f * g - d * i) / det), float((a * i - c * g) / det),
        float((c * d - a * f) / det), float((d * h - e * g) / det), float((b * g - a * h) / det),
        float((a * e - b * d) / det) };
}

CIImage applyMatrix(const CIImage &image, const Matrix &m)
{
    return mapColor(image, [m](float, float, float &r, float &g, float &b) {
        const float nr = m[0] * r + m[1] * g + m[2] * b;
        const float ng = m[3] * r + m[4] * g + m[5] * b;
        const float nb = m[6] * r + m[7] * g + m[8] * b;
        r = nr;
        g = ng;
        b = nb;
    });
}

const QString kImage = QStringLiteral("inputImage");

} // namespace

std::vector<FilterDefinition> colorFilterDefinitions()
{
    std::vector<FilterDefinition> defs;

    // Saturation mixes with the luminance grey, brightness adds, contrast scales about
    // mid-grey, in that order.
    defs.push_back({ QStringLiteral("CIColorControls"),
        { { kImage, QVariant() }, { QStringLiteral("inputSaturation"), 1.0 },
            { QStringLiteral("inputBrightness"), 0.0 }, { QStringLiteral("inputContrast"), 1.0 } },
        [](const QVariantMap &in) {
            const CIImage src = image(in, kImage);
            const float s = float(number(in, QStringLiteral("inputSaturation"), 1));
            const float br = float(number(in, QStringLiteral("inputBrightness"), 0));
            const float ct = float(number(in, QStringLiteral("inputContrast"), 1));
            if (s == 1 && br == 0 && ct == 1)
                return src;
            return mapColor(src, [s, br, ct](float, float, float &r, float &g, float &b) {
                const float l = luminance(r, g, b);
                r = ((l + (r - l) * s + br) - 0.5f) * ct + 0.5f;
                g = ((l + (g - l) * s + br) - 0.5f) * ct + 0.5f;
                b = ((l + (b - l) * s + br) - 0.5f) * ct + 0.5f;
            });
        } });

    // A rotation of the chroma plane of YIQ by the angle (radians).
    defs.push_back({ QStringLiteral("CIHueAdjust"),
        { { kImage, QVariant() }, { QStringLiteral("inputAngle"), 0.0 } },
        [](const QVariantMap &in) {
            const CIImage src = image(in, kImage);
            const double angle = number(in, QStringLiteral("inputAngle"), 0);
            if (angle == 0)
                return src;
            const Matrix yiq { 0.299f, 0.587f, 0.114f, 0.596f, -0.274f, -0.322f, 0.211f, -0.523f,
                0.312f };
            const float c = float(std::cos(angle)), s = float(std::sin(angle));
            const Matrix rotate { 1, 0, 0, 0, c, -s, 0, s, c };
            return applyMatrix(src, multiply(inverse(yiq), multiply(rotate, yiq)));
        } });

    defs.push_back({ QStringLiteral("CIExposureAdjust"),
        { { kImage, QVariant() }, { QStringLiteral("inputEV"), 0.5 } }, [](const QVariantMap &in) {
            const CIImage src = image(in, kImage);
            const double ev = number(in, QStringLiteral("inputEV"), 0.5);
            if (ev == 0)
                return src;
            const float k = float(std::exp2(ev));
            return mapColor(src, [k](float, float, float &r, float &g, float &b) {
                r *= k;
                g *= k;
                b *= k;
            });
        } });

    defs.push_back(
        { QStringLiteral("CIColorInvert"), { { kImage, QVariant() } }, [](const QVariantMap &in) {
             return mapColor(image(in, kImage), [](float, float, float &r, float &g, float &b) {
                 r = 1 - r;
                 g = 1 - g;
                 b = 1 - b;
             });
         } });

    // The luminance grey overlaid with the colour, mixed with the picture by intensity.
    defs.push_back({ QStringLiteral("CIColorMonochrome"),
        { { kImage, QVariant() },
            { QStringLiteral("inputColor"), QVariant::fromValue(CIColor { 0.6, 0.45, 0.3, 1 }) },
            { QStringLiteral("inputIntensity"), 1.0 } },
        [](const QVariantMap &in) {
            const CIColor c = color(in, QStringLiteral("inputColor"), { 0.6, 0.45, 0.3, 1 });
            const float k
                = float(std::clamp(number(in, QStringLiteral("inputIntensity"), 1), 0.0, 1.0));
            const float cr = float(c.r), cg = float(c.g), cb = float(c.b);
            return mapColor(image(in, kImage), [=](float, float, float &r, float &g, float &b) {
                const float l = luminance(r, g, b);
                auto overlay = [l](float tint) {
                    return l < 0.5f ? 2 * l * tint : 1 - 2 * (1 - l) * (1 - tint);
                };
                r += (overlay(cr) - r) * k;
                g += (overlay(cg) - g) * k;
                b += (overlay(cb) - b) * k;
            });
        } });

    defs.push_back({ QStringLiteral("CISepiaTone"),
        { { kImage, QVariant() }, { QStringLiteral("inputIntensity"), 1.0 } },
        [](const QVariantMap &in) {
            const float k
                = float(std::clamp(number(in, QStringLiteral("inputIntensity"), 1), 0.0, 1.0));
            const Matrix sepia { 0.393f, 0.769f, 0.189f, 0.349f, 0.686f, 0.168f, 0.272f, 0.534f,
                0.131f };
            Matrix m {};
            for (size_t i = 0; i < 9; ++i)
                m[i] = sepia[i] * k + ((i % 4 == 0) ? 1 - k : 0);
            return applyMatrix(image(in, kImage), m);
        } });

    return defs;
}

} // namespace Platform::ImageKernels
