#pragma once

#include "graphics/CIImage.h"
#include "graphics/CIVector.h"

#include <QString>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// Building blocks of the filters: row loops over 8-bit premultiplied pixels with float
// math, split across the global thread pool. Kernels see whole rows, never one pixel
// through a virtual call.
namespace Platform::ImageKernels {

// Runs fn(begin, end) over [0, count) in chunks of at least grain, on the calling thread
// and the shared worker pool; returns when every chunk has run. Safe to nest: the caller
// works through the chunks too, so a busy pool cannot stall it.
void parallelFor(int count, int grain, const std::function<void(int begin, int end)> &fn);

// While one lives on a thread, parallelFor runs its chunks on that thread alone. For
// threads that already work side by side on pictures of their own (the converter's picture
// threads): splitting each of their pictures again over the shared pool only adds waiting
// for one another's chunks. Scopes nest.
class SerialScope
{
public:
    SerialScope();
    ~SerialScope();
    SerialScope(const SerialScope &) = delete;
    SerialScope &operator=(const SerialScope &) = delete;

private:
    bool m_previous;
};

// The pixels whose centres lie inside rect (a finite rectangle).
QRect pixelRectOf(const QRectF &rect);
// r limited to the pixels of extent (unchanged when extent is infinite).
QRect clipToExtent(const QRect &r, const QRectF &extent);
bool isInfiniteRect(const QRectF &rect);

// Premultiplied floats in 0..1 of n pixels of row y from x0 on: the buffer where it has
// pixels, the outside colour elsewhere (the extent is not applied).
void fetchRow(const CIImage &image, int x0, int y, int n, float *out);
// n premultiplied float pixels to bytes, clamped and rounded.
void storeRow(const float *in, int n, uchar *out);
// The colour as premultiplied bytes, when each component is a whole number of 255ths (as
// every colour read from a picture is): byte arithmetic on it then gives what the float
// arithmetic rounds to.
bool exactBytes(const CIColor &color, uchar out[4]);
// fetchRow in bytes: the buffer where it has pixels, the outside colour (as exactBytes
// gives it) elsewhere.
void fetchBytes(const CIImage &image, int x0, int y, int n, const uchar outside[4], uchar *out);

// A new tightly packed buffer for rect.
std::shared_ptr<uchar[]> allocatePixels(const QRect &rect);

inline float luminance(float r, float g, float b)
{
    return 0.2125f * r + 0.7154f * g + 0.0721f * b;
}

// 1 / a for the byte values a (0 for 0): the division of every pixel's colour by its alpha
// as a look-up.
inline const float *alphaReciprocals()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t {};
        for (int a = 1; a < 256; ++a)
            t[size_t(a)] = 1.f / float(a);
        return t;
    }();
    return table.data();
}

// Applies f(x, y, r, g, b) to the straight colour of every pixel (x, y the pixel centre)
// and premultiplies the result again; alpha is kept. The outside colour goes through
// f(0, 0, ...) too, so position-dependent filters leave infinite images' surroundings
// uniform.
template <class F> CIImage mapColor(const CIImage &input, F f)
{
    if (input.isNull())
        return {};
    const CIImage src = input.materialized();
    const QRect pr = src.pixelRect();
    CIColor outside = src.outsideColor();
    if (outside.a > 0) {
        float r = float(outside.r / outside.a), g = float(outside.g / outside.a),
              b = float(outside.b / outside.a);
        f(0.f, 0.f, r, g, b);
        outside = { std::clamp(r, 0.f, 1.f) * outside.a, std::clamp(g, 0.f, 1.f) * outside.a,
            std::clamp(b, 0.f, 1.f) * outside.a, outside.a };
    }
    if (pr.isEmpty())
        return CIImage::fromPixels(pr, nullptr, 0, outside, src.extent());
    const qsizetype bpr = qsizetype(pr.width()) * 4;
    auto pixels = allocatePixels(pr);
    parallelFor(pr.height(), 16, [&](int begin, int end) {
        const float *reciprocal = alphaReciprocals();
        const int width = pr.width();
        for (int y = begin; y < end; ++y) {
            const uchar *s = src.row(pr.y() + y);
            uchar *d = pixels.get() + y * bpr;
            const float fy = float(pr.y() + y) + 0.5f;
            int x = 0;
            // Eight pixels at a time through arrays of a fixed length, which the compiler
            // can run in vector registers; the same operations as one pixel at a time.
            constexpr int lanes = 8;
            for (; x + lanes <= width; x += lanes) {
                float r[lanes], g[lanes], b[lanes], a[lanes], px[lanes];
                for (int k = 0; k < lanes; ++k) {
                    const uchar *p = s + 4 * (x + k);
                    const float inv = reciprocal[p[3]];
                    a[k] = p[3];
                    r[k] = p[0] * inv;
                    g[k] = p[1] * inv;
                    b[k] = p[2] * inv;
                    px[k] = float(pr.x() + x + k) + 0.5f;
                }
                for (int k = 0; k < lanes; ++k)
                    f(px[k], fy, r[k], g[k], b[k]);
                for (int k = 0; k < lanes; ++k) {
                    uchar *o = d + 4 * (x + k);
                    o[0] = uchar(std::clamp(r[k], 0.f, 1.f) * a[k] + 0.5f);
                    o[1] = uchar(std::clamp(g[k], 0.f, 1.f) * a[k] + 0.5f);
                    o[2] = uchar(std::clamp(b[k], 0.f, 1.f) * a[k] + 0.5f);
                    o[3] = s[4 * (x + k) + 3];
                }
            }
            for (; x < width; ++x) {
                const float a8 = s[4 * x + 3];
                const float inv = reciprocal[s[4 * x + 3]];
                float r = s[4 * x] * inv, g = s[4 * x + 1] * inv, b = s[4 * x + 2] * inv;
                f(float(pr.x() + x) + 0.5f, fy, r, g, b);
                d[4 * x] = uchar(std::clamp(r, 0.f, 1.f) * a8 + 0.5f);
                d[4 * x + 1] = uchar(std::clamp(g, 0.f, 1.f) * a8 + 0.5f);
                d[4 * x + 2] = uchar(std::clamp(b, 0.f, 1.f) * a8 + 0.5f);
                d[4 * x + 3] = s[4 * x + 3];
            }
        }
    });
    return CIImage::fromPixels(pr, pixels, bpr, outside, src.extent());
}

enum class CompositeOp { SourceOver, SourceIn, SourceOut };
CIImage composite(const CIImage &source, const CIImage &background, CompositeOp op);

// Gaussian blur of standard deviation sigma (three box passes each way); the extent grows
// by the blur's reach and the colour total is kept.
CIImage gaussianBlur(const CIImage &image, double sigma);
// How far gaussianBlur reaches, in pixels.
int blurReach(double sigma);

// A built-in filter: its name, its inputs with their defaults (an invalid QVariant for a
// required input without default, such as an image) and the function that makes the
// output from the current inputs.
struct FilterDefinition
{
    QString name;
    QVariantMap defaults;
    std::function<CIImage(const QVariantMap &inputs)> apply;
};
std::vector<FilterDefinition> colorFilterDefinitions();
std::vector<FilterDefinition> blurFilterDefinitions();
std::vector<FilterDefinition> stylizeFilterDefinitions();
std::vector<FilterDefinition> compositeFilterDefinitions();

// Input readers for the definitions: a number (nullopt-like fallback when missing or not
// a number), an image, a colour and a vector.
double number(const QVariantMap &inputs, const QString &key, double fallback);
CIImage image(const QVariantMap &inputs, const QString &key);
CIColor color(const QVariantMap &inputs, const QString &key, const CIColor &fallback);
CIVector vector(const QVariantMap &inputs, const QString &key, const CIVector &fallback);

} // namespace Platform::ImageKernels
