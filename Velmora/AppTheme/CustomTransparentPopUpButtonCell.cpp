/*
 * Draws a pop-up button's bezel from three pictures and gives its text colour.
 */
#include "AppTheme/CustomTransparentPopUpButtonCell.h"

#include "AppTheme/ThemeArtwork.h"

QColor CustomTransparentPopUpButtonCell::interiorColor(bool enabled)
{
    return QColor::fromRgbF(1, 1, 1, enabled ? 1.0f : 0.6f);
}

void CustomTransparentPopUpButtonCell::drawBezelWithFrame(
    QPainter &painter, const QRectF &frame, bool highlighted, bool pullsDown)
{
    const QString s = highlighted ? QStringLiteral("P") : QStringLiteral("N");
    const QString fill = QStringLiteral("TransparentPopUpFill") + s;
    // The height comes from the fill of the state being drawn; the frame's own height is ignored,
    // so a taller frame stays empty below the bezel.
    const QRectF rect(frame.x(), frame.y(), frame.width(), ThemeArtwork::height(fill));
    ThemeArtwork::drawThreePartImage(painter, rect, QStringLiteral("TransparentPopUpLeft") + s,
        fill,
        (pullsDown ? QStringLiteral("TransparentPopUpPullDownRight")
                   : QStringLiteral("TransparentPopUpRight"))
            + s);
}
