#include "composition/PictureTransition.h"

#include "composition/PixelArithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace Platform {

namespace PA = PixelArithmetic;

namespace {

using Kind = PictureTransition::Kind;

struct KindName
{
    Kind kind;
    const char *name;
};

constexpr KindName kindTable[] = {
    { Kind::Dissolve, "Dissolve" },
    { Kind::Push, "Push" },
    { Kind::WipeRight, "WipeRight" },
    { Kind::WipeDown, "WipeDown" },
    { Kind::CircleOpen, "CircleOpen" },
    { Kind::CircleClose, "CircleClose" },
    { Kind::ZoomDissolve, "ZoomDissolve" },
    { Kind::ZoomThrough, "ZoomThrough" },
    { Kind::Cube, "Cube" },
    { Kind::Flip, "Flip" },
};

// How far the first picture grows while the second dissolves in over it.
constexpr double zoomDissolveGrowth = 0.35;
// Zoom through: the first picture's growth, and the size the second starts from.
constexpr double throughGrowth = 0.6;
constexpr double throughStart = 0.65;
// The pinhole camera of the turning pictures stands this many frame widths away: close
// enough to show depth, far enough not to distort the pictures.
constexpr double cameraDistance = 1.8;
// How far a flipped card backs away at half turn, in card widths.
constexpr double flipLift = 0.25;
// Faces turned away from the viewer are lit less, down to this at right angles.
constexpr double sideLight = 0.55;

QRectF scaledAbout(const QRectF &rect, QPointF centre, double scale)
{
    return QRectF(centre + (rect.topLeft() - centre) * scale, rect.size() * scale);
}

FramedPicture moved(FramedPicture picture, double dx, double scale, QPointF centre)
{
    picture.rect = scaledAbout(picture.rect, centre, scale).translated(dx, 0);
    picture.border *= scale;
    return picture;
}

double lightAt(double angle)
{
    return sideLight + (1 - sideLight) * std::abs(std::cos(angle));
}

// The picture and its card on a plane standing upright: the card's left and right edges at
// (leftX, leftZ) and (rightX, rightZ). Parts of the card map onto the plane by their place
// between the card's flat left and right edges.
void drawOnPlane(CompositionCanvas &canvas, const FramedPicture &picture, double leftX,
    double leftZ, double rightX, double rightZ, double shade)
{
    const QRectF card
        = picture.rect.adjusted(-picture.border, -picture.border, picture.border, picture.border);
    if (!(card.width() > 0))
        return;
    VerticalQuad quad;
    quad.distance = cameraDistance * canvas.width();
    quad.centre = QPointF(canvas.width() / 2.0, canvas.height() / 2.0);
    auto place = [&](const QRectF &flat) {
        const double a = (flat.left() - card.left()) / card.width();
        const double b = (flat.right() - card.left()) / card.width();
        quad.leftX = leftX + (rightX - leftX) * a;
        quad.leftZ = leftZ + (rightZ - leftZ) * a;
        quad.rightX = leftX + (rightX - leftX) * b;
        quad.rightZ = leftZ + (rightZ - leftZ) * b;
        quad.bottom = flat.top();
        quad.top = flat.bottom();
    };
    if (picture.border > 0) {
        place(card);
        canvas.drawVerticalQuad(quad, {}, picture.cardColour, 1, shade);
    }
    if (!picture.texture.isNull()) {
        place(picture.rect);
        canvas.drawVerticalQuad(quad, picture.texture, 0, 1, shade);
    }
}

// Two pictures on neighbouring faces of a cube turning about its upright axis: the first on
// the front face going left, the second on the right face coming round. The cube backs away
// as it turns, so its nearest edge never comes closer than the canvas plane.
void drawCube(CompositionCanvas &canvas, const FramedPicture &first, const FramedPicture &second,
    double progress)
{
    const double turn = PictureTransition::eased(progress) * std::numbers::pi / 2;
    const QRectF face = first.rect;
    const double half = face.width() / 2;
    const double cx = face.center().x();
    const double back = half * (std::cos(turn) + std::sin(turn) - 1);
    // A face is its flat edges (-half, -half) and (half, -half) about the cube's centre,
    // turned by angle.
    auto drawFace = [&](const FramedPicture &picture, double angle) {
        const double c = std::cos(angle), s = std::sin(angle);
        const double lx = -half * c - half * s, lz = half * s - half * c;
        const double rx = half * c - half * s, rz = -half * s - half * c;
        drawOnPlane(
            canvas, picture, cx + lx, half + back + lz, cx + rx, half + back + rz, lightAt(angle));
    };
    drawFace(first, turn);
    drawFace(second, turn - std::numbers::pi / 2);
}

// A card turned over about its upright centre line: the first picture until half way, then
// the second on the back. The card backs away a little as it turns.
void drawFlip(CompositionCanvas &canvas, const FramedPicture &first, const FramedPicture &second,
    double progress)
{
    const double turn = PictureTransition::eased(progress) * std::numbers::pi;
    const bool front = turn < std::numbers::pi / 2;
    const FramedPicture &shown = front ? first : second;
    const double angle = front ? turn : turn - std::numbers::pi;
    const QRectF card
        = shown.rect.adjusted(-shown.border, -shown.border, shown.border, shown.border);
    const double half = card.width() / 2;
    const double cx = card.center().x();
    const double c = std::cos(angle), s = std::sin(angle);
    const double depth = half * std::abs(s) + flipLift * card.width() * std::sin(turn);
    drawOnPlane(canvas, shown, cx - half * c, depth + half * s, cx + half * c, depth - half * s,
        lightAt(angle));
}

// Dissolves, wipes and circles: the second picture drawn on the layer, the first on the
// canvas; the caller then mixes the layer in.
CompositionCanvas &drawBoth(
    CompositionCanvas &canvas, const FramedPicture &first, const FramedPicture &second)
{
    CompositionCanvas &layer = canvas.layer();
    layer.copyFrom(canvas);
    PictureTransition::drawPicture(layer, second);
    PictureTransition::drawPicture(canvas, first);
    return layer;
}

// Mixed by weights of the pixel's place.
void drawMixed(CompositionCanvas &canvas, const FramedPicture &first, const FramedPicture &second,
    const CompositionCanvas::RowWeights &weights)
{
    canvas.mix(drawBoth(canvas, first, second), weights);
}

// Mixed by one weight.
void drawMixed(CompositionCanvas &canvas, const FramedPicture &first, const FramedPicture &second,
    uint32_t weight)
{
    canvas.mix(drawBoth(canvas, first, second), weight);
}

uint16_t softWeight(double inside, double soft)
{
    return uint16_t(PA::weightOf(inside / soft));
}

} // namespace

std::optional<PictureTransition::Kind> PictureTransition::kindNamed(const QString &name)
{
    for (const KindName &entry : kindTable)
        if (name == QLatin1String(entry.name))
            return entry.kind;
    return std::nullopt;
}

QStringList PictureTransition::kindNames()
{
    QStringList names;
    for (const KindName &entry : kindTable)
        names << QLatin1String(entry.name);
    return names;
}

double PictureTransition::eased(double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    return p * p * (3 - 2 * p);
}

void PictureTransition::drawPicture(
    CompositionCanvas &canvas, const FramedPicture &picture, double opacity, double shade)
{
    if (picture.border > 0)
        canvas.fillRect(
            picture.rect.adjusted(-picture.border, -picture.border, picture.border, picture.border),
            PA::shaded(picture.cardColour, PA::weightOf(shade)), opacity);
    canvas.drawTexture(picture.texture, picture.rect, opacity, shade);
}

void PictureTransition::draw(Kind kind, CompositionCanvas &canvas, const FramedPicture &first,
    const FramedPicture &second, double progress, double softness)
{
    const double p = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
    const double w = canvas.width(), h = canvas.height();
    const QPointF centre(w / 2, h / 2);
    const double soft = std::max(1.0, std::clamp(softness, 0.0, 1.0) * w);
    switch (kind) {
    case Kind::Dissolve: {
        // A mix of the two whole drawings: pictures that do not cover the frame fade too.
        drawMixed(canvas, first, second, PA::weightOf(p));
        return;
    }
    case Kind::Push: {
        const double e = eased(p);
        drawPicture(canvas, moved(first, -e * w, 1, centre));
        drawPicture(canvas, moved(second, (1 - e) * w, 1, centre));
        return;
    }
    case Kind::WipeRight: {
        // The edge runs from the left side until its soft band has left the right one.
        const double edge = eased(p) * (w + soft);
        std::vector<uint16_t> across(size_t(canvas.width()));
        for (int x = 0; x < canvas.width(); ++x)
            across[size_t(x)] = softWeight(edge - (x + 0.5), soft);
        drawMixed(canvas, first, second, [&](int, uint16_t *weights) {
            std::memcpy(weights, across.data(), across.size() * sizeof(uint16_t));
        });
        return;
    }
    case Kind::WipeDown: {
        const double band = std::max(1.0, std::clamp(softness, 0.0, 1.0) * h);
        const double edge = eased(p) * (h + band);
        drawMixed(canvas, first, second, [&](int y, uint16_t *weights) {
            // Rows count up from the bottom: the top row is reached first.
            std::fill(weights, weights + canvas.width(), softWeight(edge - (h - (y + 0.5)), band));
        });
        return;
    }
    case Kind::CircleOpen:
    case Kind::CircleClose: {
        const double reach = std::hypot(w / 2, h / 2);
        const double band = std::max(1.0, std::clamp(softness, 0.0, 1.0) * reach);
        const double e = eased(p);
        // Open: the second picture inside radius r, which grows from 0 until the band has
        // passed the corners. Close: the second outside r, which shrinks from the corners
        // until the band has passed the centre. Both change the frame from their start.
        const bool open = kind == Kind::CircleOpen;
        const double r = open ? e * (reach + band) : reach - e * (reach + band);
        // The weight is 256 inside radius inner and 0 beyond outer when opening, the other
        // way round when closing; only the band between needs a square root.
        const double inner = open ? r - band : r, outer = open ? r : r + band;
        const uint16_t near = open ? 256 : 0, far = open ? 0 : 256;
        drawMixed(canvas, first, second, [&, open, r, band](int y, uint16_t *weights) {
            const double dy = y + 0.5 - h / 2;
            auto reachAt = [dy](double radius) {
                return radius > std::abs(dy) ? std::sqrt(radius * radius - dy * dy) : -1.0;
            };
            const double nearReach = reachAt(inner), farReach = reachAt(outer);
            // Columns whose centres lie within a reach of the middle, as [first, end).
            auto columnsWithin = [&](double within) {
                if (within < 0)
                    return std::pair(0, 0);
                const double c = w / 2 - 0.5;
                const int from = std::clamp(int(std::floor(c - within)) + 1, 0, canvas.width());
                const int to = std::clamp(int(std::ceil(c + within)), from, canvas.width());
                return std::pair(from, to);
            };
            const auto [nearFirst, nearEnd] = columnsWithin(nearReach);
            const auto [farFirst, farEnd] = columnsWithin(farReach);
            std::fill(weights, weights + canvas.width(), far);
            for (int x = farFirst; x < farEnd; ++x) {
                if (x >= nearFirst && x < nearEnd) {
                    std::fill(weights + x, weights + nearEnd, near);
                    x = nearEnd - 1;
                    continue;
                }
                const double dx = x + 0.5 - w / 2;
                const double d = std::sqrt(dx * dx + dy * dy);
                weights[x] = softWeight(open ? r - d : d - r, band);
            }
        });
        return;
    }
    case Kind::ZoomDissolve: {
        drawMixed(canvas, moved(first, 0, 1 + zoomDissolveGrowth * eased(p), centre), second,
            PA::weightOf(p));
        return;
    }
    case Kind::ZoomThrough: {
        const double e = eased(p);
        drawPicture(canvas, moved(second, 0, throughStart + (1 - throughStart) * e, centre),
            std::min(1.0, 2 * e));
        drawPicture(canvas, moved(first, 0, 1 + throughGrowth * e, centre), 1 - e);
        return;
    }
    case Kind::Cube:
        if (p <= 0 || p >= 1)
            break;
        drawCube(canvas, first, second, p);
        return;
    case Kind::Flip:
        if (p <= 0 || p >= 1)
            break;
        drawFlip(canvas, first, second, p);
        return;
    }
    // The turning pictures at rest: flat, so drawn as they are.
    drawPicture(canvas, p < 1 ? first : second);
}

} // namespace Platform
