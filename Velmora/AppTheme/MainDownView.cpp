#include "AppTheme/MainDownView.h"

#include <QLinearGradient>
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
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, grey(0.14));
    gradient.setColorAt(1, grey(0.12));
    painter.fillRect(rect(), gradient);
    // One pixel each: the top row dark, the row under it light.
    painter.fillRect(QRect(0, 0, width(), 1), grey(0.03));
    painter.fillRect(QRect(0, 1, width(), 1), grey(0.16));
}
