// Porter-Duff composites of premultiplied images, and the constant-colour generator.
#include "graphics/ImageKernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Platform::ImageKernels {

namespace {

using Rgba = std::array<float, 4>; // premultiplied, 0..1

bool isClear(const CIColor &c)
{
    return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0;
}

// x / 255 rounded to the nearest, for x from 0 to 255 * 255.
inline int div255(int x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// One premultiplied pixel of the operation in floats: what the composite works out for
// constant colours, and the reference its byte kernels keep to.
void combine(CompositeOp op, const Rgba &s, const Rgba &b, Rgba &o)
{
    switch (op) {
    case CompositeOp::SourceOver: {
        const float k = 1.f - s[3];
        for (size_t c = 0; c < 4; ++c)
            o[c] = s[c] + b[c] * k;
        break;
    }
    case CompositeOp::SourceIn:
        for (size_t c = 0; c < 4; ++c)
            o[c] = s[c] * b[3];
        break;
    case CompositeOp::SourceOut:
        for (size_t c = 0; c < 4; ++c)
            o[c] = s[c] * (1.f - b[3]);
        break;
    }
}

// An operand as the composite reads it, which is how materialized() would leave it: a
// finite image with a colour around its buffer has that colour, rounded to bytes, inside
// its extent and nothing beyond; any other image has its buffer and its outside colour
// everywhere else. Nothing is copied to read it so.
struct Layer
{
    explicit Layer(const CIImage &picture)
        : image(picture)
        , buffer(picture.pixelRect())
    {
        const CIColor oc = picture.outsideColor();
        bounded = !picture.isInfinite() && !isClear(oc);
        bytes = premultipliedBytes(oc);
        if (bounded) {
            bounds = pixelRectOf(picture.extent());
            buffer = buffer.intersected(bounds);
            for (size_t c = 0; c < 4; ++c)
                colour[c] = bytes[c] * (1.f / 255.f);
        } else {
            colour = { float(oc.r), float(oc.g), float(oc.b), float(oc.a) };
        }
        clear = colour == Rgba {};
    }

    // Where materialized() would give the image pixels, and the colour it would have
    // around them.
    QRect covered() const { return bounded ? bounds : buffer; }
    Rgba outside() const { return bounded ? Rgba {} : colour; }

    const CIImage &image;
    QRect buffer;
    bool bounded = false;
    QRect bounds; // where a bounded layer has any colour
    Rgba colour {};
    std::array<uchar, 4> bytes {}; // colour as storeRow rounds it
    bool clear = true;
};

enum class Kind { Clear, Colour, Pixels };

// A stretch of one row of a layer: transparent, its colour, or its buffer's pixels
// (pixels points at the one at begin).
struct Run
{
    int begin, end;
    Kind kind;
    const uchar *pixels;

    const uchar *at(int x) const { return pixels + qsizetype(x - begin) * 4; }
};

// The runs of row y of the layer from x0 to x1, in order and covering it; at most five.
int rowRuns(const Layer &l, int y, int x0, int x1, Run *runs)
{
    int n = 0;
    auto add = [&](int begin, int end, Kind kind, const uchar *pixels) {
        if (end > begin)
            runs[n++] = { begin, end, kind, pixels };
    };
    const Kind colour = l.clear ? Kind::Clear : Kind::Colour;
    int l0 = x0, l1 = x1;
    if (l.bounded) {
        if (y < l.bounds.top() || y > l.bounds.bottom()) {
            add(x0, x1, Kind::Clear, nullptr);
            return n;
        }
        l0 = std::clamp(l.bounds.left(), x0, x1);
        l1 = std::clamp(l.bounds.right() + 1, l0, x1);
    }
    int b0 = l1, b1 = l1;
    if (y >= l.buffer.top() && y <= l.buffer.bottom()) {
        b0 = std::clamp(l.buffer.left(), l0, l1);
        b1 = std::clamp(l.buffer.right() + 1, b0, l1);
    }
    add(x0, l0, Kind::Clear, nullptr);
    add(l0, b0, colour, nullptr);
    if (b1 > b0)
        add(b0, b1, Kind::Pixels, l.image.row(y) + qsizetype(b0 - l.image.pixelRect().left()) * 4);
    add(b1, l1, colour, nullptr);
    add(l1, x1, Kind::Clear, nullptr);
    return n;
}

void fill(uchar *o, int n, const std::array<uchar, 4> &colour)
{
    for (int x = 0; x < n; ++x)
        std::memcpy(o + 4 * x, colour.data(), 4);
}

// Source-over of n pixels in bytes: s + b (255 - sa) / 255, rounded. The background steps
// a pixel at a time, or stays on one colour when bStep is 0.
void overRow(const uchar *s, const uchar *b, int bStep, uchar *o, int n)
{
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each half of them as eight 16-bit lanes; the products stay
    // below 2^16 and the sum saturates at 255 when the bytes are packed again.
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    int colour;
    std::memcpy(&colour, b, 4);
    const __m128i constant = _mm_set1_epi32(colour);
    auto blend = [&](__m128i s16, __m128i b16) {
        const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(b16, _mm_sub_epi16(full, sa)), half);
        t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        return _mm_add_epi16(s16, t);
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * x));
        const __m128i bv
            = bStep ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + 4 * x)) : constant;
        const __m128i lo = blend(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(bv, zero));
        const __m128i hi = blend(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(bv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 4 * x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x) {
        const uchar *sp = s + 4 * x, *bp = b + 4 * x * bStep;
        const int k = 255 - sp[3];
        for (int c = 0; c < 4; ++c)
            o[4 * x + c] = uchar(std::min(255, sp[c] + div255(bp[c] * k)));
    }
}

// The kernels of one operation, with the tables of its constant operands.
class Composer
{
public:
    Composer(CompositeOp op, const Layer &s, const Layer &b)
        : m_op(op)
        , m_backgroundBytes(b.bytes)
    {
        const Rgba none {};
        Rgba o;
        combine(op, none, none, o);
        m_constant[0][0] = bytesOf(o);
        combine(op, none, b.colour, o);
        m_constant[0][1] = bytesOf(o);
        combine(op, s.colour, none, o);
        m_constant[1][0] = bytesOf(o);
        combine(op, s.colour, b.colour, o);
        m_constant[1][1] = bytesOf(o);
        // With one operand constant, each output byte depends on one byte of the other:
        // these tables hold the float result for each, so those runs match it exactly.
        for (int v = 0; v < 256; ++v) {
            const float f = v * (1.f / 255.f);
            combine(op, s.colour, { f, f, f, f }, o);
            for (size_t c = 0; c < 4; ++c)
                m_sourceColour[c][size_t(v)] = storeByte(o[c]);
            combine(op, { f, f, f, f }, b.colour, o);
            m_backgroundColour[size_t(v)] = storeByte(o[0]);
        }
    }

    // n pixels of the output from a run of each operand, both starting at x.
    void piece(const Run &s, const Run &b, int x, uchar *o, int n) const
    {
        if (s.kind != Kind::Pixels && b.kind != Kind::Pixels) {
            fill(o, n, m_constant[s.kind == Kind::Colour][b.kind == Kind::Colour]);
            return;
        }
        const uchar *sp = s.kind == Kind::Pixels ? s.at(x) : nullptr;
        const uchar *bp = b.kind == Kind::Pixels ? b.at(x) : nullptr;
        switch (m_op) {
        case CompositeOp::SourceOver:
            if (s.kind == Kind::Clear)
                std::memcpy(o, bp, size_t(n) * 4);
            else if (!sp)
                lookUpSource(bp, o, n, false);
            else if (b.kind == Kind::Clear)
                std::memcpy(o, sp, size_t(n) * 4);
            else
                overRow(sp, bp ? bp : m_backgroundBytes.data(), bp ? 1 : 0, o, n);
            return;
        case CompositeOp::SourceIn:
        case CompositeOp::SourceOut: {
            const bool in = m_op == CompositeOp::SourceIn;
            if (s.kind == Kind::Clear || (in && b.kind == Kind::Clear))
                fill(o, n, {});
            else if (!sp)
                lookUpSource(bp, o, n, true);
            else if (b.kind == Kind::Clear)
                std::memcpy(o, sp, size_t(n) * 4);
            else if (!bp)
                for (int i = 0; i < n * 4; ++i)
                    o[i] = m_backgroundColour[sp[i]];
            else
                for (int x2 = 0; x2 < n; ++x2) {
                    const int k = in ? bp[4 * x2 + 3] : 255 - bp[4 * x2 + 3];
                    for (int c = 0; c < 4; ++c)
                        o[4 * x2 + c] = uchar(div255(sp[4 * x2 + c] * k));
                }
            return;
        }
        }
    }

    // The constant source over background pixels: each output byte from the background's
    // byte of that channel, or from its alpha (in and out). b may be o.
    void lookUpSource(const uchar *b, uchar *o, int n, bool byAlpha) const
    {
        for (int x = 0; x < n; ++x)
            for (size_t c = 0; c < 4; ++c)
                o[4 * x + int(c)] = m_sourceColour[c][b[4 * x + (byAlpha ? 3 : int(c))]];
    }

private:
    static std::array<uchar, 4> bytesOf(const Rgba &c)
    {
        return { storeByte(c[0]), storeByte(c[1]), storeByte(c[2]), storeByte(c[3]) };
    }

    CompositeOp m_op;
    std::array<uchar, 4> m_backgroundBytes;
    std::array<uchar, 4> m_constant[2][2];
    std::array<std::array<uchar, 256>, 4> m_sourceColour; // by the background's byte
    std::array<uchar, 256> m_backgroundColour; // by the source's byte (in, out)
};

// The source (images[1]) combined by op with the background (images[0]), and every
// further image laid source-over on the result in turn, in one pass over the pixels.
CIImage compose(CompositeOp op, const std::vector<CIImage> &images)
{
    std::vector<Layer> layers;
    layers.reserve(images.size());
    for (const CIImage &image : images)
        layers.emplace_back(image);
    const Layer &b = layers[0], &s = layers[1];
    QRectF extent;
    switch (op) {
    case CompositeOp::SourceOver:
        for (const CIImage &image : images) {
            if (image.isInfinite()) {
                extent = CIImage::infiniteRect();
                break;
            }
            extent = extent.united(image.extent());
        }
        break;
    case CompositeOp::SourceIn:
        extent = s.image.extent().intersected(b.image.extent());
        break;
    case CompositeOp::SourceOut:
        extent = s.image.extent();
        break;
    }
    Rgba out;
    combine(op, s.outside(), b.outside(), out);
    for (size_t k = 2; k < layers.size(); ++k)
        combine(CompositeOp::SourceOver, layers[k].outside(), Rgba(out), out);
    const CIColor outside { out[0], out[1], out[2], out[3] };
    if (extent.isEmpty())
        return CIImage::fromPixels({}, nullptr, 0, { 0, 0, 0, 0 }, QRectF());

    // Only where an operand has pixels; the outside colour holds everywhere else.
    QRect region = s.covered();
    if (op == CompositeOp::SourceOver || s.outside()[3] > 0)
        region = region.united(b.covered());
    for (size_t k = 2; k < layers.size(); ++k)
        region = region.united(layers[k].covered());
    region = clipToExtent(region, extent);
    if (region.isEmpty())
        return CIImage::fromPixels({}, nullptr, 0, outside, extent).materialized();

    std::vector<Composer> composers;
    composers.reserve(layers.size() - 1);
    composers.emplace_back(op, s, b);
    for (size_t k = 2; k < layers.size(); ++k)
        composers.emplace_back(CompositeOp::SourceOver, layers[k], layers[k]);
    auto pixels = allocatePixels(region);
    const qsizetype bpr = qsizetype(region.width()) * 4;
    const int x0 = region.x(), x1 = region.x() + region.width();
    parallelFor(region.height(), 16, [&](int begin, int end) {
        Run sr[5], br[5];
        for (int j = begin; j < end; ++j) {
            const int y = region.y() + j;
            rowRuns(s, y, x0, x1, sr);
            rowRuns(b, y, x0, x1, br);
            uchar *o = pixels.get() + j * bpr;
            // Walk both rows' runs together; each piece lies in one run of each.
            for (int x = x0, i = 0, k = 0; x < x1;) {
                const int stop = std::min(sr[i].end, br[k].end);
                composers[0].piece(sr[i], br[k], x, o + qsizetype(x - x0) * 4, stop - x);
                x = stop;
                i += sr[i].end == stop;
                k += br[k].end == stop;
            }
            // Layers above go over the row in place; where they are clear it stays.
            for (size_t k = 2; k < layers.size(); ++k) {
                const int runs = rowRuns(layers[k], y, x0, x1, sr);
                for (int i = 0; i < runs; ++i) {
                    uchar *at = o + qsizetype(sr[i].begin - x0) * 4;
                    const int n = sr[i].end - sr[i].begin;
                    if (sr[i].kind == Kind::Colour)
                        composers[k - 1].lookUpSource(at, at, n, false);
                    else if (sr[i].kind == Kind::Pixels)
                        overRow(sr[i].pixels, at, 1, at, n);
                }
            }
        }
    });
    return CIImage::fromPixels(region, pixels, bpr, outside, extent).materialized();
}

} // namespace

CIImage composite(const CIImage &source, const CIImage &background, CompositeOp op)
{
    if (source.isNull())
        return {};
    if (background.isNull())
        return op == CompositeOp::SourceOver ? source : CIImage();
    return compose(op, { background, source });
}

CIImage compositeStack(const std::vector<CIImage> &layers)
{
    std::vector<CIImage> present;
    for (const CIImage &layer : layers) {
        if (!layer.isNull())
            present.push_back(layer);
    }
    if (present.size() < 2)
        return present.empty() ? CIImage() : present.front();
    return compose(CompositeOp::SourceOver, present);
}

std::vector<FilterDefinition> compositeFilterDefinitions()
{
    std::vector<FilterDefinition> defs;
    const struct
    {
        const char *name;
        CompositeOp op;
    } composites[] = {
        { "CISourceOverCompositing", CompositeOp::SourceOver },
        { "CISourceInCompositing", CompositeOp::SourceIn },
        { "CISourceOutCompositing", CompositeOp::SourceOut },
    };
    for (const auto &c : composites) {
        const CompositeOp op = c.op;
        defs.push_back({ QString::fromLatin1(c.name),
            { { QStringLiteral("inputImage"), QVariant() },
                { QStringLiteral("inputBackgroundImage"), QVariant() } },
            [op](const QVariantMap &in) {
                const CIImage bg = image(in, QStringLiteral("inputBackgroundImage"));
                if (bg.isNull())
                    return CIImage();
                return composite(image(in, QStringLiteral("inputImage")), bg, op);
            } });
    }
    defs.push_back({ QStringLiteral("CIConstantColorGenerator"),
        { { QStringLiteral("inputColor"), QVariant::fromValue(CIColor { 1, 1, 1, 1 }) } },
        [](const QVariantMap &in) {
            return CIImage::constantColor(color(in, QStringLiteral("inputColor"), { 1, 1, 1, 1 }));
        } });
    return defs;
}

} // namespace Platform::ImageKernels
