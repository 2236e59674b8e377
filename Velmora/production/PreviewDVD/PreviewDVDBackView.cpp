/*
 * Paints the player's current picture fitted into the view and turns a press on it into a position
 * the player understands. Both paths find the player through the enclosing window and fit the
 * picture with the same helper in y-up coordinates, so a press lands where the picture was drawn.
 */
#include "production/PreviewDVD/PreviewDVDBackView.h"

#include "AppExtention/ViewExtention.h"
#include "production/DVDPlayer.h"
#include "production/PreviewDVD/DVDPlayCtrl.h"

#include <base/RectGeometry.h>
#include <graphics/GraphicsContext.h>
#include <image/PlayableFrame.h>

#include <QMouseEvent>
#include <QPainter>

PreviewDVDBackView::PreviewDVDBackView(QWidget *parent)
    : QWidget(parent)
{
    // Qt does not erase an opaque widget, so paintEvent fills the exposed area before any early
    // return.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

DVDPlayer *PreviewDVDBackView::player() const
{
    // Null when the top-level window is of another class; callers check for it.
    const auto *controller = dynamic_cast<const DVDPlayCtrl *>(window());
    return controller ? controller->player().get() : nullptr;
}

void PreviewDVDBackView::clickPoint(const QPointF &point)
{
    Q_UNUSED(point)
}

void PreviewDVDBackView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgbF(35 / 255.0, 35 / 255.0, 35 / 255.0, 1));
    DVDPlayer *const disc = player();
    if (!disc)
        return;
    const Platform::CIImage image = disc->currentEffectImage();
    // Only a finite, non-empty extent can be fitted and rendered.
    if (image.isNull() || image.isInfinite() || image.extent().isEmpty())
        return;
    const QRectF target
        = RectGeometry::scaleRectIn(image.extent(), QRectF(0, 0, width(), height()));
    const QRectF flipped = Platform::GraphicsContext::flippedRect(target, height());
    painter.drawImage(flipped, image.render(image.extent(), flipped.size().toSize()));
}

void PreviewDVDBackView::mousePressEvent(QMouseEvent *event)
{
    DVDPlayer *const disc = player();
    const auto frame = disc ? disc->currentMovieImage() : nullptr;
    if (!frame)
        return;
    const QRectF picture = RectGeometry::scaleRectIn(
        QRectF(QPointF(0, 0), frame->outputSize()), QRectF(0, 0, width(), height()));
    const QPointF point = ViewExtention::yUpPoint(this, event->position());
    // The empty test also keeps the divisions below from a zero size.
    if (picture.isEmpty() || !picture.contains(point))
        return;
    // Sent as fractions from the lower left: with the picture at (0, 60) sized 640 x 360, a press
    // at (160, 150) gives (0.25, 0.25).
    disc->clickPoint(QPointF(
        (point.x() - picture.x()) / picture.width(), (point.y() - picture.y()) / picture.height()));
}
