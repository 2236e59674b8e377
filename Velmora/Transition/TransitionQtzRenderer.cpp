/*
 * Feeds pictures and a progress value into a composition's named inputs and draws one transition
 * frame at a time. The overload with pictures limits the progress, sets the inputs, draws through
 * the other renderAtTime and clears the inputs again. pictureValue keeps converted pictures in
 * m_converted, so clearing the inputs after each frame does not force a new conversion.
 */
#include "Transition/TransitionQtzRenderer.h"

#include <graphics/CIImage.h>

#include <algorithm>
#include <cmath>

namespace {

const QString kImage1 = QStringLiteral("Image1");
const QString kImage2 = QStringLiteral("Image2");
const QString kBackground = QStringLiteral("BackgroundImage");

// A background, the two pictures of a transition, and one to spare.
constexpr size_t keptPictures = 4;

} // namespace

QVariant TransitionQtzRenderer::pictureValue(const QImage &image)
{
    if (image.isNull())
        return {};
    // Copies of a QImage that share their data have the same key, and a changed image gets a new
    // one, so no pixels need comparing.
    const qint64 key = image.cacheKey();
    for (auto it = m_converted.begin(); it != m_converted.end(); ++it) {
        if (it->key == key) {
            const Converted found = *it;
            // Moving a hit to the back keeps the least recently used picture in front. With A, B,
            // C, D held, using A gives B, C, D, A, and a new picture then pushes out B.
            m_converted.erase(it);
            m_converted.push_back(found);
            return QVariant::fromValue(found.image);
        }
    }
    if (m_converted.size() == keptPictures)
        m_converted.erase(m_converted.begin());
    m_converted.push_back({ key, Platform::CIImage::fromQImage(image) });
    return QVariant::fromValue(m_converted.back().image);
}

std::shared_ptr<TransitionQtzRenderer> TransitionQtzRenderer::initOffScreenWithSize(
    const QSizeF &size, std::shared_ptr<const Platform::QCComposition> composition)
{
    const auto pixels = offscreenPixelSize(size);
    if (!pixels || !composition)
        return nullptr;
    return std::make_shared<TransitionQtzRenderer>(std::move(composition), *pixels);
}

void TransitionQtzRenderer::setSourceImage(
    const QImage &source, const QImage &destination, const QImage &background)
{
    setValueForInputKey(pictureValue(source), kImage1);
    setValueForInputKey(pictureValue(destination), kImage2);
    setValueForInputKey(pictureValue(background), kBackground);
}

bool TransitionQtzRenderer::renderAtTime(double time, const QVariantMap &arguments)
{
    setValueForInputKey(time, QStringLiteral("InputTime"));
    return QCRenderer::renderAtTime(time, arguments);
}

bool TransitionQtzRenderer::renderAtTime(
    double progress, const QImage &source, const QImage &destination, const QImage &background)
{
    // NaN is tested first because clamp would pass it through; 1.3 becomes 1 and -0.2 becomes 0.
    const double p = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
    setSourceImage(source, destination, background);
    const bool drawn = renderAtTime(p);
    // Runs after a failed draw too, so the inputs are cleared either way.
    setSourceImage({}, {}, {});
    return drawn;
}
