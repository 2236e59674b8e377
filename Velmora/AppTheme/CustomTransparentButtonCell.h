#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The look of a push button on the dark theme: a translucent three-part bezel and light text.
class CustomTransparentButtonCell
{
public:
    // The text colour: white when enabled, grey 0.6 when not.
    static QColor interiorColor(bool enabled);
    // The bezel at the fill picture's height, centred vertically in frame; the pressed
    // pictures (P) while highlighted, else the normal ones (N).
    static void drawBezelWithFrame(QPainter &painter, const QRectF &frame, bool highlighted);
};
