#pragma once

#include "AppTheme/MouseFirstResponderView.h"

// The strip that holds the menu tab's tool row: a vertical gradient from grey 0.13 at the top
// to 0.14 at the bottom under a dark line (0.03) along its top edge. A click on it takes the
// keyboard focus, which ends a field's editing and the canvas's arrow-key nudges.
class MenuUpBgView : public MouseFirstResponderView
{
    Q_OBJECT
public:
    explicit MenuUpBgView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
