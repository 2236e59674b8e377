/*
 * Draws one photo as a fixed-size tile and turns presses and keys on it into delegate calls.
 * setOItem works out the picture rectangle, and painting and press testing both read that stored
 * rectangle, so what is drawn and what can be pressed agree. A press does not change the chosen
 * state here: the delegate hears of it, and the state changes through setBIsChoosen.
 */
#include "View/SlideshowView/RenderThumbnailView.h"

#include "AppTheme/TileKeys.h"
#include "View/SlideshowView/FrameFitting.h"
#include "View/SlideshowView/RenderThumbnailViewDelegate.h"
#include "slideshow/PhotoItem.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

RenderThumbnailView::RenderThumbnailView(QWidget *parent)
    : QWidget(parent)
{
    AccessibleTile::install();
    setFixedSize(100, 100);
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("Photo"));
}

RenderThumbnailView::~RenderThumbnailView() = default;

QRectF RenderThumbnailView::displayFrameInFrame(const QRectF &frame, double ratio)
{
    return FrameFitting::fitted(frame, ratio);
}

void RenderThumbnailView::setOItem(std::shared_ptr<PhotoItem> item)
{
    m_item = std::move(item);
    const QImage thumbnail = m_item ? m_item->imgThumbnail() : QImage();
    // A 400 x 200 thumbnail has ratio 2 and is placed as 80 x 40 at (10, 30). The cast to double
    // keeps the division from dropping the fraction.
    if (!thumbnail.isNull() && thumbnail.height() > 0)
        m_displayFrame = displayFrameInFrame(QRectF(rect()).adjusted(10, 10, -10, -10),
            double(thumbnail.width()) / thumbnail.height());
    // The user's own file name; the working copy's is a clock value.
    if (m_item)
        setAccessibleName(
            m_item->strSourceName().isEmpty() ? QStringLiteral("Photo") : m_item->strSourceName());
    update();
}

void RenderThumbnailView::setBIsChoosen(bool chosen)
{
    m_chosen = chosen;
    update();
}

void RenderThumbnailView::paintEvent(QPaintEvent *)
{
    if (!m_item || m_displayFrame.isEmpty())
        return;
    QPainter painter(this);
    // The shadow: a soft dark edge around the picture (blur radius 4).
    for (int i = 4; i > 0; --i)
        painter.fillRect(m_displayFrame.adjusted(-i, -i, i, i), QColor(0, 0, 0, 40));
    // Drawn after the shadow, whose fills also cover the picture's own area.
    painter.drawImage(m_displayFrame, m_item->imgThumbnail());
    if (m_chosen) {
        painter.setPen(QPen(m_color, 1));
        painter.setBrush(Qt::NoBrush);
        // A pen of width 1 is centred on its line, so the half-unit inset keeps the frame inside
        // the picture.
        painter.drawRect(m_displayFrame.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (hasFocus())
        TileKeys::drawFocusMark(painter, QRectF(rect()).adjusted(4, 4, -4, -4));
}

void RenderThumbnailView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void RenderThumbnailView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void RenderThumbnailView::mousePressEvent(QMouseEvent *event)
{
    if (m_delegate && m_displayFrame.contains(event->position()))
        m_delegate->didClickOnRenderThumbnailView(this);
}

void RenderThumbnailView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        if (m_delegate)
            m_delegate->didDeleteOnRenderThumbnailView(this);
        // The key ends here even without a delegate, so didPressKeyOnRenderThumbnailView is not
        // asked about Backspace or Delete.
        return;
    }
    if (m_delegate && m_delegate->didPressKeyOnRenderThumbnailView(this, event))
        return;
    QWidget::keyPressEvent(event);
}
