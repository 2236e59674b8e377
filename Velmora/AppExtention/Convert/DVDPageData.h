#pragma once

#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QString>

#include <memory>
#include <vector>

class DVDPage;
class DVDPageDataView;
class DVDTitleData;

// A list page of the content list: its titles in order, and the menu page made for it.
class DVDPageData : public CodingBase
{
public:
    using TitleList = std::vector<std::shared_ptr<DVDTitleData>>;

    DVDPageData();
    ~DVDPageData() override;

    QString name() const { return m_name.get(); }
    void setName(const QString &name) { m_name.set(name); }
    TitleList titleDataArray() const { return m_titleDataArray.get(); }
    // Null entries are dropped.
    void setTitleDataArray(TitleList titles);
    void addTitleData(const std::shared_ptr<DVDTitleData> &title);
    // The row in the content list; not archived.
    std::shared_ptr<DVDPageDataView> dvdPageView() const { return m_dvdPageView.get(); }
    void setDvdPageView(std::shared_ptr<DVDPageDataView> view)
    {
        m_dvdPageView.set(std::move(view));
    }
    std::shared_ptr<DVDPage> menuPage() const { return m_menuPage.get(); }
    void setMenuPage(std::shared_ptr<DVDPage> page) { m_menuPage.set(std::move(page)); }

    const Platform::KeyValueTable &keyValueTable() const override;
    // "titleDataArray", "name", "menuPage".
    QStringList allCoderKeys() const override;
    std::vector<Platform::ObjectPtr> ownedObjects() const override;
    void releaseOwned() override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    Platform::Guarded<QString> m_name;
    Platform::Guarded<TitleList> m_titleDataArray;
    Platform::Guarded<std::shared_ptr<DVDPageDataView>> m_dvdPageView;
    Platform::Guarded<std::shared_ptr<DVDPage>> m_menuPage;
};
