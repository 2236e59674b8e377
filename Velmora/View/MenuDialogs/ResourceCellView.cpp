#include "View/MenuDialogs/ResourceCellView.h"

#include "View/MenuDialogs/MenuDialogControls.h"

#include <QMouseEvent>
#include <QPainter>

ResourceCellView::ResourceCellView(const QImage &image, const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_image(image)
{
    setFixedSize(90, 90);
    setAccessibleName(name);
    setToolTip(name);
}

void ResourceCellView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(10, 10, -10, -10);
    if (!m_image.isNull() && m_image.width() > 0 && m_image.height() > 0) {
        QSizeF size = QSizeF(m_image.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(inner.center());
        painter.drawImage(target, m_image);
    }
    if (marked && marked())
        MenuDialogControls::drawCellMark(painter, QRectF(rect()), 0.1);
}

void ResourceCellView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onClick) {
        onClick();
        return;
    }
    QWidget::mousePressEvent(event);
}
