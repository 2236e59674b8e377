#include "View/ListEditView/ListUpBgView.h"

#include "AppExtention/ViewExtention.h"

#include <QPainter>

ListUpBgView::ListUpBgView(QWidget *parent)
    : MouseFirstResponderView(parent)
{
}

void ListUpBgView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double w = width();
    const double h = height();
    ViewExtention::fillGreyBand(painter, rect(), 0.13, 0.14);
    // Top-left origin here: the rules along the bottom edge, the dark line along the top.
    painter.setPen(QColor::fromRgbF(0.03, 0.03, 0.03));
    painter.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
    painter.setPen(QColor::fromRgbF(0.15, 0.15, 0.15));
    painter.drawLine(QPointF(0, h - 1.5), QPointF(w, h - 1.5));
    painter.setPen(QColor::fromRgbF(0.03, 0.03, 0.03));
    painter.drawLine(QPointF(0, 0.5), QPointF(w, 0.5));
}
