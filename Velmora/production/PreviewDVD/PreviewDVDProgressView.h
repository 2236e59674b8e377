#pragma once

#include <QRectF>
#include <QWidget>

class DVDPlayer;

// The seek bar of the disc preview: the groove across the view, 6 points in from either
// side, and the knob at the played fraction. A press seeks to its point and the drag follows
// the mouse until the release; a point beyond either end seeks to the start or to the end.
// The player is the one of the window's DVDPlayCtrl. Geometry is y-up inside the view.
// GUI thread only.
class PreviewDVDProgressView : public QWidget
{
public:
    explicit PreviewDVDProgressView(QWidget *parent = nullptr);

    // The window controller's player; null outside a preview window.
    DVDPlayer *player() const;
    // The bounds less 6 points on the left and on the right.
    QRectF progressSeekRect() const;
    // Clamped to 0 to 1 (NaN and anything not above 0 give 0), then the player seeks to that
    // fraction of its duration.
    void seekProgress(double fraction);
    // currentTime / duration, a duration under 2 microseconds counting as 1; 0 without player.
    double progress() const;
    // x in view coordinates.
    void seekPointX(double x);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_dragging = false;
};
