#pragma once

#include "archive/Value.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Platform {

class KeyValueTable;
class KeyedArchiver;
class KeyedUnarchiver;

// Root of every object that is reached by property name or archived. A class makes
// itself known to the archiver by registering with ClassRegistry, and to key-value
// access by overriding keyValueTable() with a table that chains its base's.
class Object : public std::enable_shared_from_this<Object>
{
public:
    Object() = default;
    virtual ~Object();

    // The registered class name, or an empty string for an unregistered class.
    QString className() const;
    // "<ClassName: 0x...>", used in log lines about the object.
    virtual QString description() const;

    // Key-value access. Reading an unknown key gives null; writing one, or writing a
    // value of the wrong type, changes nothing and answers false. Null written to a
    // number property sets it to 0.
    virtual const KeyValueTable &keyValueTable() const;
    Value valueForKey(const QString &key) const;
    bool setValueForKey(const QString &key, const Value &value);
    // Whether setValueForKey would accept the value, without setting it.
    bool acceptsValueForKey(const QString &key, const Value &value) const;

    // Keyed archiving. Decoding constructs the object with its default constructor
    // (its initial values), registers it, then calls initWithCoder; a decoding error is
    // reported on the coder (KeyedUnarchiver::fail), never thrown.
    virtual void encodeWithCoder(KeyedArchiver &coder) const;
    virtual void initWithCoder(KeyedUnarchiver &coder);
};

} // namespace Platform
