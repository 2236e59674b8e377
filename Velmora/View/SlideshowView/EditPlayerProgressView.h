#pragma once

#include <QRectF>
#include <QWidget>

class EditPlayerProgressViewDelegate;
class TimelineAxis;

// The small timeline of a music clip card: the whole clip as a bar with the played part,
// the kept range, two trim handles and the playhead. It holds no clip: the card sets the
// duration, trims and current time (microseconds, as doubles) and applies what the bar
// reports. The handles may meet but never pass each other or leave [0, duration]. Setting
// a value does not redraw. From the keyboard, Left/Right step 1 s and Page Down/Page Up
// 10 s, Home and End go to the ends: plain keys seek, with Shift they move the left handle,
// with Control the right one.
class EditPlayerProgressView : public QWidget
{
public:
    enum Action { NoAction = 0, MoveLeftTrim = 1, MoveRightTrim = 2, Seek = 3 };

    explicit EditPlayerProgressView(QWidget *parent = nullptr);

    bool disabled() const { return m_disabled; }
    void setDisabled(bool disabled) { m_disabled = disabled; }
    // Non-owning; the card outlives its bar.
    void setDelegate(EditPlayerProgressViewDelegate *delegate) { m_delegate = delegate; }
    double currentTime() const { return m_currentTime; }
    void setCurrentTime(double time) { m_currentTime = time; }
    double duration() const { return m_duration; }
    void setDuration(double duration) { m_duration = duration; }
    double trimLeft() const { return m_trimLeft; }
    void setTrimLeft(double time) { m_trimLeft = time; }
    double trimRight() const { return m_trimRight; }
    void setTrimRight(double time) { m_trimRight = time; }

    // The bounds inset by 10 left and right, 7 points high and vertically centred.
    QRectF progressRect() const;
    // 8 x 12 at the bottom of the view: the left one ends at trimLeft, the right one starts
    // at trimRight.
    QRectF trimButtonRect(bool left) const;
    // The time under x, kept to [0, duration].
    double timeAtPointX(double x) const;
    double currentTimeRate() const;
    // The action a press at the point starts.
    int actionAtPoint(const QPointF &point) const;
    void seekToPointX(double x, int actionType);
    // The action at a time (microseconds), kept to [0, duration].
    void seekToTime(double time, int actionType);

    static constexpr QSizeF handleSize { 8, 12 };

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TimelineAxis axis() const;
    double xOfTime(double time) const;

    bool m_disabled = false;
    EditPlayerProgressViewDelegate *m_delegate = nullptr;
    double m_currentTime = 0;
    double m_duration = 0;
    double m_trimLeft = 0;
    double m_trimRight = 0;
    // The press being tracked and the last x seen.
    int m_action = NoAction;
    double m_lastX = 0;
};
