#pragma once

#include "LMMovieImage.h"

#include <Object.h>

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace Platform {
class KeyValueTable;
}

// A movie: the timeline of medias a clip plays. For now it holds the clip's single frame
// object, cached_movie_image, and the edit settings passed through to it
// (LMFFMovieEffect.cpp); the decode queue, medias and audio clock join this class with the
// timeline.
//
// The edit settings are reachable by key-value name ("cropRectString",
// "outputVideoSizeString", "zoomType", "hflip", ...), as the clip's saved edit dictionary
// reads and writes them. Without a frame object every getter answers zero, false, an empty
// value or a zero rectangle, and every setter does nothing. A changed setting shows on the
// next frame decoded; the frame object locks its own state.
class LMFFMovie : public Platform::Object
{
public:
    LMFFMovie();
    ~LMFFMovie() override;

    const Platform::KeyValueTable &keyValueTable() const override;

    // The frame object every decoded picture of the movie goes into; made with the movie.
    std::shared_ptr<LMMovieImage> cached_movie_image() const { return m_cached_movie_image; }
    void setCached_movie_image(std::shared_ptr<LMMovieImage> image)
    {
        m_cached_movie_image = std::move(image);
    }

    // Edit settings (LMFFMovieEffect.cpp).
    std::shared_ptr<LMMovieImage> getvVideoEffectStream() const;
    QRectF cropRect() const; // source pixels
    void setCropRect(const QRectF &rect);
    // "{{x, y}, {width, height}}"; text that does not parse sets the zero rectangle.
    QString cropRectString() const;
    void setCropRectString(const QString &text);
    QSizeF outputVideoSize() const; // pixels
    void setOutputVideoSize(const QSizeF &size);
    // "{width, height}".
    QString outputVideoSizeString() const;
    void setOutputVideoSizeString(const QString &text);
    QSizeF displaySize() const;
    void setDisplaySize(const QSizeF &size);
    int32_t zoomType() const;
    void setZoomType(int32_t zoomType);
    bool hflip() const;
    void setHflip(bool hflip);
    bool vflip() const;
    void setVflip(bool vflip);
    float rotate() const; // degrees
    void setRotate(float degrees);
    float saturation() const;
    void setSaturation(float value);
    float brightness() const;
    void setBrightness(float value);
    float contrast() const;
    void setContrast(float value);
    float hue() const;
    void setHue(float value);
    float sharpness() const;
    void setSharpness(float value);
    QString effectName() const;
    void setEffectName(const QString &name);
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
    std::optional<LMMovieImage::Shadow> subtitleShadow() const;
    void setSubtitleShadow(const std::optional<LMMovieImage::Shadow> &shadow);
    float subtitlePosition() const;
    void setSubtitlePosition(float position);
    // Drops the rendered subtitle, so the next frame renders it for the new look or size.
    void updateSubtitle();

private:
    // Adds the edit settings' keys to the movie's key-value table.
    static void addEffectKeys(Platform::KeyValueTable &table);

    std::shared_ptr<LMMovieImage> m_cached_movie_image;
};
