#include "slideshow/SlideshowRenderer.h"

std::shared_ptr<SlideshowRenderer> SlideshowRenderer::initOffScreenWithSize(
    const QSizeF &size, std::shared_ptr<const Platform::QCComposition> composition)
{
    return offscreen<SlideshowRenderer>(size, std::move(composition));
}

Platform::CIImage SlideshowRenderer::snapshotCIImageAtTime(double time)
{
    setValueForInputKey(time, QStringLiteral("Time"));
    renderAtTime(0);
    const Platform::CIImage frame = snapshotCIImage();
    return bBeSharpen() || frame.isNull() ? sharpenImageOn(frame) : frame;
}

void SlideshowRenderer::clear()
{
    for (const char *key : { "Time", "BackgroundImage", "Images" })
        setValueForInputKey(QVariant(), QLatin1String(key));
}
