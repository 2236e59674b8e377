#pragma once

#include "AppExtention/ValueTransformer.h"

// Forward: an integer as its decimal text; reverse: the text's integer.
class IntToStringTransformer : public ValueTransformer
{
public:
    Platform::Value transformedValue(const Platform::Value &value) const override;
    Platform::Value reverseTransformedValue(const Platform::Value &value) const override;
};
