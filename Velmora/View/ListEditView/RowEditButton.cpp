#include "View/ListEditView/RowEditButton.h"

#include <QMouseEvent>
#include <QPainter>

RowEditButton::RowEditButton(const QString &toolTip, QWidget *parent)
    : QWidget(parent)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setAttribute(Qt::WA_Hover);
}

QRectF RowEditButton::iconRect() const
{
    const QRectF bounds(rect());
    return m_isMouseEntered ? bounds : bounds.adjusted(5, 5, -5, -5);
}

void RowEditButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawIcon(painter, iconRect());
}

void RowEditButton::enterEvent(QEnterEvent *)
{
    m_isMouseEntered = true;
    update();
}

void RowEditButton::leaveEvent(QEvent *)
{
    m_isMouseEntered = false;
    update();
}

void RowEditButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_selfMouseDown = true;
    if (m_onPress)
        m_onPress();
}

void RowEditButton::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = rect().contains(event->position().toPoint());
    const bool pressed = m_selfMouseDown;
    m_selfMouseDown = false;
    if (inside && pressed) {
        emit clicked();
        act();
    }
}
