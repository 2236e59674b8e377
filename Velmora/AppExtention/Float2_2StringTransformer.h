#pragma once

#include "AppExtention/ValueTransformer.h"

// Forward: the number as "%.2f". Reverse: the text's leading number as a float.
class Float2_2StringTransformer : public ValueTransformer
{
public:
    Platform::Value transformedValue(const Platform::Value &value) const override;
    Platform::Value reverseTransformedValue(const Platform::Value &value) const override;
};
