#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The look of the dark pop-up button: an opaque dark three-part bezel and light text.
class DrakPopUpCell
{
public:
    // The text colour: white when enabled, grey 0.6 when not.
    static QColor interiorColor(bool enabled);
    // The bezel from frame's top at the height of "DrakPopUpFillN.tiff", frame's width.
    static void drawBezelWithFrame(
        QPainter &painter, const QRectF &frame, bool highlighted, bool pullsDown);
};
