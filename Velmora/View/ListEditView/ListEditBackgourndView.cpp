/*
 * Fills the whole widget with one dark grey; mouse handling is left to the base class.
 */
#include "View/ListEditView/ListEditBackgourndView.h"

#include <QPainter>

ListEditBackgourndView::ListEditBackgourndView(QWidget *parent)
    : MouseFirstResponderView(parent)
{
}

void ListEditBackgourndView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.1, 0.1, 0.1));
}
