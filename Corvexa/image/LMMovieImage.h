#pragma once

#include "image/LMZoomType.h"
#include "image/PlayableFrame.h"

#include <graphics/CIFilter.h>
#include <graphics/CIImage.h>
#include <threads/Guarded.h>

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class LMFFImage;
class QTransform;
struct AVFrame;

// One video frame with every edit a clip can carry: crop, fit into the output (zoom type),
// flips and rotation, colour controls, an effect preset, a watermark and subtitles.
//
// A movie keeps one cached LMMovieImage carrying the clip's settings; its decode queue
// converts each decoded picture into the cached RGBA buffer and hands out snapshots
// (getReferencedMovieImage) that share that buffer. The pipeline (applyEffectOnImage)
// folds crop, centring, display aspect, flips, rotation and the zoom into one affine map,
// drawn once into the output size; then the colour filters and preset, then the black
// background, the watermark and the subtitle.
//
// Coordinates are y-up pixels, origin at the lower-left corner. Source coordinates cover
// the source picture (0, 0, width, height), output coordinates (0, 0, outputSize).
//
// Threads: the cached frame is written on the decode queue and read from the main thread
// and the conversion thread. Every property is read and written whole. The settings are one
// Guarded value; the frame's picture fields (own buffer, shared picture, kept frame, CIImage
// and subtitle cache) change together under the frame's own mutex. A frame loads another's
// picture and settings as one step: with the other's mutex held, so the pair is from one
// moment, and stores them with its own held; the settings' lock is only ever taken after
// the mutex, never before it. The pixels of a buffer are guarded by a lock that travels with the
// buffer to its snapshots: a decode converts into the buffer while holding it, and a snapshot
// copies the pixels out (currentCIImage, cache_data_image_from_referenced) while holding it, so no
// reader ever sees half a picture. A snapshot still shows the newer picture once the decoder has
// rewritten the shared buffer, unless cache_data_image_from_referenced gave it pixels of its own.
class LMMovieImage : public PlayableFrame
{
public:
    // A text shadow: colour, offset (y-up, pixels) and blur radius (pixels).
    struct Shadow
    {
        QColor color = QColor(0, 0, 0, 85);
        QPointF offset;
        double blurRadius = 0;

        friend bool operator==(const Shadow &, const Shadow &) = default;
    };

    // The subtitle as laid out: trimmed text, centred, with its look.
    struct SubtitleText
    {
        QString text;
        QColor color;
        QFont font;
        std::optional<Shadow> shadow;
    };

    using FilterList = std::vector<std::shared_ptr<Platform::CIFilter>>;

    LMMovieImage();
    ~LMMovieImage() override;
    LMMovieImage(const LMMovieImage &) = delete;
    LMMovieImage &operator=(const LMMovieImage &) = delete;

    // Stored pixel format of the buffer: 28, RGBA.
    static int32_t default_cache_pixel_format();

    // PlayableFrame
    QSizeF originSize() const override;
    QSizeF displaySize() const override;
    QSizeF outputSize() const override;
    Platform::CIImage currentCIImage() override;
    Platform::CIImage currentEffectImage() override;
    // A new LMMovieImage loaded from this one (loadReferencedMovieImage).
    std::shared_ptr<PlayableFrame> getReferencedMovieImage() override;
    // The same snapshot, typed.
    std::shared_ptr<LMMovieImage> referencedMovieImage();

    // Takes the other frame's picture (shared, with its lock), all its settings and its
    // subtitle cache (shared, so a text one of them rendered is not rendered again); the own
    // buffer is kept.
    void loadReferencedMovieImage(const LMMovieImage &other);

    // Keeps a buffer of that stored format; allocates one of width x height when there is
    // none and both are above 0.
    void alloc_cached_frame_image_buffer(int32_t width, int32_t height, int32_t format);
    // Gives the frame a new private RGBA buffer converted from the picture (thumbnails).
    void cache_frame_image_to_new_rgb_data(const std::shared_ptr<LMFFImage> &image);
    // Replaces the shared picture with a private copy of its pixels.
    void cache_data_image_from_referenced();
    // Converts a decoded picture into the own buffer (scaled to it, RGBA), reusing the
    // buffer while the size stays. A picture without pixels or size changes nothing.
    // The caller keeps the picture; it is only read during the call.
    void cache_frame_image_from_ffimage(const std::shared_ptr<LMFFImage> &image);
    // For export: keeps a reference to the decoded picture (no pixels copied) and converts
    // nothing, so the decode queue only decodes; snapshots take the reference along. A kept
    // picture is converted into the buffer only when its pixels are read (currentCIImage,
    // cache_data_image_from_referenced); until then originFFImage shows the one before. A
    // snapshot given pixels of its own by cache_data_image_from_referenced may be edited on
    // another thread while the movie decodes on: the decoder does not write a picture again
    // while it is referenced.
    void cache_frame_image_for_export(const std::shared_ptr<LMFFImage> &image);
    // The kept decoded picture (its own reference) while the edits still only stretch it
    // over the output, so that writing it scaled gives the pipeline's picture (to within
    // half an output pixel at the edges); null otherwise.
    std::shared_ptr<LMFFImage> uneditedFrame() const;

    // The own buffer when present, else the shared one.
    std::shared_ptr<LMFFImage> originFFImage() const;

    Platform::CIImage applyEffectOnImage(const Platform::CIImage &source);
    bool hasEffects() const;

    // The rectangle a picture of that rectangle is placed at by the zoom type; the zero
    // rectangle for zoom types outside 1..6.
    static QRectF imageRect(const QRectF &rect, int32_t zoomType, const QRectF &inRect);
    // The image centred, then scaled and moved into imageRect (one resampling).
    static Platform::CIImage image(
        const Platform::CIImage &image, int32_t zoomType, const QRectF &inRect);
    // The map that centres a picture of that extent, scales it into imageRect and moves it
    // there; false when the picture collapses (a scale of 0 or not finite).
    static bool zoomPlacement(
        const QRectF &extent, int32_t zoomType, const QRectF &inRect, QTransform &out);
    // The geometric edits of a frame, drawn as one map.
    struct Geometry
    {
        QRectF cropRect;
        QSizeF proportions { 1, 1 }; // display scale of the stored picture, x and y
        bool hflip = false;
        bool vflip = false;
        float rotate = 0; // degrees, counter-clockwise
        int32_t zoomType = LMZoomType::AspectFitDefault;
        QSizeF outputSize;
    };
    // Centres the crop on the origin, takes the display proportions, mirrors and rotates,
    // then places the result with zoomPlacement: the map for a picture whose extent after
    // cropping is `cropped`. False when the picture collapses.
    static bool geometryMap(const Geometry &g, const QRectF &cropped, QTransform &out);
    // An image with nothing in it and no extent: what a collapsed picture becomes.
    static Platform::CIImage collapsedImage();
    // Appends the named filter with those number inputs; a filter that does not exist is
    // logged and left out.
    static void addFilter(FilterList &filters, const char *name,
        std::initializer_list<std::pair<const char *, float>> inputs);
    // A rendered subtitle centred across the output, its lower edge raised by position
    // (a fraction of the output height).
    static Platform::CIImage placedSubtitle(
        const Platform::CIImage &rendered, const QSizeF &outputSize, float position);
    // The filters of the colour settings, only for values away from neutral.
    FilterList colorFilter() const;
    // colorFilter, then a fresh copy of the named preset.
    FilterList effectFilter() const;
    // Each filter in turn on the previous result.
    static Platform::CIImage image(const Platform::CIImage &image, const FilterList &filters);
    static Platform::CIImage translateImage(const Platform::CIImage &image, double dx, double dy);
    static Platform::CIImage scaleImage(const Platform::CIImage &image, double sx, double sy);
    // Aspect fit (scaleRect:in:) and fit to width (scaleRect:panscan:), smallest divisor 0.001.
    static QRectF scaleRectIn(const QRectF &a, const QRectF &b);
    static QRectF scaleRectPanscan(const QRectF &a, const QRectF &b);

    // Gives this frame a new, empty subtitle cache; snapshots made before keep the old one.
    void clearSubtitleCache();
    // The rendered subtitle of subtitleCurrentString placed in output coordinates, made
    // once per text for this frame and its snapshots; null without text.
    Platform::CIImage currentSubtitleImage();
    SubtitleText subtitleAttributedText() const;
    // Renders the text as a picture at (0, 0), as wide as the text and as high as the whole
    // lines that fit into the output above the subtitle position; the last line shown is
    // truncated with an ellipsis when text is left over. Null when no line fits. A text
    // without a shadow of its own gets a dark outline, so that it reads on a light picture.
    virtual Platform::CIImage subtitleImageWithAttributedString(const SubtitleText &text);
    // What a subtitle is drawn in when its clip sets no colour or font: white 12-point text
    // of the default family (outlined, as every text without a shadow).
    static QColor defaultSubtitleColor();
    static QFont defaultSubtitleFont();

    // Properties. Object-valued ones are shared; a null QString, an invalid QColor, an
    // unset optional and a null CIImage mean "none".
    std::shared_ptr<LMFFImage> cached_colorspace_image() const;
    std::shared_ptr<LMFFImage> referenced_image() const;
    std::shared_ptr<LMFFImage> avframe_image() const;
    Platform::CIImage ci_frame_image() const;
    void setCi_frame_image(const Platform::CIImage &image);
    Platform::CIImage subtitleImage() const;
    void setSubtitleImage(const Platform::CIImage &image);
    QString subtitleImageString() const;
    void setSubtitleImageString(const QString &text);
    float sharpness_scale_factor() const;
    void setSharpness_scale_factor(float factor);
    void setOriginSize(const QSizeF &size);
    void setDisplaySize(const QSizeF &size);
    QRectF cropRect() const; // source pixels
    void setCropRect(const QRectF &rect);
    void setOutputSize(const QSizeF &size);
    int32_t zoomType() const;
    void setZoomType(int32_t zoomType);
    // A kept picture that the edits only stretch is scaled straight from the decoded frame
    // to the output (as a title writes it) instead of through the edits' pipeline, which
    // rounds edges otherwise by a few levels. Off by default.
    bool scalesStraightToOutput() const;
    void setScalesStraightToOutput(bool straight);
    bool hflip() const;
    void setHflip(bool hflip);
    bool vflip() const;
    void setVflip(bool vflip);
    float rotate() const; // degrees, counter-clockwise
    void setRotate(float degrees);
    float saturation() const; // 0.5 neutral
    void setSaturation(float value);
    float brightness() const; // 0.5 neutral
    void setBrightness(float value);
    float contrast() const; // 0.25 neutral
    void setContrast(float value);
    float hue() const; // 0.5 neutral
    void setHue(float value);
    float sharpness() const; // 0.5 neutral
    void setSharpness(float value);
    QString effectName() const;
    void setEffectName(const QString &name);
    // Laid over every output frame as it is: made at output size by its owner.
    Platform::CIImage watermark() const;
    void setWatermark(const Platform::CIImage &image);
    std::optional<QFont> subtitleFont() const;
    void setSubtitleFont(const std::optional<QFont> &font);
    QColor subtitleColor() const;
    void setSubtitleColor(const QColor &color);
    QColor subtitleBackgroundColor() const;
    void setSubtitleBackgroundColor(const QColor &color);
    double subtitleBackgroundRadius() const;
    void setSubtitleBackgroundRadius(double radius);
    std::optional<Shadow> subtitleShadow() const;
    void setSubtitleShadow(const std::optional<Shadow> &shadow);
    // Height of the subtitle's lower edge above the output bottom, a fraction of its height.
    float subtitlePosition() const;
    void setSubtitlePosition(float position);
    QString subtitleCurrentString() const;
    void setSubtitleCurrentString(const QString &text);
    // A subtitle picture of the media, in source coordinates.
    Platform::CIImage mediaSubtitleImage() const;
    void setMediaSubtitleImage(const Platform::CIImage &image);

private:
    // The settings the pipeline reads, copied whole for each frame.
    struct Settings
    {
        float sharpness_scale_factor = 2.0f;
        QSizeF originSize;
        QSizeF displaySize;
        QRectF cropRect;
        QSizeF outputSize;
        int32_t zoomType = LMZoomType::AspectFitDefault;
        bool scalesStraight = false;
        bool hflip = false;
        bool vflip = false;
        float rotate = 0;
        float saturation = 0.5f;
        float brightness = 0.5f;
        float contrast = 0.25f;
        float hue = 0.5f;
        float sharpness = 0.5f;
        QString effectName;
        Platform::CIImage watermark;
        std::optional<QFont> subtitleFont;
        QColor subtitleColor;
        QColor subtitleBackgroundColor;
        double subtitleBackgroundRadius = 0;
        std::optional<Shadow> subtitleShadow;
        float subtitlePosition = 0;
        QString subtitleCurrentString;
        Platform::CIImage mediaSubtitleImage;
    };
    // A picture buffer with the lock of its pixels and the converter that writes it.
    struct Picture
    {
        std::shared_ptr<LMFFImage> image;
        std::shared_ptr<std::mutex> lock;
        std::shared_ptr<LMFFImage> converter;
    };

    template <class T> T get(T Settings::*member) const
    {
        return m_settings.read([member](const Settings &s) { return s.*member; });
    }
    template <class T> void set(T Settings::*member, const T &value)
    {
        m_settings.modify([member, &value](Settings &s) { s.*member = value; });
    }
    Settings settings() const;
    Picture originPicture() const;
    static FilterList colorFilter(const Settings &s);
    static FilterList effectFilter(const Settings &s);
    Platform::CIImage subtitleFor(const Settings &s);
    // Steps 4 to 8 as one map for a picture of sourceExtent cropped to cropped; false when
    // the picture collapses.
    static bool pictureMap(
        const Settings &s, const QRectF &sourceExtent, const QRectF &cropped, QTransform &out);
    bool isPlainStretch(const AVFrame *frame) const;
    // Converts a kept decoded picture into the buffer it stands for.
    void convertKeptFrame();

    Platform::Guarded<Settings> m_settings;
    mutable std::mutex m_mutex; // the picture fields below
    // Used under m_bufferLock only: conversions into the own buffer.
    const std::shared_ptr<LMFFImage> m_cached_colorspace_image;
    // Guards the pixels of the own buffer; snapshots share it with the buffer.
    const std::shared_ptr<std::mutex> m_bufferLock;
    std::shared_ptr<LMFFImage> m_avframe_image;
    Picture m_referenced;
    std::shared_ptr<LMFFImage> m_keptFrame; // decoded, not yet converted
    Platform::CIImage m_ci_frame_image;
    // The rendered subtitle and the text it was rendered for, shared by a frame and the
    // snapshots loaded from it, so that one render of a text serves every later snapshot;
    // clearSubtitleCache gives the frame a new, empty one. Its mutex is held while a text is
    // rendered and never taken while m_mutex is held.
    struct SubtitleCache
    {
        std::mutex mutex;
        QString text;
        Platform::CIImage image;
    };
    std::shared_ptr<SubtitleCache> subtitleCache() const;
    std::shared_ptr<SubtitleCache> m_subtitleCache; // never null

    // The scaler that writes a kept picture straight at the output size, shared by a frame
    // and its snapshots as the subtitle cache is (one scaling context for a movie's frames).
    struct OutputScaler
    {
        std::mutex mutex;
        std::shared_ptr<LMFFImage> scaler;
    };
    // The kept picture scaled once from the decoder's frame to the output, when it scales
    // straight and the edits only stretch it there; null otherwise. A small output (a menu button's
    // excerpt) then never converts or copies the whole picture.
    Platform::CIImage plainOutputImage();
    std::shared_ptr<OutputScaler> m_outputScaler; // never null
};
