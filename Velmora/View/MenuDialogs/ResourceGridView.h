#pragma once

#include <QImage>
#include <QScrollArea>

#include <functional>
#include <vector>

class ResourceCellView;

// The scrolling grid of 90 x 90 picture cells of the title dialog's frames and the button
// dialog's buttons, laid out for the content width (MenuItemZoom::gridCellRect) whenever
// it changes. Owns its cells. GUI thread only.
class ResourceGridView : public QScrollArea
{
    Q_OBJECT
public:
    struct Entry
    {
        QImage image;
        QString name;
        std::function<bool()> marked;
        std::function<void()> onClick;
    };

    explicit ResourceGridView(const QString &accessibleName, QWidget *parent = nullptr);

    // Replaces every cell, in order.
    void setEntries(std::vector<Entry> entries);
    const std::vector<ResourceCellView *> &cells() const { return m_cells; }
    // Repaints the cells, so the marked one follows the item.
    void updateCells();
    void layoutCells();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_grid = nullptr;
    std::vector<ResourceCellView *> m_cells;
};
