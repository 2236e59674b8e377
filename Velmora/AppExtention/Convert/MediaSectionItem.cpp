#include "AppExtention/Convert/MediaSectionItem.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/SectionDataResource.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>

static const bool registered = Platform::ClassRegistry::add<MediaSectionItem>(
    QStringLiteral("MediaSectionItem"), QStringLiteral("CodingBase"));

MediaSectionItem::MediaSectionItem() = default;

MediaSectionItem::~MediaSectionItem() = default;

const Platform::KeyValueTable &MediaSectionItem::keyValueTable() const
{
    using M = MediaSectionItem;
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<M>(
                  QStringLiteral("superResource"),
                  [](const M &m) { return std::weak_ptr<SectionDataResource>(m.superResource()); },
                  [](M &m, const std::weak_ptr<SectionDataResource> &v) {
                      m.setSuperResource(v.lock());
                  })
              .property<M>(
                  QStringLiteral("startTimeInMedia"), &M::startTimeInMedia, &M::setStartTimeInMedia)
              .property<M>(
                  QStringLiteral("endTimeInMedia"), &M::endTimeInMedia, &M::setEndTimeInMedia);
    return table;
}

QStringList MediaSectionItem::allCoderKeys() const
{
    return { QStringLiteral("superResource"), QStringLiteral("startTimeInMedia"),
        QStringLiteral("endTimeInMedia") };
}

void MediaSectionItem::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    if (!coder.failed()
        && ArchivedValues::checkMediaTime(
            coder, QStringLiteral("startTimeInMedia"), startTimeInMedia()))
        ArchivedValues::checkMediaTime(coder, QStringLiteral("endTimeInMedia"), endTimeInMedia());
}
