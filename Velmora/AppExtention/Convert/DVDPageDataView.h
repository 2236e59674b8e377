#pragma once

#include <threads/Guarded.h>

#include <memory>

class DVDPageData;

// The content list's row of a list page (DVDPageData). The model object holds its row strongly; the
// row points back without owning it, so a row outliving its object finds the link empty. The
// content list derives its row widgets from this.
class DVDPageDataView
{
public:
    DVDPageDataView();
    virtual ~DVDPageDataView();
    DVDPageDataView(const DVDPageDataView &) = delete;
    DVDPageDataView &operator=(const DVDPageDataView &) = delete;

    std::shared_ptr<DVDPageData> page() const { return m_page.get().lock(); }
    virtual void setPage(const std::shared_ptr<DVDPageData> &page) { m_page.set(page); }

private:
    Platform::Guarded<std::weak_ptr<DVDPageData>> m_page;
};
