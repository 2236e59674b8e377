/*
 * Shows an angle as whole degrees, so 89.7 becomes "89°"; the reverse does not truncate.
 */
#include "AppExtention/Float2AngleTransformer.h"

Platform::Value Float2AngleTransformer::transformedValue(const Platform::Value &value) const
{
    return QString::number(truncated(floatValue(value))) + QChar(0x00B0);
}

Platform::Value Float2AngleTransformer::reverseTransformedValue(const Platform::Value &value) const
{
    return floatValue(value);
}
