/*
 * Paints one region of a picture into a canvas rectangle and keeps the crop in picture coordinates
 * while the shape view shows it in view coordinates. Both systems have y growing upward; only
 * painting flips them. The scale and offset joining them are computed from the current canvas
 * rectangle, so updateViewBoundsWithRect comes before flushCanvasRectDrawWithImage.
 */
#include "View/MenuDialogs/BgPictureCanvasView.h"

#include "View/MenuDialogs/BgPictureShapeView.h"

#include <QPainter>
#include <QResizeEvent>

BgPictureCanvasView::BgPictureCanvasView(QWidget *parent)
    : QWidget(parent)
    , m_shapeView(new BgPictureShapeView(this))
{
    setAccessibleName(QStringLiteral("Background crop"));
    setMinimumSize(320, 200);
}

// The width follows from the height alone: a 320 x 200 widget gives a height of 180, a width of
// 320 and x = 10 + (300 - 320) / 2 = 0.
QRectF BgPictureCanvasView::defaultCanvasRect() const
{
    const QRectF inset = QRectF(QPointF(0, 0), QSizeF(size())).adjusted(10, 10, -10, -10);
    const float width = float(inset.height()) * 16 / 9;
    const float x = float(inset.x()) + (float(inset.width()) - width) / 2;
    return { x, inset.y(), width, inset.height() };
}

// Resets the shown crop to the whole canvas but leaves the scale and offset as they were.
void BgPictureCanvasView::updateViewBoundsWithRect(const QRectF &rect)
{
    m_canvasRect = rect;
    m_shapeView->setGeometry(0, 0, width(), height());
    m_shapeView->setCropRect(rect);
    update();
}

void BgPictureCanvasView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_shapeView->setGeometry(0, 0, width(), height());
}

QRectF BgPictureCanvasView::pictureToView(const QRectF &rect) const
{
    return { rect.x() * m_imageScale + m_imageOffsetPoint.x(),
        rect.y() * m_imageScale + m_imageOffsetPoint.y(), rect.width() * m_imageScale,
        rect.height() * m_imageScale };
}

// Exact inverse of pictureToView; the scale must not be zero.
QRectF BgPictureCanvasView::viewToPicture(const QRectF &rect) const
{
    const float inverse = 1.0f / m_imageScale;
    return { (rect.x() - m_imageOffsetPoint.x()) * inverse,
        (rect.y() - m_imageOffsetPoint.y()) * inverse, rect.width() * inverse,
        rect.height() * inverse };
}

void BgPictureCanvasView::flushCanvasRectDrawWithImage(
    const QImage &image, const QRectF &imageCanvasRect, const QRectF &imageCropRect)
{
    m_image = image;
    m_imageCanvasRect = imageCanvasRect;
    m_imageCropRect = imageCropRect;
    // A picture without size has no canvas region: the scale stays 1 rather than dividing
    // by zero.
    m_imageScale = imageCanvasRect.width() > 0
        ? float(m_canvasRect.width()) / float(imageCanvasRect.width())
        : 1.0f;
    // Puts the region's origin on the canvas's origin. With canvas x 10, width 320 and region x
    // 160, width 1600, the scale is 0.2 and the offset 10 - 32 = -22, so picture x 160 lands on
    // 10. The width's scale serves both axes, so the region needs the canvas's aspect.
    m_imageOffsetPoint = m_canvasRect.topLeft()
        - QPointF(imageCanvasRect.x() * m_imageScale, imageCanvasRect.y() * m_imageScale);
    m_shapeView->setCropRect(
        imageCanvasRect.isEmpty() ? m_canvasRect : pictureToView(imageCropRect));
    update();
}

void BgPictureCanvasView::playerCropDidChanged()
{
    m_imageCropRect = viewToPicture(m_shapeView->cropRect());
}

void BgPictureCanvasView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(35, 35, 35));
    if (m_image.isNull() || m_imageCanvasRect.isEmpty())
        return;
    // Both rectangles are y-up: flip them into the widget's and the picture's rows.
    const QRectF target(m_canvasRect.x(), height() - m_canvasRect.y() - m_canvasRect.height(),
        m_canvasRect.width(), m_canvasRect.height());
    // In a picture 1080 high, a region with y 0 and height 900 starts at row 180.
    const QRectF source(m_imageCanvasRect.x(),
        m_image.height() - m_imageCanvasRect.y() - m_imageCanvasRect.height(),
        m_imageCanvasRect.width(), m_imageCanvasRect.height());
    painter.drawImage(target, m_image, source);
}
