#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class DVDMenuBackgroundResource;

// One cell of the background dialog's template grid: a template background's picture,
// outlined when it is the chosen one. A click reports the cell's background.
class SingleBackgroundView : public QWidget
{
public:
    static constexpr QSize cellSize { 100, 90 };

    SingleBackgroundView(std::shared_ptr<DVDMenuBackgroundResource> source, QWidget *parent);

    std::shared_ptr<DVDMenuBackgroundResource> backSource() const { return m_backSource; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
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
    std::function<void(SingleBackgroundView *)> m_clicked;
};
