/*
 * Stores one piece of a joined movie in a keyed archive and restores it, checking the type of each
 * value as it is read.
 */
#include "helpers/VideoJoinerItem.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>

namespace {

const bool registered = Platform::ClassRegistry::add<VideoJoinerItem>(
    QStringLiteral("VideoJoinerItem"), QStringLiteral("NSObject"));

// A number under key, 0 when absent; any other kind fails the coder.
double decodeNumber(Platform::KeyedUnarchiver &coder, const QString &key)
{
    const Platform::Value value = coder.decodeObject(key);
    if (!value.isNull() && !value.isNumber())
        coder.fail(QStringLiteral("%1 is not a number").arg(key));
    return value.toDouble();
}

} // namespace

VideoJoinerItem::VideoJoinerItem(const QString &path, double position, double rate)
    : m_path(path)
    , m_position(position)
    , m_rate(rate)
{
}

void VideoJoinerItem::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    // These three keys are read back by name in initWithCoder(), so a renamed key would decode as
    // absent.
    coder.encodeObject(QStringLiteral("path"), m_path);
    coder.encodeDouble(QStringLiteral("position"), m_position);
    coder.encodeDouble(QStringLiteral("rate"), m_rate);
}

void VideoJoinerItem::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    (void)registered;
    const Platform::Value path = coder.decodeObject(QStringLiteral("path"));
    if (!path.isNull() && path.type() != Platform::Value::Type::String)
        coder.fail(QStringLiteral("path is not a string"));
    m_path = path.toString();
    // Both numbers go through the same check, and the key in the failure text tells which one was
    // wrong.
    m_position = decodeNumber(coder, QStringLiteral("position"));
    m_rate = decodeNumber(coder, QStringLiteral("rate"));
}
