#include "AppExtention/FFMovieTime2PlayTimeMsStringTransformer.h"

#include <QStringList>

#include <cmath>

Platform::Value FFMovieTime2PlayTimeMsStringTransformer::transformedValue(
    const Platform::Value &value) const
{
    const float s = float(double(value.isNumber() ? value.toInt64() : 0) / 1000000.0);
    const int whole = truncated(s);
    const int milliseconds = truncated((s - float(whole)) * 1000.0f);
    return QString::asprintf(
        "%02d:%02d:%02d.%03d", whole / 3600, (whole / 60) % 60, whole % 60, milliseconds);
}

Platform::Value FFMovieTime2PlayTimeMsStringTransformer::reverseTransformedValue(
    const Platform::Value &value) const
{
    const QString text = value.type() == Platform::Value::Type::String ? value.toString() : "";
    const double ticks = stringToSecond(text) * 1000000.0;
    return Platform::Value(int64_t(std::isfinite(ticks) ? std::trunc(ticks) : 0));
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
