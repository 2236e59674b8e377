#pragma once

#include "AppTheme/MouseFirstResponderView.h"

// The main window's background: a gradient from grey 0.14 at the top to 0.12 at the bottom,
// under a dark line (0.03) and a light line (0.16) along the top edge. Takes the focus on a
// click, as MouseFirstResponderView does.
class MainDownView : public MouseFirstResponderView
{
    Q_OBJECT

public:
    using MouseFirstResponderView::MouseFirstResponderView;

protected:
    void paintEvent(QPaintEvent *event) override;
};
