/*
 * Scales a fraction by 100 for a percent text and by 0.01 on the way back.
 */
#include "AppExtention/Float2PercentTransformer.h"

Platform::Value Float2PercentTransformer::transformedValue(const Platform::Value &value) const
{
    return QString::asprintf("%d%%", truncated(floatValue(value) * 100.0f));
}

Platform::Value Float2PercentTransformer::reverseTransformedValue(
    const Platform::Value &value) const
{
    return float(floatValue(value) * 0.01);
}
