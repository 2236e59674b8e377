#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>

// One 90 x 90 cell of the title dialog's frame grid and of the button dialog's picture
// grid: the picture fitted with its aspect into the bounds inset by 10, and, while marked
// says so, a yellow rounded mark (bounds inset by 3, radius 5, filled at alpha 0.1 and
// stroked 2 wide). A press runs onClick. GUI thread only.
class ResourceCellView : public QWidget
{
    Q_OBJECT
public:
    ResourceCellView(const QImage &image, const QString &name, QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    // Where the picture is fitted: the bounds inset by 10.
    QRectF imageRect() const;
    // Asked at each paint: is this cell the item's current resource.
    std::function<bool()> marked;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage m_image;
};
