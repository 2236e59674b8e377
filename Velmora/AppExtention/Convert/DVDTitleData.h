#pragma once

#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QString>

#include <memory>
#include <vector>

class DVDPageData;
class DVDPageItem;
class MediaData;
class TitleDataView;

// A title of a list page: its clips in play order. The link to its page is non-owning (the
// page owns its titles).
class DVDTitleData : public CodingBase
{
public:
    using MediaList = std::vector<std::shared_ptr<MediaData>>;

    DVDTitleData();
    ~DVDTitleData() override;

    std::shared_ptr<DVDPageData> superPage() const { return m_superPage.get().lock(); }
    void setSuperPage(const std::shared_ptr<DVDPageData> &page) { m_superPage.set(page); }
    // The row in the content list; not archived.
    std::shared_ptr<TitleDataView> titleDataView() const { return m_titleDataView.get(); }
    void setTitleDataView(std::shared_ptr<TitleDataView> view)
    {
        m_titleDataView.set(std::move(view));
    }
    QString name() const { return m_name.get(); }
    void setName(const QString &name) { m_name.set(name); }
    MediaList mediaDataArray() const { return m_mediaDataArray.get(); }
    // Null entries are dropped.
    void setMediaDataArray(MediaList clips);
    void addMediaData(const std::shared_ptr<MediaData> &clip);
    std::shared_ptr<DVDPageItem> menuItem() const { return m_menuItem.get(); }
    void setMenuItem(std::shared_ptr<DVDPageItem> item) { m_menuItem.set(std::move(item)); }

    const Platform::KeyValueTable &keyValueTable() const override;
    // "mediaDataArray", "name", "superPage", "menuItem".
    QStringList allCoderKeys() const override;
    std::vector<Platform::ObjectPtr> ownedObjects() const override;
    void releaseOwned() override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    Platform::Guarded<std::weak_ptr<DVDPageData>> m_superPage;
    Platform::Guarded<std::shared_ptr<TitleDataView>> m_titleDataView;
    Platform::Guarded<QString> m_name;
    Platform::Guarded<MediaList> m_mediaDataArray;
    Platform::Guarded<std::shared_ptr<DVDPageItem>> m_menuItem;
};
