/*
 * Rebuilds the menu pages from the content list in two passes, then settles the navigation
 * buttons. The first pass makes whatever items and pages the clips, titles and list pages still
 * lack and drops those no longer called for; the second refills each page's item array from these
 * links. Objects are found again through the list object that holds them, so a rebuild keeps their
 * identity. The page array is replaced only after both passes, and the button step must follow it.
 */
#include "AppExtention/Convert/DVDMenuStructure.h"

#include "AppExtention/Convert/DVDCapacity.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/DataResource.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/MediaSectionItem.h"

#include <base/ViewExtention.h>
#include <core/LMFFTypes.h>

#include <algorithm>

namespace {

// Static texts have no list object to be found through, so they are carried over from the page's
// old array, in their old order. Items of other types are left out unless the rebuild or the
// button step adds them.
void appendStaticTexts(DVDPage::ItemList &items, const DVDPage &page)
{
    for (const auto &item : page.itemArray())
        if (item->type() == DVDPageItem::StaticText)
            items.push_back(item);
}

void addButton(DVDPage::ItemList &items, const std::shared_ptr<DVDPageItem> &button)
{
    // Items are compared by pointer. A button already in the list keeps its place, so repeated
    // calls neither duplicate nor move it.
    if (button && std::find(items.begin(), items.end(), button) == items.end())
        items.push_back(button);
}

void removeButton(DVDPage::ItemList &items, const std::shared_ptr<DVDPageItem> &button)
{
    if (button)
        std::erase(items, button);
}

} // namespace

void DVDMenuStructure::flushDVDResourceBeforeEdit(const DataResource &data, DVDResource &dvd)
{
    const auto listPages = data.dvdPageArray();
    for (const auto &listPage : listPages) {
        const auto titles = listPage->titleDataArray();
        for (const auto &title : titles) {
            for (const auto &clip : title->mediaDataArray())
                flushMenuItemWithMediaData(clip, *title);
            flushMenuItemWithDVDTitleData(title, dvd);
        }
        // New sub pages and top pages take their length from dvd's page array, which still holds
        // the previous pages during this whole loop. On a first build it is empty and they get 15
        // s.
        flushMenuPageWithDvdPageData(listPage, dvd);
        // This waits until the top page surely exists. It runs for kept sub pages too, so a title
        // moved to another list page gets that page as its super page.
        for (const auto &title : titles)
            if (const auto item = title->menuItem(); item && item->subPage())
                item->subPage()->setSuperPage(listPage->menuPage());
    }

    // Each top page is followed directly by the sub pages of its titles. With title A of one clip
    // and title B of three, the array is top, sub page of B; the top page holds the items of A and
    // B, then its texts, and the sub page three clip items, then its texts.
    DVDResource::PageList pages;
    for (const auto &listPage : listPages) {
        const auto top = listPage->menuPage();
        pages.push_back(top);
        DVDPage::ItemList topItems;
        for (const auto &title : listPage->titleDataArray()) {
            const auto item = title->menuItem();
            if (!item)
                continue;
            if (const auto sub = item->subPage()) {
                pages.push_back(sub);
                DVDPage::ItemList subItems;
                for (const auto &clip : title->mediaDataArray())
                    if (clip->isTitle() && clip->menuItem())
                        subItems.push_back(clip->menuItem());
                appendStaticTexts(subItems, *sub);
                sub->setItemArray(std::move(subItems));
            }
            topItems.push_back(item);
        }
        appendStaticTexts(topItems, *top);
        top->setItemArray(std::move(topItems));
    }
    // The pages are handed over first because the button step gets its pages from dvd.
    dvd.setPageArray(std::move(pages));
    updatePreNextButtonForDVDPageArray(dvd);
}

void DVDMenuStructure::flushMenuItemWithMediaData(
    const std::shared_ptr<MediaData> &clip, const DVDTitleData &title)
{
    // Falling below two clips drops the item together with whatever was edited on it; a second
    // clip added later leads to a fresh one. clip must not be null.
    if (title.mediaDataArray().size() < 2) {
        clip->setIsTitle(false);
        clip->setMenuItem(nullptr);
        return;
    }
    clip->setIsTitle(true);
    if (clip->menuItem())
        return;
    auto item = std::make_shared<DVDPageItem>();
    item->setMedia(clip);
    if (const auto section = clip->sectionItem()) {
        // Added in floating point and truncated toward zero, as the thumbnail time is kept.
        auto time = int64_t(double(section->startTimeInMedia()) + lm_default_time_base() * 5.5);
        // The start is applied last, so it wins if the end lies before it. A section from 10 s to
        // 100 s gives 15.5 s, one from 10 s to 12 s gives 12 s.
        time = std::min(time, section->endTimeInMedia());
        time = std::max(time, section->startTimeInMedia());
        item->setTitleVideoImageTime(time);
    }
    clip->setMenuItem(std::move(item));
}

void DVDMenuStructure::flushMenuItemWithDVDTitleData(
    const std::shared_ptr<DVDTitleData> &title, const DVDResource &dvd)
{
    auto item = title->menuItem();
    if (!item) {
        item = std::make_shared<DVDPageItem>();
        item->setMedia(title);
        title->setMenuItem(item);
    }
    // The title keeps its own item in either case, and only the sub page depends on the clip
    // count. Dropping the link here also keeps the page out of the rebuilt page array.
    if (title->mediaDataArray().size() < 2) {
        item->setHasSubPage(false);
        item->setSubPage(nullptr);
        return;
    }
    item->setHasSubPage(true);
    if (item->subPage())
        return;
    auto sub = getANewDVDPage(dvd);
    sub->setMedia(title);
    sub->setIsSubPage(true);
    item->setSubPage(std::move(sub));
}

void DVDMenuStructure::flushMenuPageWithDvdPageData(
    const std::shared_ptr<DVDPageData> &listPage, const DVDResource &dvd)
{
    if (listPage->menuPage())
        return;
    auto page = getANewDVDPage(dvd);
    page->setMedia(listPage);
    page->setIsSubPage(false);
    listPage->setMenuPage(std::move(page));
}

std::shared_ptr<DVDPage> DVDMenuStructure::getANewDVDPage(const DVDResource &dvd)
{
    auto page = std::make_shared<DVDPage>();
    // With music lengths the 15 s only holds until DVDCapacity::b_updateDvdMenuDuration gives the
    // page the length of its music.
    page->setMenuDuration(dvd.useBackMusicLengthAsPageDuration()
            ? 15.0
            : DVDCapacity::getCurrentDVDMenuDuration(dvd));
    return page;
}

void DVDMenuStructure::updatePreNextButtonForDVDPageArray(const DVDResource &dvd)
{
    const auto subs = dvd.subMenuArray();
    for (const auto &page : subs) {
        auto items = page->itemArray();
        removeButton(items, page->nextButtonItem());
        addButton(items, page->preButtonItem());
        page->setItemArray(std::move(items));
    }
    const auto tops = dvd.noSubMenuArray();
    for (const auto &page : tops) {
        // The neighbours are looked up among top pages alone, so sub pages in between do not
        // count. Of three top pages the first shows next, the second both and the last previous; a
        // single one shows neither.
        const bool before = bool(ViewExtention::previousObject(tops, page));
        const bool after = bool(ViewExtention::nextObject(tops, page));
        auto items = page->itemArray();
        // The order of the steps decides where each button lands among those appended.
        if (before) {
            addButton(items, page->preButtonItem());
            if (after)
                addButton(items, page->nextButtonItem());
            else
                removeButton(items, page->nextButtonItem());
        } else if (after) {
            addButton(items, page->nextButtonItem());
            removeButton(items, page->preButtonItem());
        } else {
            removeButton(items, page->nextButtonItem());
            removeButton(items, page->preButtonItem());
        }
        page->setItemArray(std::move(items));
    }
    // Play comes last so that, after a full rebuild, it follows the previous and next buttons.
    // When the step runs by itself, a play button already present stays where it is and newly
    // added ones land behind it.
    for (const auto *group : { &subs, &tops }) {
        for (const auto &page : *group) {
            auto items = page->itemArray();
            if (dvd.showPlayButton())
                addButton(items, page->playButtonItem());
            else
                removeButton(items, page->playButtonItem());
            page->setItemArray(std::move(items));
        }
    }
}
