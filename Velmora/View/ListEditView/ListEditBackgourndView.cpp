#include "View/ListEditView/ListEditBackgourndView.h"

#include <QPainter>

ListEditBackgourndView::ListEditBackgourndView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

void ListEditBackgourndView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.1, 0.1, 0.1));
}

void ListEditBackgourndView::mousePressEvent(QMouseEvent *)
{
    setFocus(Qt::MouseFocusReason);
}
