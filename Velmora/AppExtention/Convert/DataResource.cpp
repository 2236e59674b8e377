/*
 * Holds two guarded lists, section sources and DVD pages, and flattens the pages into a single
 * list of clips. Setters and add methods keep null entries out, which lets allMediaData
 * dereference pages directly. Adding and removing build a changed copy and swap it in, so readers
 * get either the old list or the new one. Both lists are archived by key and reported as owned.
 */
#include "AppExtention/Convert/DataResource.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/SectionDataResource.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>

#include <algorithm>
#include <unordered_set>

static const bool registered = Platform::ClassRegistry::add<DataResource>(
    QStringLiteral("DataResource"), QStringLiteral("CodingBase"));

DataResource::DataResource() = default;

DataResource::~DataResource() = default;

DataResource::MediaList DataResource::allMediaData() const
{
    MediaList clips;
    // Decides by address, so the first meeting fixes a clip's place. Clip A with chapters A1 and
    // A2, then B, then A again gives A, A1, A2, B. The raw pointers stay valid because clips holds
    // each object entered here.
    std::unordered_set<const MediaData *> seen;
    const auto add = [&](const std::shared_ptr<MediaData> &clip) {
        if (clip && seen.insert(clip.get()).second)
            clips.push_back(clip);
    };
    for (const auto &page : dvdPageArray()) {
        for (const auto &title : page->titleDataArray()) {
            for (const auto &clip : title->mediaDataArray()) {
                add(clip);
                // Chapters follow their clip directly, and only one level is walked: sub media of
                // a chapter is not collected.
                for (const auto &chapter : clip->subMediaArray())
                    add(chapter);
            }
        }
    }
    return clips;
}

void DataResource::setSectionDataResourceArray(SourceList sources)
{
    std::erase(sources, nullptr);
    m_sources.set(std::move(sources));
}

void DataResource::setDvdPageArray(PageList pages)
{
    std::erase(pages, nullptr);
    m_pages.set(std::move(pages));
}

void DataResource::addSectionDataResourceToArray(const std::shared_ptr<SectionDataResource> &source)
{
    // A null source leaves the content as it was. Duplicates are not checked, so adding a source
    // twice stores it twice.
    const SourceList old = m_sources.modify([&](SourceList &sources) {
        SourceList next = sources;
        if (source)
            next.push_back(source);
        sources.swap(next);
        return next; // the old list, let go after the lock
    });
}

void DataResource::removeSectionDataResourceFromArray(
    const std::shared_ptr<SectionDataResource> &source)
{
    // After the swap, next holds the old list, and returning it moves the release out of the
    // lambda. Otherwise the last reference to a removed source could go while the lock is held,
    // and a destructor that reads this list could block.
    const SourceList old = m_sources.modify([&](SourceList &sources) {
        SourceList next = sources;
        std::erase(next, source);
        sources.swap(next);
        return next; // the old list, let go after the lock
    });
}

void DataResource::addDvdPageToArray(const std::shared_ptr<DVDPageData> &page)
{
    const PageList old = m_pages.modify([&](PageList &pages) {
        PageList next = pages;
        if (page)
            next.push_back(page);
        pages.swap(next);
        return next;
    });
}

void DataResource::removeDvdPageFromArray(const std::shared_ptr<DVDPageData> &page)
{
    const PageList old = m_pages.modify([&](PageList &pages) {
        PageList next = pages;
        // Compares pointers and removes every match: [A, B, A] without A becomes [B]. A page that
        // is not in the list changes nothing.
        std::erase(next, page);
        pages.swap(next);
        return next;
    });
}

const Platform::KeyValueTable &DataResource::keyValueTable() const
{
    using D = DataResource;
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<D>(QStringLiteral("sectionDataResourceArray"), &D::sectionDataResourceArray,
                  &D::setSectionDataResourceArray)
              .property<D>(QStringLiteral("dvdPageArray"), &D::dvdPageArray, &D::setDvdPageArray);
    return table;
}

QStringList DataResource::allCoderKeys() const
{
    return { QStringLiteral("sectionDataResourceArray"), QStringLiteral("dvdPageArray") };
}

void DataResource::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    // Sizes are read only after the base class has decoded. The page list is checked only if the
    // source list passed.
    CodingBase::initWithCoder(coder);
    if (!coder.failed()
        && ArchivedValues::checkListCount(
            coder, QStringLiteral("sectionDataResourceArray"), sectionDataResourceArray().size()))
        ArchivedValues::checkListCount(
            coder, QStringLiteral("dvdPageArray"), dvdPageArray().size());
}

std::vector<Platform::ObjectPtr> DataResource::ownedObjects() const
{
    std::vector<Platform::ObjectPtr> owned;
    addOwned(owned, sectionDataResourceArray());
    addOwned(owned, dvdPageArray());
    return owned;
}

void DataResource::releaseOwned()
{
    // Empties both lists that ownedObjects reports; allMediaData then returns an empty list until
    // pages are set again.
    setSectionDataResourceArray({});
    setDvdPageArray({});
}
