#pragma once

#include <QWidget>

class DVDPlayer;

// An older picture view of the disc preview: the current frame's edited picture fitted into
// the view without highlight; a press inside the picture clicks the player there. The window
// does not use it. The player is the one of the window's DVDPlayCtrl. GUI thread only.
class PreviewDVDBackView : public QWidget
{
public:
    explicit PreviewDVDBackView(QWidget *parent = nullptr);

    DVDPlayer *player() const;
    // Does nothing.
    void clickPoint(const QPointF &point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
