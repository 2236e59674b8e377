#pragma once

#include <QWidget>

// The play mode dialog's bottom band, behind its Done button: a gradient from grey 0.15 at
// the top to 0.13 at the bottom under the middle band's two top lines; opaque.
class PlayModeBottomBackView : public QWidget
{
    Q_OBJECT

public:
    explicit PlayModeBottomBackView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
