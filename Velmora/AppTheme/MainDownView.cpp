#include "AppTheme/MainDownView.h"

#include "AppExtention/ViewExtention.h"

#include <QPainter>

namespace {

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

} // namespace

void MainDownView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ViewExtention::fillGreyBand(painter, rect(), 0.14, 0.12);
    // One pixel each: the top row dark, the row under it light.
    painter.fillRect(QRect(0, 0, width(), 1), grey(0.03));
    painter.fillRect(QRect(0, 1, width(), 1), grey(0.16));
}
