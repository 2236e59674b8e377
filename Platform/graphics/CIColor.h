#pragma once

#include <QMetaType>

namespace Platform {

// A colour of the image-processing layer: straight (not premultiplied) components in 0..1,
// except where a member says it holds a premultiplied colour.
struct CIColor
{
    double r = 0, g = 0, b = 0, a = 1;

    friend bool operator==(const CIColor &, const CIColor &) = default;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::CIColor)
