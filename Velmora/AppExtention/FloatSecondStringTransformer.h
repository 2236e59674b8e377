#pragma once

#include "AppExtention/ValueTransformer.h"

// Forward: seconds as the text "2.3S" (one decimal); reverse: the text's number.
class FloatSecondStringTransformer : public ValueTransformer
{
public:
    Platform::Value transformedValue(const Platform::Value &value) const override;
    Platform::Value reverseTransformedValue(const Platform::Value &value) const override;
};
