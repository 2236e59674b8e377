#pragma once

#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <memory>
#include <vector>

class DVDPageData;
class MediaData;
class SectionDataResource;

// The content root of a project: every imported source and the list pages. A change builds
// a new list and replaces the old one, so a list handed out earlier (to an import thread
// walking it) never changes under its holder.
class DataResource : public CodingBase
{
public:
    using SourceList = std::vector<std::shared_ptr<SectionDataResource>>;
    using PageList = std::vector<std::shared_ptr<DVDPageData>>;
    using MediaList = std::vector<std::shared_ptr<MediaData>>;

    DataResource();
    ~DataResource() override;

    SourceList sectionDataResourceArray() const { return m_sources.get(); }
    // Null entries are dropped.
    void setSectionDataResourceArray(SourceList sources);
    PageList dvdPageArray() const { return m_pages.get(); }
    void setDvdPageArray(PageList pages);

    // Appends (duplicates allowed).
    void addSectionDataResourceToArray(const std::shared_ptr<SectionDataResource> &source);
    // Removes every occurrence; the list is replaced even when nothing was removed.
    void removeSectionDataResourceFromArray(const std::shared_ptr<SectionDataResource> &source);
    void addDvdPageToArray(const std::shared_ptr<DVDPageData> &page);
    void removeDvdPageFromArray(const std::shared_ptr<DVDPageData> &page);

    // Every clip of the list in play order: the clips of each title of each page, a merged
    // clip followed by its chapters. Each once, however often the list holds it.
    MediaList allMediaData() const;

    const Platform::KeyValueTable &keyValueTable() const override;
    // "sectionDataResourceArray", "dvdPageArray".
    QStringList allCoderKeys() const override;
    std::vector<Platform::ObjectPtr> ownedObjects() const override;
    void releaseOwned() override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    Platform::Guarded<SourceList> m_sources;
    Platform::Guarded<PageList> m_pages;
};
