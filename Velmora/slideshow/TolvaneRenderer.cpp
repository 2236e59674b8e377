/*
 * Adds luminance sharpening to a composition renderer. One filter is obtained at construction and
 * reused for each image, so sharpenImageOn sets its inputs on every call, and calls must not
 * overlap.
 */
#include "slideshow/TolvaneRenderer.h"

#include "AppExtention/VelmoraLog.h"

#include <composition/SharpenLuminance.h>

namespace {

const QString kImage = QStringLiteral("inputImage");

} // namespace

TolvaneRenderer::TolvaneRenderer(
    std::shared_ptr<const Platform::QCComposition> composition, QSize pixels)
    : QCRenderer(std::move(composition), pixels)
    , m_sharpenFilter(Platform::SharpenLuminance::filter())
{
}

TolvaneRenderer::~TolvaneRenderer() = default;

std::shared_ptr<TolvaneRenderer> TolvaneRenderer::initOffScreenWithSize(
    const QSizeF &size, std::shared_ptr<const Platform::QCComposition> composition)
{
    return offscreen<TolvaneRenderer>(size, std::move(composition));
}

Platform::CIImage TolvaneRenderer::sharpenImageOn(const Platform::CIImage &image) const
{
    if (image.isNull()) {
        qCWarning(lcVelmora) << "sharpenImageOn:Image is nil";
        return {};
    }
    m_sharpenFilter->setValue(kImage, QVariant::fromValue(image));
    // Read on each call, so a new sharpness applies from the next image.
    m_sharpenFilter->setValue(QStringLiteral("inputSharpness"), dSharpeness());
    // Must be taken before the input image is cleared below, while the filter still has something
    // to work on.
    Platform::CIImage sharpened = m_sharpenFilter->outputImage();
    // The filter keeps no frame between calls.
    m_sharpenFilter->setValue(kImage, QVariant());
    return sharpened;
}
