/*
 * Finds shared transformers by name and supplies the number reading and writing that transformers
 * can build on. The table is filled on the first lookup and then only read. Incoming values go
 * through doubleValue(), which hands texts to numericPrefix(); floatValue() and intValue() narrow
 * its result, except that intValue() takes integers and booleans directly. For output,
 * oneDecimal() is fixedDecimals() with a count of 1.
 */
#include "AppExtention/ValueTransformer.h"

#include "AppExtention/FFMovieTime2PlayTimeMsStringTransformer.h"
#include "AppExtention/FFMovieTime2PlayTimeStringTransformer.h"
#include "AppExtention/Float2AngleTransformer.h"
#include "AppExtention/Float2IntegerTransformer.h"
#include "AppExtention/Float2PercentTransformer.h"
#include "AppExtention/Float2StringTransformer.h"
#include "AppExtention/Float2_2StringTransformer.h"
#include "AppExtention/FloatSecondStringTransformer.h"
#include "AppExtention/FontSizeScaleToPercentValueTransformer.h"
#include "AppExtention/Int2PercentTransformer.h"
#include "AppExtention/IntToStringTransformer.h"
#include "AppExtention/Time2TimeStringTransformer.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

using Table = QHash<QString, std::shared_ptr<const ValueTransformer>>;

// The name given here is the lookup key, so it must match the one layouts use; a subclass that is
// not added cannot be found by name.
template <class T> void add(Table &table, const char *name)
{
    table.insert(QString::fromLatin1(name), std::make_shared<const T>());
}

const Table &transformers()
{
    // A function-local static is built once, even when threads race to the first call. Callers
    // share the const objects in it, so a transformer must not keep state for a single binding.
    static const Table table = [] {
        Table t;
        add<Int2PercentTransformer>(t, "Int2PercentTransformer");
        add<Float2IntegerTransformer>(t, "Float2IntegerTransformer");
        add<Time2TimeStringTransformer>(t, "Time2TimeStringTransformer");
        add<Float2PercentTransformer>(t, "Float2PercentTransformer");
        add<Float2AngleTransformer>(t, "Float2AngleTransformer");
        add<FloatSecondStringTransformer>(t, "FloatSecondStringTransformer");
        add<IntToStringTransformer>(t, "IntToStringTransformer");
        add<Float2StringTransformer>(t, "Float2StringTransformer");
        add<FFMovieTime2PlayTimeStringTransformer>(t, "FFMovieTime2PlayTimeStringTransformer");
        add<FFMovieTime2PlayTimeMsStringTransformer>(t, "FFMovieTime2PlayTimeMsStringTransformer");
        add<Float2_2StringTransformer>(t, "Float2_2StringTransformer");
        add<FontSizeScaleToPercentValueTransformer>(t, "FontSizeScaleToPercentValueTransformer");
        return t;
    }();
    return table;
}

// The longest numeric prefix after leading blanks: sign, digits, a fraction, an exponent.
double numericPrefix(const QString &text)
{
    const QByteArray latin = text.trimmed().toLatin1();
    char *end = nullptr;
    const double v = std::strtod(latin.constData(), &end);
    // strtod also reads "inf", "nan" and hexadecimal forms, which no control shows.
    if (end == latin.constData() || !std::isfinite(v))
        return 0;
    // Only the characters strtod consumed are checked: "0x10" gives 0, while "12 x" still reads
    // 12.
    const QByteArray read(latin.constData(), int(end - latin.constData()));
    if (read.contains('x') || read.contains('X'))
        return 0;
    return v;
}

} // namespace

Platform::Value ValueTransformer::reverseTransformedValue(const Platform::Value &) const
{
    return {};
}

std::shared_ptr<const ValueTransformer> ValueTransformer::valueTransformerForName(
    const QString &name)
{
    // value() returns a null pointer for a missing name and adds nothing to the table.
    return transformers().value(name);
}

double ValueTransformer::doubleValue(const Platform::Value &value)
{
    if (value.isNumber())
        return value.toDouble();
    if (value.type() == Platform::Value::Type::String)
        return numericPrefix(value.toString());
    return 0;
}

float ValueTransformer::floatValue(const Platform::Value &value)
{
    return float(doubleValue(value));
}

int ValueTransformer::intValue(const Platform::Value &value)
{
    // Integers skip the detour through double and are clamped before narrowing, so 3000000000
    // gives 2147483647 and does not wrap.
    if (value.type() == Platform::Value::Type::Integer
        || value.type() == Platform::Value::Type::Bool)
        return int(std::clamp<int64_t>(value.toInt64(), INT_MIN, INT_MAX));
    return truncated(doubleValue(value));
}

QString ValueTransformer::oneDecimal(double value)
{
    return fixedDecimals(value, 1);
}

QString ValueTransformer::fixedDecimals(double value, int count)
{
    // Infinity and NaN have no decimals to fix and are written as words.
    if (!std::isfinite(value))
        return QString::number(value);
    // The largest double has 309 integer digits; more decimals than a double holds are zeros.
    const int decimals = std::clamp(count, 0, 340);
    // The longest result is a sign, 309 digits, a point and 340 decimals, 651 characters in all,
    // so to_chars cannot run out of room and its error code needs no check. Raising the decimals
    // limit means enlarging this buffer.
    char text[700];
    const auto end
        = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return QString::fromLatin1(text, end.ptr - text);
}

int ValueTransformer::truncated(double value)
{
    // NaN has to leave here: clamp would pass it on, and converting it to int is undefined.
    if (std::isnan(value))
        return 0;
    // Clamping comes before the cast because converting an out-of-range double is undefined as
    // well; -2.7 gives -2.
    return int(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}
