/*
 * Paints one of two sources over a dark backing: a still picture or one moment of the slideshow.
 * The setters store their state and ask for a repaint, so the choice is made in paintEvent alone,
 * where the still picture goes first.
 */
#include "View/MenuDialogs/MultiBackPicturePreviewView.h"

#include "AppExtention/CommonFunction.h"
#include "AppExtention/Convert/BackgroundRenderData.h"

#include <disc/DLBitmapImage.h>

#include <QPainter>

MultiBackPicturePreviewView::MultiBackPicturePreviewView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Slideshow preview"));
    setMinimumSize(256, 144);
}

void MultiBackPicturePreviewView::setData(std::shared_ptr<BackgroundRenderData> drawer)
{
    m_data = std::move(drawer);
    update();
}

void MultiBackPicturePreviewView::setPlayTime(double seconds)
{
    m_playTime = seconds;
    update();
}

void MultiBackPicturePreviewView::b_showCurrentSelectedPicture(const QImage &picture)
{
    m_selected = picture;
    // The flag and the picture change together, so paintEvent can scale m_selected without testing
    // it for null.
    m_isPreviewSelection = !picture.isNull();
    update();
}

void MultiBackPicturePreviewView::showSlideshow()
{
    m_isPreviewSelection = false;
    update();
}

void MultiBackPicturePreviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    const QRectF bounds(rect());
    if (m_isPreviewSelection) {
        painter.drawImage(
            CommonFunction::scaleRect(QRectF(QPointF(0, 0), QSizeF(m_selected.size())), bounds),
            m_selected);
        return;
    }
    if (!m_data)
        return;
    // The play time in seconds becomes whole millionths, with the rest cut off: 2.5 gives 2500000.
    const auto ticks = int64_t(m_playTime * 1'000'000);
    const QImage frame = DLBitmapImage::imageDrawnWith(
        bounds.size(), [&](Platform::GraphicsContext &, QPainter &) {
            m_data->drawInRect(QRectF(QPointF(0, 0), bounds.size()), ticks);
        });
    // A null frame leaves just the dark backing.
    if (!frame.isNull())
        painter.drawImage(bounds, frame);
}
