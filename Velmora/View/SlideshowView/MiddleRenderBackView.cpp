/*
 * Paints its whole rectangle in one grey; what a click does comes from the base class.
 */
#include "View/SlideshowView/MiddleRenderBackView.h"

#include <QPainter>

MiddleRenderBackView::MiddleRenderBackView(QWidget *parent)
    : MouseFirstResponderView(parent)
{
    setAccessibleName(QStringLiteral("Photo strip area"));
}

void MiddleRenderBackView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgbF(0.1f, 0.1f, 0.1f));
}
