#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// The look of a check box on the dark theme: its own box pictures and light text.
class CustomTransparentCheckboxCell
{
public:
    // The text colour: white at alpha 0.9 when enabled, grey 0.6 when not.
    static QColor interiorColor(bool enabled);
    // "TransparentCheckbox" On or Off, then P while highlighted, else N. The mixed state
    // counts as on.
    static QString imageName(bool on, bool highlighted);
    // The box at its own size, one point in from frame's left and centred vertically, at full
    // opacity when enabled and 0.6 when not.
    static void drawImageWithFrame(
        QPainter &painter, const QRectF &frame, bool on, bool highlighted, bool enabled);
};
