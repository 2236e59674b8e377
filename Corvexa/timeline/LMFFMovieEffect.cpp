/*
 * Forwards a movie's edit settings to its one frame object through two small templates, passGet
 * for reading and passSet for writing, so the movie holds no copy of a setting. Each call fetches
 * the frame object anew, so two calls in a row can reach different objects when
 * setCached_movie_image runs between them. The string accessors convert text and then use the
 * typed ones. Setters that change the subtitle's look or the output size also drop the rendered
 * subtitle through updateSubtitle. addEffectKeys publishes part of these accessors by name.
 */
#include "timeline/LMFFMovie.h"

#include <archive/KeyValueTable.h>
#include <base/RectGeometry.h>

// The movie's edit settings: each passes through to the frame object, which applies it to
// every frame it produces. A movie without a frame object answers zeros.

std::shared_ptr<LMMovieImage> LMFFMovie::getvVideoEffectStream() const
{
    return cached_movie_image();
}

namespace {

// The frame object's value, or the type's zero without one.
template <class T, class Getter> T passGet(const LMFFMovie &movie, Getter getter)
{
    // The local shared pointer keeps the frame object alive for the whole call, even if another
    // thread replaces it meanwhile, and makes the null test and the call use the same object.
    const std::shared_ptr<LMMovieImage> frame = movie.getvVideoEffectStream();
    // T {} is the type's own default: 0 for a float, false for a bool, nullopt for an optional, an
    // invalid QColor, and for QSizeF Qt's invalid size of -1 by -1, for which isEmpty() is true. T
    // appears only as the return type, so callers must name it.
    return frame ? std::invoke(getter, *frame) : T {};
}

template <class Setter, class V> void passSet(const LMFFMovie &movie, Setter setter, const V &value)
{
    // Without a frame object the value is dropped, not kept for one set later: after
    // setHflip(true) on such a movie, hflip() still answers false.
    if (const std::shared_ptr<LMMovieImage> frame = movie.getvVideoEffectStream())
        std::invoke(setter, *frame, value);
}

} // namespace

QRectF LMFFMovie::cropRect() const
{
    return passGet<QRectF>(*this, &LMMovieImage::cropRect);
}

void LMFFMovie::setCropRect(const QRectF &rect)
{
    passSet(*this, &LMMovieImage::setCropRect, rect);
}

QString LMFFMovie::cropRectString() const
{
    return RectGeometry::stringFromRect(cropRect());
}

void LMFFMovie::setCropRectString(const QString &text)
{
    // The text is not checked here, so text that does not parse replaces a crop already set with
    // the zero rectangle.
    setCropRect(RectGeometry::rectFromString(text));
}

QSizeF LMFFMovie::outputVideoSize() const
{
    return passGet<QSizeF>(*this, &LMMovieImage::outputSize);
}

void LMFFMovie::setOutputVideoSize(const QSizeF &size)
{
    passSet(*this, &LMMovieImage::setOutputSize, size);
    // Must follow the new size. Dropped first, the subtitle could be rendered again at the old
    // size by a frame decoded in between, and that rendering would stay cached.
    updateSubtitle();
}

QString LMFFMovie::outputVideoSizeString() const
{
    return RectGeometry::stringFromSize(outputVideoSize());
}

void LMFFMovie::setOutputVideoSizeString(const QString &text)
{
    // Goes through setOutputVideoSize rather than straight to the frame object, so that the
    // rendered subtitle is dropped here too.
    setOutputVideoSize(RectGeometry::sizeFromString(text));
}

QSizeF LMFFMovie::displaySize() const
{
    return passGet<QSizeF>(*this, &LMMovieImage::displaySize);
}

void LMFFMovie::setDisplaySize(const QSizeF &size)
{
    // Unlike the output size, a new display size leaves the rendered subtitle in place.
    passSet(*this, &LMMovieImage::setDisplaySize, size);
}

int32_t LMFFMovie::zoomType() const
{
    return passGet<int32_t>(*this, &LMMovieImage::zoomType);
}

void LMFFMovie::setZoomType(int32_t zoomType)
{
    passSet(*this, &LMMovieImage::setZoomType, zoomType);
}

void LMFFMovie::setScalesStraightToOutput(bool straight)
{
    passSet(*this, &LMMovieImage::setScalesStraightToOutput, straight);
}

bool LMFFMovie::hflip() const
{
    return passGet<bool>(*this, &LMMovieImage::hflip);
}

void LMFFMovie::setHflip(bool hflip)
{
    passSet(*this, &LMMovieImage::setHflip, hflip);
}

bool LMFFMovie::vflip() const
{
    return passGet<bool>(*this, &LMMovieImage::vflip);
}

void LMFFMovie::setVflip(bool vflip)
{
    passSet(*this, &LMMovieImage::setVflip, vflip);
}

float LMFFMovie::rotate() const
{
    return passGet<float>(*this, &LMMovieImage::rotate);
}

void LMFFMovie::setRotate(float degrees)
{
    // Passed on as given, neither wrapped nor clamped: 450 reaches the frame object as 450. The
    // picture adjustments below are forwarded unchecked in the same way.
    passSet(*this, &LMMovieImage::setRotate, degrees);
}

float LMFFMovie::saturation() const
{
    return passGet<float>(*this, &LMMovieImage::saturation);
}

void LMFFMovie::setSaturation(float value)
{
    passSet(*this, &LMMovieImage::setSaturation, value);
}

float LMFFMovie::brightness() const
{
    return passGet<float>(*this, &LMMovieImage::brightness);
}

void LMFFMovie::setBrightness(float value)
{
    passSet(*this, &LMMovieImage::setBrightness, value);
}

float LMFFMovie::contrast() const
{
    return passGet<float>(*this, &LMMovieImage::contrast);
}

void LMFFMovie::setContrast(float value)
{
    passSet(*this, &LMMovieImage::setContrast, value);
}

float LMFFMovie::hue() const
{
    return passGet<float>(*this, &LMMovieImage::hue);
}

void LMFFMovie::setHue(float value)
{
    passSet(*this, &LMMovieImage::setHue, value);
}

float LMFFMovie::sharpness() const
{
    return passGet<float>(*this, &LMMovieImage::sharpness);
}

void LMFFMovie::setSharpness(float value)
{
    passSet(*this, &LMMovieImage::setSharpness, value);
}

QString LMFFMovie::effectName() const
{
    return passGet<QString>(*this, &LMMovieImage::effectName);
}

void LMFFMovie::setEffectName(const QString &name)
{
    passSet(*this, &LMMovieImage::setEffectName, name);
}

Platform::CIImage LMFFMovie::watermark() const
{
    return passGet<Platform::CIImage>(*this, &LMMovieImage::watermark);
}

void LMFFMovie::setWatermark(const Platform::CIImage &image)
{
    passSet(*this, &LMMovieImage::setWatermark, image);
}

std::optional<QFont> LMFFMovie::subtitleFont() const
{
    // nullopt can mean either no frame object or a frame object without a font set; the caller
    // cannot tell them apart.
    return passGet<std::optional<QFont>>(*this, &LMMovieImage::subtitleFont);
}

void LMFFMovie::setSubtitleFont(const std::optional<QFont> &font)
{
    passSet(*this, &LMMovieImage::setSubtitleFont, font);
    // Value first, then the drop, in every subtitle setter, for the same reason as in
    // setOutputVideoSize.
    updateSubtitle();
}

QColor LMFFMovie::subtitleColor() const
{
    return passGet<QColor>(*this, &LMMovieImage::subtitleColor);
}

void LMFFMovie::setSubtitleColor(const QColor &color)
{
    passSet(*this, &LMMovieImage::setSubtitleColor, color);
    updateSubtitle();
}

QColor LMFFMovie::subtitleBackgroundColor() const
{
    return passGet<QColor>(*this, &LMMovieImage::subtitleBackgroundColor);
}

void LMFFMovie::setSubtitleBackgroundColor(const QColor &color)
{
    passSet(*this, &LMMovieImage::setSubtitleBackgroundColor, color);
    updateSubtitle();
}

double LMFFMovie::subtitleBackgroundRadius() const
{
    return passGet<double>(*this, &LMMovieImage::subtitleBackgroundRadius);
}

void LMFFMovie::setSubtitleBackgroundRadius(double radius)
{
    passSet(*this, &LMMovieImage::setSubtitleBackgroundRadius, radius);
    updateSubtitle();
}

std::optional<LMMovieImage::Shadow> LMFFMovie::subtitleShadow() const
{
    return passGet<std::optional<LMMovieImage::Shadow>>(*this, &LMMovieImage::subtitleShadow);
}

void LMFFMovie::setSubtitleShadow(const std::optional<LMMovieImage::Shadow> &shadow)
{
    passSet(*this, &LMMovieImage::setSubtitleShadow, shadow);
    updateSubtitle();
}

float LMFFMovie::subtitlePosition() const
{
    return passGet<float>(*this, &LMMovieImage::subtitlePosition);
}

void LMFFMovie::setSubtitlePosition(float position)
{
    passSet(*this, &LMMovieImage::setSubtitlePosition, position);
    updateSubtitle();
}

void LMFFMovie::updateSubtitle()
{
    // Only the cache is cleared and no decode is started, so a paused picture keeps its old
    // subtitle until another frame is decoded.
    if (const std::shared_ptr<LMMovieImage> frame = getvVideoEffectStream())
        frame->clearSubtitleCache();
}

void LMFFMovie::addEffectKeys(Platform::KeyValueTable &table)
{
    using M = LMFFMovie;
    // The keys are the names used in saved edit dictionaries, so renaming one cuts off settings
    // stored under it. cropRect and cropRectString write the same setting, as do the two output
    // size keys, so the one written last wins. The watermark and the subtitle font, colours and
    // shadow have no key here and are reached through their accessors.
    table.property<M>("cropRect", &M::cropRect, &M::setCropRect)
        .property<M>("cropRectString", &M::cropRectString, &M::setCropRectString)
        .property<M>("outputVideoSize", &M::outputVideoSize, &M::setOutputVideoSize)
        .property<M>(
            "outputVideoSizeString", &M::outputVideoSizeString, &M::setOutputVideoSizeString)
        .property<M>("displaySize", &M::displaySize, &M::setDisplaySize)
        .property<M>("zoomType", &M::zoomType, &M::setZoomType)
        .property<M>("hflip", &M::hflip, &M::setHflip)
        .property<M>("vflip", &M::vflip, &M::setVflip)
        .property<M>("rotate", &M::rotate, &M::setRotate)
        .property<M>("saturation", &M::saturation, &M::setSaturation)
        .property<M>("brightness", &M::brightness, &M::setBrightness)
        .property<M>("contrast", &M::contrast, &M::setContrast)
        .property<M>("hue", &M::hue, &M::setHue)
        .property<M>("sharpness", &M::sharpness, &M::setSharpness)
        .property<M>("effectName", &M::effectName, &M::setEffectName)
        .property<M>("subtitleBackgroundRadius", &M::subtitleBackgroundRadius,
            &M::setSubtitleBackgroundRadius)
        .property<M>("subtitlePosition", &M::subtitlePosition, &M::setSubtitlePosition);
}
