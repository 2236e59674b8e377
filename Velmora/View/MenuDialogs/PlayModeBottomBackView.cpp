#include "View/MenuDialogs/PlayModeBottomBackView.h"

#include "View/MenuDialogs/PlayModeMiddleBackView.h"

#include <QLinearGradient>
#include <QPainter>

PlayModeBottomBackView::PlayModeBottomBackView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Dialog buttons"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlayModeBottomBackView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgbF(0.15f, 0.15f, 0.15f));
    gradient.setColorAt(1, QColor::fromRgbF(0.13f, 0.13f, 0.13f));
    painter.fillRect(rect(), gradient);
    PlayModeMiddleBackView::drawTopLines(painter, width());
}
