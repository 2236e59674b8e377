/*
 * Paints a fixed sample picture and, while a value is being changed or the pointer is inside, a
 * border ring and an inner fill over it. The setters and mouse handlers only store state and call
 * update(); the drawing itself happens later in paintEvent. That shares draw() with sampleImage,
 * so an image taken off screen shows the same values and flags as the widget.
 */
#include "View/MenuDialogs/ChooseBorderPreviewView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The picture under the sample: a dark button face with a lighter band, drawn once.
QImage colorChosenImage()
{
    // The new image's pixels are uninitialised; the gradient fill over the whole rectangle sets
    // them before the text goes on top.
    QImage image(160, 90, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, QColor(70, 70, 74));
    gradient.setColorAt(1, QColor(30, 30, 34));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QColor(210, 210, 210));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Play"));
    return image;
}

} // namespace

ChooseBorderPreviewView::ChooseBorderPreviewView(QWidget *parent)
    : QWidget(parent)
    , m_image(colorChosenImage())
{
    // Without tracking, move events arrive only while a button is held, and mouseMoveEvent could
    // not notice a pointer that got inside without an enter event.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Highlight sample"));
    setMinimumSize(160, 90);
}

void ChooseBorderPreviewView::setHighlight(const QColor &borderColor, double borderAlpha,
    double borderWidth, const QColor &fillColor, double fillAlpha)
{
    m_borderColor = borderColor;
    m_borderAlpha = borderAlpha;
    m_borderWidth = borderWidth;
    m_fillColor = fillColor;
    m_fillAlpha = fillAlpha;
    update();
}

void ChooseBorderPreviewView::setIsChangingValue(bool changing)
{
    m_isChangingValue = changing;
    update();
}

QImage ChooseBorderPreviewView::sampleImage(const QSize &size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void ChooseBorderPreviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    draw(painter, QRectF(rect()));
}

void ChooseBorderPreviewView::draw(QPainter &painter, const QRectF &bounds) const
{
    painter.drawImage(bounds, m_image);
    if (!showsHighlight())
        return;
    // The ring between the bounds and the bounds inset by the width, even-odd filled; an
    // inset past the middle leaves no inner rectangle.
    const double inset = std::max(0.0, m_borderWidth);
    // On a 160 x 90 view a width of 20 leaves 120 x 50 inside. From 45 on no height is left, so
    // the ring path is the whole bounds and the border colour covers everything.
    const QRectF inner = bounds.adjusted(inset, inset, -inset, -inset);
    const QRectF innerShown = inner.isValid() ? inner : QRectF();
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRect(bounds);
    if (!innerShown.isEmpty())
        ring.addRect(innerShown);
    QColor border = m_borderColor;
    // Replaces any alpha the colour itself carries; clamped because setAlphaF accepts only 0 to 1.
    border.setAlphaF(float(std::clamp(m_borderAlpha, 0.0, 1.0)));
    painter.fillPath(ring, border);
    if (innerShown.isEmpty())
        return;
    QColor fill = m_fillColor;
    fill.setAlphaF(float(std::clamp(m_fillAlpha, 0.0, 1.0)));
    painter.fillRect(innerShown, fill);
}

void ChooseBorderPreviewView::enterEvent(QEnterEvent *)
{
    m_isMouseEntered = true;
    update();
}

void ChooseBorderPreviewView::mouseMoveEvent(QMouseEvent *)
{
    // Only the first move that finds the flag unset repaints; further moves would change nothing
    // on screen.
    if (m_isMouseEntered)
        return;
    m_isMouseEntered = true;
    update();
}

void ChooseBorderPreviewView::leaveEvent(QEvent *)
{
    m_isMouseEntered = false;
    update();
}
