#pragma once

#include "core/LMFFTypes.h"
#include "image/LMMovieImage.h"

#include <graphics/CIFilter.h>
#include <graphics/CIImage.h>

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct AVFrame;
class LMDataImage;
class LMFFImage;

// An older renderer of clip edits that owns its picture: each decoded frame is scaled into
// its own data image (RGBA unless its format is changed), optionally mirrored into a buffer
// the caller supplied, and rendered with the same crop, fit, flip, rotation and overlay
// steps as LMMovieImage. Where it differs: the display proportions come from aspectType,
// every output size is the integer size of outputDataFormat, the colour filters are always
// present, no effect preset is applied, and text subtitles default to an 80-point white
// system font without a background.
//
// Coordinates are y-up pixels as in LMMovieImage. No locks: one thread at a time.
class LMFFEffectVideoStream
{
public:
    using FilterList = LMMovieImage::FilterList;
    using Shadow = LMMovieImage::Shadow;
    using SubtitleText = LMMovieImage::SubtitleText;
    // Answers a buffer of at least that many bytes to receive the picture, or null for none.
    // The buffer is shared with the caller, who reads the picture from it.
    using DataProvider = std::function<std::shared_ptr<QByteArray>(int64_t bytes)>;

    LMFFEffectVideoStream();
    ~LMFFEffectVideoStream();
    LMFFEffectVideoStream(const LMFFEffectVideoStream &) = delete;
    LMFFEffectVideoStream &operator=(const LMFFEffectVideoStream &) = delete;

    // The data image's format and outputSize truncated to integers.
    LMFFVideoFormat outputDataFormat() const;

    // Scales the frame into the data image at frameDisplaySize (the frame's own size when a
    // rounded side is below 1), rows of 4 × (width rounded up to 8) bytes, and copies the
    // bytes into the provider's buffer. Does nothing for a null frame, a frame without
    // pixels or a format the scaler cannot read. The frame is only read during the call.
    void writeFrame(const AVFrame *frame);
    void writeFrame(const AVFrame *frame, const DataProvider &dataProvider);

    // The data image, or with a buffer set a copy of it over the buffer's bytes.
    std::shared_ptr<LMDataImage> originImage() const;
    // The edited picture, extent (0, 0) to outputDataFormat's size; null without a picture.
    Platform::CIImage currentEffectImage();

    static Platform::CIImage image(
        const Platform::CIImage &image, int32_t zoomType, const QRectF &inRect);
    static Platform::CIImage image(const Platform::CIImage &image, const FilterList &filters);
    static Platform::CIImage translateImage(const Platform::CIImage &image, double dx, double dy);
    static Platform::CIImage scaleImage(const Platform::CIImage &image, double sx, double sy);
    static QRectF scaleRectIn(const QRectF &a, const QRectF &b);
    static QRectF scaleRectPanscan(const QRectF &a, const QRectF &b);
    // (x × sx, y × sy, width × sx, height × sy).
    static QRectF scaleRect(const QRectF &rect, float sx, float sy);

    // Colour controls and hue always, sharpening only away from neutral.
    FilterList colorFilter() const;
    // The same as colorFilter: effectName is kept but not applied.
    FilterList effectFilter() const;

    // The named compositing filter of the image over the background; null when the filter
    // is unknown or refuses them.
    static Platform::CIImage composition(const QString &filterName, const Platform::CIImage &image,
        const Platform::CIImage &background);
    static Platform::CIImage sourceOverImage(
        const Platform::CIImage &image, const Platform::CIImage &background);
    static Platform::CIImage sourceInImage(
        const Platform::CIImage &image, const Platform::CIImage &background);

    SubtitleText subtitleAttributedText() const;
    // The rendered subtitleCurrentString placed in output coordinates, made once per text;
    // null whenever there is no text.
    Platform::CIImage currentSubtitleImage();
    // The text alone (no background) as a picture at (0, 0), at most as high as the output
    // above the subtitle position; null when that is under one pixel.
    Platform::CIImage subtitleImageWithAttributedString(const SubtitleText &text);
    // Forgets the rendered subtitle and its text.
    void updateSubtitle();

    // Properties.
    std::shared_ptr<LMDataImage> data_image() const { return m_data_image; }
    void setData_image(const std::shared_ptr<LMDataImage> &image);
    std::shared_ptr<QByteArray> dataBuffer() const { return m_dataBuffer; }
    void setDataBuffer(const std::shared_ptr<QByteArray> &buffer) { m_dataBuffer = buffer; }
    // 1 = 4:3, 2 = 16:9, anything else = no correction.
    int64_t aspectType() const { return m_aspectType; }
    void setAspectType(int64_t type) { m_aspectType = type; }
    QRectF cropRect() const { return m_cropRect; } // source pixels
    void setCropRect(const QRectF &rect) { m_cropRect = rect; }
    QSizeF outputSize() const { return m_outputSize; }
    void setOutputSize(const QSizeF &size) { m_outputSize = size; }
    QSizeF frameDisplaySize() const { return m_frameDisplaySize; } // pixels
    void setFrameDisplaySize(const QSizeF &size) { m_frameDisplaySize = size; }
    bool hflip() const { return m_hflip; }
    void setHflip(bool hflip) { m_hflip = hflip; }
    bool vflip() const { return m_vflip; }
    void setVflip(bool vflip) { m_vflip = vflip; }
    float rotate() const { return m_rotate; } // degrees, counter-clockwise
    void setRotate(float degrees) { m_rotate = degrees; }
    float saturation() const { return m_saturation; } // 0.5 neutral
    void setSaturation(float value) { m_saturation = value; }
    float brightness() const { return m_brightness; } // 0.5 neutral
    void setBrightness(float value) { m_brightness = value; }
    float contrast() const { return m_contrast; } // 0.25 neutral
    void setContrast(float value) { m_contrast = value; }
    float hue() const { return m_hue; } // 0.5 neutral
    void setHue(float value) { m_hue = value; }
    float sharpness() const { return m_sharpness; } // 0.5 neutral
    void setSharpness(float value) { m_sharpness = value; }
    QString effectName() const { return m_effectName; }
    void setEffectName(const QString &name) { m_effectName = name; }
    // Laid over every output frame as it is (made at output size by its owner).
    Platform::CIImage watermark() const { return m_watermark; }
    void setWatermark(const Platform::CIImage &image) { m_watermark = image; }
    int32_t zoomType() const { return m_zoomType; }
    void setZoomType(int32_t zoomType) { m_zoomType = zoomType; }
    // A subtitle picture of the media, in source coordinates.
    Platform::CIImage mediaSubtitleImage() const { return m_mediaSubtitleImage; }
    void setMediaSubtitleImage(const Platform::CIImage &image) { m_mediaSubtitleImage = image; }
    Platform::CIImage subtitleImage() const { return m_subtitleImage; }
    void setSubtitleImage(const Platform::CIImage &image) { m_subtitleImage = image; }
    // The system font of 80 points when none is set.
    QFont subtitleFont() const;
    void setSubtitleFont(const std::optional<QFont> &font) { m_subtitleFont = font; }
    // White when none (an invalid colour) is set.
    QColor subtitleColor() const;
    void setSubtitleColor(const QColor &color) { m_subtitleColor = color; }
    std::optional<Shadow> subtitleShadow() const { return m_subtitleShadow; }
    void setSubtitleShadow(const std::optional<Shadow> &shadow) { m_subtitleShadow = shadow; }
    // Height of the subtitle's lower edge above the output bottom, a fraction of its height.
    float subtitlePosition() const { return m_subtitlePosition; }
    void setSubtitlePosition(float position) { m_subtitlePosition = position; }
    QString subtitleImageString() const { return m_subtitleImageString; }
    void setSubtitleImageString(const QString &text) { m_subtitleImageString = text; }
    QString subtitleCurrentString() const { return m_subtitleCurrentString; }
    void setSubtitleCurrentString(const QString &text) { m_subtitleCurrentString = text; }

private:
    QSizeF integerOutputSize() const;

    std::shared_ptr<LMDataImage> m_data_image;
    std::shared_ptr<QByteArray> m_dataBuffer;
    int64_t m_aspectType = 0;
    QRectF m_cropRect;
    QSizeF m_outputSize { 0, 0 };
    QSizeF m_frameDisplaySize { 0, 0 };
    bool m_hflip = false;
    bool m_vflip = false;
    float m_rotate = 0;
    float m_saturation = 0.5f;
    float m_brightness = 0.5f;
    float m_contrast = 0.25f;
    float m_hue = 0.5f;
    float m_sharpness = 0.5f;
    QString m_effectName;
    Platform::CIImage m_watermark;
    int32_t m_zoomType = LMZoomType::AspectFit;
    Platform::CIImage m_mediaSubtitleImage;
    Platform::CIImage m_subtitleImage;
    std::optional<QFont> m_subtitleFont;
    QColor m_subtitleColor;
    std::optional<Shadow> m_subtitleShadow;
    float m_subtitlePosition = 0;
    QString m_subtitleImageString;
    QString m_subtitleCurrentString;

    // Holds the cached scaling context of writeFrame (a wrapper without a frame).
    std::shared_ptr<LMFFImage> m_scaler;
    // Lays out and draws subtitle text; only its output size and position are set.
    std::unique_ptr<LMMovieImage> m_textRenderer;
};
