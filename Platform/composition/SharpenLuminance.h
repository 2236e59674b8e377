#pragma once

#include "graphics/CIFilter.h"
#include "graphics/CIImage.h"

#include <memory>

// The luminance sharpening of rendered frames: unsharp masking of the luminance alone, the
// colours moved by the luminance detail, as the filter "CISharpenLuminance" does. Made for
// frames: the blur repeats the frame's edge pixels, where the registry's filter blurs in the
// transparent surroundings and so lightens a rim along every edge of an opaque frame. Only
// the luminance plane is blurred, once, so a 960 x 720 frame takes a few milliseconds of one
// core. Away from the edges the result equals the registry's within rounding.
namespace Platform::SharpenLuminance {

// The image sharpened by sharpness (0 leaves it), the blur of standard deviation radius.
// Null in, null out; the extent stays.
CIImage apply(const CIImage &image, double sharpness, double radius);

// A filter named "CISharpenLuminance" with that filter's inputs ("inputImage",
// "inputSharpness" 0.4, "inputRadius" 1.69) whose output is apply().
std::shared_ptr<CIFilter> filter();

} // namespace Platform::SharpenLuminance
