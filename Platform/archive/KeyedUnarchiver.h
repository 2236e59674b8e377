#pragma once

#include "archive/PropertyListCheck.h"
#include "archive/Value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <unordered_map>
#include <vector>

namespace Platform {

// Reads what KeyedArchiver writes, treating the bytes as coming from outside: the bytes
// pass PropertyListCheck under the caps of their kind of file (a project's unless told)
// before libplist parses them, only registered classes are made, references are
// bounds-checked, nesting is capped, the values made are counted under the kind's node
// cap (a list or dictionary used from many places is made at every use), and any fault
// marks the unarchiver failed instead of crashing. Objects are registered before their keys are
// decoded, so a reference back to an object under decoding (a cycle) yields that same object.
//
// After a failure every decode answers an empty value; callers check failed() once
// at the end and discard what they decoded.
class KeyedUnarchiver
{
public:
    explicit KeyedUnarchiver(const QByteArray &data,
        const PropertyListCheck::Limits &limits = PropertyListCheck::project);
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
    static Value unarchiveTopLevelObject(const QByteArray &data, const QStringList &allowedClasses,
        const PropertyListCheck::Limits &limits, QString *error = nullptr);

    // A plain property list (XML or binary) of dictionaries, arrays, strings, numbers,
    // booleans and data as values; null (and *error set) when the bytes are no such list
    // or break the caps of their kind (a project's unless told).
    static Value propertyListValue(const QByteArray &data);
    static Value propertyListValue(
        const QByteArray &data, const PropertyListCheck::Limits &limits, QString *error = nullptr);
    // The same for the file at path, read no further than the kind's size cap.
    static Value propertyListValueOfFile(
        const QString &path, const PropertyListCheck::Limits &limits, QString *error = nullptr);

    static constexpr int maxDepth = 256;

private:
    Value decodeReference(void *node);
    Value decodeUid(uint64_t uid);
    Value decodeCollection(uint64_t uid, void *dict, const QString &className);
    Value decodeScalar(void *node);
    void *currentItem(const QString &key) const;
    // Counts one value made; false (and failed) past the cap.
    bool countValue();

    void *m_root = nullptr; // owned plist
    void *m_current = nullptr; // dictionary of the object being decoded
    std::vector<void *> m_objects; // "$objects" entries, borrowed from m_root
    std::unordered_map<uint64_t, Value> m_done; // objects, and values that share contents
    uint64_t m_values = 0; // values decoded, a shared collection's at every use
    uint64_t m_maxValues = 0;
    std::vector<bool> m_inProgress;
    int m_depth = 0;
    QStringList m_allowedClasses;
    QString m_error;
};

} // namespace Platform
