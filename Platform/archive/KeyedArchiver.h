#pragma once

#include "archive/Value.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <unordered_map>
#include <vector>

namespace Platform {

// Writes a binary property list in the keyed-archiver layout: "$archiver",
// "$version", "$objects" (object 0 is "$null") and "$top", with objects referenced
// by UID. An object reached twice is written once, so shared objects and cycles
// survive a round trip. Strings, numbers and data are stored as plain property-list
// values; lists, dictionaries, dates and registered classes as dictionaries with a
// "$class" reference to {"$classname", "$classes"}.
//
// Keys encoded before any object is being encoded go to "$top"; inside an object's
// encodeWithCoder they go to that object's dictionary.
class KeyedArchiver
{
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver &) = delete;
    KeyedArchiver &operator=(const KeyedArchiver &) = delete;

    // By reference, as an object (null encodes as the "$null" reference).
    void encodeObject(const QString &key, const Value &value);
    // Inline scalars.
    void encodeBool(const QString &key, bool value);
    void encodeInt64(const QString &key, int64_t value);
    void encodeDouble(const QString &key, double value);

    // The archive as binary property-list bytes; empty when encoding failed (for
    // example an object of an unregistered class). Call once.
    QByteArray finishEncoding();
    bool failed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // An archive whose "$top" holds the value under "root".
    static QByteArray archivedData(const Value &root, QString *error = nullptr);

private:
    uint64_t encodeValue(const Value &value);
    uint64_t reserveDictionary(void **dict);
    uint64_t classReference(const QString &name, const QStringList &chain);
    void setInCurrent(const QString &key, void *node);
    void fail(const QString &why);

    void *m_top; // plist dictionary
    void *m_current; // dictionary receiving keys now
    std::vector<void *> m_objects; // plist nodes of "$objects", owned until finished
    std::unordered_map<const void *, uint64_t> m_objectUids;
    QHash<QString, uint64_t> m_stringUids;
    QHash<QString, uint64_t> m_classUids;
    QString m_error;
    bool m_finished = false;
};

} // namespace Platform
