#include "View/MenuDialogs/ResourceGridView.h"

#include "View/MenuDialogs/MenuItemZoom.h"
#include "View/MenuDialogs/ResourceCellView.h"

#include <cmath>

ResourceGridView::ResourceGridView(const QString &accessibleName, QWidget *parent)
    : QScrollArea(parent)
{
    setAccessibleName(accessibleName);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumSize(300, 200);
    m_grid = new QWidget;
    m_grid->setAccessibleName(accessibleName + QStringLiteral(" Grid"));
    setWidget(m_grid);
}

void ResourceGridView::setEntries(std::vector<Entry> entries)
{
    std::vector<ResourceCellView *> cells;
    for (auto &entry : entries) {
        auto *cell = new ResourceCellView(entry.image, entry.name);
        cell->marked = std::move(entry.marked);
        cell->onClick = std::move(entry.onClick);
        cells.push_back(cell);
    }
    setCells(std::move(cells));
}

void ResourceGridView::setCells(std::vector<ResourceCellView *> cells)
{
    for (auto *cell : m_cells)
        delete cell;
    m_cells = std::move(cells);
    for (auto *cell : m_cells) {
        cell->setParent(m_grid);
        cell->show();
    }
    layoutCells();
}

void ResourceGridView::updateCells()
{
    for (auto *cell : m_cells)
        cell->update();
}

void ResourceGridView::layoutCells()
{
    const double width = viewport()->width();
    const double height = viewport()->height();
    for (size_t i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setGeometry(MenuItemZoom::gridCellRect(int(i), width).toRect());
    m_grid->resize(
        int(width), int(std::ceil(MenuItemZoom::gridHeight(int(m_cells.size()), width, height))));
}

void ResourceGridView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutCells();
}
