#pragma once

#include <QWidget>

// A fixed timeline picture: the groove across the view, a knob and three chapter marks at
// fixed places. The window does not use it. GUI thread only.
class ProgressBackView : public QWidget
{
public:
    explicit ProgressBackView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
