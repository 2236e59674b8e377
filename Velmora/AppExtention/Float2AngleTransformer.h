#pragma once

#include "AppExtention/ValueTransformer.h"

// Forward: degrees truncated toward zero as the text "89°"; reverse: the text's number.
class Float2AngleTransformer : public ValueTransformer
{
public:
    Platform::Value transformedValue(const Platform::Value &value) const override;
    Platform::Value reverseTransformedValue(const Platform::Value &value) const override;
};
