#pragma once

#include <archive/Object.h>
#include <archive/Value.h>
#include <threads/Guarded.h>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <mutex>
#include <unordered_map>

#include <memory>

class DVDLibraryButtonResource;
class DVDLibraryFrameResource;
class DVDMenu;
class DVDMenuBackgroundResource;
class DVDMenuItem;

// The catalogue of the menu templates shipped in the folder "menu_template.plugin": buttons,
// thumbnail frames, backgrounds and ready-made menus. One catalogue serves the whole run
// (share); resources read their pictures through it, by paths relative to the plug-in
// folder, and such a path never leads out of that folder.
//
// Plug-in layout: buttons/<any>.png, frames/<name>-frame.png with <name>-mask.png,
// backgrounds/<any>.png, menus/<menu identifier>.plist (XML or binary property lists).
//
// Threads: loaded on the thread that first asks for it (the main thread), then read from any
// thread; the path and each list are a Platform::Guarded value, replaced whole by a load.
class DVDLibraryResource : public Platform::Object
{
public:
    using Buttons = QList<std::shared_ptr<DVDLibraryButtonResource>>;
    using Frames = QList<std::shared_ptr<DVDLibraryFrameResource>>;
    using Backgrounds = QList<std::shared_ptr<DVDMenuBackgroundResource>>;
    using Menus = QList<std::shared_ptr<DVDMenu>>;

    DVDLibraryResource();
    ~DVDLibraryResource() override;

    // Made and loaded from resourcePath on the first call. First called on the main thread.
    static std::shared_ptr<DVDLibraryResource> share();
    void load();
    bool loadNewTemplate() const { return true; }
    // "menu_template.plugin" in the application's resources (BundleResources::resourcePath).
    static QString resourcePath();

    Buttons buttons() const;
    Frames frames() const;
    Backgrounds backgrounds() const;
    Menus menus() const;
    QString pluginPath() const;

    // Replaces the catalogue with what the plug-in folder holds; a missing folder gives
    // empty lists.
    void loadMenuResourceTemplate(const QString &pluginPath);
    // The earlier layout: Button/<d>/{pre,next,play}Btn.png, Frame/<d>/{frame,mask}.png,
    // Menu/<category>/<menu>/{Background.png,Thumbnail.png,Template.plist}.
    void loadOldTemplate(const QString &pluginPath);

    // The picture at a path relative to the plug-in folder; null when unreadable, and for
    // an absolute path or one that climbs out with "..". Read anew on every call.
    QImage imageWithName(const QString &relativePath) const;
    // The same, decoded once on the first call's thread and shared from then on (a load
    // forgets the pictures): for the backgrounds every page of a project shows.
    QImage sharedImageWithName(const QString &relativePath) const;
    // The size of that picture, from its header when it is not decoded yet: a page is made
    // with the default background, whose size it needs, and is mostly given another.
    QSize sharedImageSize(const QString &relativePath) const;

    // The last resource whose path ends with the string or whose name equals it; null for
    // an empty string.
    template <class List>
    static typename List::value_type findResource(const QString &string, const List &list)
    {
        typename List::value_type found;
        if (string.isEmpty())
            return found;
        for (const auto &resource : list)
            if (resource && (resource->path().endsWith(string) || resource->name() == string))
                found = resource;
        return found;
    }
    std::shared_ptr<DVDLibraryFrameResource> frameResourceForPath(const QString &path) const;
    std::shared_ptr<DVDLibraryButtonResource> buttonResourceForPath(const QString &path) const;
    std::shared_ptr<DVDMenuBackgroundResource> backgroundResourceForPath(const QString &path) const;
    // The last template menu of that identifier, or null.
    std::shared_ptr<DVDMenu> dvdMenuForIdentifier(const QString &identifier) const;
    // A template menu picked at random; null when there is none.
    std::shared_ptr<DVDMenu> defaultMenu() const;

    // Writes the catalogue in the plug-in layout into "menu_template.plugin" of the
    // temporary area and answers that folder; empty when it cannot be made.
    QString saveMenuResourceTemplate() const;
    Platform::ValueMap templateMenuToDict(const std::shared_ptr<DVDMenu> &menu) const;
    std::shared_ptr<DVDMenu> menu(const std::shared_ptr<DVDMenu> &base,
        const Platform::ValueMap *dict, const QSizeF &size) const;
    std::shared_ptr<DVDMenuItem> dict(const Platform::ValueMap &entry, const QString &pointKey,
        const QString &nameKey, const QSizeF &size) const;
    // Removes what is at the path and makes an empty folder there with missing parents.
    static bool createDir(const QString &path);
    bool saveImagePath(const QString &relativePath, const QString &destination) const;
    static bool saveImage(const QImage &image, const QString &destination);
    Platform::Value menuTextItemInfo(const std::shared_ptr<DVDMenuItem> &item) const;
    void loadMenuTextItem(
        const std::shared_ptr<DVDMenuItem> &item, const Platform::Value &info) const;
    double scalePoint(float a, float b) const;

    // PNG bytes of a picture; empty for a null picture.
    static QByteArray pngData(const QImage &image);
    // A property list file (XML or binary) as a dictionary; empty when unreadable.
    static Platform::ValueMap readPropertyList(const QString &path);
    static bool writePropertyList(const Platform::ValueMap &dict, const QString &path);

private:
    std::shared_ptr<DVDMenu> menuFromDict(
        const Platform::ValueMap &dict, const QString &fileName) const;

    void setPluginPath(const QString &pluginPath);
    // The file of a picture at a path relative to the plug-in folder; empty for one outside
    // it, or without a plug-in folder.
    QString templateFile(const QString &relativePath) const;

    Platform::Guarded<QString> m_pluginPath;
    Platform::Guarded<Buttons> m_buttons;
    Platform::Guarded<Frames> m_frames;
    Platform::Guarded<Backgrounds> m_backgrounds;
    Platform::Guarded<Menus> m_menus;
    // The shared pictures decoded so far, by plug-in folder and relative path.
    mutable std::mutex m_picturesMutex;
    mutable std::unordered_map<QString, QImage> m_pictures;
    // The sizes of those not decoded yet that were asked for.
    mutable std::unordered_map<QString, QSize> m_pictureSizes;
};
