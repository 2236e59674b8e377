#include "View/SlideshowView/RenderDisplayView.h"

#include <QPainter>

RenderDisplayView::RenderDisplayView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Slideshow preview"));
    setDDisplayRatio(m_ratio);
}

void RenderDisplayView::setDDisplayRatio(double ratio)
{
    m_ratio = ratio;
    update();
}

QRectF RenderDisplayView::displayFrameOfRatio(double ratio) const
{
    const double w = width();
    const double h = height();
    if (!(ratio > 0) || !(h > 0))
        return QRectF();
    const QSizeF size = w / h < ratio ? QSizeF(w, w / ratio) : QSizeF(h * ratio, h);
    return QRectF((w - size.width()) / 2, (h - size.height()) / 2, size.width(), size.height());
}

void RenderDisplayView::setImgDisplay(const Platform::CIImage &image)
{
    setImgDisplay(image, image.isNull() ? QImage() : image.render(image.extent()));
}

void RenderDisplayView::setImgDisplay(const Platform::CIImage &image, const QImage &picture)
{
    m_image = image;
    m_picture = picture;
    update();
}

void RenderDisplayView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(rctDisplayFrame(), Qt::black);
    else
        painter.drawImage(rctDisplayFrame(), m_picture);
}
