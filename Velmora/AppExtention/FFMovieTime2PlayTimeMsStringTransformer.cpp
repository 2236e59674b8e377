#include "AppExtention/FFMovieTime2PlayTimeMsStringTransformer.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

Platform::Value FFMovieTime2PlayTimeMsStringTransformer::transformedValue(
    const Platform::Value &value) const
{
    return msText(value.isNumber() ? value.toInt64() : 0);
}

QString FFMovieTime2PlayTimeMsStringTransformer::msText(int64_t ticks)
{
    // Whole milliseconds of the integer time: seconds in single precision lose a millisecond
    // (2.494 s read 2.493), and a text read back would then move the time it shows.
    const auto total = int64_t(std::round(double(ticks) / 1000.0));
    const int64_t whole = total / 1000;
    return QString::asprintf("%02d:%02d:%02d.%03d", int(whole / 3600), int((whole / 60) % 60),
        int(whole % 60), int(total % 1000));
}

Platform::Value FFMovieTime2PlayTimeMsStringTransformer::reverseTransformedValue(
    const Platform::Value &value) const
{
    return Platform::Value(
        stringToTime(value.type() == Platform::Value::Type::String ? value.toString() : ""));
}

int64_t FFMovieTime2PlayTimeMsStringTransformer::stringToTime(const QString &text)
{
    // To the nearest microsecond: truncated, a typed 1.001 s would read 1000999 (the decimal
    // fraction has no exact double).
    const double ticks = stringToSecond(text) * 1000000.0;
    if (!std::isfinite(ticks))
        return 0;
    return int64_t(std::clamp(std::round(ticks), -9.2e18, 9.2e18));
}

double FFMovieTime2PlayTimeMsStringTransformer::stringToSecond(const QString &text)
{
    const QStringList fields = text.split(':');
    const auto field = [&fields](int i) { return doubleValue(Platform::Value(fields[i])); };
    switch (fields.size()) {
    case 3:
        return 3600 * field(0) + 60 * field(1) + field(2);
    case 2:
        return 60 * field(0) + field(1);
    case 1:
        return field(0);
    default:
        return 0;
    }
}
