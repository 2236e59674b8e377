#pragma once

#include "AppExtention/ValueTransformer.h"

// Forward: x gives (x - 100) / 100, so 100 shows as 0 and 150 as 0.5. Reverse: y gives
// 100 + 100 y. Both in single precision.
class FontSizeScaleToPercentValueTransformer : public ValueTransformer
{
public:
    Platform::Value transformedValue(const Platform::Value &value) const override;
    Platform::Value reverseTransformedValue(const Platform::Value &value) const override;
};
