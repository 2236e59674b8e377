#include "View/ClipEditView/ClipDownControlView.h"

#include "AppExtention/ViewExtention.h"

#include <QPainter>

ClipDownControlView::ClipDownControlView(QWidget *parent)
    : QWidget(parent)
{
}

void ClipDownControlView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // At 270 degrees the gradient runs from the top down.
    ViewExtention::fillGreyBand(painter, rect(), 0.16, 0.14);
    // y-up, at the whole height less 0.5 and 1.5: the two top rows of pixels.
    painter.setPen(QColor::fromRgbF(0.03f, 0.03f, 0.03f));
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    painter.setPen(QColor::fromRgbF(0.18f, 0.18f, 0.18f));
    painter.drawLine(QPointF(0, 1.5), QPointF(width(), 1.5));
}
