#pragma once

#include <QWidget>

class QLabel;

// The cover laid over the menu canvas while the disc has no menus: a dark grey field that
// takes every click, so no item under it is selected, and says in its middle why the page
// is not shown. GUI thread only.
class NoMenuView : public QWidget
{
    Q_OBJECT
public:
    explicit NoMenuView(QWidget *parent = nullptr);
    ~NoMenuView() override;

    // What the cover says, also read by the accessibility bus.
    static QString coverText();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLabel *m_text;
};
