/*
 * Reads boxed values back out as plain C++ types. The stored kind is the index of the alternative
 * held in the variant: the number readings switch on it before calling std::get, which throws on a
 * mismatch, while the other readings probe with std::get_if and fall back to an empty result. No
 * reading changes the stored value.
 */
#include "archive/Value.h"

#include "archive/Object.h"

namespace Platform {

bool Value::isNumber() const
{
    const Type t = type();
    return t == Type::Bool || t == Type::Integer || t == Type::Real;
}

bool Value::toBool() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_data);
    case Type::Integer:
        return std::get<int64_t>(m_data) != 0;
    // Any non-zero real is true, so 0.5 gives true here although toInt64() truncates it to 0.
    case Type::Real:
        return std::get<double>(m_data) != 0.0;
    default:
        return false;
    }
}

int64_t Value::toInt64() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_data) ? 1 : 0;
    case Type::Integer:
        return std::get<int64_t>(m_data);
    case Type::Real: {
        // Truncates toward zero as unboxing a number does; out-of-range reals saturate
        // instead of being undefined.
        const double d = std::get<double>(m_data);
        // NaN is the one value unequal to itself; casting it to an integer would be undefined.
        if (!(d == d))
            return 0;
        // The bound is 2^63, one above INT64_MAX, which a double cannot hold exactly; hence >=,
        // and 1e19 gives INT64_MAX.
        if (d >= 9.2233720368547758e18)
            return INT64_MAX;
        if (d <= -9.2233720368547758e18)
            return INT64_MIN;
        return int64_t(d);
    }
    default:
        return 0;
    }
}

double Value::toDouble() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_data) ? 1.0 : 0.0;
    case Type::Integer:
        return double(std::get<int64_t>(m_data));
    case Type::Real:
        return std::get<double>(m_data);
    default:
        return 0.0;
    }
}

QString Value::toString() const
{
    if (const QString *s = std::get_if<QString>(&m_data))
        return *s;
    return {};
}

QByteArray Value::toData() const
{
    if (const QByteArray *d = std::get_if<QByteArray>(&m_data))
        return *d;
    return {};
}

QDateTime Value::toDate() const
{
    if (const QDateTime *d = std::get_if<QDateTime>(&m_data))
        return *d;
    return {};
}

// The reference points into this value, so it lasts only until the value is changed or destroyed;
// for other kinds the static empty list outlives the call.
const ValueList &Value::toList() const
{
    static const ValueList empty;
    if (const ValueList *l = std::get_if<ValueList>(&m_data))
        return *l;
    return empty;
}

const ValueMap &Value::toMap() const
{
    static const ValueMap empty;
    if (const ValueMap *m = std::get_if<ValueMap>(&m_data))
        return *m;
    return empty;
}

ObjectPtr Value::toObject() const
{
    if (const ObjectPtr *o = std::get_if<ObjectPtr>(&m_data))
        return *o;
    return {};
}

// The variant compares kinds before contents, so Integer 1 and Real 1.0 differ although both are
// numbers.
bool Value::operator==(const Value &other) const
{
    return m_data == other.m_data;
}

const char *Value::typeName(Type type)
{
    switch (type) {
    case Type::Null:
        return "null";
    case Type::Bool:
        return "bool";
    case Type::Integer:
        return "integer";
    case Type::Real:
        return "real";
    case Type::String:
        return "string";
    case Type::Data:
        return "data";
    case Type::Date:
        return "date";
    case Type::List:
        return "list";
    case Type::Map:
        return "dictionary";
    case Type::Object:
        return "object";
    }
    return "unknown";
}

} // namespace Platform
