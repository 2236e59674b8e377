#pragma once

#include "AppTheme/MouseFirstResponderView.h"

// The header bar above the content list: a dark vertical gradient with a double rule along
// its bottom and a dark line along its top; a click on it takes the keyboard focus.
class ListUpBgView : public MouseFirstResponderView
{
    Q_OBJECT
public:
    explicit ListUpBgView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
