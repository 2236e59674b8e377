/*
 * Paints a flat grey band and then its edge lines, through a static helper that needs no widget of
 * this type.
 */
#include "View/MenuDialogs/PlayModeMiddleBackView.h"

#include <QPainter>

PlayModeMiddleBackView::PlayModeMiddleBackView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Highlight settings"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlayModeMiddleBackView::drawTopLines(QPainter &painter, double width)
{
    painter.setPen(QColor::fromRgbF(0.03f, 0.03f, 0.03f));
    // The half-point offset centres a one-point line on its pixel row, so the two lines fill rows
    // 0 and 1.
    painter.drawLine(QPointF(0, 0.5), QPointF(width, 0.5));
    painter.setPen(QColor::fromRgbF(0.17f, 0.17f, 0.17f));
    painter.drawLine(QPointF(0, 1.5), QPointF(width, 1.5));
}

void PlayModeMiddleBackView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.15f, 0.15f, 0.15f));
    drawTopLines(painter, width());
}
