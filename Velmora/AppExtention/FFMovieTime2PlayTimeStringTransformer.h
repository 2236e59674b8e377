#pragma once

#include "AppExtention/ValueTransformer.h"

#include <QString>

#include <cstdint>

// Forward: microseconds as "HH:MM:SS" of the whole seconds, truncated toward zero (hours of
// 100 or more take more digits). Reverse: "h:m:s" read as microseconds; a text that is not
// exactly three colon-separated parts reads as 0, each part by its leading integer.
class FFMovieTime2PlayTimeStringTransformer : public ValueTransformer
{
public:
    Platform::Value transformedValue(const Platform::Value &value) const override;
    Platform::Value reverseTransformedValue(const Platform::Value &value) const override;

    // Whole seconds of "h:m:s"; 0 for any other number of parts.
    static int64_t stringToSecond(const QString &text);
};
