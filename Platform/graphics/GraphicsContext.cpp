/*
 * Draws pictures into a QImage through a QPainter that is begun on first use, with y running
 * upwards. Both drawImage overloads end in the same place: they try to write the target's bytes
 * directly, and leave the work to the painter when a shortcut refuses. The shortcuts share
 * plainCopyOrigin, which accepts only drawing that lands on whole pixels without scaling, and a
 * refusal leaves the target untouched. Scope makes a context current on its thread and puts the
 * earlier one back, so scopes must close in reverse order. The target must outlive the context,
 * whose destructor ends the painter.
 */
#include "graphics/GraphicsContext.h"

#include "graphics/CIImage.h"
#include "graphics/ImageKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Platform {

namespace {

// Does not own the context. Each thread has its own, so a Scope on one thread does not show on
// another.
thread_local GraphicsContext *tCurrent = nullptr;

} // namespace

GraphicsContext::GraphicsContext(QImage *target)
    : m_target(target)
{
}

// Gives a context that keeps its own image alive. The image is a QImage copy, which shares bytes
// with the caller's until one of them is written to.
std::shared_ptr<GraphicsContext> GraphicsContext::owningImage(const QImage &image)
{
    if (image.isNull())
        return nullptr;
    struct Holder
    {
        // The context points at the member image, so a Holder must stay where it was built;
        // make_shared constructs it in place.
        explicit Holder(const QImage &target)
            : image(target)
            , context(&image)
        {
        }
        // Must be declared before context: it is then constructed first, and destroyed after the
        // context has ended its painter.
        QImage image;
        GraphicsContext context;
    };
    auto holder = std::make_shared<Holder>(image);
    // The aliasing constructor: the pointer leads to the context but shares ownership of the whole
    // holder, image included.
    return std::shared_ptr<GraphicsContext>(holder, &holder->context);
}

GraphicsContext::~GraphicsContext()
{
    // Without this, current() would return a dangling pointer after a context is destroyed while
    // still current on this thread.
    if (tCurrent == this)
        tCurrent = nullptr;
    end();
}

QSize GraphicsContext::size() const
{
    return m_target ? m_target->size() : QSize();
}

// Returns null without a usable target or when begin fails. The painter is stored only after it
// has begun and been set up, so a failed call is tried afresh the next time. The context owns the
// result, which is valid until end().
QPainter *GraphicsContext::painter()
{
    if (m_painter)
        return m_painter.get();
    if (!m_target || m_target->isNull())
        return nullptr;
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(m_target))
        return nullptr;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // y-up: the bottom row of the image is y = 0.
    painter->translate(0, m_target->height());
    // After the translation, y lands at height - y: in an image 100 high, y = 30 goes to 70.
    // Scaling first would put the picture off the image.
    painter->scale(1, -1);
    m_painter = std::move(painter);
    return m_painter.get();
}

// May be called repeatedly. A later painter() begins a new one, without the clip, transform or
// saved states of the old.
void GraphicsContext::end()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

// Turns a rectangle from y-up to y-down or back, being its own inverse: at height 100, y = 10 with
// height 20 gives 70, and 70 gives 10 again.
QRectF GraphicsContext::flippedRect(const QRectF &rect, qreal height)
{
    return QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
}

QImage GraphicsContext::textBitmap(const QSize &size)
{
    // 72 dots per inch.
    constexpr int dotsPerMeter = 2835;
    // An empty size or a failed allocation leaves the image null, and it is returned so for the
    // caller to test.
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return image;
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::transparent);
    return image;
}

QPaintDevice *GraphicsContext::textMeasuringDevice()
{
    // Made by textBitmap so that it has the same resolution, on which font metrics depend. One per
    // thread, so the pointer must not outlive the thread that asked for it.
    thread_local QImage device = textBitmap(QSize(1, 1));
    return &device;
}

void GraphicsContext::drawImage(const QImage &picture, const QRectF &target, const QRectF &source,
    qreal opacity, QPainter::CompositionMode mode)
{
    QPainter *p = painter();
    if (!p || picture.isNull() || target.isEmpty())
        return;
    // source is given y-up in the picture's own pixels, while QImage counts rows from the top. An
    // empty source means the whole picture.
    const QRectF from
        = source.isEmpty() ? QRectF(picture.rect()) : flippedRect(source, picture.height());
    // The opaque copy goes first, as it needs no arithmetic. True means the drawing is done, even
    // if nothing was visible; false means no byte was written and the painter can still do it all.
    if (from == QRectF(picture.rect())
        && (copyOpaque(picture, target, opacity, mode)
            || blendInPlace(picture, target, opacity, mode)))
        return;
    p->save();
    p->setOpacity(p->opacity() * opacity);
    p->setCompositionMode(mode);
    // Local y-down coordinates with the origin at the target's top-left corner.
    p->translate(target.x(), target.y() + target.height());
    // Undoes the painter's own flip, without which the picture would come out upside down.
    p->scale(1, -1);
    p->drawImage(QRectF(0, 0, target.width(), target.height()), picture, from);
    p->restore();
}

void GraphicsContext::drawImage(const CIImage &picture, const QRectF &target, const QRectF &source,
    qreal opacity, QPainter::CompositionMode mode)
{
    QPainter *p = painter();
    if (!p || picture.isNull() || target.isEmpty())
        return;
    const QRectF from = source.isEmpty() ? picture.extent() : source;
    // An image without a finite extent has no size to render at, so it needs an explicit source.
    if (from.isEmpty() || !std::isfinite(from.width()) || !std::isfinite(from.height()))
        return;
    // A colour over all of what is drawn (a ground): no pixels to render and copy.
    if (source.isEmpty() && picture.pixelRect().isEmpty()
        && fillOpaque(picture.outsideColor(), target, opacity, mode))
        return;
    // Render at the size the target covers on the device, so nothing is scaled twice.
    drawImage(picture.render(from, devicePixelSize(target)), target, {}, opacity, mode);
}

namespace {

// Formats whose bytes of an opaque pixel are the same premultiplied RGBA bytes.
bool opaqueBytesMatch(QImage::Format format)
{
    // At alpha 255 premultiplying changes nothing, and the unused fourth byte of RGBX holds 255.
    return format == QImage::Format_RGBA8888_Premultiplied || format == QImage::Format_RGBX8888
        || format == QImage::Format_RGBA8888;
}

} // namespace

// Finds where the picture's top-left pixel lands on the target and which pixels may be written. An
// empty result sends the caller back to the painter.
std::optional<GraphicsContext::PlainCopy> GraphicsContext::plainCopyOrigin(
    const QRectF &target, qreal opacity, QPainter::CompositionMode mode)
{
    QPainter *p = painter();
    // The target must hold its bytes alone: scanLine() on shared ones would make a deep copy while
    // the painter is active on the image.
    if (!p || mode != QPainter::CompositionMode_SourceOver || p->opacity() * opacity != 1.0
        || p->device() != m_target || !m_target->isDetached()
        || !opaqueBytesMatch(m_target->format()))
        return std::nullopt;
    QRect writable(QPoint(0, 0), m_target->size());
    if (p->hasClipping()) {
        // One rectangle on whole pixels clips a copy exactly as it clips the painter's drawing.
        if (p->transform().type() > QTransform::TxScale || p->clipRegion().rectCount() != 1)
            return std::nullopt;
        // The clip is known in the painter's coordinates and is needed in device pixels. One with
        // fractional edges, or reaching past the target, is left to the painter.
        const QRectF clip = p->transform().mapRect(p->clipBoundingRect());
        if (clip.x() != std::floor(clip.x()) || clip.y() != std::floor(clip.y())
            || clip.width() != std::floor(clip.width())
            || clip.height() != std::floor(clip.height()) || !writable.toRectF().contains(clip))
            return std::nullopt;
        writable = clip.toRect();
    }
    // Where drawImage would put the picture's top-left pixel; the same steps it takes.
    QTransform local;
    local.translate(target.x(), target.y() + target.height());
    local.scale(1, -1);
    // Under the painter's initial transform the two flips cancel and a translation remains. For a
    // target 100 high and a rectangle at (10, 20) sized 30 by 40, the local origin is (10, 60) and
    // the device position (10, 40).
    const QTransform device = local * p->transform();
    // The limit of 1e6 keeps the conversion to int and the later rectangle sums in range; a NaN
    // fails the comparison with its floor.
    if (device.type() > QTransform::TxTranslate || device.dx() != std::floor(device.dx())
        || device.dy() != std::floor(device.dy()) || std::abs(device.dx()) > 1e6
        || std::abs(device.dy()) > 1e6)
        return std::nullopt;
    return PlainCopy { QPoint(int(device.dx()), int(device.dy())), writable };
}

// Replaces target pixels by the picture's, which equals source-over where the picture is opaque.
// It applies at the picture's own size only.
bool GraphicsContext::copyOpaque(
    const QImage &picture, const QRectF &target, qreal opacity, QPainter::CompositionMode mode)
{
    if (!opaqueBytesMatch(picture.format()) || picture.format() == QImage::Format_RGBA8888
        || target.size() != QSizeF(picture.size()))
        return false;
    const std::optional<PlainCopy> copy = plainCopyOrigin(target, opacity, mode);
    if (!copy)
        return false;
    const QRect covered = QRect(copy->origin, picture.size()).intersected(copy->writable);
    if (covered.isEmpty())
        return true; // drawn wholly outside: nothing to do
    // The part of the picture cut off at the left and top: an origin at (-5, 3) on an unclipped
    // target gives left = 5 and top = 0.
    const int left = covered.x() - copy->origin.x(), top = covered.y() - copy->origin.y();
    // All covered rows are tested before the first is copied; testing while copying could return
    // false with half the picture already drawn.
    for (int y = top; y < top + covered.height(); ++y) {
        if (!ImageKernels::isOpaqueRow(
                picture.constScanLine(y) + qsizetype(left) * 4, covered.width()))
            return false;
    }
    const size_t rowBytes = size_t(covered.width()) * 4;
    for (int y = 0; y < covered.height(); ++y)
        std::memcpy(m_target->scanLine(covered.y() + y) + qsizetype(covered.x()) * 4,
            picture.constScanLine(top + y) + qsizetype(left) * 4, rowBytes);
    return true;
}

namespace {

// x a / 255 in every byte of a pixel, rounded as the painter rounds it.
inline uint32_t byteMul(uint32_t x, uint32_t a)
{
    // Spreads the four bytes over four 16-bit lanes, so one multiplication serves them all; 255 x
    // 255 = 65025 still fits a lane.
    uint64_t t = ((uint64_t(x) | (uint64_t(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    // Divides by 255 with rounding: 200 x 128 = 25600, plus 100, plus 128 is 25828, and the shift
    // leaves 100.
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return uint32_t(t) | uint32_t(t >> 24);
}

// The alpha of a premultiplied RGBA pixel read as a word.
inline uint32_t alphaOfWord(uint32_t p)
{
    uint32_t a;
    // The alpha is the fourth byte in memory, which is the top of the word on little-endian
    // machines and the bottom on big-endian ones.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        a = p >> 24;
    else
        a = p & 0xff;
    return a;
}

// Blends n pixels of s into d: source over (d = s + d x (255 - alpha of s) / 255), else
// destination out (d = d x (255 - alpha of s) / 255), as the painter rounds both.
void blendRow(const uint32_t *s, uint32_t *d, int n, bool over)
{
    // Shared by both loops: the scalar one takes up where the vector one stops.
    int x = 0;
#if defined(__SSE2__)
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi32(255);
        const __m128i half = _mm_set1_epi16(0x80);
        const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
        // Each channel of two pixels times their weights, divided by 255 and rounded.
        const auto mul = [&](__m128i channels, __m128i weights) {
            // The same rounding as byteMul, so a pixel's result does not depend on which loop
            // reaches it.
            __m128i t = _mm_mullo_epi16(channels, weights);
            t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half);
            return _mm_srli_epi16(t, 8);
        };
        for (; x + 4 <= n; x += 4) {
            const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + x));
            // Clear pixels leave the target, opaque ones replace or clear it: most of a
            // frame, a mask or a shadow.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(src, zero)) == 0xffff)
                continue;
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(src, opaque), opaque)) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), over ? src : zero);
                continue;
            }
            const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + x));
            const __m128i inverse = _mm_sub_epi32(full, _mm_srli_epi32(src, 24));
            // Copies the weight into both halves of the 32-bit lane; unpacking it with itself
            // below gives one weight per channel. Alpha 55 becomes four lanes of 200.
            const __m128i pairs = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
            const __m128i low = mul(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi32(pairs, pairs));
            const __m128i high
                = mul(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi32(pairs, pairs));
            __m128i result = _mm_packus_epi16(low, high);
            // The bytes cannot overflow as long as the source is premultiplied: a channel is at
            // most alpha, and the scaled target at most 255 - alpha.
            if (over)
                result = _mm_add_epi8(result, src);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), result);
        }
    }
#endif
    // Takes the last pixels of a row, or all of it without the vector loop. A source channel of
    // 100 at alpha 128 over 200 gives 100 + 200 x 127 / 255 = 200.
    for (; x < n; ++x) {
        const uint32_t alpha = alphaOfWord(s[x]);
        if (!over)
            d[x] = byteMul(d[x], 255 - alpha);
        else if (alpha == 255)
            d[x] = s[x];
        else if (s[x] != 0)
            d[x] = s[x] + byteMul(d[x], 255 - alpha);
    }
}

} // namespace

// Handles source-over and destination-out between premultiplied images of equal scale. The mode is
// checked here, and plainCopyOrigin is asked about source-over in both cases because it accepts no
// other.
bool GraphicsContext::blendInPlace(
    const QImage &picture, const QRectF &target, qreal opacity, QPainter::CompositionMode mode)
{
    const bool over = mode == QPainter::CompositionMode_SourceOver;
    if ((!over && mode != QPainter::CompositionMode_DestinationOut)
        || picture.format() != QImage::Format_RGBA8888_Premultiplied
        || target.size() != QSizeF(picture.size()) || !m_target
        || m_target->format() != QImage::Format_RGBA8888_Premultiplied)
        return false;
    // Where the painter would put it, as a copy lands (a copy's other conditions alike).
    const std::optional<PlainCopy> copy
        = plainCopyOrigin(target, opacity, QPainter::CompositionMode_SourceOver);
    if (!copy)
        return false;
    const QRect covered = QRect(copy->origin, picture.size()).intersected(copy->writable);
    const int left = covered.x() - copy->origin.x(), top = covered.y() - copy->origin.y();
    // If nothing is covered the height is 0, so no row is touched and the drawing counts as done.
    for (int y = 0; y < covered.height(); ++y)
        blendRow(reinterpret_cast<const uint32_t *>(picture.constScanLine(top + y)) + left,
            reinterpret_cast<uint32_t *>(m_target->scanLine(covered.y() + y)) + covered.x(),
            covered.width(), over);
    return true;
}

bool GraphicsContext::fillOpaque(const CIColor &premultiplied, const QRectF &target, qreal opacity,
    QPainter::CompositionMode mode)
{
    // Rendering gives the colour's bytes rounded as below at every pixel of the target.
    const uchar pixel[4] = { uchar(premultiplied.r * 255 + 0.5), uchar(premultiplied.g * 255 + 0.5),
        uchar(premultiplied.b * 255 + 0.5), uchar(premultiplied.a * 255 + 0.5) };
    // An alpha that rounds to 255 counts as opaque: 0.999 x 255 + 0.5 is 255.2. A fractional size
    // would leave partly covered edges, which are the painter's work.
    if (pixel[3] != 255 || target.width() != std::floor(target.width())
        || target.height() != std::floor(target.height()) || target.width() > 1e6
        || target.height() > 1e6)
        return false;
    const std::optional<PlainCopy> copy = plainCopyOrigin(target, opacity, mode);
    if (!copy)
        return false;
    const QRect covered = QRect(copy->origin, QSize(int(target.width()), int(target.height())))
                              .intersected(copy->writable);
    uint32_t word;
    // Copying the bytes keeps them in RGBA order in memory on either byte order.
    std::memcpy(&word, pixel, 4);
    for (int y = covered.top(); y <= covered.bottom(); ++y)
        std::fill_n(reinterpret_cast<uint32_t *>(m_target->scanLine(y)) + covered.x(),
            covered.width(), word);
    return true;
}

QSize GraphicsContext::devicePixelSize(const QRectF &target)
{
    QPainter *p = painter();
    if (!p)
        return {};
    // Under a rotation this is the size of the bounding box. Sizes that round to 0 are raised to
    // 1, so a thin target still gets a pixel.
    const QRectF device = p->transform().mapRect(target);
    return QSize(std::max(1, int(std::lround(device.width()))),
        std::max(1, int(std::lround(device.height()))));
}

GraphicsContext *GraphicsContext::current()
{
    return tCurrent;
}

GraphicsContext::Scope::Scope(GraphicsContext &context)
    : m_previous(tCurrent)
    , m_context(context)
    , m_saved(false)
{
    // Without a painter there is no state to save, yet the context still becomes current; m_saved
    // tells the destructor which case it was.
    if (QPainter *p = context.painter()) {
        p->save();
        m_saved = true;
    }
    tCurrent = &context;
}

GraphicsContext::Scope::~Scope()
{
    // end() may have dropped the painter inside the scope, and its saved state with it, leaving
    // nothing to restore.
    if (m_saved && m_context.m_painter)
        m_context.m_painter->restore();
    tCurrent = m_previous;
}

} // namespace Platform
