#pragma once

#include <QWidget>

// The cover laid over the menu canvas while the disc has no menus: a dark grey field that
// takes every click, so no item under it is selected. GUI thread only.
class NoMenuView : public QWidget
{
    Q_OBJECT
public:
    explicit NoMenuView(QWidget *parent = nullptr);
    ~NoMenuView() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
