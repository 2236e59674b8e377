/*
 * Shows one green marker over the list, as a filled line or an outlined box depending on its
 * height. setMarkerRect() sets place and visibility; paintEvent() then goes by the widget's own
 * size.
 */
#include "View/ListEditView/InsertLineView.h"

#include <QPainter>

InsertLineView::InsertLineView(QWidget *parent)
    : QWidget(parent)
{
    // Mouse events go through to the list beneath, so the marker never gets between the pointer
    // and the rows.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Insertion marker"));
    hide();
}

void InsertLineView::setMarkerRect(const QRectF &rect)
{
    m_rect = rect;
    if (rect.isEmpty()) {
        hide();
        return;
    }
    // A line of height 1 still covers one pixel row.
    setGeometry(
        QRectF(rect.x(), rect.y(), std::max(1.0, rect.width()), std::max(1.0, rect.height()))
            .toAlignedRect());
    raise();
    show();
    update();
}

void InsertLineView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor(0, 255, 0), 1));
    painter.setBrush(Qt::NoBrush);
    // A line of height 1 at y 10.5 is aligned outward to pixel rows 10 and 11, so a height of 2
    // still counts as a line.
    if (height() <= 2)
        painter.fillRect(rect(), QColor(0, 255, 0));
    else
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
