#pragma once

#include <cstdint>

// How a cropped picture is fitted into the output frame. The numbers are stored in projects
// ("zoomType") and compared by callers, so they stay as they are; any other value places no
// picture.
namespace LMZoomType {
inline constexpr int32_t Stretch = 1; // fill the output, aspect ignored
inline constexpr int32_t AspectFit = 2; // whole picture, bars at the sides or top and bottom
inline constexpr int32_t Fit16x9 = 3; // stretch into the largest centred 16:9 box
inline constexpr int32_t Fit4x3 = 4; // stretch into the largest centred 4:3 box
inline constexpr int32_t AspectFitDefault = 5; // as AspectFit: the frame's initial value
inline constexpr int32_t PanScan = 6; // fill the output, cut at the long sides
} // namespace LMZoomType
