// make-slideshow-templates OUTDIR [--compare DIR]: writes the photo slideshow sets we ship:
// OUTDIR/Slideshows.plugin (one folder per template: its property list, main and index
// compositions and thumbnail), OUTDIR/TransQuartzs.bundle (the transitions between menu
// pictures) and the eight sample pictures OUTDIR/Preview0.png to Preview7.png that the theme
// chooser previews templates with. The thumbnails are frames of the templates drawn by our
// composition renderer with the sample pictures, so they show what the template does.
// Everything comes from the tables below and fixed seeds, so a rerun writes the same bytes.
// With --compare, the sets just made are checked against those in DIR (see GeneratedSet).
// Exit code 1 with a message on stderr when a file cannot be written or the comparison
// fails; 2 for a bad command line.

#include "GeneratedSet.h"

#include <composition/PhotoTimeline.h>
#include <composition/QCComposition.h>
#include <composition/QCRenderer.h>
#include <graphics/CIImage.h>

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantMap>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using GeneratedSet::Random;

// The sample pictures are the size of a photo's working copy.
constexpr int PhotoWidth = 800;
constexpr int PhotoHeight = 600;
// The scenes table in samplePicture is declared with this size, so raising the count without
// adding a scene leaves a null function pointer in the last place.
constexpr int SampleCount = 8;
// The theme chooser's tile shows a 4:3 picture.
constexpr int ThumbnailWidth = 160;
// Both sizes are 4:3 (800 x 600 and 160 x 120), so thumbnail() can scale the samples with the
// aspect ratio ignored and still not distort them. Changing one size alone would stretch the
// pictures.
constexpr int ThumbnailHeight = 120;

QVariantMap composition(const QString &program, const QVariantMap &parameters)
{
    return { { "CompositionFormat", Platform::QCComposition::formatVersion },
        { "Program", program }, { "Parameters", parameters } };
}

// ---------------------------------------------------------------------------------------
// The sample pictures: eight landscapes of plain shapes and gradients.

QColor rgb(uint32_t value)
{
    // The QRgb overload of fromRgb ignores the alpha byte and gives an opaque colour, which is why
    // the tables can write plain 0xRRGGBB values.
    return QColor::fromRgb(value);
}

void sky(QPainter &p, uint32_t top, uint32_t horizon, double horizonY)
{
    QLinearGradient g(0, 0, 0, horizonY);
    g.setColorAt(0, rgb(top));
    g.setColorAt(1, rgb(horizon));
    // The fill runs one row past the horizon, under whatever the scene draws from there down. The
    // gradient pads that row with its last colour.
    p.fillRect(QRectF(0, 0, PhotoWidth, horizonY + 1), g);
}

// The halo reaches four radii out and goes down first, so that the solid disc lies on top of it: a
// radius of 34 gives a halo of 136. Both ends of the halo have the same colour and only the alpha
// drops to 0, so the glow fades without changing hue.
void sun(QPainter &p, QPointF centre, double radius, uint32_t core, uint32_t glow)
{
    QRadialGradient halo(centre, radius * 4);
    QColor outer = rgb(glow);
    halo.setColorAt(0, outer);
    outer.setAlpha(0);
    halo.setColorAt(1, outer);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(centre, radius * 4, radius * 4);
    p.setBrush(rgb(core));
    p.drawEllipse(centre, radius, radius);
}

// A ridge from left to right around baseY, made rough by midpoint displacement.
QPainterPath ridge(Random &random, double baseY, double height, double roughness)
{
    // 65 is 2^6 + 1: halving the step from 32 down to 1 then lands on a midpoint each time and
    // fills every point between the two ends. Another count needs a matching first step.
    std::vector<double> points(65, 0.0);
    points.front() = random.range(-1, 1);
    points.back() = random.range(-1, 1);
    for (size_t step = 32; step >= 1; step /= 2) {
        // The displacement shrinks with the step, giving large shapes first and fine detail last.
        // A roughness of 0.8 allows 0.8 either way at step 32, 0.4 at step 16 and 0.025 at step 1.
        const double spread = roughness * double(step) / 32;
        for (size_t i = step; i < points.size(); i += 2 * step)
            points[i] = (points[i - step] + points[i + step]) / 2 + random.range(-spread, spread);
    }
    // The outline starts and ends at the bottom corners, so the filled ridge covers everything
    // down to the picture's edge. A point of -1 lies on baseY and +1 at baseY - height; with base
    // 330 and height 170 that is 330 and 160. Rough ridges can go beyond both, as the points are
    // not clamped.
    QPainterPath path(QPointF(0, PhotoHeight));
    for (size_t i = 0; i < points.size(); ++i)
        path.lineTo(double(i) / 64 * PhotoWidth, baseY - height * (0.5 + points[i] / 2));
    path.lineTo(PhotoWidth, PhotoHeight);
    path.closeSubpath();
    return path;
}

void fillPath(QPainter &p, const QPainterPath &path, const QBrush &brush)
{
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawPath(path);
}

// y0 and y1 are picture coordinates, not relative to the shape being filled. Above y0 and below y1
// the end colours continue unchanged.
QLinearGradient vertical(double y0, uint32_t a, double y1, uint32_t b)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, rgb(a));
    g.setColorAt(1, rgb(b));
    return g;
}

void lakeAtDawn(QPainter &p, Random &random)
{
    const double horizon = 380;
    sky(p, 0x5d7fc0, 0xf8c89a, horizon);
    sun(p, QPointF(560, 330), 34, 0xfff3d6, 0xffd49a);
    fillPath(p, ridge(random, 330, 170, 0.9), vertical(180, 0x6d6f9a, 380, 0x8a7f9f));
    fillPath(p, ridge(random, 385, 110, 0.7), vertical(270, 0x3f4a6b, 385, 0x56607a));
    // The lake mirrors the scene above it, darker and a little blue.
    const auto &canvas = *static_cast<const QImage *>(p.device());
    // A copy is taken because the picture is about to be painted onto itself. It holds rows 160 to
    // 379, so the sky, sun and both ridges must already be drawn. The cast above relies on the
    // painter having been opened on a QImage, as samplePicture does.
    const QImage above = canvas.copy(0, int(horizon) - 220, PhotoWidth, 220);
    p.save();
    // Together with the flip below this maps y to 760 - y: row 380 stays on the shore and row 160
    // lands on 600, the bottom edge. The strip is 220 high because that is the depth of the lake;
    // a different horizon needs a different strip.
    p.translate(0, 2 * horizon);
    p.scale(1, -1);
    p.drawImage(QRectF(0, horizon - 220, PhotoWidth, 220), above);
    p.restore();
    p.fillRect(QRectF(0, horizon, PhotoWidth, PhotoHeight - horizon), QColor(20, 40, 80, 110));
    p.setPen(QPen(QColor(255, 235, 210, 90), 2));
    for (int i = 0; i < 26; ++i) {
        // The glints stay between 388 and 598, clear of the shoreline and the bottom edge.
        const double y = horizon + 8 + random.range(0, PhotoHeight - horizon - 10);
        const double x = random.range(380, 700), w = random.range(20, 90);
        p.drawLine(QPointF(x, y), QPointF(x + w, y));
    }
}

void beach(QPainter &p, Random &random)
{
    const double horizon = 300;
    sky(p, 0x2f7fcf, 0xc7ebff, horizon);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < 5; ++i) {
        const QPointF c(random.range(60, 740), random.range(60, 200));
        // Four ellipses 26 apart, each 68 wide, overlap into one cloud; their offsets from the
        // centre are -40, -14, 12 and 38.
        for (int k = 0; k < 4; ++k)
            p.drawEllipse(c + QPointF(k * 26 - 40, random.range(-8, 8)), 34, 20);
    }
    p.fillRect(
        QRectF(0, horizon, PhotoWidth, 200), vertical(horizon, 0x1d6fa8, horizon + 200, 0x35a8c8));
    QPainterPath sand(QPointF(0, PhotoHeight));
    sand.lineTo(0, 470);
    sand.cubicTo(250, 420, 520, 470, 800, 430);
    sand.lineTo(800, PhotoHeight);
    fillPath(p, sand, vertical(420, 0xf1dfb4, 600, 0xd9bd85));
    p.setPen(QPen(QColor(255, 255, 255, 180), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // This is the upper edge of the sand moved up by 8 at every control point (470 to 462, 420 to
    // 412, 430 to 422), so a change to the sand's curve has to be repeated here.
    QPainterPath foam(QPointF(0, 462));
    foam.cubicTo(250, 412, 520, 462, 800, 422);
    p.drawPath(foam);
    // A palm leaning in from the left.
    p.setPen(QPen(rgb(0x5a3b22), 14, Qt::SolidLine, Qt::RoundCap));
    QPainterPath trunk(QPointF(90, 600));
    trunk.cubicTo(110, 450, 150, 330, 230, 250);
    p.drawPath(trunk);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0x2f6b2a));
    for (int i = 0; i < 7; ++i) {
        // Seven leaves fan out from the trunk's end at (230, 250), at angles from -2.6 to 1.9
        // radians; y grows downwards, so negative angles point up. The added 40 makes the tips
        // droop: the first is at about (101, 244). The two curves bend 40 and 10 above the
        // straight line to the tip, which leaves a thin arched blade between them.
        const double angle = -2.6 + i * 0.75;
        QPainterPath leaf(QPointF(230, 250));
        const QPointF tip(230 + 150 * std::cos(angle), 250 + 90 * std::sin(angle) + 40);
        leaf.quadTo(QPointF(230, 250) + (tip - QPointF(230, 250)) * 0.5 + QPointF(0, -40), tip);
        leaf.quadTo(QPointF(230, 250) + (tip - QPointF(230, 250)) * 0.5 + QPointF(0, -10),
            QPointF(230, 250));
        p.drawPath(leaf);
    }
}

void cityAtNight(QPainter &p, Random &random)
{
    sky(p, 0x070b22, 0x2c3d78, PhotoHeight);
    p.setPen(Qt::NoPen);
    // Stars go down to y 330 while buildings can rise to 220, so the buildings must be painted
    // afterwards to hide the stars behind them.
    for (int i = 0; i < 120; ++i) {
        p.setBrush(QColor(255, 255, 240, int(random.range(80, 230))));
        const double r = random.range(0.6, 1.8);
        p.drawEllipse(QPointF(random.range(0, 800), random.range(0, 330)), r, r);
    }
    sun(p, QPointF(640, 110), 26, 0xf4f1e0, 0x50608a);
    // Starting left of the edge cuts the first building off, so the skyline does not begin with a
    // wall exactly at 0.
    double x = -10;
    while (x < PhotoWidth) {
        const double w = random.range(50, 110), h = random.range(140, 380);
        const QRectF building(x, PhotoHeight - h, w, h);
        p.fillRect(building, QColor(12, 14, 26));
        // Windows are 7 x 9 on a grid of 14 x 18. The column limit keeps at least 3 of wall to the
        // right of the last window: a building 50 wide has columns at 8, 22 and 36, the last one
        // ending at 43.
        for (double wy = building.top() + 12; wy < PhotoHeight - 14; wy += 18)
            for (double wx = x + 8; wx < x + w - 10; wx += 14)
                if (random.next() < 0.45)
                    p.fillRect(
                        QRectF(wx, wy, 7, 9), QColor(255, 206, 110, int(random.range(120, 255))));
        x += w + random.range(2, 10);
    }
}

void meadow(QPainter &p, Random &random)
{
    sky(p, 0x4f9be0, 0xd8efff, 360);
    sun(p, QPointF(140, 110), 30, 0xfffbe8, 0xfff2b0);
    fillPath(p, ridge(random, 360, 80, 0.5), vertical(260, 0x7fb86a, 380, 0x6aa456));
    fillPath(p, ridge(random, 450, 90, 0.5), vertical(340, 0x5f9f43, 600, 0x3f7a2c));
    p.setPen(Qt::NoPen);
    const uint32_t petals[] = { 0xffffff, 0xf6d14b, 0xe8574a, 0xc77bd8 };
    for (int i = 0; i < 420; ++i) {
        const double y = random.range(430, 600);
        // Flowers grow towards the viewer: the radius is 1.5 at y 430 and 4.9 at y 600.
        const double r = 1.5 + (y - 430) / 50;
        p.setBrush(rgb(petals[i % 4]));
        p.drawEllipse(QPointF(random.range(0, 800), y), r, r);
    }
}

void forest(QPainter &p, Random &random)
{
    sky(p, 0x9bb7b0, 0xe3ede4, PhotoHeight);
    const uint32_t layers[] = { 0x9fb8a6, 0x6f927c, 0x44684f, 0x254332 };
    // Layers are painted from back to front with bases at 330, 410, 490 and 570. Each ground
    // rectangle reaches the bottom edge and covers the lower part of the layer behind it. Tree
    // heights are scaled by 0.7, 0.85, 1 and 1.15 for depth.
    for (int layer = 0; layer < 4; ++layer) {
        const double base = 330 + layer * 80;
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(layers[layer]));
        p.drawRect(QRectF(0, base, PhotoWidth, PhotoHeight - base));
        for (double x = random.range(-30, 0); x < PhotoWidth + 30; x += random.range(22, 48)) {
            const double h = random.range(90, 170) * (0.7 + 0.15 * layer);
            QPainterPath tree(QPointF(x, base - h));
            // The foot of the tree goes 2 below the top of the ground, so no soft antialiased edge
            // shows between them.
            tree.lineTo(x + h * 0.22, base + 2);
            tree.lineTo(x - h * 0.22, base + 2);
            tree.closeSubpath();
            p.drawPath(tree);
        }
        // Mist rising from behind the next layer.
        QLinearGradient mist(0, base - 70, 0, base + 10);
        mist.setColorAt(0, QColor(227, 237, 228, 0));
        mist.setColorAt(1, QColor(227, 237, 228, 150));
        p.fillRect(QRectF(0, base - 70, PhotoWidth, 80), mist);
    }
}

// Rock below, snow above a line a little under the summits.
QLinearGradient snowCapped(double top, double bottom, uint32_t rock)
{
    // The snow line is a fixed height in the picture, not a distance from each summit, so lower
    // peaks stay bare. Callers pass the ridge's baseY - height and baseY: for 80 and 380 the snow
    // begins to give way at 176 and is all rock from 206 down.
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, rgb(0xffffff));
    g.setColorAt(0.32, rgb(0xeef3fa));
    g.setColorAt(0.42, rgb(rock));
    g.setColorAt(1, rgb(rock).darker(140));
    return g;
}

void snowyPeaks(QPainter &p, Random &random)
{
    sky(p, 0x2f66b4, 0xdce9f7, 470);
    fillPath(p, ridge(random, 380, 300, 1.8), snowCapped(80, 380, 0x7d8ea8));
    fillPath(p, ridge(random, 480, 220, 1.6), snowCapped(260, 480, 0x5d6d86));
    p.fillRect(QRectF(0, 470, PhotoWidth, 130), vertical(470, 0xe8eef7, 600, 0xc8d4e6));
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0x27463a));
    for (double x = 10; x < PhotoWidth; x += random.range(30, 60)) {
        const double h = random.range(40, 90), base = random.range(520, 590);
        QPainterPath tree(QPointF(x, base - h));
        tree.lineTo(x + h * 0.25, base);
        tree.lineTo(x - h * 0.25, base);
        tree.closeSubpath();
        p.drawPath(tree);
    }
}

void desert(QPainter &p, Random &random)
{
    sky(p, 0xe9874a, 0xffe0aa, PhotoHeight);
    sun(p, QPointF(600, 250), 44, 0xfff6dc, 0xffc27a);
    const uint32_t sands[][2]
        = { { 0xe7a55a, 0xd08a41 }, { 0xd98b3a, 0xbd6f2a }, { 0xc7742d, 0x9f5a22 } };
    for (int layer = 0; layer < 3; ++layer) {
        const double base = 360 + layer * 80;
        // Each dune is closed along the bottom edge and hides the lower part of the one before it,
        // so the loop has to run from the farthest (base 360) to the nearest (base 520).
        QPainterPath dune(QPointF(0, PhotoHeight));
        dune.lineTo(0, base + random.range(-20, 20));
        dune.cubicTo(random.range(150, 300), base - random.range(40, 90), random.range(450, 600),
            base + random.range(0, 40), 800, base - random.range(0, 40));
        dune.lineTo(800, PhotoHeight);
        fillPath(p, dune, vertical(base - 80, sands[layer][0], PhotoHeight, sands[layer][1]));
    }
}

void autumn(QPainter &p, Random &random)
{
    sky(p, 0x8fb3d9, 0xf3e2c6, 420);
    p.fillRect(QRectF(0, 420, PhotoWidth, 180), vertical(420, 0x9a6a35, 600, 0x6e4621));
    QPainterPath path(QPointF(330, 600));
    path.cubicTo(370, 520, 420, 470, 410, 420);
    path.lineTo(430, 420);
    path.cubicTo(450, 470, 480, 530, 520, 600);
    fillPath(p, path, QColor(215, 190, 150));
    const uint32_t leaves[] = { 0xd9541e, 0xe8912d, 0xc23a22, 0xf0b73a, 0x9d3b1c };
    for (int i = 0; i < 14; ++i) {
        const double x = random.range(0, 800);
        // Trees within 70 of the footpath's far end at x 420 are left out, so 14 is an upper
        // limit. The test comes before the other draws, so a skipped tree uses up just one random
        // number.
        if (std::abs(x - 420) < 70)
            continue;
        const double base = random.range(430, 520), h = random.range(120, 220);
        p.setPen(QPen(rgb(0x4a2d18), 8));
        // The trunk stops at 0.6 of the height and the foliage is scattered around 0.7, so the
        // blobs drawn next cover its top.
        p.drawLine(QPointF(x, base), QPointF(x, base - h * 0.6));
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 6; ++k) {
            p.setBrush(rgb(leaves[(i + k) % 5]));
            p.drawEllipse(
                QPointF(x + random.range(-40, 40), base - h * 0.7 + random.range(-40, 30)),
                random.range(30, 55), random.range(26, 45));
        }
    }
}

// The index must be from 0 to SampleCount - 1; it is not checked before it picks the scene.
QImage samplePicture(int index)
{
    using Scene = void (*)(QPainter &, Random &);
    static const Scene scenes[SampleCount]
        = { lakeAtDawn, beach, cityAtNight, meadow, forest, snowyPeaks, desert, autumn };
    QImage image(PhotoWidth, PhotoHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Each scene has its own generator seeded from its index, so adding or removing random draws
    // in one scene leaves the other seven pictures unchanged. Moving a scene in the table changes
    // its seed and with it the picture.
    Random random(uint64_t(index) + 101);
    scenes[index](p, random);
    return image;
}

// ---------------------------------------------------------------------------------------
// The slideshow templates.

struct TemplateDesign
{
    const char *folder; // its folder in the plug-in; the grid's order
    const char *name; // file names: name.qtz, name Index.qtz, name.plist, name.png
    const char *transition;
    // Written twice: as PhotoDuration for the compositions and as NormalDuration in the property
    // list.
    double normalDuration;
    double maxDuration;
    double firstRatio;
    double lastRatio;
    double transitionDuration;
    // Sets how many pictures the thumbnail's timeline holds and the count for which BestDuration
    // is worked out.
    int bestCount;
    QVariantMap look; // further parameters of the main composition
    // 0 is the start of the transition and 1 its end.
    double thumbnailProgress; // where in the first transition the thumbnail is taken
};

std::vector<TemplateDesign> templateDesigns()
{
    const QVariantMap night { { "BackgroundBottom", "#05070d" }, { "BackgroundTop", "#1f2a44" } };
    QVariantMap card = { { "BackgroundBottom", "#1b2624" }, { "BackgroundTop", "#45605b" },
        { "PhotoScale", 0.8 }, { "Border", 0.022 }, { "CardColour", "#f4f0e6" } };
    // Rows are filled in by position, so their values must follow the field order of
    // TemplateDesign. An empty look adds no parameters to the main composition.
    return {
        { "01 Cube New", "Cube New", "Cube", 5, 20, 1, 1, 1.2, 4, night, 0.5 },
        { "02 Cross Fade", "Cross Fade", "Dissolve", 4, 20, 1, 1, 1.2, 6, {}, 0.5 },
        { "03 Pan and Zoom", "Pan and Zoom", "Dissolve", 6, 30, 1.5, 1.5, 1.6, 4,
            { { "Motion", "PanZoom" }, { "MotionZoom", 0.14 } }, 0.45 },
        { "04 Push", "Push", "Push", 5, 20, 1, 1, 0.9, 6, {}, 0.4 },
        { "05 Card Flip", "Card Flip", "Flip", 5, 20, 1, 1, 1.4, 6, card, 0.3 },
        { "06 Zoom Through", "Zoom Through", "ZoomThrough", 4, 20, 1.25, 1.5, 1.2, 6, night, 0.45 },
        { "07 Soft Wipe", "Soft Wipe", "WipeRight", 5, 20, 1, 1, 1.3, 6, { { "Softness", 0.3 } },
            0.5 },
    };
}

// The main and index compositions both take their timing from here, so they stay in step. The
// PhotoTimeline objects in thumbnail() and makeTemplates() are built from the same four fields; a
// new timing field has to reach all of them.
QVariantMap timelineParameters(const TemplateDesign &design)
{
    return { { "PhotoDuration", design.normalDuration }, { "FirstRatio", design.firstRatio },
        { "LastRatio", design.lastRatio }, { "TransitionDuration", design.transitionDuration } };
}

// Loads the main composition back from mainPath, so that file must be written first. If it cannot
// be loaded, the error is reported and a null image returned, which the caller still hands to
// savePng.
QImage thumbnail(
    const TemplateDesign &design, const QString &mainPath, const QList<QImage> &samples)
{
    QString error;
    const auto main = Platform::QCComposition::compositionWithFile(mainPath, &error);
    if (!main) {
        GeneratedSet::reportFailure(error, mainPath);
        return {};
    }
    Platform::QCRenderer renderer(main, QSize(ThumbnailWidth, ThumbnailHeight));
    QVariantList images;
    // The samples repeat from the first one if bestCount is more than SampleCount. They are scaled
    // to the thumbnail's size before the renderer gets them.
    for (int i = 0; i < design.bestCount; ++i)
        images << QVariantMap { { "Image",
            QVariant::fromValue(
                Platform::CIImage::fromQImage(samples[i % SampleCount].scaled(ThumbnailWidth,
                    ThumbnailHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))) } };
    const Platform::PhotoTimeline timeline(
        design.normalDuration, design.firstRatio, design.lastRatio, design.transitionDuration);
    const int count = int(images.size());
    // The first transition is taken to fill the last part of the first slot, ending where slot 1
    // starts. With a fade of 1.4 and a progress of 0.3, the frame lies 0.98 before that start.
    const double fade = timeline.transitionLength(0, count);
    renderer.setValueForInputKey(images, "Images");
    renderer.setValueForInputKey(
        timeline.slotStart(1, count) - fade + design.thumbnailProgress * fade, "Time");
    // The moment to draw comes from the Time input set above, so the render time itself is just 0.
    // Both inputs have to be set before this call.
    renderer.renderAtTime(0);
    return renderer.snapshotImage().convertToFormat(QImage::Format_RGB32);
}

void makeTemplates(const QString &plugin, const QList<QImage> &samples)
{
    for (const TemplateDesign &design : templateDesigns()) {
        const QString folder = plugin + "/" + design.folder;
        // A folder that cannot be made costs only this template; the loop goes on with the next,
        // and main turns a recorded failure into the exit code at the end.
        if (!GeneratedSet::makeFolder(folder))
            continue;
        const QString name = design.name;
        QVariantMap main = timelineParameters(design);
        main.insert("Transition", design.transition);
        // The look goes in last, and insert replaces an existing key, so a design can override the
        // shared timing or the transition for its main composition.
        for (auto it = design.look.cbegin(); it != design.look.cend(); ++it)
            main.insert(it.key(), it.value());
        // Starts again from the timing alone: the index composition gets neither the transition
        // nor the look.
        QVariantMap index = timelineParameters(design);
        index.insert("Lookahead", 1.25);
        GeneratedSet::writePropertyList(
            composition("PhotoSequence", main), folder + "/" + name + ".qtz");
        GeneratedSet::writePropertyList(
            composition("PhotoIndex", index), folder + "/" + name + " Index.qtz");

        // BestDuration is computed from the timeline instead of being kept in the table, so it
        // follows any change to a design's durations or ratios.
        const Platform::PhotoTimeline timeline(
            design.normalDuration, design.firstRatio, design.lastRatio, design.transitionDuration);
        // The three file names are relative to the template's folder.
        const QVariantMap information { { "QuartzName", name + ".qtz" },
            { "QuartzIndex", name + " Index.qtz" }, { "ThumbnailName", name + ".png" },
            { "NormalDuration", design.normalDuration }, { "MaxDuration", design.maxDuration },
            { "FirstRatio", design.firstRatio }, { "LastRatio", design.lastRatio },
            { "BestDuration", timeline.totalLength(design.bestCount) },
            { "BestCount", design.bestCount } };
        GeneratedSet::writePropertyList(information, folder + "/" + name + ".plist");
        // This has to come after the main composition is written, because the thumbnail is
        // rendered from that file.
        GeneratedSet::savePng(
            thumbnail(design, folder + "/" + name + ".qtz", samples), folder + "/" + name + ".png");
    }
}

// ---------------------------------------------------------------------------------------
// The transitions between menu pictures.

struct TransitionDesign
{
    // Only the file name; it may differ from the kind, as with Slide, which runs Push, and Swipe,
    // which runs WipeRight.
    const char *name;
    const char *kind;
    // 0 leaves the Softness parameter out of the file altogether.
    double softness;
};

constexpr TransitionDesign transitionDesigns[] = {
    { "Dissolve", "Dissolve", 0 },
    { "Slide", "Push", 0 },
    { "Swipe", "WipeRight", 0.2 },
    { "Swipe2", "WipeDown", 0.2 },
    { "Zoom Dissolve", "ZoomDissolve", 0 },
    { "Circle Close", "CircleClose", 0.06 },
    { "Circle Open", "CircleOpen", 0.06 },
};

void makeTransitions(const QString &bundle)
{
    for (const TransitionDesign &design : transitionDesigns) {
        QVariantMap parameters { { "Transition", design.kind } };
        if (design.softness > 0)
            parameters.insert("Softness", design.softness);
        GeneratedSet::writePropertyList(
            composition("Transition", parameters), bundle + "/" + design.name + ".qtz");
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plug-in when the application object is constructed, so this must come
    // before it. Offscreen lets the tool run without a display; a value already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    GeneratedSet::setProgramName("make-slideshow-templates");
    const auto line = GeneratedSet::parseCommandLine(app.arguments().mid(1), { "compare" });
    if (!line)
        return 2;
    const QString output = line->output;
    const QString compare = line->folders.value("compare");

    const QString plugin = output + "/Slideshows.plugin";
    const QString bundle = output + "/TransQuartzs.bundle";
    if (!GeneratedSet::makeFolder(plugin) || !GeneratedSet::makeFolder(bundle))
        return 1;
    QList<QImage> samples;
    // Names what sameSet is to look at inside the output folder; the sample pictures are added as
    // they are made. A new kind of output needs an entry here to be included.
    QStringList parts { "Slideshows.plugin", "TransQuartzs.bundle" };
    for (int i = 0; i < SampleCount; ++i) {
        // The pictures stay in memory as well as being saved, because makeTemplates draws the
        // thumbnails from them.
        samples << samplePicture(i);
        const QString name = QString("Preview%1.png").arg(i);
        GeneratedSet::savePng(samples.back(), output + "/" + name);
        parts << name;
    }
    makeTemplates(plugin, samples);
    makeTransitions(bundle);
    // The comparison runs only when a folder was given and nothing has failed so far, so an
    // incomplete set is not compared.
    if (!GeneratedSet::failed() && !compare.isEmpty()
        && !GeneratedSet::sameSet(output, compare, parts))
        return 1;
    // Failures while writing do not stop the steps above; they are picked up here.
    return GeneratedSet::failed() ? 1 : 0;
}
