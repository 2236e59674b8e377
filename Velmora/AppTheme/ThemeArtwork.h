#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

class QAbstractButton;
class QPainter;

// The dark theme's control pictures, shipped as Resources/Theme/<name>.png (drawn by
// tools/make-theme-artwork), looked up by the names the controls give them; a ".tiff" or
// ".tif" ending in a name is dropped. Loaded once and kept; callable from any thread.
class ThemeArtwork
{
public:
    // Null, with a warning logged once, when the picture is missing.
    static QImage image(const QString &name);
    // The height of the named picture, 0 when it is missing.
    static int height(const QString &name);

    // A horizontal three-part picture: the left cap and the right cap at their own widths at
    // the ends of rect, the fill stretched between them, each at rect's height, source over.
    static void drawThreePartImage(QPainter &painter, const QRectF &rect, const QString &left,
        const QString &fill, const QString &right);

    // Shows the named picture on the button at the picture's size, or the title as its text
    // when the set lacks it; the title is the button's tooltip and accessible name either way.
    static void showOnButton(QAbstractButton &button, const QString &picture, const QString &title);
};
