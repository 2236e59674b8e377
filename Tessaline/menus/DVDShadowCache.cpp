/*
 * Draws the blurred shadow of a picture and keeps finished renderings, since tinting and blurring
 * again for every drawing is costly. drawShadow builds a key from the picture's alpha and the
 * shadow's look, searches the entries for that key at the device size needed, and on a miss
 * renders, draws and stores the result. Entries, byte total and use counter live in one guarded
 * state. The slow rendering runs outside its lock, so the store step has to look again for an
 * entry added meanwhile.
 */
#include "menus/DVDShadowCache.h"

#include <graphics/CIFilter.h>
#include <graphics/CIImage.h>
#include <graphics/GraphicsContext.h>

#include <QHashFunctions>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// All that a silhouette's rendering depends on but the device size.
struct ShapeKey
{
    // Colour bytes are left out because the tint takes only the alpha: a red and a blue picture of
    // the same shape share one shadow.
    QByteArray alpha; // the alpha byte of each pixel of the buffer, row by row
    size_t hash = 0; // of alpha
    QRect pixelRect;
    QRectF extent;
    Platform::CIColor outside;
    quint64 colour = 0; // QRgba64 of the shadow's colour
    double blurRadius = 0; // 0 for none

    friend bool operator==(const ShapeKey &a, const ShapeKey &b)
    {
        // Cheap fields come first and the alpha bytes last, so a differing hash spares the long
        // comparison. The bytes still decide, as two shapes can have the same hash.
        return a.hash == b.hash && a.pixelRect == b.pixelRect && a.extent == b.extent
            && a.outside == b.outside && a.colour == b.colour && a.blurRadius == b.blurRadius
            && a.alpha == b.alpha;
    }
};

ShapeKey shapeKeyOf(const DVDShadow &shadow, const Platform::CIImage &picture)
{
    ShapeKey key;
    key.pixelRect = picture.pixelRect();
    key.extent = picture.extent();
    key.outside = picture.outsideColor();
    key.colour = quint64(shadow.color.toRgb().rgba64());
    // A radius that is not above 0 (or not a number) blurs nothing.
    key.blurRadius = shadow.blurRadius > 0 ? shadow.blurRadius : 0;
    const QRect r = key.pixelRect;
    key.alpha.resize(qsizetype(std::max(r.width(), 0)) * std::max(r.height(), 0));
    char *out = key.alpha.data();
    for (int j = 0; j < r.height(); ++j) {
        const uchar *row = picture.row(r.y() + j);
        // Four bytes a pixel, with alpha as the last.
        for (int x = 0; x < r.width(); ++x)
            *out++ = char(row[4 * x + 3]);
    }
    key.hash = qHashBits(key.alpha.constData(), size_t(key.alpha.size()));
    return key;
}

// The picture's silhouette in the shadow's colour, blurred; null when no filter is there.
Platform::CIImage silhouetteOf(const DVDShadow &shadow, const Platform::CIImage &picture)
{
    const QColor c = shadow.color.toRgb();
    auto tint = Platform::CIFilter::filterWithName(QStringLiteral("CISourceInCompositing"));
    if (!tint)
        return {};
    tint->setValue(QStringLiteral("inputImage"),
        QVariant::fromValue(
            Platform::CIImage::constantColor({ c.redF(), c.greenF(), c.blueF(), c.alphaF() })));
    tint->setValue(QStringLiteral("inputBackgroundImage"), QVariant::fromValue(picture));
    // The constant colour has no bounds of its own; the crop limits the result to the picture, and
    // the blur may then grow it.
    Platform::CIImage silhouette = tint->outputImage().cropped(picture.extent());
    if (shadow.blurRadius > 0) {
        // Without the blur filter the sharp silhouette is used.
        if (auto blur = Platform::CIFilter::filterWithName(QStringLiteral("CIGaussianBlur"))) {
            blur->setValue(QStringLiteral("inputImage"), QVariant::fromValue(silhouette));
            blur->setValue(QStringLiteral("inputRadius"), shadow.blurRadius);
            silhouette = blur->outputImage();
        }
    }
    return silhouette;
}

// The blur spreads past the picture: all of it is drawn, placed as the picture is at target,
// moved by the offset.
QRectF placed(
    const DVDShadow &shadow, const QRectF &extent, const QRectF &spread, const QRectF &target)
{
    // With a picture of 100 by 50 at the origin, a target of 200 by 100 at (10, 20) and an offset
    // of (4, 4), both scales are 2. A spread of 118 by 68 from (-9, -9) lands at (-4, 6) with 236
    // by 136. The offset is not scaled. The extent must not be empty, or this divides by zero.
    const double sx = target.width() / extent.width();
    const double sy = target.height() / extent.height();
    return QRectF(target.x() + (spread.x() - extent.x()) * sx + shadow.offset.x(),
        target.y() + (spread.y() - extent.y()) * sy + shadow.offset.y(), spread.width() * sx,
        spread.height() * sy);
}

bool isFinite(const QRectF &rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

struct Entry
{
    ShapeKey key;
    QRectF spread; // the silhouette's extent
    QSize pixels; // the device size rendered at
    QImage rendered;
    qsizetype bytes = 0;
    uint64_t lastUse = 0;
};

} // namespace

// bytes is the sum over the entries and has to change with them. clock counts uses, not time; the
// entry with the lowest lastUse is the first to go.
struct DVDShadowCache::State
{
    std::vector<Entry> entries;
    qsizetype bytes = 0;
    uint64_t clock = 0;
    int64_t hits = 0;
    int64_t misses = 0;
};

// Negative limits become 0, and a 0 in either one turns keeping off: shadows are then rendered
// each time.
DVDShadowCache::DVDShadowCache(qsizetype maxBytes, int maxEntries)
    : m_maxBytes(std::max<qsizetype>(maxBytes, 0))
    , m_maxEntries(std::max(maxEntries, 0))
    , m_state(std::make_unique<Platform::Guarded<State>>())
{
}

DVDShadowCache::~DVDShadowCache() = default;

DVDShadowCache &DVDShadowCache::shared()
{
    static DVDShadowCache cache;
    return cache;
}

void DVDShadowCache::drawShadow(Platform::GraphicsContext &context, const DVDShadow &shadow,
    const Platform::CIImage &picture, const QRectF &target)
{
    if (!shadow.enabled || !shadow.color.isValid())
        return;
    const QRectF extent = picture.extent();
    const bool keepable = m_maxBytes > 0 && m_maxEntries > 0 && !picture.isNull()
        && !picture.isInfinite() && !extent.isEmpty() && isFinite(extent);
    ShapeKey key;
    if (keepable) {
        key = shapeKeyOf(shadow, picture);
        QRectF to;
        const QImage kept = m_state->modify([&](State &s) {
            // Equal keys have equal spreads, so the first gives the device size for all.
            QSize pixels;
            for (Entry &e : s.entries) {
                if (!(e.key == key))
                    continue;
                // The device size depends on the context as well as the key, so one shape may have
                // several entries, one for each size it was drawn at.
                if (pixels.isEmpty()) {
                    to = placed(shadow, extent, e.spread, target);
                    pixels = context.devicePixelSize(to);
                }
                if (e.pixels == pixels) {
                    e.lastUse = ++s.clock;
                    ++s.hits;
                    return e.rendered;
                }
            }
            return QImage();
        });
        if (!kept.isNull()) {
            context.drawImage(kept, to);
            return;
        }
    }

    if (extent.isEmpty())
        return;
    const Platform::CIImage silhouette = silhouetteOf(shadow, picture);
    const QRectF spread = silhouette.isInfinite() ? extent : silhouette.extent();
    const QRectF to = placed(shadow, extent, spread, target);
    const QSize pixels = context.devicePixelSize(to);
    if (!keepable || silhouette.isNull() || to.isEmpty() || pixels.isEmpty() || spread.isEmpty()
        || !isFinite(spread)) {
        context.drawImage(silhouette, to, spread);
        return;
    }
    // What drawImage of the silhouette does, with the rendering kept.
    const QImage rendered = silhouette.render(spread, pixels);
    context.drawImage(rendered, to);

    // Taken before the key is moved into the entry, while its alpha still has its size.
    const qsizetype bytes = rendered.sizeInBytes() + key.alpha.size() + qsizetype(sizeof(Entry));
    std::vector<Entry> dropped; // freed once the lock is let go
    m_state->modify([&](State &s) {
        ++s.misses;
        // Refused before the loop below, which would otherwise empty the cache for a rendering
        // that can never fit.
        if (bytes > m_maxBytes)
            return;
        for (const Entry &e : s.entries)
            if (e.pixels == pixels && e.key == key)
                return; // another thread kept it meanwhile
        // With a limit of 100, 90 in use and 30 to add, dropping an oldest entry of 25 leaves 65,
        // and 95 fits.
        while (!s.entries.empty()
            && (s.bytes + bytes > m_maxBytes || qsizetype(s.entries.size()) >= m_maxEntries)) {
            const auto oldest = std::min_element(s.entries.begin(), s.entries.end(),
                [](const Entry &a, const Entry &b) { return a.lastUse < b.lastUse; });
            s.bytes -= oldest->bytes;
            dropped.push_back(std::move(*oldest));
            // The last entry fills the gap, as order in the vector means nothing. The test avoids
            // moving an entry onto itself.
            if (oldest != s.entries.end() - 1)
                *oldest = std::move(s.entries.back());
            s.entries.pop_back();
        }
        s.entries.push_back({ std::move(key), spread, pixels, rendered, bytes, ++s.clock });
        s.bytes += bytes;
    });
}

DVDShadowCache::Figures DVDShadowCache::figures() const
{
    // Read under one lock, so the four figures belong to the same moment.
    return m_state->read([](const State &s) {
        return Figures { s.bytes, int(s.entries.size()), s.hits, s.misses };
    });
}

void DVDShadowCache::clear()
{
    std::vector<Entry> dropped;
    m_state->modify([&](State &s) {
        // Moved out first, so that the pictures are freed after the lock is let go. The reset
        // below also sets hits and misses to 0.
        dropped = std::move(s.entries);
        s = State();
    });
}
