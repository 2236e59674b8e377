/*
 * Paints a horizontal level bar: a darkened trough, a gradient clipped to the current fraction, a
 * gloss image over both and a right-aligned caption. The setters store their value and ask for a
 * repaint, so several changes before the next paint event cost one drawing. The layers depend on
 * their order, and the bar and its caption are placed from contentRect.
 */
#include "View/MainView/CustomCapacityView.h"

#include "AppTheme/ThemeArtwork.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

QFont barFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(14);
    return font;
}

} // namespace

CustomCapacityView::CustomCapacityView(QWidget *parent)
    : QWidget(parent)
{
    if (m_gradient.isEmpty()) {
        m_gradient = {
            { 0.0, QColor::fromRgbF(1, 242 / 255.0f, 7 / 255.0f, 1) },
            { 0.33, QColor::fromRgbF(1, 175 / 255.0f, 11 / 255.0f, 1) },
            { 0.66, QColor::fromRgbF(1, 121 / 255.0f, 8 / 255.0f, 1) },
            { 1.0, QColor::fromRgbF(1, 0, 0, 1) },
        };
    }
    setAccessibleName(QStringLiteral("Disc space"));
    // The height stays at the 32 that sizeHint gives, while a layout may stretch the width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CustomCapacityView::setGradient(const QGradientStops &stops)
{
    m_gradient = stops;
    update();
}

void CustomCapacityView::setCapacityValue(float value)
{
    m_capacityValue = value;
    update();
}

void CustomCapacityView::setShowString(const QString &text)
{
    m_showString = text;
    setAccessibleDescription(text);
    update();
}

QRectF CustomCapacityView::contentRect() const
{
    // A widget of 360 by 32 gives a rectangle at (5, 4) of 350 by 24.
    return QRectF(rect()).adjusted(5, 4, -5, -4);
}

QString CustomCapacityView::getAttrStrWithString(
    const QString &text, const QFont &font, qreal width)
{
    // A bar narrower than its margins would pass a negative width; it counts as 0.
    return QFontMetricsF(font).elidedText(text, Qt::ElideMiddle, std::max<qreal>(width, 0));
}

QColor CustomCapacityView::textColor()
{
    return QColor::fromRgbF(0.9f, 0.9f, 0.9f, 1);
}

QSize CustomCapacityView::sizeHint() const
{
    return { 360, 32 };
}

QSize CustomCapacityView::minimumSizeHint() const
{
    return { 120, 32 };
}

void CustomCapacityView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawRect(painter);
}

void CustomCapacityView::drawRect(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = contentRect();
    QPainterPath bar;
    bar.addRoundedRect(r.adjusted(1, 2, -1, -2), 10, 10);

    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(bar);
    painter.drawImage(r, ThemeArtwork::image(QStringLiteral("levelBottom")));
    painter.fillPath(bar, QColor::fromRgbF(0, 0, 0, 0.7f));

    // The fill reaches capacityValue of the width; past 1 the clip covers the whole bar.
    painter.save();
    // The clip cuts the rounded path, so the left end stays round: 0.5 on a width of 350 clips at
    // 175. A negative value counts as 0 and paints nothing.
    painter.setClipRect(
        QRectF(r.x(), r.y(), double(std::max(m_capacityValue, 0.0f)) * r.width(), r.height()));
    const QRectF box = bar.boundingRect();
    // The gradient spans the whole bar, not the filled part, so a colour belongs to a place: red
    // appears only as the fill nears the right end.
    QLinearGradient fill(box.left(), 0, box.right(), 0);
    fill.setStops(m_gradient);
    painter.fillPath(bar, fill);
    // Dropped before the gloss and the caption, which would otherwise be cut off at the fill's
    // edge.
    painter.restore();

    painter.drawImage(r, ThemeArtwork::image(QStringLiteral("levelTop")));

    if (m_showString.isEmpty())
        return;
    const QFont font = barFont();
    const QString text = getAttrStrWithString(m_showString, font, r.width() - 20);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    // y-down: the text's top lies (height - text height) / 2 - 1 below the bar's top.
    const QRectF place(r.right() - 10 - size.width(),
        r.top() + (r.height() - size.height()) / 2 - 1, size.width(), size.height());
    painter.setFont(font);
    painter.setPen(textColor());
    painter.drawText(place, Qt::AlignCenter | Qt::TextSingleLine, text);
}
