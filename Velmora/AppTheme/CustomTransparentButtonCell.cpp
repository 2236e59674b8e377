/*
 * Draws a push button's bezel from three pictures and gives its text colour.
 */
#include "AppTheme/CustomTransparentButtonCell.h"

#include "AppTheme/ThemeArtwork.h"

QColor CustomTransparentButtonCell::interiorColor(bool enabled)
{
    return enabled ? QColor::fromRgbF(1, 1, 1, 1) : QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1);
}

void CustomTransparentButtonCell::drawBezelWithFrame(
    QPainter &painter, const QRectF &frame, bool highlighted)
{
    const QString s = highlighted ? QStringLiteral("P") : QStringLiteral("N");
    // Measured from the normal picture in both states, so a press can't shift the bezel. In a
    // frame 30 high, a picture 22 high starts 4 below the top.
    const double height = ThemeArtwork::height(QStringLiteral("TransparentButtonFillN"));
    const QRectF rect(
        frame.x(), frame.y() + (frame.height() - height) * 0.5, frame.width(), height);
    ThemeArtwork::drawThreePartImage(painter, rect, QStringLiteral("TransparentButtonLeft") + s,
        QStringLiteral("TransparentButtonFill") + s, QStringLiteral("TransparentButtonRight") + s);
}
