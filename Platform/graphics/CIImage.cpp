/*
 * Implements immutable pictures as shared handles, and moves, scales, crops and renders them. A
 * picture is a rectangle of premultiplied RGBA pixels, a colour that holds around that rectangle,
 * and an extent beyond which nothing shows; y grows upwards. Each operation describes its result
 * in a new Data: crops and whole-pixel moves share the pixel buffer, while other transforms
 * resample into a new one. Rendering maps the wanted rectangle onto the output grid through
 * transformed, then writes the rows top first.
 */
#include "graphics/CIImage.h"

#include "base/PlatformLog.h"
#include "graphics/ImageKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace Platform {

namespace IK = ImageKernels;

// A lookup has three zones: the buffer within rect, the outside colour around it up to extent, and
// transparency beyond. owner and origin are separate so that a crop can point into the middle of a
// buffer it shares, and stride is negative for a buffer stored top row first.
struct CIImage::Data
{
    QRect rect; // where the buffer lies; empty when none
    std::shared_ptr<const uchar[]> owner; // keeps the buffer alive
    const uchar *origin = nullptr; // pixel (rect.left(), rect.top()), lowest row
    qsizetype stride = 0; // bytes from one row to the next higher one
    CIColor outside { 0, 0, 0, 0 }; // premultiplied
    QRectF extent;
};

namespace {

// Resampled buffers beyond this many pixels are cut down: a picture scaled towards the
// infinite rectangle must not try to allocate it.
constexpr qint64 maxResampledPixels = qint64(1) << 26;

bool isTransparent(const CIColor &c)
{
    return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0;
}

// n pixels of one colour from out on: the first pixel, then doubling copies of what is
// written, so a whole row of a constant colour costs a few large copies.
void fillPixels(uchar *out, int n, const uchar pixel[4])
{
    if (n <= 0)
        return;
    std::memcpy(out, pixel, 4);
    size_t done = 4;
    const size_t total = size_t(n) * 4;
    while (done < total) {
        // The copied piece is never longer than what is already written, so source and destination
        // do not overlap. For 5 pixels (20 bytes) the steps are 4, 4, 8 and 4 bytes.
        const size_t next = std::min(done, total - done);
        std::memcpy(out + done, out, next);
        done += next;
    }
}

} // namespace

CIImage::CIImage() = default;

CIImage::CIImage(std::shared_ptr<const Data> data)
    : d(std::move(data))
{
}

QRectF CIImage::infiniteRect()
{
    // A quarter of the largest double leaves the width, twice as much, finite too.
    constexpr double big = std::numeric_limits<double>::max() / 4;
    return QRectF(-big, -big, 2 * big, 2 * big);
}

CIImage CIImage::fromPixels(const QRect &pixelRect, std::shared_ptr<const uchar[]> pixels,
    qsizetype bytesPerRow, const CIColor &outsidePremultiplied, const QRectF &extent)
{
    auto data = std::make_shared<Data>();
    // Without pixels the rectangle stays empty, and the picture is its outside colour across the
    // extent.
    if (pixels && !pixelRect.isEmpty()) {
        data->rect = pixelRect;
        // Taken before the move below, which empties pixels.
        data->origin = pixels.get();
        data->owner = std::move(pixels);
        data->stride = bytesPerRow;
    }
    data->outside = outsidePremultiplied;
    data->extent = extent;
    return CIImage(std::move(data));
}

CIImage CIImage::fromQImage(const QImage &image)
{
    if (image.isNull())
        return {};
    // The converted QImage is kept as the buffer itself, read bottom row first.
    auto held
        = std::make_shared<QImage>(image.convertToFormat(QImage::Format_RGBA8888_Premultiplied));
    const int h = held->height();
    auto data = std::make_shared<Data>();
    data->rect = QRect(0, 0, held->width(), h);
    data->stride = -qsizetype(held->bytesPerLine());
    data->origin = held->constScanLine(h - 1);
    // Points at the bytes but shares ownership of the QImage, which therefore lives as long as any
    // picture using its buffer.
    data->owner = std::shared_ptr<const uchar[]>(held, held->constBits());
    data->extent = QRectF(0, 0, held->width(), h);
    return CIImage(std::move(data));
}

CIImage CIImage::fromRGBA(
    const uchar *bytes, int width, int height, int bytesPerRow, bool premultiplied)
{
    // Rows may be longer than their pixels (padding is skipped) but not shorter.
    if (!bytes || width <= 0 || height <= 0 || bytesPerRow < width * 4)
        return {};
    const QRect rect(0, 0, width, height);
    auto pixels = IK::allocatePixels(rect);
    const qsizetype bpr = qsizetype(width) * 4;
    IK::parallelFor(height, 64, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            // The input has its top row first, the buffer its lowest: for a height of 3, row 0 is
            // read from input row 2.
            const uchar *s = bytes + qsizetype(height - 1 - y) * bytesPerRow;
            uchar *o = pixels.get() + y * bpr;
            if (premultiplied) {
                std::memcpy(o, s, bpr);
                continue;
            }
            for (int x = 0; x < width; ++x) {
                const unsigned a = s[4 * x + 3];
                // Adding 127 rounds to the nearest value: 201 at alpha 128 is 25728 / 255, about
                // 100.9, and gives 101 where plain division would give 100.
                o[4 * x] = uchar((s[4 * x] * a + 127) / 255);
                o[4 * x + 1] = uchar((s[4 * x + 1] * a + 127) / 255);
                o[4 * x + 2] = uchar((s[4 * x + 2] * a + 127) / 255);
                o[4 * x + 3] = uchar(a);
            }
        }
    });
    return fromPixels(rect, pixels, bpr, { 0, 0, 0, 0 }, QRectF(rect));
}

CIImage CIImage::constantColor(const CIColor &c)
{
    const double a = std::clamp(c.a, 0.0, 1.0);
    // Clamped before multiplying, so that no component exceeds alpha, as premultiplied colours
    // require.
    const CIColor premultiplied { std::clamp(c.r, 0.0, 1.0) * a, std::clamp(c.g, 0.0, 1.0) * a,
        std::clamp(c.b, 0.0, 1.0) * a, a };
    return fromPixels({}, nullptr, 0, premultiplied, infiniteRect());
}

CIImage CIImage::emptyImage()
{
    // Not a null image: it has an infinite extent and is transparent throughout. One shared
    // instance serves all callers, since pictures do not change.
    static const CIImage empty = fromPixels({}, nullptr, 0, { 0, 0, 0, 0 }, infiniteRect());
    return empty;
}

bool CIImage::isNull() const
{
    return !d;
}

QRectF CIImage::extent() const
{
    return d ? d->extent : QRectF();
}

bool CIImage::isInfinite() const
{
    return d && IK::isInfiniteRect(d->extent);
}

QRect CIImage::pixelRect() const
{
    return d ? d->rect : QRect();
}

const uchar *CIImage::row(int y) const
{
    // Nothing is checked: the image must have a buffer, and y must lie within pixelRect().
    return d->origin + (y - d->rect.y()) * d->stride;
}

CIColor CIImage::outsideColor() const
{
    return d ? d->outside : CIColor { 0, 0, 0, 0 };
}

// Writes the outside colour out as pixels over the whole extent, so that a finite picture ends up
// with a transparent outside. An infinite one cannot be given such a buffer and is returned as it
// is, like one that is transparent outside already.
CIImage CIImage::materialized() const
{
    if (!d || isInfinite() || isTransparent(d->outside))
        return *this;
    const QRect target = IK::pixelRectOf(d->extent);
    if (target.isEmpty())
        return fromPixels({}, nullptr, 0, { 0, 0, 0, 0 }, d->extent);
    auto pixels = IK::allocatePixels(target);
    const qsizetype bpr = qsizetype(target.width()) * 4;
    IK::parallelFor(target.height(), 32, [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            IK::fetchBytes(
                *this, target.x(), target.y() + y, target.width(), pixels.get() + y * bpr);
    });
    return fromPixels(target, pixels, bpr, { 0, 0, 0, 0 }, d->extent);
}

CIImage CIImage::cropped(const QRectF &rect) const
{
    if (!d)
        return {};
    QRectF extent = d->extent.intersected(rect);
    if (extent.isEmpty())
        extent = QRectF();
    // Copies the description only; the pixels are shared with the original.
    auto data = std::make_shared<Data>(*d);
    data->extent = extent;
    const QRect keep = extent.isEmpty() ? QRect() : IK::clipToExtent(d->rect, extent);
    // Nothing of the buffer is left, so it is let go instead of being kept alive by a picture that
    // shows only the outside colour.
    if (keep.isEmpty()) {
        data->rect = QRect();
        data->owner.reset();
        data->origin = nullptr;
    } else {
        // row() and d still describe the uncropped picture. If its buffer starts at x = 10 and the
        // crop at x = 14, the origin moves 16 bytes along the row; the stride stays valid.
        data->origin = row(keep.y()) + qsizetype(keep.x() - d->rect.x()) * 4;
        data->rect = keep;
    }
    return CIImage(std::move(data));
}

CIImage CIImage::translated(double dx, double dy) const
{
    return transformed(QTransform::fromTranslate(dx, dy));
}

CIImage CIImage::scaled(double sx, double sy) const
{
    return transformed(QTransform::fromScale(sx, sy));
}

CIImage CIImage::composited(const CIImage &background) const
{
    return IK::composite(*this, background, IK::CompositeOp::SourceOver);
}

CIImage CIImage::layered(const std::vector<CIImage> &bottomFirst)
{
    return IK::compositeStack(bottomFirst);
}

CIImage CIImage::transformed(const QTransform &t) const
{
    if (!d)
        return {};
    const bool infinite = isInfinite();
    // The bound of 1e9 keeps the offsets within an int for the conversion below.
    if (t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx())
        && t.dy() == std::floor(t.dy()) && std::abs(t.dx()) < 1e9 && std::abs(t.dy()) < 1e9) {
        // A whole-pixel move keeps the pixels.
        auto data = std::make_shared<Data>(*d);
        data->rect.translate(int(t.dx()), int(t.dy()));
        // An infinite extent is left alone, so the moved picture still counts as infinite.
        if (!infinite && !d->extent.isEmpty())
            data->extent.translate(t.dx(), t.dy());
        return CIImage(std::move(data));
    }
    // A scale of zero or a perspective map gives a transparent picture with an empty extent, which
    // is not a null image.
    if (!t.isInvertible() || !t.isAffine()) {
        qCWarning(lcPlatform) << "CIImage: transform is not an invertible affine map";
        return fromPixels({}, nullptr, 0, { 0, 0, 0, 0 }, QRectF());
    }
    // From here on only an infinite picture can still have a visible outside colour.
    const CIImage src = materialized();
    // Mapping the infinite rectangle could overflow: a scale of 5 already takes its corners past
    // the largest double.
    const QRectF extent = infinite ? d->extent : t.mapRect(d->extent);
    const QRect from = src.pixelRect();
    // A single colour looks the same under any map, so there is nothing to resample.
    if (from.isEmpty())
        return fromPixels({}, nullptr, 0, src.outsideColor(), extent);

    QRectF mapped = t.mapRect(QRectF(from));
    // toAlignedRect rounds outwards, so pixels the mapped picture covers only in part are
    // included.
    QRect target = IK::clipToExtent(mapped.toAlignedRect(), extent);
    if (qint64(target.width()) * target.height() > maxResampledPixels) {
        qCWarning(lcPlatform) << "CIImage: resampled picture cut down from" << target;
        // The root of the limit is 8192, so side is 4096 and what remains is at most the 8192 by
        // 8192 square around the origin, exactly the limit.
        const int side = int(std::sqrt(double(maxResampledPixels))) / 2;
        target = target.intersected(QRect(-side, -side, 2 * side, 2 * side));
    }
    if (target.isEmpty())
        return fromPixels({}, nullptr, 0, src.outsideColor(), extent);

    // Work goes from output to source: each output pixel asks where it came from, which leaves no
    // holes when enlarging.
    const QTransform inv = t.inverted();
    const CIColor oc = src.outsideColor();
    const float outside[4]
        = { float(oc.r * 255), float(oc.g * 255), float(oc.b * 255), float(oc.a * 255) };
    auto pixels = IK::allocatePixels(target);
    const qsizetype bpr = qsizetype(target.width()) * 4;
    const int fw = from.width(), fh = from.height();
    // One output pixel from the sample position (sx, sy) in buffer coordinates, pixel
    // centres at integers. Inside the buffer's area the edge pixels repeat, so a scaled
    // picture keeps a hard edge; past it the outside colour blends in.
    auto sample = [&](double sx, double sy, uchar *out) {
        // For a width of 4, sx = -0.3 is clamped to 0 and takes the edge pixel whole, while sx =
        // -0.8 stays and mixes 0.8 of the outside colour with 0.2 of pixel 0.
        const double cx = (sx >= -0.5 && sx <= fw - 0.5) ? std::clamp(sx, 0.0, fw - 1.0) : sx;
        const double cy = (sy >= -0.5 && sy <= fh - 0.5) ? std::clamp(sy, 0.0, fh - 1.0) : sy;
        const double fx = std::floor(cx), fy = std::floor(cy);
        // Clamped as a double, because a distant position does not fit an int. At either bound,
        // both neighbours of the pair still lie outside the buffer.
        const int ix = int(std::clamp(fx, -2.0, double(fw) + 1));
        const int iy = int(std::clamp(fy, -2.0, double(fh) + 1));
        const float wx = float(cx - fx), wy = float(cy - fy);
        const float w[4] = { (1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy };
        float acc[4] = { 0, 0, 0, 0 };
        for (int k = 0; k < 4; ++k) {
            // The low bit of k picks the column and the next bit the row, in the order of the
            // weights in w.
            const int x = ix + (k & 1), y = iy + (k >> 1);
            const bool inside = x >= 0 && y >= 0 && x < fw && y < fh;
            const uchar *p = inside ? src.row(from.y() + y) + 4 * x : nullptr;
            for (int c = 0; c < 4; ++c)
                acc[c] += (inside ? float(p[c]) : outside[c]) * w[k];
        }
        for (int c = 0; c < 4; ++c)
            out[c] = uchar(std::clamp(acc[c] + 0.5f, 0.f, 255.f));
    };

    if (inv.m12() == 0 && inv.m21() == 0) {
        // Scale and move only (every frame of the edit pipeline): each output column has one
        // source column and weight, each row one pair of source rows, so bilinear mixing
        // splits into a pass across each source row, shared by the output rows that read
        // it, and one down. Pixels near the buffer's edges take the general path above.
        const int w = target.width();
        std::vector<int> colX(static_cast<size_t>(w));
        std::vector<int> colW(static_cast<size_t>(w));
        std::vector<double> colS(static_cast<size_t>(w));
        std::vector<int> edgeColumns;
        for (int i = 0; i < w; ++i) {
            // Maps the centre of the output pixel back, then shifts it so that buffer pixel
            // centres fall on integers. Enlarging twofold from 0, output pixel 0 lands on -0.25,
            // an edge column, and pixel 1 on 0.25.
            const double sx = inv.m11() * (target.x() + i + 0.5) + inv.dx() - 0.5 - from.x();
            colS[size_t(i)] = sx;
            const double cx = std::clamp(sx, 0.0, fw - 1.0);
            // Stops at the last but one column so that ix + 1 exists: a position exactly on the
            // last column uses the last pair with the full weight of 256 on its right.
            const int ix = std::min(int(cx), fw - 2);
            const bool interior = sx >= 0 && sx <= fw - 1 && fw >= 2;
            colX[size_t(i)] = interior ? ix : -1;
            // Weights are whole 256ths, so 0.25 becomes 64.
            colW[size_t(i)] = interior ? int(std::lround((cx - ix) * 256)) : 0;
            if (!interior)
                edgeColumns.push_back(i);
        }
        IK::parallelFor(target.height(), 16, [&](int begin, int end) {
            // The two buffer rows of the last output row, filtered across, for the next one.
            std::vector<int> across[2]
                = { std::vector<int>(size_t(w) * 4), std::vector<int>(size_t(w) * 4) };
            int acrossRow[2] = { -1, -1 };
            // Returns the filtered form of a buffer row, reusing it when cached. keep names the
            // other row of the pair, whose slot must survive: going from rows 3 and 4 to rows 4
            // and 5, row 4 is found and row 5 overwrites row 3.
            auto filtered = [&](int row, int keep) -> const int * {
                for (int k = 0; k < 2; ++k)
                    if (acrossRow[k] == row)
                        return across[k].data();
                const int k = acrossRow[0] == keep ? 1 : 0;
                IK::bilinearAcross(
                    src.row(from.y() + row), colX.data(), colW.data(), w, across[k].data());
                acrossRow[k] = row;
                return across[k].data();
            };
            for (int j = begin; j < end; ++j) {
                uchar *o = pixels.get() + j * bpr;
                const double sy = inv.m22() * (target.y() + j + 0.5) + inv.dy() - 0.5 - from.y();
                const bool rowInterior = sy >= 0 && sy <= fh - 1 && fh >= 2;
                if (!rowInterior) {
                    for (int i = 0; i < w; ++i)
                        sample(colS[size_t(i)], sy, o + 4 * i);
                    continue;
                }
                const double cy = std::clamp(sy, 0.0, fh - 1.0);
                const int iy = std::min(int(cy), fh - 2);
                const int wy = int(std::lround((cy - iy) * 256));
                const int *top = filtered(iy, iy + 1);
                const int *bottom = filtered(iy + 1, iy);
                IK::bilinearDown(top, bottom, wy, w, o);
                // bilinearDown is given the full width, edge columns included, so these pixels
                // have to be written after it.
                for (const int i : edgeColumns)
                    sample(colS[size_t(i)], sy, o + 4 * i);
            }
        });
        return fromPixels(target, pixels, bpr, oc, extent);
    }

    // Rotations and shears. One step right in the output moves the source position by (m11, m12),
    // so only the start of a row needs the full map, and starting afresh on each row keeps
    // rounding errors from building up down the picture.
    IK::parallelFor(target.height(), 16, [&](int begin, int end) {
        for (int j = begin; j < end; ++j) {
            uchar *o = pixels.get() + j * bpr;
            const QPointF p0 = inv.map(QPointF(target.x() + 0.5, target.y() + j + 0.5));
            double sx = p0.x() - 0.5 - from.x(), sy = p0.y() - 0.5 - from.y();
            for (int i = 0; i < target.width(); ++i, sx += inv.m11(), sy += inv.m12())
                sample(sx, sy, o + 4 * i);
        }
    });
    return fromPixels(target, pixels, bpr, oc, extent);
}

QImage CIImage::render(const QRectF &rect, QSize outputSize) const
{
    // Without an output size, one unit of rect becomes one pixel, which is impossible for an
    // infinite rect.
    if (outputSize.isEmpty()) {
        if (IK::isInfiniteRect(rect))
            return {};
        outputSize = rect.size().toSize();
    }
    QImage out = IK::recycledPicture(outputSize);
    if (out.isNull())
        return {};
    // Writes every pixel of the output, so whatever the picture held before does not matter.
    render(rect, out.bits(), out.width(), out.height(), int(out.bytesPerLine()));
    return out;
}

void CIImage::render(const QRectF &rect, uchar *rgba, int width, int height, int bytesPerRow) const
{
    if (!rgba || width <= 0 || height <= 0)
        return;
    // Clears the pixels only; any padding at the end of the caller's rows is left untouched.
    auto clear = [&] {
        for (int j = 0; j < height; ++j)
            std::memset(rgba + qsizetype(j) * bytesPerRow, 0, size_t(width) * 4);
    };
    if (!d || rect.isEmpty() || IK::isInfiniteRect(rect)) {
        clear();
        return;
    }
    // Map rect onto the output grid (0, 0, width, height), then copy rows upside down.
    const double sx = width / rect.width(), sy = height / rect.height();
    // For rect (100, 50) sized 200 by 100 and an output of 400 by 200, both scales are 2 and the
    // offsets -200 and -100, so corner (100, 50) lands on (0, 0). At scale 1 and whole positions
    // this is a plain move without resampling.
    const CIImage img = transformed(QTransform(sx, 0, 0, sy, -rect.x() * sx, -rect.y() * sy));
    const QRectF ex = img.extent();
    const QRect buf = img.pixelRect();
    const CIColor oc = img.outsideColor();
    const uchar outside[4] = { uchar(oc.r * 255 + 0.5), uchar(oc.g * 255 + 0.5),
        uchar(oc.b * 255 + 0.5), uchar(oc.a * 255 + 0.5) };
    const QRect inExtent = IK::clipToExtent(QRect(0, 0, width, height), ex);
    const bool fillOutside = oc.a > 0 || !isTransparent(oc);
    IK::parallelFor(height, 64, [&](int begin, int end) {
        for (int j = begin; j < end; ++j) {
            uchar *o = rgba + qsizetype(j) * bytesPerRow;
            const int y = height - 1 - j;
            if (y < inExtent.top() || y > inExtent.bottom()) {
                std::memset(o, 0, size_t(width) * 4);
                continue;
            }
            const int x0 = inExtent.left(), x1 = inExtent.right() + 1;
            // Splits the row at x0, b0, b1 and x1: cleared, outside colour, buffer, outside
            // colour, cleared. With an extent over columns 1 to 8 and a buffer over 3 to 5, these
            // are 1, 3, 6 and 9. A row the buffer misses keeps b0 = b1 = x1 and is all outside
            // colour between x0 and x1.
            int b0 = x1, b1 = x1;
            if (y >= buf.top() && y <= buf.bottom()) {
                b0 = std::clamp(buf.left(), x0, x1);
                // The lower bound b0 keeps the lengths below from going negative when the buffer
                // lies wholly to one side of the extent.
                b1 = std::clamp(buf.right() + 1, b0, x1);
            }
            // Only what the extent leaves out is cleared: the rest is written below.
            std::memset(o, 0, size_t(x0) * 4);
            std::memset(o + qsizetype(x1) * 4, 0, size_t(width - x1) * 4);
            if (fillOutside) {
                fillPixels(o + qsizetype(x0) * 4, b0 - x0, outside);
                fillPixels(o + qsizetype(b1) * 4, x1 - b1, outside);
            } else {
                std::memset(o + qsizetype(x0) * 4, 0, size_t(b0 - x0) * 4);
                std::memset(o + qsizetype(b1) * 4, 0, size_t(x1 - b1) * 4);
            }
            if (b1 > b0)
                std::memcpy(
                    o + 4 * b0, img.row(y) + qsizetype(b0 - buf.left()) * 4, size_t(b1 - b0) * 4);
        }
    });
}

} // namespace Platform
