#include "graphics/ImageKernels.h"

#include "threads/WorkerPool.h"

#include <QColor>
#include <QPointF>

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Platform::ImageKernels {

namespace {

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx"))) void zeroUpperHalves()
{
    _mm256_zeroupper();
}
#endif

// Code elsewhere in the process (Qt's string hashing, for one) can leave the upper halves
// of the AVX registers in use. Every SSE instruction then waits on them, which makes the
// kernels' SSE loops two to three times slower; clearing them before a chunk of rows
// costs one instruction, on processors that have AVX.
void clearUpperVectorHalves()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        zeroUpperHalves();
#endif
}

thread_local bool t_serial = false;

bool hasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

std::atomic<bool> g_avx2 { hasAvx2() };

} // namespace

bool avx2()
{
    return g_avx2.load(std::memory_order_relaxed);
}

void setAvx2(bool on)
{
    g_avx2 = on && hasAvx2();
}

SerialScope::SerialScope()
    : m_previous(std::exchange(t_serial, true))
{
}

SerialScope::~SerialScope()
{
    t_serial = m_previous;
}

bool isSerial()
{
    return t_serial;
}

QImage recycledPicture(const QSize &size)
{
    // Larger pictures are rare: they take a buffer of their own (QImage checks their size).
    constexpr int pooledSide = 8192;
    if (size.isEmpty())
        return {};
    if (size.width() > pooledSide || size.height() > pooledSide)
        return QImage(size, QImage::Format_RGBA8888_Premultiplied);
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    auto *pixels = new std::shared_ptr<uchar[]>(
        allocateBuffer(size_t(bytesPerLine) * size_t(size.height())));
    if (!*pixels) {
        delete pixels;
        return {};
    }
    QImage picture(
        pixels->get(), size.width(), size.height(), bytesPerLine,
        QImage::Format_RGBA8888_Premultiplied,
        [](void *buffer) { delete static_cast<std::shared_ptr<uchar[]> *>(buffer); }, pixels);
    if (picture.isNull())
        delete pixels;
    return picture;
}

bool samePicture(const CIImage &a, const CIImage &b, bool compareBytes)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const QRect rect = a.pixelRect();
    if (a.extent() != b.extent() || rect != b.pixelRect() || a.outsideColor() != b.outsideColor())
        return false;
    // Images never change their buffers: the same rows are the same pixels.
    if (rect.isEmpty()
        || (a.row(rect.top()) == b.row(rect.top()) && a.row(rect.bottom()) == b.row(rect.bottom())))
        return true;
    if (!compareBytes)
        return false;
    const size_t bytes = size_t(rect.width()) * 4;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        if (std::memcmp(a.row(y), b.row(y), bytes) != 0)
            return false;
    return true;
}

bool isOpaqueRow(const uchar *row, int n)
{
    // Whole pixels ANDed together: the alpha byte of the result is 255 only when every
    // pixel's is. Written out in vectors: at -O2 the compiler leaves the loop a pixel a step,
    // and a drawn frame's rows are checked more than once.
    uint32_t all = 0xffffffffu;
    int x = 0;
#if defined(__SSE2__)
    __m128i vector = _mm_set1_epi32(-1);
    for (; x + 16 <= n; x += 16) {
        const auto *at = reinterpret_cast<const __m128i *>(row + qsizetype(x) * 4);
        vector = _mm_and_si128(vector,
            _mm_and_si128(_mm_and_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                _mm_and_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3))));
    }
    vector = _mm_and_si128(vector, _mm_srli_si128(vector, 8));
    vector = _mm_and_si128(vector, _mm_srli_si128(vector, 4));
    all = uint32_t(_mm_cvtsi128_si32(vector));
#endif
    for (; x < n; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, row + qsizetype(x) * 4, 4);
        all &= pixel;
    }
    uchar bytes[4];
    std::memcpy(bytes, &all, 4);
    return bytes[3] == 0xff;
}

void parallelFor(int count, int grain, const std::function<void(int, int)> &fn)
{
    if (count <= 0)
        return;
    if (t_serial) {
        clearUpperVectorHalves();
        fn(0, count);
        return;
    }
    WorkerPool &pool = WorkerPool::shared();
    const int threads = pool.threadCount() + 1;
    const int chunks = std::min((count + std::max(grain, 1) - 1) / std::max(grain, 1), threads * 2);
    if (chunks <= 1 || threads == 1) {
        clearUpperVectorHalves();
        fn(0, count);
        return;
    }
    // Workers take chunks from a counter; a worker that starts after the last chunk has
    // been taken returns without touching fn, so the caller may return as soon as every
    // chunk is done. A chunk that throws counts as done, and the caller rethrows once all
    // are: fn and what it uses belong to the caller and must outlive every chunk.
    struct State
    {
        std::atomic<int> next { 0 };
        std::atomic<int> done { 0 };
        std::mutex mutex;
        std::condition_variable finished;
        std::exception_ptr failure; // the first chunk's that threw, under the mutex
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
            clearUpperVectorHalves();
            try {
                (*work)(begin, end);
            } catch (...) {
                std::lock_guard lock(state->mutex);
                if (!state->failure)
                    state->failure = std::current_exception();
            }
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
    if (state->failure)
        std::rethrow_exception(state->failure);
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

// Frame-sized buffers come straight from the system, not the allocator: freed ones that the
// allocator keeps in the heaps of the threads that made them held a hundred MiB and more on
// the converter's picture threads. Under a sanitizer they are the allocator's, so that it
// sees every pixel access and the tests' heap measure counts them.
uchar *systemBuffer(size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return new uchar[bytes];
#else
    void *buffer = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<uchar *>(buffer);
#endif
}

void releaseSystemBuffer(uchar *buffer, size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)bytes;
    delete[] buffer;
#else
    munmap(buffer, bytes);
#endif
}

// Pixel buffers freed by their last image, kept for the next request of the same size: a
// frame edit makes and drops the same few frame-sized buffers on every frame, and fresh
// memory costs a page fault and a cleared page per 4 KiB. Small buffers go to the allocator
// and what exceeds the budget back to the system; the oldest kept go first.
class BufferPool
{
public:
    std::shared_ptr<uchar[]> take(size_t bytes)
    {
        if (bytes < kSmallest) {
            // Aligned as the allocator aligns, so that the bytes may hold floats.
            auto block = std::make_shared_for_overwrite<std::max_align_t[]>(
                (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
            return std::shared_ptr<uchar[]>(block, reinterpret_cast<uchar *>(block.get()));
        }
        uchar *buffer = nullptr;
        {
            std::lock_guard lock(m_mutex);
            for (auto it = m_free.rbegin(); it != m_free.rend(); ++it) {
                if (it->bytes == bytes) {
                    buffer = it->pixels;
                    m_keptBytes -= bytes;
                    m_free.erase(std::next(it).base());
                    break;
                }
            }
        }
        if (!buffer)
            buffer = systemBuffer(bytes);
        return std::shared_ptr<uchar[]>(buffer, [this, bytes](uchar *p) { give(p, bytes); });
    }

    void releaseAll()
    {
        std::vector<Kept> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_free);
            m_keptBytes = 0;
        }
        for (const Kept &k : dropped)
            releaseSystemBuffer(k.pixels, k.bytes);
    }

    size_t keptBytes()
    {
        std::lock_guard lock(m_mutex);
        return m_keptBytes;
    }

private:
    void give(uchar *pixels, size_t bytes)
    {
        std::vector<Kept> dropped;
        {
            std::lock_guard lock(m_mutex);
            if (bytes > kBudget) {
                dropped.push_back({ pixels, bytes });
            } else {
                while (m_keptBytes + bytes > kBudget) {
                    dropped.push_back(m_free.front());
                    m_keptBytes -= m_free.front().bytes;
                    m_free.erase(m_free.begin());
                }
                m_free.push_back({ pixels, bytes });
                m_keptBytes += bytes;
            }
        }
        for (const Kept &k : dropped)
            releaseSystemBuffer(k.pixels, k.bytes);
    }

    static constexpr size_t kSmallest = 64 * 1024;
    static constexpr size_t kBudget = 64 * 1024 * 1024;
    struct Kept
    {
        uchar *pixels;
        size_t bytes;
    };
    std::mutex m_mutex;
    std::vector<Kept> m_free; // oldest first
    size_t m_keptBytes = 0;
};

BufferPool &bufferPool()
{
    // Never destroyed: images may outlive static destruction.
    static BufferPool *pool = new BufferPool;
    return *pool;
}

} // namespace

std::shared_ptr<uchar[]> allocateBuffer(size_t bytes)
{
    return bufferPool().take(bytes);
}

void releaseKeptBuffers()
{
    bufferPool().releaseAll();
}

size_t keptBufferBytes()
{
    return bufferPool().keptBytes();
}

std::shared_ptr<uchar[]> allocatePixels(const QRect &rect)
{
    return allocateBuffer(size_t(rect.width()) * rect.height() * 4);
}

namespace {

// n pixels of row y from x0 on: the buffer's bytes through convert(bytes, out, count)
// where it has pixels, the outside colour elsewhere.
template <class T, class Convert>
void fetchPixels(const CIImage &image, int x0, int y, int n, const std::array<T, 4> &outside,
    T *out, Convert convert)
{
    const QRect pr = image.pixelRect();
    int b0 = x0 + n, b1 = x0 + n;
    if (y >= pr.top() && y <= pr.bottom()) {
        b0 = std::clamp(pr.left(), x0, x0 + n);
        b1 = std::clamp(pr.right() + 1, b0, x0 + n);
    }
    for (int x = x0; x < b0; ++x)
        std::copy(outside.begin(), outside.end(), out + 4 * (x - x0));
    if (b1 > b0)
        convert(image.row(y) + qsizetype(b0 - pr.left()) * 4, out + 4 * (b0 - x0), (b1 - b0) * 4);
    for (int x = b1; x < x0 + n; ++x)
        std::copy(outside.begin(), outside.end(), out + 4 * (x - x0));
}

} // namespace

void fetchRow(const CIImage &image, int x0, int y, int n, float *out)
{
    const CIColor oc = image.outsideColor();
    const std::array<float, 4> outside { float(oc.r), float(oc.g), float(oc.b), float(oc.a) };
    fetchPixels(image, x0, y, n, outside, out, [](const uchar *s, float *o, int count) {
        int i = 0;
#if defined(__SSE2__)
        // Sixteen bytes at a time, each the float of its value times the same factor.
        const __m128i zero = _mm_setzero_si128();
        const __m128 scale = _mm_set1_ps(1.f / 255.f);
        auto put = [&](__m128i words, float *to) {
            _mm_storeu_ps(to, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)), scale));
            _mm_storeu_ps(
                to + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero)), scale));
        };
        for (; i + 16 <= count; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            put(_mm_unpacklo_epi8(bytes, zero), o + i);
            put(_mm_unpackhi_epi8(bytes, zero), o + i + 8);
        }
#endif
        for (; i < count; ++i)
            o[i] = s[i] * (1.f / 255.f);
    });
}

void storeRow(const float *in, int n, uchar *out)
{
    const int count = n * 4;
    int i = 0;
#if defined(__SSE2__)
    // storeByte sixteen at a time: the same scale, limits and truncation.
    const __m128 scale = _mm_set1_ps(255.f), half = _mm_set1_ps(0.5f);
    const __m128 low = _mm_setzero_ps(), high = _mm_set1_ps(255.f);
    auto word = [&](const float *p) {
        const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(p), scale), half);
        return _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(v, high), low));
    };
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_packs_epi32(word(in + i), word(in + i + 4));
        const __m128i b = _mm_packs_epi32(word(in + i + 8), word(in + i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < count; ++i)
        out[i] = storeByte(in[i]);
}

namespace {
// One pixel of bilinearAcross in plain integers (the vector loops' sums exactly).
inline void bilinearAcrossPixel(const uchar *row, int column, int weight, int *out)
{
    const uchar *a = row + 4 * column;
    for (int c = 0; c < 4; ++c)
        out[c] = a[c] * (256 - weight) + a[4 + c] * weight;
}

#if defined(__x86_64__) || defined(__i386__)

// bilinearAcross's loop two pixels a step: each pixel's two neighbours interleaved byte by
// byte, widened, and mixed by one multiply-add, as the SSE2 loop does one pixel. Returns
// how many pixels it did.
__attribute__((target("avx2"))) int bilinearAcrossAvx2(
    const uchar *row, const int *column, const int *weight, int n, int *out)
{
    const __m128i interleave = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        if (column[i] < 0 || column[i + 1] < 0) {
            for (int k = i; k < i + 2; ++k)
                if (column[k] >= 0)
                    bilinearAcrossPixel(row, column[k], weight[k], out + 4 * k);
            continue;
        }
        const __m128i pairs = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + 4 * column[i])),
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + 4 * column[i + 1])));
        const __m256i mixed = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(pairs, interleave));
        const __m256i weights = _mm256_inserti128_si256(
            _mm256_castsi128_si256(
                _mm_set1_epi32(int(unsigned(weight[i]) << 16 | unsigned(256 - weight[i])))),
            _mm_set1_epi32(int(unsigned(weight[i + 1]) << 16 | unsigned(256 - weight[i + 1]))), 1);
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(out + 4 * i), _mm256_madd_epi16(mixed, weights));
    }
    return i;
}
#endif
} // namespace

void bilinearAcross(const uchar *row, const int *column, const int *weight, int n, int *out)
{
    int i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (avx2())
        i = bilinearAcrossAvx2(row, column, weight, n, out);
#endif
#if defined(__SSE2__)
    // The two neighbours' bytes interleaved, so one multiply-add per channel mixes them.
    const __m128i zero = _mm_setzero_si128();
    for (; i < n; ++i) {
        if (column[i] < 0)
            continue;
        const __m128i pair
            = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + 4 * column[i]));
        const __m128i mixed
            = _mm_unpacklo_epi8(_mm_unpacklo_epi8(pair, _mm_srli_si128(pair, 4)), zero);
        const __m128i weights
            = _mm_set1_epi32(int(unsigned(weight[i]) << 16 | unsigned(256 - weight[i])));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * i), _mm_madd_epi16(mixed, weights));
    }
#else
    for (; i < n; ++i)
        if (column[i] >= 0)
            bilinearAcrossPixel(row, column[i], weight[i], out + 4 * i);
#endif
}

#if defined(__x86_64__) || defined(__i386__)
namespace {
// bilinearDown's vector loop on eight lanes: the same float steps (no fused multiply-add),
// so the same bytes. Returns how many values it did.
__attribute__((target("avx2"))) int bilinearDownAvx2(
    const int *top, const int *bottom, int weight, int count, uchar *out)
{
    const __m256 up = _mm256_set1_ps(float(256 - weight)), down = _mm256_set1_ps(float(weight));
    const __m256 half = _mm256_set1_ps(32768.f), scale = _mm256_set1_ps(1.f / 65536.f);
    // Packing works per 128-bit half: the four groups' dwords put back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    __m256i mixed[4];
    int k = 0;
    for (; k + 32 <= count; k += 32) {
        for (int j = 0; j < 4; ++j) {
            const __m256 t = _mm256_cvtepi32_ps(
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(top + k + 8 * j)));
            const __m256 b = _mm256_cvtepi32_ps(
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bottom + k + 8 * j)));
            mixed[j] = _mm256_cvttps_epi32(_mm256_mul_ps(
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(t, up), _mm256_mul_ps(b, down)), half),
                scale));
        }
        const __m256i bytes = _mm256_packus_epi16(
            _mm256_packs_epi32(mixed[0], mixed[1]), _mm256_packs_epi32(mixed[2], mixed[3]));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(out + k), _mm256_permutevar8x32_epi32(bytes, order));
    }
    return k;
}
} // namespace
#endif

void bilinearDown(const int *top, const int *bottom, int weight, int n, uchar *out)
{
    int k = 0;
    const int count = n * 4;
#if defined(__x86_64__) || defined(__i386__)
    if (avx2())
        k = bilinearDownAvx2(top, bottom, weight, count, out);
#endif
#if defined(__SSE2__)
    // In floats, which hold every sum exactly: each is below 2^24.
    const __m128 up = _mm_set1_ps(float(256 - weight)), down = _mm_set1_ps(float(weight));
    const __m128 half = _mm_set1_ps(32768.f), scale = _mm_set1_ps(1.f / 65536.f);
    auto mix = [&](int at) {
        const __m128 t
            = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(top + at)));
        const __m128 b
            = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bottom + at)));
        return _mm_cvttps_epi32(_mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(t, up), _mm_mul_ps(b, down)), half), scale));
    };
    for (; k + 16 <= count; k += 16) {
        const __m128i lo = _mm_packs_epi32(mix(k), mix(k + 4));
        const __m128i hi = _mm_packs_epi32(mix(k + 8), mix(k + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; k < count; ++k)
        out[k] = uchar((top[k] * (256 - weight) + bottom[k] * weight + 32768) >> 16);
}

std::array<uchar, 4> premultipliedBytes(const CIColor &c)
{
    return { storeByte(float(c.r)), storeByte(float(c.g)), storeByte(float(c.b)),
        storeByte(float(c.a)) };
}

void fetchBytes(const CIImage &image, int x0, int y, int n, uchar *out)
{
    fetchPixels(image, x0, y, n, premultipliedBytes(image.outsideColor()), out,
        [](const uchar *s, uchar *o, int count) { std::memcpy(o, s, size_t(count)); });
}

constinit const std::array<float, 256> reciprocals = [] {
    std::array<float, 256> r {};
    for (int a = 1; a < 256; ++a)
        r[size_t(a)] = 1.f / float(a);
    return r;
}();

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

// Box filter along rows of n RGBA float pixels, Lanes rows at once; samples beyond the ends
// repeat the end. Each row takes the steps it would take alone, in the same order: the rows
// are only interleaved, so that one row's running sum does not wait on its own last step.
template <int Lanes> void boxRows(const float *const *s, float *const *d, int n, int r)
{
    const float inv = 1.f / float(2 * r + 1);
#if defined(__SSE2__)
    // One pixel of a row is one register.
    __m128 sum[Lanes];
    for (int l = 0; l < Lanes; ++l) {
        sum[l] = _mm_mul_ps(_mm_loadu_ps(s[l]), _mm_set1_ps(float(r + 1)));
        for (int i = 1; i <= r; ++i)
            sum[l] = _mm_add_ps(sum[l], _mm_loadu_ps(s[l] + 4 * std::min(i, n - 1)));
    }
    const __m128 scale = _mm_set1_ps(inv);
    auto step = [&](int x, int add, int sub) {
    // Unrolled, so that the sums stay in registers.
#pragma GCC unroll 8
        for (int l = 0; l < Lanes; ++l) {
            _mm_storeu_ps(d[l] + 4 * x, _mm_mul_ps(sum[l], scale));
            sum[l] = _mm_add_ps(
                sum[l], _mm_sub_ps(_mm_loadu_ps(s[l] + add), _mm_loadu_ps(s[l] + sub)));
        }
    };
#else
    float acc[Lanes][4];
    for (int l = 0; l < Lanes; ++l) {
        for (int c = 0; c < 4; ++c) {
            acc[l][c] = s[l][c] * float(r + 1);
            for (int i = 1; i <= r; ++i)
                acc[l][c] += s[l][4 * std::min(i, n - 1) + c];
        }
    }
    auto step = [&](int x, int add, int sub) {
        for (int l = 0; l < Lanes; ++l) {
            for (int c = 0; c < 4; ++c) {
                d[l][4 * x + c] = acc[l][c] * inv;
                acc[l][c] += s[l][add + c] - s[l][sub + c];
            }
        }
    };
#endif
    // Only the middle run needs no bounds.
    const int inFrom = std::min(r, n), inTo = std::max(inFrom, n - r - 2);
    for (int x = 0; x < inFrom; ++x)
        step(x, 4 * std::min(x + r + 1, n - 1), 4 * std::max(x - r, 0));
    for (int x = inFrom; x < inTo; ++x)
        step(x, 4 * (x + r + 1), 4 * (x - r));
    for (int x = inTo; x < n; ++x)
        step(x, 4 * std::min(x + r + 1, n - 1), 4 * std::max(x - r, 0));
}

// Box filter down n floats of h rows: source row y at s + y * sStride, output row y at
// target(y), handed to finish(y, row) once written; acc holds n floats.
template <class Target, class Finish>
void boxColumns(const float *s, qsizetype sStride, int h, int n, int r, float *acc, Target target,
    Finish finish)
{
    const float inv = 1.f / float(2 * r + 1);
    for (int k = 0; k < n; ++k)
        acc[k] = s[k] * float(r + 1);
    for (int i = 1; i <= r; ++i) {
        const float *row = s + std::min(i, h - 1) * sStride;
        for (int k = 0; k < n; ++k)
            acc[k] += row[k];
    }
    for (int y = 0; y < h; ++y) {
        const float *add = s + std::min(y + r + 1, h - 1) * sStride;
        const float *sub = s + std::max(y - r, 0) * sStride;
        float *o = target(y);
        int k = 0;
#if defined(__SSE2__)
        const __m128 scale = _mm_set1_ps(inv);
        for (; k + 4 <= n; k += 4) {
            const __m128 sum = _mm_loadu_ps(acc + k);
            _mm_storeu_ps(o + k, _mm_mul_ps(sum, scale));
            _mm_storeu_ps(
                acc + k, _mm_add_ps(sum, _mm_sub_ps(_mm_loadu_ps(add + k), _mm_loadu_ps(sub + k))));
        }
#endif
        for (; k < n; ++k) {
            o[k] = acc[k] * inv;
            acc[k] += add[k] - sub[k];
        }
        finish(y, o);
    }
}

#if defined(__SSE2__)
// boxColumns over exactly N floats, its running sums held in registers: the same steps in the
// same order.
template <int N, class Target, class Finish>
void boxColumnsOf(const float *s, qsizetype sStride, int h, int r, Target target, Finish finish)
{
    constexpr int regs = N / 4;
    __m128 acc[regs];
    const __m128 scale = _mm_set1_ps(1.f / float(2 * r + 1)), first = _mm_set1_ps(float(r + 1));
#pragma GCC unroll 16
    for (int j = 0; j < regs; ++j)
        acc[j] = _mm_mul_ps(_mm_loadu_ps(s + 4 * j), first);
    for (int i = 1; i <= r; ++i) {
        const float *row = s + std::min(i, h - 1) * sStride;
#pragma GCC unroll 16
        for (int j = 0; j < regs; ++j)
            acc[j] = _mm_add_ps(acc[j], _mm_loadu_ps(row + 4 * j));
    }
    for (int y = 0; y < h; ++y) {
        const float *add = s + std::min(y + r + 1, h - 1) * sStride;
        const float *sub = s + std::max(y - r, 0) * sStride;
        float *o = target(y);
#pragma GCC unroll 16
        for (int j = 0; j < regs; ++j) {
            _mm_storeu_ps(o + 4 * j, _mm_mul_ps(acc[j], scale));
            acc[j] = _mm_add_ps(
                acc[j], _mm_sub_ps(_mm_loadu_ps(add + 4 * j), _mm_loadu_ps(sub + 4 * j)));
        }
        finish(y, o);
    }
}
#endif

// Scratch floats, large ones recycled through the pixel buffer pool: a fresh frame-sized
// buffer costs a page fault and a cleared page per 4 KiB, more than a blur pass over it.
std::shared_ptr<float[]> scratchFloats(size_t count)
{
    const std::shared_ptr<uchar[]> bytes = allocateBuffer(count * sizeof(float));
    return std::shared_ptr<float[]>(bytes, reinterpret_cast<float *>(bytes.get()));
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

// Convolution along a row of n RGBA pixels, ends repeated. The pixels whose taps all lie in
// the row take no bounds checks, four of them at once; the sums are made in the same order
// either way.
void convolveRow(const float *s, float *d, int n, const std::vector<float> &w, int reach)
{
    const float *weights = w.data();
    auto edge = [&](int x) {
        float acc[4] = { 0, 0, 0, 0 };
        for (int k = -reach; k <= reach; ++k) {
            const float *p = s + 4 * std::clamp(x + k, 0, n - 1);
            const float wk = weights[k + reach];
            for (int c = 0; c < 4; ++c)
                acc[c] += p[c] * wk;
        }
        std::copy(acc, acc + 4, d + 4 * x);
    };
    const int inFrom = std::min(reach, n), inTo = std::max(inFrom, n - reach);
    for (int x = 0; x < inFrom; ++x)
        edge(x);
    int x = inFrom;
#if defined(__SSE2__)
    // One pixel is one register; four pixels' sums go side by side.
    for (; x + 4 <= inTo; x += 4) {
        __m128 s0 = _mm_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
        const float *p = s + 4 * (x - reach);
        for (int k = 0; k <= 2 * reach; ++k, p += 4) {
            const __m128 wk = _mm_set1_ps(weights[k]);
            s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(p), wk));
            s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_loadu_ps(p + 4), wk));
            s2 = _mm_add_ps(s2, _mm_mul_ps(_mm_loadu_ps(p + 8), wk));
            s3 = _mm_add_ps(s3, _mm_mul_ps(_mm_loadu_ps(p + 12), wk));
        }
        _mm_storeu_ps(d + 4 * x, s0);
        _mm_storeu_ps(d + 4 * x + 4, s1);
        _mm_storeu_ps(d + 4 * x + 8, s2);
        _mm_storeu_ps(d + 4 * x + 12, s3);
    }
#endif
    for (; x < inTo; ++x) {
        float acc[4] = { 0, 0, 0, 0 };
        const float *p = s + 4 * (x - reach);
        for (int k = 0; k <= 2 * reach; ++k, p += 4) {
            const float wk = weights[k];
            for (int c = 0; c < 4; ++c)
                acc[c] += p[c] * wk;
        }
        std::copy(acc, acc + 4, d + 4 * x);
    }
    for (x = inTo; x < n; ++x)
        edge(x);
}

// o[i] = the sum over k of rows[k][i] * w[k], added in k order, for i < n; four floats at
// a time held in registers over all the rows.
void convolveColumns(const float *const *rows, const float *w, int taps, float *o, qsizetype n)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        __m128 s0 = _mm_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
        for (int k = 0; k < taps; ++k) {
            const __m128 wk = _mm_set1_ps(w[k]);
            const float *row = rows[k] + i;
            s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(row), wk));
            s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_loadu_ps(row + 4), wk));
            s2 = _mm_add_ps(s2, _mm_mul_ps(_mm_loadu_ps(row + 8), wk));
            s3 = _mm_add_ps(s3, _mm_mul_ps(_mm_loadu_ps(row + 12), wk));
        }
        _mm_storeu_ps(o + i, s0);
        _mm_storeu_ps(o + i + 4, s1);
        _mm_storeu_ps(o + i + 8, s2);
        _mm_storeu_ps(o + i + 12, s3);
    }
#endif
    for (; i < n; ++i) {
        float sum = 0;
        for (int k = 0; k < taps; ++k)
            sum += rows[k][i] * w[k];
        o[i] = sum;
    }
}

// Runs pass(begin, end), the row pass of a blur into the buffer a of h rows of stride
// floats, over all rows. The first and last margin rows lie wholly outside the picture, so
// their passes give the same floats: the first is made once and copied to the others.
void acrossRows(
    float *a, qsizetype stride, int h, int margin, const std::function<void(int, int)> &pass)
{
    pass(0, 1);
    parallelFor(h - 2 * margin, 8, [&](int begin, int end) { pass(margin + begin, margin + end); });
    for (int y = 1; y < h; ++y) {
        if (y < margin || y >= h - margin)
            std::memcpy(a + y * stride, a, size_t(stride) * sizeof(float));
    }
}

// The sampled Gaussian's passes over the w x h pixels of work: across each row fetched
// from src into rows, then down into the bytes of out.
void sampledBlur(const CIImage &src, const QRect &work, double sigma, int reach, uchar *out)
{
    const int w = work.width(), h = work.height();
    const qsizetype stride = qsizetype(w) * 4;
    const std::vector<float> weights = gaussianWeights(sigma, reach);
    // Uninitialised: every float is written by the row pass.
    const auto across = scratchFloats(size_t(stride) * h);
    float *const a = across.get();
    acrossRows(a, stride, h, reach, [&](int begin, int end) {
        const auto line = std::make_unique_for_overwrite<float[]>(size_t(stride));
        for (int y = begin; y < end; ++y) {
            fetchRow(src, work.x(), work.y() + y, w, line.get());
            convolveRow(line.get(), a + y * stride, w, weights, reach);
        }
    });
    parallelFor(h, 8, [&](int begin, int end) {
        std::vector<const float *> rows(size_t(2 * reach + 1));
        const auto line = std::make_unique_for_overwrite<float[]>(size_t(stride));
        for (int y = begin; y < end; ++y) {
            for (int k = -reach; k <= reach; ++k)
                rows[size_t(k + reach)] = a + std::clamp(y + k, 0, h - 1) * stride;
            convolveColumns(rows.data(), weights.data(), 2 * reach + 1, line.get(), stride);
            storeRow(line.get(), w, out + y * stride);
        }
    });
}

// Floats a strip of the box blur's column passes is wide: its running sums fit in registers
// and its two buffers in the cache.
constexpr int strip = 8 * 4;

// The three box passes each way over the w x h pixels of work: across each row fetched
// from src, four rows at once, then down strips of columns in buffers of their own into the
// bytes of out.
void boxBlur(const CIImage &src, const QRect &work, const std::array<int, 3> &radii, uchar *out)
{
    const int w = work.width(), h = work.height();
    const qsizetype stride = qsizetype(w) * 4;
    // Uninitialised: every float is written by the row pass.
    const auto across = scratchFloats(size_t(stride) * h);
    float *const a = across.get();
    constexpr int lanes = 4;
    acrossRows(a, stride, h, radii[0] + radii[1] + radii[2], [&](int begin, int end) {
        const auto lines = std::make_unique_for_overwrite<float[]>(size_t(stride) * 2 * lanes);
        float *line[lanes], *tmp[lanes], *to[lanes];
        for (int l = 0; l < lanes; ++l) {
            line[l] = lines.get() + l * stride;
            tmp[l] = line[l] + lanes * stride;
        }
        auto run = [&]<int L>(int y) {
            for (int l = 0; l < L; ++l) {
                fetchRow(src, work.x(), work.y() + y + l, w, line[l]);
                to[l] = a + (y + l) * stride;
            }
            boxRows<L>(line, tmp, w, radii[0]);
            boxRows<L>(tmp, line, w, radii[1]);
            boxRows<L>(line, to, w, radii[2]);
        };
        int y = begin;
        for (; y + lanes <= end; y += lanes)
            run.template operator()<lanes>(y);
        for (; y < end; ++y)
            run.template operator()<1>(y);
    });
    const int strips = int((stride + strip - 1) / strip);
    parallelFor(strips, 1, [&](int begin, int end) {
        const auto buffers = std::make_unique_for_overwrite<float[]>(size_t(strip) * (2 * h + 2));
        float *const first = buffers.get(), *const second = first + strip * h;
        float *const acc = second + strip * h, *const line = acc + strip;
        for (int i = begin; i < end; ++i) {
            const int k0 = i * strip, n = int(std::min<qsizetype>(stride, k0 + strip)) - k0;
            auto into
                = [&](float *buffer) { return [buffer](int y) { return buffer + y * strip; }; };
            auto keep = [](int, float *) {};
            auto bytes
                = [&](int y, const float *row) { storeRow(row, n / 4, out + y * stride + k0); };
            auto toLine = [line](int) { return line; };
#if defined(__SSE2__)
            if (n == strip) {
                boxColumnsOf<strip>(a + k0, stride, h, radii[0], into(first), keep);
                boxColumnsOf<strip>(first, strip, h, radii[1], into(second), keep);
                boxColumnsOf<strip>(second, strip, h, radii[2], toLine, bytes);
                continue;
            }
#endif
            boxColumns(a + k0, stride, h, n, radii[0], acc, into(first), keep);
            boxColumns(first, strip, h, n, radii[1], acc, into(second), keep);
            boxColumns(second, strip, h, n, radii[2], acc, toLine, bytes);
        }
    });
}

} // namespace

CIImage gaussianBlur(const CIImage &input, double sigma)
{
    const int reach = blurReach(sigma);
    if (input.isNull() || reach == 0)
        return input;
    sigma = std::min(sigma, 1000.0);
    const CIImage src = input.materialized();
    const QRectF extent
        = src.isInfinite() ? src.extent() : src.extent().adjusted(-reach, -reach, reach, reach);
    const QRect pr = src.pixelRect();
    if (pr.isEmpty())
        return CIImage::fromPixels({}, nullptr, 0, src.outsideColor(), extent);

    // The margin of reach pixels holds the outside colour before the passes and still at
    // its edge after them, so repeating the edge samples is exact.
    const QRect work = pr.adjusted(-reach, -reach, reach, reach);
    auto pixels = allocatePixels(work);
    if (sigma < smallSigma)
        sampledBlur(src, work, sigma, reach, pixels.get());
    else
        boxBlur(src, work, boxRadii(sigma), pixels.get());
    return CIImage::fromPixels(
        work, pixels, qsizetype(work.width()) * 4, src.outsideColor(), extent);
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
