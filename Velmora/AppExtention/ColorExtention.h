#pragma once

#include <QColor>

#include <optional>

namespace ColorExtention {

// The colour in the RGB spec (any spec converted), so its red, green, blue and alpha can be
// read; empty for an invalid colour.
std::optional<QColor> convertToRGBColor(const QColor &color);

} // namespace ColorExtention
