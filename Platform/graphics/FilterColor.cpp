// Colour filters: each works on the straight colour of a pixel and keeps its alpha. The
// affine ones (controls, hue, exposure, invert, sepia) work on the premultiplied bytes.
#include "graphics/ImageKernels.h"

#include <array>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    return mapAffine(image, { m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0 });
}

// An affine colour map in fixed point for premultiplied bytes: each coefficient times
// 2^shift, in 16 bits. A component is the sum of the coefficients times red, green, blue
// and alpha (the offset scales with alpha), shifted down with rounding and clamped to
// 0..alpha.
struct FixedMatrix
{
    int shift = 0;
    std::array<int, 12> k {};
};

// The matrix in fixed point with at least 11 bits of fraction, which keeps the sum within
// a quarter level of the float one; nothing when a coefficient is too large for it.
std::optional<FixedMatrix> fixedMatrix(const ColorMatrix &m)
{
    float largest = 0;
    for (float v : m) {
        if (!std::isfinite(v))
            return std::nullopt;
        largest = std::max(largest, std::abs(v));
    }
    FixedMatrix f;
    for (f.shift = 14; f.shift >= 11; --f.shift) {
        if (largest * float(1 << f.shift) < 32767.f)
            break;
    }
    if (f.shift < 11)
        return std::nullopt;
    for (size_t i = 0; i < 12; ++i)
        f.k[i] = int(std::lround(m[i] * float(1 << f.shift)));
    return f;
}

void affineRow(const uchar *s, uchar *d, int n, const FixedMatrix &f)
{
    int x = 0;
    const int half = 1 << (f.shift - 1);
#if defined(__SSE2__)
    // Four pixels at a time. Red and green, and blue and alpha, of each pixel are pairs of
    // 16-bit lanes, so one multiply-add per pair gives two terms of a channel's sum.
    const __m128i zero = _mm_setzero_si128();
    auto pair
        = [](int lo, int hi) { return _mm_set1_epi32(int(unsigned(hi) << 16 | (lo & 0xffff))); };
    const __m128i rgK[3] = { pair(f.k[0], f.k[1]), pair(f.k[4], f.k[5]), pair(f.k[8], f.k[9]) };
    const __m128i baK[3] = { pair(f.k[2], f.k[3]), pair(f.k[6], f.k[7]), pair(f.k[10], f.k[11]) };
    const __m128i rounding = _mm_set1_epi32(half);
    const __m128i shift = _mm_cvtsi32_si128(f.shift);
    for (; x + 4 <= n; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * x));
        const __m128i lo = _mm_unpacklo_epi8(p, zero), hi = _mm_unpackhi_epi8(p, zero);
        const __m128i rg = _mm_unpacklo_epi64(_mm_shuffle_epi32(lo, _MM_SHUFFLE(2, 0, 2, 0)),
            _mm_shuffle_epi32(hi, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i ba = _mm_unpacklo_epi64(_mm_shuffle_epi32(lo, _MM_SHUFFLE(3, 1, 3, 1)),
            _mm_shuffle_epi32(hi, _MM_SHUFFLE(3, 1, 3, 1)));
        auto channel = [&](int i) {
            const __m128i sum
                = _mm_add_epi32(_mm_madd_epi16(rg, rgK[i]), _mm_madd_epi16(ba, baK[i]));
            return _mm_sra_epi32(_mm_add_epi32(sum, rounding), shift);
        };
        // Back to r g b a order in 16 bits (saturating), then clamped to 0..alpha.
        const __m128i redGreen = _mm_packs_epi32(channel(0), channel(1));
        const __m128i blueAlpha = _mm_packs_epi32(channel(2), _mm_srli_epi32(ba, 16));
        const __m128i rb = _mm_unpacklo_epi16(redGreen, blueAlpha);
        const __m128i ga = _mm_unpackhi_epi16(redGreen, blueAlpha);
        __m128i first = _mm_max_epi16(_mm_unpacklo_epi16(rb, ga), zero);
        __m128i second = _mm_max_epi16(_mm_unpackhi_epi16(rb, ga), zero);
        first = _mm_min_epi16(first, _mm_shufflehi_epi16(_mm_shufflelo_epi16(first, 0xFF), 0xFF));
        second
            = _mm_min_epi16(second, _mm_shufflehi_epi16(_mm_shufflelo_epi16(second, 0xFF), 0xFF));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 4 * x), _mm_packus_epi16(first, second));
    }
#endif
    for (; x < n; ++x) {
        const int r = s[4 * x], g = s[4 * x + 1], b = s[4 * x + 2], a = s[4 * x + 3];
        for (int i = 0; i < 3; ++i) {
            const int *k = f.k.data() + 4 * i;
            const int v = (k[0] * r + k[1] * g + k[2] * b + k[3] * a + half) >> f.shift;
            d[4 * x + i] = uchar(std::clamp(v, 0, a));
        }
        d[4 * x + 3] = uchar(a);
    }
}

const QString kImage = QStringLiteral("inputImage");

} // namespace

CIImage mapAffine(const CIImage &input, const ColorMatrix &m)
{
    auto straight = [m](float, float, float &r, float &g, float &b) {
        const float nr = m[0] * r + m[1] * g + m[2] * b + m[3];
        const float ng = m[4] * r + m[5] * g + m[6] * b + m[7];
        const float nb = m[8] * r + m[9] * g + m[10] * b + m[11];
        r = nr;
        g = ng;
        b = nb;
    };
    const std::optional<FixedMatrix> fixed = fixedMatrix(m);
    if (!fixed)
        return mapColor(input, straight);
    return mapRows(input, straight,
        [&fixed](const uchar *s, uchar *d, int n, int, int) { affineRow(s, d, n, *fixed); });
}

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
            // ((l + (c - l) s + br) - 0.5) ct + 0.5 for each component c, l the luminance.
            const float lr = lumaRed, lg = lumaGreen, lb = lumaBlue;
            const float grey = ct * (1 - s), offset = ct * (br - 0.5f) + 0.5f;
            return mapAffine(src,
                { ct * s + grey * lr, grey * lg, grey * lb, offset, grey * lr, ct * s + grey * lg,
                    grey * lb, offset, grey * lr, grey * lg, ct * s + grey * lb, offset });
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
            return mapAffine(src, { k, 0, 0, 0, 0, k, 0, 0, 0, 0, k, 0 });
        } });

    defs.push_back(
        { QStringLiteral("CIColorInvert"), { { kImage, QVariant() } }, [](const QVariantMap &in) {
             return mapAffine(image(in, kImage), { -1, 0, 0, 1, 0, -1, 0, 1, 0, 0, -1, 1 });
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
