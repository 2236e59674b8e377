/*
 * Keeps the latest frame as both a CIImage and a drawn picture; the setters store and schedule a
 * repaint, and paintEvent scales the picture into the fitted rectangle.
 */
#include "View/SlideshowView/RenderDisplayView.h"
#include "View/SlideshowView/FrameFitting.h"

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
    return FrameFitting::fitted(QRectF(rect()), ratio);
}

void RenderDisplayView::setImgDisplay(const Platform::CIImage &image)
{
    // This overload renders on the calling thread, the GUI thread here. A null image becomes a
    // null picture, which paintEvent shows as black.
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
