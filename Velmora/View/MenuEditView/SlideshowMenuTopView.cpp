#include "View/MenuEditView/SlideshowMenuTopView.h"

#include <QPainter>

SlideshowMenuTopView::SlideshowMenuTopView(QWidget *parent)
    : QWidget(parent)
{
}

void SlideshowMenuTopView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), QColor::fromRgbF(0.13, 0.13, 0.13));
    // Rows count from the top here: the bottom edge is row h - 1. The inner lines are drawn
    // last, so they cross the outer ones at the corner.
    const QColor outer = QColor::fromRgbF(0.03, 0.03, 0.03);
    painter.fillRect(QRect(0, h - 1, w, 1), outer);
    painter.fillRect(QRect(w - 1, 0, 1, h), outer);
    const QColor inner = QColor::fromRgbF(0.15, 0.15, 0.15);
    painter.fillRect(QRect(0, h - 2, w, 1), inner);
    painter.fillRect(QRect(w - 2, 0, 1, h), inner);
}
