/*
 * Builds small projects in memory, has DVDDiscDescription turn them into disc descriptions, and
 * checks the titles, chapters, menus and button jumps that come out. A test adds list pages and
 * titles to a Project, calls rebuild, and then getDVDObj. The menu pages and their items stay with
 * the project, and the build writes jump targets and the owning disc onto them, so many checks
 * read the pages and not the returned disc. The helpers read a disc back as chapter counts, single
 * chapters or source ranges, which keeps the expectations plain lists.
 */
#include "support/ContentFixtures.h"

#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/MediaData.h>
#include <production/DVDChapterVideo.h>
#include <production/DVDDiscDescription.h>
#include <production/DVDTitleVideo.h>

#include <disc/DVDLibrary.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ContentFixtures;

namespace {

// Keeps one entry per title in disc order, so an index into the result is also the disc's own.
// EXPECT does not stop the loop: a title of another type fails the test and leaves a null in its
// place.
std::vector<std::shared_ptr<DVDTitleVideo>> titlesOf(const DVDLibrary &disc)
{
    std::vector<std::shared_ptr<DVDTitleVideo>> out;
    for (const auto &title : disc.titles()) {
        auto video = std::dynamic_pointer_cast<DVDTitleVideo>(title);
        EXPECT_TRUE(video);
        out.push_back(video);
    }
    return out;
}

// The number of chapters of every title, in order.
std::vector<size_t> chapterCounts(const DVDLibrary &disc)
{
    std::vector<size_t> out;
    for (const auto &title : titlesOf(disc))
        out.push_back(title->chapterList().size());
    return out;
}

// Both indexes count from 0; either one past the end gives null instead of an out-of-range read.
std::shared_ptr<DVDChapterVideo> chapter(const DVDLibrary &disc, size_t title, size_t index)
{
    const auto titles = titlesOf(disc);
    if (title >= titles.size() || index >= titles[title]->chapterList().size())
        return nullptr;
    return titles[title]->chapterList()[index];
}

// The source range each movie of a chapter plays, seconds.
std::vector<std::pair<double, double>> ranges(const DVDChapterVideo &chapter)
{
    // Trim points are absolute positions in the source, counted in units of the fixtures' second:
    // clip(4, 10 * second) reads back as { 10, 14 }, not { 0, 4 }. Casting before dividing keeps
    // fractions of a second.
    std::vector<std::pair<double, double>> out;
    for (const auto &movie : chapter.movies())
        out.emplace_back(double(movie->trimStart()) / second, double(movie->trimStop()) / second);
    return out;
}

// Converts an item to the pointer type held by a chapter's titles(), so a braced list of expected
// items has the right element type to compare.
Platform::ObjectPtr object(const std::shared_ptr<DVDPageItem> &item)
{
    return item;
}

// One row: the two options set on the project, then the three flags expected on the description
// built from it.
struct FlagCase
{
    const char *name;
    bool loopVideo, playTitleSequence;
    bool sequence, loop, loopSingle;
};

// Empty on purpose: it only ties the test below to its FlagCase parameter, and each row makes its
// own Project.
class DiscDescriptionFlags : public ::testing::TestWithParam<FlagCase>
{
};

TEST_P(DiscDescriptionFlags, FollowTheTwoPlayOptions)
{
    const FlagCase &c = GetParam();
    Project project;
    project.dvd->setLoopVideo(c.loopVideo);
    project.dvd->setPlayTitleSequence(c.playTitleSequence);
    // Type 0 has to come out as 4:3 and format 0 as NTSC. Both are set here so that the checks do
    // not rest on a new project's defaults.
    project.dvd->setAspectType(0);
    project.dvd->setDvdFormat(0);
    project.dvd->setDvdBitrate(6000);
    project.dvd->setAutoPlayFirstTitle(true);
    project.addTitle(project.addListPage(), 1);
    project.rebuild();
    const auto disc = DVDDiscDescription::getDVDObj(*project.dvd);
    EXPECT_EQ(disc->playTitleSequence(), c.sequence);
    EXPECT_EQ(disc->loopVideo(), c.loop);
    EXPECT_EQ(disc->loopSingleVideo(), c.loopSingle);
    EXPECT_TRUE(disc->menuLoop());
    EXPECT_FALSE(disc->autoMenus());
    EXPECT_FALSE(disc->noMenu());
    EXPECT_EQ(disc->aspectType(), DVDAspectType4x3);
    EXPECT_EQ(disc->format(), DVDVideoFormatNTSC);
    EXPECT_EQ(disc->dvdBitrate(), 6000);
    EXPECT_TRUE(disc->playFirstTitle());
    // None of these follows the two options: they stay off, null or zero in all four rows.
    EXPECT_FALSE(disc->currentMenu());
    EXPECT_EQ(disc->autoPlayVideos(), 0);
    EXPECT_FALSE(disc->loopAutoPlayVideos());
    EXPECT_FALSE(disc->menuAutoJumpVideo());
    EXPECT_FALSE(disc->use_more_titles());
}

// The sequence flag copies its option, while the loop option is split by it: with a sequence it
// sets loopVideo, without one loopSingleVideo. So the two loop flags are never on together, and
// the disc's loopVideo() can be false although the project's option is true.
INSTANTIATE_TEST_SUITE_P(DiscDescription, DiscDescriptionFlags,
    ::testing::Values(FlagCase { "LoopAndSequence", true, true, true, true, false },
        FlagCase { "LoopAlone", true, false, false, false, true },
        FlagCase { "SequenceAlone", false, true, true, false, false },
        FlagCase { "Neither", false, false, false, false, false }),
    [](const auto &row) { return std::string(row.param.name); });

// A chapter's titles() lists the menu items that start it. The play button shares the first
// title's chapter with that title's own item and stands ahead of it; the other chapters have one
// item each.
TEST(DiscDescription, ThreeSingleClipTitlesGiveThreeTitlesAndPlayStartsTheFirst)
{
    Project project;
    project.dvd->setShowPlayButton(true);
    const auto listPage = project.addListPage();
    const auto a = project.addTitle(listPage, { clip(3) });
    const auto b = project.addTitle(listPage, { clip(4, 10 * second) });
    const auto c = project.addTitle(listPage, { clip(5) });
    project.rebuild();
    const auto top = listPage->menuPage();
    // A value the build has to discard. Without it, the duration check at the end could pass on a
    // figure the page already held.
    top->setMenuDuration(40);
    const auto disc = DVDDiscDescription::getDVDObj(*project.dvd);

    ASSERT_EQ(disc->menus(), QList<Platform::ObjectPtr> { top });
    EXPECT_EQ(top->dvd(), disc);
    EXPECT_EQ(chapterCounts(*disc), (std::vector<size_t> { 1, 1, 1 }));
    EXPECT_EQ(chapter(*disc, 0, 0)->titles(),
        (QList<Platform::ObjectPtr> { object(top->playButtonItem()), object(a->menuItem()) }));
    EXPECT_EQ(chapter(*disc, 1, 0)->titles(), QList<Platform::ObjectPtr> { object(b->menuItem()) });
    EXPECT_EQ(chapter(*disc, 2, 0)->titles(), QList<Platform::ObjectPtr> { object(c->menuItem()) });
    EXPECT_EQ(
        ranges(*chapter(*disc, 1, 0)), (std::vector<std::pair<double, double>> { { 10, 14 } }));
    // No jump menu here means that the button starts a chapter instead of opening a menu.
    EXPECT_FALSE(top->playButtonItem()->jumpMenu());
    // One top page: neither neighbour.
    EXPECT_FALSE(top->preButtonItem()->jumpMenu());
    EXPECT_FALSE(top->nextButtonItem()->jumpMenu());
    // Recomputed first: without music a menu lasts 15 s.
    EXPECT_DOUBLE_EQ(top->menuDuration(), 15);
}

TEST(DiscDescription, AThreeClipTitleGivesItsClipsTitlesAfterThePagesOwn)
{
    // The play button is not switched on in this project, which the last check of the test depends
    // on.
    Project project;
    const auto listPage = project.addListPage();
    project.addTitle(listPage, { clip(3) });
    const auto three = project.addTitle(listPage, { clip(1), clip(2), clip(3) });
    project.addTitle(listPage, { clip(4) });
    project.rebuild();
    const auto disc = DVDDiscDescription::getDVDObj(*project.dvd);

    const auto top = listPage->menuPage();
    const auto opener = three->menuItem();
    const auto sub = opener->subPage();
    ASSERT_TRUE(sub);
    EXPECT_EQ(disc->menus(), (QList<Platform::ObjectPtr> { top, sub }));
    EXPECT_EQ(sub->parent(), opener);
    EXPECT_EQ(sub->dvd(), disc);
    EXPECT_EQ(sub->preButtonItem()->jumpMenu(), top);
    // The top page's two titles first, then one a clip of the sub page.
    EXPECT_EQ(chapterCounts(*disc), (std::vector<size_t> { 1, 1, 1, 1, 1 }));
    // The opener leads to a sub page, so no chapter belongs to it; the chapters belong to the
    // items of its clips.
    EXPECT_TRUE(disc->getChaptersForItem(opener).isEmpty());
    const auto clips = three->mediaDataArray();
    // Indexes 0 and 1 are taken by the top page's two single-clip titles, so clip i is disc title
    // 2 + i. It lasts i + 1 seconds: the clip at i = 2 is title index 4 and plays { 0, 3 }.
    for (size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chapter(*disc, 2 + i, 0)->titles(),
            QList<Platform::ObjectPtr> { object(clips[i]->menuItem()) });
        EXPECT_EQ(ranges(*chapter(*disc, 2 + i, 0)),
            (std::vector<std::pair<double, double>> { { 0, double(i + 1) } }));
    }
    // Without the play button on the page, it leads back to its own menu.
    EXPECT_EQ(top->playButtonItem()->jumpMenu(), top);
}

// Unlike three separate clips, a merged one stays behind a single menu item, so all three chapters
// name that same item.
TEST(DiscDescription, AMergedClipGivesOneTitleWithAChapterPerSource)
{
    Project project;
    const auto title = project.addTitle(project.addListPage(), { mergedClip({ 2, 3, 4 }) });
    project.rebuild();
    const auto disc = DVDDiscDescription::getDVDObj(*project.dvd);
    ASSERT_EQ(chapterCounts(*disc), std::vector<size_t> { 3 });
    // Ranges run on along the merged clip, as running sums of the lengths 2, 3 and 4: 0 to 2, 2 to
    // 5, 5 to 9.
    const std::vector<std::vector<std::pair<double, double>>> expected
        = { { { 0, 2 } }, { { 2, 5 } }, { { 5, 9 } } };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ranges(*chapter(*disc, 0, i)), expected[i]);
        EXPECT_EQ(chapter(*disc, 0, i)->titles(),
            QList<Platform::ObjectPtr> { object(title->menuItem()) });
    }
}

TEST(DiscDescription, WithoutMenusEveryChapterIsInOneTitle)
{
    Project project;
    project.dvd->setUseNoMenu(true);
    const auto first = project.addListPage();
    // This name hides the fixtures' unit of time inside the test; ranges() is outside it and still
    // divides by the unit.
    const auto second = project.addListPage();
    const auto a = project.addTitle(first, { clip(1) });
    const auto b = project.addTitle(first, { clip(2), clip(3) });
    project.addTitle(second, { mergedClip({ 4, 5 }) });
    project.rebuild();
    const auto disc = DVDDiscDescription::getDVDObj(*project.dvd);
    EXPECT_TRUE(disc->noMenu());
    // The menus are still listed and wired.
    const auto sub = b->menuItem()->subPage();
    EXPECT_EQ(
        disc->menus(), (QList<Platform::ObjectPtr> { first->menuPage(), sub, second->menuPage() }));
    EXPECT_EQ(first->menuPage()->nextButtonItem()->jumpMenu(), second->menuPage());
    EXPECT_EQ(second->menuPage()->preButtonItem()->jumpMenu(), first->menuPage());
    EXPECT_EQ(sub->parent(), b->menuItem());
    // Menu order, then item order: a, b's two clips, the merged clip's two chapters.
    ASSERT_EQ(chapterCounts(*disc), std::vector<size_t> { 5 });
    // Where each chapter's last movie stops. The separate clips start from 0 and end at their
    // lengths 1, 2 and 3; the merged clip's chapters end at 4 and 4 + 5 = 9.
    const std::vector<double> ends = { 1, 2, 3, 4, 9 };
    for (size_t i = 0; i < ends.size(); ++i)
        EXPECT_DOUBLE_EQ(ranges(*chapter(*disc, 0, i)).back().second, ends[i]) << i;
    EXPECT_EQ(chapter(*disc, 0, 0)->titles(), QList<Platform::ObjectPtr> { object(a->menuItem()) });
}

// A title without clips would be a title without chapters, which dvdauthor refuses: it is
// left out, and the play button leads to the next one that plays.
TEST(DiscDescription, AnEmptyTitleIsLeftOut)
{
    Project project;
    project.dvd->setShowPlayButton(true);
    const auto listPage = project.addListPage();
    // The 0 is a number of clips, where the other calls in this test pass a list.
    const auto empty = project.addTitle(listPage, 0);
    const auto a = project.addTitle(listPage, { clip(2) });
    project.rebuild();
    // The empty title still has its item on the menu page, so what is missing below was dropped by
    // the description and not by the page.
    ASSERT_TRUE(empty->menuItem());
    auto disc = DVDDiscDescription::getDVDObj(*project.dvd);
    // Stops here on a mismatch, because chapter() would give null for a missing title and the next
    // check dereferences it.
    ASSERT_EQ(chapterCounts(*disc), std::vector<size_t> { 1 });
    EXPECT_EQ(chapter(*disc, 0, 0)->titles(),
        (QList<Platform::ObjectPtr> {
            object(listPage->menuPage()->playButtonItem()), object(a->menuItem()) }));
    QString why;
    EXPECT_TRUE(disc->validateForAuthoring(&why)) << why.toStdString();

    // Nor does a disc without menus get an empty title.
    project.dvd->setUseNoMenu(true);
    // Now neither title has a clip, so the single title that holds all chapters of a disc without
    // menus would have none.
    a->setMediaDataArray({});
    project.rebuild();
    disc = DVDDiscDescription::getDVDObj(*project.dvd);
    EXPECT_TRUE(disc->titles().isEmpty());
}

// A clip whose source did not open on reopening has no clip object: the description leaves
// it out, and it is named, with its title, for the user to hear of.
TEST(DiscDescription, ClipsWithNothingToPlayAreNamedWithTheirTitle)
{
    Project project;
    const auto listPage = project.addListPage();
    // Names the clip it is given and hands back the same object, so clips can be named inside a
    // braced list.
    const auto named = [](const QString &name, std::shared_ptr<MediaData> media) {
        media->setName(name);
        return media;
    };
    const auto whole = project.addTitle(listPage, { named("harbour", clip(2)) });
    const auto mixed = project.addTitle(
        listPage, { named("beach", clip(2)), named("gone", std::make_shared<MediaData>()) });
    // For a merged clip, the source inside it is reported ("day 2"), not the merged clip "trip"
    // around it.
    const auto merged = project.addTitle(listPage,
        { named("trip",
            mergedOf(
                { named("day 1", clip(2)), named("day 2", std::make_shared<MediaData>()) })) });
    whole->setName("Title_1");
    mixed->setName("Title_2");
    merged->setName("Title_3");
    project.rebuild();
    EXPECT_EQ(DVDDiscDescription::clipsWithNothingToPlay(*project.data),
        (QStringList {
            QStringLiteral("“gone” of Title_2"), QStringLiteral("“day 2” of Title_3") }));

    // Takes out the clips that had nothing to play, in one title by keeping its good clip, in the
    // other by emptying it. An empty title has no clip to name, so it adds no entry. There is no
    // rebuild in between: the answer follows the titles' current clips.
    mixed->setMediaDataArray({ mixed->mediaDataArray().front() });
    merged->setMediaDataArray({});
    EXPECT_TRUE(DVDDiscDescription::clipsWithNothingToPlay(*project.data).isEmpty());
}

TEST(DiscDescription, PreviousAndNextLeadAlongTheTopMenus)
{
    Project project;
    project.dvd->setShowPlayButton(true);
    const auto p1 = project.addListPage();
    const auto p2 = project.addListPage();
    const auto p3 = project.addListPage();
    project.addTitle(p1, 1);
    const auto openers = project.addTitle(p2, 2);
    project.addTitle(p3, 1);
    project.addListPage(); // holds no title: not on the disc
    project.rebuild();
    const auto disc = DVDDiscDescription::getDVDObj(*project.dvd);
    const auto sub = openers->menuItem()->subPage();
    EXPECT_EQ(disc->menus(),
        (QList<Platform::ObjectPtr> { p1->menuPage(), p2->menuPage(), sub, p3->menuPage() }));
    // The sub page stands between p2 and p3 in the list of menus, yet previous and next pass over
    // it: p2 leads on to p3, and p3 back to p2. The ends of the row have no jump on their outer
    // side.
    EXPECT_FALSE(p1->menuPage()->preButtonItem()->jumpMenu());
    EXPECT_EQ(p1->menuPage()->nextButtonItem()->jumpMenu(), p2->menuPage());
    EXPECT_EQ(p2->menuPage()->preButtonItem()->jumpMenu(), p1->menuPage());
    EXPECT_EQ(p2->menuPage()->nextButtonItem()->jumpMenu(), p3->menuPage());
    EXPECT_EQ(p3->menuPage()->preButtonItem()->jumpMenu(), p2->menuPage());
    EXPECT_FALSE(p3->menuPage()->nextButtonItem()->jumpMenu());
    // On a sub page the previous button is the way back up to the page that opened it.
    EXPECT_EQ(sub->preButtonItem()->jumpMenu(), p2->menuPage());
    // A menu whose items all open sub pages plays the first of them.
    EXPECT_EQ(p2->menuPage()->playButtonItem()->jumpMenu(), sub);
    EXPECT_EQ(DVDDiscDescription::findMenuPlayJumpForMenu(p2->menuPage(), *disc), sub);
    // Its sub page plays its first clip.
    EXPECT_FALSE(sub->playButtonItem()->jumpMenu());
    EXPECT_EQ(disc->getChaptersForItem(sub->playButtonItem()).size(), 1);
}

// The search itself finds no menu and returns null; the build then points the button at its own
// page, so it still has somewhere to lead.
TEST(DiscDescription, AMenuWithNothingToPlayPlaysItself)
{
    Project project;
    project.dvd->setShowPlayButton(true);
    const auto listPage = project.addListPage();
    project.addTitle(listPage, 0);
    project.rebuild();
    const auto disc = DVDDiscDescription::getDVDObj(*project.dvd);
    const auto top = listPage->menuPage();
    EXPECT_FALSE(DVDDiscDescription::findMenuPlayJumpForMenu(top, *disc));
    EXPECT_EQ(top->playButtonItem()->jumpMenu(), top);
    EXPECT_TRUE(disc->titles().isEmpty());
}

// Both builds run over the same project pages, but each makes its own disc and chapters, so a
// description held from before keeps its contents.
TEST(DiscDescription, EachBuildIsANewDescription)
{
    Project project;
    project.dvd->setShowPlayButton(true);
    const auto listPage = project.addListPage();
    const auto a = project.addTitle(listPage, { clip(2) });
    project.rebuild();
    const auto first = DVDDiscDescription::getDVDObj(*project.dvd);
    const auto second = DVDDiscDescription::getDVDObj(*project.dvd);
    ASSERT_NE(first, second);
    // A page has one owning disc, and the later build takes it over even while the first
    // description is still held.
    EXPECT_EQ(listPage->menuPage()->dvd(), second);
    const auto firstChapter = chapter(*first, 0, 0);
    const auto secondChapter = chapter(*second, 0, 0);
    // Both are dereferenced below, so a missing chapter has to end the test here.
    ASSERT_TRUE(firstChapter && secondChapter);
    EXPECT_NE(firstChapter, secondChapter);
    // The play button is put first once in each, not once more per build.
    EXPECT_EQ(secondChapter->titles().size(), 2);
    // The older chapter is counted after the second build, to show that the build did not add to
    // it: the play button and a's item make 2.
    EXPECT_EQ(firstChapter->titles().size(), 2);
    EXPECT_EQ(secondChapter->titles().back(), object(a->menuItem()));
}

} // namespace
