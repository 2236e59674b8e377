/*
 * Fills the exposed part of the widget with one flat grey on each paint event.
 */
#include "View/SlideshowView/AudioEditBgView.h"

#include <QPaintEvent>
#include <QPainter>

AudioEditBgView::AudioEditBgView(QWidget *parent)
    : QWidget(parent)
{
}

void AudioEditBgView::paintEvent(QPaintEvent *event)
{
    // Only the area to redraw.
    QPainter(this).fillRect(event->rect(), QColor::fromRgbF(0.17f, 0.17f, 0.17f));
}
