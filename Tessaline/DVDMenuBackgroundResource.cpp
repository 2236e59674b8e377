/*
 * Holds a menu page's background picture and hands it out as a QImage. A user picture is read
 * once, turned into PNG bytes and kept in the object, while a template picture is kept as a path
 * and looked up through DVDLibraryResource when it is asked for. The isResource flag chooses
 * between the two in backgroundImage(). Accessors take the mutex for one field at a time, and the
 * key table connects the same accessors to the archive keys.
 */
#include "DVDMenuBackgroundResource.h"

#include "DVDLibraryResource.h"
#include "TessalineLog.h"

#include <ClassRegistry.h>
#include <KeyValueTable.h>

// Runs during static initialisation; the variable exists only to trigger it. The second string
// names the base class.
static const bool registered = Platform::ClassRegistry::add<DVDMenuBackgroundResource>(
        QStringLiteral("DVDMenuBackgroundResource"), QStringLiteral("DVDLibraryResourceCoder"));

std::shared_ptr<DVDMenuBackgroundResource> DVDMenuBackgroundResource::resourceWithPath(
        const QString &path)
{
    // Stores a re-encoded PNG rather than the file's own bytes, because image() decodes with the
    // format fixed to PNG.
    const QByteArray png = DVDLibraryResource::pngData(QImage(path));
    if (png.isEmpty())
        qCWarning(lcTessaline) << "background without a picture: cannot read" << path;
    // A resource is returned even when the picture could not be read, so callers must test the
    // picture, not the pointer. isResource stays false, which makes the path a mere record here.
    auto resource = std::make_shared<DVDMenuBackgroundResource>();
    resource->setImageData(png);
    resource->setPath(path);
    return resource;
}

QByteArray DVDMenuBackgroundResource::imageData() const
{
    std::lock_guard lock(m_mutex);
    return m_image;
}

void DVDMenuBackgroundResource::setImageData(const QByteArray &png)
{
    std::lock_guard lock(m_mutex);
    m_image = png;
}

QImage DVDMenuBackgroundResource::image() const
{
    // Decodes from a copy taken under the lock, so the mutex is not held while decoding.
    const QByteArray png = imageData();
    return png.isEmpty() ? QImage() : QImage::fromData(png, "PNG");
}

QString DVDMenuBackgroundResource::path() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

void DVDMenuBackgroundResource::setPath(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_path = path;
}

bool DVDMenuBackgroundResource::isResource() const
{
    std::lock_guard lock(m_mutex);
    return m_isResource;
}

void DVDMenuBackgroundResource::setIsResource(bool isResource)
{
    std::lock_guard lock(m_mutex);
    m_isResource = isResource;
}

QImage DVDMenuBackgroundResource::backgroundImage() const
{
    if (isResource())
        return DVDLibraryResource::share()->imageWithName(path());
    return image();
}

const Platform::KeyValueTable &DVDMenuBackgroundResource::keyValueTable() const
{
    // Built on the first call and chained to the base class's table. The "image" key is bound to
    // the PNG bytes, not to image().
    static const Platform::KeyValueTable table =
            Platform::KeyValueTable(&DVDLibraryResourceCoder::keyValueTable())
                    .property<DVDMenuBackgroundResource>(QStringLiteral("path"),
                                                         &DVDMenuBackgroundResource::path,
                                                         &DVDMenuBackgroundResource::setPath)
                    .property<DVDMenuBackgroundResource>(QStringLiteral("image"),
                                                         &DVDMenuBackgroundResource::imageData,
                                                         &DVDMenuBackgroundResource::setImageData)
                    .property<DVDMenuBackgroundResource>(
                            QStringLiteral("isResource"), &DVDMenuBackgroundResource::isResource,
                            &DVDMenuBackgroundResource::setIsResource);
    return table;
}

QStringList DVDMenuBackgroundResource::allCoderKeys() const
{
    // "name" has no entry in the table above; it relies on the chained base table.
    return { QStringLiteral("name"), QStringLiteral("path"), QStringLiteral("image"),
             QStringLiteral("isResource") };
}
