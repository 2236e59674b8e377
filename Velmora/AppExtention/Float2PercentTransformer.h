#pragma once

#include "AppExtention/ValueTransformer.h"

// Forward: a fraction (0.25) as the text "25%", truncated toward zero; reverse: the text's number
// as a fraction.
class Float2PercentTransformer : public ValueTransformer
{
public:
    Platform::Value transformedValue(const Platform::Value &value) const override;
    Platform::Value reverseTransformedValue(const Platform::Value &value) const override;
};
