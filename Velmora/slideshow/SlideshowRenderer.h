#pragma once

#include "slideshow/TolvaneRenderer.h"

// The frame engine's renderer of a template's main composition: its inputs are "Time"
// (template seconds), "Images" (set directly by the engine) and "BackgroundImage", and a
// frame is always drawn at renderer time 0, animated only by "Time".
class SlideshowRenderer : public TolvaneRenderer
{
public:
    using TolvaneRenderer::TolvaneRenderer;

    static std::shared_ptr<SlideshowRenderer> initOffScreenWithSize(
        const QSizeF &size, std::shared_ptr<const Platform::QCComposition> composition);

    // The frame at template time (seconds), sharpened when bBeSharpen; null (logged) when
    // no frame comes out. Drawn on the calling thread alone (an ImageKernels::SerialScope).
    // A frame the renderer did not draw again (a photo held) is the frame before, sharpened
    // once, so what is made of it later can be kept too. One thread at a time (the
    // controller's lock).
    Platform::CIImage snapshotCIImageAtTime(double time);
    // Drops the inputs "Time", "BackgroundImage" and "Images".
    void clear();

private:
    // The last frame as drawn, and what was made of it with which sharpening.
    Platform::CIImage m_lastDrawn;
    Platform::CIImage m_lastFrame;
    bool m_lastSharpened = false;
    double m_lastSharpness = 0;
};
