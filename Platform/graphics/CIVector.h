#pragma once

#include <QMetaType>

namespace Platform {

// A vector of one to four numbers (count says how many are meaningful); positions are
// y-up pixel coordinates.
struct CIVector
{
    double x = 0, y = 0, z = 0, w = 0;
    int count = 0;

    static CIVector make(double x, double y) { return { x, y, 0, 0, 2 }; }
    static CIVector make(double x, double y, double z) { return { x, y, z, 0, 3 }; }
    static CIVector make(double x, double y, double z, double w) { return { x, y, z, w, 4 }; }

    friend bool operator==(const CIVector &, const CIVector &) = default;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::CIVector)
