// Draws the dark theme's control artwork: three-part button and pop-up pictures (left cap,
// one-pixel fill, right cap) and check boxes, each in a normal (N) and a pressed (P) state,
// the capacity bar's trough and gloss, the slideshow preview's play and pause pictures, the
// music windows' pictures (clip buttons, the note card, the trim bar's handles and playhead),
// the crop frame's two diagonal cursors and the menu editor's page arrows.
//   make-theme-artwork OUTDIR [--compare DIR]
// writes OUTDIR/Theme/<name>.png; with --compare, fails unless DIR holds the same pictures.

#include "GeneratedSet.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

struct Look
{
    QColor top, bottom, border;
};

// Translucent white over the dark window; pressed is brighter.
const Look transparentN { QColor(255, 255, 255, 46), QColor(255, 255, 255, 20),
    QColor(255, 255, 255, 90) };
const Look transparentP { QColor(255, 255, 255, 110), QColor(255, 255, 255, 70),
    QColor(255, 255, 255, 150) };
// Opaque dark grey for the dark pop-up.
const Look darkN { QColor(62, 62, 62), QColor(40, 40, 40), QColor(14, 14, 14) };
const Look darkP { QColor(88, 88, 88), QColor(60, 60, 60), QColor(14, 14, 14) };

QImage bezel(int width, int height, const Look &look)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0, look.top);
    fill.setColorAt(1, look.bottom);
    p.setBrush(fill);
    p.setPen(QPen(look.border, 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 4, 4);
    return image;
}

enum class Arrows { None, UpDown, Down };

void drawArrows(QPainter &p, const QRectF &box, Arrows arrows)
{
    if (arrows == Arrows::None)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 235, 235));
    const double cx = box.center().x();
    const double cy = box.center().y();
    auto triangle = [&](double y, double dir) {
        QPainterPath path;
        path.moveTo(cx - 3.5, y);
        path.lineTo(cx + 3.5, y);
        path.lineTo(cx, y + 4 * dir);
        path.closeSubpath();
        p.drawPath(path);
    };
    if (arrows == Arrows::UpDown) {
        triangle(cy - 1.5, -1);
        triangle(cy + 1.5, 1);
    } else {
        triangle(cy - 2, 1);
    }
}

// Saves the left cap, a one-pixel fill column and the right cap of one whole bezel.
void saveThreePart(const QString &folder, const QString &left, const QString &fill,
    const QString &right, int height, int rightWidth, const Look &look, Arrows arrows)
{
    const int cap = 6;
    const int width = cap + 8 + rightWidth;
    QImage whole = bezel(width, height, look);
    {
        QPainter p(&whole);
        drawArrows(p, QRectF(width - rightWidth, 0, rightWidth, height), arrows);
    }
    GeneratedSet::savePng(whole.copy(0, 0, cap, height), folder + "/" + left + ".png");
    GeneratedSet::savePng(whole.copy(cap + 4, 0, 1, height), folder + "/" + fill + ".png");
    GeneratedSet::savePng(
        whole.copy(width - rightWidth, 0, rightWidth, height), folder + "/" + right + ".png");
}

void saveRightCap(const QString &folder, const QString &name, int height, int rightWidth,
    const Look &look, Arrows arrows)
{
    const int width = 14 + rightWidth;
    QImage whole = bezel(width, height, look);
    {
        QPainter p(&whole);
        drawArrows(p, QRectF(width - rightWidth, 0, rightWidth, height), arrows);
    }
    GeneratedSet::savePng(
        whole.copy(width - rightWidth, 0, rightWidth, height), folder + "/" + name + ".png");
}

void saveCheckbox(const QString &folder, const QString &name, bool on, const Look &look)
{
    QImage image = bezel(14, 14, look);
    if (on) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(245, 245, 245), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(3.5, 7.5);
        tick.lineTo(6, 10);
        tick.lineTo(10.5, 4);
        p.drawPath(tick);
    }
    GeneratedSet::savePng(image, folder + "/" + name + ".png");
}

// The capacity bar's two layers, stretched over the bar: the recessed trough under the fill
// and the gloss over it, both with the bar's 10-point corners.
void saveLevels(const QString &folder)
{
    const int width = 200;
    const int height = 22;
    const QRectF outline(0.5, 0.5, width - 1, height - 1);

    QImage bottom(width, height, QImage::Format_ARGB32_Premultiplied);
    bottom.fill(Qt::transparent);
    {
        QPainter p(&bottom);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient trough(0, 0, 0, height);
        trough.setColorAt(0, QColor(18, 18, 18));
        trough.setColorAt(1, QColor(64, 64, 64));
        p.setBrush(trough);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(outline, 10, 10);
    }
    GeneratedSet::savePng(bottom, folder + "/levelBottom.png");

    QImage top(width, height, QImage::Format_ARGB32_Premultiplied);
    top.fill(Qt::transparent);
    {
        QPainter p(&top);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gloss(0, 0, 0, height / 2.0);
        gloss.setColorAt(0, QColor(255, 255, 255, 110));
        gloss.setColorAt(1, QColor(255, 255, 255, 18));
        p.setBrush(gloss);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(2, 1.5, width - 4, height / 2.0 - 1), 8, 5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 60), 1));
        p.drawRoundedRect(outline, 10, 10);
    }
    GeneratedSet::savePng(top, folder + "/levelTop.png");
}

// The slideshow editor's Play/Pause button: a light triangle or two bars on a clear 32 x 32.
void savePlayPause(const QString &folder)
{
    const QColor light(220, 220, 220);
    QImage play(32, 32, QImage::Format_ARGB32_Premultiplied);
    play.fill(Qt::transparent);
    {
        QPainter painter(&play);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(light);
        painter.drawPolygon(QPolygonF({ { 10, 7 }, { 25, 16 }, { 10, 25 } }));
    }
    GeneratedSet::savePng(play, folder + "/Render_Play.png");
    QImage pause(32, 32, QImage::Format_ARGB32_Premultiplied);
    pause.fill(Qt::transparent);
    {
        QPainter painter(&pause);
        painter.fillRect(QRectF(9, 7, 5, 18), light);
        painter.fillRect(QRectF(18, 7, 5, 18), light);
    }
    GeneratedSet::savePng(pause, folder + "/Render_Pause.png");
}

QImage clearImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void drawTriangle(QPainter &painter, const QRectF &box, const QColor &colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(
        QPolygonF({ box.topLeft(), QPointF(box.right(), box.center().y()), box.bottomLeft() }));
}

void drawBars(QPainter &painter, const QRectF &box, const QColor &colour)
{
    const double bar = box.width() * 0.36;
    painter.fillRect(QRectF(box.left(), box.top(), bar, box.height()), colour);
    painter.fillRect(QRectF(box.right() - bar, box.top(), bar, box.height()), colour);
}

// A round button face of the music windows: a grey disc with a one-point rim.
void drawDisc(QPainter &painter, const QRectF &box, const QColor &fill)
{
    painter.setPen(QPen(QColor(10, 10, 10), 1));
    painter.setBrush(fill);
    painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

// The clip buttons of the music windows, 24 x 24: play and pause on a dark disc, and the
// same on a green disc for the preview of the kept range; the menu dialogs' Clip_Play and
// Clip_Pause, 20 x 20, light marks on a clear ground.
void saveClipButtons(const QString &folder)
{
    const QColor light(230, 230, 230);
    const struct
    {
        const char *name;
        QColor disc;
        bool pause;
    } faces[] = {
        { "audio-edit-play", QColor(70, 70, 70), false },
        { "audio-edit-pause", QColor(70, 70, 70), true },
        { "audio-edit-preview", QColor(30, 120, 50), false },
        { "audio-edit-preview-pause", QColor(30, 120, 50), true },
    };
    for (const auto &face : faces) {
        QImage image = clearImage(24, 24);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drawDisc(painter, QRectF(0, 0, 24, 24), face.disc);
        if (face.pause)
            drawBars(painter, QRectF(8, 7, 8, 10), light);
        else
            drawTriangle(painter, QRectF(9, 6.5, 8.5, 11), light);
        painter.end();
        GeneratedSet::savePng(image, folder + "/" + face.name + ".png");
    }
    for (const bool pause : { false, true }) {
        QImage image = clearImage(20, 20);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (pause)
            drawBars(painter, QRectF(5, 4, 10, 12), light);
        else
            drawTriangle(painter, QRectF(6, 4, 10, 12), light);
        painter.end();
        GeneratedSet::savePng(
            image, folder + (pause ? QStringLiteral("/Clip_Pause.png") : "/Clip_Play.png"));
    }
}

// The music card's picture, 70 x 70: a pair of quavers on a blue rounded square.
void saveBackMusic(const QString &folder)
{
    QImage image = clearImage(70, 70);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, 70);
    ground.setColorAt(0, QColor(80, 135, 200));
    ground.setColorAt(1, QColor(40, 80, 140));
    painter.setPen(QPen(QColor(20, 30, 50), 1));
    painter.setBrush(ground);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 69, 69), 9, 9);
    const QColor ink(240, 240, 240);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QRectF(15, 44, 14, 10));
    painter.drawEllipse(QRectF(39, 40, 14, 10));
    painter.fillRect(QRectF(26, 17, 3, 32), ink);
    painter.fillRect(QRectF(50, 13, 3, 32), ink);
    QPainterPath beam;
    beam.moveTo(26, 17);
    beam.lineTo(53, 13);
    beam.lineTo(53, 20);
    beam.lineTo(26, 24);
    beam.closeSubpath();
    painter.drawPath(beam);
    painter.end();
    GeneratedSet::savePng(image, folder + "/BackMusic.png");
}

// The clip trim bar's handles, 8 x 12, each a light flag standing on its own side of the
// handle's time, and the playhead, a white dot of 10 x 10 with a dark rim.
void saveTrimBarPictures(const QString &folder)
{
    for (const bool left : { true, false }) {
        QImage image = clearImage(8, 12);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath flag;
        const double edge = left ? 8 : 0; // the side that stands at the handle's time
        const double far = left ? 0 : 8;
        flag.moveTo(edge, 0);
        flag.lineTo(edge, 12);
        flag.lineTo(far, 12);
        flag.lineTo(far, 4);
        flag.closeSubpath();
        painter.fillPath(flag, QColor(235, 235, 235));
        painter.setPen(QPen(QColor(60, 60, 60), 1));
        painter.drawLine(
            QPointF(edge + (left ? -0.5 : 0.5), 0), QPointF(edge + (left ? -0.5 : 0.5), 12));
        painter.end();
        GeneratedSet::savePng(image,
            folder + (left ? QStringLiteral("/player_trim_left.png") : "/player_trim_right.png"));
    }
    QImage point = clearImage(10, 10);
    {
        QPainter painter(&point);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(40, 40, 40), 1));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(0.5, 0.5, 9, 9));
    }
    GeneratedSet::savePng(point, folder + "/player_progress_point.png");
}

// The crop frame's corner cursors, 24 x 24 with the hot spot at the centre: a double arrow
// from bottom left to top right (_L) and from top left to bottom right (_R), white with a
// black outline so it shows on any photo.
void saveCropCursors(const QString &folder)
{
    for (const bool rising : { true, false }) {
        QImage image = clearImage(24, 24);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(12, 12);
        painter.rotate(rising ? -45 : 45);
        QPainterPath arrow;
        arrow.moveTo(-10, 0);
        arrow.lineTo(-5, -5);
        arrow.lineTo(-5, -1.5);
        arrow.lineTo(5, -1.5);
        arrow.lineTo(5, -5);
        arrow.lineTo(10, 0);
        arrow.lineTo(5, 5);
        arrow.lineTo(5, 1.5);
        arrow.lineTo(-5, 1.5);
        arrow.lineTo(-5, 5);
        arrow.closeSubpath();
        painter.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::white);
        painter.drawPath(arrow);
        painter.end();
        GeneratedSet::savePng(image,
            folder
                + (rising ? QStringLiteral("/Crop_Resize_Cursor_L.png")
                          : "/Crop_Resize_Cursor_R.png"));
    }
}

// The menu editor's page buttons: a light arrow on a clear 24 x 24 while there is a page to
// go to ("PrePage", "NextPage"), a dim one while there is none ("PrePage2", "NextPage2").
void savePageArrows(const QString &folder)
{
    struct Arrow
    {
        const char *name;
        bool pointsLeft;
        QColor colour;
    };
    const QColor light(230, 230, 230);
    const QColor dim(255, 255, 255, 70);
    const Arrow arrows[] = {
        { "PrePage", true, light },
        { "PrePage2", true, dim },
        { "NextPage", false, light },
        { "NextPage2", false, dim },
    };
    for (const Arrow &arrow : arrows) {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(arrow.colour);
            const QPolygonF left({ { 16, 5 }, { 7, 12 }, { 16, 19 } });
            const QPolygonF right({ { 8, 5 }, { 17, 12 }, { 8, 19 } });
            painter.drawPolygon(arrow.pointsLeft ? left : right);
        }
        GeneratedSet::savePng(image, folder + "/" + QString::fromLatin1(arrow.name) + ".png");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    GeneratedSet::setProgramName("make-theme-artwork");
    const auto line = GeneratedSet::parseCommandLine(app.arguments().mid(1), { "compare" });
    if (!line)
        return 2;
    const QString folder = line->output + "/Theme";
    if (!GeneratedSet::makeFolder(folder))
        return 1;

    for (const char *state : { "N", "P" }) {
        const QString s = QString::fromLatin1(state);
        const Look &clear = s == "N" ? transparentN : transparentP;
        const Look &dark = s == "N" ? darkN : darkP;
        saveThreePart(folder, "TransparentButtonLeft" + s, "TransparentButtonFill" + s,
            "TransparentButtonRight" + s, 22, 6, clear, Arrows::None);
        saveThreePart(folder, "TransparentPopUpLeft" + s, "TransparentPopUpFill" + s,
            "TransparentPopUpRight" + s, 22, 18, clear, Arrows::UpDown);
        saveRightCap(folder, "TransparentPopUpPullDownRight" + s, 22, 18, clear, Arrows::Down);
        saveThreePart(folder, "DrakPopUpLeft" + s, "DrakPopUpFill" + s, "DrakPopUpRight" + s, 20,
            18, dark, Arrows::UpDown);
        saveCheckbox(folder, "TransparentCheckboxOn" + s, true, clear);
        saveCheckbox(folder, "TransparentCheckboxOff" + s, false, clear);
    }
    // The pull-down caps keep the names the layouts give them, the pressed one's spelling
    // included.
    saveRightCap(folder, "DrakPopUpDownRightN", 20, 18, darkN, Arrows::Down);
    saveRightCap(folder, "DrakPopUplDownRightP", 20, 18, darkP, Arrows::Down);
    saveLevels(folder);
    savePlayPause(folder);
    saveClipButtons(folder);
    saveBackMusic(folder);
    saveTrimBarPictures(folder);
    saveCropCursors(folder);
    savePageArrows(folder);

    const QString compare = line->folders.value("compare");
    if (!GeneratedSet::failed() && !compare.isEmpty()
        && !GeneratedSet::sameSet(line->output, compare, { "Theme" }))
        return 1;
    return GeneratedSet::failed() ? 1 : 0;
}
