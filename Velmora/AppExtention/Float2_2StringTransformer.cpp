#include "AppExtention/Float2_2StringTransformer.h"

#include <QString>

#include <charconv>
#include <cmath>

Platform::Value Float2_2StringTransformer::transformedValue(const Platform::Value &value) const
{
    // As C's "%.2f" in the C locale: a tie rounds to even, where QString::asprintf rounds it
    // away from zero, and the point is a point whatever the process's locale.
    const double v = doubleValue(value);
    if (!std::isfinite(v))
        return QStringLiteral("0.00");
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 2);
    return QString::fromLatin1(text, int(end.ptr - text));
}

Platform::Value Float2_2StringTransformer::reverseTransformedValue(
    const Platform::Value &value) const
{
    return Platform::Value(double(floatValue(value)));
}
