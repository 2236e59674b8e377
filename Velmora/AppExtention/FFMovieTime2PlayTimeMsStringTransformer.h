#pragma once

#include "AppExtention/ValueTransformer.h"

#include <QString>

#include <cstdint>

// The editable time text of the chapter marker and the trim edges. Forward: microseconds as
// "HH:MM:SS.mmm", to the nearest millisecond. Reverse: "h:m:s", "m:s" or "s", each field a
// decimal number ("1:30.5" is 90.5 s), as microseconds (to the nearest); any other number of
// fields reads as 0. A time shown and read back stays within half a millisecond.
class FFMovieTime2PlayTimeMsStringTransformer : public ValueTransformer
{
public:
    Platform::Value transformedValue(const Platform::Value &value) const override;
    Platform::Value reverseTransformedValue(const Platform::Value &value) const override;

    // The forward text of a time.
    static QString msText(int64_t ticks);
    // Seconds of the text; 0 for four fields or more.
    static double stringToSecond(const QString &text);
    // Microseconds of the text, as the reverse gives them.
    static int64_t stringToTime(const QString &text);
};
