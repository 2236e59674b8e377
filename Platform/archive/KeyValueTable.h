#pragma once

#include "archive/Object.h"
#include "archive/ValueTraits.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace Platform {

// One class's named accessors, chained to its base class's table. A class builds its
// table once and answers it from keyValueTable():
//
//     const KeyValueTable &Foo::keyValueTable() const
//     {
//         static const KeyValueTable table = KeyValueTable(&Base::keyValueTable())
//             .property<Foo>("width", &Foo::width, &Foo::setWidth)
//             .field<Foo>("name", &Foo::m_name);
//         return table;
//     }
//
// Getters and setters may be member functions or callables taking the object.
class KeyValueTable
{
public:
    struct Accessor
    {
        QString key;
        std::function<Value(const Object &)> get;
        // Converts the value to the property's type; sets it only when apply is true.
        // False when the value has the wrong kind.
        std::function<bool(Object &, const Value &, bool apply)> set;
    };

    explicit KeyValueTable(const KeyValueTable *base = nullptr)
        : m_base(base)
    {
    }

    template <class C, class Getter, class Setter>
    KeyValueTable &property(const QString &key, Getter getter, Setter setter)
    {
        using T = std::decay_t<std::invoke_result_t<Getter, const C &>>;
        Accessor a;
        a.key = key;
        a.get = [getter](const Object &o) {
            return ValueTraits<T>::toValue(std::invoke(getter, static_cast<const C &>(o)));
        };
        a.set = [setter](Object &o, const Value &v, bool apply) {
            T typed {};
            if (!ValueTraits<T>::fromValue(v, typed))
                return false;
            if (apply)
                std::invoke(setter, static_cast<C &>(o), std::move(typed));
            return true;
        };
        add(std::move(a));
        return *this;
    }

    template <class C, class T> KeyValueTable &field(const QString &key, T C::*member)
    {
        return property<C>(
            key, [member](const C &o) -> const T & { return o.*member; },
            [member](C &o, T v) { o.*member = std::move(v); });
    }

    // Own keys shadow the base's. Null when neither has the key.
    const Accessor *find(const QString &key) const;
    // Base keys first, then this table's, in the order added.
    QStringList keys() const;

private:
    void add(Accessor accessor);

    const KeyValueTable *m_base;
    std::vector<Accessor> m_accessors;
};

} // namespace Platform
