#include "View/MenuEditView/NoMenuView.h"

#include <QMouseEvent>
#include <QPainter>

NoMenuView::NoMenuView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("No menu"));
    setFocusPolicy(Qt::ClickFocus);
}

NoMenuView::~NoMenuView() = default;

void NoMenuView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.1, 0.1, 0.1));
}

void NoMenuView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    event->accept();
}
