/*
 * Maps a percentage to its relative offset from 100 and back: 75 gives -0.25, and -0.25 gives 75.
 */
#include "AppExtention/FontSizeScaleToPercentValueTransformer.h"

Platform::Value FontSizeScaleToPercentValueTransformer::transformedValue(
    const Platform::Value &value) const
{
    return Platform::Value(double((floatValue(value) - 100.0f) / 100.0f));
}

Platform::Value FontSizeScaleToPercentValueTransformer::reverseTransformedValue(
    const Platform::Value &value) const
{
    return Platform::Value(double(100.0f + 100.0f * floatValue(value)));
}
