#pragma once

#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QRectF>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class DVDMenuBackgroundResource;
class DVDPageItem;
class MusicData;

// One menu page of the disc: the top page of a list page, or the sub page of a title with
// two or more clips. It holds its items, its three navigation buttons, its background
// picture and crop, its music and its length. The list object it stands for (media: a
// DVDPageData or a DVDTitleData) and the page a sub page returns to are non-owning links.
//
// This class holds the archived state; drawing, the authoring protocol and the background
// slideshow ("menu_drawer") join it with the menu editor.
class DVDPage : public CodingBase
{
public:
    using ItemList = std::vector<std::shared_ptr<DVDPageItem>>;

    // The three buttons at their default frames with the template buttons of their kind, the
    // template background "AColor_01" with its largest centred 16:9 part as canvas and crop,
    // and 15 s.
    DVDPage();
    ~DVDPage() override;

    // The first resource of the list named name; else the list's first (null when empty).
    template <class List>
    static typename List::value_type findDVDResources(const List &list, const QString &name)
    {
        for (const auto &resource : list)
            if (resource && resource->name() == name)
                return resource;
        return list.isEmpty() ? typename List::value_type() : list.first();
    }

    bool isSubPage() const { return m_isSubPage; }
    void setIsSubPage(bool v) { m_isSubPage = v; }
    bool use_menu_drawer() const { return m_useMenuDrawer; }
    void setUse_menu_drawer(bool v) { m_useMenuDrawer = v; }
    std::shared_ptr<DVDPage> superPage() const { return m_superPage.get().lock(); }
    void setSuperPage(const std::shared_ptr<DVDPage> &page) { m_superPage.set(page); }
    // A DVDPageData (top page) or a DVDTitleData (sub page); non-owning.
    Platform::ObjectPtr media() const { return m_media.get().lock(); }
    void setMedia(const Platform::ObjectPtr &media) { m_media.set(media); }
    ItemList itemArray() const { return m_itemArray.get(); }
    // Null entries are dropped.
    void setItemArray(ItemList items);
    std::shared_ptr<DVDPageItem> playButtonItem() const { return m_playButtonItem.get(); }
    void setPlayButtonItem(std::shared_ptr<DVDPageItem> item)
    {
        m_playButtonItem.set(std::move(item));
    }
    std::shared_ptr<DVDPageItem> preButtonItem() const { return m_preButtonItem.get(); }
    void setPreButtonItem(std::shared_ptr<DVDPageItem> item)
    {
        m_preButtonItem.set(std::move(item));
    }
    std::shared_ptr<DVDPageItem> nextButtonItem() const { return m_nextButtonItem.get(); }
    void setNextButtonItem(std::shared_ptr<DVDPageItem> item)
    {
        m_nextButtonItem.set(std::move(item));
    }
    std::shared_ptr<MusicData> music() const { return m_music.get(); }
    void setMusic(std::shared_ptr<MusicData> music) { m_music.set(std::move(music)); }
    std::shared_ptr<DVDMenuBackgroundResource> backgourndPictureResource() const
    {
        return m_background.get();
    }
    void setBackgourndPictureResource(std::shared_ptr<DVDMenuBackgroundResource> background)
    {
        m_background.set(std::move(background));
    }
    double menuDuration() const { return m_menuDuration; } // seconds
    void setMenuDuration(double seconds) { m_menuDuration = seconds; }
    double duration() const { return menuDuration(); }
    QRectF imageCanvasRect() const { return m_imageCanvasRect.get(); }
    void setImageCanvasRect(const QRectF &rect) { m_imageCanvasRect.set(rect); }
    QRectF imageCropRect() const { return m_imageCropRect.get(); }
    void setImageCropRect(const QRectF &rect) { m_imageCropRect.set(rect); }

    const Platform::KeyValueTable &keyValueTable() const override;
    // "isSubPage", "superPage", "media", "itemArray", "playButtonItem", "preButtonItem",
    // "nextButtonItem", "music", "backgourndPictureResource", "imageCanvasRect",
    // "imageCropRect", "menuDuration", "use_menu_drawer" ("menu_drawer" joins with the
    // background slideshow).
    QStringList allCoderKeys() const override;
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    std::atomic<bool> m_isSubPage { false };
    std::atomic<bool> m_useMenuDrawer { false };
    Platform::Guarded<std::weak_ptr<DVDPage>> m_superPage;
    Platform::Guarded<std::weak_ptr<Platform::Object>> m_media;
    Platform::Guarded<ItemList> m_itemArray;
    Platform::Guarded<std::shared_ptr<DVDPageItem>> m_playButtonItem;
    Platform::Guarded<std::shared_ptr<DVDPageItem>> m_preButtonItem;
    Platform::Guarded<std::shared_ptr<DVDPageItem>> m_nextButtonItem;
    Platform::Guarded<std::shared_ptr<MusicData>> m_music;
    Platform::Guarded<std::shared_ptr<DVDMenuBackgroundResource>> m_background;
    std::atomic<double> m_menuDuration { 15.0 };
    Platform::Guarded<QRectF> m_imageCanvasRect;
    Platform::Guarded<QRectF> m_imageCropRect;
};
