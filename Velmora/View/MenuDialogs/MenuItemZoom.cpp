/*
 * Works out how far a menu item can be scaled about its centre before it leaves the canvas or
 * meets a neighbour, maps that range to slider positions, and places picture cells in a grid.
 * range() joins both limits into the bounds that the two slider functions take, and zoomedFrame
 * turns a zoom into a rectangle. Cell places and grid height both rest on gridColumns, so they
 * agree on the layout.
 */
#include "View/MenuDialogs/MenuItemZoom.h"

#include "AppExtention/Convert/DVDPageItem.h"

#include <algorithm>
#include <cmath>

namespace MenuItemZoom {

namespace {

constexpr double cellSide = 90;
constexpr double cellStep = 95;
constexpr double cellGap = 5;

// Half a side; an empty side counts as one unit so no limit divides by zero.
double half(double side)
{
    return std::max(side, 1.0) / 2;
}

} // namespace

float minZoom(const QRectF &frame)
{
    return float(30.0 / std::max(frame.width(), 1.0));
}

float maxZoom(const QRectF &frame, const QRectF &canvas,
    const std::vector<std::shared_ptr<DVDPageItem>> &items)
{
    const double hw = half(frame.width());
    const double hh = half(frame.height());
    // Scaling by z puts an edge hh * z from the centre, so the limit is (free distance + hh) / hh:
    // a frame 100 high with 25 units below it gives 75 / 50 = 1.5.
    const float top = float((canvas.bottom() - frame.bottom() + hh) / hh);
    const float bottom = float((frame.top() - canvas.top() + hh) / hh);
    const float right = float((canvas.right() - frame.right() + hw) / hw);
    const float left = float((frame.left() - canvas.left() + hw) / hw);
    float result = std::min({ top, bottom, right, left });
    for (const auto &item : items) {
        if (!item || item->type() == DVDPageItem::StaticText)
            continue;
        const QRectF other = item->frame();
        const float minX = std::min(float(frame.left()), float(other.left()));
        const float minY = std::min(float(frame.top()), float(other.top()));
        const float maxX = std::max(float(frame.right()), float(other.right()));
        const float maxY = std::max(float(frame.bottom()), float(other.bottom()));
        // The joint extent minus both sizes is the gap, negative on overlap. Spans 0 to 100 and
        // 120 to 160 give 160 - 100 - 40 = 20, so lx is 70 / 50 = 1.4.
        const double gx = double(maxX - minX) - frame.width() - other.width();
        const double gy = double(maxY - minY) - frame.height() - other.height();
        const bool apartX = gx >= 0;
        const bool apartY = gy >= 0;
        const float lx = float((gx + hw) / hw);
        const float ly = float((gy + hh) / hh);
        // Items apart on both axes touch only once both gaps are closed, so the larger limit
        // counts; with a gap on one axis, that axis decides.
        if (apartX && apartY)
            result = std::min(result, std::max(lx, ly));
        else if (apartY)
            result = std::min(result, ly);
        else if (apartX)
            result = std::min(result, lx);
    }
    return result;
}

Range range(const QRectF &frame, const QRectF &canvas,
    const std::vector<std::shared_ptr<DVDPageItem>> &items)
{
    Range r;
    r.min = minZoom(frame);
    r.max = std::max(r.min, maxZoom(frame, canvas, items));
    return r;
}

QRectF zoomedFrame(const QRectF &oldFrame, float zoom)
{
    // Fractions are dropped before scaling, so even zoom 1 turns a width of 100.7 into 100.
    const float width = std::trunc(float(oldFrame.width())) * zoom;
    const float height = std::trunc(float(oldFrame.height())) * zoom;
    QRectF frame(0, 0, double(width), double(height));
    frame.moveCenter(oldFrame.center());
    return frame;
}

int sliderPosition(float zoom, float min, float max)
{
    const float span = max - min;
    // In a range of 0.5 to 2.5, zoom 1 lands at 0.5 / 2 * 1000 = 250. The span check avoids a
    // division by zero.
    const int position = span > 0 ? int(std::lround((zoom - min) / span * sliderSteps)) : 0;
    return std::clamp(position, 0, sliderSteps);
}

float zoomAtSliderPosition(int position, float min, float max)
{
    return min + (max - min) * float(position) / sliderSteps;
}

int gridColumns(double width)
{
    return std::max(1, int(std::floor((width - cellGap) / cellStep)));
}

QRectF gridCellRect(int index, double width)
{
    const int columns = gridColumns(width);
    // At width 400 there are floor(395 / 95) = 4 columns and the gap is (400 - 360) / 5 = 8, so
    // cell 5 (column 1, row 1) sits at x 106, y 100.
    const double gap = std::max(0.0, (width - cellSide * columns) / (columns + 1));
    const int column = index % columns;
    const int row = index / columns;
    return { column * (gap + cellSide) + gap, row * cellStep + cellGap, cellSide, cellSide };
}

double gridHeight(int count, double width, double minHeight)
{
    const int columns = gridColumns(width);
    // Rounds up: 9 cells in 4 columns make 3 rows, 290 high. No cells make 0 rows, leaving 5 or
    // minHeight, whichever is larger.
    const int rows = (count + columns - 1) / columns;
    return std::max(cellSide * rows + cellGap * (rows + 1), minHeight);
}

} // namespace MenuItemZoom
