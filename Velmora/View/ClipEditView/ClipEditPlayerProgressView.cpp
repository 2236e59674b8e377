/*
 * Paints the chapter strip and turns presses and drags into delegate calls. Classifying a press is
 * not a pure query: a marker hit already becomes the delegate's selection, and itemPressed then
 * reads that selection to record the time a drag starts from. Marker times stay with the delegate,
 * while the playhead is painted from m_currentTime, so the marker handlers update that field along
 * with each seek.
 */
#include "View/ClipEditView/ClipEditPlayerProgressView.h"

#include "AppExtention/Convert/Clip/ClipMarker.h"
#include "AppExtention/HandleGeometry.h"
#include "AppExtention/TimelineAxis.h"
#include "AppExtention/ViewExtention.h"

#include <graphics/GraphicsContext.h>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

// Both edges count as inside.
using HandleGeometry::holds;

ClipEditPlayerProgressView::ClipEditPlayerProgressView(QWidget *parent)
    : TimelineStripView(Nothing, parent)
{
    setAccessibleName(tr("Chapter timeline"));
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QRectF ClipEditPlayerProgressView::markerButtonRect(double x) const
{
    // In y-up terms the marker's top edge touches the strip's bottom: from yc - 18 to yc - 4. The
    // x given is the left edge, so a marker extends 10 to the right of its time.
    const double yc = axis().centerY();
    return QRectF(
        x, yc - kStripHeight / 2 - kMarkerSize.height(), kMarkerSize.width(), kMarkerSize.height());
}

QRectF ClipEditPlayerProgressView::bandRect() const
{
    // Spans yc - 12 to yc + 20, which takes in the strip and the playhead; the extra 5 on either
    // side lets a press just past an end still count.
    const QRectF c = contentRect();
    const double yc = axis().centerY();
    return QRectF(c.left() - 5, yc - 1.5 * kStripHeight, c.width() + 10, 4 * kStripHeight);
}

ClipEditPlayerProgressDelegate::MarkerList ClipEditPlayerProgressView::markerArrayForDraw() const
{
    auto markers
        = m_delegate ? m_delegate->markerArray() : ClipEditPlayerProgressDelegate::MarkerList {};
    // With fewer than two markers the iterator range below would be invalid. Times 0, 5 s and 9 s
    // give just the 5 s marker.
    if (markers.size() <= 2)
        return {};
    return { markers.begin() + 1, markers.end() - 1 };
}

int ClipEditPlayerProgressView::drayTypeAtPoint(const QPointF &point)
{
    if (holds(bandRect(), point))
        return StripBand;
    const auto markers = markerArrayForDraw();
    // The later marker is drawn on top, so it is hit first.
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        if (holds(markerButtonRect(timeToPoint((*it)->markTime())), point)) {
            // Without a delegate the list is empty, so the pointer is set whenever this is
            // reached.
            m_delegate->setSelectedMarker(*it);
            return Marker;
        }
    }
    return Nothing;
}

void ClipEditPlayerProgressView::seekRequested(int64_t time)
{
    if (m_delegate)
        m_delegate->seek(time);
}

int ClipEditPlayerProgressView::pressKindAt(const QPointF &point)
{
    return drayTypeAtPoint(point);
}

void ClipEditPlayerProgressView::itemPressed()
{
    const auto marker = m_delegate->selectedMarker();
    m_pressMarkerTime = marker ? marker->markTime() : 0;
    m_delegate->flushSelectedMarkTimeLabel();
    m_currentTime = m_pressMarkerTime;
    m_delegate->seek(m_currentTime);
    update();
}

void ClipEditPlayerProgressView::itemDragged(int kind, const QPointF &press, const QPointF &point)
{
    (void)kind;
    const double width = contentRect().width();
    // The width is a divisor below.
    if (width <= 0)
        return;
    // The offset is added to the time at the press, not to the current one, so truncation and
    // limiting do not build up over a drag. At width 400 and duration 8,000,000, moving 50 right
    // asks for 1,000,000 more.
    m_delegate->setSelectedMarkerTime(
        m_pressMarkerTime + int64_t((point.x() - press.x()) / width * double(m_duration)));
    // The delegate may have stopped the marker short of the requested time, so the playhead takes
    // the time actually set.
    if (const auto marker = m_delegate->selectedMarker()) {
        m_currentTime = marker->markTime();
        m_delegate->seek(m_currentTime);
    }
    update();
}

void ClipEditPlayerProgressView::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = height();
    const auto flip = [h](const QRectF &r) { return Platform::GraphicsContext::flippedRect(r, h); };
    const QRectF c = contentRect();
    const double yc = axis().centerY();
    const QRectF strip(c.left(), yc - kStripHeight / 2, c.width(), kStripHeight);
    if (!strip.isEmpty()) {
        QPainterPath rounded;
        rounded.addRoundedRect(flip(strip), 3, 5);
        painter.fillPath(rounded, QColor(90, 90, 90));
    }
    const auto selected = m_delegate ? m_delegate->selectedMarker() : nullptr;
    for (const auto &marker : markerArrayForDraw()) {
        const QRectF r = flip(markerButtonRect(timeToPoint(marker->markTime())));
        painter.fillRect(r, marker == selected ? QColor(255, 200, 0) : QColor(200, 200, 200));
    }
    // Unlike a marker, the playhead is centred on its time; it spans yc + 5.2 to yc + 17.2, just
    // above the strip.
    const QRectF point(timeToPoint(m_currentTime) - kPointSize.width() / 2,
        yc + 1.4 * kStripHeight - kPointSize.height() / 2, kPointSize.width(), kPointSize.height());
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(flip(point));
}
