#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The look of a pop-up button on the dark theme: a translucent three-part bezel whose right
// cap shows the arrows of a pop-up or of a pull-down, and light text.
class CustomTransparentPopUpButtonCell
{
public:
    // The text colour: white when enabled, white at alpha 0.6 when not.
    static QColor interiorColor(bool enabled);
    // The bezel from frame's top at the fill picture's height, frame's width.
    static void drawBezelWithFrame(
        QPainter &painter, const QRectF &frame, bool highlighted, bool pullsDown);
};
