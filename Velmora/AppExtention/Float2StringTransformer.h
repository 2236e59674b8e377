#pragma once

#include "AppExtention/ValueTransformer.h"

// Forward: a number as the text "2.5" (one decimal); reverse: the text's number.
class Float2StringTransformer : public ValueTransformer
{
public:
    Platform::Value transformedValue(const Platform::Value &value) const override;
    Platform::Value reverseTransformedValue(const Platform::Value &value) const override;
};
