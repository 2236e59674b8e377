/*
 * Draws one slideshow frame at a time from values fixed when the program is made. Rendering fills
 * the background, asks the time line which photo or pair of photos the input time falls on, turns
 * each into a placed and scaled picture, and passes them to the transition drawing. The frame key
 * is worked out from the same moment, so it has to hold every time-dependent value the drawing
 * uses; a new one added to the drawing must be added there too.
 */
#include "composition/PhotoSequenceProgram.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

const QString kImages = QStringLiteral("Images");
const QString kBackground = QStringLiteral("BackgroundImage");
const QString kImage = QStringLiteral("Image");
const QString kPhotoRect = QStringLiteral("PhotoRect");

// The moves of pan and zoom, taken in turn by photo index: zoom in or out, and the anchors
// (0 to 1 across the room the zoom leaves) the picture pans from and to.
struct Move
{
    // True grows the picture from its base scale; false starts enlarged and shrinks back to it.
    bool zoomIn;
    double fromX, fromY, toX, toY;
};

constexpr Move moves[] = {
    { true, 0.5, 0.5, 0.3, 0.7 },
    { false, 0.8, 0.3, 0.4, 0.5 },
    { true, 0.2, 0.4, 0.7, 0.6 },
    { false, 0.5, 0.9, 0.5, 0.3 },
    { true, 0.7, 0.6, 0.3, 0.3 },
};

// An entry is either the image itself or a dictionary holding it under "Image". An index outside
// the list gives a null texture.
CompositionTexture imageAt(const QVariantList &images, int index)
{
    if (index < 0 || index >= images.size())
        return {};
    const QVariant entry = images.at(index);
    const QVariantMap dictionary = entry.toMap();
    return CompositionTexture::fromVariant(dictionary.isEmpty() ? entry : dictionary.value(kImage));
}

// The part of the texture its entry's "PhotoRect" names, in whole pixels; the texture itself
// when there is none or it covers the texture.
CompositionTexture photoPartOf(
    const CompositionTexture &texture, const QVariantList &images, int index)
{
    // An index outside the list has already become a null texture, so returning here also keeps
    // images.at below within range.
    if (texture.isNull())
        return texture;
    const QVariant given = images.at(index).toMap().value(kPhotoRect);
    if (given.metaType() != QMetaType::fromType<QRectF>())
        return texture;
    const QRectF extent = texture.image().extent();
    // The given rectangle counts from the picture's lower left, while the extent may start
    // elsewhere: with an extent from (10, 20), a corner at (5, 5) becomes (15, 25).
    const QRectF rect = given.toRectF().translated(extent.topLeft());
    // The edges are rounded, not the size: 10.4 to 30.7 becomes 10 to 31.
    const QRectF part(QPointF(std::round(rect.left()), std::round(rect.top())),
        QPointF(std::round(rect.right()), std::round(rect.bottom())));
    const QRectF inside = part.intersected(extent);
    if (inside.isEmpty() || inside == extent)
        return texture;
    const CompositionTexture cropped(texture.image().cropped(inside));
    return cropped.isNull() ? texture : cropped;
}

} // namespace

PhotoSequenceProgram::PhotoSequenceProgram(
    const ValueMap &parameters, PictureTransition::Kind transition)
    : m_timeline(timeline(parameters))
    , m_transition(transition)
    , m_softness(std::clamp(number(parameters, QStringLiteral("Softness"), 0.2), 0.0, 1.0))
    , m_motion(string(parameters, QStringLiteral("Motion"), {}) == QLatin1String("PanZoom")
              ? Motion::PanZoom
              : Motion::None)
    , m_motionZoom(std::clamp(number(parameters, QStringLiteral("MotionZoom"), 0.12), 0.0, 1.0))
    , m_photoScale(std::clamp(number(parameters, QStringLiteral("PhotoScale"), 1), 0.1, 1.0))
    , m_border(std::clamp(number(parameters, QStringLiteral("Border"), 0), 0.0, 0.2))
    , m_cardColour(colour(parameters, QStringLiteral("CardColour"),
          CompositionCanvas::premultiplied(0.96, 0.95, 0.92)))
    , m_backgroundBottom(colour(parameters, QStringLiteral("BackgroundBottom"),
          CompositionCanvas::premultiplied(0, 0, 0)))
    , m_backgroundTop(colour(
          parameters, QStringLiteral("BackgroundTop"), CompositionCanvas::premultiplied(0, 0, 0)))
{
}

std::shared_ptr<const CompositionProgram> PhotoSequenceProgram::make(
    const ValueMap &parameters, QString *error)
{
    const auto transition = transitionOf(parameters, error);
    if (!transition)
        return nullptr;
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<const CompositionProgram>(
        new PhotoSequenceProgram(parameters, *transition));
}

QStringList PhotoSequenceProgram::inputKeys() const
{
    return { timeInput(), kImages, kBackground };
}

FramedPicture PhotoSequenceProgram::picture(
    const CompositionCanvas &canvas, const QVariantList &images, int index, double motion) const
{
    FramedPicture picture;
    picture.texture = imageAt(images, index);
    // A card frames the photo itself, fitted into the frame, not the fill around it.
    const bool card = m_border > 0;
    // Cropping has to come before the size is read below, so that the photo alone is fitted.
    if (card)
        picture.texture = photoPartOf(picture.texture, images, index);
    const double w = canvas.width(), h = canvas.height();
    // A missing photo keeps the place (and card) of one of the frame's own shape.
    const QSizeF source = picture.texture.isNull()
        ? QSizeF(w, h)
        : QSizeF(picture.texture.width(), picture.texture.height());
    // A 4000 x 3000 photo in a 1920 x 1080 frame has ratios 0.48 and 0.36: covering takes 0.48
    // (1920 x 1440), a card 0.36 (1440 x 1080).
    const double cover = card ? std::min(w / source.width(), h / source.height())
                              : std::max(w / source.width(), h / source.height());
    double scale = cover * m_photoScale;
    double ax = 0.5, ay = 0.5;
    if (m_motion == Motion::PanZoom) {
        // Photo 7 takes entry 2 of the five.
        const Move &move = moves[size_t(index) % std::size(moves)];
        // Never negative, so the picture is never smaller than its base scale. At motion 0.25 and
        // zoom 0.12, zooming in gives 0.03 and zooming out 0.09.
        const double zoom = m_motionZoom * (move.zoomIn ? motion : 1 - motion);
        scale *= 1 + zoom;
        ax = move.fromX + (move.toX - move.fromX) * motion;
        ay = move.fromY + (move.toY - move.fromY) * motion;
    }
    // The room is negative for a larger picture: 2150.4 wide in a 1920 frame at anchor 0.3, it
    // spans -69.12 to 2081.28.
    const QSizeF drawn = source * scale;
    // Anchored in the room between the frame and the picture: a picture larger than the
    // frame pans without ever uncovering it.
    picture.rect = QRectF(QPointF((w - drawn.width()) * ax, (h - drawn.height()) * ay), drawn);
    picture.border = m_border * h;
    picture.cardColour = m_cardColour;
    return picture;
}

std::optional<CompositionProgram::FrameKey> PhotoSequenceProgram::frameKey(
    double, const QVariantMap &inputs) const
{
    const int count = int(inputs.value(kImages).toList().size());
    // Without photos only the background is drawn, so one key serves all times.
    if (count == 0)
        return FrameKey {};
    const PhotoTimeline::Moment now = m_timeline.at(numberInput(inputs, timeInput()), count);
    const bool moving = m_motion == Motion::PanZoom;
    const bool passing = now.next >= 0;
    // The time line advances motion even when nothing pans, so unused values are held at 0. With 5
    // second slots and a 1 second transition, seconds 1 and 3.9 then share a key.
    return FrameKey { double(now.photo), double(now.next), passing ? now.progress : 0.0,
        moving ? now.photoMotion : 0.0, moving && passing ? now.nextMotion : 0.0 };
}

void PhotoSequenceProgram::render(
    CompositionCanvas &canvas, double, const QVariantMap &inputs, QVariantMap &) const
{
    // The background goes first because the pictures and transitions draw over what the canvas
    // holds.
    canvas.fillBackground(CompositionTexture::fromVariant(inputs.value(kBackground)),
        m_backgroundBottom, m_backgroundTop);
    const QVariantList images = inputs.value(kImages).toList();
    const int count = int(images.size());
    if (count == 0)
        return;
    const PhotoTimeline::Moment now = m_timeline.at(numberInput(inputs, timeInput()), count);
    const FramedPicture shown = picture(canvas, images, now.photo, now.photoMotion);
    if (now.next < 0) {
        PictureTransition::drawPicture(canvas, shown);
        return;
    }
    PictureTransition::draw(m_transition, canvas, shown,
        picture(canvas, images, now.next, now.nextMotion), now.progress, m_softness);
}

} // namespace Platform
