#include "production/PreviewDVD/PreviewDVDBottomView.h"

#include "AppExtention/ViewExtention.h"

#include <QPainter>

PreviewDVDBottomView::PreviewDVDBottomView(QWidget *parent)
    : QWidget(parent)
{
}

void PreviewDVDBottomView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ViewExtention::fillGreyBand(painter, rect(), 0.17, 0.13);
    // 1.5 below the top edge (h - 1.5 from the bottom, h truncated).
    painter.setPen(QPen(QColor::fromRgbF(0.01, 0.01, 0.01, 1), 1));
    painter.drawLine(QPointF(0, 1.5), QPointF(width(), 1.5));
}
