#pragma once

#include "AppTheme/MouseFirstResponderView.h"

// The slideshow editor's middle band, behind the photo strip: flat grey 0.1. A click on it
// takes the keyboard focus, as the other bands do.
class MiddleRenderBackView : public MouseFirstResponderView
{
    Q_OBJECT

public:
    explicit MiddleRenderBackView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
