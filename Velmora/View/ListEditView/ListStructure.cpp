/*
 * Edits the tree of a DVD project, in which pages hold titles, titles hold clips and a merged clip
 * holds chapters. Most edits read a list, change the copy and set it back on its owner, then keep
 * the parent links in step. The selection says what to remove or move, the placement says where it
 * goes, and m_placed records the first and last item that landed. Deleting also gives the clip's
 * range back to its source, while moving must not; m_isOnlyMove tells removeSelectedMedia which of
 * the two is meant.
 */
#include "View/ListEditView/ListStructure.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/DataResource.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/MediaSectionItem.h"
#include "AppExtention/Convert/SectionDataResource.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"

#include <timeline/PlayableMovie.h>

#include <algorithm>

namespace {

// Compares addresses, not contents, so a copy of a clip is never taken for the original. Gives -1
// when the item is not listed.
template <class T> qsizetype indexOf(const std::vector<std::shared_ptr<T>> &list, const T *item)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == item)
            return qsizetype(i);
    }
    return -1;
}

template <class T> bool contains(const std::vector<std::shared_ptr<T>> &list, const T *item)
{
    return indexOf(list, item) >= 0;
}

// Inserts the items as one block at index, clamped to the list.
template <class T>
void insertAt(std::vector<std::shared_ptr<T>> &list, qsizetype index,
    const std::vector<std::shared_ptr<T>> &items)
{
    index = std::clamp<qsizetype>(index, 0, qsizetype(list.size()));
    list.insert(list.begin() + index, items.begin(), items.end());
}

template <class T>
void swapWithNeighbour(std::vector<std::shared_ptr<T>> &list, const T *item, bool up)
{
    const qsizetype i = indexOf(list, item);
    const qsizetype j = up ? i - 1 : i + 1;
    // The item's own index needs its test: when it is missing, i is -1 and a move down gives j =
    // 0, which is a valid place.
    if (i < 0 || j < 0 || j >= qsizetype(list.size()))
        return;
    std::swap(list[size_t(i)], list[size_t(j)]);
}

template <class T>
bool hasNeighbour(const std::vector<std::shared_ptr<T>> &list, const T *item, bool up)
{
    const qsizetype i = indexOf(list, item);
    if (i < 0)
        return false;
    // In a list of three, the item at index 2 has a previous neighbour but no next one, since 3 <
    // 3 fails.
    return up ? i > 0 : i + 1 < qsizetype(list.size());
}

// The title that holds a title-level clip or the merged clip of a chapter.
std::shared_ptr<DVDTitleData> holdingTitle(const MediaData &media)
{
    // A chapter is reached through its merged clip, because the title lists the merged clip and
    // not the chapter.
    if (media.isSubMedia()) {
        const auto merged = media.superMediaData();
        return merged ? merged->superTitleData() : nullptr;
    }
    return media.superTitleData();
}

} // namespace

ListStructure::ListStructure() = default;

ListStructure::~ListStructure() = default;

std::shared_ptr<DataResource> ListStructure::content() const
{
    return ControllerFunction::appDelegate().dateResource();
}

// Returns a list of its own, so a caller can remove pages from the project while it walks through
// the result.
std::vector<std::shared_ptr<DVDPageData>> ListStructure::pageArray() const
{
    const auto root = content();
    return root ? root->dvdPageArray() : std::vector<std::shared_ptr<DVDPageData>>();
}

std::shared_ptr<DVDPageData> ListStructure::currentDVDPage() const
{
    const auto page = m_currentPage.lock();
    // A page that was removed may still be held elsewhere, for instance by the selection. The
    // check against the project's pages keeps such a page from being reported as current.
    return page && contains(pageArray(), page.get()) ? page : nullptr;
}

void ListStructure::addMenuPageToArray()
{
    const auto root = content();
    if (!root)
        return;
    auto page = std::make_shared<DVDPageData>();
    root->addDvdPageToArray(page);
    m_currentPage = page;
    setPlaced(page);
    // Comes last, when the new page is already in the project and current.
    if (const auto dvd = ControllerFunction::appDelegate().dvd())
        dvd->b_initMenuDrawerInDvd();
}

// Makes a title that is on no page yet; the caller sets its page and lists it there. Null media
// gives an empty title.
std::shared_ptr<DVDTitleData> ListStructure::createDVDTitleDataWithMedia(
    const std::shared_ptr<MediaData> &media)
{
    auto title = std::make_shared<DVDTitleData>();
    title->setName(QStringLiteral("Title _ 0"));
    if (media) {
        title->addMediaData(media);
        media->flushSuperTitleData(title);
    }
    return title;
}

void ListStructure::setPlaced(
    const std::shared_ptr<CodingBase> &first, const std::shared_ptr<CodingBase> &last)
{
    // A single item is both the first and the last of its block.
    m_placed = Placed { first, last ? last : first };
}

// Works in two steps: first the source ranges are given back, unless this is a move, then the clip
// leaves the list that holds it. A merged clip has its ranges in its chapters, so there the
// chapters are released one by one. Owners left with too little are tidied up too: a merged clip
// down to one chapter is replaced by it, and a title losing its last clip leaves its page.
void ListStructure::removeSelectedMedia(const std::shared_ptr<MediaData> &media)
{
    if (!media)
        return;
    if (!m_isOnlyMove) {
        if (media->hasSubMedia() && !media->isSubMedia()) {
            for (const auto &chapter : media->subMediaArray())
                removeMediaSectionInMedia(chapter);
        } else {
            removeMediaSectionInMedia(media);
        }
    }
    if (media->isSubMedia()) {
        const auto parent = media->superMediaData();
        if (!parent)
            return;
        auto chapters = parent->subMediaArray();
        std::erase(chapters, media);
        if (chapters.size() == 1) {
            // A merged clip left with one chapter gives way to that chapter.
            const auto remaining = chapters.front();
            const auto title = parent->superTitleData();
            parent->setSubMediaArray({});
            remaining->flushSuperTitleData(title);
            if (title) {
                auto clips = title->mediaDataArray();
                // The remaining chapter takes the exact place of the merged clip: [X, M, Y]
                // becomes [X, c, Y].
                const qsizetype at = indexOf(clips, parent.get());
                if (at >= 0)
                    clips[size_t(at)] = remaining;
                title->setMediaDataArray(std::move(clips));
            }
        } else if (chapters.empty()) {
            // Its last chapter gone, the merged clip itself leaves its title.
            parent->setSubMediaArray({});
            const bool onlyMove = m_isOnlyMove;
            // The ranges of the chapters were dealt with above, so the parent is taken out as in a
            // move. The earlier value is put back afterwards because the caller may itself be in a
            // move.
            m_isOnlyMove = true;
            removeSelectedMedia(parent);
            m_isOnlyMove = onlyMove;
        } else {
            parent->setSubMediaArray(std::move(chapters));
        }
    } else if (const auto title = media->superTitleData()) {
        auto clips = title->mediaDataArray();
        // The last clip takes its title off the page. The title's own list still holds the clip at
        // this point, which is why removeSelectedTitle erases it there afterwards.
        if (clips.size() == 1 && clips.front() == media) {
            if (const auto page = title->superPage()) {
                auto titles = page->titleDataArray();
                std::erase(titles, title);
                page->setTitleDataArray(std::move(titles));
            }
        } else {
            std::erase(clips, media);
            title->setMediaDataArray(std::move(clips));
        }
    }
    m_selectedType = SelectedNothing;
}

// Gives the range of a clip back to its source and lets the remaining sections close the gap, so
// that together they still run from 0 to the end. When the clip has the source's last section, the
// source leaves the project instead. The clip ends without a section in each case.
void ListStructure::removeMediaSectionInMedia(const std::shared_ptr<MediaData> &media)
{
    if (!media)
        return;
    const auto section = media->sectionItem();
    const auto source = section ? section->superResource() : nullptr;
    if (!source) {
        media->setSectionItem(nullptr);
        return;
    }
    if (source->mediaSectionArray().size() > 1) {
        // The sections cover the source: without a movie, the last end is its end.
        int64_t coveredEnd = 0;
        for (const auto &range : source->mediaSectionArray())
            coveredEnd = std::max(coveredEnd, range->endTimeInMedia());
        source->removeMediaSectionItem(section);
        // One filtered list for both the clips and their marks, so that a section without a
        // clip shifts no range onto the wrong clip.
        std::vector<std::shared_ptr<MediaSectionItem>> used;
        for (const auto &remaining : source->mediaSectionArray()) {
            if (remaining->associatedMedia())
                used.push_back(remaining);
        }
        const auto movie = media->ffmovie();
        // The length of the movie is preferred when it is known and above zero.
        const int64_t sourceEnd = movie && movie->duration() > 0 ? movie->duration() : coveredEnd;
        int64_t start = 0;
        for (size_t i = 0; i < used.size(); ++i) {
            const auto &range = used[i];
            // Each section starts where the one before it ended, and the last is stretched to the
            // end. With 0–10, 10–20 and 20–30, removing the middle one leaves 0–10 and 10–30.
            const int64_t end = i + 1 == used.size() ? sourceEnd : range->endTimeInMedia();
            // Kept ranges are measured from the section's start: they stay valid where it
            // did not move.
            if (range->startTimeInMedia() != start) {
                if (const auto clip = range->associatedMedia()->vcmovie())
                    clip->setTrimArray({});
            }
            range->setStartTimeInMedia(start);
            range->setEndTimeInMedia(end);
            start = end;
        }
    } else if (const auto root = content()) {
        root->removeSectionDataResourceFromArray(source);
    }
    media->setSectionItem(nullptr);
}

// Removes each clip by way of removeSelectedMedia, so that source ranges are released as for a
// single clip, and then the title itself.
void ListStructure::removeSelectedTitle(const std::shared_ptr<DVDTitleData> &title)
{
    if (!title)
        return;
    for (const auto &media : title->mediaDataArray()) {
        removeSelectedMedia(media);
        auto clips = title->mediaDataArray();
        if (std::erase(clips, media) > 0)
            title->setMediaDataArray(std::move(clips));
    }
    if (const auto page = title->superPage()) {
        auto titles = page->titleDataArray();
        // The title may already have left the page with its last clip; a title that was empty from
        // the start is taken off here.
        if (std::erase(titles, title) > 0)
            page->setTitleDataArray(std::move(titles));
    }
    m_selectedType = SelectedNothing;
}

// Takes the title off its page but leaves its clips and their source ranges alone, because the
// same title is inserted again elsewhere. Its link to the old page stays until the caller sets the
// new one.
void ListStructure::removeSelectedTitleWhenMovePlace(const std::shared_ptr<DVDTitleData> &title)
{
    if (!title)
        return;
    if (const auto page = title->superPage()) {
        auto titles = page->titleDataArray();
        std::erase(titles, title);
        page->setTitleDataArray(std::move(titles));
    }
    m_selectedType = SelectedNothing;
}

// Must run after the page has left the project, or the last page chosen here could be the removed
// one. A current page other than the removed one is not touched.
void ListStructure::replaceCurrentPageIfGone(const std::shared_ptr<DVDPageData> &removed)
{
    if (m_currentPage.lock() != removed)
        return;
    const auto pages = pageArray();
    m_currentPage = pages.empty() ? nullptr : pages.back();
}

// Titles go first, so that their clips release their sources before the page leaves the project.
// It may leave the project without pages, which is what closing needs.
void ListStructure::removePage(const std::shared_ptr<DVDPageData> &page)
{
    if (!page)
        return;
    for (const auto &title : page->titleDataArray())
        removeSelectedTitle(title);
    if (const auto root = content())
        root->removeDvdPageFromArray(page);
    replaceCurrentPageIfGone(page);
    m_selectedType = SelectedNothing;
}

void ListStructure::removeSelectedPage(const std::shared_ptr<DVDPageData> &page)
{
    removePage(page);
    // A deletion by the user never leaves the project without a page: a fresh one replaces the
    // last.
    if (pageArray().empty())
        addMenuPageToArray();
}

void ListStructure::removeSelectedPageWhenMovePlace(const std::shared_ptr<DVDPageData> &page)
{
    if (!page)
        return;
    if (const auto root = content())
        root->removeDvdPageFromArray(page);
    replaceCurrentPageIfGone(page);
    m_selectedType = SelectedNothing;
}

void ListStructure::removeAllWhenCloseProject()
{
    // Calls removePage and not removeSelectedPage, which would add a new page once the last was
    // gone.
    for (const auto &page : pageArray())
        removePage(page);
}

void ListStructure::deleteSelectedData()
{
    const bool onlyMove = m_isOnlyMove;
    // A deletion has to give the source ranges back whatever the flag was, so it is switched off
    // here and restored at the end.
    m_isOnlyMove = false;
    switch (m_selectedType) {
    case SelectedMedia:
        removeSelectedMedia(std::dynamic_pointer_cast<MediaData>(m_selectedData));
        break;
    case SelectedTitle:
        removeSelectedTitle(std::dynamic_pointer_cast<DVDTitleData>(m_selectedData));
        break;
    case SelectedPage:
        removeSelectedPage(std::dynamic_pointer_cast<DVDPageData>(m_selectedData));
        break;
    default:
        break;
    }
    m_isOnlyMove = onlyMove;
}

// Appends clips as chapters of the target, turning a plain clip into a merged one when needed.
// Plain clip A joined by B and C ends up with the chapters [copy of A, B, C]. The caller must have
// checked that the target is in a title.
void ListStructure::mergeInto(
    const std::shared_ptr<MediaData> &merged, const std::vector<std::shared_ptr<MediaData>> &medias)
{
    for (const auto &media : medias)
        media->flushSuperMediaData(merged);
    auto chapters = merged->subMediaArray();
    // Tested before the flag is set below; a target that is already merged keeps its chapters and
    // needs no copy.
    if (!merged->hasSubMedia()) {
        // The clip becomes the merged clip; a copy of it, with its range, is the first chapter.
        const auto copy = MediaData::copyMediaFromMedia(merged);
        // From now on the range belongs to the copy, and the merged clip has none of its own.
        merged->setSectionItem(nullptr);
        copy->flushSuperMediaData(merged);
        chapters = { copy };
    }
    chapters.insert(chapters.end(), medias.begin(), medias.end());
    merged->setSubMediaArray(std::move(chapters));
    merged->setHasSubMedia(true);
}

// Places the clips where m_placement says. The target is checked in full before anything is
// changed, so false means that nothing was placed and the lists are as before; moveMedia relies on
// this to undo its copy.
bool ListStructure::addMediaArrayToList(const std::vector<std::shared_ptr<MediaData>> &given)
{
    std::vector<std::shared_ptr<MediaData>> medias;
    for (const auto &media : given) {
        // Null entries are dropped first, so the first and last item below are real clips.
        if (media)
            medias.push_back(media);
    }
    if (medias.empty())
        return false;
    const Placement &where = m_placement;
    if (where.insertOrMerge == Merge) {
        const auto merged = where.mergeMedia.lock();
        // A merge target that no title holds any more is refused.
        if (!merged || !holdingTitle(*merged))
            return false;
        mergeInto(merged, medias);
        setPlaced(medias.front(), medias.back());
        return true;
    }
    if (where.insertOrMerge != Insert)
        return false;
    const auto target = where.insertUnderData.lock();
    const auto pages = pageArray();
    // The target may be a page, a title or a clip. At most one of these casts succeeds, and the
    // cases below choose by which one did.
    const auto page = std::dynamic_pointer_cast<DVDPageData>(target);
    const auto title = std::dynamic_pointer_cast<DVDTitleData>(target);
    const auto media = std::dynamic_pointer_cast<MediaData>(target);
    // A title is live while its page, itself one of the project's, lists it.
    const auto liveTitle = [&pages](const std::shared_ptr<DVDTitleData> &t) {
        const auto p = t ? t->superPage() : nullptr;
        // The target is held weakly and may have been removed since it was chosen while something
        // still keeps it alive, so both levels are looked up again.
        return p && contains(pages, p.get()) && contains(p->titleDataArray(), t.get());
    };
    const auto placeMedia = [this](const std::shared_ptr<DVDTitleData> &into, qsizetype at,
                                const std::vector<std::shared_ptr<MediaData>> &clips) {
        // Sets the parent link of each clip before the title lists it, then records the block for
        // m_placed.
        for (const auto &clip : clips)
            clip->flushSuperTitleData(into);
        auto list = into->mediaDataArray();
        insertAt(list, at, clips);
        into->setMediaDataArray(std::move(list));
        setPlaced(clips.front(), clips.back());
    };
    switch (where.insertedType) {
    // Each clip gets a title of its own. Under a page row they become the first titles; under a
    // clip they follow that clip's title. With the clip in the title at index 1, two new titles
    // land at 2 and 3.
    case AsTitles: {
        std::shared_ptr<DVDPageData> into;
        qsizetype at = -1;
        if (page && contains(pages, page.get())) {
            into = page;
            at = 0;
        } else if (media) {
            const auto holder = holdingTitle(*media);
            if (!liveTitle(holder))
                return false;
            into = holder->superPage();
            const qsizetype index = indexOf(into->titleDataArray(), holder.get());
            at = index < 0 ? -1 : index + 1;
        }
        if (!into || at < 0)
            return false;
        std::vector<std::shared_ptr<DVDTitleData>> titles;
        for (const auto &clip : medias) {
            auto made = createDVDTitleDataWithMedia(clip);
            made->setSuperPage(into);
            titles.push_back(std::move(made));
        }
        auto list = into->titleDataArray();
        insertAt(list, at, titles);
        into->setTitleDataArray(std::move(list));
        setPlaced(titles.front(), titles.back());
        return true;
    }
    case AsMedia: {
        // Directly under a title row the clips go before its first clip.
        if (title) {
            if (!liveTitle(title))
                return false;
            placeMedia(title, 0, medias);
            return true;
        }
        if (!media)
            return false;
        // Beneath a chapter, clips go after the whole merged clip, because a title cannot list
        // them between two chapters.
        const auto anchor = media->isSubMedia() ? media->superMediaData() : media;
        const auto holder = anchor ? anchor->superTitleData() : nullptr;
        if (!liveTitle(holder))
            return false;
        const qsizetype index = indexOf(holder->mediaDataArray(), anchor.get());
        if (index < 0)
            return false;
        placeMedia(holder, index + 1, medias);
        return true;
    }
    case AsChapters: {
        if (!media || !liveTitle(holdingTitle(*media)))
            return false;
        std::shared_ptr<MediaData> merged;
        qsizetype at = -1;
        // Under a chapter the new ones follow it; under the merged clip's own row they become its
        // first chapters.
        if (media->isSubMedia()) {
            merged = media->superMediaData();
            const qsizetype index = merged ? indexOf(merged->subMediaArray(), media.get()) : -1;
            at = index < 0 ? -1 : index + 1;
        } else if (media->hasSubMedia()) {
            // Only a merged clip shows chapters; a plain clip would hide them.
            merged = media;
            at = 0;
        }
        if (!merged || at < 0)
            return false;
        for (const auto &clip : medias)
            clip->flushSuperMediaData(merged);
        auto list = merged->subMediaArray();
        insertAt(list, at, medias);
        merged->setSubMediaArray(std::move(list));
        setPlaced(medias.front(), medias.back());
        return true;
    }
    default:
        return false;
    }
}

// Adds clips to the end of the merge target's chapters. Unlike mergeInto it makes no chapter out
// of the target's own range, and it leaves m_placed as it was.
void ListStructure::clipEditControllerMergeMediaArrayToList(
    const std::vector<std::shared_ptr<MediaData>> &medias)
{
    const auto merged = m_placement.mergeMedia.lock();
    if (!merged)
        return;
    auto chapters = merged->subMediaArray();
    for (const auto &media : medias) {
        if (!media)
            continue;
        media->flushSuperMediaData(merged);
        chapters.push_back(media);
    }
    merged->setSubMediaArray(std::move(chapters));
    merged->setHasSubMedia(true);
}

// Tells whether the selected item can move one place up or down. It looks only among siblings, so
// a chapter is limited to its merged clip and a clip to its title.
bool ListStructure::isHasPreviousOrNextDataExist(bool isPre) const
{
    switch (m_selectedType) {
    case SelectedNothing:
        return false;
    case SelectedMedia: {
        const auto media = std::dynamic_pointer_cast<MediaData>(m_selectedData);
        if (!media)
            return false;
        if (media->isSubMedia()) {
            const auto merged = media->superMediaData();
            return merged && hasNeighbour(merged->subMediaArray(), media.get(), isPre);
        }
        const auto title = media->superTitleData();
        return title && hasNeighbour(title->mediaDataArray(), media.get(), isPre);
    }
    case SelectedTitle: {
        const auto title = std::dynamic_pointer_cast<DVDTitleData>(m_selectedData);
        const auto page = title ? title->superPage() : nullptr;
        return page && hasNeighbour(page->titleDataArray(), title.get(), isPre);
    }
    case SelectedPage: {
        const auto page = std::dynamic_pointer_cast<DVDPageData>(m_selectedData);
        return page && hasNeighbour(pageArray(), page.get(), isPre);
    }
    default:
        return true;
    }
}

// Swaps the selected item with its neighbour in the same list. At the end of the list nothing is
// swapped and the same order is set back. Parent links and source ranges do not change, as the
// item keeps its owner.
void ListStructure::moveSelected(bool up)
{
    setPlaced(m_selectedData);
    switch (m_selectedType) {
    case SelectedPage: {
        const auto page = std::dynamic_pointer_cast<DVDPageData>(m_selectedData);
        const auto root = content();
        if (!page || !root)
            return;
        auto pages = root->dvdPageArray();
        swapWithNeighbour(pages, page.get(), up);
        root->setDvdPageArray(std::move(pages));
        return;
    }
    case SelectedTitle: {
        const auto title = std::dynamic_pointer_cast<DVDTitleData>(m_selectedData);
        const auto page = title ? title->superPage() : nullptr;
        if (!page)
            return;
        auto titles = page->titleDataArray();
        swapWithNeighbour(titles, title.get(), up);
        page->setTitleDataArray(std::move(titles));
        return;
    }
    case SelectedMedia: {
        const auto media = std::dynamic_pointer_cast<MediaData>(m_selectedData);
        if (!media)
            return;
        if (media->isSubMedia()) {
            if (const auto merged = media->superMediaData()) {
                auto chapters = merged->subMediaArray();
                swapWithNeighbour(chapters, media.get(), up);
                merged->setSubMediaArray(std::move(chapters));
            }
        } else if (const auto title = media->superTitleData()) {
            auto clips = title->mediaDataArray();
            swapWithNeighbour(clips, media.get(), up);
            title->setMediaDataArray(std::move(clips));
        }
        return;
    }
    default:
        return;
    }
}

// Carries out a drop. m_placed is cleared first, so it stays empty when the move comes to nothing.
// While the flag is on, removing the dragged clip leaves its source ranges alone, since they live
// on at the new place.
void ListStructure::moveSelectionToPlacement()
{
    m_placed = Placed();
    m_isOnlyMove = true;
    m_donotRemoveOld = false;
    const Placement &where = m_placement;
    switch (m_selectedType) {
    case SelectedMedia:
        if (const auto dragged = std::dynamic_pointer_cast<MediaData>(m_selectedData)) {
            if (where.insertOrMerge == Insert)
                moveMedia(dragged);
            else if (where.insertOrMerge == Merge)
                mergeMediaInto(dragged);
        }
        break;
    case SelectedTitle:
        // Titles and pages cannot be merged, and each accepts just its own kind of place; other
        // combinations do nothing.
        if (where.insertOrMerge == Insert && where.insertedType == AsTitles)
            moveTitle(std::dynamic_pointer_cast<DVDTitleData>(m_selectedData));
        break;
    case SelectedPage:
        if (where.insertOrMerge == Insert && where.insertedType == AsPage)
            movePage(std::dynamic_pointer_cast<DVDPageData>(m_selectedData));
        break;
    default:
        break;
    }
    m_isOnlyMove = false;
}

// Places the clip first and removes the original afterwards, so the target is found while the
// lists are still whole. A plain clip or a chapter moves as a copy, which lets the removal find
// the original by address. A merged clip dropped among chapters hands over its own chapters
// instead.
void ListStructure::moveMedia(const std::shared_ptr<MediaData> &dragged)
{
    std::vector<std::shared_ptr<MediaData>> items;
    std::shared_ptr<MediaData> copy;
    if (m_placement.insertedType == AsChapters) {
        const auto target
            = std::dynamic_pointer_cast<MediaData>(m_placement.insertUnderData.lock());
        const auto merged = target && target->isSubMedia() ? target->superMediaData() : target;
        if (merged == dragged) {
            // Among its own chapters, or just under its own row: it stays as it is.
            m_donotRemoveOld = true;
            return;
        }
        if (dragged->hasSubMedia())
            items = dragged->subMediaArray();
    }
    // Remembered so that, if the placement fails, the section can be tied to the dragged clip
    // again instead of the copy.
    const auto section = dragged->sectionItem();
    if (items.empty()) {
        copy = MediaData::copyMediaFromMedia(dragged);
        items = { copy };
    }
    if (!addMediaArrayToList(items)) {
        // Nothing placed: the dragged clip keeps its range and its chapters.
        if (section && copy)
            section->setAssociatedMedia(dragged);
        if (dragged->hasSubMedia())
            MediaData::copyMediaEditEndWithMedia(dragged);
        return;
    }
    // Called for the clip that stays in the list: the copy after a move to a title or among clips,
    // the dragged one after a failure.
    if (copy && m_placement.insertedType != AsChapters)
        MediaData::copyMediaEditEndWithMedia(copy);
    // This may also dissolve the old merged clip. Moving b out of M(a, b) to just below M first
    // gives [M, copy of b], and then [a, copy of b].
    removeSelectedMedia(dragged);
}

// Adds the dragged clip to the chapters of the target, or its own chapters if it is merged, and
// then removes the original. Dropping chapter a on its own parent M(a, b) gives [a, b, copy of a]
// and, after the removal, [b, copy of a]: the chapter moves to the end.
void ListStructure::mergeMediaInto(const std::shared_ptr<MediaData> &dragged)
{
    const auto target = m_placement.mergeMedia.lock();
    if (!target || target == dragged)
        return;
    std::vector<std::shared_ptr<MediaData>> items;
    if (dragged->hasSubMedia()) {
        items = dragged->subMediaArray();
        // Never into one of its own chapters.
        if (contains(items, target.get()))
            return;
    } else {
        items = { MediaData::copyMediaFromMedia(dragged) };
    }
    if (!holdingTitle(*target))
        return;
    mergeInto(target, items);
    setPlaced(items.front(), items.back());
    removeSelectedMedia(dragged);
}

// Moves a title to the top of a page or to just after another title. A drop that would leave it
// where it is returns early, and m_placed stays empty.
void ListStructure::moveTitle(const std::shared_ptr<DVDTitleData> &moved)
{
    if (!moved)
        return;
    const auto target = m_placement.insertUnderData.lock();
    if (const auto page = std::dynamic_pointer_cast<DVDPageData>(target)) {
        const auto titles = page->titleDataArray();
        if (!contains(pageArray(), page.get()) || (!titles.empty() && titles.front() == moved))
            return;
        removeSelectedTitleWhenMovePlace(moved);
        // Read again after the removal: when the title moves within one page, the earlier list
        // still contains it and would add it twice.
        auto list = page->titleDataArray();
        list.insert(list.begin(), moved);
        page->setTitleDataArray(std::move(list));
        // The page link changes after the removal, which uses the old link to find the page to
        // take the title from.
        moved->setSuperPage(page);
        setPlaced(moved);
        return;
    }
    const auto after = std::dynamic_pointer_cast<DVDTitleData>(target);
    const auto page = after ? after->superPage() : nullptr;
    if (!page || after == moved)
        return;
    const auto titles = page->titleDataArray();
    const qsizetype index = indexOf(titles, after.get());
    if (index < 0 || (index + 1 < qsizetype(titles.size()) && titles[size_t(index + 1)] == moved))
        return;
    removeSelectedTitleWhenMovePlace(moved);
    auto list = page->titleDataArray();
    // The place is looked up anew because the removal may have shifted it. Moving A after B in [A,
    // B, C] leaves [B, C], so A goes in at 1 and gives [B, A, C]; the old index would have put it
    // last.
    insertAt(list, indexOf(list, after.get()) + 1, { moved });
    page->setTitleDataArray(std::move(list));
    moved->setSuperPage(page);
    setPlaced(moved);
}

void ListStructure::movePage(const std::shared_ptr<DVDPageData> &moved)
{
    const auto root = content();
    if (!moved || !root)
        return;
    // The place before the first page has no page above it to serve as target, so a flag stands
    // for it and is tested first.
    if (m_placement.firstPage) {
        removeSelectedPageWhenMovePlace(moved);
        auto pages = root->dvdPageArray();
        pages.insert(pages.begin(), moved);
        root->setDvdPageArray(std::move(pages));
        setPlaced(moved);
        return;
    }
    const auto after = std::dynamic_pointer_cast<DVDPageData>(m_placement.insertUnderData.lock());
    const auto pages = root->dvdPageArray();
    const qsizetype index = after ? indexOf(pages, after.get()) : -1;
    // Nothing to do when the target is not in the project, is the moved page itself or already
    // stands right before it.
    if (index < 0 || after == moved
        || (index + 1 < qsizetype(pages.size()) && pages[size_t(index + 1)] == moved))
        return;
    removeSelectedPageWhenMovePlace(moved);
    // As for titles, the list and the target's index are read after the removal, since a page
    // taken from above the target shifts it up by one.
    auto list = root->dvdPageArray();
    insertAt(list, indexOf(list, after.get()) + 1, { moved });
    root->setDvdPageArray(std::move(list));
    setPlaced(moved);
}
