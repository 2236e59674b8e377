/*
 * Draws a clip's time bar and turns mouse and key input into seeks and trim changes. A press picks
 * the action, and moves and the release send the last x through seekToPointX to seekToTime, where
 * key presses arrive too. That method clamps the time, stores a moved trim and tells the delegate.
 * Drawing and hit testing share one time axis and the same rectangles, so a handle is grabbed
 * where it is seen.
 */
#include "View/SlideshowView/EditPlayerProgressView.h"

#include "AppExtention/TimelineAxis.h"
#include "AppTheme/ThemeArtwork.h"
#include "View/SlideshowView/EditPlayerProgressViewDelegate.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

EditPlayerProgressView::EditPlayerProgressView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Clip range"));
    setMinimumSize(120, 24);
    // Focus by Tab or by click is what lets keyPressEvent receive the keys.
    setFocusPolicy(Qt::StrongFocus);
}

// Built anew on each call, so it follows the widget's present width and duration and nothing has
// to be refreshed after a resize.
TimelineAxis EditPlayerProgressView::axis() const
{
    // The shared axis runs over the same 10-point horizontal inset as the bar.
    return TimelineAxis(QRectF(rect()), int64_t(m_duration));
}

double EditPlayerProgressView::xOfTime(double time) const
{
    return axis().timeToPoint(int64_t(time));
}

QRectF EditPlayerProgressView::progressRect() const
{
    // At a height of 24 the inset is 8.5, so the bar runs from y 8.5 to 15.5.
    const double inset = (height() - 7) / 2.0;
    return QRectF(rect()).adjusted(10, inset, -10, -inset);
}

QRectF EditPlayerProgressView::trimButtonRect(bool left) const
{
    // Each handle lies outside the kept range, so when the trims meet the two stand side by side
    // instead of covering each other.
    const double x = xOfTime(left ? m_trimLeft : m_trimRight);
    const double top = height() - handleSize.height();
    return QRectF(QPointF(left ? x - handleSize.width() : x, top), handleSize);
}

double EditPlayerProgressView::timeAtPointX(double x) const
{
    return double(axis().seekTimeAt(x));
}

double EditPlayerProgressView::currentTimeRate() const
{
    // The floor of 0.1 avoids a division by zero before a duration is set. At 30 s of a 120 s clip
    // the result is 0.25. It is not clamped here; drawSegment's clip cuts off what passes the
    // bar's end.
    return m_currentTime / std::max(m_duration, 0.1);
}

int EditPlayerProgressView::actionAtPoint(const QPointF &point) const
{
    // The handles are tested before the bar because they overlap it: at a height of 24 they cover
    // y 12 to 24 and the bar 8.5 to 15.5. Where both trims are equal, the shared edge goes to the
    // left handle.
    if (trimButtonRect(true).contains(point))
        return MoveLeftTrim;
    if (trimButtonRect(false).contains(point))
        return MoveRightTrim;
    return progressRect().contains(point) ? Seek : NoAction;
}

void EditPlayerProgressView::seekToPointX(double x, int actionType)
{
    seekToTime(timeAtPointX(x), actionType);
}

void EditPlayerProgressView::seekToTime(double wanted, int actionType)
{
    const TimelineAxis timeline = axis();
    // std::clamp needs its upper bound not below the lower one, hence the second max for a
    // negative duration. The cast drops fractions of a microsecond.
    const auto time = int64_t(std::clamp(wanted, 0.0, std::max(m_duration, 0.0)));
    switch (actionType) {
    case Seek:
        // m_currentTime stays as it was; the playhead moves once the owner sets the new time.
        if (m_delegate)
            m_delegate->seek(double(time), this);
        break;
    case MoveRightTrim:
        // No minimum kept range: the handles may meet.
        m_trimRight = double(timeline.keptStop(time, int64_t(m_trimLeft), 0));
        // The trim is stored before this call, since the delegate reads both trims from the bar.
        if (m_delegate)
            m_delegate->trimSeek(int64_t(m_trimRight), this);
        break;
    case MoveLeftTrim:
        m_trimLeft = double(timeline.keptStart(time, int64_t(m_trimRight), 0));
        if (m_delegate)
            m_delegate->trimSeek(int64_t(m_trimLeft), this);
        break;
    default:
        break;
    }
    // The setters don't redraw, so this repaint also shows values the delegate set during the
    // call.
    update();
}

namespace {

// from and to are fractions of the bar's width: 0.25 to 0.75 on a bar 200 wide starting at x 10
// fills x 60 to 160. The clip is the whole bar's rounded outline, so a part inside the bar keeps
// straight ends. save and restore keep that clip away from the handles and the playhead drawn
// later.
void drawSegment(QPainter &painter, const QRectF &bar, double from, double to, const QColor &colour)
{
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(bar, 3, 3);
    painter.setClipPath(clip);
    const QRectF part(
        bar.left() + bar.width() * from, bar.top(), bar.width() * (to - from), bar.height());
    QLinearGradient gradient(part.topLeft(), part.bottomLeft());
    QColor faint = colour;
    faint.setAlphaF(0.9f);
    gradient.setColorAt(0, faint);
    gradient.setColorAt(0.5, colour);
    gradient.setColorAt(1, faint);
    painter.fillRect(part, gradient);
    painter.restore();
}

// The full-height edge stands at the trim time, and the top slopes down by 4 points towards the
// outer side. The right handle mirrors the left.
void drawHandle(QPainter &painter, const QRectF &handle, bool left)
{
    QPainterPath path;
    path.moveTo(left ? handle.topRight() : handle.topLeft());
    path.lineTo(left ? handle.bottomRight() : handle.bottomLeft());
    path.lineTo(left ? handle.bottomLeft() : handle.bottomRight());
    path.lineTo(QPointF(left ? handle.left() : handle.right(), handle.top() + 4));
    path.closeSubpath();
    painter.fillPath(path, QColor(235, 235, 235));
}

} // namespace

void EditPlayerProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = progressRect();
    const double scale = std::max(m_duration, 0.1);
    // The order matters, as each part covers the one before: the dark ground, the played part,
    // then the kept range. Inside the kept range only the playhead marks the position clearly.
    drawSegment(painter, bar, 0, 1, QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    drawSegment(painter, bar, 0, currentTimeRate(), QColor(80, 150, 220));
    drawSegment(painter, bar, m_trimLeft / scale, m_trimRight / scale, QColor(0, 250, 40));
    // The set's pictures, each drawn whole into its place; shapes drawn in code stand in when
    // the set lacks them.
    if (m_duration > 1) {
        for (const bool left : { true, false }) {
            const QImage handle = ThemeArtwork::image(
                left ? QStringLiteral("player_trim_left") : QStringLiteral("player_trim_right"));
            if (handle.isNull())
                drawHandle(painter, trimButtonRect(left), left);
            else
                painter.drawImage(trimButtonRect(left), handle);
        }
    }
    // Drawn last, so the playhead stays visible over a handle at the same time.
    const QPointF head(xOfTime(m_currentTime), bar.center().y());
    const QImage point = ThemeArtwork::image(QStringLiteral("player_progress_point"));
    if (!point.isNull()) {
        painter.drawImage(QRectF(head - QPointF(5, 5), QSizeF(10, 10)), point);
    } else {
        painter.setPen(QPen(QColor(40, 40, 40), 1));
        painter.setBrush(Qt::white);
        painter.drawEllipse(head, 5, 5);
    }
}

void EditPlayerProgressView::mousePressEvent(QMouseEvent *event)
{
    // Cleared before the checks, so a refused press leaves no earlier action for later moves or
    // the release to continue.
    m_action = NoAction;
    if (m_disabled || event->button() != Qt::LeftButton)
        return;
    m_action = actionAtPoint(event->position());
    // Kept for a release without any move, which has to act on the press position.
    m_lastX = event->position().x();
}

void EditPlayerProgressView::mouseMoveEvent(QMouseEvent *event)
{
    // A move event names no button of its own, so the held buttons are tested.
    if (m_disabled || m_action == NoAction || !(event->buttons() & Qt::LeftButton))
        return;
    m_lastX = event->position().x();
    seekToPointX(m_lastX, m_action);
}

// Works from the last x seen, not the release's own position; after a drag the delegate therefore
// gets the last place once more.
void EditPlayerProgressView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_disabled || event->button() != Qt::LeftButton || m_action == NoAction)
        return;
    // A plain click seeks or moves a handle to the click.
    seekToPointX(m_lastX, m_action);
    m_action = NoAction;
}

void EditPlayerProgressView::keyPressEvent(QKeyEvent *event)
{
    constexpr double step = 1'000'000; // 1 s
    constexpr double page = 10 * step;
    // Arrow keys can carry the keypad modifier, which would otherwise make the exact comparisons
    // below fail. Control with Shift matches none of them and gives NoAction.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int action = modifiers == Qt::ShiftModifier ? MoveLeftTrim
        : modifiers == Qt::ControlModifier            ? MoveRightTrim
        : modifiers == Qt::NoModifier                 ? Seek
                                                      : NoAction;
    // Steps start from the stored value, so repeated seeks advance only as the owner updates the
    // current time.
    const double from = action == MoveLeftTrim ? m_trimLeft
        : action == MoveRightTrim              ? m_trimRight
                                               : m_currentTime;
    // May leave the clip's range; seekToTime brings it back. From 0.4 s, Left gives -0.6 s, which
    // becomes 0.
    double time = from;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        time = from - step;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        time = from + step;
        break;
    case Qt::Key_PageDown:
        time = from - page;
        break;
    case Qt::Key_PageUp:
        time = from + page;
        break;
    case Qt::Key_Home:
        time = 0;
        break;
    case Qt::Key_End:
        time = m_duration;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (m_disabled || action == NoAction) {
        // The base class leaves the event ignored, so a parent widget can still handle the key.
        QWidget::keyPressEvent(event);
        return;
    }
    seekToTime(time, action);
}
