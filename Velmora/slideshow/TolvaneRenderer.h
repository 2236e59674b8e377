#pragma once

#include <composition/QCRenderer.h>
#include <graphics/CIFilter.h>
#include <graphics/CIImage.h>

#include <QSizeF>

#include <atomic>
#include <memory>

// An offscreen renderer of a slideshow template's composition with the luminance sharpening
// of slideshow frames built in (sharpness 0.4). Made by the template library for the theme
// chooser's previews and the frame engine's index composition, and the base of the frame
// engine's SlideshowRenderer.
//
// Threads: one thread at a time, like every renderer.
class TolvaneRenderer : public Platform::QCRenderer
{
public:
    // pixels: whole positive sides (see initOffScreenWithSize).
    TolvaneRenderer(std::shared_ptr<const Platform::QCComposition> composition, QSize pixels);
    ~TolvaneRenderer() override;

    // A renderer of the composition at size truncated to whole pixels; null, with
    // "Invilidate Size" logged, for a zero side, and null without a composition. Every
    // renderer draws in the one colour space the program uses, so none is asked for.
    static std::shared_ptr<TolvaneRenderer> initOffScreenWithSize(
        const QSizeF &size, std::shared_ptr<const Platform::QCComposition> composition);

    // The image through the sharpening filter at dSharpeness; null (logged) for a null image.
    Platform::CIImage sharpenImageOn(const Platform::CIImage &image) const;

    bool bBeSharpen() const { return m_beSharpen; }
    void setBBeSharpen(bool sharpen) { m_beSharpen = sharpen; }
    double dSharpeness() const { return m_sharpeness; }
    void setDSharpeness(double sharpeness) { m_sharpeness = sharpeness; }
    const std::shared_ptr<Platform::CIFilter> &oSharpenFilter() const { return m_sharpenFilter; }

protected:
    template <class Renderer>
    static std::shared_ptr<Renderer> offscreen(
        const QSizeF &size, std::shared_ptr<const Platform::QCComposition> composition)
    {
        const auto pixels = offscreenPixelSize(size);
        if (!pixels || !composition)
            return nullptr;
        return std::make_shared<Renderer>(std::move(composition), *pixels);
    }

private:
    std::atomic<bool> m_beSharpen { true };
    std::atomic<double> m_sharpeness { 0.4 };
    const std::shared_ptr<Platform::CIFilter> m_sharpenFilter;
};
