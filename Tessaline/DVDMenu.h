#pragma once

#include "DVDMenuPage.h"

#include <KeyListCoding.h>

#include <QImage>
#include <QRectF>

#include <memory>
#include <mutex>

class DVDMenuBackgroundResource;

// A template menu page: a background picture (or painter) with its elements on a design
// canvas. The element that opens the page is not held (see DVDMenuItem.h).
class DVDMenu : public Platform::KeyListCoding, public DVDMenuPage
{
public:
    DVDMenu();
    ~DVDMenu() override;

    static QSizeF menuSizeForAspectType(DVDAspectType aspect);

    // --- properties ---
    QImage backgroundCache() const;
    void setBackgroundCache(const QImage &image);
    QList<Platform::ObjectPtr> items() const override;
    void setItems(const QList<Platform::ObjectPtr> &items);
    int64_t menuID() const;
    void setMenuID(int64_t menuID);
    Platform::ObjectPtr parent() const override;
    void setParent(const Platform::ObjectPtr &element);
    double duration() const override;  // seconds
    void setDuration(double seconds);
    QSizeF menuSize() const override;
    void setMenuSize(const QSizeF &size);
    QString menuSizeObject() const;
    void setMenuSizeObject(const QString &size);
    // An object adopting DLCustomDrawer.
    Platform::ObjectPtr menu_drawer() const;
    void setMenu_drawer(const Platform::ObjectPtr &drawer);
    bool use_menu_drawer() const;
    void setUse_menu_drawer(bool use);
    std::shared_ptr<DVDMenuBackgroundResource> backgroundResource() const;
    void setBackgroundResource(const std::shared_ptr<DVDMenuBackgroundResource> &resource);
    // 0 fit, 1 fill, anything else stretch.
    int64_t backgroundImageDrawMode() const;
    void setBackgroundImageDrawMode(int64_t mode);
    // The part of the background picture used; the zero rectangle means all of it.
    QRectF backgroundImageRect() const;
    void setBackgroundImageRect(const QRectF &rect);
    QString backgroundImageRectObject() const;
    void setBackgroundImageRectObject(const QString &rect);
    QString thumbnailPath() const;
    void setThumbnailPath(const QString &path);
    Platform::Value music() const;
    void setMusic(const Platform::Value &music);
    QString category() const;
    void setCategory(const QString &category);
    QString name() const;
    void setName(const QString &name);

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
    mutable std::mutex m_mutex;  // every property
    mutable QImage m_backgroundCache;
    QList<Platform::ObjectPtr> m_menu_items;
    int64_t m_menuID = 0;
    std::weak_ptr<Platform::Object> m_parent;
    double m_duration = 0;
    QSizeF m_menuSize;
    Platform::ObjectPtr m_menu_drawer;
    bool m_use_menu_drawer = false;
    std::shared_ptr<DVDMenuBackgroundResource> m_backgroundResource;
    int64_t m_backgroundImageDrawMode = 0;
    QRectF m_backgroundImageRect;
    QString m_thumbnailPath;
    Platform::Value m_music;
    QString m_category;
    QString m_name;
};
