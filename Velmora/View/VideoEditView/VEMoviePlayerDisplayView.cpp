/*
 * Keeps a picture and a separately given size, and paints from these two alone. The size decides
 * where the picture goes, the image only what fills that place.
 */
#include "View/VideoEditView/VEMoviePlayerDisplayView.h"

#include "AppExtention/CommonFunction.h"

#include <QPaintEvent>
#include <QPainter>

VEMoviePlayerDisplayView::VEMoviePlayerDisplayView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(tr("Picture"));
}

void VEMoviePlayerDisplayView::setPicture(const QImage &picture, const QSizeF &size)
{
    m_picture = picture;
    m_pictureSize = size;
    update();
}

QRectF VEMoviePlayerDisplayView::pictureRect() const
{
    // Also true when just one side is zero or negative, so no fit is computed from such a size.
    if (m_pictureSize.isEmpty())
        return {};
    return CommonFunction::scaleRect(QRectF(QPointF(), m_pictureSize), QRectF(rect()));
}

void VEMoviePlayerDisplayView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgbF(m_groundGrey, m_groundGrey, m_groundGrey));
    const QRectF target = pictureRect();
    if (target.isEmpty())
        return;
    // A null image with a valid size still gets a box of the right shape.
    if (m_picture.isNull()) {
        painter.fillRect(target, Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}
