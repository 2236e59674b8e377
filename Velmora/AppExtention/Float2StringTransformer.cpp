/*
 * Shows a number with one decimal; finer digits are lost when the text is read back.
 */
#include "AppExtention/Float2StringTransformer.h"

Platform::Value Float2StringTransformer::transformedValue(const Platform::Value &value) const
{
    return oneDecimal(floatValue(value));
}

Platform::Value Float2StringTransformer::reverseTransformedValue(const Platform::Value &value) const
{
    return floatValue(value);
}
