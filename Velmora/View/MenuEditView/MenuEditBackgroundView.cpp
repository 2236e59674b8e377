/*
 * Fills the whole widget with one flat dark grey on each paint, whatever part needs repainting.
 */
#include "View/MenuEditView/MenuEditBackgroundView.h"

#include <QPainter>

MenuEditBackgroundView::MenuEditBackgroundView(QWidget *parent)
    : MouseFirstResponderView(parent)
{
}

void MenuEditBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.1, 0.1, 0.1));
}
