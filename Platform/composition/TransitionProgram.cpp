/*
 * Draws a transition between two pictures over a background. The parameters are checked once in
 * make, which yields a program whose kind and softness stay fixed. Each render then reads the
 * pictures and progress from the inputs, so the program keeps no state between frames.
 */
#include "composition/TransitionProgram.h"

#include <algorithm>

namespace Platform {

namespace {

const QString kImage1 = QStringLiteral("Image1");
const QString kImage2 = QStringLiteral("Image2");
const QString kBackground = QStringLiteral("BackgroundImage");
const QString kInputTime = QStringLiteral("InputTime");

FramedPicture fitted(const CompositionCanvas &canvas, const QVariant &image)
{
    FramedPicture picture;
    picture.texture = CompositionTexture::fromVariant(image);
    if (picture.texture.isNull())
        return picture;
    const double w = canvas.width(), h = canvas.height();
    // The smaller ratio lets the whole picture fit. A 400 x 200 picture on a 960 x 720 canvas has
    // ratios 2.4 and 3.6, so it becomes 960 x 480 with its top at 120.
    const double scale = std::min(w / picture.texture.width(), h / picture.texture.height());
    const double dw = picture.texture.width() * scale, dh = picture.texture.height() * scale;
    picture.rect = QRectF((w - dw) / 2, (h - dh) / 2, dw, dh);
    return picture;
}

} // namespace

TransitionProgram::TransitionProgram(PictureTransition::Kind transition, double softness)
    : m_transition(transition)
    , m_softness(softness)
{
}

std::shared_ptr<const CompositionProgram> TransitionProgram::make(
    const ValueMap &parameters, QString *error)
{
    const auto transition = transitionOf(parameters, error);
    if (!transition)
        return nullptr;
    // Out of range values are limited, not refused: 3 becomes 1.
    const double softness
        = std::clamp(number(parameters, QStringLiteral("Softness"), 0.2), 0.0, 1.0);
    return std::shared_ptr<const CompositionProgram>(new TransitionProgram(*transition, softness));
}

QStringList TransitionProgram::inputKeys() const
{
    return { kImage1, kImage2, kBackground, kInputTime };
}

void TransitionProgram::render(
    CompositionCanvas &canvas, double, const QVariantMap &inputs, QVariantMap &) const
{
    const CompositionPixel black = CompositionCanvas::premultiplied(0, 0, 0);
    // The background goes first, as it covers what the canvas held before. Progress comes from the
    // input, so the render time is ignored.
    canvas.fillBackground(CompositionTexture::fromVariant(inputs.value(kBackground)), black, black);
    PictureTransition::draw(m_transition, canvas, fitted(canvas, inputs.value(kImage1)),
        fitted(canvas, inputs.value(kImage2)), numberInput(inputs, kInputTime), m_softness);
}

} // namespace Platform
