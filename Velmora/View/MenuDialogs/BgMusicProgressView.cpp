/*
 * Draws the music's kept range and lets the mouse trim it or move the playhead. Positions go
 * through a TimelineAxis built from the widget's rectangle and the file's length, so drawing and
 * hit testing share one mapping. A press decides what is being dragged and stores the range's
 * edges, moves work from that stored state, and a release ends it. New edges go straight into the
 * clip reached through the delegate, and every seek is passed on to the delegate.
 */
#include "View/MenuDialogs/BgMusicProgressView.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/MusicData.h"
#include "AppExtention/TimelineAxis.h"
#include "View/MenuDialogs/BackgroundMusicWindowController.h"

#include <timeline/PlayableMovie.h>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// In microseconds, like all times here; the shortest range a handle drag asks the axis to keep.
constexpr int64_t oneSecond = 1'000'000;
constexpr double barHeight = 6;

void drawBar(QPainter &painter, double x0, double x1, double yc, const QColor &colour)
{
    const QRectF bar(x0, yc - barHeight / 2, x1 - x0, barHeight);
    // An empty or reversed range, such as a start equal to its stop, draws nothing.
    if (bar.width() <= 0)
        return;
    QPainterPath path;
    path.addRoundedRect(bar, 3, 5);
    painter.fillPath(path, colour);
}

} // namespace

BgMusicProgressView::BgMusicProgressView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Music range"));
    setMinimumSize(200, 40);
}

// Moves the playhead without seeking the delegate, so a playback position can be shown without
// causing a seek.
void BgMusicProgressView::setCurrentTime(int64_t time)
{
    m_currentTime = time;
    update();
}

std::shared_ptr<VCMovie> BgMusicProgressView::trimItem() const
{
    const auto music = m_delegate ? m_delegate->musicData() : nullptr;
    return music ? music->vcmovie() : nullptr;
}

// The 100 returned without a movie gives the axis a length above zero to map with.
int64_t BgMusicProgressView::duration() const
{
    const auto clip = trimItem();
    const auto movie = clip ? clip->ffmovie() : nullptr;
    return movie ? movie->duration() : 100;
}

QRectF BgMusicProgressView::contentRect() const
{
    return axis().contentRect();
}

double BgMusicProgressView::centreY() const
{
    const QRectF c = contentRect();
    return c.top() + c.height() / 2;
}

// Made anew on each call, so a resize or other music takes effect at once with nothing to refresh.
TimelineAxis BgMusicProgressView::axis() const
{
    return TimelineAxis(QRectF(rect()), duration());
}

float BgMusicProgressView::timeToPoint(int64_t time) const
{
    return float(axis().timeToPoint(time));
}

int64_t BgMusicProgressView::pointToTime(float x) const
{
    return axis().pointToTime(double(x));
}

// The left handle ends at the start edge and the right one begins at the stop edge, so the two
// don't cover each other however short the range is.
QRectF BgMusicProgressView::leftTrimIconRect() const
{
    const auto clip = trimItem();
    const float x = timeToPoint(clip ? clip->trimStart() : 0);
    return QRectF(QPointF(x - handleSize.width(), centreY() + 5), handleSize);
}

QRectF BgMusicProgressView::rightTrimIconRect() const
{
    const auto clip = trimItem();
    const float x = timeToPoint(clip ? clip->trimStop() : 0);
    return QRectF(QPointF(x, centreY() + 5), handleSize);
}

int BgMusicProgressView::drayTypeAtPoint(const QPointF &point) const
{
    // Handles are tested before the band: they begin 5 below the centre while the band reaches 7
    // below, and in that overlap the handle wins.
    if (leftTrimIconRect().contains(point))
        return StartHandle;
    if (rightTrimIconRect().contains(point))
        return EndHandle;
    const QRectF c = contentRect();
    const QRectF band(c.left() - 5, centreY() - 7, c.width() + 10, 14);
    return band.contains(point) ? StripBand : Elsewhere;
}

void BgMusicProgressView::seekToPoint(const QPointF &point)
{
    // A drag can run past either end of the strip, hence the clamp to the file.
    const int64_t time = std::clamp<int64_t>(pointToTime(float(point.x())), 0, duration());
    m_currentTime = time;
    seek(time);
}

void BgMusicProgressView::seek(int64_t time)
{
    if (m_delegate)
        m_delegate->seek(time);
    update();
}

// Here last is the press point, not the previous move. The offset is added to the edge as it was
// at the press, so steps don't accumulate rounding: a start edge at x 50, pressed at 45 and
// dragged to 65, is asked to go to 70. The opposite edge also comes from the press.
void BgMusicProgressView::actionForType(
    int type, const QPointF &last, const QPointF &mouse, float originStartX, float originEndX)
{
    const auto clip = trimItem();
    if (!clip || (type != StartHandle && type != EndHandle)) {
        update();
        return;
    }
    const double dx = mouse.x() - last.x();
    // At least one second of music is kept (the whole file when it is shorter).
    const TimelineAxis timeline = axis();
    int64_t edge = 0;
    if (type == StartHandle) {
        edge = timeline.keptStart(
            timeline.pointToTime(originStartX + dx), pointToTime(originEndX), oneSecond);
        clip->setTrimStart(edge);
    } else {
        edge = timeline.keptStop(
            timeline.pointToTime(originEndX + dx), pointToTime(originStartX), oneSecond);
        clip->setTrimStop(edge);
    }
    // The playhead and the player follow the dragged edge, after the limits have been applied.
    m_currentTime = edge;
    seek(m_currentTime);
}

void BgMusicProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF c = contentRect();
    const double yc = centreY();
    drawBar(painter, c.left(), c.right(), yc, QColor(90, 90, 90));
    const auto clip = trimItem();
    if (clip)
        drawBar(painter, timeToPoint(clip->trimStart()), timeToPoint(clip->trimStop()), yc,
            QColor(80, 160, 230));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(timeToPoint(m_currentTime), yc), 5, 5);
    // Without a clip only the grey strip and the playhead are drawn.
    if (!clip)
        return;
    painter.setBrush(QColor(240, 200, 60));
    for (const QRectF &handle : { leftTrimIconRect(), rightTrimIconRect() })
        painter.drawRoundedRect(handle, 2, 2);
}

void BgMusicProgressView::mousePressEvent(QMouseEvent *event)
{
    // Cleared first, so a press with another button or without music leaves no drag for the moves
    // to follow.
    m_dragType = 0;
    if (event->button() != Qt::LeftButton || !trimItem())
        return;
    const QPointF point = event->position();
    m_dragType = drayTypeAtPoint(point);
    if (m_dragType == StripBand)
        seekToPoint(point);
    const auto clip = trimItem();
    // The edges are kept as x positions, because the clip's own times change during the drag.
    m_pressPoint = point;
    m_pressStartX = timeToPoint(clip->trimStart());
    m_pressEndX = timeToPoint(clip->trimStop());
}

void BgMusicProgressView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragType || !(event->buttons() & Qt::LeftButton) || !trimItem())
        return;
    // A press outside the strip and handles doesn't seek by itself, but dragging from there does.
    if (m_dragType == StripBand || m_dragType == Elsewhere)
        seekToPoint(event->position());
    else
        actionForType(m_dragType, m_pressPoint, event->position(), m_pressStartX, m_pressEndX);
}

void BgMusicProgressView::mouseReleaseEvent(QMouseEvent *)
{
    m_dragType = 0;
}
