#include "View/MenuDialogs/SingleBackgroundView.h"

#include "AppExtention/CommonFunction.h"

#include <menus/DVDMenuBackgroundResource.h>

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

SingleBackgroundView::SingleBackgroundView(
    std::shared_ptr<DVDMenuBackgroundResource> source, QWidget *parent)
    : QWidget(parent)
    , m_backSource(std::move(source))
    , m_image(m_backSource ? m_backSource->backgroundImage() : QImage())
{
    setFixedSize(cellSize);
    setAccessibleName(m_backSource ? QFileInfo(m_backSource->fullPath()).completeBaseName()
                                   : QStringLiteral("Background"));
}

void SingleBackgroundView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void SingleBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(10, 10, -10, -10);
    if (!m_image.isNull())
        painter.drawImage(
            CommonFunction::scaleRect(QRectF(QPointF(0, 0), QSizeF(m_image.size())), inner),
            m_image);
    if (!m_highlighted)
        return;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 5, 5);
    QColor glow(Qt::yellow);
    glow.setAlphaF(0.2f);
    painter.fillPath(outline, glow);
    painter.strokePath(outline, QPen(Qt::yellow, 2));
}

void SingleBackgroundView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_clicked)
        m_clicked(this);
}
