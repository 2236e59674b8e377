/*
 * Paints the tool strip's background: the grey band over the whole widget first, then the
 * one-pixel dark line across its top row.
 */
#include "View/MenuEditView/MenuUpBgView.h"

#include "AppExtention/ViewExtention.h"

#include <QPainter>

MenuUpBgView::MenuUpBgView(QWidget *parent)
    : MouseFirstResponderView(parent)
{
}

void MenuUpBgView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ViewExtention::fillGreyBand(painter, rect(), 0.13, 0.14);
    painter.fillRect(QRect(0, 0, width(), 1), QColor::fromRgbF(0.03, 0.03, 0.03));
}
