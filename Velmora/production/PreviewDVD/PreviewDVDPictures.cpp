/*
 * Draws the preview's small pictures in code and keeps each one for later requests. pictureNamed
 * reduces the name to a key and looks it up in a table; on a miss drawPicture picks the drawing by
 * exact name, and the result is stored. The table has no lock, so calls belong on one thread.
 */
#include "production/PreviewDVD/PreviewDVDPictures.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

const QColor kGlyph(230, 230, 230);

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
    image.fill(Qt::transparent);
    return image;
}

// A transport button: a dark round plate with a light glyph, the glyph given in a 32 x 32
// box (y down, as QPainter draws).
QImage transportButton(const std::function<void(QPainter &)> &glyph)
{
    QImage image = canvas(32, 32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.setBrush(QColor(52, 52, 52));
    // The outline is centred on the ellipse's edge, so the plate spans 1 to 31 and leaves a clear
    // pixel on each side.
    painter.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    // The glyph is called with no pen and the light brush set, so it only has to add filled
    // shapes.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGlyph);
    glyph(painter);
    return image;
}

QPainterPath triangle(QPointF a, QPointF b, QPointF c)
{
    QPainterPath path(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

QImage drawPicture(const QString &name)
{
    if (name == QLatin1String("dvd-play"))
        return transportButton([](QPainter &p) {
            // The corners average to x = 15.7, close to the plate's centre at 16, so the triangle
            // looks centred although its box is not.
            p.drawPath(triangle({ 12, 9 }, { 23, 16 }, { 12, 23 }));
        });
    if (name == QLatin1String("dvd-pause"))
        return transportButton([](QPainter &p) {
            // The bars cover 11 to 14.5 and 17.5 to 21, even about the centre at 16.
            p.drawRect(QRectF(11, 9, 3.5, 14));
            p.drawRect(QRectF(17.5, 9, 3.5, 14));
        });
    if (name == QLatin1String("dvd-previous"))
        return transportButton([](QPainter &p) {
            p.drawRect(QRectF(9, 10, 2.5, 12));
            p.drawPath(triangle({ 22, 10 }, { 12, 16 }, { 22, 22 }));
        });
    if (name == QLatin1String("dvd-next"))
        return transportButton([](QPainter &p) {
            // The mirror image of the previous button: each x is 32 minus the one there, so the
            // tip at 12 becomes 20. Change both together.
            p.drawPath(triangle({ 10, 10 }, { 20, 16 }, { 10, 22 }));
            p.drawRect(QRectF(20.5, 10, 2.5, 12));
        });
    if (name == QLatin1String("dvd-menu"))
        return transportButton([](QPainter &p) {
            // The bars start at 10.5, 15 and 19.5, with gaps of 2 between them.
            for (int i = 0; i < 3; ++i)
                p.drawRoundedRect(QRectF(10, 10.5 + i * 4.5, 12, 2.5), 1, 1);
        });
    if (name == QLatin1String("TimelineBack")) {
        QImage image = canvas(64, 26);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(20, 20, 20), 1));
        painter.setBrush(QColor(75, 75, 75));
        // The radius is half the height of 5, which makes the ends full half circles. The
        // half-pixel offsets let the 1 wide outline fill whole pixels.
        painter.drawRoundedRect(QRectF(0.5, 10.5, 63, 5), 2.5, 2.5);
        return image;
    }
    if (name == QLatin1String("PlayBtn2")) {
        QImage image = canvas(14, 14);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The gradient starts up and to the left of the centre at 7, so the knob looks lit from
        // there.
        QRadialGradient shade(QPointF(5, 5), 9);
        shade.setColorAt(0, QColor(255, 255, 255));
        shade.setColorAt(1, QColor(170, 170, 170));
        painter.setPen(QPen(QColor(30, 30, 30), 1));
        painter.setBrush(shade);
        painter.drawEllipse(QRectF(0.5, 0.5, 13, 13));
        return image;
    }
    if (name == QLatin1String("ChapterImage") || name == QLatin1String("ChapterImage2")) {
        // The two names differ only in colour: orange with the final 2, blue without.
        const QColor colour
            = name.endsWith(QLatin1Char('2')) ? QColor(230, 160, 40) : QColor(90, 170, 230);
        QImage image = canvas(12, 24);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // The tip at x = 6 meets the middle of the 2 wide stem below, so the marker points along
        // the centre of its 12 wide image.
        painter.drawPath(triangle({ 0, 0 }, { 12, 0 }, { 6, 8 }));
        painter.drawRect(QRectF(5, 8, 2, 16));
        return image;
    }
    // A null image tells pictureNamed that the name is unknown.
    return {};
}

} // namespace

QImage PreviewDVDPictures::pictureNamed(const QString &name)
{
    static QHash<QString, QImage> drawn;
    QString key = name;
    // A name with the ending shares the entry of the one without: "dvd-play.png" becomes
    // "dvd-play".
    if (key.endsWith(QLatin1String(".png")))
        key.chop(4);
    const auto found = drawn.constFind(key);
    if (found != drawn.constEnd())
        return *found;
    const QImage picture = drawPicture(key);
    // Unknown names are not stored, so they cannot grow the table.
    if (!picture.isNull())
        drawn.insert(key, picture);
    return picture;
}
