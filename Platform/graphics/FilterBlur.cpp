// Filters built on the Gaussian blur.
#include "graphics/ImageKernels.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace Platform::ImageKernels {

namespace {

const QString kImage = QStringLiteral("inputImage");
const QString kRadius = QStringLiteral("inputRadius");
const QString kIntensity = QStringLiteral("inputIntensity");

// f(src, blurred, out, n) over premultiplied float rows of the source's pixels; the result
// keeps the source's extent and surroundings.
template <class F> CIImage withBlur(const CIImage &input, double sigma, F f)
{
    // Materializing first turns a colour outside the buffer into real pixels where the extent is
    // finite, so the blur and the rows fetched below see the whole picture.
    const CIImage src = input.materialized();
    const QRect pr = src.pixelRect();
    // An image that is only a colour has no rows to work on and comes back unfiltered.
    if (pr.isEmpty())
        return src;
    // Blurred once, before the rows are split up; the workers only read src and blurred.
    const CIImage blurred = gaussianBlur(src, sigma);
    auto pixels = allocatePixels(pr);
    const qsizetype bpr = qsizetype(pr.width()) * 4;
    const int w = pr.width();
    parallelFor(pr.height(), 16, [&](int begin, int end) {
        // Scratch for three rows of four floats per pixel, laid end to end: with w = 100, s starts
        // at 0, b at 400 and o at 800. Each call has its own, so parallel bands share nothing but
        // the output, where each writes its own rows.
        std::vector<float> line(size_t(w) * 12);
        float *s = line.data(), *b = s + 4 * w, *o = b + 4 * w;
        for (int y = begin; y < end; ++y) {
            // Here y counts from the lowest row of the buffer, the order fromPixels expects, while
            // fetchRow takes image coordinates; hence the added pr.y().
            fetchRow(src, pr.x(), pr.y() + y, w, s);
            fetchRow(blurred, pr.x(), pr.y() + y, w, b);
            f(s, b, o, w);
            storeRow(o, w, pixels.get() + y * bpr);
        }
    });
    return CIImage::fromPixels(pr, pixels, bpr, src.outsideColor(), src.extent());
}

float clamp01(float v)
{
    return std::clamp(v, 0.f, 1.f);
}

} // namespace

std::vector<FilterDefinition> blurFilterDefinitions()
{
    std::vector<FilterDefinition> defs;

    defs.push_back({ QStringLiteral("CIGaussianBlur"),
        { { kImage, QVariant() }, { kRadius, 10.0 } }, [](const QVariantMap &in) {
            // A negative radius counts as zero. The result keeps whatever extent gaussianBlur
            // gives it, as withBlur is not involved.
            return gaussianBlur(image(in, kImage), std::max(0.0, number(in, kRadius, 10)));
        } });

    // Unsharp masking of the luminance alone: colour moves by the luminance detail.
    defs.push_back({ QStringLiteral("CISharpenLuminance"),
        { { kImage, QVariant() }, { QStringLiteral("inputSharpness"), 0.4 }, { kRadius, 1.69 } },
        [](const QVariantMap &in) {
            const CIImage src = image(in, kImage);
            const float k = float(number(in, QStringLiteral("inputSharpness"), 0.4));
            const double radius = std::max(0.0, number(in, kRadius, 1.69));
            // Either zero leaves no detail to add, so the blur is skipped. A negative sharpness
            // passes and subtracts the detail instead.
            if (k == 0 || radius == 0)
                return src;
            // With k = 0.4, a luminance of 0.6 over a blurred 0.5 gives a detail of 0.04: in an
            // opaque pixel a red of 0.7 becomes 0.74, and one of 0.98 stops at 1.
            return withBlur(src, radius, [k](const float *s, const float *b, float *o, int n) {
                // Shared by both loops: for n = 10 the vector loop takes pixels 0 to 7 and the
                // scalar one the last two.
                int i = 0;
#if defined(__SSE2__)
                // Four pixels at a time, their channels side by side: the same operations
                // on each pixel as below, in the same order.
                const __m128 red = _mm_set1_ps(lumaRed), green = _mm_set1_ps(lumaGreen),
                             blue = _mm_set1_ps(lumaBlue), amount = _mm_set1_ps(k),
                             zero = _mm_setzero_ps();
                // Must stay in step with luminance(), or the last pixels of a row would differ
                // from the rest.
                auto luma = [&](__m128 r, __m128 g, __m128 bl) {
                    return _mm_add_ps(
                        _mm_add_ps(_mm_mul_ps(red, r), _mm_mul_ps(green, g)), _mm_mul_ps(blue, bl));
                };
                for (; i + 4 <= n; i += 4) {
                    __m128 sr = _mm_loadu_ps(s + 4 * i), sg = _mm_loadu_ps(s + 4 * i + 4),
                           sb = _mm_loadu_ps(s + 4 * i + 8), sa = _mm_loadu_ps(s + 4 * i + 12);
                    __m128 br = _mm_loadu_ps(b + 4 * i), bg = _mm_loadu_ps(b + 4 * i + 4),
                           bb = _mm_loadu_ps(b + 4 * i + 8), ba = _mm_loadu_ps(b + 4 * i + 12);
                    // Each register holds one whole pixel until this transposition; only then do
                    // the names fit, sr being four reds.
                    _MM_TRANSPOSE4_PS(sr, sg, sb, sa);
                    _MM_TRANSPOSE4_PS(br, bg, bb, ba);
                    const __m128 detail
                        = _mm_mul_ps(amount, _mm_sub_ps(luma(sr, sg, sb), luma(br, bg, bb)));
                    auto limit = [&](__m128 v) {
                        // Premultiplied components may not exceed their alpha, so that is the
                        // upper limit, not 1.
                        return _mm_min_ps(_mm_max_ps(_mm_add_ps(v, detail), zero), sa);
                    };
                    __m128 r = limit(sr), g = limit(sg), bl = limit(sb), a = sa;
                    _MM_TRANSPOSE4_PS(r, g, bl, a);
                    _mm_storeu_ps(o + 4 * i, r);
                    _mm_storeu_ps(o + 4 * i + 4, g);
                    _mm_storeu_ps(o + 4 * i + 8, bl);
                    _mm_storeu_ps(o + 4 * i + 12, a);
                }
#endif
                for (; i < n; ++i) {
                    const float a = s[4 * i + 3];
                    const float detail = k
                        * (luminance(s[4 * i], s[4 * i + 1], s[4 * i + 2])
                            - luminance(b[4 * i], b[4 * i + 1], b[4 * i + 2]));
                    for (int c = 0; c < 3; ++c)
                        o[4 * i + c] = std::clamp(s[4 * i + c] + detail, 0.f, a);
                    o[4 * i + 3] = a;
                }
            });
        } });

    // Gloom darkens towards the blurred picture multiplied in; bloom brightens by screening
    // it over; intensity mixes the effect with the picture.
    for (const bool gloom : { true, false }) {
        // The lambda copies gloom, since it outlives this pass of the loop.
        defs.push_back({ gloom ? QStringLiteral("CIGloom") : QStringLiteral("CIBloom"),
            { { kImage, QVariant() }, { kRadius, 10.0 }, { kIntensity, 0.5 } },
            [gloom](const QVariantMap &in) {
                const CIImage src = image(in, kImage);
                const float k = float(std::clamp(number(in, kIntensity, 0.5), 0.0, 1.0));
                const double radius = std::max(0.0, number(in, kRadius, 10));
                // Only zero intensity is a shortcut: even an unblurred picture changes when
                // multiplied or screened with itself.
                if (k == 0)
                    return src;
                return withBlur(
                    src, radius, [k, gloom](const float *s, const float *b, float *o, int n) {
                        for (int i = 0; i < n; ++i) {
                            const float a = s[4 * i + 3], ba = b[4 * i + 3];
                            // Source and blur are each divided by their own alpha, as the two
                            // differ near soft edges; a fully transparent pixel counts as black
                            // instead of dividing by zero.
                            const float inv = a > 0 ? 1 / a : 0, binv = ba > 0 ? 1 / ba : 0;
                            for (int c = 0; c < 3; ++c) {
                                const float sc = clamp01(s[4 * i + c] * inv);
                                const float bc = clamp01(b[4 * i + c] * binv);
                                // For sc = 0.5 and bc = 0.8, gloom gives 0.4 and bloom 0.9; at k =
                                // 0.5 the mixes are 0.45 and 0.7. With all inputs in 0..1 the mix
                                // stays there too, so multiplying by a needs no further clamp.
                                const float fx = gloom ? sc * bc : sc + bc - sc * bc;
                                o[4 * i + c] = (sc + (fx - sc) * k) * a;
                            }
                            o[4 * i + 3] = a;
                        }
                    });
            } });
    }
    return defs;
}

} // namespace Platform::ImageKernels
