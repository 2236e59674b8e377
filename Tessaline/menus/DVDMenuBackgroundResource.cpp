/*
 * Holds a menu background either as PNG data of its own or as the path of a shared template
 * picture, and decodes the PNG as late as possible. backgroundImage and backgroundSize choose by
 * isResource: a template is asked of the library, anything else comes from m_image. The data, the
 * decoded picture and the flag sit in one guarded value, and m_decoding is taken before a decode
 * so that threads asking at once do not repeat the work.
 */
#include "menus/DVDMenuBackgroundResource.h"

#include "disc/TessalineLog.h"
#include "menus/DVDLibraryResource.h"
#include "menus/DVDMenu.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <graphics/BoundedPicture.h>

static const bool registered = Platform::ClassRegistry::add<DVDMenuBackgroundResource>(
    QStringLiteral("DVDMenuBackgroundResource"), QStringLiteral("DVDLibraryResourceCoder"));

std::shared_ptr<DVDMenuBackgroundResource> DVDMenuBackgroundResource::resourceWithPath(
    const QString &path)
{
    QString why;
    const QByteArray png = DVDLibraryResource::pngData(
        Platform::BoundedPicture::decodeFile(path, DVDMenu::maxPictureSize, &why));
    if (png.isEmpty())
        qCWarning(lcTessaline).noquote() << "background without a picture:" << why;
    auto resource = std::make_shared<DVDMenuBackgroundResource>();
    resource->setImageData(png);
    resource->setPath(path);
    return resource;
}

QImage DVDMenuBackgroundResource::image() const
{
    Picture known = m_image.get();
    if (known.decoded)
        return known.image;
    // setImageData does not take m_decoding, so the data can change while this thread decodes. The
    // caller then gets the picture of the data it read, and the next call decodes the new data.
    std::lock_guard decoding(m_decoding);
    known = m_image.get();
    if (known.decoded)
        return known.image; // decoded by the caller this one waited for
    QString why;
    const QImage decoded = known.png.isEmpty()
        ? QImage()
        : Platform::BoundedPicture::decode(known.png, DVDMenu::maxPictureSize, &why);
    if (!why.isEmpty())
        qCWarning(lcTessaline).noquote() << "background picture not decoded:" << why;
    return m_image.modify([&](Picture &now) {
        // Data set while decoding keeps no picture of the old data.
        if (now.decoded || !now.png.isSharedWith(known.png))
            return decoded;
        now.image = decoded;
        // Set for empty or undecodable data too, so a null picture is remembered and not tried
        // again on the next frame.
        now.decoded = true;
        return now.image;
    });
}

QImage DVDMenuBackgroundResource::backgroundImage() const
{
    if (isResource())
        return DVDLibraryResource::share()->sharedImageWithName(path());
    return image();
}

QSize DVDMenuBackgroundResource::backgroundSize() const
{
    if (isResource())
        return DVDLibraryResource::share()->sharedImageSize(path());
    // One copy of the whole value: flag and picture read separately could come from two different
    // states.
    const Picture known = m_image.get();
    if (known.decoded)
        return known.image.size();
    return Platform::BoundedPicture::decodedSize(known.png, DVDMenu::maxPictureSize);
}

const Platform::KeyValueTable &DVDMenuBackgroundResource::keyValueTable() const
{
    // Chained to the parent's table, which has to supply "name": allCoderKeys lists it, but it is
    // not added here.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&DVDLibraryResourceCoder::keyValueTable())
              .property<DVDMenuBackgroundResource>(QStringLiteral("path"),
                  &DVDMenuBackgroundResource::path, &DVDMenuBackgroundResource::setPath)
              .property<DVDMenuBackgroundResource>(QStringLiteral("image"),
                  &DVDMenuBackgroundResource::imageData, &DVDMenuBackgroundResource::setImageData)
              .property<DVDMenuBackgroundResource>(QStringLiteral("isResource"),
                  &DVDMenuBackgroundResource::isResource,
                  &DVDMenuBackgroundResource::setIsResource);
    return table;
}

QStringList DVDMenuBackgroundResource::allCoderKeys() const
{
    return { QStringLiteral("name"), QStringLiteral("path"), QStringLiteral("image"),
        QStringLiteral("isResource") };
}
