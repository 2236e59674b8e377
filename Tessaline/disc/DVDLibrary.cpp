/*
 * Holds a disc's menus and titles and derives the links between them. Pages, elements, titles and
 * chapters sit in lists of general objects, are reached through the casts at the end and are
 * matched by identity. The menu tree is not stored as such: a page names its parent element, and
 * submenusForMenuItem searches menus() for the pages that name a given one. updateDVDMenu ties it
 * together in a fixed order: titles are spread over the pages, title sizes are set, then the jumps
 * between pages are wired.
 */
#include "disc/DVDLibrary.h"

#include "disc/DVDChapterVideoSource.h"
#include "disc/DVDMenuElement.h"
#include "disc/DVDMenuPage.h"
#include "disc/DVDTitleResource.h"
#include "disc/DVDTitleVideoSource.h"
#include "disc/DVDVideoVariant.h"
#include "disc/TessalineLog.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>

#include <algorithm>
#include <climits>
#include <cmath>

// The registration is a side effect of initialising this variable, so no other code has to call
// it.
static const bool registered = Platform::ClassRegistry::add<DVDLibrary>(
    QStringLiteral("DVDLibrary"), QStringLiteral("NSObject"));

namespace {

bool containsIdentity(const QList<Platform::ObjectPtr> &list, const Platform::Object *object)
{
    return std::any_of(list.cbegin(), list.cend(),
        [object](const Platform::ObjectPtr &o) { return o.get() == object; });
}

qsizetype indexOfIdentity(const QList<Platform::ObjectPtr> &list, const Platform::Object *object)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].get() == object)
            return i;
    return -1;
}

} // namespace

DVDLibrary::DVDLibrary() = default;

DVDLibrary::~DVDLibrary() = default;

// --- properties ---

Platform::ValueMap DVDLibrary::customDataStorage() const
{
    return m_customDataStorage.get();
}

void DVDLibrary::setCustomDataStorage(const Platform::ValueMap &storage)
{
    m_customDataStorage.set(storage);
}

Platform::ObjectPtr DVDLibrary::currentMenu() const
{
    return m_currentMenu.get();
}

void DVDLibrary::setCurrentMenu(const Platform::ObjectPtr &page)
{
    m_currentMenu.set(page);
}

QList<Platform::ObjectPtr> DVDLibrary::menus() const
{
    return m_menus.get();
}

void DVDLibrary::setMenus(const QList<Platform::ObjectPtr> &menus)
{
    m_menus.set(menus);
}

QList<Platform::ObjectPtr> DVDLibrary::titles() const
{
    return m_titles.get();
}

void DVDLibrary::setTitles(const QList<Platform::ObjectPtr> &titles)
{
    m_titles.set(titles);
}

void DVDLibrary::addTitle(const Platform::ObjectPtr &title)
{
    m_titles.modify([&](QList<Platform::ObjectPtr> &titles) { titles.append(title); });
}

// --- archiving ---

const Platform::KeyValueTable &DVDLibrary::keyValueTable() const
{
    using L = DVDLibrary;
    // Built on the first call and shared by all libraries afterwards; it holds accessors, not the
    // values of an instance.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&Platform::Object::keyValueTable())
              .property<L>(QStringLiteral("currentMenu"), &L::currentMenu, &L::setCurrentMenu)
              .property<L>(QStringLiteral("menus"), &L::menus, &L::setMenus)
              .property<L>(QStringLiteral("titles"), &L::titles, &L::setTitles)
              .property<L>(QStringLiteral("noMenu"), &L::noMenu, &L::setNoMenu)
              .property<L>(QStringLiteral("aspectType"), &L::aspectType, &L::setAspectType)
              .property<L>(QStringLiteral("format"), &L::format, &L::setFormat)
              .property<L>(QStringLiteral("dvdBitrate"), &L::dvdBitrate, &L::setDvdBitrate)
              .property<L>(
                  QStringLiteral("playFirstTitle"), &L::playFirstTitle, &L::setPlayFirstTitle)
              .property<L>(QStringLiteral("playTitleSequence"), &L::playTitleSequence,
                  &L::setPlayTitleSequence)
              .property<L>(QStringLiteral("menuLoop"), &L::menuLoop, &L::setMenuLoop)
              .property<L>(QStringLiteral("loopVideo"), &L::loopVideo, &L::setLoopVideo)
              .property<L>(QStringLiteral("customDataStorage"), &L::customDataStorage,
                  &L::setCustomDataStorage)
              .property<L>(
                  QStringLiteral("autoPlayVideos"), &L::autoPlayVideos, &L::setAutoPlayVideos)
              .property<L>(QStringLiteral("loopAutoPlayVideos"), &L::loopAutoPlayVideos,
                  &L::setLoopAutoPlayVideos)
              .property<L>(QStringLiteral("menuAutoJumpVideo"), &L::menuAutoJumpVideo,
                  &L::setMenuAutoJumpVideo)
              .property<L>(
                  QStringLiteral("loopSingleVideo"), &L::loopSingleVideo, &L::setLoopSingleVideo)
              .property<L>(
                  QStringLiteral("use_more_titles"), &L::use_more_titles, &L::setUse_more_titles)
              .property<L>(QStringLiteral("autoMenus"), &L::autoMenus, &L::setAutoMenus);
    return table;
}

// autoMenus has an entry in keyValueTable but not in this list.
QStringList DVDLibrary::allCoderKeys() const
{
    static const QStringList keys = {
        QStringLiteral("currentMenu"),
        QStringLiteral("menus"),
        QStringLiteral("titles"),
        QStringLiteral("noMenu"),
        QStringLiteral("aspectType"),
        QStringLiteral("format"),
        QStringLiteral("dvdBitrate"),
        QStringLiteral("playFirstTitle"),
        QStringLiteral("playTitleSequence"),
        QStringLiteral("menuLoop"),
        QStringLiteral("loopVideo"),
        QStringLiteral("customDataStorage"),
        QStringLiteral("autoPlayVideos"),
        QStringLiteral("loopAutoPlayVideos"),
        QStringLiteral("menuAutoJumpVideo"),
        QStringLiteral("loopSingleVideo"),
        QStringLiteral("use_more_titles"),
    };
    return keys;
}

// --- sizes and times ---

QSizeF DVDLibrary::menuSizeForAspectType(DVDAspectType aspect)
{
    // Any aspect other than 4:3 gets the wide size; 480 * 16 / 9 is 853.3, taken up to 854.
    return aspect == DVDAspectType4x3 ? QSizeF(640, 480) : QSizeF(854, 480);
}

// Tries the known types first, then asks the object for its aspectType by key. A null menu counts
// as 4:3.
QSizeF DVDLibrary::menuSizeForMenu(const Platform::ObjectPtr &menu)
{
    if (!menu)
        return menuSizeForAspectType(DVDAspectType4x3);
    if (auto *page = asMenuPage(menu))
        return menuSizeForAspectType(page->aspectType());
    if (auto *library = dynamic_cast<DVDLibrary *>(menu.get()))
        return menuSizeForAspectType(library->aspectType());
    return menuSizeForAspectType(
        DVDAspectType(menu->valueForKey(QStringLiteral("aspectType")).toInt64()));
}

const DVDVideoVariant &DVDLibrary::videoVariant() const
{
    return DVDVideoVariant::forFormat(m_format);
}

QSizeF DVDLibrary::dvdVideoSize() const
{
    return QSizeF(videoVariant().frameSize);
}

QSizeF DVDLibrary::dvdVideoTimebase() const
{
    const DVDVideoVariant &variant = videoVariant();
    // A fraction carried in a size: the width is the numerator, the height the denominator.
    return QSizeF(variant.frameNumerator, variant.frameDenominator);
}

int DVDLibrary::cellTimeMilliseconds(double seconds)
{
    // Negative or NaN durations count as 0.
    const double ms = std::trunc(seconds * 1000.0);
    // The cap has to come before the cast, because converting a double that does not fit an int is
    // undefined. NaN fails both comparisons and ends as 0.
    if (ms >= double(INT_MAX))
        return INT_MAX;
    return ms > 0 ? int(ms) : 0;
}

QString DVDLibrary::dvdCellTimeString(double seconds)
{
    // 3725.75 seconds is 3725750 ms and prints as 01:02:05.75. The last field is hundredths of a
    // second, not frames, and is cut rather than rounded.
    const int m = cellTimeMilliseconds(seconds);
    return QString::asprintf(
        "%02d:%02d:%02d.%02d", m / 3600000, (m / 60000) % 60, (m / 1000) % 60, (m % 1000) / 10);
}

// --- menu graph ---

Platform::ObjectPtr DVDLibrary::getFirstMenu() const
{
    const auto list = menus();
    return list.isEmpty() ? Platform::ObjectPtr() : list.first();
}

qsizetype DVDLibrary::indexOfMenu(const Platform::ObjectPtr &page) const
{
    // A null page would otherwise match a null entry in the list.
    if (!page)
        return -1;
    return indexOfIdentity(menus(), page.get());
}

QList<Platform::ObjectPtr> DVDLibrary::submenusForMenuItem(const Platform::ObjectPtr &element) const
{
    QList<Platform::ObjectPtr> out;
    for (const auto &menu : menus()) {
        auto *page = asMenuPage(menu);
        // A null element matches the pages without a parent, the top-level ones, and
        // updateDVDMenuJump starts from exactly that. Callers that want the submenus of a real
        // item must skip null items first.
        if (page && page->parent().get() == element.get())
            out.append(menu);
    }
    return out;
}

// The page itself is marked as visited from the start, so it stays out of the result even when the
// parent links form a loop. Direct submenus come first, then the descendants of each in turn: with
// A and B under the page and A1 under A, the result is A, B, A1.
QList<Platform::ObjectPtr> DVDLibrary::submenusForMenu(const Platform::ObjectPtr &page) const
{
    QList<Platform::ObjectPtr> out;
    Visited visited { page.get() };
    collectSubmenus(page, visited, out);
    return out;
}

void DVDLibrary::collectSubmenus(
    const Platform::ObjectPtr &page, Visited &visited, QList<Platform::ObjectPtr> &out) const
{
    // page may refer to an entry of out, which appending can move, so it is read here and not
    // again.
    auto *menu = asMenuPage(page);
    if (!menu)
        return;
    const qsizetype first = out.size();
    for (const auto &item : menu->items()) {
        // A null item would fetch the top-level pages as if they were submenus.
        if (!item)
            continue;
        for (const auto &sub : submenusForMenuItem(item)) {
            if (visited.contains(sub.get()))
                continue;
            visited.insert(sub.get());
            out.append(sub);
        }
    }
    // The entries from first up to this point are the direct submenus. The recursion appends its
    // finds behind them, and the call that added those descends into them itself.
    const qsizetype direct = out.size();
    for (qsizetype i = first; i < direct; ++i)
        collectSubmenus(out[i], visited, out);
}

Platform::ObjectPtr DVDLibrary::menuForItem(const Platform::ObjectPtr &element) const
{
    // A null element would otherwise match a null entry among a page's items.
    if (!element)
        return {};
    for (const auto &menu : menus()) {
        auto *page = asMenuPage(menu);
        if (page && containsIdentity(page->items(), element.get()))
            return menu;
    }
    return {};
}

void DVDLibrary::updateMenuElement(
    const Platform::ObjectPtr &element, const Platform::ObjectPtr &jump)
{
    // Null, or an object that is not a menu element, is ignored, so callers can pass a missing
    // parent or button unchecked. A null jump clears the link.
    if (auto *e = asMenuElement(element))
        e->setJump(jump);
}

void DVDLibrary::deleteDVDMenu(const Platform::ObjectPtr &page)
{
    if (!page)
        return;
    // Collected while menus() still lists the pages, since the search runs over that list. The
    // page is not part of its own submenus and is added separately.
    QList<Platform::ObjectPtr> victims = submenusForMenu(page);
    victims.append(page);
    for (const auto &victim : victims) {
        auto *menu = asMenuPage(victim);
        if (!menu)
            continue;
        // The element that led here loses its jump even if sibling pages share it;
        // updateDVDMenuJump can then point it at the first page left.
        updateMenuElement(menu->parent(), {});
        for (const auto &item : menu->items())
            updateMenuElement(item, {});
    }
    QList<Platform::ObjectPtr> kept;
    for (const auto &menu : menus())
        if (!containsIdentity(victims, menu.get()))
            kept.append(menu);
    setMenus(kept);
}

// --- titles and chapters ---

QList<Platform::ObjectPtr> DVDLibrary::getAllNormalTitles() const
{
    QList<Platform::ObjectPtr> out;
    for (const auto &title : titles()) {
        auto *video = asTitleVideo(title);
        // A title that is not a DVDTitleVideoSource cannot be marked as a warning and counts as
        // normal.
        if (!video || !video->isWarningVideo())
            out.append(title);
    }
    return out;
}

Platform::ObjectPtr DVDLibrary::getWarningTitle() const
{
    Platform::ObjectPtr warning;
    for (const auto &title : titles()) {
        auto *video = asTitleVideo(title);
        // There is no early exit, so of several warning titles the last one wins.
        if (video && video->isWarningVideo())
            warning = title;
    }
    return warning;
}

// The result follows the order of the titles and, within each, of its chapters. A chapter that
// lists the element twice is still added once for that place.
QList<Platform::ObjectPtr> DVDLibrary::getChaptersForItem(const Platform::ObjectPtr &element) const
{
    QList<Platform::ObjectPtr> out;
    if (!element)
        return out;
    for (const auto &title : titles()) {
        auto *video = asTitleVideo(title);
        if (!video)
            continue;
        for (const auto &chapter : video->chapters()) {
            auto *c = asChapterVideo(chapter);
            if (c && containsIdentity(c->titles(), element.get()))
                out.append(chapter);
        }
    }
    return out;
}

Platform::ObjectPtr DVDLibrary::getTitleForChapter(const Platform::ObjectPtr &chapter) const
{
    if (!chapter)
        return {};
    for (const auto &title : titles()) {
        auto *video = asTitleVideo(title);
        if (video && containsIdentity(video->chapters(), chapter.get()))
            return title;
    }
    return {};
}

// --- caller storage ---

void DVDLibrary::setObject(const Platform::Value &value, const QString &key)
{
    m_customDataStorage.modify([&](Platform::ValueMap &storage) {
        // Storing null removes the key, and objectForKey answers null for a key that is absent.
        if (value.isNull())
            storage.erase(key);
        else
            storage[key] = value;
    });
}

Platform::Value DVDLibrary::objectForKey(const QString &key) const
{
    return m_customDataStorage.read([&key](const Platform::ValueMap &storage) {
        const auto it = storage.find(key);
        return it == storage.end() ? Platform::Value() : it->second;
    });
}

// --- automatic menus ---

void DVDLibrary::updateDVDMenu()
{
    // Only the spreading depends on these two settings; sizes and jumps are refreshed either way.
    // The jumps come last because they follow from the page list that updateDVDMenus replaces.
    if (m_autoMenus && !m_noMenu)
        updateDVDMenus();
    updateDVDMenuTitleSize();
    updateDVDMenuJump(Platform::ObjectPtr());
}

// Fills the slots of the existing pages with titles in order and adds copies of the current menu
// when the pages run out. With 7 titles and 3 slots on each page, t goes 3, 6, 9: three pages, the
// last with two empty slots. Existing pages after the last one needed are not carried into the new
// list.
void DVDLibrary::updateDVDMenus()
{
    const QList<Platform::ObjectPtr> allTitles = titles();
    const QList<Platform::ObjectPtr> pages = menus();
    // Title slots are the menu elements that are neither static nor buttons.
    const auto titleSlots = [](DVDMenuPage *page) {
        QList<Platform::ObjectPtr> found;
        for (const auto &item : page->items()) {
            auto *e = asMenuElement(item);
            if (e && !e->isStaticItem() && !e->isButtonItem())
                found.append(item);
        }
        return found;
    };

    qsizetype t = 0;
    qsizetype m = 0;
    QList<Platform::ObjectPtr> result;
    // The test on m lets the first round run even without titles, so an empty disc still gets its
    // first page.
    while (!(m != 0 && t >= allTitles.size())) {
        Platform::ObjectPtr page;
        if (m < pages.size()) {
            page = pages[m];
        } else {
            // Each extra page is a copy of its own, because its slots get different titles.
            auto *templ = asMenuPage(currentMenu());
            page = templ ? templ->copyMenuPage() : Platform::ObjectPtr();
            // Without a page that takes titles the spreading would never end.
            if (!asMenuPage(page) || titleSlots(asMenuPage(page)).isEmpty()) {
                qCWarning(lcTessaline) << "automatic menus: no template page with title slots;"
                                       << allTitles.size() - t << "titles left without a menu";
                // The pages gathered so far are still stored after the loop.
                break;
            }
        }
        result.append(page);
        // Counted before the check below, so an entry that is not a page is kept and passed over
        // instead of being met again for ever.
        ++m;
        auto *menu = asMenuPage(page);
        if (!menu)
            continue;
        for (const auto &slot : titleSlots(menu)) {
            // Slots beyond the last title are cleared, or they would keep the jump of an earlier
            // run. t counts slots, so it can end above the number of titles.
            updateMenuElement(slot, t < allTitles.size() ? allTitles[t] : Platform::ObjectPtr());
            ++t;
        }
    }
    setMenus(result);
}

void DVDLibrary::updateDVDMenuTitleSize()
{
    // The size follows the library's menu aspect, not the frame size of its format that
    // dvdVideoSize gives.
    const QSizeF size = menuSizeForAspectType(m_aspectType);
    for (const auto &title : titles())
        if (auto *resource = asTitleResource(title))
            resource->setVideoSize(size);
}

void DVDLibrary::updateDVDMenuJump(const Platform::ObjectPtr &element)
{
    // One set serves the whole walk, so a page is wired at most once and parent links that form a
    // loop still come to an end.
    Visited visited;
    updateDVDMenuJump(element, visited);
}

// Pages with the same parent element form a chain. With P1, P2 and P3 under an element of page M,
// the element leads to P1; "pre" leads from P1 to M, from P2 to P1 and from P3 to P2; "next" leads
// from P1 to P2 and from P2 to P3, and is cleared on P3. A null element stands for the top level,
// where the first page's "pre" is cleared because menuForItem finds no page.
void DVDLibrary::updateDVDMenuJump(const Platform::ObjectPtr &element, Visited &visited)
{
    const QList<Platform::ObjectPtr> subs = submenusForMenuItem(element);
    if (subs.isEmpty())
        return;
    updateMenuElement(element, subs.first());
    for (qsizetype i = 0; i < subs.size(); ++i) {
        auto *page = asMenuPage(subs[i]);
        if (!page || visited.contains(subs[i].get()))
            continue;
        visited.insert(subs[i].get());
        const Platform::ObjectPtr previous = i > 0 ? subs[i - 1] : menuForItem(element);
        const Platform::ObjectPtr next = i + 1 < subs.size() ? subs[i + 1] : Platform::ObjectPtr();
        updateMenuElement(page->buttonForButtonType(QStringLiteral("next")), next);
        updateMenuElement(page->buttonForButtonType(QStringLiteral("pre")), previous);
        updateMenuElement(page->buttonForButtonType(QStringLiteral("play")), page->menuPlayJump());
        // Null items are skipped because they would look up the top-level pages again. The descent
        // comes after the buttons are wired, so an item with submenus of its own ends up leading
        // to the first of them.
        for (const auto &item : page->items())
            if (item)
                updateDVDMenuJump(item, visited);
    }
}

// --- interface casts ---

DVDMenuPage *DVDLibrary::asMenuPage(const Platform::ObjectPtr &o)
{
    // Null in gives null out, here and in the casts below. The plain pointer does not keep the
    // object alive, so the ObjectPtr has to outlast its use.
    return dynamic_cast<DVDMenuPage *>(o.get());
}

DVDMenuElement *DVDLibrary::asMenuElement(const Platform::ObjectPtr &o)
{
    return dynamic_cast<DVDMenuElement *>(o.get());
}

DVDTitleVideoSource *DVDLibrary::asTitleVideo(const Platform::ObjectPtr &o)
{
    return dynamic_cast<DVDTitleVideoSource *>(o.get());
}

DVDChapterVideoSource *DVDLibrary::asChapterVideo(const Platform::ObjectPtr &o)
{
    // The interface does not derive from Platform::Object; only the implementing class joins the
    // two, so the cast has to be resolved at run time.
    return dynamic_cast<DVDChapterVideoSource *>(o.get());
}

DVDTitleResource *DVDLibrary::asTitleResource(const Platform::ObjectPtr &o)
{
    return dynamic_cast<DVDTitleResource *>(o.get());
}
