#pragma once

#include <QWidget>

// A header strip of the menu tab, grey 0.13, with a two-tone edge along its bottom and its
// right side: a dark line (0.03) outside and a lighter one (0.15) inside. Draws only.
class SlideshowMenuTopView : public QWidget
{
    Q_OBJECT
public:
    explicit SlideshowMenuTopView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
