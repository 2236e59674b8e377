/*
 * Converts between microseconds and seconds for bindings, answering unusable values with null.
 */
#include "AppExtention/Convert/Clip/Double2LMFFTimeTransformer.h"

#include "AppExtention/ArchivedValues.h"

#include <core/LMFFTypes.h>

#include <cmath>

Platform::Value Double2LMFFTimeTransformer::transformedValue(const Platform::Value &value) const
{
    if (!value.isNumber())
        return {};
    return lm_ff_time_to_double(value.toInt64());
}

Platform::Value Double2LMFFTimeTransformer::reverseTransformedValue(
    const Platform::Value &value) const
{
    if (!value.isNumber())
        return {};
    // The range test below is negated so that NaN, for which the comparison is false, is refused
    // too.
    const double seconds = value.toDouble();
    // Out of range the conversion to an integer would be undefined.
    if (!(std::fabs(seconds) <= ArchivedValues::maxMediaSeconds))
        return {};
    // The cast drops the fraction: 1.2345678 s becomes 1234567.
    return int64_t(seconds * lm_default_time_base());
}
