/*
 * Shows seconds with one decimal and an "S" suffix; the reverse returns the number without it.
 */
#include "AppExtention/FloatSecondStringTransformer.h"

Platform::Value FloatSecondStringTransformer::transformedValue(const Platform::Value &value) const
{
    return oneDecimal(floatValue(value)) + QLatin1Char('S');
}

Platform::Value FloatSecondStringTransformer::reverseTransformedValue(
    const Platform::Value &value) const
{
    return floatValue(value);
}
