#pragma once

#include "archive/Value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <unordered_map>
#include <vector>

namespace Platform {

// Reads what KeyedArchiver writes, treating the bytes as coming from outside: only
// registered classes are made, references are bounds-checked, nesting is capped, and
// any fault marks the unarchiver failed instead of crashing. Objects are registered
// before their keys are decoded, so a reference back to an object under decoding
// (a cycle) yields that same object.
//
// After a failure every decode answers an empty value; callers check failed() once
// at the end and discard what they decoded.
class KeyedUnarchiver
{
public:
    explicit KeyedUnarchiver(const QByteArray &data);
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver &) = delete;
    KeyedUnarchiver &operator=(const KeyedUnarchiver &) = delete;

    bool failed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // Marks the archive as unusable; the first reason is kept.
    void fail(const QString &why);

    // Keys of the object being decoded (of "$top" outside any object).
    bool containsValueForKey(const QString &key) const;
    QStringList allKeys() const;

    Value decodeObject(const QString &key);
    bool decodeBool(const QString &key);
    int64_t decodeInt64(const QString &key);
    double decodeDouble(const QString &key);

    // Makes only the classes named here (lists, dictionaries, strings, data and dates are
    // always read); an archive naming another class fails. Empty allows every registered
    // class. Set before decoding.
    void setAllowedClasses(const QStringList &names) { m_allowedClasses = names; }

    // The value under "root" of "$top"; null (and *error set) on failure.
    static Value unarchiveTopLevelObject(const QByteArray &data, QString *error = nullptr);
    static Value unarchiveTopLevelObject(
        const QByteArray &data, const QStringList &allowedClasses, QString *error = nullptr);

    // A plain property list (XML or binary) of dictionaries, arrays, strings, numbers,
    // booleans and data as values; null when the bytes are no such list.
    static Value propertyListValue(const QByteArray &data);

    static constexpr int maxDepth = 256;

private:
    Value decodeReference(void *node);
    Value decodeUid(uint64_t uid);
    Value decodeCollection(uint64_t uid, void *dict, const QString &className);
    Value decodeScalar(void *node);
    void *currentItem(const QString &key) const;

    void *m_root = nullptr; // owned plist
    void *m_current = nullptr; // dictionary of the object being decoded
    std::vector<void *> m_objects; // "$objects" entries, borrowed from m_root
    std::unordered_map<uint64_t, Value> m_done; // objects and finished collections
    std::vector<bool> m_inProgress;
    int m_depth = 0;
    QStringList m_allowedClasses;
    QString m_error;
};

} // namespace Platform
