/*
 * Converts between C++ property types and boxed values, with the specialization picked at compile
 * time from the property's type. Containers and weak pointers delegate to the traits of what they
 * hold, so a nested type such as a list of maps is converted and type-checked level by level, and
 * one mismatch deep inside makes the outermost fromValue answer false. Null is accepted throughout
 * and gives the type's empty or zero reading, except that a Value target simply becomes null.
 */
#pragma once

#include "archive/Object.h"
#include "archive/Value.h"
#include "base/RectGeometry.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <memory>
#include <type_traits>
#include <vector>

namespace Platform {

// How a property type is boxed into a Value and unboxed from one. fromValue answers
// false, leaving the target alone, when the value has the wrong kind: that is how a
// value read from an outside file is type-checked against its property.
template <class T, class Enable = void> struct ValueTraits;

// A property that is itself a Value takes any kind, so the conversion cannot fail.
template <> struct ValueTraits<Value>
{
    static Value toValue(const Value &v) { return v; }
    static bool fromValue(const Value &v, Value &out)
    {
        out = v;
        return true;
    }
};

// Numbers, bools and enums: any boxed number converts; null counts as 0.
template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>>
{
    static Value toValue(T v)
    {
        // bool has to be tested first: it is an arithmetic type too and would otherwise fall
        // through to the last branch and be boxed as an Integer, which does not compare equal to a
        // Bool.
        if constexpr (std::is_same_v<T, bool>)
            return Value(v);
        else if constexpr (std::is_enum_v<T>)
            return Value(int64_t(v));
        else if constexpr (std::is_floating_point_v<T>)
            return Value(double(v));
        else
            return Value(int64_t(v));
    }
    static bool fromValue(const Value &v, T &out)
    {
        // Null needs no branch of its own below, because the number readings of Value give 0 or
        // false for it.
        if (!v.isNull() && !v.isNumber())
            return false;
        // The target type picks the reading, not the stored kind: a Real 2.9 becomes 2 in an int,
        // 2.9 in a double and true in a bool.
        if constexpr (std::is_same_v<T, bool>)
            out = v.toBool();
        else if constexpr (std::is_floating_point_v<T>)
            out = T(v.toDouble());
        else
            out = T(v.toInt64());
        return true;
    }
};

template <> struct ValueTraits<QString>
{
    // A null string is boxed as null but an empty, non-null one as a String, so the difference
    // survives a round trip.
    static Value toValue(const QString &v) { return v.isNull() ? Value() : Value(v); }
    static bool fromValue(const Value &v, QString &out)
    {
        if (v.isNull()) {
            out = QString();
            return true;
        }
        if (v.type() != Value::Type::String)
            return false;
        out = v.toString();
        return true;
    }
};

template <> struct ValueTraits<QByteArray>
{
    // As with strings, only null bytes become a null value; an empty but non-null array stays
    // Data.
    static Value toValue(const QByteArray &v) { return v.isNull() ? Value() : Value(v); }
    static bool fromValue(const Value &v, QByteArray &out)
    {
        if (v.isNull()) {
            out = QByteArray();
            return true;
        }
        if (v.type() != Value::Type::Data)
            return false;
        out = v.toData();
        return true;
    }
};

template <> struct ValueTraits<QDateTime>
{
    // An invalid date has no boxed form of its own; it travels as null and comes back as a default
    // QDateTime, which is invalid again.
    static Value toValue(const QDateTime &v) { return v.isValid() ? Value(v) : Value(); }
    static bool fromValue(const Value &v, QDateTime &out)
    {
        if (v.isNull()) {
            out = QDateTime();
            return true;
        }
        if (v.type() != Value::Type::Date)
            return false;
        out = v.toDate();
        return true;
    }
};

// Geometry travels in its archive string form, "{{0, 0}, {720, 480}}" and "{720, 480}".
template <> struct ValueTraits<QRectF>
{
    static Value toValue(const QRectF &v) { return RectGeometry::stringFromRect(v); }
    static bool fromValue(const Value &v, QRectF &out)
    {
        // Only the kind is checked here. Null passes and reaches the parser as an empty string,
        // since toString() gives that for every kind but String.
        if (!v.isNull() && v.type() != Value::Type::String)
            return false;
        out = RectGeometry::rectFromString(v.toString());
        return true;
    }
};

template <> struct ValueTraits<QSizeF>
{
    static Value toValue(const QSizeF &v) { return RectGeometry::stringFromSize(v); }
    static bool fromValue(const Value &v, QSizeF &out)
    {
        if (!v.isNull() && v.type() != Value::Type::String)
            return false;
        out = RectGeometry::sizeFromString(v.toString());
        return true;
    }
};

template <> struct ValueTraits<QPointF>
{
    static Value toValue(const QPointF &v) { return RectGeometry::stringFromPoint(v); }
    static bool fromValue(const Value &v, QPointF &out)
    {
        if (!v.isNull() && v.type() != Value::Type::String)
            return false;
        out = RectGeometry::pointFromString(v.toString());
        return true;
    }
};

// Shared objects: the decoded object must be of the property's class.
template <class T>
struct ValueTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T>>>
{
    // A null pointer becomes a null value rather than an Object holding nothing, so isNull() is
    // enough to detect it on the way back.
    static Value toValue(const std::shared_ptr<T> &v) { return Value(ObjectPtr(v)); }
    static bool fromValue(const Value &v, std::shared_ptr<T> &out)
    {
        if (v.isNull()) {
            out.reset();
            return true;
        }
        // toObject() gives a null pointer for a value that is not an object, and the cast gives
        // one for an object of another class, so the single test below refuses both.
        auto typed = std::dynamic_pointer_cast<T>(v.toObject());
        if (!typed)
            return false;
        out = std::move(typed);
        return true;
    }
};

// Unretained back-links.
template <class T>
struct ValueTraits<std::weak_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T>>>
{
    // An expired link locks to a null pointer and is therefore boxed as null; a live one is held
    // strongly by the value for as long as the value exists.
    static Value toValue(const std::weak_ptr<T> &v) { return Value(ObjectPtr(v.lock())); }
    static bool fromValue(const Value &v, std::weak_ptr<T> &out)
    {
        // The strong pointer lives only for this call. Afterwards the link does not keep the
        // object alive, so something else, such as its parent or the value itself, must own it.
        std::shared_ptr<T> strong;
        if (!ValueTraits<std::shared_ptr<T>>::fromValue(v, strong))
            return false;
        out = strong;
        return true;
    }
};

namespace detail {

template <class List> Value listToValue(const List &list)
{
    ValueList out;
    out.reserve(size_t(list.size()));
    // The loop variable is a const reference, so decay strips it to the plain item type that the
    // traits are specialized for.
    for (const auto &item : list)
        out.push_back(ValueTraits<std::decay_t<decltype(item)>>::toValue(item));
    return Value(std::move(out));
}

// Converts into a local list and moves it to out only once every item has passed. Reading the list
// 1, 2, "x" into a vector of int converts two items, fails on the third and leaves out with its
// former contents. A null item is not a failure: in that vector it becomes 0.
template <class List> bool listFromValue(const Value &v, List &out)
{
    using Item = typename List::value_type;
    if (v.isNull()) {
        out = List();
        return true;
    }
    if (v.type() != Value::Type::List)
        return false;
    List result;
    for (const Value &item : v.toList()) {
        // Value-initialized afresh for each item, since the item is moved from at the end of every
        // pass.
        Item typed {};
        if (!ValueTraits<Item>::fromValue(item, typed))
            return false;
        result.push_back(std::move(typed));
    }
    out = std::move(result);
    return true;
}

} // namespace detail

// ValueList is also a std::vector, but its full specialization below is preferred to this partial
// one, so it does not go through the item-by-item conversion.
template <class T> struct ValueTraits<std::vector<T>>
{
    static Value toValue(const std::vector<T> &v) { return detail::listToValue(v); }
    static bool fromValue(const Value &v, std::vector<T> &out)
    {
        return detail::listFromValue(v, out);
    }
};

template <class T> struct ValueTraits<QList<T>>
{
    static Value toValue(const QList<T> &v) { return detail::listToValue(v); }
    static bool fromValue(const Value &v, QList<T> &out) { return detail::listFromValue(v, out); }
};

template <class T> struct ValueTraits<QMap<QString, T>>
{
    static Value toValue(const QMap<QString, T> &v)
    {
        ValueMap out;
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            out.emplace(it.key(), ValueTraits<T>::toValue(it.value()));
        return Value(std::move(out));
    }
    static bool fromValue(const Value &v, QMap<QString, T> &out)
    {
        if (v.isNull()) {
            out.clear();
            return true;
        }
        if (v.type() != Value::Type::Map)
            return false;
        // Filled aside for the same reason as in listFromValue: an entry of the wrong kind must
        // not leave out half replaced.
        QMap<QString, T> result;
        for (const auto &[key, item] : v.toMap()) {
            T typed {};
            if (!ValueTraits<T>::fromValue(item, typed))
                return false;
            result.insert(key, std::move(typed));
        }
        out = std::move(result);
        return true;
    }
};

// The items are already boxed, so the list is copied whole and their kinds are not looked at;
// whoever reads them has to check.
template <> struct ValueTraits<ValueList>
{
    static Value toValue(const ValueList &v) { return Value(v); }
    static bool fromValue(const Value &v, ValueList &out)
    {
        if (!v.isNull() && v.type() != Value::Type::List)
            return false;
        // For null, toList() refers to its shared empty list, so out is cleared without a separate
        // branch.
        out = v.toList();
        return true;
    }
};

template <> struct ValueTraits<ValueMap>
{
    static Value toValue(const ValueMap &v) { return Value(v); }
    static bool fromValue(const Value &v, ValueMap &out)
    {
        if (!v.isNull() && v.type() != Value::Type::Map)
            return false;
        // Null arrives here as well and copies the empty map.
        out = v.toMap();
        return true;
    }
};

} // namespace Platform
