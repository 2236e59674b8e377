#include "graphics/ImageKernels.h"

#include "threads/WorkerPool.h"

#include <QColor>
#include <QPointF>

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

namespace Platform::ImageKernels {

namespace {

thread_local bool t_serial = false;

} // namespace

SerialScope::SerialScope()
    : m_previous(std::exchange(t_serial, true))
{
}

SerialScope::~SerialScope()
{
    t_serial = m_previous;
}

void parallelFor(int count, int grain, const std::function<void(int, int)> &fn)
{
    if (count <= 0)
        return;
    if (t_serial) {
        fn(0, count);
        return;
    }
    WorkerPool &pool = WorkerPool::shared();
    const int threads = pool.threadCount() + 1;
    const int chunks = std::min((count + std::max(grain, 1) - 1) / std::max(grain, 1), threads * 2);
    if (chunks <= 1 || threads == 1) {
        fn(0, count);
        return;
    }
    // Workers take chunks from a counter; a worker that starts after the last chunk has
    // been taken returns without touching fn, so the caller may return as soon as every
    // chunk is done.
    struct State
    {
        std::atomic<int> next { 0 };
        std::atomic<int> done { 0 };
        std::mutex mutex;
        std::condition_variable finished;
    };
    auto state = std::make_shared<State>();
    const std::function<void(int, int)> *work = &fn;
    auto run = [state, work, chunks, count] {
        for (;;) {
            const int c = state->next.fetch_add(1);
            if (c >= chunks)
                return;
            const int begin = int(qint64(c) * count / chunks);
            const int end = int(qint64(c + 1) * count / chunks);
            (*work)(begin, end);
            if (state->done.fetch_add(1) + 1 == chunks) {
                std::lock_guard lock(state->mutex);
                state->finished.notify_all();
            }
        }
    };
    for (int i = 1; i < std::min(chunks, threads); ++i)
        pool.post(run);
    run();
    std::unique_lock lock(state->mutex);
    state->finished.wait(lock, [&] { return state->done.load() == chunks; });
}

bool isInfiniteRect(const QRectF &rect)
{
    return rect.width() > 1e300 || rect.height() > 1e300;
}

QRect pixelRectOf(const QRectF &rect)
{
    if (rect.isEmpty())
        return {};
    constexpr double limit = 1 << 29;
    auto edge = [&](double v) { return int(std::ceil(std::clamp(v - 0.5, -limit, limit))); };
    const int left = edge(rect.left()), right = edge(rect.left() + rect.width());
    const int bottom = edge(rect.top()), top = edge(rect.top() + rect.height());
    if (right <= left || top <= bottom)
        return {};
    return QRect(left, bottom, right - left, top - bottom);
}

QRect clipToExtent(const QRect &r, const QRectF &extent)
{
    if (isInfiniteRect(extent))
        return r;
    return r.intersected(pixelRectOf(extent));
}

namespace {

// Pixel buffers freed of late, handed out again for pictures of the same size. Every
// kernel makes a new picture, and a frame's pictures come and go at the same few sizes,
// frame after frame: a fresh buffer of a frame's size is mapped and cleared by the system
// page by page, which cost the converter's picture threads a fifth of their time. Buffers
// freed on any thread come back here; the oldest go when the cache is full.
class PixelBufferCache
{
public:
    static PixelBufferCache &shared()
    {
        static PixelBufferCache *cache = new PixelBufferCache; // outlives every picture
        return *cache;
    }

    uchar *take(size_t size)
    {
        {
            std::lock_guard guard(m_mutex);
            for (auto it = m_free.begin(); it != m_free.end(); ++it) {
                if (it->first == size) {
                    uchar *buffer = it->second;
                    m_free.erase(it);
                    m_bytes -= size;
                    return buffer;
                }
            }
        }
        // Straight from the system, not the allocator: freed frame-sized buffers that the
        // allocator keeps in the heaps of the threads that made them held a hundred MiB and
        // more on the converter's picture threads.
        // Under the address sanitizer the allocator's, so that it sees every pixel access.
#if defined(__SANITIZE_ADDRESS__)
        return new uchar[size];
#else
        void *buffer
            = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (buffer == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<uchar *>(buffer);
#endif
    }

    void give(uchar *buffer, size_t size)
    {
        std::vector<std::pair<size_t, uchar *>> dropped;
        {
            std::lock_guard guard(m_mutex);
            m_free.emplace_back(size, buffer);
            m_bytes += size;
            while (m_bytes > kMaxBytes) {
                dropped.push_back(m_free.front());
                m_bytes -= m_free.front().first;
                m_free.pop_front();
            }
        }
        for (const auto &[bytes, old] : dropped) {
#if defined(__SANITIZE_ADDRESS__)
            (void)bytes;
            delete[] old;
#else
            munmap(old, bytes);
#endif
        }
    }

    // Below this a buffer comes from the allocator's own free lists anyway.
    static constexpr size_t kMinBytes = size_t(256) << 10;

private:
    static constexpr size_t kMaxBytes = size_t(32) << 20;
    std::mutex m_mutex;
    std::deque<std::pair<size_t, uchar *>> m_free; // oldest first
    size_t m_bytes = 0;
};

} // namespace

std::shared_ptr<uchar[]> allocatePixels(const QRect &rect)
{
    const size_t size = size_t(rect.width()) * rect.height() * 4;
    if (size < PixelBufferCache::kMinBytes)
        return std::make_shared_for_overwrite<uchar[]>(size);
    PixelBufferCache &cache = PixelBufferCache::shared();
    return std::shared_ptr<uchar[]>(
        cache.take(size), [size](uchar *buffer) { PixelBufferCache::shared().give(buffer, size); });
}

namespace {

// The part [b0, b1) of the n pixels of row y from x0 on that the image's buffer holds.
void bufferSpan(const CIImage &image, int x0, int y, int n, int &b0, int &b1)
{
    const QRect pr = image.pixelRect();
    b0 = x0 + n;
    b1 = x0 + n;
    if (y >= pr.top() && y <= pr.bottom()) {
        b0 = std::clamp(pr.left(), x0, x0 + n);
        b1 = std::clamp(pr.right() + 1, b0, x0 + n);
    }
}

} // namespace

void fetchRow(const CIImage &image, int x0, int y, int n, float *out)
{
    const CIColor oc = image.outsideColor();
    const float outside[4] = { float(oc.r), float(oc.g), float(oc.b), float(oc.a) };
    const QRect pr = image.pixelRect();
    int b0 = 0, b1 = 0;
    bufferSpan(image, x0, y, n, b0, b1);
    for (int x = x0; x < b0; ++x)
        std::copy(outside, outside + 4, out + 4 * (x - x0));
    if (b1 > b0) {
        const uchar *s = image.row(y) + qsizetype(b0 - pr.left()) * 4;
        float *o = out + 4 * (b0 - x0);
        const int count = (b1 - b0) * 4;
        for (int i = 0; i < count; ++i)
            o[i] = s[i] * (1.f / 255.f);
    }
    for (int x = b1; x < x0 + n; ++x)
        std::copy(outside, outside + 4, out + 4 * (x - x0));
}

void storeRow(const float *in, int n, uchar *out)
{
    const int count = n * 4;
    for (int i = 0; i < count; ++i)
        out[i] = uchar(std::clamp(in[i] * 255.f + 0.5f, 0.f, 255.f));
}

bool exactBytes(const CIColor &c, uchar out[4])
{
    const double v[4] = { c.r, c.g, c.b, c.a };
    for (int i = 0; i < 4; ++i) {
        const double scaled = v[i] * 255;
        if (!(scaled >= 0 && scaled <= 255) || std::abs(scaled - std::round(scaled)) > 1e-6)
            return false;
        out[i] = uchar(std::lround(scaled));
    }
    return true;
}

void fetchBytes(const CIImage &image, int x0, int y, int n, const uchar outside[4], uchar *out)
{
    const QRect pr = image.pixelRect();
    int b0 = 0, b1 = 0;
    bufferSpan(image, x0, y, n, b0, b1);
    for (int x = x0; x < b0; ++x)
        std::memcpy(out + 4 * (x - x0), outside, 4);
    if (b1 > b0)
        std::memcpy(
            out + 4 * (b0 - x0), image.row(y) + qsizetype(b0 - pr.left()) * 4, size_t(b1 - b0) * 4);
    for (int x = b1; x < x0 + n; ++x)
        std::memcpy(out + 4 * (x - x0), outside, 4);
}

namespace {

// Source-over of n premultiplied source pixels onto the row in place:
// o = s + o (255 - sa) / 255, rounded, as the float path rounds it.
void sourceOverBytes(const uchar *s, uchar *o, int n)
{
    for (int i = 0; i < n; ++i, s += 4, o += 4) {
        const unsigned keep = 255u - s[3];
        if (keep == 0) {
            std::memcpy(o, s, 4);
            continue;
        }
        if (keep == 255 && (s[0] | s[1] | s[2]) == 0)
            continue;
        for (int c = 0; c < 4; ++c)
            o[c] = uchar(std::min(255u, s[c] + (o[c] * keep + 127) / 255));
    }
}

// Source-over in bytes: the background's row copied, the source laid over it only where it
// has pixels (or over all of it when its outside colour is not transparent). A watermark
// or a subtitle over a frame then costs a copy of the frame and a pass over its own
// pixels, not a float pass over every pixel.
CIImage sourceOverInBytes(const CIImage &s, const CIImage &b, const uchar sOut[4],
    const uchar bOut[4], const QRect &region, const CIColor &outside, const QRectF &extent)
{
    auto pixels = allocatePixels(region);
    const qsizetype bpr = qsizetype(region.width()) * 4;
    const int w = region.width();
    const bool sourceClear = (sOut[0] | sOut[1] | sOut[2] | sOut[3]) == 0;
    const QRect sr = s.pixelRect();
    parallelFor(region.height(), 16, [&](int begin, int end) {
        std::vector<uchar> line(sourceClear ? 0 : size_t(w) * 4);
        for (int j = begin; j < end; ++j) {
            const int y = region.y() + j;
            uchar *o = pixels.get() + j * bpr;
            fetchBytes(b, region.x(), y, w, bOut, o);
            if (!sourceClear) {
                fetchBytes(s, region.x(), y, w, sOut, line.data());
                sourceOverBytes(line.data(), o, w);
                continue;
            }
            if (y < sr.top() || y > sr.bottom())
                continue;
            const int x0 = std::max(sr.left(), region.left());
            const int x1 = std::min(sr.right(), region.right()) + 1;
            if (x1 > x0)
                sourceOverBytes(s.row(y) + qsizetype(x0 - sr.left()) * 4,
                    o + qsizetype(x0 - region.x()) * 4, x1 - x0);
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
    const CIImage s = source.materialized(), b = background.materialized();
    QRectF extent;
    switch (op) {
    case CompositeOp::SourceOver:
        extent = s.isInfinite() || b.isInfinite() ? CIImage::infiniteRect()
                                                  : s.extent().united(b.extent());
        break;
    case CompositeOp::SourceIn:
        extent = s.extent().intersected(b.extent());
        break;
    case CompositeOp::SourceOut:
        extent = s.extent();
        break;
    }
    auto combine = [op](const float *sp, const float *bp, float *o, int n) {
        switch (op) {
        case CompositeOp::SourceOver:
            for (int i = 0; i < n; ++i) {
                const float k = 1.f - sp[4 * i + 3];
                for (int c = 0; c < 4; ++c)
                    o[4 * i + c] = sp[4 * i + c] + bp[4 * i + c] * k;
            }
            break;
        case CompositeOp::SourceIn:
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 4; ++c)
                    o[4 * i + c] = sp[4 * i + c] * bp[4 * i + 3];
            break;
        case CompositeOp::SourceOut:
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 4; ++c)
                    o[4 * i + c] = sp[4 * i + c] * (1.f - bp[4 * i + 3]);
            break;
        }
    };
    const CIColor so = s.outsideColor(), bo = b.outsideColor();
    const float sOut[4] = { float(so.r), float(so.g), float(so.b), float(so.a) };
    const float bOut[4] = { float(bo.r), float(bo.g), float(bo.b), float(bo.a) };
    float out[4];
    combine(sOut, bOut, out, 1);
    const CIColor outside { out[0], out[1], out[2], out[3] };
    if (extent.isEmpty())
        return CIImage::fromPixels({}, nullptr, 0, { 0, 0, 0, 0 }, QRectF());

    QRect region = s.pixelRect();
    if (op == CompositeOp::SourceOver || so.a > 0)
        region = region.united(b.pixelRect());
    region = clipToExtent(region, extent);
    if (region.isEmpty())
        return CIImage::fromPixels({}, nullptr, 0, outside, extent).materialized();

    uchar sBytes[4], bBytes[4];
    if (op == CompositeOp::SourceOver && exactBytes(so, sBytes) && exactBytes(bo, bBytes))
        return sourceOverInBytes(s, b, sBytes, bBytes, region, outside, extent);

    auto pixels = allocatePixels(region);
    const qsizetype bpr = qsizetype(region.width()) * 4;
    const int w = region.width();
    parallelFor(region.height(), 16, [&](int begin, int end) {
        std::vector<float> line(size_t(w) * 12);
        float *sp = line.data(), *bp = sp + 4 * w, *op2 = bp + 4 * w;
        for (int y = begin; y < end; ++y) {
            fetchRow(s, region.x(), region.y() + y, w, sp);
            fetchRow(b, region.x(), region.y() + y, w, bp);
            combine(sp, bp, op2, w);
            storeRow(op2, w, pixels.get() + y * bpr);
        }
    });
    return CIImage::fromPixels(region, pixels, bpr, outside, extent).materialized();
}

namespace {

// Radii of three box filters whose succession approximates a Gaussian of sigma.
std::array<int, 3> boxRadii(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const int m = int(
        std::lround((12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4.0 * wl - 4)));
    std::array<int, 3> radii {};
    for (int i = 0; i < n; ++i)
        radii[size_t(i)] = std::max(0, ((i < m ? wl : wu) - 1) / 2);
    return radii;
}

// Box filter along a row of n RGBA float pixels; samples beyond the ends repeat the end.
void boxRow(const float *s, float *d, int n, int r)
{
    const float inv = 1.f / float(2 * r + 1);
    float acc[4];
    for (int c = 0; c < 4; ++c) {
        acc[c] = s[c] * float(r + 1);
        for (int i = 1; i <= r; ++i)
            acc[c] += s[4 * std::min(i, n - 1) + c];
    }
    for (int x = 0; x < n; ++x) {
        const int add = 4 * std::min(x + r + 1, n - 1), sub = 4 * std::max(x - r, 0);
        for (int c = 0; c < 4; ++c) {
            d[4 * x + c] = acc[c] * inv;
            acc[c] += s[add + c] - s[sub + c];
        }
    }
}

// Box filter down the columns [k0, k1) (in floats) of a buffer of h rows of stride floats.
void boxColumns(
    const float *s, float *d, qsizetype stride, int h, int k0, int k1, int r, float *acc)
{
    const float inv = 1.f / float(2 * r + 1);
    const int n = k1 - k0;
    s += k0;
    d += k0;
    for (int k = 0; k < n; ++k)
        acc[k] = s[k] * float(r + 1);
    for (int i = 1; i <= r; ++i) {
        const float *row = s + std::min(i, h - 1) * stride;
        for (int k = 0; k < n; ++k)
            acc[k] += row[k];
    }
    for (int y = 0; y < h; ++y) {
        const float *add = s + std::min(y + r + 1, h - 1) * stride;
        const float *sub = s + std::max(y - r, 0) * stride;
        float *o = d + y * stride;
        for (int k = 0; k < n; ++k) {
            o[k] = acc[k] * inv;
            acc[k] += add[k] - sub[k];
        }
    }
}

} // namespace

// Below this the box passes are too coarse and a sampled Gaussian is cheap enough.
constexpr double smallSigma = 3.0;

int blurReach(double sigma)
{
    if (!(sigma > 0))
        return 0;
    if (sigma < smallSigma)
        return int(std::ceil(3 * sigma));
    const auto r = boxRadii(std::min(sigma, 1000.0));
    return r[0] + r[1] + r[2];
}

namespace {

std::vector<float> gaussianWeights(double sigma, int reach)
{
    std::vector<float> w(size_t(2 * reach + 1));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += w[size_t(i + reach)] = float(std::exp(-0.5 * i * i / (sigma * sigma)));
    for (float &v : w)
        v = float(v / sum);
    return w;
}

// Convolution along a row of n RGBA pixels, ends repeated.
void convolveRow(const float *s, float *d, int n, const std::vector<float> &w, int reach)
{
    for (int x = 0; x < n; ++x) {
        float acc[4] = { 0, 0, 0, 0 };
        for (int k = -reach; k <= reach; ++k) {
            const float *p = s + 4 * std::clamp(x + k, 0, n - 1);
            const float wk = w[size_t(k + reach)];
            for (int c = 0; c < 4; ++c)
                acc[c] += p[c] * wk;
        }
        std::copy(acc, acc + 4, d + 4 * x);
    }
}

} // namespace

CIImage gaussianBlur(const CIImage &input, double sigma)
{
    const int reach = blurReach(sigma);
    if (input.isNull() || reach == 0)
        return input;
    sigma = std::min(sigma, 1000.0);
    const auto radii = boxRadii(std::min(sigma, 1000.0));
    const CIImage src = input.materialized();
    const QRectF extent
        = src.isInfinite() ? src.extent() : src.extent().adjusted(-reach, -reach, reach, reach);
    const QRect pr = src.pixelRect();
    if (pr.isEmpty())
        return CIImage::fromPixels({}, nullptr, 0, src.outsideColor(), extent);

    // The margin of reach pixels holds the outside colour before the passes and still at
    // its edge after them, so repeating the edge samples is exact.
    const QRect work = pr.adjusted(-reach, -reach, reach, reach);
    const int w = work.width(), h = work.height();
    const qsizetype stride = qsizetype(w) * 4;
    // Uninitialised: every float is written by the first pass, on the thread that uses it.
    const auto aBuffer = std::make_unique_for_overwrite<float[]>(size_t(stride) * h);
    const auto bBuffer = std::make_unique_for_overwrite<float[]>(size_t(stride) * h);
    float *const a = aBuffer.get();
    float *const b = bBuffer.get();
    if (sigma < smallSigma) {
        const std::vector<float> weights = gaussianWeights(sigma, reach);
        parallelFor(h, 8, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                float *line = a + y * stride;
                fetchRow(src, work.x(), work.y() + y, w, line);
                convolveRow(line, b + y * stride, w, weights, reach);
            }
        });
        parallelFor(h, 8, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                float *o = a + y * stride;
                std::fill(o, o + stride, 0.f);
                for (int k = -reach; k <= reach; ++k) {
                    const float *row = b + std::clamp(y + k, 0, h - 1) * stride;
                    const float wk = weights[size_t(k + reach)];
                    for (qsizetype i = 0; i < stride; ++i)
                        o[i] += row[i] * wk;
                }
            }
        });
    } else {
        parallelFor(h, 8, [&](int begin, int end) {
            std::vector<float> tmp(static_cast<size_t>(stride));
            for (int y = begin; y < end; ++y) {
                float *line = a + y * stride;
                fetchRow(src, work.x(), work.y() + y, w, line);
                boxRow(line, tmp.data(), w, radii[0]);
                boxRow(tmp.data(), line, w, radii[1]);
                boxRow(line, b + y * stride, w, radii[2]);
            }
        });
        constexpr int strip = 64 * 4;
        const int strips = int((stride + strip - 1) / strip);
        parallelFor(strips, 1, [&](int begin, int end) {
            std::vector<float> acc(strip);
            for (int i = begin; i < end; ++i) {
                const int k0 = i * strip, k1 = int(std::min<qsizetype>(stride, k0 + strip));
                boxColumns(b, a, stride, h, k0, k1, radii[0], acc.data());
                boxColumns(a, b, stride, h, k0, k1, radii[1], acc.data());
                boxColumns(b, a, stride, h, k0, k1, radii[2], acc.data());
            }
        });
    }
    auto pixels = allocatePixels(work);
    parallelFor(h, 32, [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            storeRow(a + y * stride, w, pixels.get() + y * stride);
    });
    return CIImage::fromPixels(work, pixels, stride, src.outsideColor(), extent);
}

double number(const QVariantMap &inputs, const QString &key, double fallback)
{
    const QVariant v = inputs.value(key);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const double x = v.toDouble(&ok);
    return ok && std::isfinite(x) ? x : fallback;
}

CIImage image(const QVariantMap &inputs, const QString &key)
{
    const QVariant v = inputs.value(key);
    return v.metaType() == QMetaType::fromType<CIImage>() ? v.value<CIImage>() : CIImage();
}

CIColor color(const QVariantMap &inputs, const QString &key, const CIColor &fallback)
{
    const QVariant v = inputs.value(key);
    if (v.metaType() == QMetaType::fromType<CIColor>())
        return v.value<CIColor>();
    if (v.metaType() == QMetaType::fromType<QColor>()) {
        const QColor c = v.value<QColor>();
        return { c.redF(), c.greenF(), c.blueF(), c.alphaF() };
    }
    return fallback;
}

CIVector vector(const QVariantMap &inputs, const QString &key, const CIVector &fallback)
{
    const QVariant v = inputs.value(key);
    if (v.metaType() == QMetaType::fromType<CIVector>())
        return v.value<CIVector>();
    if (v.metaType() == QMetaType::fromType<QPointF>()) {
        const QPointF p = v.toPointF();
        return CIVector::make(p.x(), p.y());
    }
    return fallback;
}

} // namespace Platform::ImageKernels
