// Draws the dark theme's control artwork: three-part button and pop-up pictures (left cap,
// one-pixel fill, right cap) and check boxes, each in a normal (N) and a pressed (P) state,
// the capacity bar's trough and gloss, and the slideshow preview's play and pause pictures.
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

    const QString compare = line->folders.value("compare");
    if (!GeneratedSet::failed() && !compare.isEmpty()
        && !GeneratedSet::sameSet(line->output, compare, { "Theme" }))
        return 1;
    return GeneratedSet::failed() ? 1 : 0;
}
