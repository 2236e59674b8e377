/*
 * Turns a project's menu pages into a DVDLibrary: settings first, then the pages as menus, then
 * titles and chapters from the pages' items, and last the play buttons. The play buttons have to
 * wait because their targets are looked up among the chapters already added to the disc. A chapter
 * keeps the menu item that leads to it, and this link is what ties a button to its video. The
 * build and the list of clips with nothing to play rest on the same helpers, so both judge a clip
 * alike.
 */
#include "production/DVDDiscDescription.h"

#include "AppExtention/Convert/DVDCapacity.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/DataResource.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/MediaSectionItem.h"
#include "AppExtention/Convert/SectionDataResource.h"
#include "production/DVDChapterVideo.h"
#include "production/DVDTitleVideo.h"
#include "slideshow/RenderItem.h"

#include <base/ViewExtention.h>
#include <disc/DVDLibrary.h>

#include <algorithm>

namespace {

using ChapterList = DVDTitleVideo::ChapterList;

std::shared_ptr<DVDPage> asPage(const Platform::ObjectPtr &object)
{
    return std::dynamic_pointer_cast<DVDPage>(object);
}

// Static items and the three navigation buttons lead to no clip of their own; letting one through
// would have the build look for a title behind it.
bool isPlayable(const DVDPageItem &item)
{
    return !item.isStaticItem() && item.type() != DVDPageItem::PlayButton
        && item.type() != DVDPageItem::PreviousButton && item.type() != DVDPageItem::NextButton;
}

// The clip an item plays: a title item's only clip (a title of two or more clips opens a sub
// page instead), or a sub page's clip item's own; null for a title without clips.
std::shared_ptr<MediaData> clipOfItem(const DVDPageItem &item)
{
    const auto media = item.media();
    if (const auto title = std::dynamic_pointer_cast<DVDTitleData>(media)) {
        const auto clips = title->mediaDataArray();
        // back() is the only clip here, since the build passes over an item with a sub page before
        // it asks for a clip.
        return clips.empty() ? nullptr : clips.back();
    }
    return std::dynamic_pointer_cast<MediaData>(media);
}

// The chapter sources of a clip: its chapters when it was merged from some, else itself.
MediaData::MediaList chapterSources(const std::shared_ptr<MediaData> &clip)
{
    MediaData::MediaList sources = clip->subMediaArray();
    if (sources.empty())
        sources.push_back(clip);
    return sources;
}

// A slideshow whose photos were all taken out: its movie has no picture to encode.
bool isEmptySlideshow(const MediaData &source)
{
    if (!source.isImageData())
        return false;
    const auto section = source.sectionItem();
    const auto resource = section ? section->superResource() : nullptr;
    const auto slideshow = resource ? resource->imageSource() : nullptr;
    // A gap anywhere between the section and its slideshow ends as null and counts as empty, so an
    // image clip without a reachable slideshow is left out too.
    return !slideshow || slideshow->mtAryPhotoItems().empty();
}

MediaData::MovieList playableMovies(const MediaData &source)
{
    // Answered before the segments are asked for, so whatever movies an empty slideshow has are
    // not taken as playable.
    if (isEmptySlideshow(source))
        return {};
    auto movies = source.segmentMovies();
    // With the null entries gone, an empty list means exactly that nothing can play, which is what
    // the callers test.
    std::erase(movies, nullptr);
    return movies;
}

// A chapter per chapter source of the clip, each led to by item; sources with nothing to
// play are left out.
void appendChapters(
    ChapterList &chapters, const std::shared_ptr<MediaData> &clip, const Platform::ObjectPtr &item)
{
    // A clip merged from three sources, one of them with nothing to play, gives two chapters, both
    // with item as their only title for now.
    for (const auto &source : chapterSources(clip)) {
        auto movies = playableMovies(*source);
        if (movies.empty())
            continue;
        auto chapter = std::make_shared<DVDChapterVideo>();
        chapter->setMovies(std::move(movies));
        chapter->setTitles({ item });
        chapters.push_back(std::move(chapter));
    }
}

} // namespace

std::shared_ptr<DVDLibrary> DVDDiscDescription::getDVDObj(const DVDResource &dvd)
{
    auto disc = std::make_shared<DVDLibrary>();
    disc->setAutoMenus(false);
    disc->setNoMenu(dvd.useNoMenu());
    disc->setAspectType(DVDAspectType(dvd.aspectType()));
    disc->setDvdBitrate(dvd.dvdBitrate());
    disc->setPlayFirstTitle(dvd.autoPlayFirstTitle());
    disc->setMenuLoop(true);
    disc->setFormat(DVDVideoFormat(dvd.dvdFormat()));
    // Looping takes two forms: together with sequence play it sets loopVideo, alone it sets
    // loopSingleVideo. The combined case must be tested first, or the second branch would catch it
    // and lose the sequence setting.
    if (dvd.loopVideo() && dvd.playTitleSequence()) {
        disc->setPlayTitleSequence(true);
        disc->setLoopVideo(true);
    } else if (dvd.loopVideo()) {
        disc->setLoopSingleVideo(true);
    } else if (dvd.playTitleSequence()) {
        disc->setPlayTitleSequence(true);
    }

    const auto pages = dvd.pageArrayForPreview();
    QList<Platform::ObjectPtr> menus;
    for (const auto &page : pages)
        menus.append(page);
    disc->setMenus(menus);

    DVDCapacity::b_updateDvdMenuDuration(dvd);

    // Top-level pages alone, in page order, so that sub pages do not get between neighbours: with
    // pages A, a sub page of A, and B, the next button of A leads to B.
    DVDResource::PageList tops;
    for (const auto &page : pages)
        if (!page->superPage())
            tops.push_back(page);

    // Without menus every chapter of the disc goes into one title.
    ChapterList allChapters;
    for (const auto &page : pages) {
        page->setDvd(disc);
        // A sub page's previous button goes back up to the page that opened it, not to a
        // neighbour; its next button is not wired here.
        if (const auto super = page->superPage()) {
            if (const auto previous = page->preButtonItem())
                previous->setJumpMenu(super);
        } else {
            if (const auto previous = page->preButtonItem())
                previous->setJumpMenu(ViewExtention::previousObject(tops, page));
            if (const auto next = page->nextButtonItem())
                next->setJumpMenu(ViewExtention::nextObject(tops, page));
        }
        for (const auto &item : page->itemArray()) {
            if (!isPlayable(*item))
                continue;
            // An item that opens a sub page gives no title itself; the sub page's clips become
            // titles through that page's own items when the loop reaches it.
            if (item->hasSubPage()) {
                if (const auto sub = item->subPage())
                    sub->setParent(item);
                continue;
            }
            const auto clip = clipOfItem(*item);
            if (!clip)
                continue; // an empty title: dvdauthor refuses a title without chapters
            if (disc->noMenu()) {
                appendChapters(allChapters, clip, item);
                continue;
            }
            ChapterList chapters;
            appendChapters(chapters, clip, item);
            // A clip can exist while all its sources have nothing to play; the title would then
            // have no chapters, just like an empty one.
            if (chapters.empty())
                continue;
            auto title = std::make_shared<DVDTitleVideo>();
            title->setChapters(std::move(chapters));
            disc->addTitle(title);
        }
    }
    // The single title is added after all pages are through, and not at all when no page gave a
    // chapter.
    if (disc->noMenu() && !allChapters.empty()) {
        auto title = std::make_shared<DVDTitleVideo>();
        title->setChapters(std::move(allChapters));
        disc->addTitle(title);
    }

    updateDVDMenuPlayBtn(*disc);
    return disc;
}

QStringList DVDDiscDescription::clipsWithNothingToPlay(const DataResource &content)
{
    QStringList clips;
    for (const auto &page : content.dvdPageArray()) {
        for (const auto &title : page->titleDataArray()) {
            for (const auto &clip : title->mediaDataArray()) {
                for (const auto &source : chapterSources(clip)) {
                    // Tested before the general case, because playableMovies is empty for such a
                    // slideshow as well and the message would lose its reason.
                    if (isEmptySlideshow(*source))
                        clips << QStringLiteral("“%1” of %2, a slideshow without photos")
                                     .arg(source->name(), title->name());
                    else if (playableMovies(*source).empty())
                        clips << QStringLiteral("“%1” of %2").arg(source->name(), title->name());
                }
            }
        }
    }
    return clips;
}

Platform::ObjectPtr DVDDiscDescription::findMenuPlayJumpForMenu(
    const std::shared_ptr<DVDPage> &page, const DVDLibrary &disc)
{
    std::shared_ptr<DVDPage> firstSubPage;
    for (const auto &item : page->itemArray()) {
        // The sub page is only remembered, as a chapter of a later item still wins: if item 1
        // opens a sub page and item 2 plays a clip, the result is item 2's first chapter.
        if (!firstSubPage && item->hasSubPage() && item->subPage())
            firstSubPage = item->subPage();
        const auto chapters = disc.getChaptersForItem(item);
        if (!chapters.isEmpty())
            return chapters.first();
    }
    return firstSubPage;
}

void DVDDiscDescription::updateDVDMenuPlayBtn(const DVDLibrary &disc)
{
    for (const auto &menu : disc.menus()) {
        const auto page = asPage(menu);
        if (!page)
            continue;
        const auto play = page->playButtonItem();
        if (!play)
            continue;
        const auto items = page->itemArray();
        Platform::ObjectPtr target;
        // A play button that is invalid or not among the page's items gets no target, and so ends
        // up pointing at its own page below.
        if (play->isValid() && std::find(items.begin(), items.end(), play) != items.end())
            target = findMenuPlayJumpForMenu(page, disc);
        // The chapter's titles go from { item } to { play, item }: the item keeps its link and the
        // button gains one. The jump menu is cleared so that a page set by an earlier build does
        // not remain as a second target.
        if (const auto chapter = std::dynamic_pointer_cast<DVDChapterVideo>(target)) {
            QList<Platform::ObjectPtr> titles = chapter->titles();
            titles.prepend(play);
            chapter->setTitles(std::move(titles));
            play->setJumpMenu(nullptr);
        } else if (const auto targetPage = asPage(target)) {
            play->setJumpMenu(targetPage);
        } else {
            play->setJumpMenu(page);
        }
    }
}
