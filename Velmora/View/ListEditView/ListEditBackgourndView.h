#pragma once

#include <QWidget>

// The "source" tab's background: dark grey; a click on it takes the keyboard focus, which
// ends any text editing in the window.
class ListEditBackgourndView : public QWidget
{
    Q_OBJECT
public:
    explicit ListEditBackgourndView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
