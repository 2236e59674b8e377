#include "composition/SharpenLuminance.h"

#include "graphics/ImageKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#define SHARPEN_AVX2 1
#include <immintrin.h>
#endif

// Fixed point throughout, the same arithmetic with AVX2 (sixteen 16-bit lanes), SSE2 (eight)
// or without:
// luminance in 1/128 levels (0 to 32640), the blur as 16-bit weights that sum to 65536
// applied by high-half products, and the detail as a high-half product too. Any machine thus
// gives the same pixels.
namespace Platform::SharpenLuminance {

namespace IK = ImageKernels;

namespace {

constexpr double defaultSharpness = 0.4;
constexpr double defaultRadius = 1.69;
// A wider blur adds nothing a frame needs and would only cost time.
constexpr int maxReach = 16;
// Taps beyond 2.5 sigma hold under 1 % of the weight; they go to the centre.
constexpr double reachInSigmas = 2.5;

// Luminance weights of the filter registry (0.2125, 0.7154, 0.0721) in 1/256, halved below.
constexpr int lumaR = 54, lumaG = 183, lumaB = 19;

struct Kernel
{
    int reach = 0;
    std::vector<uint16_t> weights; // 2 * reach + 1 taps, summing to 65536 with the centre
    uint32_t centre = 0; // the centre tap, which may be 65536 itself
};

// A sampled Gaussian of sigma.
Kernel gaussian(double sigma)
{
    const int reach = std::clamp(int(std::ceil(reachInSigmas * sigma)), 1, maxReach);
    std::vector<double> w(size_t(2 * reach + 1));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += w[size_t(i + reach)] = std::exp(-0.5 * i * i / (sigma * sigma));
    Kernel kernel;
    kernel.reach = reach;
    kernel.weights.resize(w.size());
    int64_t total = 0;
    for (size_t i = 0; i < w.size(); ++i)
        total += kernel.weights[i] = uint16_t(std::lround(w[i] / sum * 65536 * 0.999));
    // The centre takes what rounding left over, so a flat picture stays exactly flat.
    kernel.centre = uint32_t(65536 - (total - kernel.weights[size_t(reach)]));
    kernel.weights[size_t(reach)] = 0;
    return kernel;
}

inline uint16_t product(uint16_t value, uint32_t weight)
{
    return uint16_t((uint32_t(value) * weight) >> 16);
}

// Luminance in 1/128 levels of n pixels.
void lumaRow(const uchar *s, int n, uint16_t *out)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights = _mm_setr_epi16(lumaR, lumaG, lumaB, 0, lumaR, lumaG, lumaB, 0);
    for (; x + 4 <= n; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * x));
        // (r wr + g wg, b wb) per pixel, then the two halves added.
        const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(p, zero), weights);
        const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(p, zero), weights);
        const __m128i pairs = _mm_add_epi32(_mm_shuffle_epi32(lo, 0xB1), lo); // 0+1, 2+3
        const __m128i pairs2 = _mm_add_epi32(_mm_shuffle_epi32(hi, 0xB1), hi);
        // Lanes 0 and 2 hold the sums of pixel 0, 1 (lo) and 2, 3 (hi).
        __m128i sums
            = _mm_unpacklo_epi64(_mm_shuffle_epi32(pairs, 0x08), _mm_shuffle_epi32(pairs2, 0x08));
        sums = _mm_srli_epi32(sums, 1);
        // Four 32-bit sums below 32768 to 16 bits.
        sums = _mm_packs_epi32(sums, sums);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + x), sums);
    }
#endif
    for (; x < n; ++x)
        out[x] = uint16_t((lumaR * s[4 * x] + lumaG * s[4 * x + 1] + lumaB * s[4 * x + 2]) >> 1);
}

// The taps pair up around the centre: (a + b) x w, a and b below 32768, so the sum fits.
inline uint32_t tapWeight(const Kernel &k, int t)
{
    return t == k.reach ? k.centre : k.weights[size_t(t)];
}

#if SHARPEN_AVX2
// blur's vector loop sixteen values at a time; returns how many it did. (No lambdas here:
// they would not take the function's target.)
__attribute__((target("avx2"))) int blurAvx2(
    const uint16_t *const *rows, int n, const Kernel &k, uint16_t *out)
{
    const int r = k.reach;
    __m256i weights[maxReach + 1];
    for (int t = 0; t <= r; ++t)
        weights[t] = _mm256_set1_epi16(short(tapWeight(k, t)));
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        __m256i acc = _mm256_mulhi_epu16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows[r] + x)), weights[r]);
        for (int t = 0; t < r; ++t) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows[t] + x));
            const __m256i b
                = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows[2 * r - t] + x));
            acc = _mm256_add_epi16(acc, _mm256_mulhi_epu16(_mm256_add_epi16(a, b), weights[t]));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), acc);
    }
    return x;
}
#endif

// out[x] = sum over t of rows[t][x] x weight[t]; across a row, rows[t] = in + t.
void blur(const uint16_t *const *rows, int n, const Kernel &k, uint16_t *out)
{
    const int r = k.reach;
    int x = 0;
#if SHARPEN_AVX2
    if (k.centre < 65536 && IK::avx2())
        x = blurAvx2(rows, n, k, out);
#endif
#if defined(__SSE2__)
    if (k.centre < 65536) {
        __m128i weights[maxReach + 1];
        for (int t = 0; t <= r; ++t)
            weights[t] = _mm_set1_epi16(short(tapWeight(k, t)));
        for (; x + 8 <= n; x += 8) {
            auto at = [&](int t) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[t] + x));
            };
            __m128i acc = _mm_mulhi_epu16(at(r), weights[r]);
            for (int t = 0; t < r; ++t)
                acc = _mm_add_epi16(
                    acc, _mm_mulhi_epu16(_mm_add_epi16(at(t), at(2 * r - t)), weights[t]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), acc);
        }
    }
#endif
    for (; x < n; ++x) {
        uint32_t acc = product(rows[r][x], tapWeight(k, r));
        for (int t = 0; t < r; ++t)
            acc += product(uint16_t(rows[t][x] + rows[2 * r - t][x]), tapWeight(k, t));
        out[x] = uint16_t(acc);
    }
}

#if SHARPEN_AVX2
// Four pixels as sixteen 16-bit channels moved by their detail (each pixel's four times),
// limited to 0 and their alpha: the SSE2 loop's steps, on twice the pixels.
__attribute__((target("avx2"))) inline __m256i sharpenedAvx2(__m256i pixels4, __m256i detail4)
{
    const __m256i colours
        = _mm256_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0);
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pixels4, 0xFF), 0xFF);
    const __m256i v = _mm256_add_epi16(pixels4, _mm256_and_si256(detail4, colours));
    return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), alpha);
}

// sharpenRow's vector loop eight pixels at a time; returns how many it did.
__attribute__((target("avx2"))) int sharpenRowAvx2(
    const uchar *s, const uint16_t *luma, const uint16_t *blurred, int n, int16_t gain, uchar *out)
{
    const __m128i g = _mm_set1_epi16(gain);
    // Each pixel's detail pair (two copies) to all four of its channels.
    const __m256i spread = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i *>(luma + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blurred + x));
        const __m128i d = _mm_mulhi_epi16(_mm_sub_epi16(l, b), g);
        const __m256i pairs = _mm256_castsi128_si256(_mm_unpacklo_epi16(d, d));
        const __m256i pairs2 = _mm256_castsi128_si256(_mm_unpackhi_epi16(d, d));
        const __m256i d0 = _mm256_permutevar8x32_epi32(pairs, spread);
        const __m256i d1 = _mm256_permutevar8x32_epi32(pairs2, spread);
        const __m256i p0
            = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * x)));
        const __m256i p1 = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * x + 16)));
        // Packed per 128-bit half: pixels 0 1 4 5 | 2 3 6 7, put back in order.
        const __m256i packed = _mm256_packus_epi16(sharpenedAvx2(p0, d0), sharpenedAvx2(p1, d1));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(out + 4 * x), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return x;
}
#endif

// The colours of n pixels moved by the luminance detail gain x (luma - blurred), limited to
// 0 and the pixel's alpha; gain in 1/65536 of a level per 1/128 level (signed).
void sharpenRow(
    const uchar *s, const uint16_t *luma, const uint16_t *blurred, int n, int16_t gain, uchar *out)
{
    int x = 0;
#if SHARPEN_AVX2
    if (IK::avx2())
        x = sharpenRowAvx2(s, luma, blurred, n, gain, out);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i colours = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m128i g = _mm_set1_epi16(gain);
    auto apply = [&](__m128i pixels2, __m128i detail2) {
        // pixels2: two pixels as 16-bit channels; detail2: each pixel's detail four times.
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels2, 0xFF), 0xFF);
        __m128i v = _mm_add_epi16(pixels2, _mm_and_si128(detail2, colours));
        return _mm_min_epi16(_mm_max_epi16(v, zero), alpha);
    };
    for (; x + 8 <= n; x += 8) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i *>(luma + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blurred + x));
        const __m128i d = _mm_mulhi_epi16(_mm_sub_epi16(l, b), g);
        const __m128i d0 = _mm_unpacklo_epi16(d, d), d1 = _mm_unpackhi_epi16(d, d);
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * x));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * x + 16));
        const __m128i a = apply(_mm_unpacklo_epi8(p0, zero), _mm_unpacklo_epi32(d0, d0));
        const __m128i bq = apply(_mm_unpackhi_epi8(p0, zero), _mm_unpackhi_epi32(d0, d0));
        const __m128i c = apply(_mm_unpacklo_epi8(p1, zero), _mm_unpacklo_epi32(d1, d1));
        const __m128i e = apply(_mm_unpackhi_epi8(p1, zero), _mm_unpackhi_epi32(d1, d1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * x), _mm_packus_epi16(a, bq));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * x + 16), _mm_packus_epi16(c, e));
    }
#endif
    for (; x < n; ++x) {
        const int diff = int16_t(luma[x] - blurred[x]);
        // The high half of a signed product rounds down, as _mm_mulhi_epi16 does.
        const int detail = (diff * gain) >> 16;
        const int alpha = s[4 * x + 3];
        for (int c = 0; c < 3; ++c)
            out[4 * x + c] = uchar(std::clamp(s[4 * x + c] + detail, 0, alpha));
        out[4 * x + 3] = uchar(alpha);
    }
}

} // namespace

CIImage apply(const CIImage &image, double sharpness, double radius)
{
    if (image.isNull() || image.isInfinite() || !(sharpness != 0) || !(radius > 0))
        return image;
    const CIImage src = image.materialized();
    const QRect rect = IK::clipToExtent(src.pixelRect(), src.extent());
    if (rect.isEmpty())
        return src;
    const int w = rect.width(), h = rect.height();
    const Kernel kernel = gaussian(radius);
    const int reach = kernel.reach;
    // Detail in levels = sharpness x (luma - blurred) / 128, as a 1/65536 gain.
    const auto gain = int16_t(std::clamp(std::lround(sharpness / 128 * 65536), -32768L, 32767L));
    const qsizetype left = qsizetype(rect.x() - src.pixelRect().x()) * 4;
    auto pixelsOf = [&](int y) { return src.row(rect.y() + y) + left; };

    // Row by row: each row's luminance blurred across (the row's end values repeated), kept
    // in a ring for as long as rows within reach of it are still to be finished; then the
    // ring's rows blurred down (the end rows repeated) and the detail applied. The ring's
    // rows stay in the cache, where two whole planes of the frame did not. A chunk of rows
    // makes the reach rows above and below it for itself.
    auto pixels = IK::allocatePixels(rect);
    const qsizetype bpr = qsizetype(w) * 4;
    const int ringRows = 2 * reach + 1;
    IK::parallelFor(h, 48, [&](int begin, int end) {
        // Every value of a ring row is written before it is read.
        const auto buffers = std::make_unique_for_overwrite<uint16_t[]>(
            size_t(w) * (2 * ringRows + 2) + size_t(2 * reach));
        uint16_t *const lumaRing = buffers.get();
        uint16_t *const acrossRing = lumaRing + size_t(w) * ringRows;
        uint16_t *const blurred = acrossRing + size_t(w) * ringRows;
        uint16_t *const padded = blurred + w;
        std::vector<const uint16_t *> taps(static_cast<size_t>(ringRows));
        std::vector<const uint16_t *> rows(static_cast<size_t>(ringRows));
        for (int t = 0; t < ringRows; ++t)
            taps[size_t(t)] = padded + t;
        auto slot = [&](int j) { return size_t(j % ringRows) * size_t(w); };
        int next = std::max(0, begin - reach); // the next row to make
        for (int y = begin; y < end; ++y) {
            for (; next <= std::min(h - 1, y + reach); ++next) {
                uint16_t *l = lumaRing + slot(next);
                lumaRow(pixelsOf(next), w, l);
                std::fill(padded, padded + reach, l[0]);
                std::copy(l, l + w, padded + reach);
                std::fill(padded + reach + w, padded + 2 * reach + w, l[w - 1]);
                blur(taps.data(), w, kernel, acrossRing + slot(next));
            }
            for (int t = -reach; t <= reach; ++t)
                rows[size_t(t + reach)] = acrossRing + slot(std::clamp(y + t, 0, h - 1));
            blur(rows.data(), w, kernel, blurred);
            sharpenRow(pixelsOf(y), lumaRing + slot(y), blurred, w, gain, pixels.get() + y * bpr);
        }
    });
    return CIImage::fromPixels(rect, pixels, bpr, { 0, 0, 0, 0 }, src.extent());
}

std::shared_ptr<CIFilter> filter()
{
    const QString image = QStringLiteral("inputImage");
    const QString sharpness = QStringLiteral("inputSharpness");
    const QString radius = QStringLiteral("inputRadius");
    return std::make_shared<CIFilter>(QStringLiteral("CISharpenLuminance"),
        QVariantMap {
            { image, QVariant() }, { sharpness, defaultSharpness }, { radius, defaultRadius } },
        [=](const QVariantMap &in) {
            return apply(IK::image(in, image), IK::number(in, sharpness, defaultSharpness),
                IK::number(in, radius, defaultRadius));
        });
}

} // namespace Platform::SharpenLuminance
