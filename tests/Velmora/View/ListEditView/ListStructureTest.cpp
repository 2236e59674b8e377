/*
 * Drives ListStructure on a project tree built by hand, without creating any row views. The
 * fixture installs a new project in the ControllerFunction singleton and links pages, titles,
 * clips, sections and sources to each other. A test then either removes an object directly, or
 * fills in the placement, for a drop also the selected type and data, and calls
 * addMediaArrayToList or moveSelectionToPlacement. Afterwards it reads the tree back: order of
 * children, links to parents, time ranges of the sections and trims of the clips. The table tests
 * rebuild the project for each row, so rows do not share a tree.
 */
#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <View/ListEditView/ListStructure.h>

#include "support/ContentFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Section times are integers with one million units to the second, so a clip ending at 10 seconds
// has the end time 10000000.
constexpr int64_t kSecond = 1000000;

// A project of list pages, titles and clips made by hand: each clip has a section of a
// source of its own unless a test cuts one source into several.
class ListStructureTest : public ::testing::Test
{
protected:
    // The table tests call this again at the start of each row to get a new project. The list
    // member is not rebuilt here, so a row has to set the selection and placement fields it
    // depends on.
    void SetUp() override
    {
        ControllerFunction::appDelegate().setRoots(ProjectPackage::newProject());
        content = ControllerFunction::appDelegate().dateResource();
    }
    std::shared_ptr<DVDPageData> addPage()
    {
        auto page = std::make_shared<DVDPageData>();
        content->addDvdPageToArray(page);
        return page;
    }
    // Links are made in both directions: the title lists the clip, and the clip is told its title,
    // which is what superTitleData() gives back in the checks. The clips keep the order of the
    // vector.
    std::shared_ptr<DVDTitleData> addTitle(const std::shared_ptr<DVDPageData> &page,
        const std::vector<std::shared_ptr<MediaData>> &clips)
    {
        auto title = std::make_shared<DVDTitleData>();
        title->setSuperPage(page);
        for (const auto &clip : clips) {
            title->addMediaData(clip);
            clip->flushSuperTitleData(title);
        }
        page->addTitleData(title);
        return title;
    }
    // A clip over [start, end) seconds of the source (a new source when none is given).
    std::shared_ptr<MediaData> clip(
        double start, double end, std::shared_ptr<SectionDataResource> source = nullptr)
    {
        // A source made here is registered with the project at once. A source passed in must
        // already be registered by the caller, which the tests that share one do right after
        // making it.
        if (!source) {
            source = std::make_shared<SectionDataResource>();
            content->addSectionDataResourceToArray(source);
        }
        auto section = std::make_shared<MediaSectionItem>();
        section->setSuperResource(source);
        section->setStartTimeInMedia(int64_t(start * kSecond));
        section->setEndTimeInMedia(int64_t(end * kSecond));
        // Sections join the source in the order the clips are made, so a test that shares a source
        // has to make its clips in time order for ranges() to read from left to right.
        source->addMediaSectionItem(section);
        auto media = std::make_shared<MediaData>();
        media->setSectionItem(section);
        media->setVcmovie(std::make_shared<VCMovie>());
        // Each clip starts with one trim, so an empty trimArray() later proves that the operation
        // under test cleared it.
        auto trim = std::make_shared<MovieTrimItem>();
        trim->setStart(1);
        trim->setDuration(2);
        media->vcmovie()->setTrimArray({ trim });
        // The section points back at its clip. Tests that move a clip follow this link to find the
        // clip that holds the range afterwards, since a move can put a copy in place of the
        // dragged object.
        section->setAssociatedMedia(media);
        return media;
    }
    // The merged clip belongs to no title yet; a test has to hand it to addTitle before it is part
    // of the tree.
    std::shared_ptr<MediaData> merged(const std::vector<std::shared_ptr<MediaData>> &chapters)
    {
        return ContentFixtures::mergedOf(chapters);
    }
    // Gives the start and end of each section in whole seconds, in the order the source holds
    // them. The integer division drops fractions, which is harmless for the whole seconds used
    // here.
    static std::vector<std::pair<int64_t, int64_t>> ranges(const SectionDataResource &source)
    {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const auto &section : source.mediaSectionArray())
            out.emplace_back(
                section->startTimeInMedia() / kSecond, section->endTimeInMedia() / kSecond);
        return out;
    }

    std::shared_ptr<DataResource> content;
    ListStructure list;
};

// [0,10), [10,25), [25,40) of one source; each row deletes one clip.
TEST_F(ListStructureTest, ADeleteCutsTheRemainingSectionsAgain)
{
    struct Case
    {
        int deleted;
        std::vector<std::pair<int64_t, int64_t>> left;
        std::vector<bool> trimsKept; // of the two clips left, in order
    };
    // A clip whose start moves loses its trims; one that only grows at its end keeps them.
    // Deleting [0,10) makes the second clip [0,25), so its trims go. Deleting [10,25) pulls the
    // third clip's start from 25 back to 10, with the same effect. Deleting [25,40) has no clip
    // after it, so the second grows to [10,40) and its trims stay.
    const std::vector<Case> cases {
        { 0, { { 0, 25 }, { 25, 40 } }, { false, true } },
        { 1, { { 0, 10 }, { 10, 40 } }, { true, false } },
        { 2, { { 0, 10 }, { 10, 40 } }, { true, true } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deleted);
        SetUp();
        auto source = std::make_shared<SectionDataResource>();
        content->addSectionDataResourceToArray(source);
        // A braced list is evaluated from left to right, so the three sections enter the source in
        // time order.
        const std::vector<std::shared_ptr<MediaData>> clips { clip(0, 10, source),
            clip(10, 25, source), clip(25, 40, source) };
        const auto page = addPage();
        const auto title = addTitle(page, clips);
        list.removeSelectedMedia(clips[size_t(c.deleted)]);
        EXPECT_EQ(ranges(*source), c.left);
        // The deleted clip has to let go of its section, or it would still claim a range that a
        // neighbour has taken over.
        EXPECT_FALSE(clips[size_t(c.deleted)]->sectionItem());
        std::vector<bool> kept;
        for (const auto &left : title->mediaDataArray())
            kept.push_back(!left->vcmovie()->trimArray().empty());
        EXPECT_EQ(kept, c.trimsKept);
    }
}

// The source has four sections but the title has three clips, so pairing the two lists by index
// would give b the orphan's range. After a is removed, b must hold 0 to 25, covering a's range and
// the orphan's, while c keeps 25 to 40.
TEST_F(ListStructureTest, ASectionWithoutAClipShiftsNoRangeOntoTheWrongClip)
{
    auto source = std::make_shared<SectionDataResource>();
    content->addSectionDataResourceToArray(source);
    const auto a = clip(0, 10, source);
    const auto orphan = clip(10, 12, source);
    const auto b = clip(12, 25, source);
    const auto c = clip(25, 40, source);
    // Only the section's link to its clip is cut. The section itself stays in the source, which is
    // what makes the two lists differ in length.
    orphan->sectionItem()->setAssociatedMedia(nullptr);
    addTitle(addPage(), { a, b, c });
    list.removeSelectedMedia(a);
    EXPECT_EQ(b->sectionItem()->startTimeInMedia(), 0);
    EXPECT_EQ(b->sectionItem()->endTimeInMedia(), 25 * kSecond);
    EXPECT_EQ(c->sectionItem()->startTimeInMedia(), 25 * kSecond);
    EXPECT_EQ(c->sectionItem()->endTimeInMedia(), 40 * kSecond);
}

// Runs four removals one after another on the same page, so titles left by one step are still
// there in the next. The later checks therefore look at a particular title or at a change in a
// count, not at the whole page.
TEST_F(ListStructureTest, RemovalsKeepTheTreeWhole)
{
    const auto page = addPage();
    // The only clip of a title takes the title with it, and its lone source leaves.
    const auto lone = clip(0, 5);
    // The source is fetched before the removal, because a deleted clip no longer has a section to
    // ask for it.
    const auto loneSource = lone->sectionItem()->superResource();
    addTitle(page, { lone });
    // The type is set to a nonzero value first, so that the 0 expected below can only come from
    // the removal clearing the selection.
    list.setSelectedType(1);
    list.removeSelectedMedia(lone);
    EXPECT_TRUE(page->titleDataArray().empty());
    EXPECT_EQ(list.selectedType(), 0);
    for (const auto &source : content->sectionDataResourceArray())
        EXPECT_NE(source, loneSource);

    // One chapter of two goes: the other takes the merged clip's place in its title.
    const auto c1 = clip(0, 5);
    const auto c2 = clip(0, 5);
    const auto other = clip(0, 5);
    const auto m = merged({ c1, c2 });
    const auto title = addTitle(page, { m, other });
    // With c1 gone the merged clip would have a single chapter, so it is dissolved: c2 moves to
    // its place at index 0, is no longer a chapter and gets the title as its direct parent.
    list.removeSelectedMedia(c1);
    ASSERT_EQ(title->mediaDataArray().size(), 2u);
    EXPECT_EQ(title->mediaDataArray()[0], c2);
    EXPECT_FALSE(c2->isSubMedia());
    EXPECT_EQ(c2->superTitleData(), title);

    // One chapter of three goes: two stay.
    const auto d1 = clip(0, 5);
    const auto d2 = clip(0, 5);
    const auto d3 = clip(0, 5);
    const auto m3 = merged({ d1, d2, d3 });
    addTitle(page, { m3 });
    list.removeSelectedMedia(d2);
    EXPECT_EQ(m3->subMediaArray(), (MediaData::MediaList { d1, d3 }));

    // A title goes with its clips, which give their sections back.
    const auto gone = addTitle(page, { clip(0, 5), clip(0, 5) });
    // Counted after the title is built, so its two sources are included. Each of its clips has a
    // source of its own, so exactly two must leave with the title.
    const size_t sources = content->sectionDataResourceArray().size();
    list.removeSelectedTitle(gone);
    EXPECT_EQ(content->sectionDataResourceArray().size(), sources - 2);
    EXPECT_TRUE(gone->mediaDataArray().empty());
    for (const auto &t : page->titleDataArray())
        EXPECT_NE(t, gone);
}

// With the move flag on, the removal takes the clip out of its title but leaves the shared source
// alone. As a plain delete, the same call would stretch b to start at 0 and clear its trims, as
// the table of deletes shows.
TEST_F(ListStructureTest, AMoveKeepsSectionsAndTrims)
{
    auto source = std::make_shared<SectionDataResource>();
    content->addSectionDataResourceToArray(source);
    const auto a = clip(0, 10, source);
    const auto b = clip(10, 20, source);
    addTitle(addPage(), { a, b });
    list.setIsOnlyMove(true);
    list.removeSelectedMedia(a);
    // The flag stays on until it is set back, and a later delete would then leave the ranges
    // uncut.
    list.setIsOnlyMove(false);
    ASSERT_TRUE(a->sectionItem());
    EXPECT_EQ(
        ranges(*source), (std::vector<std::pair<int64_t, int64_t>> { { 0, 10 }, { 10, 20 } }));
    EXPECT_FALSE(a->vcmovie()->trimArray().empty());
    EXPECT_FALSE(b->vcmovie()->trimArray().empty());
}

// Three removals in a row show where the current page goes. Without p2 it is p3, the last one, not
// p1, the one before. Taking p3 out for a move behaves the same way. Removing p1 leaves no page of
// the three, yet the project still ends with one page without titles, and that page is current.
TEST_F(ListStructureTest, RemovingTheCurrentPageMakesTheLastPageCurrent)
{
    const auto p1 = addPage();
    const auto p2 = addPage();
    const auto p3 = addPage();
    list.setCurrentDVDPage(p2);
    list.removeSelectedPage(p2);
    EXPECT_EQ(list.currentDVDPage(), p3);
    list.removeSelectedPageWhenMovePlace(p3);
    EXPECT_EQ(list.currentDVDPage(), p1);
    list.removeSelectedPage(p1);
    ASSERT_EQ(content->dvdPageArray().size(), 1u);
    EXPECT_EQ(list.currentDVDPage(), content->dvdPageArray().front());
    EXPECT_TRUE(content->dvdPageArray().front()->titleDataArray().empty());
}

// One row per line of the placement table, the ones that place nothing included.
TEST_F(ListStructureTest, ThePlacementTable)
{
    // Names what the placement points at. TitleClip is the plain clip of the first title, Chapter
    // the first chapter of the merged clip in the second title, and MergedClip that merged clip
    // itself.
    enum Target { Page, Title, TitleClip, Chapter, MergedClip };
    struct Case
    {
        const char *what;
        // As the rows show, insertOrMerge is 0 for no placement and 1 for an insertion; the merge
        // tests use 2. insertedType is the level at which things are inserted: 1 page, 2 title, 3
        // clip, 4 chapter.
        int insertOrMerge, insertedType;
        Target target;
        bool placed;
    };
    const std::vector<Case> cases {
        { "titles at the top of a page", 1, 2, Page, true },
        { "titles after the title of a clip", 1, 2, TitleClip, true },
        { "titles after the title of a chapter", 1, 2, Chapter, true },
        { "clips at the top of a title", 1, 3, Title, true },
        { "clips after a clip", 1, 3, TitleClip, true },
        { "clips after a chapter's merged clip", 1, 3, Chapter, true },
        { "chapters at the top of a merged clip", 1, 4, MergedClip, true },
        { "chapters after a chapter", 1, 4, Chapter, true },
        { "no placement", 0, 2, Page, false },
        { "as a page", 1, 1, Page, false },
        { "titles under a title", 1, 2, Title, false },
        { "clips under a page", 1, 3, Page, false },
        { "chapters under a page", 1, 4, Page, false },
        { "chapters under a title", 1, 4, Title, false },
        { "chapters under a plain clip", 1, 4, TitleClip, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const auto page = addPage();
        const auto first = addTitle(page, { clip(0, 5) });
        const auto plain = first->mediaDataArray()[0];
        const auto ch1 = clip(0, 5);
        const auto ch2 = clip(0, 5);
        const auto m = merged({ ch1, ch2 });
        const auto second = addTitle(page, { m });
        // A third title stands behind the two that serve as targets, so inserting after the second
        // title gives a different result from appending at the end of the page.
        addTitle(page, { clip(0, 5) });
        std::shared_ptr<CodingBase> target;
        switch (c.target) {
        case Page:
            target = page;
            break;
        case Title:
            target = second;
            break;
        case TitleClip:
            target = plain;
            break;
        case Chapter:
            target = ch1;
            break;
        case MergedClip:
            target = m;
            break;
        }
        list.placement().insertOrMerge = c.insertOrMerge;
        list.placement().insertedType = c.insertedType;
        list.placement().insertUnderData = target;
        // Two clips are placed at a time, so the checks below also show that they keep their
        // order.
        const auto x = clip(0, 5);
        const auto y = clip(0, 5);
        EXPECT_EQ(list.addMediaArrayToList({ x, y }), c.placed);
        if (!c.placed) {
            // A refused placement must leave no trace: the three titles are still alone on the
            // page and the clips have gained no parent of either kind.
            EXPECT_EQ(page->titleDataArray().size(), 3u);
            EXPECT_FALSE(x->superTitleData());
            EXPECT_FALSE(x->isSubMedia());
            continue;
        }
        switch (c.insertedType) {
        case 2: {
            const auto titles = page->titleDataArray();
            ASSERT_EQ(titles.size(), 5u);
            // Each clip gets a title of its own, so three titles become five. The first new one is
            // at 0 for the page, at 1 after the first title and at 2 after the second, whose
            // chapter was the target.
            const size_t at = c.target == Page ? 0 : (c.target == TitleClip ? 1 : 2);
            EXPECT_EQ(titles[at]->mediaDataArray(), MediaData::MediaList { x });
            EXPECT_EQ(titles[at + 1]->mediaDataArray(), MediaData::MediaList { y });
            EXPECT_EQ(titles[at]->superPage(), page);
            break;
        }
        case 3: {
            // Both holders have one clip before the insertion, hence three after it. A title as
            // target puts the new clips at the top, index 0. A chapter as target counts as its
            // merged clip, so the new clips start at index 1 behind it.
            const auto holder = c.target == TitleClip ? first : second;
            const auto clips = holder->mediaDataArray();
            ASSERT_EQ(clips.size(), 3u);
            const size_t at = c.target == Title ? 0 : 1;
            EXPECT_EQ(clips[at], x);
            EXPECT_EQ(clips[at + 1], y);
            EXPECT_EQ(x->superTitleData(), holder);
            break;
        }
        case 4: {
            const auto chapters = m->subMediaArray();
            ASSERT_EQ(chapters.size(), 4u);
            // The merged clip itself as target means before its first chapter; ch1 as target means
            // right after ch1, so ch2 moves from index 1 to 3.
            const size_t at = c.target == MergedClip ? 0 : 1;
            EXPECT_EQ(chapters[at], x);
            EXPECT_EQ(chapters[at + 1], y);
            EXPECT_EQ(x->superMediaData(), m);
            EXPECT_TRUE(x->isSubMedia());
            break;
        }
        }
    }
}

// The placement is filled in while the title is still in the tree. The first call finds the title
// alive but no longer on a page; the second runs after the test has dropped its own reference as
// well. Both must place nothing and return false.
TEST_F(ListStructureTest, ATargetRemovedSinceItWasChosenPlacesNothing)
{
    const auto page = addPage();
    auto title = addTitle(page, { clip(0, 5) });
    list.placement().insertOrMerge = 1;
    list.placement().insertedType = 3;
    list.placement().insertUnderData = title;
    list.removeSelectedTitle(title);
    EXPECT_FALSE(list.addMediaArrayToList({ clip(0, 5) }));
    title.reset();
    EXPECT_FALSE(list.addMediaArrayToList({ clip(0, 5) }));
}

// The plain clip p stays the object the title lists but turns into a merged clip. Its section and
// movie pass to a new clip that becomes chapter 0, and x and y follow as chapters 1 and 2.
TEST_F(ListStructureTest, MergingIntoAPlainClipMakesACopyTheFirstChapter)
{
    const auto page = addPage();
    const auto p = clip(0, 8);
    const auto title = addTitle(page, { p });
    // Kept before the merge, since p has no section afterwards and the new first chapter is
    // recognised by this one.
    const auto section = p->sectionItem();
    const auto x = clip(0, 5);
    const auto y = clip(0, 5);
    list.placement().insertOrMerge = 2;
    list.placement().mergeMedia = p;
    ASSERT_TRUE(list.addMediaArrayToList({ x, y }));
    EXPECT_TRUE(p->hasSubMedia());
    EXPECT_FALSE(p->sectionItem());
    const auto chapters = p->subMediaArray();
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[0]->sectionItem(), section);
    EXPECT_EQ(chapters[0]->vcmovie(), p->vcmovie());
    EXPECT_EQ(chapters[1], x);
    EXPECT_EQ(chapters[2], y);
    for (const auto &chapter : chapters)
        EXPECT_EQ(chapter->superMediaData(), p);
    EXPECT_EQ(title->mediaDataArray(), MediaData::MediaList { p });

    // Into a merged clip: appended after its chapters.
    const auto z = clip(0, 5);
    // The placement is still the merge into p. Now that p is a merged clip, no further copy is
    // made: three chapters plus z give four.
    ASSERT_TRUE(list.addMediaArrayToList({ z }));
    EXPECT_EQ(p->subMediaArray().size(), 4u);
    EXPECT_EQ(p->subMediaArray().back(), z);
}

// Titles A, B, C, D of one page: each row drops one title at a placement.
TEST_F(ListStructureTest, ATitleDropReordersOrLeavesTheOrder)
{
    struct Case
    {
        const char *what;
        char dragged;
        char target; // '-' for the page itself
        const char *order;
    };
    // The expected order has the dragged title taken out first and then put behind its target. A
    // dropped after C turns ABCD into BCAD. The rows where the title already stands at the target
    // must give ABCD again, without losing or doubling it.
    const std::vector<Case> cases {
        { "A after C", 'A', 'C', "BCAD" },
        { "D after A", 'D', 'A', "ADBC" },
        { "B after itself", 'B', 'B', "ABCD" },
        { "B after A, where it stands", 'B', 'A', "ABCD" },
        { "C first in the page", 'C', '-', "CABD" },
        { "A first, where it stands", 'A', '-', "ABCD" },
        { "A after D", 'A', 'D', "BCDA" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const auto page = addPage();
        std::map<char, std::shared_ptr<DVDTitleData>> titles;
        // Going over a std::string visits just the four letters; the bare literal would also yield
        // its terminating null character.
        for (const char name : std::string("ABCD"))
            titles[name] = addTitle(page, { clip(0, 5) });
        // Selected type 2 stands for a title, 1 for a clip or chapter and 3 for a page. It is a
        // different scale from insertedType, where a page is 1 and a clip 3.
        list.setSelectedType(2);
        list.setSelectedData(titles[c.dragged]);
        list.placement().insertOrMerge = 1;
        list.placement().insertedType = 2;
        if (c.target == '-')
            list.placement().insertUnderData = page;
        else
            list.placement().insertUnderData = titles[c.target];
        list.moveSelectionToPlacement();
        // Titles are recognised by identity, so a title replaced by a copy would add no letter and
        // the comparison would fail. A moved title has to be the same object, unlike a moved clip.
        std::string order;
        for (const auto &title : page->titleDataArray()) {
            for (const auto &[name, t] : titles) {
                if (t == title)
                    order += name;
            }
            EXPECT_EQ(title->superPage(), page);
        }
        EXPECT_EQ(order, c.order);
        // The move turns the move flag on for its removals and has to turn it off again, or the
        // next delete would be treated as a move.
        EXPECT_FALSE(list.isOnlyMove());
    }
}

TEST_F(ListStructureTest, APageDropReordersThePages)
{
    struct Case
    {
        const char *what;
        int dragged;
        // There is no page to name as a target for the front position, so firstPage carries it and
        // insertUnderData is left unset in those rows.
        int after; // -1 for before the first page
        std::vector<int> order;
    };
    const std::vector<Case> cases {
        { "the last page first", 2, -1, { 2, 0, 1 } },
        { "the first page first again", 0, -1, { 0, 1, 2 } },
        { "the first page after the second", 0, 1, { 1, 0, 2 } },
        { "after the page before it", 1, 0, { 0, 1, 2 } },
        { "after itself", 1, 1, { 0, 1, 2 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::vector<std::shared_ptr<DVDPageData>> pages { addPage(), addPage(), addPage() };
        list.setCurrentDVDPage(pages[2]);
        list.setSelectedType(3);
        list.setSelectedData(pages[size_t(c.dragged)]);
        list.placement().insertOrMerge = 1;
        list.placement().insertedType = 1;
        list.placement().firstPage = c.after < 0;
        if (c.after >= 0)
            list.placement().insertUnderData = pages[size_t(c.after)];
        list.moveSelectionToPlacement();
        std::vector<int> order;
        // A page that is not one of the three would give 3, the distance to the end, and make the
        // order differ. The test relies on a new project holding no page of its own.
        for (const auto &page : content->dvdPageArray())
            order.push_back(int(std::find(pages.begin(), pages.end(), page) - pages.begin()));
        EXPECT_EQ(order, c.order);
    }
}

// Dropping one merged clip on another adds x and y as chapters of the target, behind p and q,
// rather than nesting one merged clip in the other. The same chapter objects move over, so x
// itself has the target as its parent.
TEST_F(ListStructureTest, AMergedClipMergedIntoAnotherAppendsItsChapters)
{
    const auto page = addPage();
    const auto x = clip(0, 5);
    const auto y = clip(0, 5);
    const auto p = clip(0, 5);
    const auto q = clip(0, 5);
    const auto dragged = merged({ x, y });
    const auto target = merged({ p, q });
    const auto from = addTitle(page, { dragged });
    addTitle(page, { target });
    list.setSelectedType(1);
    list.setSelectedData(dragged);
    list.placement().insertOrMerge = 2;
    list.placement().mergeMedia = target;
    list.moveSelectionToPlacement();
    EXPECT_EQ(target->subMediaArray(), (MediaData::MediaList { p, q, x, y }));
    EXPECT_EQ(x->superMediaData(), target);
    // The emptied title is gone; the chapters kept their sections.
    EXPECT_EQ(page->titleDataArray().size(), 1u);
    EXPECT_TRUE(x->sectionItem());
    EXPECT_EQ(x->sectionItem()->associatedMedia(), x);
}

// Merging one plain clip into another leaves target in the title as the merged clip. Its chapters
// are new clips: the first stands for the old target, the second for the dragged clip. The second
// takes over the dragged section, and that section must point to the new clip.
TEST_F(ListStructureTest, AClipMergedIntoAPlainClipBecomesItsSecondChapter)
{
    const auto page = addPage();
    const auto target = clip(0, 5);
    const auto dragged = clip(0, 7);
    const auto draggedSection = dragged->sectionItem();
    addTitle(page, { target, dragged });
    list.setSelectedType(1);
    list.setSelectedData(dragged);
    list.placement().insertOrMerge = 2;
    list.placement().mergeMedia = target;
    list.moveSelectionToPlacement();
    const auto title = page->titleDataArray().at(0);
    EXPECT_EQ(title->mediaDataArray(), MediaData::MediaList { target });
    ASSERT_EQ(target->subMediaArray().size(), 2u);
    const auto second = target->subMediaArray()[1];
    EXPECT_NE(second, dragged);
    EXPECT_EQ(second->sectionItem(), draggedSection);
    EXPECT_EQ(draggedSection->associatedMedia(), second);
    EXPECT_EQ(draggedSection->endTimeInMedia(), 7 * kSecond);
}

TEST_F(ListStructureTest, AClipMoveKeepsItsRangeAndLeavesNothingEmpty)
{
    struct Case
    {
        const char *what;
        int insertedType;
        int target; // index into the clips of the first title, or -1: the second title
        std::vector<int> firstTitle; // clips left in the first title, by their old index
        size_t titles;
    };
    // The first title holds clips 0, 1, 2, 3; the second one clip (index 4).
    const std::vector<Case> cases {
        { "the first clip after the third", 3, 2, { 1, 2, 0, 3 }, 2 },
        { "the first clip to the top of the other title", 3, -1, { 1, 2, 3 }, 2 },
        { "the first clip as a title after its title", 2, 3, { 1, 2, 3 }, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const auto page = addPage();
        std::vector<std::shared_ptr<MediaData>> clips;
        for (int i = 0; i < 5; ++i)
            clips.push_back(clip(0, i + 1));
        const auto first = addTitle(page, { clips[0], clips[1], clips[2], clips[3] });
        const auto second = addTitle(page, { clips[4] });
        const auto section = clips[0]->sectionItem();
        list.setSelectedType(1);
        list.setSelectedData(clips[0]);
        list.placement().insertOrMerge = 1;
        list.placement().insertedType = c.insertedType;
        if (c.target < 0)
            list.placement().insertUnderData = second;
        else
            list.placement().insertUnderData = clips[size_t(c.target)];
        list.moveSelectionToPlacement();
        std::vector<int> left;
        for (const auto &media : first->mediaDataArray()) {
            const auto at = std::find(clips.begin(), clips.end(), media);
            // The moved clip is a copy and is not found among the old ones, so it is recognised by
            // its section and counted as 0. For the first row the title then reads 1, 2, 0, 3. Any
            // other unknown clip gives -1 and fails.
            left.push_back(at == clips.end() ? (media->sectionItem() == section ? 0 : -1)
                                             : int(at - clips.begin()));
        }
        EXPECT_EQ(left, c.firstTitle);
        EXPECT_EQ(page->titleDataArray().size(), c.titles);
        // The copy placed holds the range, with its start and its trims.
        const auto moved = section->associatedMedia();
        ASSERT_TRUE(moved);
        EXPECT_NE(moved, clips[0]);
        EXPECT_EQ(moved->sectionItem(), section);
        EXPECT_FALSE(moved->vcmovie()->trimArray().empty());
        EXPECT_EQ(section->endTimeInMedia(), 1 * kSecond);
    }
}

// Three drops that have to leave the tree as it was: a merged clip inserted among its own
// chapters, a clip merged into itself, and a clip dropped on a title that has left the page.
// Carrying out any of them would lose the dragged clip or make it its own parent.
TEST_F(ListStructureTest, DropsThatChangeNothing)
{
    const auto page = addPage();
    const auto c1 = clip(0, 5);
    const auto c2 = clip(0, 5);
    const auto m = merged({ c1, c2 });
    const auto plain = clip(0, 5);
    const auto title = addTitle(page, { m, plain });
    const auto section = plain->sectionItem();
    list.setSelectedType(1);
    // A merged clip among its own chapters.
    list.setSelectedData(m);
    list.placement().insertOrMerge = 1;
    list.placement().insertedType = 4;
    list.placement().insertUnderData = c1;
    list.moveSelectionToPlacement();
    // This flag tells that the dragged original must stay, since nothing was placed that could
    // stand for it.
    EXPECT_TRUE(list.donotRemoveOld());
    EXPECT_EQ(title->mediaDataArray(), (MediaData::MediaList { m, plain }));
    EXPECT_EQ(m->subMediaArray(), (MediaData::MediaList { c1, c2 }));
    // A clip merged into itself.
    list.setSelectedData(plain);
    list.placement().insertOrMerge = 2;
    list.placement().mergeMedia = plain;
    list.moveSelectionToPlacement();
    EXPECT_FALSE(plain->hasSubMedia());
    // A target that has left the tree: the clip stays, its range still naming it.
    const auto gone = addTitle(page, { clip(0, 5) });
    list.removeSelectedTitleWhenMovePlace(gone);
    // A removal can set the selected type back to 0, as RemovalsKeepTheTreeWhole shows for a clip,
    // so the type is set again before the drop.
    list.setSelectedType(1);
    list.placement().insertOrMerge = 1;
    list.placement().insertedType = 3;
    list.placement().insertUnderData = gone;
    list.moveSelectionToPlacement();
    EXPECT_EQ(title->mediaDataArray(), (MediaData::MediaList { m, plain }));
    EXPECT_EQ(section->associatedMedia(), plain);
}

// Taking c2 out of a pair leaves one chapter, so c1 replaces the merged clip in its title. The
// clip placed at the top of the other title has c2's section but is an ordinary clip, not a
// chapter.
TEST_F(ListStructureTest, AChapterMovedOutOfAPairLeavesAPlainClip)
{
    const auto page = addPage();
    const auto c1 = clip(0, 5);
    const auto c2 = clip(0, 5);
    const auto m = merged({ c1, c2 });
    const auto title = addTitle(page, { m });
    const auto other = addTitle(page, { clip(0, 5) });
    list.setSelectedType(1);
    list.setSelectedData(c2);
    list.placement().insertOrMerge = 1;
    list.placement().insertedType = 3;
    list.placement().insertUnderData = other;
    list.moveSelectionToPlacement();
    EXPECT_EQ(title->mediaDataArray(), MediaData::MediaList { c1 });
    EXPECT_FALSE(c1->isSubMedia());
    ASSERT_EQ(other->mediaDataArray().size(), 2u);
    EXPECT_EQ(other->mediaDataArray()[0]->sectionItem(), c2->sectionItem());
    EXPECT_FALSE(other->mediaDataArray()[0]->isSubMedia());
}

// Unlike addMediaArrayToList, which puts a copy of a plain target first, this call makes a and b
// the only chapters. The edited clip keeps its own section although it now counts as merged.
TEST_F(ListStructureTest, TheChapterEditorsMergeAppendsWithoutACopy)
{
    const auto page = addPage();
    const auto edited = clip(0, 30);
    const auto section = edited->sectionItem();
    addTitle(page, { edited });
    const auto a = clip(0, 10);
    const auto b = clip(10, 30);
    list.placement().insertOrMerge = 2;
    list.placement().mergeMedia = edited;
    list.clipEditControllerMergeMediaArrayToList({ a, b });
    EXPECT_TRUE(edited->hasSubMedia());
    EXPECT_EQ(edited->subMediaArray(), (MediaData::MediaList { a, b }));
    EXPECT_EQ(edited->sectionItem(), section);
    EXPECT_EQ(a->superMediaData(), edited);
    EXPECT_TRUE(b->isSubMedia());
}

} // namespace
