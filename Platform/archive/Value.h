#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace Platform {

class Object;
class Value;

using ObjectPtr = std::shared_ptr<Object>;
using ValueList = std::vector<Value>;
using ValueMap = std::map<QString, Value>;

// A boxed value as key-value access and the keyed archiver pass it around: null,
// a number (bool, integer or real), a string, bytes, a date, a list, a string-keyed
// dictionary or a shared object. Lists and dictionaries are values (copied on
// assignment); objects are shared by reference.
class Value
{
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, List, Map, Object };

    Value() = default;
    Value(std::nullptr_t) { }
    Value(bool v)
        : m_data(v)
    {
    }
    Value(int v)
        : m_data(int64_t(v))
    {
    }
    Value(unsigned v)
        : m_data(int64_t(v))
    {
    }
    Value(long v)
        : m_data(int64_t(v))
    {
    }
    Value(long long v)
        : m_data(int64_t(v))
    {
    }
    Value(unsigned long v)
        : m_data(int64_t(v))
    {
    }
    Value(unsigned long long v)
        : m_data(int64_t(v))
    {
    }
    Value(float v)
        : m_data(double(v))
    {
    }
    Value(double v)
        : m_data(v)
    {
    }
    Value(const QString &v)
        : m_data(v)
    {
    }
    Value(const char *v)
        : m_data(QString::fromUtf8(v))
    {
    }
    Value(const QByteArray &v)
        : m_data(v)
    {
    }
    Value(const QDateTime &v)
        : m_data(v)
    {
    }
    Value(ValueList v)
        : m_data(std::move(v))
    {
    }
    Value(ValueMap v)
        : m_data(std::move(v))
    {
    }
    Value(ObjectPtr v)
    {
        if (v)
            m_data = std::move(v);
    }
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Value(std::shared_ptr<T> v)
        : Value(ObjectPtr(std::move(v)))
    {
    }

    Type type() const { return Type(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    // Bool, Integer and Real are all numbers, as boxed numbers are.
    bool isNumber() const;

    // Number readings convert between the three number kinds; other kinds give 0.
    bool toBool() const;
    int64_t toInt64() const;
    double toDouble() const;

    // These give an empty value when the kind differs.
    QString toString() const;
    QByteArray toData() const;
    QDateTime toDate() const;
    const ValueList &toList() const;
    const ValueMap &toMap() const;
    ObjectPtr toObject() const;
    template <class T> std::shared_ptr<T> toObject() const
    {
        return std::dynamic_pointer_cast<T>(toObject());
    }

    // Equality of contents; objects compare by identity.
    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

    static const char *typeName(Type type);

private:
    std::variant<std::monostate, bool, int64_t, double, QString, QByteArray, QDateTime, ValueList,
        ValueMap, ObjectPtr>
        m_data;
};

} // namespace Platform
