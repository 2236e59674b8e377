#include "production/PreviewDVD/PreviewDVDProgressView.h"

#include "production/DVDPlayer.h"
#include "production/PreviewDVD/DVDPlayCtrl.h"
#include "production/PreviewDVD/PreviewDVDPictures.h"

#include <graphics/GraphicsContext.h>

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

PreviewDVDProgressView::PreviewDVDProgressView(QWidget *parent)
    : QWidget(parent)
{
}

DVDPlayer *PreviewDVDProgressView::player() const
{
    const auto *controller = dynamic_cast<const DVDPlayCtrl *>(window());
    return controller ? controller->player().get() : nullptr;
}

QRectF PreviewDVDProgressView::progressSeekRect() const
{
    return QRectF(0, 0, width(), height()).adjusted(6, 0, -6, 0);
}

double PreviewDVDProgressView::progress() const
{
    const DVDPlayer *const disc = player();
    if (!disc)
        return 0;
    int64_t duration = disc->duration();
    if (duration < 2)
        duration = 1;
    return double(disc->currentTime()) / double(duration);
}

void PreviewDVDProgressView::seekProgress(double fraction)
{
    if (!(fraction > 0))
        fraction = 0;
    fraction = std::min(fraction, 1.0);
    if (DVDPlayer *const disc = player())
        disc->seek(int64_t(double(disc->duration()) * fraction));
    update();
}

void PreviewDVDProgressView::seekPointX(double x)
{
    const QRectF seek = progressSeekRect();
    seekProgress((x - seek.x()) / std::max(seek.width(), 1.0));
}

void PreviewDVDProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF seek = progressSeekRect();
    const int h = height();
    const QImage groove = PreviewDVDPictures::pictureNamed(QStringLiteral("TimelineBack"));
    const QRectF grooveRect(seek.x() - 1, 0, seek.width() + 2, groove.height());
    painter.drawImage(Platform::GraphicsContext::flippedRect(grooveRect, h), groove);
    const QImage knob = PreviewDVDPictures::pictureNamed(QStringLiteral("PlayBtn2"));
    const double p = std::clamp(progress(), 0.0, 1.0);
    const QRectF knobRect(
        seek.x() + p * seek.width() - knob.width() / 2.0, 6, knob.width(), knob.height());
    painter.drawImage(Platform::GraphicsContext::flippedRect(knobRect, h), knob);
}

void PreviewDVDProgressView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    seekPointX(event->position().x());
}

void PreviewDVDProgressView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        seekPointX(event->position().x());
}

void PreviewDVDProgressView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}
