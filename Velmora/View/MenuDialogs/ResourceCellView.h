#pragma once

#include "AppTheme/AccessibleTile.h"

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>

// One 90 x 90 cell of the title dialog's frame grid and of the button dialog's picture
// grid: the picture fitted with its aspect into the bounds inset by 10, and, while marked
// says so, a yellow rounded mark (bounds inset by 3, radius 5, filled at alpha 0.1 and
// stroked 2 wide). A press runs onClick. To a screen reader it is a tile, selected while
// marked. GUI thread only.
class ResourceCellView : public QWidget, public AccessibleTile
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
    bool isTileSelected() const override { return marked && marked(); }
    // The grid's current tile, which shows the focus mark while the grid has the focus.
    void setFocusMarked(bool focusMarked);
    bool isFocusMarked() const { return m_focusMarked; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    bool m_focusMarked = false;
};
