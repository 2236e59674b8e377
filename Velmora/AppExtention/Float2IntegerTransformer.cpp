/*
 * Drops a number's fraction, so -2.7 becomes -2; the reverse cannot restore it.
 */
#include "AppExtention/Float2IntegerTransformer.h"

Platform::Value Float2IntegerTransformer::transformedValue(const Platform::Value &value) const
{
    return truncated(doubleValue(value));
}

Platform::Value Float2IntegerTransformer::reverseTransformedValue(
    const Platform::Value &value) const
{
    return float(intValue(value));
}
