/*
 * Converts between a time in microseconds and a clock text of whole seconds. The forward way drops
 * the fraction before formatting; the reverse way splits the text at colons, reads the leading
 * integer of each part and scales the sum by the time base. The dropped fraction does not come
 * back: 1.9 s returns as 1 s.
 */
#include "AppExtention/FFMovieTime2PlayTimeStringTransformer.h"

#include "AppExtention/CommonFunction.h"

#include <core/LMFFTypes.h>

#include <QStringList>

namespace {

// The leading integer of a part, as C's atoi reads it: blanks, a sign, digits.
int64_t leadingInteger(const QString &part)
{
    const QString text = part.trimmed();
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    // Reading stops once the value reaches 1000000000, so a long run of digits cannot overflow it.
    for (; i < text.size() && text[i].isDigit() && value < 1000000000; ++i)
        value = value * 10 + text[i].digitValue();
    return negative ? -value : value;
}

} // namespace

Platform::Value FFMovieTime2PlayTimeStringTransformer::transformedValue(
    const Platform::Value &value) const
{
    const int64_t ticks = value.isNumber() ? value.toInt64() : 0;
    return CommonFunction::clockText(int64_t(lm_ff_time_to_double(ticks)));
}

Platform::Value FFMovieTime2PlayTimeStringTransformer::reverseTransformedValue(
    const Platform::Value &value) const
{
    const QString text = value.type() == Platform::Value::Type::String ? value.toString() : "";
    return Platform::Value(int64_t(stringToSecond(text) * lm_default_time_base()));
}

int64_t FFMovieTime2PlayTimeStringTransformer::stringToSecond(const QString &text)
{
    const QStringList parts = text.split(':');
    if (parts.size() != 3)
        return 0;
    // "1:02:03" gives (1 * 60 + 2) * 60 + 3 = 3723.
    return (leadingInteger(parts[0]) * 60 + leadingInteger(parts[1])) * 60
        + leadingInteger(parts[2]);
}
