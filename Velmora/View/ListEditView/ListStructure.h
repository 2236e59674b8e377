#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CodingBase;
class DataResource;
class DVDPageData;
class DVDTitleData;
class MediaData;

// The content list's state and the operations that change its tree: the selection and the
// current page, the placement a drop or the chapter-marker editor asks for, the removals
// (which give back and re-cut the source sections of deleted clips), the placement and
// merge of new clips, and the move-up and move-down of the selection. The tree is the open
// project's (ControllerFunction::appDelegate), read afresh at every call.
//
// Threads: main thread only. Import workers build new clips off it and hand them here.
class ListStructure
{
public:
    // What the selection is.
    enum SelectedType : int64_t {
        SelectedNothing = 0,
        SelectedMedia = 1,
        SelectedTitle = 2,
        SelectedPage = 3
    };
    // Whether new clips are placed (insert) or appended as chapters (merge).
    enum InsertOrMerge : int { NoPlacement = 0, Insert = 1, Merge = 2 };
    // How inserted clips are placed.
    enum InsertedType : int { AsPage = 1, AsTitles = 2, AsMedia = 3, AsChapters = 4 };

    // The placement a drop or the chapter-marker editor sets. The targets are held weakly:
    // a target removed since it was chosen places nothing.
    struct Placement
    {
        int insertOrMerge = NoPlacement;
        int insertedType = 0;
        std::weak_ptr<CodingBase> insertUnderData;
        // A page inserted before the first page (the target is then none).
        bool firstPage = false;
        std::weak_ptr<MediaData> mergeMedia;
    };

    // What the last placement, move or added page put into the list, first to last; the rows
    // to bring into sight. Held weakly.
    struct Placed
    {
        std::weak_ptr<CodingBase> first;
        std::weak_ptr<CodingBase> last;
    };

    ListStructure();
    ~ListStructure();
    ListStructure(const ListStructure &) = delete;
    ListStructure &operator=(const ListStructure &) = delete;

    std::shared_ptr<DataResource> content() const;
    std::vector<std::shared_ptr<DVDPageData>> pageArray() const;

    int64_t selectedType() const { return m_selectedType; }
    void setSelectedType(int64_t type) { m_selectedType = type; }
    std::shared_ptr<CodingBase> selectedData() const { return m_selectedData; }
    void setSelectedData(std::shared_ptr<CodingBase> data) { m_selectedData = std::move(data); }
    // Null when none, or when the page is no longer one of the project's.
    std::shared_ptr<DVDPageData> currentDVDPage() const;
    void setCurrentDVDPage(const std::shared_ptr<DVDPageData> &page) { m_currentPage = page; }

    Placement &placement() { return m_placement; }
    const Placement &placement() const { return m_placement; }
    void resetPlacement() { m_placement = Placement(); }
    // No placement now; the kind and the targets stay (a move of a drag starts so).
    void clearInsertOrMerge() { m_placement.insertOrMerge = NoPlacement; }
    // While true, removed clips keep their source sections (the first half of a move).
    bool isOnlyMove() const { return m_isOnlyMove; }
    void setIsOnlyMove(bool onlyMove) { m_isOnlyMove = onlyMove; }

    // A new empty page appended to the project, made current, with its menu drawer.
    void addMenuPageToArray();
    // A new title holding media as a title-level clip; its page is left to the caller.
    static std::shared_ptr<DVDTitleData> createDVDTitleDataWithMedia(
        const std::shared_ptr<MediaData> &media);

    // Removals; each clears the selection (selectedType 0).
    void removeSelectedMedia(const std::shared_ptr<MediaData> &media);
    // Gives the clip's section back to its source and cuts the remaining sections again so
    // that they cover the source; a source left with no section leaves the project.
    void removeMediaSectionInMedia(const std::shared_ptr<MediaData> &media);
    void removeSelectedTitle(const std::shared_ptr<DVDTitleData> &title);
    // Takes the title out of its page with its clips and sections, for a move.
    void removeSelectedTitleWhenMovePlace(const std::shared_ptr<DVDTitleData> &title);
    // removePage, then a new empty page when none is left.
    void removeSelectedPage(const std::shared_ptr<DVDPageData> &page);
    void removePage(const std::shared_ptr<DVDPageData> &page);
    // Takes the page out of the project with its titles, for a move.
    void removeSelectedPageWhenMovePlace(const std::shared_ptr<DVDPageData> &page);
    // Removes every page, giving back every section; adds no page.
    void removeAllWhenCloseProject();
    // The selection removed (a delete, never a move).
    void deleteSelectedData();

    // Places the clips where placement() says; returns whether any was placed.
    bool addMediaArrayToList(const std::vector<std::shared_ptr<MediaData>> &medias);
    // The clips appended as chapters of placement().mergeMedia, which keeps its own range.
    void clipEditControllerMergeMediaArrayToList(
        const std::vector<std::shared_ptr<MediaData>> &medias);

    // The end of a row drag inside the list: the selection moves (a clip as a copy placed
    // and the dragged clip removed, keeping its sections), or a clip merges into the merge
    // target, as placement() says. A placement that finds no target changes nothing.
    void moveSelectionToPlacement();
    // Whether the last move left the dragged clip where it was (dropped on itself).
    bool donotRemoveOld() const { return m_donotRemoveOld; }

    // Whether the selection has a neighbour before (isPre) or after it in its own list.
    bool isHasPreviousOrNextDataExist(bool isPre) const;
    bool moveUpButtonEnable() const { return isHasPreviousOrNextDataExist(true); }
    bool moveDownButtonEnable() const { return isHasPreviousOrNextDataExist(false); }
    // Swaps the selection with its neighbour in its own list; never across parents.
    void moveSelected(bool up);

    const Placed &placed() const { return m_placed; }
    void setPlaced(const std::shared_ptr<CodingBase> &first,
        const std::shared_ptr<CodingBase> &last = nullptr);

private:
    void replaceCurrentPageIfGone(const std::shared_ptr<DVDPageData> &removed);
    void moveMedia(const std::shared_ptr<MediaData> &dragged);
    void mergeMediaInto(const std::shared_ptr<MediaData> &dragged);
    void moveTitle(const std::shared_ptr<DVDTitleData> &title);
    void movePage(const std::shared_ptr<DVDPageData> &page);
    void mergeInto(const std::shared_ptr<MediaData> &merged,
        const std::vector<std::shared_ptr<MediaData>> &medias);

    int64_t m_selectedType = SelectedNothing;
    std::shared_ptr<CodingBase> m_selectedData;
    std::weak_ptr<DVDPageData> m_currentPage;
    Placement m_placement;
    Placed m_placed;
    bool m_isOnlyMove = false;
    bool m_donotRemoveOld = false;
};
