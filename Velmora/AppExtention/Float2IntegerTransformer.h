#pragma once

#include "AppExtention/ValueTransformer.h"

// Forward: a number truncated toward zero to an integer; reverse: the integer as a float.
class Float2IntegerTransformer : public ValueTransformer
{
public:
    Platform::Value transformedValue(const Platform::Value &value) const override;
    Platform::Value reverseTransformedValue(const Platform::Value &value) const override;
};
