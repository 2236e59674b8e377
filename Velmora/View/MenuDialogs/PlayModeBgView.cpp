/*
 * Fills its whole area with one grey, which is why it can declare opaque painting and spare Qt the
 * background erase.
 */
#include "View/MenuDialogs/PlayModeBgView.h"

#include <QPainter>

PlayModeBgView::PlayModeBgView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Play options"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlayModeBgView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgbF(0.17f, 0.17f, 0.17f));
}
