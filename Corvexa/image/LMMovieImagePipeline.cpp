#include "image/LMMovieImage.h"

#include "core/CorvexaLog.h"
#include "image/EffectManager.h"

#include <base/RectGeometry.h>

#include <QTransform>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <vector>

// The frame edit pipeline: one affine map for every geometric step, then the filters,
// then the composites in one pass.

using Platform::CIFilter;
using Platform::CIImage;

namespace {

constexpr float kSmallestDivisor = 0.001f;
constexpr double kPi = 3.141592653589793;
// A colour setting counts as changed when it is further than this from neutral.
constexpr double kNeutralTolerance = 0.001;

bool differs(float value, double neutral)
{
    return std::abs(double(value) - neutral) > kNeutralTolerance;
}

// A scale factor in single precision; a side that is not a number counts as 1.
float factor(double target, double side)
{
    if (std::isnan(side))
        side = 1;
    return float(target / std::max(side, 1.0));
}

// Whether the picture has opaque pixels over the whole output: a black background under
// it would change nothing, and laying it there costs a pass over every pixel.
bool opaqueOver(const CIImage &picture, const QRectF &output)
{
    const QRect need = output.toAlignedRect();
    if (need.isEmpty() || !picture.pixelRect().contains(need)
        || !picture.extent().contains(QRectF(need)))
        return false;
    for (int y = need.top(); y <= need.bottom(); ++y) {
        const uchar *row = picture.row(y) + qsizetype(need.left() - picture.pixelRect().left()) * 4;
        uchar all = 255;
        for (int x = 0; x < need.width(); ++x)
            all &= row[4 * x + 3];
        if (all != 255)
            return false;
    }
    return true;
}

} // namespace

QRectF LMMovieImage::scaleRectIn(const QRectF &a, const QRectF &b)
{
    return RectGeometry::scaleRectIn(a, b, kSmallestDivisor);
}

QRectF LMMovieImage::scaleRectPanscan(const QRectF &a, const QRectF &b)
{
    return RectGeometry::scaleRectPanscan(a, b, kSmallestDivisor);
}

QRectF LMMovieImage::imageRect(const QRectF &rect, int32_t zoomType, const QRectF &inRect)
{
    switch (zoomType) {
    case LMZoomType::Stretch:
        return inRect;
    case LMZoomType::AspectFit:
    case LMZoomType::AspectFitDefault:
        return scaleRectIn(rect, inRect);
    case LMZoomType::Fit16x9:
        return scaleRectIn(QRectF(0, 0, 16, 9), inRect);
    case LMZoomType::Fit4x3:
        return scaleRectIn(QRectF(0, 0, 4, 3), inRect);
    case LMZoomType::PanScan:
        return scaleRectPanscan(rect, inRect);
    default:
        return QRectF();
    }
}

bool LMMovieImage::zoomPlacement(
    const QRectF &extent, int32_t zoomType, const QRectF &inRect, QTransform &out)
{
    const QPointF centre = extent.center();
    const QRectF centred = extent.translated(-centre);
    const QRectF target = imageRect(centred, zoomType, inRect);
    const float sx = factor(target.width(), centred.width());
    const float sy = factor(target.height(), centred.height());
    if (sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy))
        return false;
    out = QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(sx, sy)
        * QTransform::fromTranslate(
            target.x() + target.width() / 2, target.y() + target.height() / 2);
    return true;
}

CIImage LMMovieImage::collapsedImage()
{
    return CIImage::fromPixels({}, nullptr, 0, { 0, 0, 0, 0 }, QRectF());
}

CIImage LMMovieImage::image(const CIImage &image, int32_t zoomType, const QRectF &inRect)
{
    if (image.isNull())
        return {};
    QTransform t;
    if (!zoomPlacement(image.extent(), zoomType, inRect, t))
        return collapsedImage();
    return image.transformed(t);
}

CIImage LMMovieImage::translateImage(const CIImage &image, double dx, double dy)
{
    return image.translated(dx, dy);
}

CIImage LMMovieImage::scaleImage(const CIImage &image, double sx, double sy)
{
    return image.scaled(sx, sy);
}

void LMMovieImage::addFilter(FilterList &filters, const char *name,
    std::initializer_list<std::pair<const char *, float>> inputs)
{
    std::shared_ptr<CIFilter> filter = CIFilter::filterWithName(QString::fromLatin1(name));
    if (!filter) {
        qCWarning(lcCorvexa) << "no filter" << name;
        return;
    }
    for (const auto &[key, value] : inputs)
        filter->setValue(QString::fromLatin1(key), value);
    filters.push_back(std::move(filter));
}

LMMovieImage::FilterList LMMovieImage::colorFilter(const Settings &s)
{
    FilterList filters;
    const auto add = [&filters](const char *name,
                         std::initializer_list<std::pair<const char *, float>> inputs) {
        addFilter(filters, name, inputs);
    };
    if (differs(s.saturation, 0.5) || differs(s.brightness, 0.5) || differs(s.contrast, 0.25)) {
        add("CIColorControls",
            { { "inputSaturation", s.saturation * 2 },
                { "inputBrightness", (s.brightness - 0.5f) * 2 },
                { "inputContrast", s.contrast * 4 } });
    }
    if (differs(s.hue, 0.5))
        add("CIHueAdjust", { { "inputAngle", float((s.hue - 0.5) * 6.28) } });
    if (differs(s.sharpness, 0.5))
        add("CISharpenLuminance",
            { { "inputSharpness", s.sharpness_scale_factor * (s.sharpness - 0.5f) } });
    return filters;
}

LMMovieImage::FilterList LMMovieImage::effectFilter(const Settings &s)
{
    FilterList filters = colorFilter(s);
    if (!s.effectName.isEmpty()) {
        if (std::shared_ptr<CIFilter> preset
            = EffectManager::manager().filterWithName(s.effectName))
            filters.push_back(std::move(preset));
    }
    return filters;
}

LMMovieImage::FilterList LMMovieImage::colorFilter() const
{
    return colorFilter(settings());
}

LMMovieImage::FilterList LMMovieImage::effectFilter() const
{
    return effectFilter(settings());
}

CIImage LMMovieImage::image(const CIImage &image, const FilterList &filters)
{
    CIImage result = image;
    for (const std::shared_ptr<CIFilter> &filter : filters) {
        if (!filter)
            continue;
        filter->setValue(QStringLiteral("inputImage"), QVariant::fromValue(result));
        CIImage output = filter->outputImage();
        // A filter that refuses its inputs is skipped rather than blanking the frame.
        if (output.isNull()) {
            qCWarning(lcCorvexa) << "filter" << filter->name() << "gave no image";
            continue;
        }
        result = std::move(output);
        // The filter is not kept; dropping the input spares holding a frame in it.
        filter->setValue(QStringLiteral("inputImage"), QVariant());
    }
    return result;
}

bool LMMovieImage::geometryMap(const Geometry &g, const QRectF &cropped, QTransform &out)
{
    // Steps 4 to 6 are composed here and drawn once together with the zoom.
    const QPointF cropCentre = g.cropRect.center();
    QTransform t = QTransform::fromTranslate(-cropCentre.x(), -cropCentre.y());
    t *= QTransform::fromScale(g.proportions.width(), g.proportions.height());
    t *= QTransform::fromScale(g.hflip ? -1 : 1, g.vflip ? -1 : 1);
    if (g.rotate != 0) {
        const double angle = double(g.rotate) * kPi / 180;
        const double c = std::cos(angle), sn = std::sin(angle);
        // Counter-clockwise in y-up coordinates: (x, y) -> (c x - s y, s x + c y).
        t *= QTransform(c, sn, -sn, c, 0, 0);
    }
    QTransform place;
    if (!zoomPlacement(t.mapRect(cropped), g.zoomType, QRectF(QPointF(0, 0), g.outputSize), place))
        return false;
    out = t * place;
    return true;
}

bool LMMovieImage::pictureMap(
    const Settings &s, const QRectF &sourceExtent, const QRectF &cropped, QTransform &out)
{
    Geometry g;
    g.cropRect = s.cropRect;
    if (!sourceExtent.isEmpty() && s.displaySize.width() > 0) {
        g.proportions = QSizeF(s.displaySize.width() / sourceExtent.width(),
            s.displaySize.height() / sourceExtent.height());
    }
    g.hflip = s.hflip;
    g.vflip = s.vflip;
    g.rotate = s.rotate;
    g.zoomType = s.zoomType;
    g.outputSize = s.outputSize;
    return geometryMap(g, cropped, out);
}

bool LMMovieImage::isPlainStretch(const AVFrame *frame) const
{
    if (!frame || frame->width <= 0 || frame->height <= 0 || hasEffects())
        return false;
    // Alpha would be laid over black by the pipeline, a palette drawn through it.
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (!format
        || (format->flags
            & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)))
        return false;
    const Settings s = settings();
    const QRectF extent(0, 0, frame->width, frame->height);
    const QRectF output(QPointF(0, 0), s.outputSize);
    QTransform map;
    if (output.isEmpty() || s.cropRect != extent || !pictureMap(s, extent, extent, map))
        return false;
    // Only a scale without mirroring that lays the picture over the output. Half a pixel
    // short at an edge is still a stretch: fitting 16:9 pictures into the 854 x 480 canvas
    // leaves a third of a pixel at each side, which the pipeline would only darken.
    if (map.type() > QTransform::TxScale || map.m11() <= 0 || map.m22() <= 0)
        return false;
    const QRectF placed = map.mapRect(extent);
    constexpr double kPixelTolerance = 0.5;
    return std::abs(placed.left()) < kPixelTolerance && std::abs(placed.top()) < kPixelTolerance
        && std::abs(placed.right() - output.right()) < kPixelTolerance
        && std::abs(placed.bottom() - output.bottom()) < kPixelTolerance;
}

CIImage LMMovieImage::applyEffectOnImage(const CIImage &source)
{
    const Settings s = settings();
    CIImage picture = source;
    if (!s.mediaSubtitleImage.isNull() && !picture.isNull())
        picture = s.mediaSubtitleImage.composited(picture);
    if (picture.isNull())
        return {};
    const QRectF sourceExtent = picture.extent();
    picture = picture.cropped(s.cropRect);
    QTransform map;
    if (picture.extent().isEmpty() || !pictureMap(s, sourceExtent, picture.extent(), map))
        picture = collapsedImage();
    else
        picture = picture.transformed(map);
    const QRectF output(QPointF(0, 0), s.outputSize);

    picture = image(picture, effectFilter(s));

    // The black background, the picture, the watermark and the subtitle, laid in one pass
    // (absent layers are null). The background only has to cover the output: everything is
    // cut to it at the end.
    static const CIImage black = CIImage::constantColor({ 0, 0, 0, 1 });
    std::vector<CIImage> layers;
    if (!opaqueOver(picture, output))
        layers.push_back(black.cropped(output));
    layers.push_back(picture);
    layers.push_back(s.watermark);
    layers.push_back(subtitleFor(s));
    return CIImage::layered(layers).cropped(output);
}
