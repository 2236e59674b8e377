// make-menu-templates OUTDIR [--preview DIR] [--compare DIR]: draws the menu template set we ship
// (OUTDIR/menu_template.plugin: buttons, frames, backgrounds, menus) and the plain black
// picture OUTDIR/Black.png. With --preview, DIR also gets one picture per menu layout as the
// menu would show it (background, frames, buttons, grey stand-ins for the thumbnails).
// Everything is drawn from fixed numbers and fixed seeds, so a rerun writes the same bytes.
// With --compare, the set just drawn is checked against the one in DIR: the same files, layouts
// byte for byte, pictures pixel for pixel within a small tolerance (QPainter's blending may
// round differently on another processor).
// Exit code 1 with a message on stderr when a file cannot be written or the comparison fails;
// 2 for a bad command line.

#include <QConicalGradient>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QStringList>
#include <QXmlStreamWriter>

#include "GeneratedSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

using GeneratedSet::Random;

struct Rgb
{
    double r, g, b;
};

// Splits 0xRRGGBB into channels of 0 to 255: 0xa8182a becomes 168, 24, 42. They stay doubles, so
// blends are not rounded before shaded() writes the pixels.
Rgb hex(uint32_t value)
{
    return { double((value >> 16) & 0xff), double((value >> 8) & 0xff), double(value & 0xff) };
}

// Callers may pass a t outside 0..1. The wedding background does: in its bottom corners the
// distance comes to about 0.93 * 1.25 = 1.16, which the clamp turns into the plain edge colour.
Rgb mix(const Rgb &a, const Rgb &b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

// fromRgb() ignores the top byte and makes the colour opaque, so values can be written as
// 0xRRGGBB. The alpha has to be set after it.
QColor color(uint32_t value, int alpha = 255)
{
    QColor c = QColor::fromRgb(value);
    c.setAlpha(alpha);
    return c;
}

// A new QImage holds undefined pixels, so it must be filled before anything is blended onto it.
QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void renderHints(QPainter &painter)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
}

// Three passes of a box blur come close to a Gaussian; enough for soft shadows.
QImage blurred(const QImage &source, int radius)
{
    // The average is right only for premultiplied pixels: with straight alpha, the colour stored
    // in fully transparent pixels would bleed into the soft edge.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int height = image.height();
    // Holds the old values of the row or column being blurred, since the image is overwritten
    // while the window still needs them. It is sized for the longer side and serves both
    // directions.
    std::vector<uint32_t> line(std::max(width, height));
    auto pass = [&](bool horizontal) {
        const int count = horizontal ? height : width;
        const int length = horizontal ? width : height;
        for (int i = 0; i < count; ++i) {
            auto at = [&](int j) -> uint32_t & {
                return horizontal ? reinterpret_cast<uint32_t *>(image.scanLine(i))[j]
                                  : reinterpret_cast<uint32_t *>(image.scanLine(j))[i];
            };
            for (int j = 0; j < length; ++j)
                line[j] = at(j);
            int sum[4] = { 0, 0, 0, 0 };
            // Positions beyond the picture add nothing while the divisor stays the full window, so
            // they count as transparent and a shape fades towards the border.
            auto add = [&](int j, int sign) {
                if (j < 0 || j >= length)
                    return;
                const uint32_t p = line[j];
                for (int c = 0; c < 4; ++c)
                    sum[c] += sign * int((p >> (8 * c)) & 0xff);
            };
            // Fills the window for pixel 0 except its last position, which the loop below adds
            // first. With radius 3 this takes 0 to 2 (the negative ones are skipped); the loop
            // then adds 3.
            for (int j = -radius; j < radius; ++j)
                add(j, 1);
            const int window = 2 * radius + 1;
            for (int j = 0; j < length; ++j) {
                add(j + radius, 1);
                uint32_t p = 0;
                // Half the window is added to round to the nearest value: with window 7, a sum of
                // 24 gives 3 and 25 gives 4. A sum is at most 255 * window, so no channel spills
                // into the next.
                for (int c = 0; c < 4; ++c)
                    p |= uint32_t((sum[c] + window / 2) / window) << (8 * c);
                at(j) = p;
                // The pixel leaving the window is taken off with its old value from line; the
                // image already holds the new one there.
                add(j - radius, -1);
            }
        }
    };
    // Each round spreads the shape by the radius, so radius 5 reaches 15 pixels in all. Callers
    // need that much room, plus the offset, before the shadow is cut at the picture's edge.
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
    return image;
}

// A soft shadow of a shape, drawn onto the painter's device.
void drawShadow(QPainter &painter, const QSize &size, const QPainterPath &shape, QPointF offset,
    int radius, int alpha)
{
    // The shadow gets a layer of its own so that the blur touches nothing already painted. Callers
    // draw it before the shape that lies on top.
    QImage shadow = transparentImage(size.width(), size.height());
    {
        // The inner block ends this painter before the layer is read for blurring.
        QPainter p(&shadow);
        renderHints(p);
        p.translate(offset);
        p.fillPath(shape, QColor(0, 0, 0, alpha));
    }
    painter.drawImage(0, 0, blurred(shadow, radius));
}

// ---------------------------------------------------------------------------------------
// Buttons

constexpr int ButtonWidth = 160;
// The picture is twice ButtonItemWidth x ButtonItemHeight, so both have the same proportions. A
// change to one size needs the same change to the other.
constexpr int ButtonHeight = 140;

enum class Glyph { Previous, Play, Next };

// The arrow's points describe Previous, with the tip at the left. Next mirrors them across the
// picture's width, so the tip moves from x = 14 to 160 - 14 = 146.
QPainterPath glyphPath(Glyph glyph, double scale)
{
    QPolygonF points;
    if (glyph == Glyph::Play) {
        points << QPointF(36, 14) << QPointF(36, 126) << QPointF(138, 70);
    } else {
        const QPointF arrow[] = { { 14, 70 }, { 74, 12 }, { 74, 46 }, { 146, 46 }, { 146, 94 },
            { 74, 94 }, { 74, 128 } };
        for (QPointF p : arrow)
            points << (glyph == Glyph::Next ? QPointF(ButtonWidth - p.x(), p.y()) : p);
    }
    // QTransform applies the last call first: the centre moves to the origin, the points are
    // scaled, then moved back. The picture's centre therefore stays put; at scale 0.84 the tip at
    // x = 14 lands on 80 - 66 * 0.84 = 24.6.
    QTransform transform;
    transform.translate(ButtonWidth / 2.0, ButtonHeight / 2.0);
    transform.scale(scale, scale);
    transform.translate(-ButtonWidth / 2.0, -ButtonHeight / 2.0);
    QPainterPath path;
    path.addPolygon(transform.map(points));
    path.closeSubpath();
    return path;
}

// The shape grown by half the width with round corners.
QPainterPath grown(const QPainterPath &shape, double width)
{
    // createStroke() gives only the band along the outline, half of it outside the shape. Uniting
    // it with the shape fills the middle again, so width 12 grows the shape by 6 on each side.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(shape).united(shape).simplified();
}

// Stops run from 0 at top to 1 at bottom. Above and below those, the end colours carry on, so the
// range may be smaller than the shape it fills.
QLinearGradient verticalGradient(
    double top, double bottom, std::initializer_list<std::pair<double, QColor>> stops)
{
    QLinearGradient gradient(0, top, 0, bottom);
    for (const auto &stop : stops)
        gradient.setColorAt(stop.first, stop.second);
    return gradient;
}

// One button design. The number starts the names of its picture files, and MenuLayout::buttonStyle
// picks the design by it.
struct ButtonStyle
{
    QString number;
    std::function<void(QPainter &, Glyph)> draw;
};

// A filled glyph with an outline and a shadow, readable on dark and light backgrounds.
void drawOutlinedGlyph(QPainter &painter, Glyph glyph, double scale, double outline,
    const QColor &outlineColor, const QBrush &fill, int glossAlpha)
{
    // The body is the glyph grown by 6 and the edge is the body grown by the outline's width. Both
    // are filled whole, edge first, so what the body leaves uncovered is the rim. At scale 0.84
    // and outline 3.5, the tip of Next reaches x = 135.4 + 6 + 3.5 = 144.9, leaving about 15
    // pixels for the shadow.
    const QPainterPath body = grown(glyphPath(glyph, scale), 12);
    const QPainterPath edge = grown(body, 2 * outline);
    drawShadow(painter, QSize(ButtonWidth, ButtonHeight), edge, QPointF(2, 3), 3, 150);
    painter.fillPath(edge, outlineColor);
    painter.fillPath(body, fill);
    if (glossAlpha > 0) {
        // A soft sheen on the upper half, as light from above.
        const QRectF box = body.boundingRect();
        // The ellipse starts 0.9 of the height above the box and is 1.4 heights tall, so its lower
        // end lies at 0.5: the sheen stops halfway down, with a curved edge.
        QPainterPath upper;
        upper.addEllipse(QRectF(box.left() - box.width() * 0.3, box.top() - box.height() * 0.9,
            box.width() * 1.6, box.height() * 1.4));
        painter.fillPath(body.intersected(upper),
            verticalGradient(box.top(), box.center().y(),
                { { 0, QColor(255, 255, 255, glossAlpha) },
                    { 1, QColor(255, 255, 255, glossAlpha / 4) } }));
    }
}

// The lambdas capture nothing and run later, once for each glyph, on a fresh painter from
// makeButtons(). They can rely on its default state, such as having no brush.
std::vector<ButtonStyle> buttonStyles()
{
    std::vector<ButtonStyle> styles;
    // 01: white with a dark rim; fits any theme.
    styles.push_back(
        { "01", [](QPainter &p, Glyph g) {
             // Gloss 0 skips the sheen, which would not show on white.
             drawOutlinedGlyph(p, g, 0.84, 3.5, QColor(20, 24, 30, 220),
                 verticalGradient(10, 130, { { 0, color(0xffffff) }, { 1, color(0xc9ced6) } }), 0);
         } });
    // 02: gold with a dark bronze rim.
    styles.push_back({ "02", [](QPainter &p, Glyph g) {
                          // The stops at 0.45 and 0.55 lie close together, which gives a quick
                          // change of tone across the middle, like polished metal.
                          drawOutlinedGlyph(p, g, 0.84, 3.5, color(0x4a3410, 235),
                              verticalGradient(14, 126,
                                  { { 0, color(0xfff1c1) }, { 0.45, color(0xe0b954) },
                                      { 0.55, color(0xc9982e) }, { 1, color(0x8c6418) } }),
                              70);
                      } });
    // 03: a red disc with a white ring and a white glyph.
    styles.push_back(
        { "03", [](QPainter &p, Glyph g) {
             const QPointF centre(ButtonWidth / 2.0, ButtonHeight / 2.0);
             QPainterPath disc;
             disc.addEllipse(centre, 64, 64);
             drawShadow(p, QSize(ButtonWidth, ButtonHeight), disc, QPointF(2, 3), 3, 150);
             // The gradient's centre is moved up and to the left, so the disc looks lit from
             // there.
             QRadialGradient red(centre - QPointF(14, 22), 90);
             red.setColorAt(0, color(0xe8474a));
             red.setColorAt(0.6, color(0xb5161c));
             red.setColorAt(1, color(0x70080c));
             // The dark disc has radius 64 and the red one above it 62, which leaves a rim of 2
             // pixels.
             p.fillPath(disc, QColor(60, 4, 6));
             QPainterPath inner;
             inner.addEllipse(centre, 62, 62);
             p.fillPath(inner, red);
             p.setPen(QPen(color(0xfdf6ea), 5));
             // No brush is set, so only the ring is drawn: 5 wide at radius 56, covering 53.5 to
             // 58.5. The glyph below, at scale 0.46, stays well inside it.
             p.drawEllipse(centre, 56, 56);
             p.setPen(Qt::NoPen);
             QPainterPath glyph = grown(glyphPath(g, 0.46), 8);
             // The triangle's centre of gravity lies left of the middle, at 80 - 10 * 0.46 = 75.4.
             // Moving it 3 to the right makes it look centred in the ring.
             if (g == Glyph::Play)
                 glyph.translate(3, 0);
             p.fillPath(glyph, color(0xfdf6ea));
             QPainterPath sheen;
             sheen.addEllipse(QRectF(centre.x() - 44, centre.y() - 58, 88, 50));
             p.fillPath(sheen.intersected(inner),
                 verticalGradient(centre.y() - 58, centre.y() - 8,
                     { { 0, QColor(255, 255, 255, 90) }, { 1, QColor(255, 255, 255, 0) } }));
         } });
    // 04: chunky orange and yellow with a thick white rim.
    styles.push_back(
        { "04", [](QPainter &p, Glyph g) {
             drawOutlinedGlyph(p, g, 0.80, 6, color(0xffffff),
                 verticalGradient(14, 126, { { 0, color(0xffd93b) }, { 1, color(0xff7a1a) } }), 90);
             // A thin dark line round the white rim keeps it visible on white paper.
             const QPainterPath edge = grown(grown(glyphPath(g, 0.80), 12), 12);
             // The edge repeats the one drawOutlinedGlyph() makes: scale 0.80, 12 for the body,
             // then twice the outline of 6. If one of these changes in the call above, it must
             // change here too or the line leaves the rim.
             p.setPen(QPen(QColor(60, 40, 20, 110), 1.5));
             p.drawPath(edge);
         } });
    // 05: charcoal with a white rim, for light backgrounds.
    styles.push_back(
        { "05", [](QPainter &p, Glyph g) {
             drawOutlinedGlyph(p, g, 0.84, 3.5, QColor(255, 255, 255, 235),
                 verticalGradient(14, 126, { { 0, color(0x55606e) }, { 1, color(0x262b33) } }), 45);
         } });
    return styles;
}

// Writes one file for each style and glyph, such as "01-pre.png". menuItems() builds the same
// names from the style number and these suffixes, so both must change together.
void makeButtons(const QString &folder)
{
    const std::pair<Glyph, const char *> glyphs[]
        = { { Glyph::Previous, "pre" }, { Glyph::Play, "play" }, { Glyph::Next, "next" } };
    for (const ButtonStyle &style : buttonStyles()) {
        for (const auto &[glyph, suffix] : glyphs) {
            QImage image = transparentImage(ButtonWidth, ButtonHeight);
            QPainter painter(&image);
            renderHints(painter);
            style.draw(painter, glyph);
            // Painting must be finished before the image is read for saving.
            painter.end();
            GeneratedSet::savePng(image, folder + "/" + style.number + "-" + suffix + ".png");
        }
    }
}

// ---------------------------------------------------------------------------------------
// Frames: a border picture, transparent in its opening, and a mask that is opaque exactly
// where the content is cut away (outside the opening).

constexpr int FrameWidth = 480;
// The proportions are 4:3, like the slots in menuLayouts(). The frame is stretched to its slot, so
// a slot of another shape would distort it.
constexpr int FrameHeight = 360;

// What a frame function hands to makeFrames(): the border picture and, in the same coordinates,
// the opening from which the mask is cut.
struct FramePictures
{
    QImage frame;
    QPainterPath opening;
    int maskFeather = 0; // blur of the mask edge, 0 for a sharp cut
};

QPainterPath roundedRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The picture's rectangle moved in on all sides: inset 9 gives 462 x 342 at (9, 9).
QRectF frameRect(double inset)
{
    return QRectF(inset, inset, FrameWidth - 2 * inset, FrameHeight - 2 * inset);
}

// A rounded rectangle whose edge waves in and out along its length.
QPainterPath wavyOutline(
    const QRectF &rect, double radius, double offset, double amplitude, int waves)
{
    const QPainterPath base = roundedRect(rect, radius);
    const QPointF centre = rect.center();
    const int samples = 1440;
    QPolygonF points;
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / samples;
        const QPointF p = base.pointAtPercent(t);
        // The points just ahead and just behind give the direction of the outline. Adding 0.999
        // and wrapping is a step of 0.001 back that never leaves the 0..1 pointAtPercent()
        // accepts.
        const QPointF a = base.pointAtPercent(std::fmod(t + 0.001, 1.0));
        const QPointF b = base.pointAtPercent(std::fmod(t + 0.999, 1.0));
        QPointF normal(a.y() - b.y(), b.x() - a.x());
        const double length = std::hypot(normal.x(), normal.y());
        // Guards the division when both neighbours fall on the same point.
        normal /= length > 0 ? length : 1;
        // Turns the normal away from the centre, so that a positive offset grows the outline and a
        // negative one shrinks it, whichever way the path runs.
        if (QPointF::dotProduct(normal, p - centre) < 0)
            normal = -normal;
        points << p + normal * (offset + amplitude * std::sin(2 * Pi * waves * t));
    }
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    return path;
}

// With the odd-even rule the inner shape lies inside two outlines and becomes a hole. It must stay
// within the outer one; a part sticking out would be filled.
QPainterPath ring(const QPainterPath &outer, const QPainterPath &inner)
{
    QPainterPath path = outer;
    path.addPath(inner);
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

QLinearGradient goldGradient(const QRectF &rect)
{
    QLinearGradient gold(rect.topLeft(), rect.bottomRight());
    const uint32_t stops[] = { 0x8a6418, 0xf3d98a, 0xc29433, 0xfbe8a6, 0x9c7420, 0xe6c468 };
    // Six stops at 0, 0.2 and so on to 1, dark and light in turn, give the look of reflections
    // running from corner to corner.
    for (int i = 0; i < 6; ++i)
        gold.setColorAt(i / 5.0, color(stops[i]));
    return gold;
}

// The shadow under a sheet must not darken the content seen through its opening.
void clearOpening(QPainter &p, const QPainterPath &opening)
{
    // Clear mode removes what is there wherever the path covers; the black only supplies that
    // coverage. Without the restore, later drawing would erase too.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(opening, Qt::black);
    p.restore();
}

FramePictures thinRoundedFrame()
{
    FramePictures pictures { transparentImage(FrameWidth, FrameHeight), {}, 0 };
    const QRectF edge = frameRect(9);
    pictures.opening = roundedRect(edge, 28);
    QPainter p(&pictures.frame);
    renderHints(p);
    // Two strokes on the same line: 12 wide in dark, then 6 in near white, which leaves 3 pixels
    // of dark on each side. The opening ends in the middle of the line, so the cut edge of the
    // content is hidden under it.
    p.setPen(QPen(QColor(0, 0, 0, 110), 12));
    p.drawRoundedRect(edge, 28, 28);
    p.setPen(QPen(color(0xf4f6f8), 6));
    p.drawRoundedRect(edge, 28, 28);
    return pictures;
}

FramePictures pearlOvalFrame()
{
    FramePictures pictures { transparentImage(FrameWidth, FrameHeight), {}, 0 };
    const QRectF oval = frameRect(26);
    pictures.opening.addEllipse(oval);
    QPainter p(&pictures.frame);
    renderHints(p);
    QPainterPath outer, inner;
    outer.addEllipse(oval.adjusted(-14, -14, 14, 14));
    // The band reaches 6 pixels inside the opening and 14 outside it, so the edge of the cut
    // content lies under the gold.
    inner.addEllipse(oval.adjusted(6, 6, -6, -6));
    const QPainterPath band = ring(outer, inner);
    drawShadow(p, pictures.frame.size(), band, QPointF(2, 4), 5, 140);
    p.fillPath(band, goldGradient(oval));
    p.setPen(QPen(color(0x5a3e0c, 200), 2));
    p.drawEllipse(oval.adjusted(-14, -14, 14, 14));
    p.drawEllipse(oval.adjusted(6, 6, -6, -6));
    // Pearls along the middle of the band.
    const int pearls = 56;
    const QPointF centre = oval.center();
    const double rx = oval.width() / 2 - 4, ry = oval.height() / 2 - 4;
    for (int i = 0; i < pearls; ++i) {
        const double angle = 2 * Pi * i / pearls;
        const QPointF at(centre.x() + rx * std::cos(angle), centre.y() + ry * std::sin(angle));
        // The highlight is moved 1.6 up and to the left of the pearl's centre, so each looks like
        // a ball lit from there.
        QRadialGradient pearl(at - QPointF(1.6, 1.6), 6.5);
        pearl.setColorAt(0, color(0xffffff));
        pearl.setColorAt(0.6, color(0xf1e8d6));
        pearl.setColorAt(1, color(0xb9a98a));
        p.setPen(QPen(QColor(70, 50, 20, 120), 0.8));
        p.setBrush(pearl);
        p.drawEllipse(at, 5.2, 5.2);
    }
    return pictures;
}

FramePictures snapshotFrame()
{
    FramePictures pictures { transparentImage(FrameWidth, FrameHeight), {}, 0 };
    // The sheet leaves 12 pixels above but 18 below, because its shadow falls downwards.
    const QRectF paper(14, 12, FrameWidth - 28, FrameHeight - 30);
    // The border is 20 wide at the top and sides and 46 at the bottom, like an instant photograph.
    const QRectF window = paper.adjusted(20, 20, -20, -46);
    pictures.opening.addRect(window);
    QPainter p(&pictures.frame);
    renderHints(p);
    QPainterPath sheet;
    sheet.addRect(paper);
    drawShadow(p, pictures.frame.size(), sheet, QPointF(3, 6), 5, 150);
    QPainterPath border = sheet;
    border.addRect(window);
    border.setFillRule(Qt::OddEvenFill);
    p.fillPath(border,
        verticalGradient(
            paper.top(), paper.bottom(), { { 0, color(0xfffefb) }, { 1, color(0xf1eee6) } }));
    // The shadow was cast by the whole sheet, so it also fills the window and is removed here. The
    // outlines follow afterwards, as the inner half of the window's line would otherwise be
    // erased.
    clearOpening(p, pictures.opening);
    p.setPen(QPen(QColor(0, 0, 0, 60), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(paper);
    p.setPen(QPen(QColor(0, 0, 0, 45), 2));
    p.drawRect(window);
    return pictures;
}

FramePictures ornateGoldFrame()
{
    FramePictures pictures { transparentImage(FrameWidth, FrameHeight), {}, 0 };
    const QRectF window = frameRect(36);
    const double bite = 22;
    // The opening: a rectangle with a quarter circle bitten out of each corner.
    QPainterPath opening;
    opening.addRect(window);
    // These corners serve twice: as centres of the circles cut from the opening here and as
    // anchors of the rosettes at the end.
    const QPointF corners[]
        = { window.topLeft(), window.topRight(), window.bottomLeft(), window.bottomRight() };
    for (QPointF corner : corners) {
        QPainterPath circle;
        circle.addEllipse(corner, bite, bite);
        opening = opening.subtracted(circle);
    }
    pictures.opening = opening;
    QPainter p(&pictures.frame);
    renderHints(p);
    QPainterPath outer = roundedRect(frameRect(14), 6);
    const QPainterPath band = ring(outer, opening);
    drawShadow(p, pictures.frame.size(), band, QPointF(2, 4), 5, 130);
    const QLinearGradient gold = goldGradient(frameRect(14));
    p.fillPath(band, gold);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color(0x5a3e0c, 210), 2));
    p.drawPath(outer);
    p.drawPath(opening);
    p.setPen(QPen(color(0x6e4d12, 170), 1.5));
    // Two fine lines engraved in the band, which runs from inset 14 to 36; they lie at 22 and 29.
    p.drawRect(frameRect(22));
    p.drawRect(frameRect(29));
    // A small rosette in each corner.
    for (QPointF corner : corners) {
        // The difference divided by half the diagonal is a step of length 1 away from the centre,
        // so the rosette sits 4 pixels outside the corner. For the 408 x 288 window that is about
        // (3.3, 2.3).
        const QPointF at = corner
            + (corner - window.center()) / std::hypot(window.width() / 2, window.height() / 2) * 4;
        p.setPen(QPen(color(0x5a3e0c, 200), 1.2));
        for (int petal = 0; petal < 4; ++petal) {
            p.save();
            p.translate(at);
            // The petals point to 45, 135, 225 and 315 degrees. Each ellipse is centred 7 from the
            // origin and is 7 long to either side, so all four meet in the middle.
            p.rotate(45 + 90 * petal);
            QRadialGradient shine(QPointF(0, -7), 8);
            shine.setColorAt(0, color(0xfff4c9));
            shine.setColorAt(1, color(0xc8982f));
            p.setBrush(shine);
            p.drawEllipse(QPointF(0, -7), 4, 7);
            p.restore();
        }
        p.setBrush(color(0xfff4c9));
        p.drawEllipse(at, 3.2, 3.2);
    }
    return pictures;
}

FramePictures scallopedFrame()
{
    FramePictures pictures { transparentImage(FrameWidth, FrameHeight), {}, 0 };
    const QRectF base = frameRect(40);
    const int waves = 22;
    // Both edges use the same base, amplitude and number of waves, so they swing together and the
    // band keeps a width of 18 + 6 = 24. Other waves in one of them would make it thick and thin
    // by turns.
    const QPainterPath outer = wavyOutline(base, 44, 18, 6, waves);
    const QPainterPath inner = wavyOutline(base, 44, -6, 6, waves);
    pictures.opening = inner;
    QPainter p(&pictures.frame);
    renderHints(p);
    const QPainterPath band = ring(outer, inner);
    drawShadow(p, pictures.frame.size(), band, QPointF(2, 4), 4, 140);
    // The sweep starts at the top. The first and last hue are the same, so no seam shows where the
    // circle closes.
    QConicalGradient rainbow(base.center(), 90);
    const uint32_t hues[]
        = { 0xff5a5f, 0xffb23e, 0xffe14d, 0x5fd068, 0x3fa9f5, 0xa66cff, 0xff5a5f };
    for (int i = 0; i < 7; ++i)
        rainbow.setColorAt(i / 6.0, color(hues[i]));
    p.fillPath(band, rainbow);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color(0xffffff), 3.5));
    p.drawPath(outer);
    p.drawPath(inner);
    p.setPen(QPen(QColor(40, 30, 60, 90), 1.2));
    // Offset 20 is just outside the white line, whose outer side lies at 18 + 1.75, and keeps the
    // frame visible on a white page.
    p.drawPath(wavyOutline(base, 44, 20, 6, waves));
    // White dots along the middle of the band.
    const QPainterPath middle = wavyOutline(base, 44, 6, 6, waves);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    // Two dots a wave, 44 in all. The quarter step moves the first one off the start of the path.
    for (int i = 0; i < waves * 2; ++i)
        p.drawEllipse(middle.pointAtPercent((i + 0.25) / (waves * 2.0)), 3.2, 3.2);
    return pictures;
}

FramePictures cardFrame()
{
    FramePictures pictures { transparentImage(FrameWidth, FrameHeight), {}, 0 };
    const QRectF window = frameRect(28);
    pictures.opening = roundedRect(window, 18);
    QPainter p(&pictures.frame);
    renderHints(p);
    const QPainterPath card = roundedRect(window.adjusted(-7, -7, 7, 7), 24);
    drawShadow(p, pictures.frame.size(), card, QPointF(0, 7), 6, 130);
    // The shadow is cast by the full card and lies in the opening too. It is cleared before the
    // white ring is filled, so the ring's smooth inner edge is not cut into.
    clearOpening(p, pictures.opening);
    p.fillPath(ring(card, pictures.opening), color(0xffffff));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 40), 1.5));
    p.drawPath(card);
    return pictures;
}

void makeFrames(const QString &folder)
{
    // The numbers are the names that Slot::frameName refers to. Renumbering a frame here changes
    // the menus that use it.
    const std::pair<const char *, FramePictures (*)()> frames[] = {
        { "01", thinRoundedFrame },
        { "02", pearlOvalFrame },
        { "03", snapshotFrame },
        { "04", ornateGoldFrame },
        { "05", scallopedFrame },
        { "06", cardFrame },
    };
    for (const auto &[name, make] : frames) {
        const FramePictures pictures = make();
        QImage mask = transparentImage(FrameWidth, FrameHeight);
        {
            QPainter p(&mask);
            renderHints(p);
            QPainterPath outside;
            outside.addRect(QRectF(0, 0, FrameWidth, FrameHeight));
            // The whole picture with the opening as a hole: opaque where content has to go,
            // transparent where it stays. Only the mask's alpha matters to previewMenu().
            p.fillPath(ring(outside, pictures.opening), Qt::black);
        }
        GeneratedSet::savePng(pictures.frame, folder + "/" + name + "-frame.png");
        GeneratedSet::savePng(mask, folder + "/" + name + "-mask.png");
    }
}

// ---------------------------------------------------------------------------------------
// Backgrounds: soft gradients computed per pixel, then drawn over. Not dithered: the menu
// video's encoder would smooth the dither away, and it triples the file size.

constexpr int BackgroundWidth = 1920;
// The backgrounds are 16:9. A 640 x 480 menu shows only their middle, so nothing important should
// sit near the left and right edges.
constexpr int BackgroundHeight = 1080;

using Shade = std::function<Rgb(double x, double y)>; // x, y in 0..1, y down

QImage shaded(const Shade &shade)
{
    QImage image(BackgroundWidth, BackgroundHeight, QImage::Format_RGB32);
    for (int y = 0; y < BackgroundHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < BackgroundWidth; ++x) {
            // Adding 0.5 samples at the pixel's centre, which keeps the shading symmetric: the
            // first and last pixel are equally far from the edges.
            const Rgb c = shade((x + 0.5) / BackgroundWidth, (y + 0.5) / BackgroundHeight);
            // A glow can push a channel above 255. Near the light of the kids' sky, blue comes to
            // about 243 * 1.12 * 0.99 = 270; without the clamp qRgb() would keep only the low
            // byte, 14, and leave a dark blotch.
            auto channel = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            line[x] = qRgb(channel(c.r), channel(c.g), channel(c.b));
        }
    }
    return image;
}

// A vertical blend from top to bottom with a soft light near the upper middle and darker
// corners.
Shade softGradient(Rgb top, Rgb bottom, double glow, double vignette)
{
    // Captures by value, since the function is called after softGradient() has returned and its
    // parameters are gone.
    return [=](double x, double y) {
        Rgb c = mix(top, bottom, y);
        // The light is centred at (0.5, 0.3). Stretching x by 1.6 makes up for most of the 16:9
        // shape, so it looks nearly round.
        const double dx = (x - 0.5) * 1.6, dy = y - 0.3;
        const double light = glow * std::exp(-(dx * dx + dy * dy) * 3.0);
        const double ex = x - 0.5, ey = y - 0.5;
        // The darkening grows with the squared distance from the middle. In a corner that is 0.5 *
        // 2.2 = 1.1, limited to 1, so the corner gets the full vignette: 0.35 leaves 65 % of the
        // colour.
        const double dark = 1.0 - vignette * std::min(1.0, (ex * ex + ey * ey) * 2.2);
        const double f = (1.0 + light) * dark;
        return Rgb { c.r * f, c.g * f, c.b * f };
    };
}

// Rolling ground across the bottom of a background: a sine wave between base - height and
// base.
QPainterPath hillPath(double base, double height, double phase, double waves)
{
    const double w = BackgroundWidth;
    QPainterPath path;
    path.moveTo(0, BackgroundHeight);
    // The crest is drawn with straight pieces 1920 / 96 = 20 pixels long, short enough to look
    // smooth. The sine is brought into 0..1, so the line stays between base - height and base.
    for (int i = 0; i <= 96; ++i) {
        const double x = w * i / 96.0;
        path.lineTo(x, base - height * (0.5 + 0.5 * std::sin(x / w * 2 * Pi * waves + phase)));
    }
    path.lineTo(w, BackgroundHeight);
    path.closeSubpath();
    return path;
}

// A round light with a soft edge: full alpha in the middle, 70 % at the shoulder (0..1 of
// the radius), none at the rim.
void drawSoftDot(QPainter &p, QPointF at, double radius, const QColor &c, double shoulder)
{
    QRadialGradient dot(at, radius);
    QColor edge = c;
    dot.setColorAt(0, c);
    edge.setAlphaF(c.alphaF() * 0.7);
    dot.setColorAt(shoulder, edge);
    // The rim keeps the dot's own colour and only loses its alpha, so the edge does not turn grey
    // on the way out.
    edge.setAlpha(0);
    dot.setColorAt(1, edge);
    // The pen and brush stay changed after the call, so a caller has to set its own again before
    // drawing anything else.
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(at, radius, radius);
}

// Painted from back to front: lights, trees, hills, snow. Trees and snow draw from one random
// sequence, so adding or removing a draw in the tree loop moves all the snow as well.
QImage holidayBackground()
{
    QImage image = shaded(softGradient(hex(0xa8182a), hex(0x4c0610), 0.35, 0.35));
    QPainter p(&image);
    renderHints(p);
    const double w = BackgroundWidth, h = BackgroundHeight;
    // Strings of lights swinging across the top.
    Random random(11);
    const uint32_t bulbs[] = { 0xffd45c, 0x6fd17a, 0xfff4dc, 0xff8a5c };
    for (int row = 0; row < 2; ++row) {
        const double y0 = 40 + row * 70, sag = 90;
        QPainterPath wire;
        wire.moveTo(-20, y0);
        // Four swags side by side. A quadratic curve dips half as far as its control point, hence
        // sag * 2 for a dip of 90. The wire starts and ends 20 pixels outside the picture, so its
        // ends do not show.
        for (int k = 0; k < 4; ++k)
            wire.quadTo(w * (k + 0.5) / 4, y0 + sag * 2, w * (k + 1) / 4 + (k == 3 ? 20 : 0), y0);
        p.setPen(QPen(QColor(20, 50, 28, 200), 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wire);
        const int count = 34;
        for (int i = 0; i < count; ++i) {
            // The second row is shifted by half a step so its bulbs do not hang exactly under the
            // first. The largest value, (33.5 + 0.5) / 35, stays below 1.
            const QPointF at = wire.pointAtPercent((i + 0.5 + row * 0.5) / (count + 1));
            const QColor bulb = color(bulbs[(i + row) % 4]);
            // A faint halo on the wire first, then the solid bulb hanging 6 pixels below it. The
            // brush has to be set again, as drawSoftDot() leaves its gradient behind.
            drawSoftDot(p, at, 26, QColor(bulb.red(), bulb.green(), bulb.blue(), 110), 0.3);
            p.setBrush(bulb);
            p.drawEllipse(at + QPointF(0, 6), 6, 9);
        }
    }
    // Snowy hills with fir trees along the bottom.
    for (int i = 0; i < 16; ++i) {
        const double x = random.range(0, w), size = random.range(70, 150);
        const double base = h - 120 + random.range(-10, 30);
        QPainterPath tree;
        for (int tier = 0; tier < 3; ++tier) {
            // The tiers overlap in height. For size 100, the first reaches from 112 above the base
            // to 25 above it, and the second starts at 84 above, so the tree has no gaps.
            const double top = base - size * (1.0 - tier * 0.28),
                         half = size * (0.34 - tier * 0.06);
            const double bottom = base - size * (0.35 - tier * 0.28) + 10;
            tree.moveTo(x, top - size * 0.12);
            tree.lineTo(x + half, bottom);
            tree.lineTo(x - half, bottom);
            tree.closeSubpath();
        }
        // With the default odd-even rule the overlaps of the tiers would be holes. Winding fill
        // with simplified() merges them into one outline, painted once at one alpha.
        tree.setFillRule(Qt::WindingFill);
        p.fillPath(tree.simplified(), QColor(16, 58, 34, 235));
    }
    // The farther, greyer hill comes first and the white one in front of it; both cover the trees
    // where they overlap them.
    p.fillPath(hillPath(h - 70, 60, 0.7, 1.3), QColor(236, 240, 246));
    p.fillPath(hillPath(h - 20, 50, 2.4, 1.3), QColor(255, 255, 255));
    // Soft snow dots.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 300; ++i) {
        const QPointF at(random.range(0, w), random.range(0, h));
        // The power favours small flakes: a draw of 0.5 gives 0.218 * 9 + 2, about 4, while the
        // radius can reach almost 11.
        const double r = std::pow(random.next(), 2.2) * 9 + 2;
        drawSoftDot(p, at, r, QColor(255, 255, 255, int(random.range(70, 210))), 0.6);
    }
    return image;
}

// A gold curl: an S-shaped stroke ending in small spirals.
void drawFlourish(QPainter &p, QPointF at, double size, double angle, bool mirror)
{
    // The curl is drawn in units of which 100 make the given size. The last transform applies
    // first, so the shape is scaled, mirrored, turned and then moved; as the mirroring comes
    // before the turn, the same curl with the angle negated and mirror switched is its exact
    // reflection.
    p.save();
    p.translate(at);
    p.rotate(angle);
    if (mirror)
        p.scale(-1, 1);
    p.scale(size / 100, size / 100);
    QPainterPath curl;
    curl.moveTo(0, 0);
    curl.cubicTo(30, -40, 70, -40, 90, -10);
    curl.cubicTo(100, 8, 80, 22, 66, 10);
    curl.cubicTo(58, 2, 66, -8, 74, -4);
    curl.moveTo(0, 0);
    curl.cubicTo(-20, 30, 20, 60, 50, 40);
    curl.cubicTo(64, 30, 56, 16, 46, 22);
    curl.moveTo(30, -26);
    curl.cubicTo(40, -60, 10, -80, -6, -60);
    p.setBrush(Qt::NoBrush);
    // The pen is scaled with the shape: 5 units at size 150 come out 7.5 pixels wide.
    p.setPen(QPen(QColor(176, 136, 56, 210), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(curl);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 156, 70, 220));
    p.drawEllipse(QPointF(0, 0), 7, 7);
    // Leaves along the curl.
    const QPointF leaves[] = { { 48, -33 }, { 14, 38 }, { 16, -50 } };
    const double turns[] = { -20, 40, -70 };
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(leaves[i]);
        p.rotate(turns[i]);
        QPainterPath leaf;
        leaf.moveTo(0, 0);
        leaf.quadTo(10, -12, 24, 0);
        leaf.quadTo(10, 12, 0, 0);
        p.fillPath(leaf, QColor(190, 150, 64, 200));
        p.restore();
    }
    p.restore();
}

QImage weddingBackground()
{
    QImage image = shaded([](double x, double y) {
        const Rgb centre = hex(0xfcf7ec), edge = hex(0xe6d8bb);
        const double dx = (x - 0.5) * 1.5, dy = y - 0.45;
        return mix(centre, edge, std::sqrt(dx * dx + dy * dy) * 1.25);
    });
    QPainter p(&image);
    renderHints(p);
    const double w = BackgroundWidth, h = BackgroundHeight;
    // A faint damask of small four-petal rosettes.
    p.setPen(Qt::NoPen);
    // Each second row is shifted by half a column, 48 pixels. The grid reaches 21 * 96 = 2016 and
    // 13 * 84 = 1092, just past the right and bottom edges.
    for (int row = 0; row < 14; ++row) {
        for (int column = 0; column < 22; ++column) {
            const QPointF at((column + (row % 2) * 0.5) * 96, row * 84);
            p.save();
            p.translate(at);
            for (int petal = 0; petal < 4; ++petal) {
                // The turns add up within the loop, a quarter each time; the restore below undoes
                // them before the next rosette.
                p.rotate(90);
                QPainterPath leaf;
                leaf.moveTo(0, 0);
                leaf.cubicTo(14, -6, 12, -20, 0, -22);
                leaf.cubicTo(-12, -20, -14, -6, 0, 0);
                p.fillPath(leaf, QColor(190, 160, 100, 18));
            }
            p.restore();
        }
    }
    // A double gold border with curls in the corners and at the top; the bottom middle is
    // left for the buttons.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(184, 144, 60, 200), 4));
    p.drawRect(QRectF(46, 46, w - 92, h - 92));
    p.setPen(QPen(QColor(184, 144, 60, 150), 1.5));
    p.drawRect(QRectF(60, 60, w - 120, h - 120));
    // Left and right curls have opposite angles and opposite mirror flags, which makes each pair
    // symmetric about the vertical middle. Change both of a pair together.
    drawFlourish(p, QPointF(86, 86), 150, 45, false);
    drawFlourish(p, QPointF(w - 86, 86), 150, -45, true);
    drawFlourish(p, QPointF(86, h - 86), 150, 135, true);
    drawFlourish(p, QPointF(w - 86, h - 86), 150, -135, false);
    drawFlourish(p, QPointF(w / 2, 70), 110, 100, false);
    drawFlourish(p, QPointF(w / 2, 70), 110, -100, true);
    return image;
}

QPainterPath star(QPointF centre, double outer, double inner, double angle)
{
    QPolygonF points;
    // Ten points, 36 degrees apart, alternate between the outer and inner radius. Subtracting Pi /
    // 2 puts the first tip at the top when the angle is 0, since y points down.
    for (int i = 0; i < 10; ++i) {
        const double a = angle + Pi * i / 5 - Pi / 2;
        const double r = i % 2 ? inner : outer;
        points << centre + QPointF(r * std::cos(a), r * std::sin(a));
    }
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    return path;
}

QImage kidsBackground()
{
    QImage image = shaded(softGradient(hex(0x42b8ee), hex(0xc4ecff), 0.12, 0.1));
    QPainter p(&image);
    renderHints(p);
    const double w = BackgroundWidth, h = BackgroundHeight;
    // Sun in the top left corner.
    p.setPen(Qt::NoPen);
    const QPointF sun(150, 140);
    // Twelve rays, 30 degrees apart, each drawn pointing up and then turned about the sun's
    // centre. They start 120 from it, so a gap of sky stays between them and the disc of radius
    // 100.
    for (int i = 0; i < 12; ++i) {
        p.save();
        p.translate(sun);
        p.rotate(i * 30);
        QPainterPath ray;
        ray.moveTo(-14, -120);
        ray.lineTo(0, -175);
        ray.lineTo(14, -120);
        ray.closeSubpath();
        p.fillPath(grown(ray, 10), color(0xffd23f));
        p.restore();
    }
    QRadialGradient sunFill(sun - QPointF(20, 20), 110);
    sunFill.setColorAt(0, color(0xfff3a0));
    sunFill.setColorAt(1, color(0xffc21a));
    p.setBrush(sunFill);
    p.drawEllipse(sun, 100, 100);
    // Clouds.
    auto cloud = [&](QPointF at, double s) {
        // All offsets and radii are multiplied by s, so one drawing serves each size of cloud.
        QPainterPath path;
        path.addEllipse(at + QPointF(-70, -10) * s, 60 * s, 44 * s);
        path.addEllipse(at + QPointF(0, -36) * s, 70 * s, 60 * s);
        path.addEllipse(at + QPointF(70, -8) * s, 60 * s, 46 * s);
        path.addRoundedRect(
            QRectF(at + QPointF(-120, -10) * s, QSizeF(240 * s, 54 * s)), 27 * s, 27 * s);
        // Merged into one outline; otherwise the overlapping puffs would show as holes or seams.
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path.simplified(), QColor(255, 255, 255, 235));
    };
    cloud(QPointF(w - 330, 150), 1.1);
    cloud(QPointF(w * 0.45, 110), 0.75);
    cloud(QPointF(w - 120, 420), 0.6);
    // Rolling hills.
    auto hill = [&](double base, double height, double phase, double waves, uint32_t top,
                    uint32_t bottom) {
        // The gradient starts at the highest the crest can reach, base - height, and ends at the
        // bottom of the picture, so the whole hill lies within it.
        p.fillPath(hillPath(base, height, phase, waves),
            verticalGradient(base - height, h, { { 0, color(top) }, { 1, color(bottom) } }));
    };
    hill(h - 120, 110, 0.4, 1.1, 0x8fdc5a, 0x4fb33a);
    hill(h - 40, 80, 2.2, 1.6, 0x6fcc45, 0x2f9a2a);
    // Confetti: stars, dots and squiggles in bright colours.
    Random random(23);
    const uint32_t colours[]
        = { 0xff5a5f, 0xffb23e, 0xffe14d, 0xa66cff, 0xff7ac6, 0x3fa9f5, 0x2fd0b5 };
    for (int i = 0; i < 90; ++i) {
        const QPointF at(random.range(0, w), random.range(0, h - 140));
        // range(0, 7) stays below 7, so the cut to int gives 0 to 6, the valid indexes of the
        // seven colours. A colour added to the list needs this bound raised.
        const QColor c = color(colours[int(random.range(0, 7))], 230);
        const double size = random.range(10, 26);
        // 0 is a star, 1 a dot, 2 a squiggle. Stars and squiggles draw one more random number for
        // their angle and dots do not, so changing one piece's kind changes all that follow it.
        const int kind = int(random.range(0, 3));
        if (kind == 0) {
            const QPainterPath shape = star(at, size, size * 0.45, random.range(0, Pi));
            p.fillPath(grown(shape, 4), c);
        } else if (kind == 1) {
            p.setBrush(c);
            p.drawEllipse(at, size * 0.55, size * 0.55);
        } else {
            QPainterPath squiggle;
            squiggle.moveTo(at);
            squiggle.cubicTo(
                at + QPointF(size, -size), at + QPointF(size, size), at + QPointF(2 * size, 0));
            // Turns the squiggle about its own starting point. The restore also brings back the
            // state without a pen, which the dots need to stay free of an outline.
            p.save();
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(c, 6, Qt::SolidLine, Qt::RoundCap));
            p.translate(at);
            p.rotate(random.range(0, 180));
            p.translate(-at);
            p.drawPath(squiggle);
            p.restore();
        }
    }
    return image;
}

QImage darkBackground()
{
    QImage image = shaded(softGradient(hex(0x3b3e44), hex(0x111214), 0.3, 0.45));
    QPainter p(&image);
    renderHints(p);
    const double w = BackgroundWidth, h = BackgroundHeight;
    // A few soft out-of-focus lights and two faint sweeping bands.
    Random random(37);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 26; ++i) {
        const QPointF at(random.range(0, w), random.range(0, h));
        const double r = random.range(30, 120);
        // Alpha 8 to 25 of 255 keeps each light barely visible; where several overlap they add up.
        // The shoulder at 0.8 gives them an almost flat middle, as out of focus.
        drawSoftDot(p, at, r, QColor(210, 220, 235, int(random.range(8, 26))), 0.8);
    }
    for (int band = 0; band < 2; ++band) {
        QPainterPath path;
        const double y0 = h * (0.72 + band * 0.08);
        path.moveTo(0, y0);
        // The upper edge runs from left to right and the lower one back, 30 to 34 pixels beneath
        // it at the ends. The second band lies 8 % of the height lower and is fainter, alpha 11
        // instead of 16.
        path.cubicTo(w * 0.35, y0 - 260, w * 0.65, y0 + 120, w, y0 - 180);
        path.lineTo(w, y0 - 150);
        path.cubicTo(w * 0.65, y0 + 150, w * 0.35, y0 - 230, 0, y0 + 34);
        path.closeSubpath();
        p.fillPath(path, QColor(190, 200, 215, 16 - band * 5));
    }
    return image;
}

QImage lightBackground()
{
    QImage image = shaded(softGradient(hex(0xfaf8f3), hex(0xebe6dc), 0.03, 0.18));
    QPainter p(&image);
    renderHints(p);
    const double w = BackgroundWidth, h = BackgroundHeight;
    // Paper fibres: a scatter of very faint short curves.
    Random random(41);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 900; ++i) {
        const QPointF at(random.range(0, w), random.range(0, h));
        const double angle = random.range(0, 2 * Pi), length = random.range(8, 30);
        const QPointF end = at + QPointF(std::cos(angle), std::sin(angle)) * length;
        QPainterPath fibre;
        fibre.moveTo(at);
        // The control point is the middle of the fibre moved by up to 5 pixels each way, which
        // bends it slightly.
        fibre.quadTo((at + end) / 2 + QPointF(random.range(-5, 5), random.range(-5, 5)), end);
        p.setPen(QPen(QColor(120, 105, 80, int(random.range(10, 26))), 1.0));
        p.drawPath(fibre);
    }
    // Soft grey-blue waves in the lower corner.
    for (int wave = 0; wave < 3; ++wave) {
        QPainterPath path;
        const double y0 = h - 60 - wave * 55;
        path.moveTo(0, h);
        path.lineTo(0, y0);
        path.cubicTo(w * 0.3, y0 - 120, w * 0.55, y0 + 90, w, y0 - 60 - wave * 30);
        path.lineTo(w, h);
        path.closeSubpath();
        p.fillPath(path, QColor(150, 170, 190, 20 + wave * 4));
    }
    return image;
}

void makeBackgrounds(const QString &folder)
{
    // Plain colours: top and bottom of a soft gradient.
    const std::pair<uint32_t, uint32_t> plain[] = {
        { 0x44505f, 0x1a2029 }, // deep blue-grey
        { 0x7a2433, 0x2c0a12 }, // burgundy
        { 0x2f6048, 0x10241a }, // forest green
        { 0xcdb898, 0x8c7658 }, // warm sand
        { 0x2e7079, 0x102e34 }, // teal slate
        { 0x634478, 0x21142b }, // plum
    };
    for (int i = 0; i < 6; ++i) {
        // Two digits padded with zeros: "AColor_01" to "AColor_06". None of the layouts in
        // menuLayouts() uses these plain ones.
        const QString name = QString("AColor_%1").arg(i + 1, 2, 10, QChar('0'));
        GeneratedSet::savePng(
            shaded(softGradient(hex(plain[i].first), hex(plain[i].second), 0.22, 0.3)),
            folder + "/" + name + ".png");
    }
    // From here on the file names must equal MenuLayout::name, which writeMenu() stores as the
    // background's name and previewMenu() uses to load the picture.
    GeneratedSet::savePng(holidayBackground(), folder + "/Holiday.png");
    GeneratedSet::savePng(weddingBackground(), folder + "/Wedding.png");
    GeneratedSet::savePng(kidsBackground(), folder + "/Kids.png");
    GeneratedSet::savePng(darkBackground(), folder + "/Dark.png");
    GeneratedSet::savePng(lightBackground(), folder + "/Light.png");
}

// ---------------------------------------------------------------------------------------
// Menu layouts. Rectangles are on the menu canvas with the origin at the bottom left.

struct Slot
{
    // The lower left corner and the size, before the rotation.
    int x, y, width, height;
    // In degrees about the slot's centre; positive turns counter-clockwise, as previewMenu()
    // negates it for QPainter, which turns clockwise.
    double rotation;
    // Number of the frame in makeFrames(): "03" stands for 03-frame.png and 03-mask.png.
    QString frameName;
};

// One menu to write. Name and aspect together form the file name, so the pair must be unique; the
// name also selects the background.
struct MenuLayout
{
    QString name;
    int aspect; // 0: 640 x 480, 1: 854 x 480
    QString buttonStyle;
    std::vector<Slot> places;
};

constexpr int ButtonItemWidth = 80;
constexpr int ButtonItemHeight = 70;

// The slots must stay clear of the buttons, which reach up to 16 + 70 = 86. The lowest slots start
// at 104; tilted by 6 degrees, a 184 x 138 slot there dips about 9 lower, to 95. Within a layout
// the slots keep the order given here in the written menu.
std::vector<MenuLayout> menuLayouts()
{
    return {
        { "Holiday", 0, "03",
            { { 120, 262, 180, 135, -4, "03" }, { 340, 262, 180, 135, 3, "03" },
                { 120, 108, 180, 135, 2, "03" }, { 340, 108, 180, 135, -3, "03" } } },
        { "Holiday", 1, "03",
            { { 36, 168, 176, 132, -5, "03" }, { 238, 186, 176, 132, 3, "03" },
                { 440, 186, 176, 132, -3, "03" }, { 642, 168, 176, 132, 5, "03" } } },
        { "Wedding", 0, "02", { { 64, 140, 240, 180, 0, "02" }, { 336, 140, 240, 180, 0, "02" } } },
        { "Wedding", 1, "02",
            { { 75, 150, 200, 150, 0, "02" }, { 299, 124, 256, 192, 0, "04" },
                { 579, 150, 200, 150, 0, "02" } } },
        { "Kids", 0, "04",
            { { 40, 256, 168, 126, -6, "05" }, { 236, 256, 168, 126, 4, "05" },
                { 432, 256, 168, 126, -3, "05" }, { 40, 108, 168, 126, 5, "05" },
                { 236, 108, 168, 126, -4, "05" }, { 432, 108, 168, 126, 6, "05" } } },
        { "Kids", 1, "04",
            { { 103, 262, 184, 138, -6, "05" }, { 335, 262, 184, 138, 4, "05" },
                { 567, 262, 184, 138, -3, "05" }, { 103, 104, 184, 138, 5, "05" },
                { 335, 104, 184, 138, -4, "05" }, { 567, 104, 184, 138, 6, "05" } } },
        { "Dark", 0, "01",
            { { 116, 264, 184, 138, 0, "01" }, { 340, 264, 184, 138, 0, "01" },
                { 116, 106, 184, 138, 0, "01" }, { 340, 106, 184, 138, 0, "01" } } },
        { "Dark", 1, "01",
            { { 47, 156, 232, 174, 0, "01" }, { 311, 156, 232, 174, 0, "01" },
                { 575, 156, 232, 174, 0, "01" } } },
        { "Light", 0, "05", { { 40, 130, 260, 195, 0, "06" }, { 340, 130, 260, 195, 0, "06" } } },
        { "Light", 1, "05", { { 97, 118, 300, 225, 0, "06" }, { 457, 118, 300, 225, 0, "06" } } },
    };
}

// Any value but 0 gives the wide canvas. 480 * 16 / 9 is 853.3, taken up to the even 854.
QSize canvasSize(int aspect)
{
    return aspect == 0 ? QSize(640, 480) : QSize(854, 480);
}

// Either a thumbnail place with a frame name or a button with a button name. The other name stays
// empty, and writeMenu() and previewMenu() tell the two apart by that.
struct MenuItem
{
    QRect frame; // y up
    double rotation;
    int level;
    QString frameName, buttonName;
};

// Used for both the written menu and the preview, so the two agree on positions. Buttons come
// after the slots and are therefore drawn on top; they have level 2, the slots level 1.
std::vector<MenuItem> menuItems(const MenuLayout &layout)
{
    std::vector<MenuItem> items;
    for (const Slot &slot : layout.places)
        items.push_back({ QRect(slot.x, slot.y, slot.width, slot.height), slot.rotation, 1,
            slot.frameName, {} });
    const int gap = 24;
    const int width = canvasSize(layout.aspect).width();
    // Centres the row of three buttons, 3 * 80 + 2 * 24 = 288 wide: it starts at 176 on the 640
    // canvas and at 283 on the 854 one.
    int x = (width - (3 * ButtonItemWidth + 2 * gap)) / 2;
    for (const char *suffix : { "pre", "play", "next" }) {
        items.push_back({ QRect(x, 16, ButtonItemWidth, ButtonItemHeight), 0, 2, {},
            layout.buttonStyle + "-" + suffix });
        x += ButtonItemWidth + gap;
    }
    return items;
}

QString sizeString(QSize size)
{
    return QString("{%1, %2}").arg(size.width()).arg(size.height());
}

// Gives text such as "{{120, 262}, {180, 135}}": the origin, then the size.
QString rectString(const QRect &rect)
{
    return QString("{{%1, %2}, {%3, %4}}")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// Written element by element instead of through propertyListData(), so nothing sorts the keys: a
// new key has to be put in its alphabetical place by hand. A file that cannot be opened is
// reported and skipped, and the remaining menus are still written.
void writeMenu(const MenuLayout &layout, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        GeneratedSet::reportFailure(QStringLiteral("cannot write"), path);
        return;
    }
    QXmlStreamWriter xml(&file);
    GeneratedSet::startPropertyList(xml);
    xml.writeStartElement("dict");
    // Keys in sorted order, as property list writers put them.
    xml.writeTextElement("key", "bgName");
    xml.writeTextElement("string", layout.name);
    xml.writeTextElement("key", "items");
    xml.writeStartElement("array");
    for (const MenuItem &item : menuItems(layout)) {
        xml.writeStartElement("dict");
        if (!item.buttonName.isEmpty()) {
            xml.writeTextElement("key", "buttonName");
            xml.writeTextElement("string", item.buttonName);
        }
        xml.writeTextElement("key", "frame");
        xml.writeTextElement("string", rectString(item.frame));
        if (!item.frameName.isEmpty()) {
            xml.writeTextElement("key", "frameName");
            xml.writeTextElement("string", item.frameName);
        }
        xml.writeTextElement("key", "level");
        xml.writeTextElement("integer", QString::number(item.level));
        xml.writeTextElement("key", "rotation");
        // A real even when the angle is whole: -4 is written as -4 in a real element.
        xml.writeTextElement("real", QString::number(item.rotation));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeTextElement("key", "menuSize");
    xml.writeTextElement("string", sizeString(canvasSize(layout.aspect)));
    xml.writeEndElement();
    GeneratedSet::endPropertyList(xml);
    // The stream writer's output may still sit in QFile's buffer, so errors of the disk can show
    // up only at the flush; error() also catches one from an earlier write.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        GeneratedSet::reportFailure(QStringLiteral("cannot write"), path);
}

// ---------------------------------------------------------------------------------------
// Preview: the menu as the template menu draws it, with a grey stand-in for each thumbnail.

QRectF fitted(QSizeF picture, const QRectF &into)
{
    // Keeps the proportions. A 160 x 140 button in 76 x 66 is limited by the height and becomes
    // 75.4 x 66, centred in the rectangle.
    const QSizeF size = picture.scaled(into.size(), Qt::KeepAspectRatio);
    return QRectF(into.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QImage placeholder(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    renderHints(p);
    // Covers the whole image with opaque colours, which also replaces the undefined pixels of the
    // new QImage.
    p.fillRect(image.rect(),
        verticalGradient(0, size.height(), { { 0, color(0x9aa0a8) }, { 1, color(0x6c727a) } }));
    // A simple mountain and sun, so a thumbnail reads as a picture.
    QPainterPath hills;
    hills.moveTo(0, size.height());
    hills.lineTo(size.width() * 0.3, size.height() * 0.45);
    hills.lineTo(size.width() * 0.5, size.height() * 0.7);
    hills.lineTo(size.width() * 0.7, size.height() * 0.35);
    hills.lineTo(size.width(), size.height());
    p.fillPath(hills, color(0x50565e));
    p.setPen(Qt::NoPen);
    p.setBrush(color(0xc4c8cd));
    p.drawEllipse(QPointF(size.width() * 0.78, size.height() * 0.25), size.height() * 0.1,
        size.height() * 0.1);
    return image;
}

// Loads the pictures back from the plugin folder, so buttons, frames and backgrounds must have
// been written first, and the preview shows what the files really hold.
QImage previewMenu(const MenuLayout &layout, const QString &plugin)
{
    const QSize canvas = canvasSize(layout.aspect);
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    renderHints(p);
    const QImage background(plugin + "/backgrounds/" + layout.name + ".png");
    // Fill: the background covers the canvas, centred, cut at the long sides.
    const QSizeF cover
        = QSizeF(background.size()).scaled(QSizeF(canvas), Qt::KeepAspectRatioByExpanding);
    // On the 640 x 480 canvas a 1920 x 1080 background becomes 853.3 x 480 and starts at x =
    // -106.7, so as much is cut on the left as on the right.
    p.drawImage(QRectF(QPointF((canvas.width() - cover.width()) / 2,
                           (canvas.height() - cover.height()) / 2),
                    cover),
        background);
    for (const MenuItem &item : menuItems(layout)) {
        QImage picture;
        if (!item.buttonName.isEmpty()) {
            picture = QImage(plugin + "/buttons/" + item.buttonName + ".png");
        } else {
            const QImage frame(plugin + "/frames/" + item.frameName + "-frame.png");
            const QImage mask(plugin + "/frames/" + item.frameName + "-mask.png");
            // The framed thumbnail is put together on a layer of its own; erasing with the mask
            // directly on the menu would punch holes in the background.
            picture = transparentImage(item.frame.width(), item.frame.height());
            QPainter q(&picture);
            renderHints(q);
            const QRect all = picture.rect();
            q.drawImage(all.adjusted(5, 5, -5, -5), placeholder(all.adjusted(5, 5, -5, -5).size()));
            // Erases the thumbnail wherever the mask is opaque, so only the part in the opening
            // remains.
            q.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            q.drawImage(QRectF(all), mask);
            // Must be set back before the frame is drawn, or the frame would erase as well instead
            // of covering the cut edge.
            q.setCompositionMode(QPainter::CompositionMode_SourceOver);
            q.drawImage(QRectF(all), frame);
        }
        // The canvas is y-up; the picture is drawn y-down, so flip the rectangle and turn the
        // other way.
        const QRectF frame(item.frame.x(), canvas.height() - item.frame.y() - item.frame.height(),
            item.frame.width(), item.frame.height());
        // Turns the item about its own centre. For the first Holiday slot the flip above gives y =
        // 480 - 262 - 135 = 83.
        p.save();
        p.translate(frame.center());
        p.rotate(-item.rotation);
        p.translate(-frame.center());
        p.drawImage(fitted(picture.size(), frame.adjusted(2, 2, -2, -2)), picture);
        p.restore();
    }
    return image;
}

} // namespace

// The order matters: folders, then pictures and menus, then the preview, which reads those
// pictures, and last the comparison of the finished set.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    GeneratedSet::setProgramName("make-menu-templates");
    const auto line
        = GeneratedSet::parseCommandLine(app.arguments().mid(1), { "preview", "compare" });
    if (!line)
        return 2;
    const QString output = line->output;
    // value() returns an empty string for an option not given, and the steps below are skipped on
    // that.
    const QString preview = line->folders.value("preview");
    const QString compare = line->folders.value("compare");

    const QString plugin = output + "/menu_template.plugin";
    // Without its folder nothing could be written, so this ends the run at once. Failures of
    // single files are only recorded and decide the exit code at the end.
    for (const char *folder : { "buttons", "frames", "backgrounds", "menus" })
        if (!GeneratedSet::makeFolder(plugin + "/" + folder))
            return 1;
    makeButtons(plugin + "/buttons");
    makeFrames(plugin + "/frames");
    makeBackgrounds(plugin + "/backgrounds");
    for (const MenuLayout &layout : menuLayouts())
        writeMenu(
            layout, QString("%1/menus/%2-%3.plist").arg(plugin, layout.name).arg(layout.aspect));
    // The transitions' background, scaled to cover the frame it fills: a plain picture of the
    // wide shape is the same at every size, and a 1920 x 1080 one held 8 MiB for good.
    QImage black(16, 9, QImage::Format_RGB32);
    black.fill(Qt::black);
    GeneratedSet::savePng(black, output + "/Black.png");

    if (!preview.isEmpty()) {
        if (!GeneratedSet::makeFolder(preview))
            return 1;
        for (const MenuLayout &layout : menuLayouts())
            GeneratedSet::savePng(previewMenu(layout, plugin),
                QString("%1/%2-%3.png").arg(preview, layout.name).arg(layout.aspect));
    }
    // Skipped after a failed write, since an incomplete set would only add misleading differences.
    // The two names limit the check to what this program ships, leaving out other files in either
    // folder.
    if (!GeneratedSet::failed() && !compare.isEmpty()
        && !GeneratedSet::sameSet(output, compare, { "menu_template.plugin", "Black.png" }))
        return 1;
    // Also covers preview pictures that could not be saved.
    return GeneratedSet::failed() ? 1 : 0;
}
