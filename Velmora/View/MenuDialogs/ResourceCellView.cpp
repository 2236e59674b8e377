/*
 * Draws one picture cell and turns a left press into a callback. The cell stores no selected
 * state: each paint asks marked again, so whoever changes the selection has to call update on the
 * cells. Only the focus mark is kept here, and setFocusMarked repaints when it changes.
 */
#include "View/MenuDialogs/ResourceCellView.h"

#include "AppExtention/CommonFunction.h"
#include "AppTheme/TileKeys.h"
#include "View/MenuDialogs/MenuDialogControls.h"

#include <QMouseEvent>
#include <QPainter>

ResourceCellView::ResourceCellView(const QImage &image, const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_image(image)
{
    AccessibleTile::install();
    setFixedSize(90, 90);
    setAccessibleName(name);
    setToolTip(name);
}

QRectF ResourceCellView::imageRect() const
{
    // With the fixed size of 90 x 90 this is the rectangle at (10, 10), 70 wide and 70 high.
    return QRectF(rect()).adjusted(10, 10, -10, -10);
}

void ResourceCellView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_image.isNull() && m_image.width() > 0 && m_image.height() > 0)
        painter.drawImage(
            CommonFunction::scaleRect(QRectF(QPointF(), QSizeF(m_image.size())), imageRect()),
            m_image);
    if (marked && marked())
        MenuDialogControls::drawCellMark(painter, QRectF(rect()), 0.1);
    if (m_focusMarked)
        TileKeys::drawFocusMark(painter, QRectF(rect()));
}

void ResourceCellView::setFocusMarked(bool focusMarked)
{
    if (m_focusMarked == focusMarked)
        return;
    m_focusMarked = focusMarked;
    update();
}

void ResourceCellView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onClick) {
        onClick();
        return;
    }
    // Other buttons, and presses without a handler, go to QWidget, which lets them pass on to the
    // parent.
    QWidget::mousePressEvent(event);
}
