/*
 * Reads the value as seconds and drops the fraction before formatting: 59.9 counts as 59.
 */
#include "AppExtention/Time2TimeStringTransformer.h"

#include "AppExtention/CommonFunction.h"

Platform::Value Time2TimeStringTransformer::transformedValue(const Platform::Value &value) const
{
    return CommonFunction::clockText(truncated(doubleValue(value)));
}
