#include "View/MenuEditView/MenuUpBgView.h"

#include <QLinearGradient>
#include <QPainter>

MenuUpBgView::MenuUpBgView(QWidget *parent)
    : MouseFirstResponderView(parent)
{
}

void MenuUpBgView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgbF(0.13, 0.13, 0.13));
    gradient.setColorAt(1, QColor::fromRgbF(0.14, 0.14, 0.14));
    painter.fillRect(rect(), gradient);
    painter.fillRect(QRect(0, 0, width(), 1), QColor::fromRgbF(0.03, 0.03, 0.03));
}
