/*
 * Lays picture cells out in a scrolling grid and moves a current cell through them by key.
 * setEntries wraps each entry into a cell and hands the list to setCells, which replaces the old
 * cells, picks the current one and lays them out. The current index and the keyboard focus decide
 * together which cell shows the focus mark, so a change of either is followed by showFocusMark.
 */
#include "View/MenuDialogs/ResourceGridView.h"

#include "AppTheme/TileKeys.h"
#include "View/MenuDialogs/MenuItemZoom.h"
#include "View/MenuDialogs/ResourceCellView.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

ResourceGridView::ResourceGridView(const QString &accessibleName, QWidget *parent)
    : QScrollArea(parent)
{
    setAccessibleName(accessibleName);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumSize(300, 200);
    setFocusPolicy(Qt::StrongFocus);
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

// The old cells are deleted first, so the new list must not hold any of them. The first selected
// cell becomes the current one; with none selected the index stays -1.
void ResourceGridView::setCells(std::vector<ResourceCellView *> cells)
{
    for (auto *cell : m_cells)
        delete cell;
    m_cells = std::move(cells);
    m_current = -1;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->setParent(m_grid);
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_cells[i]->show();
        if (m_current < 0 && m_cells[i]->isTileSelected())
            m_current = int(i);
    }
    layoutCells();
    showFocusMark();
}

int ResourceGridView::columns() const
{
    return MenuItemZoom::gridColumns(viewport()->width());
}

void ResourceGridView::setCurrentIndex(int index)
{
    m_current = index;
    showFocusMark();
    if (m_current >= 0 && m_current < int(m_cells.size()))
        ensureWidgetVisible(m_cells[size_t(m_current)], 0, 5); // with the gap above the first row
}

void ResourceGridView::showFocusMark()
{
    for (size_t i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setFocusMarked(hasFocus() && int(i) == m_current);
}

void ResourceGridView::keyPressEvent(QKeyEvent *event)
{
    const TileKeys::Step step = TileKeys::step(*event, m_current, int(m_cells.size()), columns());
    switch (step.action) {
    case TileKeys::Action::Move:
        setCurrentIndex(step.target);
        return;
    case TileKeys::Action::Choose:
        if (m_cells[size_t(step.target)]->onClick)
            m_cells[size_t(step.target)]->onClick();
        // The click may have moved the mark from one cell to another, so all of them repaint.
        updateCells();
        return;
    default:
        // Frames and buttons are neither deleted nor reordered here.
        QScrollArea::keyPressEvent(event);
    }
}

void ResourceGridView::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    // The grid was built before its item was loaded: the keys start from the marked cell.
    for (size_t i = 0; i < m_cells.size() && m_current < 0; ++i)
        if (m_cells[i]->isTileSelected())
            m_current = int(i);
    showFocusMark();
}

void ResourceGridView::focusOutEvent(QFocusEvent *event)
{
    QScrollArea::focusOutEvent(event);
    showFocusMark();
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
    // The scroll area is not set to resize its widget, so the grid is sized by hand. The height is
    // rounded up so that a fraction of a pixel does not cut the last row.
    m_grid->resize(
        int(width), int(std::ceil(MenuItemZoom::gridHeight(int(m_cells.size()), width, height))));
}

void ResourceGridView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // A scroll bar that appears narrows the viewport, which also arrives here and may change the
    // column count.
    layoutCells();
}
