#pragma once

#include <QRectF>

// How the slideshow views fit a picture into a frame: the largest rectangle of the picture's
// width / height ratio, centred in the frame (as wide as the frame when the ratio is above
// the frame's, else as high). An empty rectangle at the frame's centre for a ratio that is not
// a positive number or a frame without height. Works the same with y up or y down.
namespace FrameFitting {

QRectF fitted(const QRectF &frame, double ratio);

} // namespace FrameFitting
