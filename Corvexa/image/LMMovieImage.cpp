/*
 * Holds the pixels of one movie picture with the settings for editing it, and hands the result out
 * as an image. A decoded frame is either converted at once into the object's own RGBA buffer or
 * merely referenced and converted when the picture is asked for. A snapshot copies the settings
 * but shares the buffer, together with the lock and converter that belong to it. m_mutex guards
 * the pointers and is held only briefly; the slow pixel work runs under the buffer's own lock, on
 * pointers copied out beforehand.
 */
#include "image/LMMovieImage.h"

#include "core/CorvexaLog.h"
#include "core/LMFFLog.h"
#include "core/LMPixelFormat.h"
#include "image/LMDataImage.h"
#include "image/LMFFImage.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cmath>
#include <utility>

// Buffers, snapshots and properties. The pipeline is in LMMovieImagePipeline.cpp, the text
// subtitle in LMMovieImageSubtitle.cpp.

namespace {

// A freshly allocated frame has no first plane yet and counts as no picture, whatever its size
// fields say.
bool hasPixels(const AVFrame *frame)
{
    return frame && frame->data[0] && frame->width > 0 && frame->height > 0;
}

} // namespace

// The converter wraps no frame; it is here for the scaling context it keeps between conversions.
// The lock, the subtitle cache and the output scaler are shared pointers because snapshots hold on
// to them and may outlive this frame.
LMMovieImage::LMMovieImage()
    : m_cached_colorspace_image(LMFFImage::imageWithFrame(nullptr, false))
    , m_bufferLock(std::make_shared<std::mutex>())
    , m_subtitleCache(std::make_shared<SubtitleCache>())
    , m_outputScaler(std::make_shared<OutputScaler>())
{
}

LMMovieImage::~LMMovieImage() = default;

// A stored pixel format, not an FFmpeg one: it has to go through lm_to_av_pix_fmt before it is
// compared with a frame's format.
int32_t LMMovieImage::default_cache_pixel_format()
{
    return LM_PIX_FMT_RGBA;
}

LMMovieImage::Settings LMMovieImage::settings() const
{
    return m_settings.get();
}

// The own buffer comes before a shared one. It is returned with the lock and converter that belong
// to it, so that whoever touches the pixels locks the right mutex. A snapshot without a buffer of
// its own passes on what it was given, so a snapshot of a snapshot still leads to the first
// frame's buffer and lock. The result is empty when there is neither.
LMMovieImage::Picture LMMovieImage::originPicture() const
{
    std::lock_guard guard(m_mutex);
    if (m_avframe_image)
        return { m_avframe_image, m_bufferLock, m_cached_colorspace_image };
    return m_referenced;
}

std::shared_ptr<LMFFImage> LMMovieImage::originFFImage() const
{
    return originPicture().image;
}

std::shared_ptr<PlayableFrame> LMMovieImage::getReferencedMovieImage()
{
    return referencedMovieImage();
}

// Later changes to this frame's settings do not reach the snapshot, but the pixels are shared: a
// decode that reuses the buffer changes the snapshot's picture too.
std::shared_ptr<LMMovieImage> LMMovieImage::referencedMovieImage()
{
    auto snapshot = std::make_shared<LMMovieImage>();
    snapshot->loadReferencedMovieImage(*this);
    return snapshot;
}

// This frame's own buffer is not touched. If it has one and no kept frame was loaded,
// originPicture goes on returning that buffer until cache_data_image_from_referenced copies the
// loaded picture over it.
void LMMovieImage::loadReferencedMovieImage(const LMMovieImage &other)
{
    if (&other == this)
        return;
    // Copied out first and stored after, so two frames loading from each other cannot
    // deadlock.
    const Picture picture = other.originPicture();
    Settings copied;
    Platform::CIImage ciFrame;
    std::shared_ptr<LMFFImage> kept;
    std::shared_ptr<SubtitleCache> subtitles;
    std::shared_ptr<OutputScaler> scaler;
    {
        std::lock_guard guard(other.m_mutex);
        kept = other.m_keptFrame;
        copied = other.m_settings.get();
        ciFrame = other.m_ci_frame_image;
        subtitles = other.m_subtitleCache;
        scaler = other.m_outputScaler;
    }
    std::lock_guard guard(m_mutex);
    m_referenced = picture;
    m_keptFrame = std::move(kept);
    m_ci_frame_image = ciFrame;
    m_settings.set(std::move(copied));
    m_subtitleCache = std::move(subtitles);
    m_outputScaler = std::move(scaler);
}

// Makes sure of a buffer in the given format, or leaves none when the size is not positive or the
// allocation fails. Callers read the outcome back through avframe_image.
void LMMovieImage::alloc_cached_frame_image_buffer(int32_t width, int32_t height, int32_t format)
{
    const int avFormat = lm_to_av_pix_fmt(format);
    std::lock_guard guard(m_mutex);
    if (m_avframe_image) {
        const AVFrame *frame = m_avframe_image->frame();
        // Only the format is compared: an existing 1280x720 buffer is kept even when 1920x1080 is
        // asked for. A caller whose size may have changed has to drop the buffer first.
        if (frame && frame->format == avFormat)
            return;
        m_avframe_image.reset();
    }
    if (width <= 0 || height <= 0)
        return;
    auto buffer = LMFFImage::imageWithEmptyFrame();
    if (!buffer)
        return;
    AVFrame *frame = buffer->frame();
    frame->width = width;
    frame->height = height;
    frame->format = avFormat;
    // Stored only once it has planes, so a failed allocation never becomes the frame's buffer; the
    // wrapper owns the empty frame and frees it.
    if (buffer->alloc_frame_image_buffer() && frame->data[0])
        m_avframe_image = std::move(buffer);
}

// Converts the picture into a buffer made for it, where cache_frame_image_from_ffimage would reuse
// the present one. A null or empty image still clears the shared and kept pictures but leaves the
// own buffer as it is.
void LMMovieImage::cache_frame_image_to_new_rgb_data(const std::shared_ptr<LMFFImage> &image)
{
    {
        std::lock_guard guard(m_mutex);
        m_referenced = {};
        m_keptFrame.reset();
    }
    if (!image || !hasPixels(image->frame()))
        return;
    const AVFrame *source = image->frame();
    {
        std::lock_guard guard(m_mutex);
        // Let go instead of overwritten: snapshots that hold the old buffer keep their picture.
        m_avframe_image.reset();
    }
    alloc_cached_frame_image_buffer(source->width, source->height, default_cache_pixel_format());
    const std::shared_ptr<LMFFImage> buffer = avframe_image();
    if (!buffer)
        return;
    std::lock_guard pixels(*m_bufferLock);
    m_cached_colorspace_image->convertFrame(source, buffer->frame());
}

// Turns a picture this frame only refers to into pixels of its own. A kept decoder frame goes
// first and is converted to RGBA; otherwise the shared buffer is copied in whatever format it has.
// With neither, the own buffer stays as it is.
void LMMovieImage::cache_data_image_from_referenced()
{
    std::shared_ptr<LMFFImage> kept;
    {
        std::lock_guard guard(m_mutex);
        // Taken and cleared in one step under the lock, so two callers cannot both convert the
        // same kept frame.
        kept = std::exchange(m_keptFrame, nullptr);
    }
    if (kept) {
        // The kept picture is this frame's own already: convert it into a buffer of its own.
        cache_frame_image_to_new_rgb_data(kept);
        return;
    }
    Picture shared;
    {
        std::lock_guard guard(m_mutex);
        shared = std::move(m_referenced);
        m_referenced = {};
    }
    if (!shared.image || !shared.image->frame())
        return;
    const AVFrame *source = shared.image->frame();
    // This is a second pointer to the buffer beside the member, so the count is 2 when nobody else
    // holds it; a single snapshot makes it 3.
    std::shared_ptr<LMFFImage> own = avframe_image();
    if (own) {
        const AVFrame *frame = own->frame();
        // Snapshots handed out earlier hold the buffer (beyond this frame and this call):
        // they keep their picture, and this frame takes a new buffer.
        const bool held = own.use_count() > 2;
        if (held || !frame || frame->width != source->width || frame->height != source->height
            || frame->format != source->format) {
            std::lock_guard guard(m_mutex);
            m_avframe_image.reset();
            // Clearing the local pointer as well sends the code into the allocation below.
            own.reset();
        }
    }
    if (!own) {
        auto buffer = LMFFImage::imageWithEmptyFrame();
        if (!buffer)
            return;
        AVFrame *frame = buffer->frame();
        frame->width = source->width;
        frame->height = source->height;
        frame->format = source->format;
        if (!buffer->alloc_frame_image_buffer() || !frame->data[0])
            return;
        std::lock_guard guard(m_mutex);
        m_avframe_image = buffer;
        own = std::move(buffer);
    }
    // Both buffers' locks: the shared one is being rewritten by its decoder, the own one
    // may be read by snapshots of this frame.
    std::unique_lock<std::mutex> sourceLock;
    // Both locks are built without locking, so that std::lock can take the pair without deadlock
    // even if another thread wants them in the opposite order.
    if (shared.lock)
        sourceLock = std::unique_lock(*shared.lock, std::defer_lock);
    std::unique_lock ownLock(*m_bufferLock, std::defer_lock);
    // A picture that came from this frame's own buffer carries this frame's own lock, and locking
    // one mutex twice in a thread is undefined; in that case it is taken once.
    if (sourceLock.mutex() && sourceLock.mutex() != ownLock.mutex())
        std::lock(sourceLock, ownLock);
    else
        ownLock.lock();
    // Needs equal sizes and formats, which the checks above have ensured. Line sizes may differ,
    // because the rows are copied one by one.
    if (const int error = av_frame_copy(own->frame(), source); error < 0)
        LMFFLog::failed("av_frame_copy",
            QStringLiteral("a shared %1x%2 picture").arg(source->width).arg(source->height), error);
}

// Converts the picture into the own RGBA buffer and rewrites it in place while the size stays the
// same. Snapshots that share the buffer then show the new picture; the buffer lock keeps them from
// reading it half written.
void LMMovieImage::cache_frame_image_from_ffimage(const std::shared_ptr<LMFFImage> &image)
{
    {
        std::lock_guard guard(m_mutex);
        m_referenced = {};
        m_keptFrame.reset();
    }
    if (!image || !hasPixels(image->frame()))
        return;
    const AVFrame *source = image->frame();
    const int cacheFormat = lm_to_av_pix_fmt(default_cache_pixel_format());
    std::shared_ptr<LMFFImage> own = avframe_image();
    if (own) {
        const AVFrame *frame = own->frame();
        if (!frame || frame->width != source->width || frame->height != source->height
            || frame->format != cacheFormat) {
            std::lock_guard guard(m_mutex);
            // Needed because alloc_cached_frame_image_buffer would keep a buffer of the right
            // format and the wrong size.
            m_avframe_image.reset();
        }
    }
    alloc_cached_frame_image_buffer(source->width, source->height, default_cache_pixel_format());
    own = avframe_image();
    if (!own)
        return;
    std::lock_guard pixels(*m_bufferLock);
    m_cached_colorspace_image->convertFrame(source, own->frame());
}

// Puts the conversion off: only a reference to the decoded frame is stored, so plainOutputImage
// can scale it to the output in one step without an RGBA picture in between. Unlike the other
// cache functions, it leaves everything as it was when the image is empty.
void LMMovieImage::cache_frame_image_for_export(const std::shared_ptr<LMFFImage> &image)
{
    const AVFrame *source = image ? image->frame() : nullptr;
    if (!hasPixels(source))
        return;
    // A new reference to the decoder's buffer, which the decoder does not write again.
    AVFrame *reference = av_frame_clone(source);
    if (!reference) {
        LMFFLog::failed("av_frame_clone",
            QStringLiteral("a decoded %1x%2 picture").arg(source->width).arg(source->height),
            AVERROR(ENOMEM));
        // Without a reference the picture cannot be kept past this call, so it is converted now.
        cache_frame_image_from_ffimage(image);
        return;
    }
    std::lock_guard guard(m_mutex);
    m_referenced = {};
    // Owned, so the new reference is released together with the wrapper.
    m_keptFrame = LMFFImage::imageWithFrame(reference, true);
}

// The kept frame, provided the settings ask for no more than isPlainStretch accepts; null sends
// the caller down the ordinary path. The pointer is copied out first, so the test runs without
// m_mutex held.
std::shared_ptr<LMFFImage> LMMovieImage::uneditedFrame() const
{
    std::shared_ptr<LMFFImage> kept;
    {
        std::lock_guard guard(m_mutex);
        kept = m_keptFrame;
    }
    return kept && isPlainStretch(kept->frame()) ? kept : nullptr;
}

// Carries out the conversion that cache_frame_image_for_export put off. The kept frame is taken
// away here, so a second call does nothing.
void LMMovieImage::convertKeptFrame()
{
    std::shared_ptr<LMFFImage> kept;
    Picture target;
    {
        std::lock_guard guard(m_mutex);
        kept = std::exchange(m_keptFrame, nullptr);
        target = m_avframe_image
            ? Picture { m_avframe_image, m_bufferLock, m_cached_colorspace_image }
            : m_referenced;
    }
    if (!kept)
        return;
    const AVFrame *source = kept->frame();
    const AVFrame *buffer = target.image ? target.image->frame() : nullptr;
    // A snapshot converts into the buffer it shares, with that buffer's converter and
    // lock, as the decode would have; the frame that owns the buffer likewise.
    if (buffer && target.lock && target.converter && buffer->width == source->width
        && buffer->height == source->height
        && buffer->format == lm_to_av_pix_fmt(default_cache_pixel_format())) {
        std::lock_guard pixels(*target.lock);
        // The target's lock covers the converter as well as the pixels: its scaling context has no
        // lock of its own, and frames sharing the buffer use the same one.
        target.converter->convertFrame(source, target.image->frame());
        return;
    }
    // Reached without a buffer, or with one of another size or format, such as a 1280x720 buffer
    // for a 1920x1080 frame. This also clears the shared picture, so originPicture returns the own
    // buffer afterwards.
    cache_frame_image_from_ffimage(kept);
}

Platform::CIImage LMMovieImage::currentCIImage()
{
    // Has to run before originPicture, which would otherwise return the picture from before the
    // kept frame, or none.
    convertKeptFrame();
    const Picture picture = originPicture();
    if (picture.image && picture.lock) {
        // Copied while the lock is held: the buffer is rewritten in place by the next
        // decode, and an image must not change under its holder.
        std::lock_guard pixels(*picture.lock);
        const AVFrame *frame = picture.image->frame();
        if (std::shared_ptr<LMDataImage> rgba = picture.image->get_rgba_image()) {
            Platform::CIImage image = Platform::CIImage::fromRGBA(
                reinterpret_cast<const uchar *>(rgba->data().constData()), rgba->width(),
                rgba->height(), rgba->bytes_per_row(), true);
            if (!image.isNull())
                return image;
        }
        if (frame) {
            // Buffers copied from a shared picture keep its format, so the own buffer is not bound
            // to be RGBA.
            Platform::CIImage yuv = picture.image->get_yuv_ciimage();
            if (!yuv.isNull())
                return yuv;
        }
    }
    // Used when there is no buffer or its format gives no image.
    return ci_frame_image();
}

Platform::CIImage LMMovieImage::currentEffectImage()
{
    // Tried first because currentCIImage takes the kept frame away, and the direct path needs that
    // frame.
    if (Platform::CIImage plain = plainOutputImage(); !plain.isNull())
        return plain;
    return applyEffectOnImage(currentCIImage());
}

// Scales the decoder's frame to the output size and to RGBA in a single step. Null means the
// direct path does not apply, or failed, and the caller goes on with the ordinary one. The kept
// frame stays in place, so currentCIImage can still convert it afterwards.
Platform::CIImage LMMovieImage::plainOutputImage()
{
    if (!scalesStraightToOutput())
        return {};
    const std::shared_ptr<LMFFImage> plain = uneditedFrame();
    if (!plain)
        return {};
    const QSizeF size = outputSize();
    // Rounded to whole pixels: 853.33 x 480 becomes 853 x 480. A side below 0.5 becomes 0 and is
    // refused below.
    const int width = int(std::lround(size.width())), height = int(std::lround(size.height()));
    const AVFrame *source = plain->frame();
    if (width <= 0 || height <= 0 || !source)
        return {};
    const std::shared_ptr<LMFFImage> target = LMFFImage::imageWithEmptyFrame();
    AVFrame *frame = target ? target->frame() : nullptr;
    if (!frame)
        return {};
    frame->width = width;
    frame->height = height;
    frame->format = lm_to_av_pix_fmt(default_cache_pixel_format());
    if (!target->alloc_frame_image_buffer())
        return {};
    std::shared_ptr<OutputScaler> scaler;
    {
        // Only the pointer is fetched under m_mutex. The scaling itself holds the scaler's lock,
        // so other callers of this frame need not wait for it.
        std::lock_guard guard(m_mutex);
        scaler = m_outputScaler;
    }
    {
        // The scaler is shared with snapshots, so its scaling context can serve one picture after
        // another instead of being set up for each; the lock lets one conversion use it at a time.
        std::lock_guard guard(scaler->mutex);
        if (!scaler->scaler)
            scaler->scaler = LMFFImage::imageWithFrame(nullptr, false);
        if (!scaler->scaler || !scaler->scaler->convertFrame(source, frame))
            return {};
    }
    return Platform::CIImage::fromRGBA(frame->data[0], width, height, frame->linesize[0], true);
}

// Works on one copy of the settings, so the tests see values from the same moment. The subtitle
// image is asked for separately because it lives in the shared cache, not in the settings.
bool LMMovieImage::hasEffects() const
{
    const Settings s = settings();
    if (!subtitleImage().isNull())
        return true;
    if (!s.watermark.isNull() || !s.mediaSubtitleImage.isNull()
        || !s.subtitleCurrentString.isEmpty())
        return true;
    // Compared with exactly 0, so a rotation of 360 degrees counts as an effect too.
    if (s.rotate != 0 || s.hflip || s.vflip)
        return true;
    return !effectFilter(s).empty();
}

// Puts a new cache in place instead of emptying the old one, because snapshots taken earlier share
// that one and go on using it.
void LMMovieImage::clearSubtitleCache()
{
    auto fresh = std::make_shared<SubtitleCache>();
    std::lock_guard guard(m_mutex);
    m_subtitleCache = std::move(fresh);
}

// Hands out the pointer so that callers lock the cache's mutex after m_mutex has been released;
// the two are not held together here.
std::shared_ptr<LMMovieImage::SubtitleCache> LMMovieImage::subtitleCache() const
{
    std::lock_guard guard(m_mutex);
    return m_subtitleCache;
}

// Conversions through this object must hold the buffer lock, as its scaling context is shared with
// snapshots and has no lock of its own.
std::shared_ptr<LMFFImage> LMMovieImage::cached_colorspace_image() const
{
    return m_cached_colorspace_image;
}

std::shared_ptr<LMFFImage> LMMovieImage::referenced_image() const
{
    std::lock_guard guard(m_mutex);
    return m_referenced.image;
}

// The returned pointer counts as a holder while it lives: cache_data_image_from_referenced takes
// an outstanding one for a snapshot and allocates a new buffer.
std::shared_ptr<LMFFImage> LMMovieImage::avframe_image() const
{
    std::lock_guard guard(m_mutex);
    return m_avframe_image;
}

Platform::CIImage LMMovieImage::ci_frame_image() const
{
    std::lock_guard guard(m_mutex);
    return m_ci_frame_image;
}

// currentCIImage falls back on this image, so it stays out of sight there while a pixel buffer
// yields a picture.
void LMMovieImage::setCi_frame_image(const Platform::CIImage &image)
{
    std::lock_guard guard(m_mutex);
    m_ci_frame_image = image;
}

Platform::CIImage LMMovieImage::subtitleImage() const
{
    const std::shared_ptr<SubtitleCache> cache = subtitleCache();
    std::lock_guard guard(cache->mutex);
    return cache->image;
}

// Writes into the cache that snapshots share, so they see the new image too, until
// clearSubtitleCache parts them.
void LMMovieImage::setSubtitleImage(const Platform::CIImage &image)
{
    const std::shared_ptr<SubtitleCache> cache = subtitleCache();
    std::lock_guard guard(cache->mutex);
    cache->image = image;
}

QString LMMovieImage::subtitleImageString() const
{
    const std::shared_ptr<SubtitleCache> cache = subtitleCache();
    std::lock_guard guard(cache->mutex);
    return cache->text;
}

// Stored apart from the image: a new text does not drop the image made for the former one.
void LMMovieImage::setSubtitleImageString(const QString &text)
{
    const std::shared_ptr<SubtitleCache> cache = subtitleCache();
    std::lock_guard guard(cache->mutex);
    cache->text = text;
}

// clang-format off
float LMMovieImage::sharpness_scale_factor() const { return get(&Settings::sharpness_scale_factor); }
void LMMovieImage::setSharpness_scale_factor(float f) { set(&Settings::sharpness_scale_factor, f); }
// Each of these accessors reads or writes a single field. Code that needs several values from the
// same moment should take one copy through settings(), as hasEffects does.
QSizeF LMMovieImage::originSize() const { return get(&Settings::originSize); }
void LMMovieImage::setOriginSize(const QSizeF &size) { set(&Settings::originSize, size); }
QSizeF LMMovieImage::displaySize() const { return get(&Settings::displaySize); }
void LMMovieImage::setDisplaySize(const QSizeF &size) { set(&Settings::displaySize, size); }
QRectF LMMovieImage::cropRect() const { return get(&Settings::cropRect); }
void LMMovieImage::setCropRect(const QRectF &rect) { set(&Settings::cropRect, rect); }
QSizeF LMMovieImage::outputSize() const { return get(&Settings::outputSize); }
void LMMovieImage::setOutputSize(const QSizeF &size) { set(&Settings::outputSize, size); }
int32_t LMMovieImage::zoomType() const { return get(&Settings::zoomType); }
void LMMovieImage::setZoomType(int32_t zoomType) { set(&Settings::zoomType, zoomType); }
// Not sufficient alone for the direct path: plainOutputImage also needs a kept frame that passes
// uneditedFrame, and an output size that does not round to 0.
bool LMMovieImage::scalesStraightToOutput() const { return get(&Settings::scalesStraight); }
void LMMovieImage::setScalesStraightToOutput(bool straight)
{
    set(&Settings::scalesStraight, straight);
}
bool LMMovieImage::hflip() const { return get(&Settings::hflip); }
void LMMovieImage::setHflip(bool hflip) { set(&Settings::hflip, hflip); }
bool LMMovieImage::vflip() const { return get(&Settings::vflip); }
void LMMovieImage::setVflip(bool vflip) { set(&Settings::vflip, vflip); }
float LMMovieImage::rotate() const { return get(&Settings::rotate); }
void LMMovieImage::setRotate(float degrees) { set(&Settings::rotate, degrees); }
float LMMovieImage::saturation() const { return get(&Settings::saturation); }
void LMMovieImage::setSaturation(float value) { set(&Settings::saturation, value); }
float LMMovieImage::brightness() const { return get(&Settings::brightness); }
void LMMovieImage::setBrightness(float value) { set(&Settings::brightness, value); }
float LMMovieImage::contrast() const { return get(&Settings::contrast); }
void LMMovieImage::setContrast(float value) { set(&Settings::contrast, value); }
float LMMovieImage::hue() const { return get(&Settings::hue); }
void LMMovieImage::setHue(float value) { set(&Settings::hue, value); }
float LMMovieImage::sharpness() const { return get(&Settings::sharpness); }
void LMMovieImage::setSharpness(float value) { set(&Settings::sharpness, value); }
QString LMMovieImage::effectName() const { return get(&Settings::effectName); }
void LMMovieImage::setEffectName(const QString &name) { set(&Settings::effectName, name); }
// A null image means no watermark, which is how hasEffects reads it.
Platform::CIImage LMMovieImage::watermark() const { return get(&Settings::watermark); }
void LMMovieImage::setWatermark(const Platform::CIImage &image) { set(&Settings::watermark, image); }
std::optional<QFont> LMMovieImage::subtitleFont() const { return get(&Settings::subtitleFont); }
void LMMovieImage::setSubtitleFont(const std::optional<QFont> &font) { set(&Settings::subtitleFont, font); }
QColor LMMovieImage::subtitleColor() const { return get(&Settings::subtitleColor); }
void LMMovieImage::setSubtitleColor(const QColor &color) { set(&Settings::subtitleColor, color); }
QColor LMMovieImage::subtitleBackgroundColor() const { return get(&Settings::subtitleBackgroundColor); }
void LMMovieImage::setSubtitleBackgroundColor(const QColor &color) { set(&Settings::subtitleBackgroundColor, color); }
double LMMovieImage::subtitleBackgroundRadius() const { return get(&Settings::subtitleBackgroundRadius); }
void LMMovieImage::setSubtitleBackgroundRadius(double radius) { set(&Settings::subtitleBackgroundRadius, radius); }
std::optional<LMMovieImage::Shadow> LMMovieImage::subtitleShadow() const { return get(&Settings::subtitleShadow); }
void LMMovieImage::setSubtitleShadow(const std::optional<Shadow> &shadow) { set(&Settings::subtitleShadow, shadow); }
float LMMovieImage::subtitlePosition() const { return get(&Settings::subtitlePosition); }
void LMMovieImage::setSubtitlePosition(float position) { set(&Settings::subtitlePosition, position); }
// Part of the settings and so copied for each snapshot, unlike subtitleImageString, which sits in
// the shared cache. An empty string counts as no subtitle in hasEffects.
QString LMMovieImage::subtitleCurrentString() const { return get(&Settings::subtitleCurrentString); }
void LMMovieImage::setSubtitleCurrentString(const QString &text) { set(&Settings::subtitleCurrentString, text); }
// Held in the settings as well: setting it on one frame leaves existing snapshots unchanged,
// whereas setSubtitleImage reaches those that share the cache.
Platform::CIImage LMMovieImage::mediaSubtitleImage() const { return get(&Settings::mediaSubtitleImage); }
void LMMovieImage::setMediaSubtitleImage(const Platform::CIImage &image) { set(&Settings::mediaSubtitleImage, image); }
// clang-format on
