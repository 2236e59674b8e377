#pragma once

#include <QWidget>

// A background that takes the keyboard focus on a click, so that a click beside a text field
// being edited ends its editing. It takes no keys itself and draws nothing of its own.
class MouseFirstResponderView : public QWidget
{
    Q_OBJECT

public:
    explicit MouseFirstResponderView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
