/*
 * Gives archived objects their name, key-value access and default coding. The name is looked up in
 * ClassRegistry by dynamic type, while reads and writes go through the accessor found in the
 * virtual keyValueTable(). A class that overrides nothing therefore has no keys and encodes
 * nothing.
 */
#include "archive/Object.h"

#include "archive/ClassRegistry.h"
#include "archive/KeyValueTable.h"
#include "base/PlatformLog.h"

#include <typeindex>

namespace Platform {

Object::~Object() = default;

QString Object::className() const
{
    const ClassRegistry::ClassInfo *info = ClassRegistry::find(std::type_index(typeid(*this)));
    return info ? info->name : QString();
}

QString Object::description() const
{
    QString name = className();
    if (name.isEmpty())
        name = QString::fromLatin1(typeid(*this).name());
    return QStringLiteral("<%1: 0x%2>").arg(name).arg(quintptr(this), 0, 16);
}

const KeyValueTable &Object::keyValueTable() const
{
    static const KeyValueTable empty;
    return empty;
}

Value Object::valueForKey(const QString &key) const
{
    const KeyValueTable::Accessor *a = keyValueTable().find(key);
    if (!a) {
        qCWarning(lcPlatform) << description() << "has no key" << key;
        return {};
    }
    return a->get(*this);
}

bool Object::setValueForKey(const QString &key, const Value &value)
{
    const KeyValueTable::Accessor *a = keyValueTable().find(key);
    if (!a) {
        qCWarning(lcPlatform) << description() << "has no key" << key;
        return false;
    }
    return a->set(*this, value, true);
}

bool Object::acceptsValueForKey(const QString &key, const Value &value) const
{
    const KeyValueTable::Accessor *a = keyValueTable().find(key);
    // False asks the accessor only to test the value, where setValueForKey passes true to store
    // it; the cast is there because both share one setter signature.
    return a && a->set(const_cast<Object &>(*this), value, false);
}

void Object::encodeWithCoder(KeyedArchiver &) const { }

void Object::initWithCoder(KeyedUnarchiver &) { }

} // namespace Platform
