/*
 * Converts between fractions and whole percentages; the forward way loses digits, so 0.999 becomes
 * 99 and returns as 0.99.
 */
#include "AppExtention/Int2PercentTransformer.h"

Platform::Value Int2PercentTransformer::transformedValue(const Platform::Value &value) const
{
    return truncated(floatValue(value) * 100.0f);
}

Platform::Value Int2PercentTransformer::reverseTransformedValue(const Platform::Value &value) const
{
    return float(intValue(value) * 0.01);
}
