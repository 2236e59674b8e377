#pragma once

#include <core/CodingBase.h>
#include <disc/DVDMenuPage.h>
#include <threads/Guarded.h>

#include <QImage>
#include <QRectF>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class DLCustomDrawer;
class DVDLibrary;
class DVDMenuBackgroundResource;
class DVDPageItem;
class ExcerptFrameSource;
class MusicData;

// One menu page of the disc: the top page of a list page, or the sub page of a title with
// two or more clips. It holds its items, its three navigation buttons, its background
// picture and crop (or an animated background, menu_drawer), its music and its length, and
// draws itself at any time of the menu video. The list object it stands for (media: a
// DVDPageData or a DVDTitleData), the page a sub page returns to, and the disc description
// and title item the disc plan sets (dvd, parent) are non-owning links.
//
// Threads: fields are atomic or guarded. The page is drawn on the main thread (editor,
// preview) and on production's thread while its menu is encoded; one drawing of a page
// runs at a time (the page's lock, held across its background and its items), besides the
// drawings from sources of their own (Sources), which share nothing with it.
class DVDPage : public CodingBase, public DVDMenuPage
{
public:
    using ItemList = std::vector<std::shared_ptr<DVDPageItem>>;
    // The pictures of the page's items at a time, drawn ahead of the frame (production draws a
    // frame's items while it lays out the one before): the items in drawing order (static
    // texts last) and their pictures.
    struct ItemPictures
    {
        DVDTime time = 0;
        ItemList items;
        std::vector<QImage> pictures;
    };
    // What one drawing of the page draws from when it is not the page's own: a copy of the
    // animated background and of each item's moving excerpt. A piece of the menu encoded
    // beside the others draws through sources of its own, one frame at a time, without the
    // page's lock; the page's fields it reads are guarded.
    struct Sources
    {
        std::shared_ptr<DLCustomDrawer> background; // null: the page draws none
        std::map<std::shared_ptr<const DVDPageItem>, std::shared_ptr<ExcerptFrameSource>> excerpts;
    };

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
    // --- DVDMenuPage ---
    // For a sub page, the title item that opens it; non-owning, not archived.
    Platform::ObjectPtr parent() const override { return m_parent.get().lock(); }
    void setParent(const Platform::ObjectPtr &item) { m_parent.set(item); }
    double duration() const override { return menuDuration(); } // seconds
    // The open project's (16:9 when no project is open); a page has none of its own.
    DVDAspectType aspectType() const override;
    // 640 x 480 for 4:3, else 854 x 480.
    QSizeF menuSize() const override;
    // The page at a time of the menu video (microseconds; the largest value for a still).
    Platform::CIImage imageAtTime(DVDTime time) const override;
    // itemArray.
    QList<Platform::ObjectPtr> items() const override;

    // --- drawing ---
    // (0, 0, menuSize).
    QRectF menuRect() const;
    // A new picture of menuSize: the animated background when the page uses one, then the
    // page drawn over it. Null when no bitmap can be made.
    QImage pictureAtTime(DVDTime time) const;
    // Draws the background picture (unless the page uses its animated background) and the
    // items into the current graphics context, static texts last. The menu canvas calls it.
    void drawDVDPageInDVDRectWithImage(DVDTime time) const;
    void drawDVDPageInDVDRectWithImage(DVDTime time, const ItemPictures *ahead) const;
    // The items' pictures at the time, in their order. Items showing moving excerpts of
    // different clips are drawn side by side (each excerpt decodes or draws its own frames,
    // the longest work of a page's frame); items that show one clip are drawn one after
    // another, on one thread, since a clip is decoded by one thread at a time. An item's own
    // drawing stays on its thread (measured on a page of four moving buttons: 7.5-10 ms an
    // item split over the pool, 4-5.5 ms each on one thread).
    // With own, each item's excerpt comes from own (an item it lacks, one added since own
    // was copied, draws from its own excerpt, under the item's lock).
    static std::vector<QImage> itemPictures(
        const ItemList &items, DVDTime time, const Sources *own = nullptr);
    ItemPictures itemPicturesAt(DVDTime time, const Sources *own = nullptr) const;
    // pictureAtTime with the items' pictures drawn ahead, used when they are of that time and
    // of the page's items as they are now (else drawn here); null ahead: pictureAtTime. With
    // own, drawn from those sources instead of the page's, without its lock.
    QImage pictureAtTime(
        DVDTime time, const ItemPictures *ahead, const Sources *own = nullptr) const;
    // Copies of the page's animated background and of its items' moving excerpts (decoding
    // on decoderThreads threads), for a drawing beside the page's own; false when one cannot
    // be copied.
    bool copySources(Sources &sources, int decoderThreads) const;
    // The same with each moving item's excerpt made by excerptOf.
    using ExcerptOf
        = std::function<std::shared_ptr<ExcerptFrameSource>(const std::shared_ptr<DVDPageItem> &)>;
    bool copySources(Sources &sources, const ExcerptOf &excerptOf) const;
    // Converts imageCropRect to the project's aspect after it changed: a 16:9 crop of the
    // old crop's height around its centre (its origin raised to at least 0), or a 4:3 one.
    void changedBackgroundImageCropRectIfAspectChanged();

    // The items that show a moving excerpt of a clip they have.
    int movingItemCount() const;
    // Whether the page's picture changes over its time: an animated background in use, or a
    // moving item. A page that does not is the same picture all along.
    bool picturesMove() const;

    bool use_menu_drawer() const { return m_useMenuDrawer; }
    void setUse_menu_drawer(bool v) { m_useMenuDrawer = v; }
    // The animated background, an object implementing DLCustomDrawer; null for none.
    Platform::ObjectPtr menu_drawer() const { return m_menuDrawer.get(); }
    void setMenu_drawer(Platform::ObjectPtr drawer) { m_menuDrawer.set(std::move(drawer)); }
    // The disc description built from the project; non-owning, not archived.
    std::shared_ptr<DVDLibrary> dvd() const { return m_dvd.get().lock(); }
    void setDvd(const std::shared_ptr<DVDLibrary> &dvd) { m_dvd.set(dvd); }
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
    // Held within 0 to 100 hours, the lengths a project keeps.
    void setMenuDuration(double seconds);
    QRectF imageCanvasRect() const { return m_imageCanvasRect.get(); }
    void setImageCanvasRect(const QRectF &rect) { m_imageCanvasRect.set(rect); }
    QRectF imageCropRect() const { return m_imageCropRect.get(); }
    void setImageCropRect(const QRectF &rect) { m_imageCropRect.set(rect); }

    const Platform::KeyValueTable &keyValueTable() const override;
    // "isSubPage", "superPage", "media", "itemArray", "playButtonItem", "preButtonItem",
    // "nextButtonItem", "music", "backgourndPictureResource", "imageCanvasRect",
    // "imageCropRect", "menuDuration", "menu_drawer", "use_menu_drawer".
    QStringList allCoderKeys() const override;
    std::vector<Platform::ObjectPtr> ownedObjects() const override;
    void releaseOwned() override;
    // Refuses a menu_drawer that is no DLCustomDrawer.
    void initWithCoder(Platform::KeyedUnarchiver &coder) override;

private:
    // The background (unless the animated one) and the items, under the page's lock unless
    // own sources are given.
    void drawPage(DVDTime time, const ItemPictures *ahead, const Sources *own) const;
    // The background resource's picture, read once per resource: a template background is
    // read from its file on every call, and a page is drawn frame by frame.
    QImage backgroundPicture() const;

    // A background resource and the picture read from it, changed together.
    struct BackgroundPicture
    {
        std::weak_ptr<DVDMenuBackgroundResource> resource;
        QImage picture;
    };

    mutable std::recursive_mutex m_drawing; // one drawing of the page at a time
    mutable Platform::Guarded<BackgroundPicture> m_backgroundPicture;
    Platform::Guarded<std::weak_ptr<Platform::Object>> m_parent;
    Platform::Guarded<std::weak_ptr<DVDLibrary>> m_dvd;
    Platform::Guarded<Platform::ObjectPtr> m_menuDrawer;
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
