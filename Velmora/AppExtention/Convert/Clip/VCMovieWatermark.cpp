/*
 * Keeps a picture or text watermark as fractions of the output frame, draws it into a cached
 * bitmap when needed and gives the movie a placed image. Setters that change the look or geometry
 * empty the cache, and the next call to watermark() fills it again through updateWatermarkImage.
 * Opacity is applied after the cache, so changing it needs no redraw. updateMovieWatermarkImage
 * gathers bursts of changes into one delayed hand-over, while updateMovieWatermarkImageIfNeeded
 * only fills in a movie that has no watermark yet.
 */
#include "AppExtention/Convert/Clip/VCMovie.h"

#include "AppExtention/ArchivedValues.h"

#include <base/RectGeometry.h>
#include <graphics/GraphicsContext.h>
#include <timeline/PlayableMovie.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

// The clip's watermark: its geometry normalised to the output frame, the cache it is drawn
// into once, and the image handed to the movie.

using Platform::CIImage;

namespace {

// Floor for divisors: a frame with zero width or height would otherwise put infinities or NaN into
// the stored fractions.
double atLeastOne(double side)
{
    return std::max(side, 1.0);
}

} // namespace

void VCMovie::setWatermarkType(int type)
{
    m_watermarkType = type;
    dropWatermarkCache();
}

void VCMovie::setWatermarkText(const QString &text)
{
    m_watermarkText.set(text);
    dropWatermarkCache();
}

void VCMovie::setWatermarkTextFont(const QFont &font)
{
    m_watermarkTextFont.set(ArchivedValues::boundedFont(font));
    dropWatermarkCache();
}

void VCMovie::setWatermarkTextColor(const QColor &color)
{
    m_watermarkTextColor.set(color);
    dropWatermarkCache();
}

void VCMovie::setWatermarkImage(const QImage &image)
{
    m_watermarkImage.set(image);
    dropWatermarkCache();
}

QImage VCMovie::watermarkCacheImage() const
{
    return m_watermarkCache.get().image;
}

// The origin comes from the geometry at this moment, so set the type, rectangle and text size
// first; their setters would also drop the image stored here.
void VCMovie::setWatermarkCacheImage(const QImage &image)
{
    m_watermarkCache.set({ image, watermarkDrawRect().topLeft() });
}

void VCMovie::dropWatermarkCache() const
{
    m_watermarkCache.set({});
}

void VCMovie::setWatermarkRect(const QRectF &rect)
{
    m_watermarkRect.set(rect);
    dropWatermarkCache();
}

void VCMovie::setWatermarkTextSize(const QSizeF &size)
{
    m_watermarkTextSize.set(size);
    dropWatermarkCache();
}

QString VCMovie::watermarkRectString() const
{
    return RectGeometry::stringFromRect(watermarkRect());
}

void VCMovie::setWatermarkRectString(const QString &text)
{
    setWatermarkRect(RectGeometry::rectFromString(text));
}

QString VCMovie::watermarkTextSizeString() const
{
    return RectGeometry::stringFromSize(watermarkTextSize());
}

void VCMovie::setWatermarkTextSizeString(const QString &text)
{
    setWatermarkTextSize(RectGeometry::sizeFromString(text));
}

QRectF VCMovie::maxWatermarkRect() const
{
    return QRectF(QPointF(0, 0), videoOutputSize());
}

QPointF VCMovie::watermarkPoint() const
{
    const QSizeF frame = videoOutputSize();
    const QRectF rect = watermarkRect();
    return QPointF(rect.x() * frame.width(), rect.y() * frame.height());
}

// Moves the rectangle and keeps its size. On a 1280x720 frame the point (320, 180) is stored as
// (0.25, 0.25), and watermarkPoint multiplies it back.
void VCMovie::setWatermarkPoint(const QPointF &point)
{
    const QSizeF frame = videoOutputSize();
    QRectF rect = watermarkRect();
    rect.moveTo(point.x() / atLeastOne(frame.width()), point.y() / atLeastOne(frame.height()));
    setWatermarkRect(rect);
}

QSizeF VCMovie::watermarkImageDisplaySize() const
{
    const QSizeF frame = videoOutputSize();
    const QRectF rect = watermarkRect();
    return QSizeF(rect.width() * frame.width(), rect.height() * frame.height());
}

void VCMovie::setWatermarkImageDisplaySize(const QSizeF &size)
{
    const QSizeF frame = videoOutputSize();
    QRectF rect = watermarkRect();
    rect.setSize(QSizeF(
        size.width() / atLeastOne(frame.width()), size.height() / atLeastOne(frame.height())));
    setWatermarkRect(rect);
}

QSizeF VCMovie::watermarkTextDisplaySize() const
{
    const QSizeF frame = videoOutputSize();
    const QSizeF size = watermarkTextSize();
    return QSizeF(size.width() * frame.width(), size.height() * frame.height());
}

void VCMovie::setWatermarkTextDisplaySize(const QSizeF &size)
{
    const QSizeF frame = videoOutputSize();
    setWatermarkTextSize(QSizeF(
        size.width() / atLeastOne(frame.width()), size.height() / atLeastOne(frame.height())));
}

// Both types share the position held in watermarkRect, but text takes its size from
// watermarkTextSize. Switching the type therefore keeps the corner and changes the size.
QRectF VCMovie::realWatermarkRect() const
{
    return QRectF(watermarkPoint(),
        watermarkType() == TextWatermark ? watermarkTextDisplaySize()
                                         : watermarkImageDisplaySize());
}

// The second step reads back the rectangle written by the first, so the new corner survives. For
// text, the size in watermarkRect stays as it was.
void VCMovie::setRealWatermarkRect(const QRectF &rect)
{
    setWatermarkPoint(rect.topLeft());
    if (watermarkType() == TextWatermark)
        setWatermarkTextDisplaySize(rect.size());
    else
        setWatermarkImageDisplaySize(rect.size());
}

VCMovie::AttributedText VCMovie::watermarkAttributedText() const
{
    const QString text = watermarkText();
    return { text.isNull() ? QStringLiteral("") : text, watermarkTextColor(), watermarkTextFont() };
}

// Measures without wrapping; line breaks in the text still start new lines.
// forceUpdateWatermarkImage uses this size as the base for its scale.
QSizeF VCMovie::attributedTextSize(const AttributedText &text)
{
    const QFontMetricsF metrics(text.font, Platform::GraphicsContext::textMeasuringDevice());
    return metrics.size(0, text.text);
}

// Writes the fields directly, so the single cache drop at the end stands in for those of the
// setters. The default rectangle is 384x216 on a 1280x720 frame.
void VCMovie::resetWatermark()
{
    m_enableWatermark = false;
    m_watermarkType = PictureWatermark;
    m_watermarkText.set(QString());
    m_watermarkOpacity = 1.0f;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(80);
    m_watermarkTextFont.set(font);
    m_watermarkTextColor.set(QColor(Qt::white));
    m_watermarkImagePath.set(QString());
    m_watermarkImage.set(QImage());
    m_watermarkRect.set(QRectF(0, 0, 0.3, 0.3));
    dropWatermarkCache();
}

// The part of the watermark inside the frame, in output pixels. The cache covers just this part,
// so its origin differs from the watermark's corner when that hangs over the left or bottom edge.
QRectF VCMovie::watermarkDrawRect() const
{
    return realWatermarkRect().intersected(maxWatermarkRect());
}

// Redraws even if a cache exists. While the watermark is disabled it returns early and leaves the
// cache alone; when there is nothing to draw or no bitmap can be made, it empties the cache so
// that no stale image is used.
void VCMovie::forceUpdateWatermarkImage() const
{
    if (!enableWatermark())
        return;
    const QRectF rect = realWatermarkRect();
    const QRectF drawn = watermarkDrawRect();
    // Written as a negated test so that NaN sides are rejected too, since a comparison with NaN is
    // false.
    if (!(rect.width() > 0 && rect.height() > 0) || drawn.isEmpty()) {
        dropWatermarkCache();
        return;
    }
    // At least one pixel each way: a visible strip 0.3 wide would round to 0 and give an empty
    // bitmap.
    const QSize pixels(std::max(1, int(std::lround(drawn.width()))),
        std::max(1, int(std::lround(drawn.height()))));
    QImage bitmap = Platform::GraphicsContext::textBitmap(pixels);
    if (bitmap.isNull()) {
        dropWatermarkCache();
        return;
    }
    {
        // The inner block ends the painter before the bitmap is copied into the cache.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The whole rectangle, in the cache's coordinates: the part outside the frame
        // falls off the cache's left and bottom, picture and text alike.
        const QRectF local(rect.x() - drawn.x(), rect.y() - drawn.y(), rect.width(), rect.height());
        // For a watermark 200 wide at x = -50, the drawn part starts at 0 and is 150 wide, so
        // local.x() is -50 and the first 50 units fall outside. The flip is needed because
        // QPainter's y axis runs downwards.
        const QRectF target = Platform::GraphicsContext::flippedRect(local, bitmap.height());
        if (watermarkType() == PictureWatermark) {
            const QImage picture = watermarkImage();
            if (!picture.isNull()) {
                // Source mode replaces the pixels, so the picture's own transparency goes into the
                // cache unblended.
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(target, picture, QRectF(picture.rect()));
            }
        } else {
            const AttributedText text = watermarkAttributedText();
            const QSizeF natural = attributedTextSize(text);
            // Guards the divisions below. Text too small to measure draws nothing, yet the bitmap
            // is still cached.
            if (natural.width() > 1 && natural.height() > 1) {
                painter.translate(target.topLeft());
                // Stretches the text to the whole rectangle, each axis by itself: 400x100 of
                // natural size in a 600x300 rectangle scales by 1.5 and 3. Using rect instead of
                // drawn keeps clipped text from being squeezed.
                painter.scale(rect.width() / natural.width(), rect.height() / natural.height());
                painter.setFont(text.font);
                painter.setPen(text.color);
                painter.drawText(
                    QRectF(QPointF(0, 0), natural), Qt::AlignLeft | Qt::AlignTop, text.text);
            }
        }
    }
    m_watermarkCache.set({ bitmap, drawn.topLeft() });
}

void VCMovie::updateWatermarkImage() const
{
    if (watermarkCacheImage().isNull())
        forceUpdateWatermarkImage();
}

CIImage VCMovie::watermark() const
{
    if (!enableWatermark())
        return {};
    updateWatermarkImage();
    // One copy supplies both image and origin, so the two belong together even if the cache is
    // replaced meanwhile.
    const WatermarkCache cache = m_watermarkCache.get();
    if (cache.image.isNull())
        return {};
    const CIImage placed
        = CIImage::fromQImage(cache.image).translated(cache.origin.x(), cache.origin.y());
    const float opacity = watermarkOpacity();
    // NaN is handled first because std::clamp would pass it through. An opacity of 1.7 becomes 1
    // and -0.2 becomes 0.
    const double alpha = std::isnan(opacity) ? 1.0 : std::clamp(double(opacity), 0.0, 1.0);
    // Source-in multiplies the watermark by the constant's alpha, which fades it evenly.
    return sourceInImage(placed, CIImage::constantColor({ 1, 1, 1, alpha }));
}

// A disabled watermark yields a null image, and that is handed over as well, replacing the one the
// movie had.
void VCMovie::updateMovieWatermarkImageHelper() const
{
    if (const auto m = movie())
        m->setWatermark(watermark());
}

void VCMovie::updateMovieWatermarkImage()
{
    // Each call takes a new number and only the latest still matches when its timer fires: of
    // calls 5, 6 and 7 made in a row, just 7 does the work.
    const uint64_t request = ++m_watermarkRequest;
    const std::weak_ptr<Platform::Object> self = weak_from_this();
    // A clip not owned by a shared_ptr cannot be watched for destruction, so it is updated at once
    // instead of through a timer.
    if (self.expired()) {
        updateMovieWatermarkImageHelper();
        return;
    }
    // The timer needs a running event loop in the calling thread. It holds the clip weakly, so a
    // pending update neither keeps it alive nor touches it once destroyed.
    QTimer::singleShot(1, [self, request] {
        const auto clip = std::static_pointer_cast<VCMovie>(self.lock());
        if (clip && clip->m_watermarkRequest == request)
            clip->updateMovieWatermarkImageHelper();
    });
}

void VCMovie::updateMovieWatermarkImageIfNeeded() const
{
    const auto m = movie();
    if (m && m->watermark().isNull() && enableWatermark())
        updateMovieWatermarkImageHelper();
}
