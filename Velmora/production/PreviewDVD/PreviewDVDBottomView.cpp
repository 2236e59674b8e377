#include "production/PreviewDVD/PreviewDVDBottomView.h"

#include <QLinearGradient>
#include <QPainter>

PreviewDVDBottomView::PreviewDVDBottomView(QWidget *parent)
    : QWidget(parent)
{
}

void PreviewDVDBottomView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgbF(0.17, 0.17, 0.17));
    gradient.setColorAt(1, QColor::fromRgbF(0.13, 0.13, 0.13));
    painter.fillRect(rect(), gradient);
    // 1.5 below the top edge (h - 1.5 from the bottom, h truncated).
    painter.setPen(QPen(QColor::fromRgbF(0.01, 0.01, 0.01, 1), 1));
    painter.drawLine(QPointF(0, 1.5), QPointF(width(), 1.5));
}
