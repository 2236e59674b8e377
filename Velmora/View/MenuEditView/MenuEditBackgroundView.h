#pragma once

#include "AppTheme/MouseFirstResponderView.h"

// The menu tab's background, grey 0.1. A click on it takes the keyboard focus, which ends a
// field's editing and the canvas's arrow-key nudges.
class MenuEditBackgroundView : public MouseFirstResponderView
{
    Q_OBJECT
public:
    explicit MenuEditBackgroundView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
