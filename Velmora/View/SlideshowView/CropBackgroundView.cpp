/*
 * Fits the photo into the widget and paints it with everything outside the crop rectangle dimmed.
 * The photo's frame is computed y up when the image is set, so the widget needs its size by then;
 * painting asks the callback for the current crop and flips both rectangles to Qt's y-down
 * coordinates.
 */
#include "View/SlideshowView/CropBackgroundView.h"
#include "View/SlideshowView/FrameFitting.h"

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
    // A 12-point margin on every side.
    return FrameFitting::fitted(
        QRectF(QPointF(), bounds).adjusted(12, 12, -12, -12), image.width() / image.height());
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

// In a view 424 high, a rectangle at y 12 and 100 high starts 424 - 12 - 100 = 312 below the top.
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
    // With odd-even filling the crop, covered by both rectangles, stays clear; an empty crop
    // leaves the whole photo dimmed.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(photo);
    dim.addRect(down(getVisualCropFrame()));
    painter.fillPath(dim, QColor(0, 0, 0, 128));
}
