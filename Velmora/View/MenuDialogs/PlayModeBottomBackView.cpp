/*
 * Paints a grey gradient over its whole area, then the line pair borrowed from
 * PlayModeMiddleBackView; the lines come second because the gradient would cover them.
 */
#include "View/MenuDialogs/PlayModeBottomBackView.h"

#include "AppExtention/ViewExtention.h"

#include "View/MenuDialogs/PlayModeMiddleBackView.h"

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
    ViewExtention::fillGreyBand(painter, rect(), 0.15, 0.13);
    PlayModeMiddleBackView::drawTopLines(painter, width());
}
