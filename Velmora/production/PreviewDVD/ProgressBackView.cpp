/*
 * Paints its pictures at constant points measured from the view's lower left; just the groove
 * adapts to the width.
 */
#include "production/PreviewDVD/ProgressBackView.h"

#include "production/PreviewDVD/PreviewDVDPictures.h"

#include <graphics/GraphicsContext.h>

#include <QPainter>

ProgressBackView::ProgressBackView(QWidget *parent)
    : QWidget(parent)
{
}

void ProgressBackView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int h = height();
    // A stretchedWidth of 0 keeps the picture's own width.
    const auto draw = [&](const char *name, const QPointF &at, double stretchedWidth = 0) {
        const QImage picture = PreviewDVDPictures::pictureNamed(QLatin1String(name));
        const QRectF place(
            at, QSizeF(stretchedWidth > 0 ? stretchedWidth : picture.width(), picture.height()));
        painter.drawImage(Platform::GraphicsContext::flippedRect(place, h), picture);
    };
    draw("TimelineBack.png", { 0, 26 }, width());
    // The groove starts at 26, so 32 centres the knob, 14 high, in its 26.
    draw("PlayBtn2.png", { 220, 32 });
    draw("ChapterImage.png", { 110, 1 });
    draw("ChapterImage2.png", { 310, 1 });
    draw("ChapterImage2.png", { 610, 1 });
}
