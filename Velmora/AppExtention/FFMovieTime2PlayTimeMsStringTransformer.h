#pragma once

#include "AppExtention/ValueTransformer.h"

#include <QString>

// The chapter marker's time text. Forward: microseconds as "HH:MM:SS.mmm" (the seconds in
// single precision, the milliseconds truncated). Reverse: "h:m:s", "m:s" or "s", each field a
// decimal number, as microseconds (truncated); any other number of fields reads as 0.
class FFMovieTime2PlayTimeMsStringTransformer : public ValueTransformer
{
public:
    Platform::Value transformedValue(const Platform::Value &value) const override;
    Platform::Value reverseTransformedValue(const Platform::Value &value) const override;

    // Seconds of the text; 0 for four fields or more.
    static double stringToSecond(const QString &text);
};
