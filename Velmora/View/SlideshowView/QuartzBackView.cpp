/*
 * Stores the chosen tile's frame and paints it after the edge strip.
 */
#include "View/SlideshowView/QuartzBackView.h"

#include <QPainter>

QuartzBackView::QuartzBackView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Themes"));
}

void QuartzBackView::setRctChoosenFrame(const QRectF &tile)
{
    // Emptiness is tested before growing, since an empty rectangle grown by 5 would become a
    // visible 10 x 10 frame.
    m_chosenFrame = tile.isEmpty() ? QRectF() : tile.adjusted(-5, -5, 5, 5);
    update();
}

void QuartzBackView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0.5, 0, 4, height()), m_backColor);
    if (m_chosenFrame.isEmpty())
        return;
    painter.setPen(QPen(QColor(255, 255, 0), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(m_chosenFrame, 5, 5);
}
