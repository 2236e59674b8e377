#pragma once

#include "AppExtention/ValueTransformer.h"

// Forward: seconds truncated toward zero as "HH:MM:SS" (negative seconds are not clamped); no
// reverse.
class Time2TimeStringTransformer : public ValueTransformer
{
public:
    bool allowsReverseTransformation() const override { return false; }
    Platform::Value transformedValue(const Platform::Value &value) const override;
};
