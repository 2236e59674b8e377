/*
 * Checks the menu pages and items that a rebuild derives from a disc's list pages, titles and
 * clips. Most tests fill a Project, call rebuild() and compare the pages, written as short strings
 * such as "top:TN". Others edit items or move clips between two rebuilds and compare pointers, to
 * see which objects are reused and which are made anew. The rest cover the thumbnail time of clip
 * items and the duration given to a new page.
 */
#include "support/ContentFixtures.h"

#include <AppExtention/Convert/DVDMenuStructure.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ContentFixtures;

namespace {

// A page's items as letters: T a title or clip item, S a static text, P previous, N next,
// > play.
std::string kinds(const DVDPage &page)
{
    std::string out;
    for (const auto &item : page.itemArray()) {
        switch (item->type()) {
        case DVDPageItem::Title:
        case DVDPageItem::TextTitle:
            out += 'T';
            break;
        case DVDPageItem::StaticText:
            out += 'S';
            break;
        case DVDPageItem::PreviousButton:
            out += 'P';
            break;
        case DVDPageItem::NextButton:
            out += 'N';
            break;
        case DVDPageItem::PlayButton:
            out += '>';
            break;
        default:
            // A type not expected here shows up as a character that no expected string holds, so
            // it fails the comparison instead of vanishing.
            out += '?';
        }
    }
    return out;
}

// Pages in pageArray's order, each with its place in front: a list page with one title and a next
// button reads "top:TN", the sub page of a two-clip title "sub:TTP".
std::vector<std::string> pageKinds(const DVDResource &dvd)
{
    std::vector<std::string> out;
    for (const auto &page : dvd.pageArray())
        out.push_back((page->isSubPage() ? "sub:" : "top:") + kinds(*page));
    return out;
}

std::shared_ptr<DVDPageItem> staticText()
{
    auto text = std::make_shared<DVDPageItem>();
    text->setType(DVDPageItem::StaticText);
    return text;
}

// One disc layout and the pages it must give. An empty inner list stands for a list page without
// titles.
struct ButtonCase
{
    const char *name;
    std::vector<std::vector<int>> listPages; // clips per title, per list page
    bool showPlayButton;
    std::vector<std::string> pages; // pageArray's pages, in order
};

// GoogleTest finds this overload by argument type and prints the row's name in messages instead of
// the raw bytes of the struct.
void PrintTo(const ButtonCase &c, std::ostream *out)
{
    *out << c.name;
}

class MenuButtons : public ::testing::TestWithParam<ButtonCase>
{
};

TEST_P(MenuButtons, EachPageShowsTheButtonsOfItsPlace)
{
    const ButtonCase &c = GetParam();
    Project project;
    // Set before the rebuild, which places the buttons.
    project.dvd->setShowPlayButton(c.showPlayButton);
    for (const auto &titles : c.listPages) {
        const auto listPage = project.addListPage();
        for (int clips : titles)
            project.addTitle(listPage, clips);
    }
    project.rebuild();
    EXPECT_EQ(pageKinds(*project.dvd), c.pages);
    // A second rebuild changes nothing.
    project.rebuild();
    EXPECT_EQ(pageKinds(*project.dvd), c.pages);
}

// In "SubPagesShowPreviousNeverNext" the second title has three clips, so its sub page follows its
// list page at once and reads TTTP: three clip items and a previous button. In
// "AnEmptyPageHasNoButtonAndIsSkipped" the first page still has a next and the third a previous
// button, as the empty one between them does not count. With one of two pages empty, a single page
// with titles remains and it gets neither.
INSTANTIATE_TEST_SUITE_P(MenuStructure, MenuButtons,
    ::testing::Values(ButtonCase { "OnePage", { { 1 } }, false, { "top:T" } },
        ButtonCase { "TwoPages", { { 1 }, { 1, 1 } }, false, { "top:TN", "top:TTP" } },
        ButtonCase {
            "ThreePages", { { 1 }, { 1 }, { 1 } }, false, { "top:TN", "top:TPN", "top:TP" } },
        ButtonCase { "SubPagesShowPreviousNeverNext", { { 1 }, { 3 }, { 1 } }, false,
            { "top:TN", "top:TPN", "sub:TTTP", "top:TP" } },
        ButtonCase { "OnePageWithASubPage", { { 2, 1 } }, false, { "top:TT", "sub:TTP" } },
        ButtonCase { "AnEmptyPageHasNoButtonAndIsSkipped", { { 1 }, {}, { 1 } }, false,
            { "top:TN", "top:", "top:TP" } },
        ButtonCase { "OneOfTwoPagesEmpty", { { 1 }, {} }, false, { "top:T", "top:" } },
        ButtonCase { "PlayOnTwoPages", { { 1 }, { 1 } }, true, { "top:TN>", "top:TP>" } },
        ButtonCase { "PlayOnSubPages", { { 2 } }, true, { "top:T>", "sub:TTP>" } },
        ButtonCase { "PlayOnThreePagesOneEmpty", { { 1 }, {}, { 2 } }, true,
            { "top:TN>", "top:", "top:TP>", "sub:TTP>" } },
        // With no page holding a title the first stands for the disc.
        ButtonCase { "NoTitlesAtAll", { {}, {} }, true, { "top:>", "top:" } }),
    [](const auto &row) { return std::string(row.param.name); });

// Runs the button pass alone, with no rebuild after the switch, so the pass itself must add the
// play button to top and sub pages and take it away again.
TEST(MenuStructure, SwitchingThePlayButtonAndRunningThePassAddsOrRemovesItEverywhere)
{
    Project project;
    project.addTitle(project.addListPage(), 1);
    project.addTitle(project.addListPage(), 2);
    project.rebuild();
    EXPECT_EQ(
        pageKinds(*project.dvd), (std::vector<std::string> { "top:TN", "top:TP", "sub:TTP" }));
    project.dvd->setShowPlayButton(true);
    DVDMenuStructure::updatePreNextButtonForDVDPageArray(*project.dvd);
    EXPECT_EQ(
        pageKinds(*project.dvd), (std::vector<std::string> { "top:TN>", "top:TP>", "sub:TTP>" }));
    project.dvd->setShowPlayButton(false);
    DVDMenuStructure::updatePreNextButtonForDVDPageArray(*project.dvd);
    EXPECT_EQ(
        pageKinds(*project.dvd), (std::vector<std::string> { "top:TN", "top:TP", "sub:TTP" }));
}

// One clip, then two, then one again: the sub page comes and goes, the title's item stays
// with what was edited on it, and static texts stay before the buttons.
TEST(MenuStructure, ASecondClipAddsTheSubPageAndLosingItDropsIt)
{
    Project project;
    const auto listPage = project.addListPage();
    const auto first = project.addTitle(listPage, 1);
    // A second title and a second list page give the top page two title items and a next button,
    // so the place of the static text among them can be seen.
    project.addTitle(listPage, 1);
    project.addTitle(project.addListPage(), 1);
    project.rebuild();

    const auto top = listPage->menuPage();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->media(), listPage);
    EXPECT_FALSE(top->isSubPage());
    const auto titleItem = first->menuItem();
    ASSERT_TRUE(titleItem);
    EXPECT_EQ(titleItem->media(), first);
    EXPECT_FALSE(titleItem->hasSubPage());
    EXPECT_FALSE(titleItem->subPage());
    const auto firstClip = first->mediaDataArray().front();
    EXPECT_FALSE(firstClip->isTitle());
    // A title of one clip plays directly from its own item; its clip gets an item only once there
    // is a sub page to hold it.
    EXPECT_FALSE(firstClip->menuItem());

    const QRectF edited(40, 60, 180, 120);
    titleItem->setFrame(edited);
    titleItem->setShadowAngleValue(30);
    auto topText = staticText();
    auto items = top->itemArray();
    // Put at the very front on purpose: the next rebuild has to move it behind the title items and
    // ahead of the buttons.
    items.insert(items.begin(), topText);
    top->setItemArray(items);

    Project::addClip(first, clip(10));
    project.rebuild();
    // Compares pointers: the same item object must survive the rebuild, or the edited frame and
    // shadow angle would be lost with it.
    EXPECT_EQ(first->menuItem(), titleItem);
    EXPECT_EQ(titleItem->frame(), edited);
    EXPECT_EQ(titleItem->shadowAngleValue(), 30);
    ASSERT_TRUE(titleItem->hasSubPage());
    const auto sub = titleItem->subPage();
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isSubPage());
    EXPECT_EQ(sub->media(), first);
    EXPECT_EQ(sub->superPage(), top);
    const auto pages = project.dvd->pageArray();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], top);
    EXPECT_EQ(pages[1], sub);
    // The text inserted in front now stands third, after both titles and before the next button.
    EXPECT_EQ(kinds(*top), "TTSN");
    EXPECT_EQ(kinds(*sub), "TTP");
    const auto clips = first->mediaDataArray();
    for (size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(clips[i]->isTitle());
        ASSERT_TRUE(clips[i]->menuItem());
        EXPECT_EQ(clips[i]->menuItem()->media(), clips[i]);
        // Clip items lead the sub page in the order of the clips, so one index serves both lists.
        EXPECT_EQ(sub->itemArray()[i], clips[i]->menuItem());
    }
    // Kept to tell a reused item from a new one in the rebuilds below.
    const auto clipItem = firstClip->menuItem();
    auto subItems = sub->itemArray();
    subItems.insert(subItems.begin(), staticText());
    sub->setItemArray(subItems);
    // The clips are unchanged here, so the sub page and its items must be the same objects, with
    // the text sorted in before the button.
    project.rebuild();
    EXPECT_EQ(kinds(*sub), "TTSP");
    EXPECT_EQ(firstClip->menuItem(), clipItem);
    EXPECT_EQ(titleItem->subPage(), sub);

    // Back to one clip: the title's item stays, while the sub page and the clip's item are
    // dropped.
    first->setMediaDataArray({ firstClip });
    project.rebuild();
    EXPECT_EQ(first->menuItem(), titleItem);
    EXPECT_EQ(titleItem->frame(), edited);
    EXPECT_FALSE(titleItem->hasSubPage());
    EXPECT_FALSE(titleItem->subPage());
    EXPECT_FALSE(firstClip->isTitle());
    EXPECT_FALSE(firstClip->menuItem());
    EXPECT_EQ(project.dvd->pageArray().size(), 2u);
    EXPECT_EQ(kinds(*top), "TTSN");
    // Index 2 follows the two title items; it is the very text object added above, not a copy.
    EXPECT_EQ(top->itemArray()[2], topText);

    Project::addClip(first, clip(10));
    project.rebuild();
    ASSERT_TRUE(titleItem->subPage());
    // The test still holds the old page and the old item, so their addresses cannot be reused and
    // a differing pointer proves that new objects were made.
    EXPECT_NE(titleItem->subPage(), sub);
    EXPECT_NE(firstClip->menuItem(), clipItem);
    EXPECT_EQ(kinds(*titleItem->subPage()), "TTP");
}

TEST(MenuStructure, AMovedTitleTakesItsItemToItsNewPage)
{
    Project project;
    const auto from = project.addListPage();
    const auto to = project.addListPage();
    const auto moving = project.addTitle(from, 1);
    project.addTitle(from, 1);
    project.addTitle(to, 1);
    project.rebuild();
    const auto item = moving->menuItem();
    item->setFrame(QRectF(1, 2, 30, 40));

    // The list is edited as a copy and set back, and the title leaves its old page before it joins
    // the new one, so it is never on both at the rebuild.
    auto titles = from->titleDataArray();
    titles.erase(titles.begin());
    from->setTitleDataArray(titles);
    to->addTitleData(moving);
    project.rebuild();
    EXPECT_EQ(moving->menuItem(), item);
    EXPECT_EQ(item->frame(), QRectF(1, 2, 30, 40));
    // The page had one title and the moved one was appended, hence index 1.
    EXPECT_EQ(to->menuPage()->itemArray()[1], item);
    EXPECT_EQ(kinds(*from->menuPage()), "TN");
    EXPECT_EQ(kinds(*to->menuPage()), "TTP");
}

// A clip's section, by its start in the source and its length, and the time its thumbnail must
// show, counted in the source.
struct ThumbnailCase
{
    const char *name;
    int64_t start; // microseconds
    double seconds;
    int64_t expected; // microseconds
};

class ClipThumbnail : public ::testing::TestWithParam<ThumbnailCase>
{
};

TEST_P(ClipThumbnail, FallsFiveAndAHalfSecondsIntoItsSection)
{
    const ThumbnailCase &c = GetParam();
    Project project;
    const auto title = project.addTitle(project.addListPage(), { clip(c.seconds, c.start) });
    // The second clip is there to open a sub page; without one the first clip would have no item
    // to check.
    Project::addClip(title, clip(10));
    project.rebuild();
    const auto item = title->mediaDataArray().front()->menuItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->titleVideoImageTime(), c.expected);
}

// The expected time is the section's start plus 5.5 s, held to the section's end. Ten seconds from
// 20 s give 25.5 s; a section of 3 s ends first and gives 3 s; a start of 7 microseconds gives
// 5'500'007, so the start is not rounded away.
INSTANTIATE_TEST_SUITE_P(MenuStructure, ClipThumbnail,
    ::testing::Values(ThumbnailCase { "ThreeSecondsEndsAtItsEnd", 0, 3, 3 * second },
        ThumbnailCase { "TenSeconds", 0, 10, 5'500'000 },
        ThumbnailCase { "TenSecondsLaterInTheSource", 20 * second, 10, 25'500'000 },
        ThumbnailCase { "ExactlyFiveAndAHalf", 7, 5.5, 5'500'007 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST(MenuStructure, AReusedClipItemKeepsItsThumbnailTime)
{
    Project project;
    const auto title = project.addTitle(project.addListPage(), 2);
    project.rebuild();
    const auto clip0 = title->mediaDataArray().front();
    EXPECT_EQ(clip0->menuItem()->titleVideoImageTime(), 5'500'000);
    // A new item for the section from 60 to 90 s would get 65.5 s by the rule above. The reused
    // item keeps 5.5 s, so a rebuild does not overwrite a time it already has.
    clip0->sectionItem()->setStartTimeInMedia(60 * second);
    clip0->sectionItem()->setEndTimeInMedia(90 * second);
    project.rebuild();
    EXPECT_EQ(clip0->menuItem()->titleVideoImageTime(), 5'500'000);
}

// The two inputs to a new page's duration, the music length switch and the first page's own
// duration, with the result in seconds.
struct DurationCase
{
    const char *name;
    bool useMusicLength;
    double firstPage; // seconds; 0 for no pages before
    double expected;
};

class NewPageDuration : public ::testing::TestWithParam<DurationCase>
{
};

TEST_P(NewPageDuration, FollowsTheMenuLengthRule)
{
    const DurationCase &c = GetParam();
    Project project;
    project.dvd->setUseBackMusicLengthAsPageDuration(c.useMusicLength);
    // With 0 the page array is left as the new project has it.
    if (c.firstPage > 0) {
        auto first = std::make_shared<DVDPage>();
        first->setMenuDuration(c.firstPage);
        project.dvd->setPageArray({ first });
    }
    EXPECT_DOUBLE_EQ(DVDMenuStructure::getANewDVDPage(*project.dvd)->menuDuration(), c.expected);
}

// A new page copies the first page's 40 s only with the music length switch off. With it on, with
// no page yet, or with a first page of one second, the duration is 15 s.
INSTANTIATE_TEST_SUITE_P(MenuStructure, NewPageDuration,
    ::testing::Values(DurationCase { "MusicLengthOn", true, 40, 15 },
        DurationCase { "CopiesTheFirstPage", false, 40, 40 },
        DurationCase { "FirstPageOfOneSecond", false, 1, 15 },
        DurationCase { "NoPageYet", false, 0, 15 }),
    [](const auto &row) { return std::string(row.param.name); });

// Items of no list object (a stray title item, a button left from another page) are dropped;
// static texts are kept in their order.
TEST(MenuStructure, ItemsOfNoListObjectAreDropped)
{
    Project project;
    const auto listPage = project.addListPage();
    project.addTitle(listPage, 1);
    project.rebuild();
    const auto top = listPage->menuPage();
    const auto a = staticText();
    const auto b = staticText();
    auto stray = std::make_shared<DVDPageItem>();
    auto items = top->itemArray();
    // The two texts go in as b, then a, against their order of creation, so the checks below show
    // that the order in the list is what counts. The disc has a single page, so no next button
    // belongs on it.
    items.insert(items.begin(), { b, stray, top->nextButtonItem(), a });
    top->setItemArray(items);
    project.rebuild();
    const auto after = top->itemArray();
    // Asserted, not just expected, because the lines below index the items.
    ASSERT_EQ(kinds(*top), "TSS");
    EXPECT_EQ(after[1], b);
    EXPECT_EQ(after[2], a);
}

} // namespace
