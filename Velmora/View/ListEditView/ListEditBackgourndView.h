#pragma once

#include "AppTheme/MouseFirstResponderView.h"

// The "source" tab's background: dark grey; a click on it takes the keyboard focus, which
// ends any text editing in the window.
class ListEditBackgourndView : public MouseFirstResponderView
{
    Q_OBJECT
public:
    explicit ListEditBackgourndView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
