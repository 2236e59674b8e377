/*
 * Turns a valid colour into its RGB form and answers an invalid one with an empty optional.
 */
#include "AppExtention/ColorExtention.h"

namespace ColorExtention {

std::optional<QColor> convertToRGBColor(const QColor &color)
{
    if (!color.isValid())
        return std::nullopt;
    return color.toRgb();
}

} // namespace ColorExtention
