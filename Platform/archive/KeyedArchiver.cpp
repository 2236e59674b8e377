/*
 * Turns a graph of values into a keyed archive in binary property list form. encodeValue flattens
 * each value into the table m_objects and returns its index there, the UID by which other nodes
 * refer to it. Registered objects write their own keys by calling back through encodeWithCoder,
 * and m_current selects the dictionary those keys land in. finishEncoding joins the table and the
 * top dictionary under one root and serialises it, once per archiver. The first failure is
 * remembered and makes the result empty.
 */
#include "archive/KeyedArchiver.h"

#include "archive/ClassRegistry.h"
#include "archive/Object.h"
#include "base/PlatformLog.h"

#include <plist/plist.h>

#include <typeindex>

namespace Platform {

namespace {

// Archived dates count seconds from 2001-01-01 00:00:00 UTC.
const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

plist_t stringNode(const QString &s)
{
    return plist_new_string(s.toUtf8().constData());
}

} // namespace

KeyedArchiver::KeyedArchiver()
    : m_top(plist_new_dict())
    , m_current(m_top)
{
    // Takes index 0, so UID 0 can stand for null everywhere; real entries start at 1.
    m_objects.push_back(plist_new_string("$null"));
}

KeyedArchiver::~KeyedArchiver()
{
    // Until finishEncoding links them, the nodes are separate trees that refer to each other only
    // by UID, so each is freed by itself.
    if (!m_finished) {
        plist_free(plist_t(m_top));
        for (void *node : m_objects)
            plist_free(plist_t(node));
    }
}

void KeyedArchiver::fail(const QString &why)
{
    // Later failures are often consequences of the first, so only the first is kept and logged.
    if (m_error.isEmpty()) {
        m_error = why;
        qCWarning(lcPlatform) << "archiving failed:" << why;
    }
}

void KeyedArchiver::setInCurrent(const QString &key, void *node)
{
    plist_dict_set_item(plist_t(m_current), key.toUtf8().constData(), plist_t(node));
}

void KeyedArchiver::encodeObject(const QString &key, const Value &value)
{
    // Encoding the list ["a", "a"] as "root" gives the array UID 1, "a" UID 2 (referenced twice)
    // and the array's class entry UID 3; the top dictionary then maps "root" to UID 1.
    const uint64_t uid = encodeValue(value);
    setInCurrent(key, plist_new_uid(uid));
}

void KeyedArchiver::encodeBool(const QString &key, bool value)
{
    // Scalars encoded by key sit directly in the current dictionary; those that go through
    // encodeValue get a table entry and a UID instead.
    setInCurrent(key, plist_new_bool(value));
}

void KeyedArchiver::encodeInt64(const QString &key, int64_t value)
{
    // Negative values are written as 8-byte signed integers by the binary writer.
    setInCurrent(key, plist_new_uint(uint64_t(value)));
}

void KeyedArchiver::encodeDouble(const QString &key, double value)
{
    setInCurrent(key, plist_new_real(value));
}

uint64_t KeyedArchiver::reserveDictionary(void **dict)
{
    *dict = plist_new_dict();
    // The slot is taken before the contents are encoded, so a container's UID is lower than those
    // of entries added for its contents. The node pointer stays usable while the table grows,
    // because the table holds only pointers.
    m_objects.push_back(*dict);
    return m_objects.size() - 1;
}

uint64_t KeyedArchiver::classReference(const QString &name, const QStringList &chain)
{
    // Each class is described once per archive; on a hit the name alone decides and chain is not
    // looked at.
    auto it = m_classUids.constFind(name);
    if (it != m_classUids.constEnd())
        return it.value();
    plist_t dict = plist_new_dict();
    plist_t classes = plist_new_array();
    for (const QString &c : chain)
        plist_array_append_item(classes, stringNode(c));
    plist_dict_set_item(dict, "$classes", classes);
    plist_dict_set_item(dict, "$classname", stringNode(name));
    m_objects.push_back(dict);
    const uint64_t uid = m_objects.size() - 1;
    m_classUids.insert(name, uid);
    return uid;
}

uint64_t KeyedArchiver::encodeValue(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null:
        return 0;
    case Value::Type::Bool:
        m_objects.push_back(plist_new_bool(value.toBool()));
        return m_objects.size() - 1;
    case Value::Type::Integer:
        m_objects.push_back(plist_new_uint(uint64_t(value.toInt64())));
        return m_objects.size() - 1;
    case Value::Type::Real:
        m_objects.push_back(plist_new_real(value.toDouble()));
        return m_objects.size() - 1;
    case Value::Type::String: {
        const QString s = value.toString();
        // Equal strings share one entry, including map keys, which are encoded as string values.
        auto it = m_stringUids.constFind(s);
        if (it != m_stringUids.constEnd())
            return it.value();
        m_objects.push_back(stringNode(s));
        const uint64_t uid = m_objects.size() - 1;
        m_stringUids.insert(s, uid);
        return uid;
    }
    case Value::Type::Data: {
        const QByteArray d = value.toData();
        m_objects.push_back(plist_new_data(d.constData(), uint64_t(d.size())));
        return m_objects.size() - 1;
    }
    case Value::Type::Date: {
        void *dict;
        const uint64_t uid = reserveDictionary(&dict);
        // Millisecond precision, negative before the reference date: 1.5 s after it is stored as
        // 1.5.
        const double seconds = referenceDate().msecsTo(value.toDate()) / 1000.0;
        plist_dict_set_item(plist_t(dict), "NS.time", plist_new_real(seconds));
        plist_dict_set_item(plist_t(dict), "$class",
            plist_new_uid(classReference(QStringLiteral("NSDate"),
                { QStringLiteral("NSDate"), QStringLiteral("NSObject") })));
        return uid;
    }
    case Value::Type::List: {
        void *dict;
        const uint64_t uid = reserveDictionary(&dict);
        plist_t refs = plist_new_array();
        for (const Value &item : value.toList())
            plist_array_append_item(refs, plist_new_uid(encodeValue(item)));
        plist_dict_set_item(plist_t(dict), "NS.objects", refs);
        plist_dict_set_item(plist_t(dict), "$class",
            plist_new_uid(classReference(QStringLiteral("NSArray"),
                { QStringLiteral("NSArray"), QStringLiteral("NSObject") })));
        return uid;
    }
    case Value::Type::Map: {
        void *dict;
        const uint64_t uid = reserveDictionary(&dict);
        plist_t keys = plist_new_array();
        plist_t objects = plist_new_array();
        // Both arrays grow in step, because a key and its item are matched by position alone.
        for (const auto &[key, item] : value.toMap()) {
            plist_array_append_item(keys, plist_new_uid(encodeValue(Value(key))));
            plist_array_append_item(objects, plist_new_uid(encodeValue(item)));
        }
        plist_dict_set_item(plist_t(dict), "NS.keys", keys);
        plist_dict_set_item(plist_t(dict), "NS.objects", objects);
        plist_dict_set_item(plist_t(dict), "$class",
            plist_new_uid(classReference(QStringLiteral("NSDictionary"),
                { QStringLiteral("NSDictionary"), QStringLiteral("NSObject") })));
        return uid;
    }
    case Value::Type::Object: {
        const ObjectPtr object = value.toObject();
        // An object reached again is stored once and referred to by the same UID, which keeps
        // shared references shared.
        auto found = m_objectUids.find(object.get());
        if (found != m_objectUids.end())
            return found->second;
        // Looks up the dynamic type, so a subclass must be registered itself; a registered base is
        // not enough.
        const ClassRegistry::ClassInfo *info
            = ClassRegistry::find(std::type_index(typeid(*object)));
        if (!info) {
            fail(QStringLiteral("class %1 is not registered")
                     .arg(QString::fromLatin1(typeid(*object).name())));
            // The reference becomes null and encoding carries on, but the recorded failure makes
            // finishEncoding return no bytes.
            return 0;
        }
        void *dict;
        const uint64_t uid = reserveDictionary(&dict);
        // Known before its keys are encoded, so a cycle back to it finds this UID.
        m_objectUids.emplace(object.get(), uid);
        // Keys encoded by the object must land in its own dictionary. The previous target is
        // restored afterwards, so nested objects work to any depth and the outer object's
        // remaining keys go to the right place.
        void *outer = m_current;
        m_current = dict;
        object->encodeWithCoder(*this);
        m_current = outer;
        plist_dict_set_item(plist_t(dict), "$class",
            plist_new_uid(classReference(info->name, ClassRegistry::classChain(info->name))));
        return uid;
    }
    }
    return 0;
}

QByteArray KeyedArchiver::finishEncoding()
{
    if (m_finished)
        return {};
    m_finished = true;
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(root, "$version", plist_new_uint(100000));
    plist_t objects = plist_new_array();
    // Appended in table order, because a UID is simply a position in this array. The array takes
    // ownership of the nodes, so the table is cleared without freeing them.
    for (void *node : m_objects)
        plist_array_append_item(objects, plist_t(node));
    m_objects.clear();
    plist_dict_set_item(root, "$objects", objects);
    plist_dict_set_item(root, "$top", plist_t(m_top));
    // The root owns the top dictionary now and is freed below, so no pointer to it may remain.
    m_top = m_current = nullptr;

    QByteArray out;
    // After a failure the tree is still assembled but not written, so the one plist_free below
    // releases every node on both paths.
    if (!failed()) {
        char *bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(root, &bytes, &length);
        if (bytes)
            out = QByteArray(bytes, qsizetype(length));
        else
            fail(QStringLiteral("the property list could not be written"));
        plist_to_bin_free(bytes);
    }
    plist_free(root);
    return out;
}

QByteArray KeyedArchiver::archivedData(const Value &root, QString *error)
{
    KeyedArchiver archiver;
    archiver.encodeObject(QStringLiteral("root"), root);
    QByteArray data = archiver.finishEncoding();
    if (error)
        *error = archiver.errorString();
    return data;
}

} // namespace Platform
