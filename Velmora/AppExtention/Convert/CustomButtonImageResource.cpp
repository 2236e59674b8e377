/*
 * Supplies a button image decoded from a file, remembering the last decode, and exposes its
 * properties by key for archiving. The type determines the name, so setType is the way to change
 * both. The file source is set separately, and image() follows it without being told of a change.
 */
#include "AppExtention/Convert/CustomButtonImageResource.h"

#include "AppExtention/Convert/DVDFileSource.h"
#include "AppExtention/Function/ControllerFunction.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>

#include <QFileInfo>

static const bool registered = Platform::ClassRegistry::add<CustomButtonImageResource>(
    QStringLiteral("CustomButtonImageResource"), QStringLiteral("DVDLibraryButtonResource"));

CustomButtonImageResource::CustomButtonImageResource()
{
    setName(nameForType(None));
}

CustomButtonImageResource::~CustomButtonImageResource() = default;

std::shared_ptr<CustomButtonImageResource>
CustomButtonImageResource::createCustomButtonResourceWithPath(const QString &path)
{
    auto resource = std::make_shared<CustomButtonImageResource>();
    resource->setFileSource(DVDFileSource::sourceWithPath(path));
    return resource;
}

// Any type other than Previous and Play, None included, gets the last name.
QString CustomButtonImageResource::nameForType(int64_t type)
{
    if (type == Previous)
        return QStringLiteral("12-pre");
    if (type == Play)
        return QStringLiteral("12-play");
    return QStringLiteral("12-next");
}

QImage CustomButtonImageResource::image() const
{
    const auto source = fileSource();
    if (!source)
        return {};
    const QString path = source->path();
    const QFileInfo file(path);
    const Decoded known = m_decoded.get();
    // The file's size and modification time reveal a file rewritten under the same path. A failed
    // decode is remembered too, and is not tried again until one of the three values differs.
    if (known.path == path && known.size == file.size() && known.modified == file.lastModified())
        return known.image;
    // Size and time are taken before decoding, so a file that changes during the decode no longer
    // matches on the next call and is read again.
    Decoded now { path, file.size(), file.lastModified(),
        ControllerFunction::getNSImageFromPath(path) };
    m_decoded.set(now);
    return now.image;
}

bool CustomButtonImageResource::isEqualToResource(
    const std::shared_ptr<DVDLibraryButtonResource> &other) const
{
    // Identity, not content: two resources with the same file and type are still unequal.
    return other.get() == this;
}

void CustomButtonImageResource::setType(int64_t type)
{
    m_type = type;
    setName(nameForType(type));
}

const Platform::KeyValueTable &CustomButtonImageResource::keyValueTable() const
{
    using C = CustomButtonImageResource;
    // Built once, on top of the base class's table. Setting "name" by key is accepted but has no
    // effect, so it cannot drift from the type.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&DVDLibraryButtonResource::keyValueTable())
              .property<C>(QStringLiteral("name"), &C::name,
                  [](C &, const QString &) { /* follows the type */ })
              .property<C>(QStringLiteral("fileSource"), &C::fileSource, &C::setFileSource)
              .property<C>(QStringLiteral("type"), &C::type, &C::setType);
    return table;
}

QStringList CustomButtonImageResource::allCoderKeys() const
{
    // The name is left out because setType derives it again.
    return { QStringLiteral("fileSource"), QStringLiteral("type") };
}
