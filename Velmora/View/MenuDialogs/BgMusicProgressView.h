#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <memory>

class BackgroundMusicWindowController;
class TimelineAxis;
class VCMovie;

// The background music dialog's trim bar: the whole music file as a time axis with the kept
// range, the playhead and the two range handles. Dragging a handle moves the range of the
// dialog's own clip in place (at least one second long, inside the file); pressing or
// dragging on the strip seeks. Times are microseconds from the start of the file.
// Coordinates are the widget's own (y grows downward).
class BgMusicProgressView : public QWidget
{
public:
    enum DragType { StartHandle = 1, EndHandle = 2, StripBand = 3, Elsewhere = 4 };

    explicit BgMusicProgressView(QWidget *parent = nullptr);

    // The dialog whose music the bar shows; non-owning, it outlives the bar.
    void setDelegate(BackgroundMusicWindowController *delegate) { m_delegate = delegate; }

    int64_t currentTime() const { return m_currentTime; }
    void setCurrentTime(int64_t time);

    // The dialog's clip; null without music.
    std::shared_ptr<VCMovie> trimItem() const;
    // The whole file's length; 100 without music.
    int64_t duration() const;

    // The bounds inset by 10 horizontally and 5 vertically.
    QRectF contentRect() const;
    float timeToPoint(int64_t time) const;
    int64_t pointToTime(float x) const;
    QRectF leftTrimIconRect() const;
    QRectF rightTrimIconRect() const;
    int drayTypeAtPoint(const QPointF &point) const;
    // The time under the point, kept to the file; the playhead and the dialog's player go
    // there.
    void seekToPoint(const QPointF &point);
    // One step of a handle drag: the edge at its place at the press plus the pointer's
    // offset from the press, kept one second from the other edge and inside the file.
    void actionForType(
        int type, const QPointF &last, const QPointF &mouse, float originStartX, float originEndX);

    static constexpr QSizeF handleSize { 10, 16 };

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void seek(int64_t time);
    double centreY() const;
    TimelineAxis axis() const;

    BackgroundMusicWindowController *m_delegate = nullptr;
    int64_t m_currentTime = 0;
    // The press being tracked: its kind (0 none), point and the range's edges then.
    int m_dragType = 0;
    QPointF m_pressPoint;
    float m_pressStartX = 0;
    float m_pressEndX = 0;
};
