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

// Building blocks of the filters: row loops over 8-bit premultiplied pixels, split across
// the global thread pool. Composites and affine colour maps work on the bytes in integers;
// filters that need it (blurs, non-linear colour maps, lighting) go through float. Kernels
// see whole rows, never one pixel through a virtual call.
namespace Platform::ImageKernels {

// Runs fn(begin, end) over [0, count) in chunks of at least grain, on the calling thread
// and the shared worker pool; returns when every chunk has run. Safe to nest: the caller
// works through the chunks too, so a busy pool cannot stall it. A chunk that throws leaves
// the others to run; the call then throws the first exception a chunk threw.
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

// Whether a SerialScope lives on the calling thread: work that would split itself over
// threads of its own (a scaler's slices) keeps to the calling thread then too.
bool isSerial();

// Whether the kernels take their AVX2 loops: the processor has AVX2 and they are not turned
// off. Off, they take the SSE2 loops, which give the same bytes (the tests compare the two).
bool avx2();
void setAvx2(bool on); // on only where the processor has AVX2

// Whether all n premultiplied RGBA pixels from row on have alpha 255.
bool isOpaqueRow(const uchar *row, int n);
// Whether two images are one picture: the same extent, buffer rectangle and outside colour,
// and one buffer, or (compareBytes) equal bytes. Null images are the same as each other only.
bool samePicture(const CIImage &a, const CIImage &b, bool compareBytes);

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
// A component in 0..1 as a byte, as storeRow rounds it.
inline uchar storeByte(float v)
{
    return uchar(std::clamp(v * 255.f + 0.5f, 0.f, 255.f));
}
// A premultiplied colour as the bytes storeRow makes of it.
std::array<uchar, 4> premultipliedBytes(const CIColor &premultiplied);
// fetchRow in bytes: n pixels of row y from x0 on, the buffer where it has pixels, the
// outside colour (as premultipliedBytes) elsewhere.
void fetchBytes(const CIImage &image, int x0, int y, int n, uchar *out);

// Bilinear resampling in two passes of 8.8 fixed point. Across: for output pixel i of a
// row, the buffer row's pixels at column[i] and column[i] + 1 mixed by weight[i] / 256
// (0..256), kept as 256 times the value; pixels whose column is negative are left to the
// caller. Down: two such rows mixed by weight / 256 and rounded to bytes. The sums are
// those of mixing all four pixels at once, so a row filtered across can serve every output
// row that reads it.
void bilinearAcross(const uchar *row, const int *column, const int *weight, int n, int *out);
void bilinearDown(const int *top, const int *bottom, int weight, int n, uchar *out);

// A tightly packed buffer for rect, its bytes not set; large ones are recycled from
// images that no longer need theirs.
std::shared_ptr<uchar[]> allocatePixels(const QRect &rect);
// The same for a buffer of any use (scratch rows of floats, say) of the given size; aligned
// for floats.
std::shared_ptr<uchar[]> allocateBuffer(size_t bytes);
// The recycled buffers no image holds go back to the system (those images hold stay
// theirs): what a run kept fits the sizes it drew, and would only lie beside the next one's.
void releaseKeptBuffers();
// The bytes of the recycled buffers waiting for a request.
size_t keptBufferBytes();
// A Format_RGBA8888_Premultiplied picture of that size over a recycled buffer (a fresh
// frame-sized buffer costs a page fault and a cleared page for every 4 KiB of it), its bytes
// not set; pictures over 8192 pixels a side take a buffer of their own. Null for an empty
// size or when there is no memory.
QImage recycledPicture(const QSize &size);

// The weights of red, green and blue in the luminance.
constexpr float lumaRed = 0.2125f, lumaGreen = 0.7154f, lumaBlue = 0.0721f;
inline float luminance(float r, float g, float b)
{
    return lumaRed * r + lumaGreen * g + lumaBlue * b;
}

// 1 / a for a byte a, 0 for 0: mapColor divides by alpha on every pixel.
extern const std::array<float, 256> reciprocals;

// The frame of the colour maps: the outside colour goes through f(0, 0, r, g, b) (straight
// colour, clamped, premultiplied again), rows(s, d, n, x0, y) maps n premultiplied pixels
// of the buffer's row y from x0 on into d. Alpha is the kernel's to keep.
template <class F, class Rows> CIImage mapRows(const CIImage &input, F f, Rows rows)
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
        for (int y = begin; y < end; ++y)
            rows(src.row(pr.y() + y), pixels.get() + y * bpr, pr.width(), pr.x(), pr.y() + y);
    });
    return CIImage::fromPixels(pr, pixels, bpr, outside, src.extent());
}

// Applies f(x, y, r, g, b) to the straight colour of every pixel (x, y the pixel centre)
// and premultiplies the result again; alpha is kept. The outside colour goes through
// f(0, 0, ...) too, so position-dependent filters leave infinite images' surroundings
// uniform.
template <class F> CIImage mapColor(const CIImage &input, F f)
{
    return mapRows(input, f, [&f](const uchar *s, uchar *d, int n, int x0, int y) {
        const float fy = float(y) + 0.5f;
        for (int x = 0; x < n; ++x) {
            const float a8 = s[4 * x + 3];
            const float inv = reciprocals[s[4 * x + 3]];
            float r = s[4 * x] * inv, g = s[4 * x + 1] * inv, b = s[4 * x + 2] * inv;
            f(float(x0 + x) + 0.5f, fy, r, g, b);
            d[4 * x] = uchar(std::clamp(r, 0.f, 1.f) * a8 + 0.5f);
            d[4 * x + 1] = uchar(std::clamp(g, 0.f, 1.f) * a8 + 0.5f);
            d[4 * x + 2] = uchar(std::clamp(b, 0.f, 1.f) * a8 + 0.5f);
            d[4 * x + 3] = s[4 * x + 3];
        }
    });
}

// An affine map of the straight colour, clamped to 0..1: output channel i (red, green,
// blue) is m[4i] r + m[4i+1] g + m[4i+2] b + m[4i+3]; alpha is kept. The same as mapColor
// with that function to within a level, without leaving the bytes: a * clamp(m (c / a, 1))
// is clamp(m (c, a), 0, a) on premultiplied components.
using ColorMatrix = std::array<float, 12>;
CIImage mapAffine(const CIImage &input, const ColorMatrix &m);

enum class CompositeOp { SourceOver, SourceIn, SourceOut };
CIImage composite(const CIImage &source, const CIImage &background, CompositeOp op);
// The layers source-over, each over those before it: what compositing them in turn gives,
// in one pass. Null layers are left out; null when all are.
CIImage compositeStack(const std::vector<CIImage> &bottomFirst);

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
