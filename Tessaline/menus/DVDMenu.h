#pragma once

#include "disc/DVDMenuPage.h"

#include <archive/KeyListCoding.h>
#include <threads/Guarded.h>

#include <QImage>
#include <QRectF>

#include <memory>

class DVDMenuBackgroundResource;

namespace Platform {
class GraphicsContext;
}

// A template menu page: a background picture (or painter) with its elements on a design
// canvas. The element that opens the page is not held (see DVDMenuItem.h).
class DVDMenu : public Platform::KeyListCoding, public DVDMenuPage
{
public:
    DVDMenu();
    ~DVDMenu() override;

    static QSizeF menuSizeForAspectType(DVDAspectType aspect);

    // --- bounds ---
    // What a DVD menu can use. A DVD frame is at most 720 x 576 and the design canvases
    // 854 x 480, so a side over maxCanvasSide pixels serves no page; a page holds at most
    // maxItems elements, the number of buttons a DVD menu can have.
    static constexpr double maxCanvasSide = 2048;
    static constexpr int maxItems = 36;
    // A picture of a page or an element (background, button, frame, still) is decoded no
    // larger than a canvas can show (see Platform::BoundedPicture).
    static constexpr QSize maxPictureSize { int(maxCanvasSide), int(maxCanvasSide) };
    // Both sides finite and within 0..maxCanvasSide.
    static bool isUsableSize(const QSizeF &size);
    // A usable size at an origin no further than maxCanvasSide from the canvas's.
    static bool isUsableRect(const QRectF &rect);
    // Each side limited to 0..maxCanvasSide (a side that is not a number gives 0): what is
    // drawn for a page or element, whatever size it was given.
    static QSizeF clampedCanvasSize(const QSizeF &size);
    // Why a page of that many elements cannot be; empty when it can.
    static QString itemCountProblem(qsizetype count);
    // Why the page cannot serve as a template: the first size, frame, angle or count out
    // of range; empty when it can.
    QString boundsProblem() const;

    // --- properties ---
    QImage backgroundCache() const { return m_backgroundCache.get(); }
    void setBackgroundCache(const QImage &image) { m_backgroundCache.set(image); }
    QList<Platform::ObjectPtr> items() const override { return m_menu_items.get(); }
    void setItems(const QList<Platform::ObjectPtr> &items) { m_menu_items.set(items); }
    int64_t menuID() const { return m_menuID.get(); }
    void setMenuID(int64_t menuID) { m_menuID.set(menuID); }
    Platform::ObjectPtr parent() const override { return m_parent.get().lock(); }
    void setParent(const Platform::ObjectPtr &element) { m_parent.set(element); }
    double duration() const override { return m_duration.get(); } // seconds
    void setDuration(double seconds) { m_duration.set(seconds); }
    QSizeF menuSize() const override { return m_menuSize.get(); }
    void setMenuSize(const QSizeF &size) { m_menuSize.set(size); }
    QString menuSizeObject() const;
    void setMenuSizeObject(const QString &size);
    // An object implementing DLCustomDrawer.
    Platform::ObjectPtr menu_drawer() const { return m_menu_drawer.get(); }
    void setMenu_drawer(const Platform::ObjectPtr &drawer) { m_menu_drawer.set(drawer); }
    bool use_menu_drawer() const { return m_use_menu_drawer.get(); }
    void setUse_menu_drawer(bool use) { m_use_menu_drawer.set(use); }
    std::shared_ptr<DVDMenuBackgroundResource> backgroundResource() const
    {
        return m_backgroundResource.get();
    }
    void setBackgroundResource(const std::shared_ptr<DVDMenuBackgroundResource> &resource)
    {
        m_backgroundResource.set(resource);
    }
    // 0 fit, 1 fill, anything else stretch.
    int64_t backgroundImageDrawMode() const { return m_backgroundImageDrawMode.get(); }
    void setBackgroundImageDrawMode(int64_t mode) { m_backgroundImageDrawMode.set(mode); }
    // The part of the background picture used; the zero rectangle means all of it.
    QRectF backgroundImageRect() const { return m_backgroundImageRect.get(); }
    void setBackgroundImageRect(const QRectF &rect) { m_backgroundImageRect.set(rect); }
    QString backgroundImageRectObject() const;
    void setBackgroundImageRectObject(const QString &rect);
    QString thumbnailPath() const { return m_thumbnailPath.get(); }
    void setThumbnailPath(const QString &path) { m_thumbnailPath.set(path); }
    Platform::Value music() const { return m_music.get(); }
    void setMusic(const Platform::Value &music) { m_music.set(music); }
    QString category() const { return m_category.get(); }
    void setCategory(const QString &category) { m_category.set(category); }
    QString name() const { return m_name.get(); }
    void setName(const QString &name) { m_name.set(name); }

    // --- derived ---
    DVDAspectType aspectType() const override;
    // "name-aspect", or "category-name-aspect" with a category.
    QString identifier() const;
    Platform::ObjectPtr menuPlayJump() const override;
    // The last button element whose button resource's name ends with the suffix.
    Platform::ObjectPtr buttonForButtonType(const QString &suffix) const override;
    Platform::ObjectPtr copyMenuPage() const override { return copy(); }

    // --- drawing (into Platform::GraphicsContext::current()) ---
    QImage backgroundImage() const;
    void updateBackgroundImage();
    void drawBackgroundImage(const QImage &picture, const QRectF &rect) const;
    void drawBackgroundImage(const QImage &picture, const QRectF &rect, int64_t mode) const;
    void drawItem(const Platform::ObjectPtr &element, const Platform::CIImage &picture) const;
    // The picture's silhouette in the shadow's colour, blurred and moved by its offset, drawn
    // where the picture will be drawn at target: the drop shadow of a menu element. Nothing
    // for a shadow that is off. Renderings are kept in DVDShadowCache::shared(); what is
    // drawn is the same with or without them.
    static void drawShadow(Platform::GraphicsContext &context, const DVDShadow &shadow,
        const Platform::CIImage &picture, const QRectF &target);
    static QRectF scaleRectIn(const QRectF &a, const QRectF &b);
    static QRectF scaleRectFull(const QRectF &a, const QRectF &b);
    // The page at a time (microseconds) on a canvas of menuSize; null when none can be made.
    Platform::CIImage imageAtTime(DVDTime time) const override;
    Platform::CIImage thumbnailImage() const;
    Platform::CIImage menuThumbnailImage() const;

    // A new page with every key copied and copies of the elements; background, music,
    // drawer and parent are shared.
    std::shared_ptr<DVDMenu> copy() const;

    // --- archiving ---
    const Platform::KeyValueTable &keyValueTable() const override;
    QStringList allCoderKeys() const override;

private:
    mutable Platform::Guarded<QImage> m_backgroundCache;
    Platform::Guarded<QList<Platform::ObjectPtr>> m_menu_items;
    Platform::Guarded<int64_t> m_menuID;
    Platform::Guarded<std::weak_ptr<Platform::Object>> m_parent;
    Platform::Guarded<double> m_duration;
    Platform::Guarded<QSizeF> m_menuSize;
    Platform::Guarded<Platform::ObjectPtr> m_menu_drawer;
    Platform::Guarded<bool> m_use_menu_drawer;
    Platform::Guarded<std::shared_ptr<DVDMenuBackgroundResource>> m_backgroundResource;
    Platform::Guarded<int64_t> m_backgroundImageDrawMode;
    Platform::Guarded<QRectF> m_backgroundImageRect;
    Platform::Guarded<QString> m_thumbnailPath;
    Platform::Guarded<Platform::Value> m_music;
    Platform::Guarded<QString> m_category;
    Platform::Guarded<QString> m_name;
};
