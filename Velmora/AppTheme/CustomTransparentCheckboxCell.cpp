/*
 * Picks and draws the check box picture for a state, and gives the label's colour.
 */
#include "AppTheme/CustomTransparentCheckboxCell.h"

#include "AppTheme/ThemeArtwork.h"

#include <QPainter>

#include <cmath>

QColor CustomTransparentCheckboxCell::interiorColor(bool enabled)
{
    return enabled ? QColor::fromRgbF(1, 1, 1, 0.9f) : QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1);
}

QString CustomTransparentCheckboxCell::imageName(bool on, bool highlighted)
{
    return QStringLiteral("TransparentCheckbox")
        + (on ? QStringLiteral("On") : QStringLiteral("Off"))
        + (highlighted ? QStringLiteral("P") : QStringLiteral("N"));
}

void CustomTransparentCheckboxCell::drawImageWithFrame(
    QPainter &painter, const QRectF &frame, bool on, bool highlighted, bool enabled)
{
    const QImage box = ThemeArtwork::image(imageName(on, highlighted));
    // Without its picture the box is left out and the painter stays untouched.
    if (box.isNull())
        return;
    // Rounding keeps the picture off half coordinates: a box 16 high in a frame 21 high starts at
    // 3, not 2.5.
    const QPointF at(frame.x() + 1, std::round(frame.y() + (frame.height() - box.height()) / 2));
    painter.save();
    painter.setOpacity(enabled ? 1.0 : 0.6);
    painter.drawImage(at, box);
    painter.restore();
}
