#pragma once

#include <archive/Value.h>

#include <QString>

// Converts media time for interface bindings: forward, a number of microseconds becomes a
// number of seconds (double); in reverse, seconds become microseconds, truncated toward
// zero. Anything but a number (and a reverse value beyond 100 hours either way, which no
// clip reaches) gives null. Interface layouts name it by its class name.
class Double2LMFFTimeTransformer
{
public:
    static QString transformedValueClass() { return QStringLiteral("NSNumber"); }
    static bool allowsReverseTransformation() { return true; }

    Platform::Value transformedValue(const Platform::Value &value) const;
    Platform::Value reverseTransformedValue(const Platform::Value &value) const;
};
