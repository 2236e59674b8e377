#pragma once

#include <QImage>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <vector>

class ResourceCellView;

// The scrolling grid of 90 x 90 picture cells of the title dialog's frames and the button
// dialog's buttons, laid out for the content width (MenuItemZoom::gridCellRect) whenever
// it changes. Owns its cells. It takes the focus and the tile keys (TileKeys): the arrows
// move the current cell (from the marked one when none is current yet), which it scrolls
// to, and Space or Return click it. GUI thread only.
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
    // Replaces every cell by these, in order; the grid takes them.
    void setCells(std::vector<ResourceCellView *> cells);

    // One entry for each non-null resource, in order: its picture and name, marked while
    // isCurrent holds for it (the entry keeps only a weak reference; a resource gone is never
    // marked), and a click calls select with the entry's index.
    // List is any range of std::shared_ptr<Resource>.
    template <class Resource, class List>
    static std::vector<Entry> entriesFor(const List &resources, QImage (Resource::*picture)() const,
        std::function<bool(const std::shared_ptr<Resource> &)> isCurrent,
        std::function<void(int)> select)
    {
        std::vector<Entry> entries;
        for (const auto &resource : resources) {
            if (!resource)
                continue;
            std::weak_ptr<Resource> weak = resource;
            const int index = int(entries.size());
            entries.push_back({ ((*resource).*picture)(), resource->name(),
                [weak, isCurrent] {
                    const auto held = weak.lock();
                    return held && isCurrent(held);
                },
                [index, select] { select(index); } });
        }
        return entries;
    }
    const std::vector<ResourceCellView *> &cells() const { return m_cells; }
    // Repaints the cells, so the marked one follows the item.
    void updateCells();
    void layoutCells();
    // The cell the keys act on; -1 without one.
    int currentIndex() const { return m_current; }
    int columns() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QWidget *m_grid = nullptr;
    void setCurrentIndex(int index);
    void showFocusMark();

    std::vector<ResourceCellView *> m_cells;
    int m_current = -1;
};
