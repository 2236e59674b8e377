/*
 * Keeps one list page's titles, name and menu page, and exchanges them with the archive through a
 * property table. The titles and the menu page are reported as owned objects and dropped together
 * by releaseOwned. The content list's row is held too, but stays out of the archive and is told
 * when its page goes.
 */
#include "AppExtention/Convert/DVDPageData.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageDataView.h"
#include "AppExtention/Convert/DVDTitleData.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>

#include <algorithm>

static const bool registered = Platform::ClassRegistry::add<DVDPageData>(
    QStringLiteral("DVDPageData"), QStringLiteral("CodingBase"));

DVDPageData::DVDPageData() = default;

DVDPageData::~DVDPageData()
{
    // The row may outlive this object. Its weak link has lapsed by now, but the virtual call lets
    // a derived row react.
    if (const auto view = dvdPageView())
        view->setPage(nullptr);
}

void DVDPageData::setTitleDataArray(TitleList titles)
{
    std::erase(titles, nullptr);
    m_titleDataArray.set(std::move(titles));
}

void DVDPageData::addTitleData(const std::shared_ptr<DVDTitleData> &title)
{
    // Appending inside modify keeps a concurrent addition from being lost, as could happen with a
    // separate get and set.
    if (title)
        m_titleDataArray.modify([&](TitleList &titles) { titles.push_back(title); });
}

const Platform::KeyValueTable &DVDPageData::keyValueTable() const
{
    using P = DVDPageData;
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<P>(
                  QStringLiteral("titleDataArray"), &P::titleDataArray, &P::setTitleDataArray)
              .property<P>(QStringLiteral("name"), &P::name, &P::setName)
              .property<P>(QStringLiteral("menuPage"), &P::menuPage, &P::setMenuPage);
    return table;
}

QStringList DVDPageData::allCoderKeys() const
{
    // A property added to the table is archived only if its key is added here too.
    return { QStringLiteral("titleDataArray"), QStringLiteral("name"), QStringLiteral("menuPage") };
}

void DVDPageData::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    if (!coder.failed())
        ArchivedValues::checkListCount(
            coder, QStringLiteral("titleDataArray"), titleDataArray().size());
}

std::vector<Platform::ObjectPtr> DVDPageData::ownedObjects() const
{
    std::vector<Platform::ObjectPtr> owned;
    addOwned(owned, titleDataArray());
    addOwned(owned, menuPage());
    return owned;
}

void DVDPageData::releaseOwned()
{
    setTitleDataArray({});
    setMenuPage(nullptr);
}
