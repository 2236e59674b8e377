#pragma once

#include <QRectF>
#include <QSizeF>

#include <memory>
#include <vector>

class DVDPageItem;

// The zoom range of a menu item that the title and button dialogs scale about its centre,
// and the grid both dialogs lay their 90 x 90 picture cells out in.
namespace MenuItemZoom {

// 30 / the frame's width: the item never becomes narrower than 30 units. A width under 1
// counts as 1, so an empty frame gives a finite value.
float minZoom(const QRectF &frame);
// The largest scale about the frame's centre that keeps it inside the canvas and clear of
// every other item of the list but static texts; items it already overlaps do not limit it.
// Below 1 when the frame already reaches beyond the canvas. An empty side counts as 1 unit.
float maxZoom(const QRectF &frame, const QRectF &canvas,
    const std::vector<std::shared_ptr<DVDPageItem>> &items);
// minZoom and maxZoom as a slider range that never inverts: the maximum is at least the
// minimum.
struct Range
{
    float min = 0;
    float max = 1;
};
Range range(const QRectF &frame, const QRectF &canvas,
    const std::vector<std::shared_ptr<DVDPageItem>> &items);
// The frame scaled by zoom about its centre: the whole-number parts of its width and height
// times zoom, in single precision.
QRectF zoomedFrame(const QRectF &oldFrame, float zoom);

// The dialogs' "Size" slider runs 0 .. sliderSteps over min .. max, linearly.
constexpr int sliderSteps = 1000;
// The slider place of zoom, rounded and kept to 0 .. sliderSteps; 0 for an empty range.
int sliderPosition(float zoom, float min, float max);
// The zoom at a slider place.
float zoomAtSliderPosition(int position, float min, float max);

// The place of cell index of a grid of 90 x 90 cells in a content area width units wide:
// floor((width - 5) / 95) columns (at least one), the horizontal gap shared evenly before,
// between and after the columns, rows 95 apart from y 5.
QRectF gridCellRect(int index, double width);
// The grid's height for count cells: 90 r + 5 (r + 1) for r rows, at least minHeight.
double gridHeight(int count, double width, double minHeight);
int gridColumns(double width);

} // namespace MenuItemZoom
