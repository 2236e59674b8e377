#pragma once

#include <threads/Guarded.h>

#include <memory>

class DVDTitleData;

// The content list's row of a title (DVDTitleData). The model object holds its row strongly; the
// row points back without owning it, so a row outliving its object finds the link empty. The
// content list derives its row widgets from this.
class TitleDataView
{
public:
    TitleDataView();
    virtual ~TitleDataView();
    TitleDataView(const TitleDataView &) = delete;
    TitleDataView &operator=(const TitleDataView &) = delete;

    std::shared_ptr<DVDTitleData> title() const { return m_title.get().lock(); }
    virtual void setTitle(const std::shared_ptr<DVDTitleData> &title) { m_title.set(title); }

private:
    Platform::Guarded<std::weak_ptr<DVDTitleData>> m_title;
};
