/*
 * Edits the kept ranges of the delegate's clip on a time strip and paints them with the playhead.
 * The base class tracks the press: drayTypeAtPoint classifies it and sets the selection,
 * itemPressed notes the edges of the range, and actionForType resizes it on each drag step. The
 * list is fetched from the clip for each operation, so the selection is a mere index that must be
 * checked against the current list. Ranges hold seconds, the axis and the playhead microseconds;
 * rectangles are y-up until paintEvent flips them.
 */
#include "View/VideoEditView/VEPlayerProgressBarView.h"

#include "AppExtention/Convert/Clip/MovieTrimItem.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/TimelineAxis.h"
#include "AppExtention/ViewExtention.h"
#include "View/VideoEditView/VEPlayerProgressBarDelegate.h"

#include <core/LMFFTypes.h>
#include <graphics/GraphicsContext.h>

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSecond = 1000000.0; // microseconds

int64_t ticksOf(double seconds)
{
    // The fraction of a microsecond is cut off, not rounded.
    return int64_t(seconds * kSecond);
}

} // namespace

VEPlayerProgressBarView::VEPlayerProgressBarView(QWidget *parent)
    : TimelineStripView(Nothing, parent)
{
    setAccessibleName(tr("Trim timeline"));
    setMinimumHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

std::shared_ptr<VCMovie> VEPlayerProgressBarView::clip() const
{
    // Null without a delegate, without media or without a movie; trimArray then gives an empty
    // list, so painting and hit testing simply find no ranges.
    const auto media = m_delegate ? m_delegate->media() : nullptr;
    return media ? media->vcmovie() : nullptr;
}

std::vector<std::shared_ptr<MovieTrimItem>> VEPlayerProgressBarView::trimArray() const
{
    const auto movie = clip();
    return movie ? movie->trimArray() : std::vector<std::shared_ptr<MovieTrimItem>> {};
}

double VEPlayerProgressBarView::minTrimWidth() const
{
    // The width of one second on the strip: 600 units for 60 s give 10. A duration under one
    // second counts as one, which avoids a division by zero and makes the minimum the full width.
    return contentRect().width() / std::max(double(m_duration) / kSecond, 1.0);
}

QRectF VEPlayerProgressBarView::leftTrimButtonRect(double x) const
{
    const double yc = contentRect().center().y();
    // Subtracting goes down in y-up coordinates, so the handle hangs below the bar. It ends at x
    // while the right handle begins at its own x, so the two handles of a short range do not cover
    // each other.
    return QRectF(x - kHandleSize.width(), yc - kBarHeight / 2 - kHandleSize.height(),
        kHandleSize.width(), kHandleSize.height());
}

QRectF VEPlayerProgressBarView::rightTrimButtonRect(double x) const
{
    const double yc = contentRect().center().y();
    return QRectF(
        x, yc - kBarHeight / 2 - kHandleSize.height(), kHandleSize.width(), kHandleSize.height());
}

QRectF VEPlayerProgressBarView::centerTrimRect(double x1, double x2) const
{
    const double yc = contentRect().center().y();
    return QRectF(x1, yc - kBarHeight / 2, x2 - x1, kBarHeight);
}

QRectF VEPlayerProgressBarView::bandRect() const
{
    const QRectF c = contentRect();
    const double yc = c.center().y();
    // Five units wider than the content at each end, so a press slightly past the first or last
    // time still counts as the strip.
    return QRectF(c.left() - 5, yc - 1.4 * kBarHeight, c.width() + 10, 2.8 * kBarHeight);
}

QRectF VEPlayerProgressBarView::pressArea(double x1, double x2) const
{
    const double yc = contentRect().center().y();
    return QRectF(x1, yc - 1.4 * kBarHeight, x2 - x1, 2.8 * kBarHeight);
}

double VEPlayerProgressBarView::startX(const MovieTrimItem &range) const
{
    return timeToPoint(ticksOf(range.start()));
}

double VEPlayerProgressBarView::stopX(const MovieTrimItem &range) const
{
    return timeToPoint(ticksOf(range.start() + range.duration()));
}

int VEPlayerProgressBarView::drayTypeAtPoint(const QPointF &point)
{
    const auto ranges = trimArray();
    // Both ends of the band and of the handles count as inside.
    const auto contains = [](const QRectF &r, const QPointF &p) {
        return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
    };
    // The band is tested before the handles. It reaches 1.4 bar heights below the centre and the
    // handles begin at 0.5, so a press where they overlap counts as the band.
    if (contains(bandRect(), point)) {
        // A press on the band between ranges thus deselects. Where two ranges touch, the earlier
        // one is selected, as both ends count as inside.
        m_selectedTrimIndex = kNoSelection;
        for (size_t i = 0; i < ranges.size(); ++i) {
            if (contains(pressArea(startX(*ranges[i]), stopX(*ranges[i])), point)) {
                m_selectedTrimIndex = int(i);
                break;
            }
        }
        if (m_delegate) {
            m_delegate->flushProgressTimeLabel();
            m_delegate->flushPlayerProgress();
        }
        return StripBand;
    }
    // Where the handles of neighbours overlap, the range with the lower index wins.
    for (size_t i = 0; i < ranges.size(); ++i) {
        int kind = Nothing;
        if (contains(leftTrimButtonRect(startX(*ranges[i])), point))
            kind = LeftHandle;
        else if (contains(rightTrimButtonRect(stopX(*ranges[i])), point))
            kind = RightHandle;
        if (kind == Nothing)
            continue;
        m_selectedTrimIndex = int(i);
        if (m_delegate) {
            m_delegate->flushProgressTimeLabel();
            m_delegate->flushPlayerProgress();
        }
        return kind;
    }
    // A miss leaves the selection as it was.
    return Nothing;
}

void VEPlayerProgressBarView::actionForType(
    int kind, const QPointF &press, const QPointF &current, double x1, double x2)
{
    auto ranges = trimArray();
    const auto movie = clip();
    // The clip or its list may have changed since the press, so the index is checked on every
    // step.
    if (!movie || m_selectedTrimIndex < 0 || m_selectedTrimIndex >= int(ranges.size()))
        return;
    const size_t index = size_t(m_selectedTrimIndex);
    const auto &r = ranges[index];
    const double dx = current.x() - press.x();
    const double wmin = minTrimWidth();
    double x = 0;
    if (kind == LeftHandle) {
        // x1 and x2 are the edges at the press, so dx is the whole way dragged so far. On a view
        // 620 wide showing 60 s, a range of 20 to 30 s has edges 210 and 310; dragging its left
        // handle by 150 stops at 300, which is 29 s.
        x = std::min(x2 - wmin, x1 + dx);
        // The item before in the list is taken as the neighbour in time, so the list has to be in
        // time order. This limit comes after the one-second minimum and wins over it.
        const double lower = index > 0 ? stopX(*ranges[index - 1]) : timeToPoint(0);
        x = std::max(lower, x);
        r->setStart(double(pointToTime(x)) / kSecond);
        // Needs the new start, so it must follow setStart; together they keep the right edge where
        // it was at the press.
        r->setDuration(double(pointToTime(x2)) / kSecond - r->start());
    } else if (kind == RightHandle) {
        x = std::max(x1 + wmin, x2 + dx);
        // The last range is limited by the end of the strip.
        const double upper
            = index + 1 < ranges.size() ? startX(*ranges[index + 1]) : contentRect().right();
        x = std::min(upper, x);
        r->setDuration(double(pointToTime(x)) / kSecond - r->start());
    } else {
        return;
    }
    movie->setTrimArray(ranges);
    // The playhead follows the dragged edge, so the preview can show the frame at the cut.
    m_currentTime = pointToTime(x);
    if (m_delegate) {
        m_delegate->pause();
        m_delegate->seek(m_currentTime);
        m_delegate->flushProgressTimeLabel();
    }
    update();
}

std::shared_ptr<MovieTrimItem> VEPlayerProgressBarView::createTrim() const
{
    auto range = std::make_shared<MovieTrimItem>();
    // A new range begins at the playhead and lasts one second without fades.
    range->setStart(double(m_currentTime) / kSecond);
    range->setDuration(1.0);
    range->setFadeIn(0);
    range->setFadeOut(0);
    if (m_delegate) {
        range->setBaseStartTime(m_delegate->importMovieStart());
        range->setBaseStopTime(m_delegate->importMovieStop());
    }
    return range;
}

void VEPlayerProgressBarView::addTrimAction()
{
    const auto movie = clip();
    if (!movie || trimArray().size() >= size_t(VCMovie::kMaxTrimCount))
        return;
    const auto range = createTrim();
    // Only the start is tested here, with both ends counting as inside: with a range from 5 to 8
    // s, a playhead at exactly 8 s adds nothing.
    for (const auto &other : trimArray()) {
        if (other->start() <= range->start() && range->start() <= other->stop())
            return;
    }
    // The model keeps its own invariant: a range that does not fit whole is refused there.
    const int index = movie->addTrim(range, double(m_duration) / kSecond);
    // A negative index means the range was refused; selection and display stay as they are.
    if (index < 0)
        return;
    m_selectedTrimIndex = index;
    if (m_delegate)
        m_delegate->flushProgressTimeLabel();
    update();
}

void VEPlayerProgressBarView::deleteSelectedTrimAction()
{
    auto ranges = trimArray();
    const auto movie = clip();
    if (movie && m_selectedTrimIndex >= 0 && m_selectedTrimIndex < kNoneFrom
        && m_selectedTrimIndex < int(ranges.size())) {
        ranges.erase(ranges.begin() + m_selectedTrimIndex);
        // Cleared because the next range moves into the freed index and would otherwise appear
        // selected.
        m_selectedTrimIndex = kNoSelection;
        movie->setTrimArray(ranges);
    }
    update();
}

QPointF VEPlayerProgressBarView::viewPoint(const QPointF &qtPosition) const
{
    return ViewExtention::yUpPoint(this, qtPosition);
}

void VEPlayerProgressBarView::seekRequested(int64_t time)
{
    if (m_delegate)
        m_delegate->seek(time);
}

int VEPlayerProgressBarView::pressKindAt(const QPointF &point)
{
    return drayTypeAtPoint(point);
}

void VEPlayerProgressBarView::pressMissed()
{
    update();
}

void VEPlayerProgressBarView::itemPressed()
{
    const auto ranges = trimArray();
    if (m_selectedTrimIndex < int(ranges.size())) {
        // Kept for the whole drag, since the range itself changes with every step. The handle
        // press has just set the selection in drayTypeAtPoint.
        m_pressX1 = startX(*ranges[size_t(m_selectedTrimIndex)]);
        m_pressX2 = stopX(*ranges[size_t(m_selectedTrimIndex)]);
    }
    if (m_delegate)
        m_delegate->flushProgressTimeLabel();
    update();
}

void VEPlayerProgressBarView::itemDragged(int kind, const QPointF &press, const QPointF &point)
{
    actionForType(kind, press, point, m_pressX1, m_pressX2);
}

void VEPlayerProgressBarView::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = height();
    const auto flip = [h](const QRectF &r) { return Platform::GraphicsContext::flippedRect(r, h); };
    const QRectF c = contentRect();
    const double yc = c.center().y();

    // Longer than the content by half a playhead at each end, so the playhead fits inside at the
    // first and last time.
    const QRectF strip(c.left() - kPointSize.width() / 2, yc - kPointSize.height() / 2,
        c.width() + kPointSize.width(), kPointSize.height());
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(flip(strip), 5, 5);

    const auto drawRange = [&](const MovieTrimItem &range, bool selected) {
        const double x1 = startX(range);
        const double x2 = stopX(range);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(230, 230, 230));
        painter.drawRect(flip(leftTrimButtonRect(x1)));
        painter.drawRect(flip(rightTrimButtonRect(x2)));
        const QRectF bar = flip(centerTrimRect(x1, x2));
        if (selected) {
            QLinearGradient gradient(bar.topLeft(), bar.topRight());
            gradient.setColorAt(0, Qt::yellow);
            gradient.setColorAt(0.5, QColor(255, 165, 0));
            gradient.setColorAt(1, Qt::yellow);
            painter.fillRect(bar, gradient);
        } else {
            painter.fillRect(bar, Qt::green);
        }
    };
    const auto ranges = trimArray();
    for (const auto &range : ranges)
        drawRange(*range, false);
    // Drawn a second time after all the others, so that its bar and handles lie above those of its
    // neighbours.
    if (m_selectedTrimIndex != kNoSelection && m_selectedTrimIndex >= 0
        && m_selectedTrimIndex < int(ranges.size()))
        drawRange(*ranges[size_t(m_selectedTrimIndex)], true);

    // The playhead comes last and stays visible over the ranges.
    const QRectF point(timeToPoint(m_currentTime) - kPointSize.width() / 2,
        yc - kPointSize.height() / 2, kPointSize.width(), kPointSize.height());
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(flip(point));
}
