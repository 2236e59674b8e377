/*
 * Holds the catalogue of menu templates: buttons, frames, backgrounds and the menus built from
 * them. The first call of share() loads it from the plug-in folder in one of two folder layouts,
 * and the resources are published before the menus because building a menu looks them up. Pictures
 * are not decoded while the lists are filled; they are read later by relative path, and the shared
 * ones are kept under a mutex until the plug-in folder is set again. The export goes the other way
 * and writes the catalogue to a temporary folder in the newer layout.
 */
#include "menus/DVDLibraryResource.h"

#include "disc/TessalineLog.h"
#include "menus/DVDLibraryButtonResource.h"
#include "menus/DVDLibraryFrameResource.h"
#include "menus/DVDMenu.h"

#include "menus/DVDMenuBackgroundResource.h"
#include "menus/DVDMenuItem.h"
#include <graphics/BoundedPicture.h>

#include <archive/KeyedUnarchiver.h>
#include <archive/PropertyListCheck.h>
#include <base/RectGeometry.h>
#include <files/BundleResources.h>
#include <files/FileManagerExtention.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>

namespace {

// Names both the bundled folder the templates are loaded from and the temporary folder they are
// exported to.
const QString kPluginName = QStringLiteral("menu_template.plugin");

QStringList folderEntries(const QString &folder, QDir::Filters filters)
{
    // Sorted by name, so the catalogue's order does not depend on the file system. A missing
    // folder gives an empty list.
    return QDir(folder).entryList(filters | QDir::NoDotAndDotDot, QDir::Name);
}

// Builds a libplist tree by recursion. The caller owns the node returned and must free it, unless
// it hands the node to a container.
plist_t nodeFromValue(const Platform::Value &value)
{
    using T = Platform::Value::Type;
    switch (value.type()) {
    case T::Bool:
        return plist_new_bool(value.toBool());
    case T::Integer:
        return plist_new_uint(uint64_t(value.toInt64()));
    case T::Real:
        return plist_new_real(value.toDouble());
    case T::String:
        // libplist makes its own copy of the text, so the temporary UTF-8 bytes only have to last
        // for this call.
        return plist_new_string(value.toString().toUtf8().constData());
    case T::Data: {
        const QByteArray bytes = value.toData();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case T::List: {
        // Appending hands the node over to the array, so freeing the root later frees the whole
        // tree. An item that gives no node is left out, and the ones after it move up by one
        // place.
        plist_t array = plist_new_array();
        for (const auto &item : value.toList())
            if (plist_t node = nodeFromValue(item))
                plist_array_append_item(array, node);
        return array;
    }
    case T::Map: {
        // As in a list, the dictionary takes over its nodes; a key whose value gives no node is
        // missing from the result.
        plist_t dict = plist_new_dict();
        for (const auto &[key, item] : value.toMap())
            if (plist_t node = nodeFromValue(item))
                plist_dict_set_item(dict, key.toUtf8().constData(), node);
        return dict;
    }
    default:
        return nullptr; // nulls, dates and objects have no place in a template list
    }
}

// The new file replaces the old one only once it is complete.
bool writeAtomically(const QByteArray &bytes, const QString &path)
{
    QSaveFile file(path);
    // A short write counts as a failure too. Cancelling drops the temporary file and leaves a file
    // already at the path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// A number of a template that is stored as an int: finite and within int's range. Other
// kinds read as 0, as before.
bool fitsInt(const Platform::Value &value)
{
    if (!value.isNumber())
        return true;
    // NaN fails both comparisons and an infinity fails one of them, so neither needs a test of its
    // own. 2147483647 passes, 2147483648 does not.
    const double v = value.toDouble();
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// A file name made from a resource name must stay in its folder.
bool isPlainFileName(const QString &name)
{
    // A NUL would end the name early in system calls that take C strings, so the file made could
    // differ from the one named.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// A shared picture's key: its plug-in folder and relative path.
QString pictureKey(const QString &plugin, const QString &relativePath)
{
    // The line break keeps the two parts apart: without it, "a" with "bc" and "ab" with "c" would
    // give the same key.
    return plugin + QLatin1Char('\n') + relativePath;
}

} // namespace

DVDLibraryResource::DVDLibraryResource() = default;

DVDLibraryResource::~DVDLibraryResource() = default;

std::shared_ptr<DVDLibraryResource> DVDLibraryResource::share()
{
    // A local static is initialised once, even when several threads arrive together, and the
    // others wait until the catalogue is loaded. Nothing that load() runs may call share(), since
    // entering this initialisation again is undefined.
    static const std::shared_ptr<DVDLibraryResource> catalogue = [] {
        auto made = std::make_shared<DVDLibraryResource>();
        made->load();
        return made;
    }();
    return catalogue;
}

void DVDLibraryResource::load()
{
    // The two loaders expect different trees: lower-case "buttons", "frames", "backgrounds" and
    // "menus" folders here, or "Button", "Frame" and "Menu" folders below.
    if (loadNewTemplate())
        loadMenuResourceTemplate(resourcePath());
    else
        loadOldTemplate(resourcePath());
}

QString DVDLibraryResource::resourcePath()
{
    return BundleResources::pathForResource(kPluginName, {});
}

DVDLibraryResource::Buttons DVDLibraryResource::buttons() const
{
    // The list returned is the caller's own, but its resources are shared with the catalogue: a
    // change to one of them shows for everybody who holds it. The same goes for the frames,
    // backgrounds and menus.
    return m_buttons.get();
}

DVDLibraryResource::Frames DVDLibraryResource::frames() const
{
    return m_frames.get();
}

DVDLibraryResource::Backgrounds DVDLibraryResource::backgrounds() const
{
    return m_backgrounds.get();
}

DVDLibraryResource::Menus DVDLibraryResource::menus() const
{
    return m_menus.get();
}

QString DVDLibraryResource::pluginPath() const
{
    return m_pluginPath.get();
}

// --- loading ---

void DVDLibraryResource::loadMenuResourceTemplate(const QString &pluginPath)
{
    const QDir plugin(pluginPath);
    // Comes first because the resources made below hold only relative paths, which are resolved
    // against this folder when a picture is read.
    setPluginPath(pluginPath);

    Buttons buttons;
    for (const QString &file :
        folderEntries(plugin.filePath(QStringLiteral("buttons")), QDir::Files)) {
        auto button = std::make_shared<DVDLibraryButtonResource>();
        button->setPath(QStringLiteral("buttons/") + file);
        // Drops only the last suffix: "Blue.next.png" is named "Blue.next".
        button->setName(QFileInfo(file).completeBaseName());
        buttons.append(button);
    }
    // Set before the menus are read: menuFromDict looks its buttons up in this member, not in the
    // local list. The frames and backgrounds below are published early for the same reason.
    m_buttons.set(buttons);

    // The name is all before the suffix, so names may hold "-" themselves.
    const QString frameSuffix = QStringLiteral("-frame.png");
    Frames frames;
    for (const QString &file :
        folderEntries(plugin.filePath(QStringLiteral("frames")), QDir::Files)) {
        // Passes over the mask files, which share the folder, and a file called just "-frame.png",
        // which would have an empty name.
        if (!file.endsWith(frameSuffix) || file.size() == frameSuffix.size())
            continue;
        // "Round-Red-frame.png" gives the name "Round-Red" and the mask path
        // "frames/Round-Red-mask.png". Whether the mask exists is not checked here.
        const QString name = file.chopped(frameSuffix.size());
        auto frame = std::make_shared<DVDLibraryFrameResource>();
        frame->setName(name);
        frame->setFrame(QStringLiteral("frames/%1-frame.png").arg(name));
        frame->setMask(QStringLiteral("frames/%1-mask.png").arg(name));
        frames.append(frame);
    }
    m_frames.set(frames);

    Backgrounds backgrounds;
    for (const QString &file :
        folderEntries(plugin.filePath(QStringLiteral("backgrounds")), QDir::Files)) {
        auto background = std::make_shared<DVDMenuBackgroundResource>();
        background->setIsResource(true);
        background->setName(QFileInfo(file).completeBaseName());
        background->setPath(QStringLiteral("backgrounds/") + file);
        backgrounds.append(background);
    }
    m_backgrounds.set(backgrounds);

    Menus menus;
    const QDir menuDir(plugin.filePath(QStringLiteral("menus")));
    for (const QString &file : folderEntries(menuDir.path(), QDir::Files)) {
        // A list that menuFromDict turns down gives a null pointer and is left out, so the
        // catalogue holds no null menus from here.
        if (auto menu = menuFromDict(readPropertyList(menuDir.filePath(file)), file))
            menus.append(menu);
    }
    m_menus.set(menus);
}

std::shared_ptr<DVDMenu> DVDLibraryResource::menuFromDict(
    const Platform::ValueMap &dict, const QString &fileName) const
{
    // A missing key reads as a null Value, so the lines below need no test of their own for absent
    // entries.
    const auto get = [](const Platform::ValueMap &map, const char *key) {
        const auto it = map.find(QString::fromLatin1(key));
        return it == map.end() ? Platform::Value() : it->second;
    };
    auto menu = std::make_shared<DVDMenu>();
    // Lists are named by menu identifier ("Holiday-1"): the name drops the aspect suffix.
    QString name = QFileInfo(fileName).completeBaseName();
    // "Holiday-1" becomes "Holiday". A name of one or two characters stays whole, as the cut would
    // leave nothing of it.
    if (name.size() > 2)
        name.chop(2);
    menu->setName(name);
    menu->setBackgroundImageDrawMode(1);
    menu->setMenuSizeObject(get(dict, "menuSize").toString());
    menu->setBackgroundImageRectObject(get(dict, "backgroundImageRect").toString());
    menu->setBackgroundResource(backgroundResourceForPath(get(dict, "bgName").toString()));

    // A template from outside may be anything: one that breaks the bounds of a page is
    // left out, the others still load.
    const auto skip = [&](const QString &why) {
        // The null pointer returned here becomes the empty menu that the loader leaves out.
        qCWarning(lcTessaline) << "menu template" << fileName << "skipped:" << why;
        return nullptr;
    };
    // Held in a variable of its own because entries may refer into it and is used until the loop
    // ends.
    const Platform::Value itemList = get(dict, "items");
    const Platform::ValueList &entries = itemList.toList();
    // Counted before any item is made.
    if (const QString why = DVDMenu::itemCountProblem(qsizetype(entries.size())); !why.isEmpty())
        return skip(why);

    QList<Platform::ObjectPtr> items;
    for (const Platform::Value &entry : entries) {
        const Platform::ValueMap &info = entry.toMap();
        // Must come before the cast to int below, which would cut a large number down without
        // notice: 4294967296 would become level 0.
        if (!fitsInt(get(info, "level")))
            return skip(
                QStringLiteral("item level %1 is out of range").arg(get(info, "level").toDouble()));
        auto item = std::make_shared<DVDMenuItem>();
        item->setFrame(RectGeometry::rectFromString(get(info, "frame").toString()));
        item->setRotation(get(info, "rotation").toDouble());
        item->setLevel(int(get(info, "level").toInt64()));
        // Applied after the stored level so that the flag wins: an item with level 5 and
        // itemBehind set ends at -100, the level that goes behind the background.
        if (get(info, "itemBehind").toBool())
            item->setLevel(-100);
        item->setFrameResource(frameResourceForPath(get(info, "frameName").toString()));
        item->setButtonResource(buttonResourceForPath(get(info, "buttonName").toString()));
        loadMenuTextItem(item, get(info, "textInfo"));
        items.append(item);
    }
    menu->setItems(items);
    // Asked only when the size, the background and the items are all in place, so that the
    // finished page is judged.
    if (const QString why = menu->boundsProblem(); !why.isEmpty())
        return skip(why);
    return menu;
}

void DVDLibraryResource::loadOldTemplate(const QString &pluginPath)
{
    const QDir plugin(pluginPath);
    setPluginPath(pluginPath);
    const QDir::Filters entries = QDir::AllEntries;

    Buttons buttons;
    for (const QString &d : folderEntries(plugin.filePath(QStringLiteral("Button")), entries)) {
        // Each folder stands for a set of three buttons: "Blue" gives "Blue-pre" from
        // Button/Blue/preBtn.png, and likewise "Blue-next" and "Blue-play". The files are not
        // looked for at this point.
        const std::pair<const char *, const char *> kinds[]
            = { { "preBtn", "pre" }, { "nextBtn", "next" }, { "playBtn", "play" } };
        for (const auto &[file, suffix] : kinds) {
            auto button = std::make_shared<DVDLibraryButtonResource>();
            // Both parts go in with one arg call, so a folder name that itself contains "%2" is
            // not filled in a second time.
            button->setPath(QStringLiteral("Button/%1/%2.png").arg(d, QLatin1String(file)));
            button->setName(QStringLiteral("%1-%2").arg(d, QLatin1String(suffix)));
            buttons.append(button);
        }
    }
    Frames frames;
    for (const QString &d : folderEntries(plugin.filePath(QStringLiteral("Frame")), entries)) {
        auto frame = std::make_shared<DVDLibraryFrameResource>();
        frame->setFrame(QStringLiteral("Frame/%1/frame.png").arg(d));
        frame->setMask(QStringLiteral("Frame/%1/mask.png").arg(d));
        frame->setName(d);
        frames.append(frame);
    }
    // Published before the menus are built, because menu() and dict() find their frames and
    // buttons through these members.
    m_buttons.set(buttons);
    m_frames.set(frames);
    // Emptied so that results of an earlier load do not stand beside the new buttons and frames.
    // The menus below get their background object directly and do not need this list while they
    // are built.
    m_backgrounds.set({});
    m_menus.set({});

    Backgrounds backgrounds;
    Menus menus;
    const QDir menuRoot(plugin.filePath(QStringLiteral("Menu")));
    // Templates lie two folders deep, category and then menu: Menu/Family/Beach gives a background
    // named "Family-Beach" and menus named "Beach" in category "Family".
    for (const QString &c : folderEntries(menuRoot.path(), QDir::Dirs)) {
        const QDir category(menuRoot.filePath(c));
        for (const QString &m : folderEntries(category.path(), QDir::Dirs)) {
            auto background = std::make_shared<DVDMenuBackgroundResource>();
            background->setIsResource(true);
            background->setPath(QStringLiteral("Menu/%1/%2/Background.png").arg(c, m));
            background->setName(QStringLiteral("%1-%2").arg(c, m));
            backgrounds.append(background);

            // Carries what both layouts of the template have in common. menu() copies it, so the
            // base itself never enters the catalogue.
            auto base = std::make_shared<DVDMenu>();
            base->setBackgroundResource(background);
            base->setThumbnailPath(
                QDir(category.filePath(m)).filePath(QStringLiteral("Thumbnail.png")));
            base->setCategory(c);
            base->setName(m);
            base->setDuration(15);

            const Platform::ValueMap plist = readPropertyList(
                QDir(category.filePath(m)).filePath(QStringLiteral("Template.plist")));
            // One template gives up to two menus, the 16:9 one first; a layout that is missing
            // from the list or turned down simply adds none.
            const std::pair<const char *, QSizeF> layouts[]
                = { { "FrameRate169", QSizeF(854, 480) }, { "FrameRate43", QSizeF(640, 480) } };
            for (const auto &[key, size] : layouts) {
                const auto it = plist.find(QString::fromLatin1(key));
                // Points into plist, which therefore has to outlive the loop. It stays null when
                // the key is missing or holds something other than a dictionary, and menu() then
                // returns nothing.
                const Platform::ValueMap *layout = nullptr;
                if (it != plist.end() && it->second.type() == Platform::Value::Type::Map)
                    layout = &it->second.toMap();
                if (auto made = menu(base, layout, size))
                    menus.append(made);
            }
        }
    }
    m_backgrounds.set(backgrounds);
    m_menus.set(menus);
}

std::shared_ptr<DVDMenu> DVDLibraryResource::menu(
    const std::shared_ptr<DVDMenu> &base, const Platform::ValueMap *dict, const QSizeF &size) const
{
    if (!dict || !base)
        return {};
    // A copy for each layout: the size and items set below would otherwise overwrite those of the
    // other aspect.
    auto made = base->copy();
    if (!made)
        return {};
    made->setMenuSize(size);
    const auto skip = [&](const QString &why) {
        qCWarning(lcTessaline) << "menu template" << base->category() << base->name()
                               << "skipped:" << why;
        return nullptr;
    };
    QList<Platform::ObjectPtr> items;
    // The list of frames may be missing; the page then has just its three navigation buttons.
    const auto frameList = dict->find(QStringLiteral("Frame"));
    if (frameList != dict->end()) {
        // Counted before any item is made; the three navigation buttons below join them.
        const Platform::ValueList &entries = frameList->second.toList();
        // The 3 stands for the entries of the buttons array below and has to change with it.
        if (const QString why = DVDMenu::itemCountProblem(qsizetype(entries.size()) + 3);
            !why.isEmpty())
            return skip(why);
        for (const Platform::Value &entry : entries) {
            const Platform::ValueMap &info = entry.toMap();
            const auto rectIt = info.find(QStringLiteral("FrameRect"));
            const auto nameIt = info.find(QStringLiteral("FrameName"));
            const QRectF unit = RectGeometry::rectFromString(
                rectIt == info.end() ? QString() : rectIt->second.toString());
            auto item = std::make_shared<DVDMenuItem>();
            // The rectangle is given in fractions of the page: an x of 0.25 lands at 160 on the
            // 640 canvas and at 213.5 on the 854 one. The width stretches in the same way.
            item->setFrame(QRectF(unit.x() * size.width(), unit.y() * size.height(),
                unit.width() * size.width(), unit.height() * size.height()));
            item->setFrameResource(
                frameResourceForPath(nameIt == info.end() ? QString() : nameIt->second.toString()));
            items.append(item);
        }
    }
    const std::pair<const char *, const char *> buttons[] = {
        { "PreButtonPoint", "PreButtonName" },
        { "NextButtonPoint", "NextButtonName" },
        { "PlayButtonPoint", "PlayButtonName" },
    };
    // The buttons follow the frames in the order previous, next, play, which matters because a
    // page's items are drawn and numbered in list order. An entry without a point or a name still
    // adds its item. The explicit this is needed because the parameter hides the method of the
    // same name.
    for (const auto &[point, name] : buttons)
        items.append(this->dict(*dict, QLatin1String(point), QLatin1String(name), size));
    made->setItems(items);
    if (const QString why = made->boundsProblem(); !why.isEmpty())
        return skip(why);
    return made;
}

std::shared_ptr<DVDMenuItem> DVDLibraryResource::dict(const Platform::ValueMap &entry,
    const QString &pointKey, const QString &nameKey, const QSizeF &size) const
{
    const auto pointIt = entry.find(pointKey);
    const auto nameIt = entry.find(nameKey);
    const QPointF unit = RectGeometry::pointFromString(
        pointIt == entry.end() ? QString() : pointIt->second.toString());
    auto item = std::make_shared<DVDMenuItem>();
    // Only the position scales with the page; the size is 80 x 50 on both canvases. The point is
    // the rectangle's origin, not its centre: (0.5, 0.1) on 854 x 480 gives x 427 and y 48.
    item->setFrame(QRectF(unit.x() * size.width(), unit.y() * size.height(), 80, 50));
    item->setButtonResource(
        buttonResourceForPath(nameIt == entry.end() ? QString() : nameIt->second.toString()));
    return item;
}

// --- lookups ---

void DVDLibraryResource::setPluginPath(const QString &pluginPath)
{
    m_pluginPath.set(pluginPath);
    // Keys carry the plug-in folder, so entries of the former folder would no longer be found and
    // would only take up memory. Clearing also lets a picture that could not be read be tried
    // again.
    std::lock_guard lock(m_picturesMutex);
    m_pictures.clear();
    m_pictureSizes.clear();
}

// Gives the full path of a template file, or an empty string for an empty or refused path or while
// no plug-in folder is set. Only a whole path part ".." is refused: "frames/../../x.png" is turned
// down, "frames/a..b.png" is not.
QString DVDLibraryResource::templateFile(const QString &relativePath) const
{
    if (relativePath.isEmpty())
        return {};
    // Paths come from archives too: they must not lead out of the plug-in folder.
    if (QDir::isAbsolutePath(relativePath)
        || relativePath.split(QLatin1Char('/')).contains(QLatin1String(".."))) {
        qCWarning(lcTessaline) << "refused template picture outside the template folder:"
                               << relativePath;
        return {};
    }
    const QString plugin = pluginPath();
    return plugin.isEmpty() ? QString() : QDir(plugin).filePath(relativePath);
}

QImage DVDLibraryResource::imageWithName(const QString &relativePath) const
{
    const QString file = templateFile(relativePath);
    if (file.isEmpty())
        return {};
    QString why;
    const QImage image = Platform::BoundedPicture::decodeFile(file, DVDMenu::maxPictureSize, &why);
    // A missing file is passed over without a message, since the loaders list pictures they have
    // not looked for. Only a file that is there but cannot be decoded is logged.
    if (image.isNull() && QFileInfo::exists(file))
        qCWarning(lcTessaline).noquote() << "template picture not read:" << why;
    return image;
}

QImage DVDLibraryResource::sharedImageWithName(const QString &relativePath) const
{
    // One decoded picture a template background, shared by every page that shows it: a
    // project of many pages would otherwise decode the same picture once a page.
    std::lock_guard lock(m_picturesMutex);
    const QString key = pictureKey(pluginPath(), relativePath);
    if (const auto found = m_pictures.find(key); found != m_pictures.end())
        return found->second;
    // Decoded with the lock still held, so a second caller for the same picture waits and then
    // finds it instead of decoding it too. Nothing called from here may take this mutex again.
    const QImage image = imageWithName(relativePath);
    // A null picture is stored as well: an unreadable file is not tried again until the plug-in
    // folder is set anew.
    m_pictures.emplace(key, image);
    return image;
}

QSize DVDLibraryResource::sharedImageSize(const QString &relativePath) const
{
    // Read once too: a project of many pages makes a page, with this size, for each.
    std::lock_guard lock(m_picturesMutex);
    const QString key = pictureKey(pluginPath(), relativePath);
    // A picture already decoded answers at once. If it could not be read, its size is 0 x 0, the
    // same as for a refused path below.
    if (const auto found = m_pictures.find(key); found != m_pictures.end())
        return found->second.size();
    if (const auto found = m_pictureSizes.find(key); found != m_pictureSizes.end())
        return found->second;
    const QString file = templateFile(relativePath);
    const QSize size = file.isEmpty()
        ? QSize(0, 0)
        : Platform::BoundedPicture::decodedSizeOfFile(file, DVDMenu::maxPictureSize);
    // Kept apart from the pictures, so asking for a size does not add a decoded picture to the
    // store.
    m_pictureSizes.emplace(key, size);
    return size;
}

std::shared_ptr<DVDLibraryFrameResource> DVDLibraryResource::frameResourceForPath(
    const QString &path) const
{
    return findResource(path, frames());
}

std::shared_ptr<DVDLibraryButtonResource> DVDLibraryResource::buttonResourceForPath(
    const QString &path) const
{
    return findResource(path, buttons());
}

std::shared_ptr<DVDMenuBackgroundResource> DVDLibraryResource::backgroundResourceForPath(
    const QString &path) const
{
    return findResource(path, backgrounds());
}

std::shared_ptr<DVDMenu> DVDLibraryResource::dvdMenuForIdentifier(const QString &identifier) const
{
    // The search runs to the end of the list, so the last of several menus with the same
    // identifier wins.
    std::shared_ptr<DVDMenu> found;
    for (const auto &menu : menus())
        if (menu && menu->identifier() == identifier)
            found = menu;
    return found;
}

std::shared_ptr<DVDMenu> DVDLibraryResource::defaultMenu() const
{
    // Works on one list taken at the start, so the test for empty and the index below agree even
    // if the catalogue's menus are replaced meanwhile.
    const Menus all = menus();
    if (all.isEmpty())
        return {};
    // The remainder keeps the index within the list: with 7 menus, a random 23 picks index 2. An
    // empty list would divide by zero, hence the return above.
    return all[qsizetype(random() % all.size())];
}

// --- exporting ---

bool DVDLibraryResource::createDir(const QString &path)
{
    // Removes what an earlier export left, so that files of resources no longer in the catalogue
    // do not mix with the new ones.
    FileManagerExtention::removeItemAtPath(path);
    return QDir().mkpath(path);
}

QByteArray DVDLibraryResource::pngData(const QImage &image)
{
    // Empty bytes are the sign of failure, for a null picture as for one that could not be
    // encoded; saveImage relies on this and then writes no file.
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

bool DVDLibraryResource::saveImage(const QImage &image, const QString &destination)
{
    const QByteArray png = pngData(image);
    return !png.isEmpty() && writeAtomically(png, destination);
}

bool DVDLibraryResource::saveImagePath(
    const QString &relativePath, const QString &destination) const
{
    // The picture is decoded and encoded again rather than copied, so the destination holds a PNG
    // whatever the format of the source.
    return saveImage(imageWithName(relativePath), destination);
}

Platform::ValueMap DVDLibraryResource::templateMenuToDict(
    const std::shared_ptr<DVDMenu> &menu) const
{
    // Uses the keys that menuFromDict reads, so a key renamed in one of the two methods must be
    // renamed in the other.
    Platform::ValueMap dict;
    if (!menu)
        return dict;
    dict[QStringLiteral("menuSize")] = menu->menuSizeObject();
    dict[QStringLiteral("backgroundImageRect")] = menu->backgroundImageRectObject();
    // The key is left out, not written empty, when the menu has no background or the background
    // has no name.
    if (const auto background = menu->backgroundResource();
        background && !background->name().isEmpty())
        dict[QStringLiteral("bgName")] = background->name();
    Platform::ValueList items;
    for (const auto &object : menu->items()) {
        // Only DVDMenuItem objects can be described this way; any other element of the page is
        // left out of the list.
        auto item = std::dynamic_pointer_cast<DVDMenuItem>(object);
        if (!item)
            continue;
        Platform::ValueMap info;
        info[QStringLiteral("frame")] = item->frameObject();
        info[QStringLiteral("rotation")] = item->rotation();
        info[QStringLiteral("level")] = item->level();
        if (const auto frame = item->frameResource())
            info[QStringLiteral("frameName")] = frame->name();
        if (const auto button = item->buttonResource())
            info[QStringLiteral("buttonName")] = button->name();
        const Platform::Value text = menuTextItemInfo(item);
        if (!text.isNull())
            info[QStringLiteral("textInfo")] = text;
        items.push_back(Platform::Value(std::move(info)));
    }
    dict[QStringLiteral("items")] = Platform::Value(std::move(items));
    return dict;
}

QString DVDLibraryResource::saveMenuResourceTemplate() const
{
    // From here on the export carries on past failures: each part that cannot be written is logged
    // and the folder is still returned. An empty result means that there was no private temporary
    // folder to write to.
    const QString root = FileManagerExtention::tempFileDirectory(kPluginName);
    if (root.isEmpty() || !FileManagerExtention::makeTempAreaPrivate())
        return {};
    const QDir plugin(root);
    // Gives an empty path when the folder cannot be made. target passes that on as an empty file
    // path, so each resource meant for the folder is then noted as not written.
    const auto folder = [&](const char *name) {
        const QString path = plugin.filePath(QLatin1String(name));
        return createDir(path) ? path : QString();
    };
    const auto target = [](const QString &dir, const QString &name, const QString &suffix) {
        // The name is checked together with its suffix, as the complete file name that would be
        // created.
        return dir.isEmpty() || !isPlainFileName(name + suffix) ? QString()
                                                                : QDir(dir).filePath(name + suffix);
    };
    bool complete = true;
    const auto note = [&](bool written, const QString &what) {
        if (!written) {
            qCWarning(lcTessaline) << "template export: not written:" << what;
            complete = false;
        }
    };

    const QString buttonDir = folder("buttons");
    for (const auto &button : buttons()) {
        const QString to = target(buttonDir, button->name(), QStringLiteral(".png"));
        // The path is tested first, so no picture is read for a button that has nowhere to go.
        note(!to.isEmpty() && saveImage(button->image(), to), button->name());
    }
    const QString frameDir = folder("frames");
    for (const auto &frame : frames()) {
        // These endings are the ones loadMenuResourceTemplate takes apart again: "Round" is
        // written as "Round-frame.png" and "Round-mask.png".
        const QString to = target(frameDir, frame->name(), QStringLiteral("-frame.png"));
        const QString toMask = target(frameDir, frame->name(), QStringLiteral("-mask.png"));
        note(!to.isEmpty() && saveImage(frame->frameImage(), to), frame->name());
        // Noted apart from the frame picture, so a mask that fails does not keep the frame from
        // being written, or the other way round.
        note(!toMask.isEmpty() && saveImage(frame->maskImage(), toMask), frame->name());
    }
    const QString backgroundDir = folder("backgrounds");
    for (const auto &background : backgrounds()) {
        const QString to = target(backgroundDir, background->name(), QStringLiteral(".png"));
        note(!to.isEmpty() && saveImage(background->backgroundImage(), to), background->name());
    }
    const QString menuDir = folder("menus");
    for (const auto &menu : menus()) {
        // The list is named by the menu's identifier, the form from which menuFromDict cuts two
        // characters to get the name back.
        const QString to = target(menuDir, menu->identifier(), QStringLiteral(".plist"));
        note(!to.isEmpty() && writePropertyList(templateMenuToDict(menu), to), menu->identifier());
    }
    // No file browser to show it in: the caller gets the folder.
    qCInfo(lcTessaline) << "menu templates exported to" << root
                        << (complete ? "" : "(some parts missing)");
    return root;
}

Platform::Value DVDLibraryResource::menuTextItemInfo(const std::shared_ptr<DVDMenuItem> &item) const
{
    Q_UNUSED(item)
    return {};
}

void DVDLibraryResource::loadMenuTextItem(
    const std::shared_ptr<DVDMenuItem> &item, const Platform::Value &info) const
{
    Q_UNUSED(item)
    Q_UNUSED(info)
}

double DVDLibraryResource::scalePoint(float a, float b) const
{
    Q_UNUSED(a)
    Q_UNUSED(b)
    return 0;
}

// --- property lists ---

Platform::ValueMap DVDLibraryResource::readPropertyList(const QString &path)
{
    QString error;
    const Platform::Value list = Platform::KeyedUnarchiver::propertyListValueOfFile(
        path, Platform::PropertyListCheck::menuTemplate, &error);
    // With no error text, the file was read but its top level is something else, such as an array.
    if (list.type() != Platform::Value::Type::Map)
        qCWarning(lcTessaline) << "menu template" << path << "not read:"
                               << (error.isEmpty() ? QStringLiteral("not a dictionary") : error);
    return list.toMap();
}

bool DVDLibraryResource::writePropertyList(const Platform::ValueMap &dict, const QString &path)
{
    plist_t root = nodeFromValue(Platform::Value(dict));
    if (!root)
        return false;
    char *xml = nullptr;
    uint32_t length = 0;
    // The text is a buffer of its own, so the tree can be freed straight after, whether or not the
    // conversion gave a result.
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    if (!xml)
        return false;
    // Makes a copy, which is what allows libplist's buffer to be released before the bytes are
    // written. That buffer must go back through libplist's own function.
    const QByteArray bytes(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return writeAtomically(bytes, path);
}
