#include "View/SlideshowView/CropBackgroundView.h"

#include <QPainter>
#include <QPainterPath>

CropBackgroundView::CropBackgroundView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Photo to crop"));
}

QRectF CropBackgroundView::displayImageRect(const QSizeF &image, const QSizeF &bounds)
{
    if (image.isEmpty())
        return QRectF();
    const double a = image.width() / image.height();
    const double availableW = bounds.width() - 24;
    const double availableH = bounds.height() - 24;
    QSizeF size;
    if (availableH > 0 && a > availableW / availableH)
        size = QSizeF(availableW, availableW / a);
    else
        size = QSizeF(availableH * a, availableH);
    return QRectF((bounds.width() - size.width()) / 2, (bounds.height() - size.height()) / 2,
        size.width(), size.height());
}

void CropBackgroundView::setDisplayImage(const QImage &image)
{
    m_image = image;
    makeDisplayImageRect();
}

void CropBackgroundView::makeDisplayImageRect()
{
    if (m_image.isNull())
        return;
    m_imageFrame = displayImageRect(m_image.size(), size());
    update();
}

QRectF CropBackgroundView::down(const QRectF &up) const
{
    return QRectF(up.x(), height() - up.y() - up.height(), up.width(), up.height());
}

void CropBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_image.isNull())
        return;
    const QRectF photo = down(m_imageFrame);
    painter.drawImage(photo, m_image);
    QPainterPath dim;
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(photo);
    dim.addRect(down(getVisualCropFrame()));
    painter.fillPath(dim, QColor(0, 0, 0, 128));
}
