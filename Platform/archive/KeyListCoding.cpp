/*
 * Archives, restores and copies an object by running through the key names its class lists, moving
 * each property with key-value access. A setter that rejects a value can leave its reason in a
 * per-thread slot, which the decoder collects for its error message.
 */
#include "archive/KeyListCoding.h"

#include "archive/ClassRegistry.h"
#include "archive/KeyedArchiver.h"
#include "archive/KeyedUnarchiver.h"

#include <utility>

namespace Platform {

QStringList KeyListCoding::allCoderKeys() const
{
    return {};
}

void KeyListCoding::encoder(KeyedArchiver &coder, const QString &key) const
{
    coder.encodeObject(key, valueForKey(key));
}

void KeyListCoding::decoder(KeyedUnarchiver &coder, const QString &key)
{
    if (!coder.containsValueForKey(key))
        return;
    const Value value = coder.decodeObject(key);
    if (coder.failed())
        return;
    // Drops a reason left by some earlier setter call, so that it cannot be attached to this key's
    // failure.
    takeRefusal();
    if (!setValueForKey(key, value)) {
        const QString why = takeRefusal();
        coder.fail(QStringLiteral("%1 cannot take a %2 for \"%3\"%4")
                       .arg(className(), QLatin1String(Value::typeName(value.type())), key,
                           why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    }
}

namespace {

// One slot per thread, so decoders running in parallel don't mix their reasons.
thread_local QString refusal;

} // namespace

void KeyListCoding::noteRefusal(const QString &why)
{
    refusal = why;
}

QString KeyListCoding::takeRefusal()
{
    return std::exchange(refusal, QString());
}

void KeyListCoding::copyTo(Object &other, const QString &key) const
{
    other.setValueForKey(key, valueForKey(key));
}

std::shared_ptr<KeyListCoding> KeyListCoding::copyByKeys() const
{
    auto made = std::dynamic_pointer_cast<KeyListCoding>(ClassRegistry::create(className()));
    if (!made)
        return {};
    // Keys go in list order, and a value the new object refuses is skipped silently.
    for (const QString &key : allCoderKeys())
        copyTo(*made, key);
    return made;
}

void KeyListCoding::encodeWithCoder(KeyedArchiver &coder) const
{
    for (const QString &key : allCoderKeys())
        encoder(coder, key);
}

void KeyListCoding::initWithCoder(KeyedUnarchiver &coder)
{
    for (const QString &key : allCoderKeys()) {
        // Stops at the first failure; keys decoded before it stay set.
        if (coder.failed())
            return;
        decoder(coder, key);
    }
}

} // namespace Platform
