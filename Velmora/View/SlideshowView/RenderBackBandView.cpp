/*
 * Paints the band afresh from the widget's current size and m_greys on every paint event, so a
 * resize needs no bookkeeping.
 */
#include "View/SlideshowView/RenderBackBandView.h"

#include <QLinearGradient>
#include <QPainter>

RenderBackBandView::RenderBackBandView(const Greys &greys, QWidget *parent)
    : MouseFirstResponderView(parent)
    , m_greys(greys)
{
}

void RenderBackBandView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double w = width();
    const double h = height();
    QLinearGradient gradient(0, 0, 0, h);
    gradient.setColorAt(0, QColor::fromRgbF(m_greys.top, m_greys.top, m_greys.top));
    gradient.setColorAt(1, QColor::fromRgbF(m_greys.bottom, m_greys.bottom, m_greys.bottom));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor::fromRgbF(m_greys.topLine, m_greys.topLine, m_greys.topLine));
    // A one-pixel pen is centred on its path, so the half-pixel offsets land on whole rows: 0 and
    // 99 in a band 100 high.
    painter.drawLine(QPointF(0, 0.5), QPointF(w, 0.5));
    painter.setPen(QColor::fromRgbF(m_greys.bottomLine, m_greys.bottomLine, m_greys.bottomLine));
    painter.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
}
