#include "slideshow/SlideshowRenderer.h"

#include <graphics/ImageKernels.h>

std::shared_ptr<SlideshowRenderer> SlideshowRenderer::initOffScreenWithSize(
    const QSizeF &size, std::shared_ptr<const Platform::QCComposition> composition)
{
    return offscreen<SlideshowRenderer>(size, std::move(composition));
}

Platform::CIImage SlideshowRenderer::snapshotCIImageAtTime(double time)
{
    // A frame is a few milliseconds of one core: split over the shared pool it took twice
    // the processor time, and on a busy machine it waited for pool threads that were not
    // running, which made the slowest frames. Its callers draw frames one after another
    // beside other work of their own (the converter's picture threads, other titles).
    const Platform::ImageKernels::SerialScope serial;
    setValueForInputKey(time, QStringLiteral("Time"));
    renderAtTime(0);
    const Platform::CIImage frame = snapshotCIImage();
    if (frame.isNull())
        return sharpenImageOn(frame); // logs it
    const bool sharpen = bBeSharpen();
    const double sharpness = dSharpeness();
    if (sharpen == m_lastSharpened && (!sharpen || sharpness == m_lastSharpness)
        && Platform::ImageKernels::samePicture(frame, m_lastDrawn, false))
        return m_lastFrame;
    m_lastDrawn = frame;
    m_lastSharpened = sharpen;
    m_lastSharpness = sharpness;
    m_lastFrame = sharpen ? sharpenImageOn(frame) : frame;
    return m_lastFrame;
}

void SlideshowRenderer::clear()
{
    for (const char *key : { "Time", "BackgroundImage", "Images" })
        setValueForInputKey(QVariant(), QLatin1String(key));
    m_lastDrawn = {};
    m_lastFrame = {};
}
