/*
 * Holds a title's clips, name and menu item, with links to its page and to its row in the content
 * list. Clips and menu item are held strongly and reported as owned, while the page is held
 * weakly. All but the row go through the archive by key, and the clip count is checked once
 * decoding is done.
 */
#include "AppExtention/Convert/DVDTitleData.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/TitleDataView.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>

#include <algorithm>

static const bool registered = Platform::ClassRegistry::add<DVDTitleData>(
    QStringLiteral("DVDTitleData"), QStringLiteral("CodingBase"));

DVDTitleData::DVDTitleData() = default;

DVDTitleData::~DVDTitleData()
{
    // The row is shared and may outlive the title, so its link back is cleared here.
    if (const auto view = titleDataView())
        view->setTitle(nullptr);
}

void DVDTitleData::setMediaDataArray(MediaList clips)
{
    // DataResource::allMediaData dereferences each clip without a test and relies on this.
    std::erase(clips, nullptr);
    m_mediaDataArray.set(std::move(clips));
}

void DVDTitleData::addMediaData(const std::shared_ptr<MediaData> &clip)
{
    if (clip)
        m_mediaDataArray.modify([&](MediaList &clips) { clips.push_back(clip); });
}

const Platform::KeyValueTable &DVDTitleData::keyValueTable() const
{
    using T = DVDTitleData;
    // superPage is passed as a weak_ptr in both directions; an expired one locks to null and
    // clears the link.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<T>(
                  QStringLiteral("mediaDataArray"), &T::mediaDataArray, &T::setMediaDataArray)
              .property<T>(QStringLiteral("name"), &T::name, &T::setName)
              .property<T>(
                  QStringLiteral("superPage"),
                  [](const T &t) { return std::weak_ptr<DVDPageData>(t.superPage()); },
                  [](T &t, const std::weak_ptr<DVDPageData> &v) { t.setSuperPage(v.lock()); })
              .property<T>(QStringLiteral("menuItem"), &T::menuItem, &T::setMenuItem);
    return table;
}

QStringList DVDTitleData::allCoderKeys() const
{
    return { QStringLiteral("mediaDataArray"), QStringLiteral("name"), QStringLiteral("superPage"),
        QStringLiteral("menuItem") };
}

void DVDTitleData::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    if (!coder.failed())
        ArchivedValues::checkListCount(
            coder, QStringLiteral("mediaDataArray"), mediaDataArray().size());
}

std::vector<Platform::ObjectPtr> DVDTitleData::ownedObjects() const
{
    // The page is left out although it is archived: it owns its titles, so listing it would make
    // ownership circular.
    std::vector<Platform::ObjectPtr> owned;
    addOwned(owned, mediaDataArray());
    addOwned(owned, menuItem());
    return owned;
}

void DVDTitleData::releaseOwned()
{
    setMediaDataArray({});
    setMenuItem(nullptr);
}
