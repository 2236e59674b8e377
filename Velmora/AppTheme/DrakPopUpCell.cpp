/*
 * Picks picture names for the button's state and leaves the drawing to ThemeArtwork.
 */
#include "AppTheme/DrakPopUpCell.h"

#include "AppTheme/ThemeArtwork.h"

QColor DrakPopUpCell::interiorColor(bool enabled)
{
    return enabled ? QColor::fromRgbF(1, 1, 1, 1) : QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1);
}

void DrakPopUpCell::drawBezelWithFrame(
    QPainter &painter, const QRectF &frame, bool highlighted, bool pullsDown)
{
    // Only frame's top, left and width count; its height is ignored, and a missing fill picture
    // makes the bezel 0 high.
    const QRectF rect(frame.x(), frame.y(), frame.width(),
        ThemeArtwork::height(QStringLiteral("DrakPopUpFillN.tiff")));
    // The names the layouts give the pictures, the pull-down caps' spellings included.
    QString right;
    // Only the right cap tells a pull-down from a pop-up; the left cap and the fill depend on
    // highlighted alone.
    if (pullsDown)
        right = highlighted ? QStringLiteral("DrakPopUplDownRightP.tif")
                            : QStringLiteral("DrakPopUpDownRightN.tif");
    else
        right = highlighted ? QStringLiteral("DrakPopUpRightP.tiff")
                            : QStringLiteral("DrakPopUpRightN.tiff");
    const QString s = highlighted ? QStringLiteral("P") : QStringLiteral("N");
    ThemeArtwork::drawThreePartImage(painter, rect, QStringLiteral("DrakPopUpLeft") + s,
        QStringLiteral("DrakPopUpFill") + s, right);
}
