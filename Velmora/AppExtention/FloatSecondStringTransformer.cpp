#include "AppExtention/FloatSecondStringTransformer.h"

Platform::Value FloatSecondStringTransformer::transformedValue(const Platform::Value &value) const
{
    return QString::asprintf("%.1fS", double(floatValue(value)));
}

Platform::Value FloatSecondStringTransformer::reverseTransformedValue(
    const Platform::Value &value) const
{
    return floatValue(value);
}
