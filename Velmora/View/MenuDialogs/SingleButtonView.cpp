#include "View/MenuDialogs/SingleButtonView.h"

#include "AppExtention/CommonFunction.h"

#include <menus/DVDLibraryButtonResource.h>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

SingleButtonView::SingleButtonView(
    std::shared_ptr<DVDLibraryButtonResource> source, QWidget *parent)
    : QWidget(parent)
    , m_btnSource(std::move(source))
    , m_image(m_btnSource ? m_btnSource->image() : QImage())
{
    setFixedSize(cellSize);
    setAccessibleName(m_btnSource && !m_btnSource->name().isEmpty() ? m_btnSource->name()
                                                                    : QStringLiteral("Button"));
}

void SingleButtonView::setMarked(bool marked)
{
    if (m_marked == marked)
        return;
    m_marked = marked;
    update();
}

void SingleButtonView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_image.isNull())
        painter.drawImage(CommonFunction::scaleRect(QRectF(QPointF(0, 0), QSizeF(m_image.size())),
                              QRectF(rect()).adjusted(10, 10, -10, -10)),
            m_image);
    if (!m_marked)
        return;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 5, 5);
    QColor glow(Qt::yellow);
    glow.setAlphaF(0.1f);
    painter.fillPath(outline, glow);
    painter.strokePath(outline, QPen(Qt::yellow, 2));
}

void SingleButtonView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_clicked)
        m_clicked(this);
}
