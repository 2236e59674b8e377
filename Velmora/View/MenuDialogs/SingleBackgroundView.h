#pragma once

#include "AppTheme/AccessibleTile.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class DVDMenuBackgroundResource;

// One cell of the background dialog's template grid: a template background's picture,
// outlined when it is the chosen one. A click reports the cell's background. A reader sees
// a tile, selected while outlined.
class SingleBackgroundView : public QWidget, public AccessibleTile
{
public:
    static constexpr QSize cellSize { 100, 90 };

    SingleBackgroundView(std::shared_ptr<DVDMenuBackgroundResource> source, QWidget *parent);

    std::shared_ptr<DVDMenuBackgroundResource> backSource() const { return m_backSource; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isTileSelected() const override { return m_highlighted; }
    // The grid's current cell for its keys, which shows the focus mark.
    void setFocusMarked(bool focusMarked);
    bool isFocusMarked() const { return m_focusMarked; }
    // What a click does.
    void click();
    void setClickHandler(std::function<void(SingleBackgroundView *)> handler)
    {
        m_clicked = std::move(handler);
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::shared_ptr<DVDMenuBackgroundResource> m_backSource;
    QImage m_image;
    bool m_highlighted = false;
    bool m_focusMarked = false;
    std::function<void(SingleBackgroundView *)> m_clicked;
};
