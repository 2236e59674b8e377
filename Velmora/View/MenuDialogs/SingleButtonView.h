#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class DVDLibraryButtonResource;

// One cell of the button dialog's picture grid: a template or own button picture, outlined
// when the button shows it. A click reports the cell.
class SingleButtonView : public QWidget
{
public:
    static constexpr QSize cellSize { 90, 90 };

    SingleButtonView(std::shared_ptr<DVDLibraryButtonResource> source, QWidget *parent);

    std::shared_ptr<DVDLibraryButtonResource> btnSource() const { return m_btnSource; }
    bool isMarked() const { return m_marked; }
    void setMarked(bool marked);
    void setClickHandler(std::function<void(SingleButtonView *)> handler)
    {
        m_clicked = std::move(handler);
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::shared_ptr<DVDLibraryButtonResource> m_btnSource;
    QImage m_image;
    bool m_marked = false;
    std::function<void(SingleButtonView *)> m_clicked;
};
