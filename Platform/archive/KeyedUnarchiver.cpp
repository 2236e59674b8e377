/*
 * Turns the bytes of a keyed archive, or of a plain property list, into Values. For an archive the
 * constructor checks and parses the bytes and gathers the "$objects" nodes; decoding then starts
 * from a key of the current dictionary and follows UIDs, building collections directly and other
 * classes through initWithCoder, which calls back into the same decoder. The current dictionary,
 * depth, value count and first error are shared by that whole recursion, so one fault stops the
 * rest. Plain property lists take a separate path that accepts no references.
 */
#include "archive/KeyedUnarchiver.h"

#include "archive/ClassRegistry.h"
#include "archive/Object.h"
#include "base/PlatformLog.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>

namespace Platform {

namespace {

const QDateTime &referenceDate()
{
    // Fixed to UTC, so an NS.time of 86400 means 2 January 2001 00:00 UTC whatever the local zone.
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

// Archived dates are seconds from the reference date; ten thousand years either way is
// far beyond any real one and keeps the milliseconds well inside 64 bits.
constexpr double kMaxDateSeconds = 10000 * 366 * 86400.0;

// Walks an array in order. libplist's indexed access walks the list from its start for
// every index on lists it parsed, so a loop over indexes is quadratic.
class ArrayWalk
{
public:
    explicit ArrayWalk(plist_t array)
        : m_array(array)
    {
        plist_array_new_iter(array, &m_iter);
    }
    // libplist allocates the iterator and leaves freeing it to the caller. A copied walk would
    // free it twice, hence no copying.
    ~ArrayWalk() { std::free(m_iter); }
    ArrayWalk(const ArrayWalk &) = delete;
    ArrayWalk &operator=(const ArrayWalk &) = delete;

    // The next item; null after the last.
    plist_t next()
    {
        plist_t item = nullptr;
        if (m_iter)
            plist_array_next_item(m_array, m_iter, &item);
        return item;
    }

private:
    plist_t m_array;
    plist_array_iter m_iter = nullptr;
};

// Answers an empty string both for an empty text and for a node of another type; callers that must
// tell them apart ask isString first.
QString stringOf(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(node, &length);
    return QString::fromUtf8(text, qsizetype(length));
}

bool isString(plist_t node)
{
    return node && plist_get_node_type(node) == PLIST_STRING;
}

// A string, boolean, number or data node as a value; *ok false for any other node.
Value scalarOf(plist_t n, bool *ok)
{
    *ok = true;
    switch (plist_get_node_type(n)) {
    case PLIST_STRING:
        return stringOf(n);
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(n, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(n, &v);
        // The 64 bits are taken as signed, so 0xFFFFFFFFFFFFFFFF comes out as -1.
        return Value(int64_t(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(n, &v);
        return Value(v);
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(n, &length);
        return Value(QByteArray(bytes, qsizetype(length)));
    }
    default:
        *ok = false;
        return {};
    }
}

// A plain property-list node with what it holds; *ok false for a UID, a date or nesting
// deeper than the cap anywhere inside.
Value plainValueOf(plist_t n, int depth, bool *ok)
{
    // The root has depth 0, so a node 256 levels below it is still read and one at 257 is refused.
    if (depth > KeyedUnarchiver::maxDepth) {
        *ok = false;
        return {};
    }
    switch (plist_get_node_type(n)) {
    case PLIST_ARRAY: {
        ValueList list;
        list.reserve(plist_array_get_size(n));
        ArrayWalk items(n);
        for (plist_t item = items.next(); item && *ok; item = items.next())
            list.push_back(plainValueOf(item, depth + 1, ok));
        return list;
    }
    case PLIST_DICT: {
        ValueMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(n, &it);
        while (*ok) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(n, it, &key, &item);
            // A null key marks the end. Any other key is a copy made for the caller, freed once
            // the map holds its own QString.
            if (!key)
                break;
            map[QString::fromUtf8(key)] = plainValueOf(item, depth + 1, ok);
            std::free(key);
        }
        std::free(it);
        return map;
    }
    default:
        return scalarOf(n, ok);
    }
}

// Lowers the depth again on whichever return path decodeUid takes, so objects side by side do not
// add up as if nested.
struct DepthGuard
{
    int &depth;
    explicit DepthGuard(int &d)
        : depth(d)
    {
        ++depth;
    }
    ~DepthGuard() { --depth; }
};

enum class Collection { None, List, Map, Date, String, Data };

// None sends decodeUid on to the class registry. Sets and ordered sets become lists in stored
// order, and mutable forms are not told apart from the others.
Collection collectionKind(const QString &name)
{
    static const std::pair<const char *, Collection> kinds[] = {
        { "NSArray", Collection::List },
        { "NSMutableArray", Collection::List },
        { "NSSet", Collection::List },
        { "NSMutableSet", Collection::List },
        { "NSOrderedSet", Collection::List },
        { "NSMutableOrderedSet", Collection::List },
        { "NSDictionary", Collection::Map },
        { "NSMutableDictionary", Collection::Map },
        { "NSDate", Collection::Date },
        { "NSString", Collection::String },
        { "NSMutableString", Collection::String },
        { "NSData", Collection::Data },
        { "NSMutableData", Collection::Data },
    };
    for (const auto &[n, kind] : kinds) {
        if (name == QLatin1String(n))
            return kind;
    }
    return Collection::None;
}

} // namespace

KeyedUnarchiver::KeyedUnarchiver(const QByteArray &data, const PropertyListCheck::Limits &limits)
    : m_maxValues(uint64_t(limits.maxNodes))
{
    // Before libplist sees the bytes: it has no caps of its own.
    const QString problem = PropertyListCheck::problem(data, limits);
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    // Stored before the checks below, so that the destructor frees the tree whichever of them
    // fails.
    m_root = root;
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        fail(QStringLiteral("not a property list archive"));
        return;
    }
    if (stringOf(plist_dict_get_item(root, "$archiver")) != QLatin1String("NSKeyedArchiver")) {
        fail(QStringLiteral("not a keyed archive"));
        return;
    }
    plist_t objects = plist_dict_get_item(root, "$objects");
    plist_t top = plist_dict_get_item(root, "$top");
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY || !top
        || plist_get_node_type(top) != PLIST_DICT) {
        fail(QStringLiteral("the archive has no objects or no top level"));
        return;
    }
    // A UID is an index into "$objects". The nodes are gathered once so that decodeUid reaches any
    // of them directly instead of walking the list for each reference.
    m_objects.reserve(plist_array_get_size(objects));
    ArrayWalk walk(objects);
    for (plist_t object = walk.next(); object; object = walk.next())
        m_objects.push_back(object);
    m_inProgress.assign(m_objects.size(), false);
    m_current = top;
}

KeyedUnarchiver::~KeyedUnarchiver()
{
    // Null when the check refused the bytes or the parser built nothing. The nodes in m_objects
    // and m_current belong to this tree and go with it.
    if (m_root)
        plist_free(plist_t(m_root));
}

void KeyedUnarchiver::fail(const QString &why)
{
    // Faults can follow from an earlier one: a key that failed to decode is then also "not a
    // string". Keeping the first text reports the real cause. The reason must not be empty, since
    // failed() tests the text itself.
    if (m_error.isEmpty()) {
        m_error = why;
        qCWarning(lcPlatform) << "unarchiving failed:" << why;
    }
}

void *KeyedUnarchiver::currentItem(const QString &key) const
{
    if (!m_current || failed())
        return nullptr;
    return plist_dict_get_item(plist_t(m_current), key.toUtf8().constData());
}

// True also for a key that holds the "$null" reference, which decodeObject alone cannot tell from
// an absent key; false for every key after a failure.
bool KeyedUnarchiver::containsValueForKey(const QString &key) const
{
    return currentItem(key) != nullptr;
}

QStringList KeyedUnarchiver::allKeys() const
{
    QStringList keys;
    if (!m_current || failed())
        return keys;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(plist_t(m_current), &it);
    for (;;) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(plist_t(m_current), it, &key, &value);
        if (!key)
            break;
        const QString k = QString::fromUtf8(key);
        std::free(key);
        // "$class" belongs to the archive layout and is not a key the object encoded.
        if (k != QLatin1String("$class"))
            keys << k;
    }
    std::free(it);
    return keys;
}

Value KeyedUnarchiver::decodeObject(const QString &key)
{
    void *node = currentItem(key);
    return node ? decodeReference(node) : Value();
}

// Going through decodeObject accepts a number stored inline as well as one stored as a referenced
// object; the integer and double forms do the same.
bool KeyedUnarchiver::decodeBool(const QString &key)
{
    return decodeObject(key).toBool();
}

int64_t KeyedUnarchiver::decodeInt64(const QString &key)
{
    return decodeObject(key).toInt64();
}

double KeyedUnarchiver::decodeDouble(const QString &key)
{
    return decodeObject(key).toDouble();
}

// Bounds what small archives can expand to. A list of ten references to one list of ten scalars
// counts 1 + 10 + 100 = 111 values, and each further such level multiplies by ten. With a cap of
// 111 this passes; the 112th value fails.
bool KeyedUnarchiver::countValue()
{
    ++m_values;
    if (m_values > m_maxValues && !failed())
        fail(QStringLiteral("the archive expands to more than %1 values").arg(m_maxValues));
    return !failed();
}

Value KeyedUnarchiver::decodeReference(void *node)
{
    if (failed())
        return {};
    // decodeUid counts the value itself, so only the inline case is counted here; counting before
    // the branch would charge each reference twice.
    if (plist_get_node_type(plist_t(node)) == PLIST_UID) {
        uint64_t uid = 0;
        plist_get_uid_val(plist_t(node), &uid);
        return decodeUid(uid);
    }
    // Scalars encoded inline (encodeBool and friends).
    if (!countValue())
        return {};
    return decodeScalar(node);
}

// Does not count: the value was already counted by decodeReference or on entry to decodeUid. A
// container, date or UID node fails the archive.
Value KeyedUnarchiver::decodeScalar(void *node)
{
    bool ok = false;
    Value value = scalarOf(plist_t(node), &ok);
    if (!ok)
        fail(QStringLiteral("unexpected value in the archive"));
    return value;
}

Value KeyedUnarchiver::decodeUid(uint64_t uid)
{
    // Every reference makes one value, the null one included.
    if (failed() || !countValue())
        return {};
    // Must precede every use of uid as an index; m_inProgress has the same size as m_objects, so
    // one test covers both.
    if (uid >= m_objects.size()) {
        fail(QStringLiteral("reference %1 is out of range").arg(uid));
        return {};
    }
    if (uid == 0)
        return {};
    // Looked up before the in-progress and depth tests, so a reference back to an object still
    // inside initWithCoder is answered here and ends the cycle.
    auto done = m_done.find(uid);
    if (done != m_done.end())
        return done->second;
    // Unlike an object, a collection has no value to hand out until it is complete. A list at UID
    // 5 that holds UID 5 stops here at the second visit.
    if (m_inProgress[uid]) {
        fail(QStringLiteral("a collection contains itself"));
        return {};
    }
    // PropertyListCheck caps only the nesting within the file; a chain of references can run
    // deeper without nesting there. Objects count too, as their initWithCoder comes back through
    // here.
    DepthGuard depth(m_depth);
    if (m_depth > maxDepth) {
        fail(QStringLiteral("the archive nests too deeply"));
        return {};
    }

    plist_t node = plist_t(m_objects[uid]);
    if (plist_get_node_type(node) != PLIST_DICT) {
        // Kept, so that every use of shared bytes or text shares one copy.
        const Value scalar = decodeScalar(node);
        if (!failed())
            m_done.emplace(uid, scalar);
        return scalar;
    }

    plist_t classRef = plist_dict_get_item(node, "$class");
    uint64_t classUid = 0;
    if (!classRef || plist_get_node_type(classRef) != PLIST_UID) {
        fail(QStringLiteral("an archived object has no class"));
        return {};
    }
    plist_get_uid_val(classRef, &classUid);
    // UID 0 is "$null", never a class, and the range test has to come before the index.
    if (classUid == 0 || classUid >= m_objects.size()
        || plist_get_node_type(plist_t(m_objects[classUid])) != PLIST_DICT) {
        fail(QStringLiteral("class reference %1 is invalid").arg(classUid));
        return {};
    }
    plist_t classNode = plist_dict_get_item(plist_t(m_objects[classUid]), "$classname");
    if (!isString(classNode)) {
        fail(QStringLiteral("an archived class has no name"));
        return {};
    }
    const QString className = stringOf(classNode);

    if (collectionKind(className) != Collection::None)
        return decodeCollection(uid, node, className);

    // Tested before create, so that no constructor of a refused class runs.
    if (!m_allowedClasses.isEmpty() && !m_allowedClasses.contains(className)) {
        fail(QStringLiteral("class %1 is not expected here").arg(className));
        return {};
    }
    ObjectPtr object = ClassRegistry::create(className);
    if (!object) {
        fail(QStringLiteral("unknown class %1").arg(className));
        return {};
    }
    Value result(object);
    // Kept before initWithCoder runs; afterwards would be too late, as a cycle would make new
    // objects until the depth cap failed it.
    m_done.emplace(uid, result);
    // Nested objects switch the dictionary in turn. When A decodes its child B, keys are looked up
    // in B's node until B is done, and A's next key is again found in A's.
    void *outer = m_current;
    m_current = node;
    object->initWithCoder(*this);
    m_current = outer;
    return failed() ? Value() : result;
}

Value KeyedUnarchiver::decodeCollection(uint64_t uid, void *dictNode, const QString &className)
{
    plist_t dict = plist_t(dictNode);
    // A null answer means the failure is already recorded, so the cases below just break.
    auto referenceArray = [&](const char *key) -> plist_t {
        plist_t array = plist_dict_get_item(dict, key);
        if (!array || plist_get_node_type(array) != PLIST_ARRAY) {
            fail(QStringLiteral("%1 without %2").arg(className, QLatin1String(key)));
            return nullptr;
        }
        return array;
    };

    // Each case leaves by break rather than return, so that the flag is cleared below. The same
    // list may then be used again beside this use; only a use inside itself is refused.
    m_inProgress[uid] = true;
    Value result;
    const Collection kind = collectionKind(className);
    switch (kind) {
    case Collection::List: {
        plist_t array = referenceArray("NS.objects");
        if (!array)
            break;
        ValueList list;
        list.reserve(plist_array_get_size(array));
        ArrayWalk items(array);
        for (plist_t item = items.next(); item && !failed(); item = items.next())
            list.push_back(decodeReference(item));
        result = Value(std::move(list));
        break;
    }
    case Collection::Map: {
        plist_t keys = referenceArray("NS.keys");
        plist_t values = keys ? referenceArray("NS.objects") : nullptr;
        if (!values)
            break;
        // The walk below stops at the shorter array and would silently drop the unmatched entries.
        if (plist_array_get_size(values) != plist_array_get_size(keys)) {
            fail(QStringLiteral("dictionary keys and values differ in number"));
            break;
        }
        ValueMap map;
        ArrayWalk keyWalk(keys);
        ArrayWalk valueWalk(values);
        for (plist_t k = keyWalk.next(), v = valueWalk.next(); k && v && !failed();
             k = keyWalk.next(), v = valueWalk.next()) {
            const Value key = decodeReference(k);
            if (key.type() != Value::Type::String) {
                fail(QStringLiteral("a dictionary key is not a string"));
                break;
            }
            map[key.toString()] = decodeReference(v);
        }
        result = Value(std::move(map));
        break;
    }
    case Collection::Date: {
        plist_t time = plist_dict_get_item(dict, "NS.time");
        const Value seconds = time ? decodeScalar(time) : Value();
        if (!seconds.isNumber()) {
            fail(QStringLiteral("a date has no time"));
            break;
        }
        // Range first: converting an out-of-range double to an integer is undefined.
        const double s = seconds.toDouble();
        // NaN compares false with everything, so only isfinite catches it. The limit is
        // 316,224,000,000 s, about 3.2e14 ms.
        if (!std::isfinite(s) || std::abs(s) > kMaxDateSeconds) {
            fail(QStringLiteral("a date is out of range (%1 s)").arg(s));
            break;
        }
        // Rounds to the nearest millisecond: 0.0016 s becomes 2 ms where a cast would give 1.
        // Negative seconds give dates before 2001.
        result = Value(referenceDate().addMSecs(qint64(std::llround(s * 1000.0))));
        break;
    }
    case Collection::String: {
        plist_t s = plist_dict_get_item(dict, "NS.string");
        if (!isString(s)) {
            fail(QStringLiteral("a string object has no text"));
            break;
        }
        result = stringOf(s);
        break;
    }
    case Collection::Data: {
        plist_t d = plist_dict_get_item(dict, "NS.data");
        if (!d || plist_get_node_type(d) != PLIST_DATA) {
            fail(QStringLiteral("a data object has no bytes"));
            break;
        }
        result = decodeScalar(d);
        break;
    }
    case Collection::None:
        break;
    }
    m_inProgress[uid] = false;
    if (failed())
        return {};
    // Lists and dictionaries are values: a kept one would be a deep copy beside every
    // enclosing kept one, and a shared one a deep copy at every use. They are decoded anew
    // at every use instead, so that the count covers every value made. Dates, text and
    // bytes share their contents and are kept.
    if (kind != Collection::List && kind != Collection::Map)
        m_done.emplace(uid, result);
    return result;
}

Value KeyedUnarchiver::propertyListValue(const QByteArray &data)
{
    return propertyListValue(data, PropertyListCheck::project);
}

Value KeyedUnarchiver::propertyListValue(
    const QByteArray &data, const PropertyListCheck::Limits &limits, QString *error)
{
    const auto failWith = [&](const QString &why) {
        qCWarning(lcPlatform) << "property list not read:" << why;
        if (error)
            *error = why;
        return Value();
    };
    // Before libplist sees the bytes: it has no caps of its own.
    const QString problem = PropertyListCheck::problem(data, limits);
    if (!problem.isEmpty())
        return failWith(problem);
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    if (!root)
        return failWith(
            QStringLiteral("the %1 is not a property list").arg(QLatin1String(limits.kind)));
    // Starts true because an empty array or dictionary never writes it.
    bool ok = true;
    Value value = plainValueOf(root, 0, &ok);
    // Freed before the result is tested, so both outcomes release the tree; the value holds
    // copies.
    plist_free(root);
    if (!ok)
        return failWith(QStringLiteral("the %1 holds a value other than a plain one")
                            .arg(QLatin1String(limits.kind)));
    if (error)
        error->clear();
    return value;
}

Value KeyedUnarchiver::propertyListValueOfFile(
    const QString &path, const PropertyListCheck::Limits &limits, QString *error)
{
    QString why;
    // Empty data without an error goes on to propertyListValue, which refuses it as empty.
    const QByteArray data = PropertyListCheck::readFile(path, limits, &why);
    if (!why.isEmpty()) {
        qCWarning(lcPlatform) << "property list not read:" << why;
        if (error)
            *error = why;
        return {};
    }
    return propertyListValue(data, limits, error);
}

Value KeyedUnarchiver::unarchiveTopLevelObject(const QByteArray &data, QString *error)
{
    return unarchiveTopLevelObject(data, QStringList(), error);
}

Value KeyedUnarchiver::unarchiveTopLevelObject(
    const QByteArray &data, const QStringList &allowedClasses, QString *error)
{
    return unarchiveTopLevelObject(data, allowedClasses, PropertyListCheck::project, error);
}

Value KeyedUnarchiver::unarchiveTopLevelObject(const QByteArray &data,
    const QStringList &allowedClasses, const PropertyListCheck::Limits &limits, QString *error)
{
    KeyedUnarchiver unarchiver(data, limits);
    unarchiver.setAllowedClasses(allowedClasses);
    Value root = unarchiver.decodeObject(QStringLiteral("root"));
    // A null value alone is no fault, since "root" may refer to "$null"; only a missing key is.
    if (!unarchiver.failed() && !unarchiver.containsValueForKey(QStringLiteral("root")))
        unarchiver.fail(QStringLiteral("the archive has no root object"));
    if (error)
        *error = unarchiver.errorString();
    return unarchiver.failed() ? Value() : root;
}

} // namespace Platform
