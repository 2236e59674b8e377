#include "composition/CompositionCanvas.h"

#include "composition/PixelArithmetic.h"
#include "graphics/ImageKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Platform {

namespace PA = PixelArithmetic;

namespace {

constexpr int rowGrain = 16;

// The pixels [first, first + count) of one axis that a stretch [origin, origin + length]
// touches, within [0, limit).
struct Span
{
    int first = 0;
    int count = 0;
};

Span spanOf(double origin, double length, int limit)
{
    const double from = std::max(0.0, std::floor(origin));
    const double to = std::min(double(limit), std::ceil(origin + length));
    if (!(to > from))
        return {};
    return { int(from), int(to - from) };
}

// What a drawing of rect at opacity touches: its weight and the pixels; nothing when it
// touches none.
struct Area
{
    uint32_t alpha;
    Span columns, rows;
};

std::optional<Area> areaOf(const QRectF &rect, double opacity, QSize size)
{
    const uint32_t alpha = PA::weightOf(opacity);
    if (alpha == 0 || !(rect.width() > 0) || !(rect.height() > 0))
        return std::nullopt;
    const Area area { alpha, spanOf(rect.x(), rect.width(), size.width()),
        spanOf(rect.y(), rect.height(), size.height()) };
    if (area.columns.count == 0 || area.rows.count == 0)
        return std::nullopt;
    return area;
}

// How much of pixel [p, p + 1] lies inside [origin, origin + length], as a weight.
uint32_t coverage(int p, double origin, double length)
{
    const double inside = std::min(p + 1.0, origin + length) - std::max(double(p), origin);
    return PA::weightOf(inside);
}

// Where one destination pixel samples a texture axis: texels i0 and i1, the weight of i1 in
// 0..255, and the pixel's coverage by the picture.
struct Tap
{
    int i0 = 0;
    int i1 = 0;
    uint32_t f = 0;
    uint32_t cover = 256;
};

// The texel pair and weight at texture coordinate u (texel centres at i + 0.5, so u counts
// from the centre of texel 0), edge texels repeated.
Tap tapAt(double u, int texels)
{
    Tap tap;
    const double fixed = std::floor(u * 256 + 0.5);
    if (!(fixed >= 0)) // negative or NaN: the first texel
        return tap;
    if (fixed >= double(texels - 1) * 256) {
        tap.i0 = tap.i1 = texels - 1;
        return tap;
    }
    const auto whole = int64_t(fixed);
    tap.i0 = int(whole >> 8);
    tap.i1 = tap.i0 + 1;
    tap.f = uint32_t(whole & 255);
    return tap;
}

std::vector<Tap> tapsAlong(Span span, double origin, double length, int texels)
{
    std::vector<Tap> taps(size_t(span.count));
    const double scale = length / texels;
    for (int k = 0; k < span.count; ++k) {
        const int p = span.first + k;
        taps[size_t(k)] = tapAt((p + 0.5 - origin) / scale - 0.5, texels);
        taps[size_t(k)].cover = coverage(p, origin, length);
    }
    return taps;
}

// (a x (256 - f) + b x f) / 256 of every channel of count pixels.
void lerpRows(const CompositionPixel *a, const CompositionPixel *b, int count, uint32_t f,
    CompositionPixel *out)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i fv = _mm_set1_epi16(short(f)), gv = _mm_set1_epi16(short(256 - f));
    for (; x + 4 <= count; x += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + x));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + x));
        auto half = [&](__m128i ua, __m128i ub) {
            return _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(ua, gv), _mm_mullo_epi16(ub, fv)), 8);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < count; ++x)
        out[x] = PA::lerp(a[x], b[x], f);
}

// Whether the taps walk texels one by one with no fraction and full coverage: the picture
// lies on whole pixels at its own size along that axis.
bool isUnitStep(const std::vector<Tap> &taps)
{
    for (size_t k = 0; k < taps.size(); ++k)
        if (taps[k].f != 0 || taps[k].cover != 256 || taps[k].i0 != taps[0].i0 + int(k))
            return false;
    return true;
}

// A source pixel modulated by the weight m and the shade, then put over the destination.
inline CompositionPixel paint(CompositionPixel s, uint32_t m, uint32_t shade, CompositionPixel d)
{
    if (shade != 256)
        s = PA::shaded(s, shade);
    if (m != 256)
        s = PA::scaled(s, m);
    return PA::over(s, d);
}

// The row kernels take their values as plain arguments and their destination as a restricted
// pointer, so that the compiler keeps everything in registers across the stores. With SSE2
// they work on two pixels at a time as 16-bit channels, with the very arithmetic of the
// packed scalar forms (floor of the products over 256), so both give the same pixels.

#if defined(__SSE2__)
// Two pixels of 16-bit channels modulated by their weights m (per pixel, in all four lanes)
// and the shade, then put over the two pixels at d.
inline void paintTwo(
    __m128i v, __m128i m, bool modulate, __m128i shade, bool shaded, CompositionPixel *__restrict d)
{
    const __m128i zero = _mm_setzero_si128();
    if (shaded) {
        const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
        const __m128i tinted = _mm_srli_epi16(_mm_mullo_epi16(v, shade), 8);
        v = _mm_or_si128(_mm_andnot_si128(alphaLanes, tinted), _mm_and_si128(alphaLanes, v));
    }
    if (modulate)
        v = _mm_srli_epi16(_mm_mullo_epi16(v, m), 8);
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
    const __m128i under
        = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(d)), zero);
    const __m128i kept
        = _mm_srli_epi16(_mm_mullo_epi16(under, _mm_sub_epi16(_mm_set1_epi16(256), alpha)), 8);
    _mm_storel_epi64(
        reinterpret_cast<__m128i *>(d), _mm_packus_epi16(_mm_add_epi16(v, kept), zero));
}
#endif

// n pixels of s painted over d with the weight m and the shade.
void paintRun(CompositionPixel *__restrict d, const CompositionPixel *__restrict s, int n,
    uint32_t m, uint32_t shade)
{
    int x = 0;
    if (m == 256 && shade == 256) {
        // Opaque pictures, the common case, are then a copy.
#if defined(__SSE2__)
        const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
        for (; x + 4 <= n; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + x));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, opaque), opaque)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), p);
                continue;
            }
            for (int k = x; k < x + 4; ++k)
                d[k] = PA::over(s[k], d[k]);
        }
#endif
        for (; x < n; ++x)
            d[x] = PA::over(s[x], d[x]);
        return;
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i mv = _mm_set1_epi16(short(m)), sv = _mm_set1_epi16(short(shade));
    for (; x + 2 <= n; x += 2) {
        const __m128i v
            = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(s + x)), zero);
        paintTwo(v, mv, m != 256, sv, shade != 256, d + x);
    }
#endif
    for (; x < n; ++x)
        d[x] = paint(s[x], m, shade, d[x]);
}

// A tap's two weights (of texel i0 and i1) as the eight 16-bit lanes the SSE2 path of
// paintTaps multiplies a texel pair by.
struct TapWeights
{
    int16_t lanes[8];
};

// The columns of a draw: every column's tap, and for the interior run, where each column
// reads the texel pair i0, i0 + 1 and is wholly covered, the first texels and the weights in
// arrays of their own. Only the few columns at the picture's edges are outside that run.
struct Across
{
    std::vector<Tap> taps;
    int interiorBegin = 0, interiorEnd = 0;
    std::vector<int32_t> first;
    std::vector<TapWeights> weights;
};

Across acrossTable(std::vector<Tap> taps)
{
    Across table;
    auto interior = [](const Tap &t) { return t.cover == 256 && t.i1 == t.i0 + 1; };
    const int n = int(taps.size());
    int begin = 0, end = n;
    while (begin < n && !interior(taps[size_t(begin)]))
        ++begin;
    while (end > begin && !interior(taps[size_t(end - 1)]))
        --end;
    // Columns in between are interior: clamping and partial coverage happen at the ends only.
    table.interiorBegin = begin;
    table.interiorEnd = end;
    table.first.resize(taps.size());
    table.weights.resize(taps.size());
    for (int x = begin; x < end; ++x) {
        const Tap &t = taps[size_t(x)];
        const auto g = int16_t(256 - t.f), f = int16_t(t.f);
        table.first[size_t(x)] = t.i0;
        table.weights[size_t(x)] = { { g, g, g, g, f, f, f, f } };
    }
    table.taps = std::move(taps);
    return table;
}

// One pixel sampled across source by its tap, painted over d.
inline void paintTap(CompositionPixel *__restrict d, const CompositionPixel *__restrict source,
    const Tap &c, uint32_t m, uint32_t shade)
{
    const uint32_t weight = c.cover == 256 ? m : (m * c.cover + 128) >> 8;
    *d = paint(PA::lerp(source[c.i0], source[c.i1], c.f), weight, shade, *d);
}

// The pixels sampled across source by the columns, painted over d with the weight m (times
// each edge column's coverage) and the shade.
void paintAcross(CompositionPixel *__restrict d, const CompositionPixel *__restrict source,
    const Across &across, uint32_t m, uint32_t shade)
{
    const int n = int(across.taps.size());
    int x = 0;
    for (; x < across.interiorBegin; ++x)
        paintTap(d + x, source, across.taps[size_t(x)], m, shade);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i sv = _mm_set1_epi16(short(shade));
    const __m128i mv = _mm_set1_epi16(short(m));
    const bool plain = m == 256 && shade == 256;
    const int32_t *first = across.first.data();
    const TapWeights *weights = across.weights.data();
    for (; x + 2 <= across.interiorEnd; x += 2) {
        // Each pixel's texel pair in one load, weighted, and the halves added.
        auto weighted = [&](int k) {
            const __m128i pair = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(source + first[k])), zero);
            return _mm_mullo_epi16(
                pair, _mm_loadu_si128(reinterpret_cast<const __m128i *>(weights[k].lanes)));
        };
        const __m128i t0 = weighted(x), t1 = weighted(x + 1);
        const __m128i v = _mm_srli_epi16(
            _mm_add_epi16(_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1)), 8);
        if (plain) {
            const __m128i packed = _mm_packus_epi16(v, zero);
            if ((uint64_t(_mm_cvtsi128_si64(packed)) & 0xFF000000FF000000ull)
                == 0xFF000000FF000000ull) {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(d + x), packed);
                continue;
            }
        }
        paintTwo(v, mv, m != 256, sv, shade != 256, d + x);
    }
#endif
    for (; x < n; ++x)
        paintTap(d + x, source, across.taps[size_t(x)], m, shade);
}

// One column of a quad in perspective: the texel pair across, the drawn stretch [low, high]
// of rows, and the texture row at the centre of row 0 and per row, in 1/65536 texels.
struct QuadColumn
{
    Tap tap;
    double low = 0, high = 0;
    int64_t v0 = 0, dv = 0;
    int firstRow = 0, lastRow = -1; // rows touched, inclusive; none by default
};

struct QuadTexture
{
    const CompositionTexture *texture; // null: a plain colour
    int height;
    const uchar *origin; // row 0
    qsizetype stride; // bytes from one row to the next
};

// The texel between rows r0 and r1 (weight f of r1) and the tap's columns: down first,
// then across, with SSE2 or without alike.
inline CompositionPixel bilinear(const uchar *r0, const uchar *r1, const Tap &tap, uint32_t f)
{
    const auto *a = reinterpret_cast<const CompositionPixel *>(r0);
    const auto *b = reinterpret_cast<const CompositionPixel *>(r1);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i top, bottom;
    if (tap.i1 == tap.i0 + 1) {
        top = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + tap.i0));
        bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(b + tap.i0));
    } else {
        top = _mm_unpacklo_epi32(
            _mm_cvtsi32_si128(int(a[tap.i0])), _mm_cvtsi32_si128(int(a[tap.i1])));
        bottom = _mm_unpacklo_epi32(
            _mm_cvtsi32_si128(int(b[tap.i0])), _mm_cvtsi32_si128(int(b[tap.i1])));
    }
    const __m128i fv = _mm_set1_epi16(short(f));
    const __m128i down = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero),
                                                          _mm_sub_epi16(_mm_set1_epi16(256), fv)),
                                            _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), fv)),
        8);
    const short fx = short(tap.f), gx = short(256 - tap.f);
    const __m128i weighted = _mm_mullo_epi16(down, _mm_setr_epi16(gx, gx, gx, gx, fx, fx, fx, fx));
    const __m128i across = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
    return CompositionPixel(_mm_cvtsi128_si32(_mm_packus_epi16(across, zero)));
#else
    return PA::lerp(PA::lerp(a[tap.i0], b[tap.i0], f), PA::lerp(a[tap.i1], b[tap.i1], f), tap.f);
#endif
}

// d[x] = d[x] x (256 - w[x]) / 256 + s[x] x w[x] / 256; runs of 0 and 256 are skipped and
// copied four pixels at a time.
void mixRow(CompositionPixel *__restrict d, const CompositionPixel *__restrict s,
    const uint16_t *__restrict w, int n)
{
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        uint64_t four;
        std::memcpy(&four, w + x, sizeof four);
        if (four == 0)
            continue;
        if (four == 0x0100010001000100ull) {
            std::memcpy(d + x, s + x, 4 * sizeof(CompositionPixel));
            continue;
        }
        if (w[x] == w[x + 1] && w[x] == w[x + 2] && w[x] == w[x + 3] && w[x] < 256) {
            // One weight for the four, as a whole mix has: the rows' lerp.
            lerpRows(d + x, s + x, 4, w[x], d + x);
            continue;
        }
        for (int k = x; k < x + 4; ++k)
            d[k] = w[k] >= 256 ? s[k] : PA::lerp(d[k], s[k], w[k]);
    }
    for (; x < n; ++x)
        d[x] = w[x] >= 256 ? s[x] : PA::lerp(d[x], s[x], w[x]);
}

// The texel pair and weight down the texture at v (1/65536 texels from the centre of row 0),
// edge rows repeated.
inline void rowsAt(int64_t v, int height, int &j0, int &j1, uint32_t &f)
{
    j0 = j1 = 0;
    f = 0;
    if (v >= int64_t(height - 1) << 16) {
        j0 = j1 = height - 1;
    } else if (v > 0) {
        j0 = int(v >> 16);
        j1 = j0 + 1;
        f = uint32_t(v >> 8) & 255;
    }
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define CANVAS_AVX2 1
#include <immintrin.h>

// paintQuadColumn's short way two rows at a time, each in one half of a 256-bit register with
// the SSE2 loop's very arithmetic; returns the first row it left. column points at texel i0
// of texture row 0. (No lambdas here: they would not take the target.)
__attribute__((target("avx2"))) int quadRowsAvx2(CompositionPixel *__restrict d, qsizetype stride,
    const uchar *column, qsizetype sourceStride, int64_t v, int64_t dv, int from, int to,
    __m128i across, __m128i shade, bool tinted, uint32_t m)
{
    const __m256i acrossBoth = _mm256_broadcastsi128_si256(across);
    const __m256i shadeBoth = _mm256_broadcastsi128_si256(shade);
    const __m256i full = _mm256_set1_epi16(256);
    int y = from;
    for (; y + 1 <= to; y += 2, v += 2 * dv) {
        const int64_t w = v + dv;
        const uchar *a = column + (v >> 16) * sourceStride;
        const uchar *b = column + (w >> 16) * sourceStride;
        const __m256i top = _mm256_cvtepu8_epi16(
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a)),
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(b))));
        const __m256i bottom = _mm256_cvtepu8_epi16(
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + sourceStride)),
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(b + sourceStride))));
        const __m256i fv = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_set1_epi16(short(uint32_t(v >> 8) & 255))),
            _mm_set1_epi16(short(uint32_t(w >> 8) & 255)), 1);
        const __m256i down = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(top, _mm256_sub_epi16(full, fv)),
                _mm256_mullo_epi16(bottom, fv)),
            8);
        const __m256i weighted = _mm256_mullo_epi16(down, acrossBoth);
        __m256i texel
            = _mm256_srli_epi16(_mm256_add_epi16(weighted, _mm256_srli_si256(weighted, 8)), 8);
        if (tinted)
            texel = _mm256_srli_epi16(_mm256_mullo_epi16(texel, shadeBoth), 8);
        const __m256i packed = _mm256_packus_epi16(texel, _mm256_setzero_si256());
        const auto first = CompositionPixel(_mm256_extract_epi32(packed, 0));
        const auto second = CompositionPixel(_mm256_extract_epi32(packed, 4));
        CompositionPixel &outA = d[y * stride];
        outA = PA::over(m == 256 ? first : PA::scaled(first, m), outA);
        CompositionPixel &outB = d[(y + 1) * stride];
        outB = PA::over(m == 256 ? second : PA::scaled(second, m), outB);
    }
    return y;
}
#endif

// One column of a quad, from its first row to its last: the texels sampled bilinearly down
// the column (or the colour), weighted by the column's coverage and at its two ends by the
// rows', painted over the pixels from d upwards (stride pixels apart).
void paintQuadColumn(CompositionPixel *__restrict d, qsizetype stride, const QuadColumn c,
    QuadTexture source, CompositionPixel colour, uint32_t alpha, uint32_t tint)
{
    const uint32_t m = c.tap.cover == 256 ? alpha : (alpha * c.tap.cover + 128) >> 8;
    // Any row, with all the checks; the two end rows and those beyond the texture's edge rows.
    auto general = [&](int y) {
        uint32_t weight = m;
        if (y == c.firstRow || y == c.lastRow)
            weight = (m * coverage(y, c.low, c.high - c.low) + 128) >> 8;
        CompositionPixel s = colour;
        if (source.texture) {
            int j0, j1;
            uint32_t f;
            rowsAt(c.v0 + c.dv * y, source.height, j0, j1, f);
            s = bilinear(
                source.origin + j0 * source.stride, source.origin + j1 * source.stride, c.tap, f);
        }
        d[y * stride] = paint(s, weight, tint, d[y * stride]);
    };
    if (c.lastRow < c.firstRow)
        return;
    general(c.firstRow);
    if (c.lastRow == c.firstRow)
        return;
    // The inner rows whose sample lies strictly between the texture's first and last rows
    // (v runs up the column: dv > 0) take the short way.
    int from = c.firstRow + 1, to = c.lastRow - 1;
    if (source.texture && c.dv > 0) {
        const int64_t last = int64_t(source.height - 1) << 16;
        while (from <= to && c.v0 + c.dv * from <= 0)
            general(from++);
        while (to >= from && c.v0 + c.dv * to >= last)
            general(to--);
    }
    if (!source.texture) {
        // A plain colour: the same pixel all the way.
        const CompositionPixel s = paint(colour, m, tint, 0);
        const bool opaque = PA::alphaOf(s) == 255;
        for (int y = from; y <= to; ++y)
            d[y * stride] = opaque ? s : PA::over(s, d[y * stride]);
    } else if (c.dv <= 0 || c.tap.i1 != c.tap.i0 + 1) {
        for (int y = from; y <= to; ++y)
            general(y);
    } else {
        int64_t v = c.v0 + c.dv * from;
        const uchar *column = source.origin + qsizetype(c.tap.i0) * 4;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi16(256);
        const short fx = short(c.tap.f), gx = short(256 - c.tap.f);
        const __m128i across = _mm_setr_epi16(gx, gx, gx, gx, fx, fx, fx, fx);
        const short t = short(tint);
        const __m128i shade = _mm_setr_epi16(t, t, t, 256, t, t, t, 256);
#endif
        int y = from;
#if CANVAS_AVX2
        if (ImageKernels::avx2()) {
            y = quadRowsAvx2(
                d, stride, column, source.stride, v, c.dv, from, to, across, shade, tint != 256, m);
            v = c.v0 + c.dv * y;
        }
#endif
        for (; y <= to; ++y, v += c.dv) {
            const uchar *r0 = column + (v >> 16) * source.stride;
            const uint32_t f = uint32_t(v >> 8) & 255;
#if defined(__SSE2__)
            const __m128i top
                = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(r0)), zero);
            const __m128i bottom = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(r0 + source.stride)), zero);
            const __m128i fv = _mm_set1_epi16(short(f));
            const __m128i down
                = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_sub_epi16(full, fv)),
                                     _mm_mullo_epi16(bottom, fv)),
                    8);
            const __m128i weighted = _mm_mullo_epi16(down, across);
            __m128i texel = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
            if (tint != 256)
                texel = _mm_srli_epi16(_mm_mullo_epi16(texel, shade), 8);
            const auto s = CompositionPixel(_mm_cvtsi128_si32(_mm_packus_epi16(texel, zero)));
#else
            const auto *a = reinterpret_cast<const CompositionPixel *>(r0);
            const auto *b = reinterpret_cast<const CompositionPixel *>(r0 + source.stride);
            CompositionPixel s
                = PA::lerp(PA::lerp(a[0], b[0], f), PA::lerp(a[1], b[1], f), c.tap.f);
            if (tint != 256)
                s = PA::shaded(s, tint);
#endif
            CompositionPixel &out = d[y * stride];
            out = PA::over(m == 256 ? s : PA::scaled(s, m), out);
        }
    }
    general(c.lastRow);
}

} // namespace

struct CompositionCanvas::Background
{
    CompositionTexture picture;
    CompositionPixel bottom = 0;
    CompositionPixel top = 0;
    std::vector<CompositionPixel> pixels; // empty until drawn

    bool holds(const CompositionTexture &p, CompositionPixel b, CompositionPixel t) const
    {
        return !pixels.empty() && picture.sharesPixelsWith(p) && picture.isNull() == p.isNull()
            && (!p.isNull() || (bottom == b && top == t));
    }
};

CompositionCanvas::CompositionCanvas(QSize size)
    : m_size(size.expandedTo(QSize(1, 1)))
    , m_background(std::make_unique<Background>())
{
}

CompositionCanvas::~CompositionCanvas() = default;

void CompositionCanvas::makeWritable(bool keep)
{
    if (m_pixels && m_pixels.use_count() == 1)
        return;
    const size_t bytes = size_t(m_size.width()) * size_t(m_size.height()) * 4;
    // From the recycled buffers: a canvas whose last frame is still held (in the encoder's
    // queue, kept by a renderer) takes a new one every frame.
    auto fresh = ImageKernels::allocateBuffer(bytes);
    if (keep && m_pixels)
        std::memcpy(fresh.get(), m_pixels.get(), bytes);
    m_pixels = std::move(fresh);
    m_data = reinterpret_cast<CompositionPixel *>(m_pixels.get());
}

void CompositionCanvas::fill(CompositionPixel colour)
{
    makeWritable(false);
    std::fill(m_data, m_data + qsizetype(width()) * height(), colour);
}

void CompositionCanvas::fillBackground(
    const CompositionTexture &picture, CompositionPixel bottom, CompositionPixel top)
{
    Background &kept = *m_background;
    if (!kept.holds(picture, bottom, top)) {
        if (picture.isNull()) {
            // Straight colours mixed per row, with a 4 x 4 ordered dither: a gentle gradient
            // in 8 bits would otherwise show bands on a large screen.
            static constexpr int bayer[4][4]
                = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };
            makeWritable(false);
            auto channel = [](CompositionPixel p, int shift) { return double((p >> shift) & 255); };
            for (int y = 0; y < height(); ++y) {
                const double t = height() > 1 ? double(y) / (height() - 1) : 0;
                // The row's colour, dithered four ways; the row repeats them.
                CompositionPixel pattern[4];
                for (int k = 0; k < 4; ++k) {
                    const double dither = (bayer[y & 3][k] + 0.5) / 16;
                    uint32_t p = 0;
                    for (int c = 0; c < 4; ++c) {
                        const double value = channel(bottom, 8 * c)
                            + (channel(top, 8 * c) - channel(bottom, 8 * c)) * t;
                        p |= uint32_t(std::clamp(std::floor(value + dither), 0.0, 255.0))
                            << (8 * c);
                    }
                    pattern[k] = p;
                }
                CompositionPixel *d = row(y);
                for (int x = 0; x < width(); ++x)
                    d[x] = pattern[x & 3];
            }
        } else {
            fill(premultiplied(0, 0, 0));
            const double scale
                = std::max(double(width()) / picture.width(), double(height()) / picture.height());
            const QSizeF drawn(picture.width() * scale, picture.height() * scale);
            drawTexture(picture,
                QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2),
                    drawn));
        }
        kept.picture = picture;
        kept.bottom = bottom;
        kept.top = top;
        kept.pixels.assign(m_data, m_data + qsizetype(width()) * height());
        return;
    }
    makeWritable(false);
    std::memcpy(m_data, kept.pixels.data(), kept.pixels.size() * sizeof(CompositionPixel));
}

void CompositionCanvas::drawTexture(
    const CompositionTexture &texture, const QRectF &rect, double opacity, double shade)
{
    const auto area = areaOf(rect, opacity, m_size);
    if (texture.isNull() || !area)
        return;
    const auto [alpha, columns, rows] = *area;
    makeWritable(true);
    const uint32_t tint = PA::weightOf(shade);
    const Across across = acrossTable(tapsAlong(columns, rect.x(), rect.width(), texture.width()));
    const std::vector<Tap> down = tapsAlong(rows, rect.y(), rect.height(), texture.height());
    const bool unit = isUnitStep(across.taps);
    // The texels the columns read, for the rows mixed from two texture rows.
    const int lowest = across.taps.front().i0;
    const int highest = across.taps.back().i1;

    ImageKernels::parallelFor(rows.count, rowGrain, [&](int begin, int end) {
        std::vector<CompositionPixel> mixed(size_t(highest - lowest + 1));
        for (int k = begin; k < end; ++k) {
            const Tap &r = down[size_t(k)];
            const uint32_t rowAlpha = (alpha * r.cover + 128) >> 8;
            const CompositionPixel *source = texture.row(r.i0);
            if (r.f != 0) {
                lerpRows(source + lowest, texture.row(r.i1) + lowest, highest - lowest + 1, r.f,
                    mixed.data());
                source = mixed.data() - lowest;
            }
            CompositionPixel *d = row(rows.first + k) + columns.first;
            if (unit)
                paintRun(d, source + across.taps.front().i0, columns.count, rowAlpha, tint);
            else
                paintAcross(d, source, across, rowAlpha, tint);
        }
    });
}

void CompositionCanvas::fillRect(const QRectF &rect, CompositionPixel colour, double opacity)
{
    const auto area = areaOf(rect, opacity, m_size);
    if (!area)
        return;
    const auto [alpha, columns, rows] = *area;
    makeWritable(true);
    std::vector<uint32_t> across(size_t(columns.count));
    for (int x = 0; x < columns.count; ++x)
        across[size_t(x)] = coverage(columns.first + x, rect.x(), rect.width());
    ImageKernels::parallelFor(rows.count, rowGrain, [&](int begin, int end) {
        for (int k = begin; k < end; ++k) {
            const int y = rows.first + k;
            const uint32_t rowAlpha = (alpha * coverage(y, rect.y(), rect.height()) + 128) >> 8;
            CompositionPixel *d = row(y) + columns.first;
            for (int x = 0; x < columns.count; ++x)
                d[x] = paint(colour, (rowAlpha * across[size_t(x)] + 128) >> 8, 256, d[x]);
        }
    });
}

void CompositionCanvas::drawVerticalQuad(const VerticalQuad &quad,
    const CompositionTexture &texture, CompositionPixel colour, double opacity, double shade)
{
    const uint32_t alpha = PA::weightOf(opacity);
    const double dist = quad.distance;
    if (alpha == 0 || !(dist > 0) || !(quad.top > quad.bottom) || dist + quad.leftZ <= 1
        || dist + quad.rightZ <= 1)
        return;
    const double cx = quad.centre.x(), cy = quad.centre.y();
    const double left = cx + (quad.leftX - cx) * dist / (dist + quad.leftZ);
    const double right = cx + (quad.rightX - cx) * dist / (dist + quad.rightZ);
    if (!(right - left > 1e-3)) // edge-on, or its back towards the camera
        return;
    const Span columns = spanOf(left, right - left, width());
    if (columns.count == 0)
        return;
    makeWritable(true);
    const uint32_t tint = PA::weightOf(shade);
    const bool textured = !texture.isNull();
    const int tw = textured ? texture.width() : 1;
    const int th = textured ? texture.height() : 1;

    std::vector<QuadColumn> table(size_t(columns.count));
    bool anyRow = false;
    const double dx = quad.rightX - quad.leftX, dz = quad.rightZ - quad.leftZ;
    for (int k = 0; k < columns.count; ++k) {
        const int x = columns.first + k;
        const double sx = x + 0.5 - cx;
        // The point u of the edge-to-edge line that projects to this column's centre.
        const double denominator = dx * dist - sx * dz;
        double u = std::abs(denominator) > 1e-9
            ? (sx * (dist + quad.leftZ) - (quad.leftX - cx) * dist) / denominator
            : 0.5;
        u = std::clamp(u, 0.0, 1.0);
        const double k3 = dist / (dist + quad.leftZ + u * dz);
        QuadColumn &c = table[size_t(k)];
        c.tap = tapAt(u * tw - 0.5, tw);
        c.tap.cover = coverage(x, left, right - left);
        c.low = cy + (quad.bottom - cy) * k3;
        c.high = cy + (quad.top - cy) * k3;
        // Off the canvas, or too thin to hold a pixel's worth (and to step through in fixed
        // point): nothing in this column.
        if (!(c.high - c.low > 1e-3) || c.high <= 0 || c.low >= height())
            continue;
        const double perRow = th / (c.high - c.low);
        c.dv = int64_t(std::llround(perRow * 65536));
        c.v0 = int64_t(std::llround(((0.5 - c.low) * perRow - 0.5) * 65536));
        c.firstRow = std::max(0, int(std::floor(c.low)));
        c.lastRow = std::min(height() - 1, int(std::ceil(c.high)) - 1);
        anyRow = anyRow || c.firstRow <= c.lastRow;
    }
    if (!anyRow)
        return;

    const QuadTexture source { textured ? &texture : nullptr, th,
        textured ? reinterpret_cast<const uchar *>(texture.row(0)) : nullptr,
        textured && th > 1 ? reinterpret_cast<const uchar *>(texture.row(1))
                - reinterpret_cast<const uchar *>(texture.row(0))
                           : 0 };
    // Down the columns: everything of a column is worked out once, and the rows of a few
    // neighbouring columns stay in the cache.
    CompositionPixel *const base = m_data + columns.first;
    const qsizetype stride = width();
    ImageKernels::parallelFor(columns.count, rowGrain, [&](int begin, int end) {
        for (int k = begin; k < end; ++k)
            paintQuadColumn(base + k, stride, table[size_t(k)], source, colour, alpha, tint);
    });
}

void CompositionCanvas::mix(const CompositionCanvas &layer, const RowWeights &weights)
{
    if (layer.size() != size() || !layer.m_data)
        return;
    makeWritable(true);
    ImageKernels::parallelFor(height(), rowGrain, [&](int begin, int end) {
        std::vector<uint16_t> w(size_t(m_size.width()));
        for (int y = begin; y < end; ++y) {
            weights(y, w.data());
            mixRow(row(y), layer.row(y), w.data(), width());
        }
    });
}

void CompositionCanvas::copyFrom(const CompositionCanvas &other)
{
    if (other.size() != size() || !other.m_data)
        return;
    makeWritable(false);
    std::memcpy(m_data, other.m_data, size_t(width()) * size_t(height()) * 4);
}

void CompositionCanvas::mix(const CompositionCanvas &layer, uint32_t weight)
{
    if (layer.size() != size() || !layer.m_data || weight == 0)
        return;
    if (weight >= 256) {
        copyFrom(layer);
        return;
    }
    makeWritable(true);
    ImageKernels::parallelFor(height(), rowGrain, [this, &layer, weight](int begin, int end) {
        for (int y = begin; y < end; ++y)
            lerpRows(row(y), layer.row(y), width(), weight, row(y));
    });
}

CompositionCanvas &CompositionCanvas::layer()
{
    if (!m_layer)
        m_layer = std::make_unique<CompositionCanvas>(m_size);
    return *m_layer;
}

CIImage CompositionCanvas::snapshot()
{
    if (!m_pixels)
        return {};
    return CIImage::fromPixels(QRect(QPoint(0, 0), m_size), m_pixels, qsizetype(width()) * 4,
        { 0, 0, 0, 0 }, QRectF(QPointF(0, 0), QSizeF(m_size)));
}

QImage CompositionCanvas::snapshotImage() const
{
    QImage image;
    snapshotInto(image);
    return image;
}

void CompositionCanvas::snapshotInto(QImage &image) const
{
    if (!m_pixels) {
        image = QImage();
        return;
    }
    if (image.size() != m_size || image.format() != QImage::Format_RGBA8888_Premultiplied
        || !image.isDetached())
        image = QImage(m_size, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return; // out of memory
    for (int y = 0; y < height(); ++y)
        std::memcpy(image.scanLine(height() - 1 - y), row(y), size_t(width()) * 4);
}

CompositionPixel CompositionCanvas::pixel(int x, int y) const
{
    if (!m_data || x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    return row(y)[x];
}

CompositionPixel CompositionCanvas::premultiplied(double r, double g, double b, double a)
{
    const double alpha = std::clamp(a, 0.0, 1.0);
    auto byte = [alpha](double c) {
        return uint32_t(std::lround(std::clamp(c, 0.0, 1.0) * alpha * 255));
    };
    return byte(r) | byte(g) << 8 | byte(b) << 16 | uint32_t(std::lround(alpha * 255)) << 24;
}

} // namespace Platform
