#pragma once

#include <QWidget>

class QPainter;

// The play mode dialog's middle band, behind the highlight settings: flat grey 0.15 under two
// one-point lines along its top edge, grey 0.03 outermost and 0.17 below it; opaque.
class PlayModeMiddleBackView : public QWidget
{
    Q_OBJECT

public:
    explicit PlayModeMiddleBackView(QWidget *parent = nullptr);

    // The two lines along the top edge of a band that wide; the bottom band draws them too.
    static void drawTopLines(QPainter &painter, double width);

protected:
    void paintEvent(QPaintEvent *event) override;
};
