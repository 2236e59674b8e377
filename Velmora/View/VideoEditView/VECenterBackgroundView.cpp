/*
 * Paints a gradient and then the two edge lines over it, all from the widget's current size and
 * with no state of its own.
 */
#include "View/VideoEditView/VECenterBackgroundView.h"

#include "AppExtention/ViewExtention.h"

#include <QPainter>

VECenterBackgroundView::VECenterBackgroundView(QWidget *parent)
    : QWidget(parent)
{
}

void VECenterBackgroundView::paintEvent(QPaintEvent *)
{
    const auto grey = [](double level) { return QColor::fromRgbF(level, level, level); };
    QPainter painter(this);
    // Drawn at 270 degrees: the first colour at the top.
    ViewExtention::fillGreyBand(painter, rect(), 0.3, 0.2);
    const int w = width();
    painter.fillRect(0, 0, w, 1, grey(0.34));
    // Row height() - 1 is the last one inside the widget.
    painter.fillRect(0, height() - 1, w, 1, Qt::black);
}
