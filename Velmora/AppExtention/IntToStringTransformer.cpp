/*
 * Both directions read their input through intValue(); only the forward one makes text of the
 * result.
 */
#include "AppExtention/IntToStringTransformer.h"

Platform::Value IntToStringTransformer::transformedValue(const Platform::Value &value) const
{
    return QString::number(intValue(value));
}

Platform::Value IntToStringTransformer::reverseTransformedValue(const Platform::Value &value) const
{
    return intValue(value);
}
