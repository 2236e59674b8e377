#pragma once

#include "AppExtention/ValueTransformer.h"

// Forward: a fraction (0.5) as a whole percentage number (50), truncated toward zero; reverse: the
// percentage as a fraction.
class Int2PercentTransformer : public ValueTransformer
{
public:
    Platform::Value transformedValue(const Platform::Value &value) const override;
    Platform::Value reverseTransformedValue(const Platform::Value &value) const override;
};
