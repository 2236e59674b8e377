/*
 * Builds small trees of project data by hand and checks their lists, their links and their
 * archived form. A root holds sources with time ranges and pages with titles, and a clip joins the
 * two branches: it sits in a title and plays a range of a source. Most checks pass a tree through
 * roundTrip and then compare pointers within the loaded copy. The rest cover the links between
 * model objects and their row views, and a clip's change from title clip to chapter.
 */
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageDataView.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaDataView.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Convert/TitleDataView.h>

#include "TestSupport.h"
#include "support/ProjectFixtures.h"

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>

#include <gtest/gtest.h>

namespace {

// Archives the object to bytes and decodes them at once, so the result is a separate graph that
// shares nothing with the input. Callers assert the result before using it, because a failed
// decode would otherwise be dereferenced.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T> &object, QString *error = nullptr)
{
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::Value(object));
    return Platform::KeyedUnarchiver::unarchiveTopLevelObject(data, error).template toObject<T>();
}

TEST(DataResource, ListsAreReplacedNotChangedInPlace)
{
    DataResource root;
    auto source = std::make_shared<SectionDataResource>();
    root.addSectionDataResourceToArray(source);
    // Taken while the list has one entry. The second add must leave this copy at size 1 while the
    // root reports 2.
    const auto held = root.sectionDataResourceArray();
    root.addSectionDataResourceToArray(source); // duplicates are kept
    EXPECT_EQ(root.sectionDataResourceArray().size(), 2u);
    EXPECT_EQ(held.size(), 1u);
    root.removeSectionDataResourceFromArray(source); // every occurrence goes
    EXPECT_TRUE(root.sectionDataResourceArray().empty());
    // The source is no longer in the list, so this call has nothing to find and only has to
    // return.
    root.removeSectionDataResourceFromArray(source);
    auto page = std::make_shared<DVDPageData>();
    root.addDvdPageToArray(page);
    // A null page is dropped, not stored, which is why the size below is 1 and not 2.
    root.addDvdPageToArray(nullptr);
    EXPECT_EQ(root.dvdPageArray().size(), 1u);
    root.removeDvdPageFromArray(page);
    EXPECT_TRUE(root.dvdPageArray().empty());

    // A new root archives as two empty lists.
    const auto empty = roundTrip(std::make_shared<DataResource>());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->sectionDataResourceArray().empty());
    EXPECT_TRUE(empty->dvdPageArray().empty());
}

// The tree contains loops: page and title, source and range, and title and clip refer to each
// other. Decoding has to tie each back link to the object already loaded instead of making a
// second copy of it.
TEST(DataResource, BackLinksComeBackAsTheLoadedObjects)
{
    auto root = std::make_shared<DataResource>();
    auto page = std::make_shared<DVDPageData>();
    page->setName(QStringLiteral("Menu Page_1"));
    auto title = std::make_shared<DVDTitleData>();
    title->setName(QStringLiteral("Title _ 0"));
    page->addTitleData(title);
    title->setSuperPage(page);
    auto source = std::make_shared<SectionDataResource>();
    auto range = std::make_shared<MediaSectionItem>();
    range->setSuperResource(source);
    range->setStartTimeInMedia(10);
    range->setEndTimeInMedia(20);
    source->addMediaSectionItem(range);
    auto clip = std::make_shared<MediaData>();
    // The clip refers to the same range that the source lists, so the archive reaches that range
    // by two paths and must still load it as one object.
    clip->setSectionItem(range);
    clip->flushSuperTitleData(title);
    title->addMediaData(clip);
    root->addSectionDataResourceToArray(source);
    root->addDvdPageToArray(page);

    const auto loaded = roundTrip(root);
    ASSERT_TRUE(loaded);
    const auto loadedPage = loaded->dvdPageArray().at(0);
    const auto loadedTitle = loadedPage->titleDataArray().at(0);
    // Comparing shared pointers compares addresses, so an equal but separate page would fail here.
    EXPECT_EQ(loadedTitle->superPage(), loadedPage);
    EXPECT_EQ(loadedTitle->name(), QStringLiteral("Title _ 0"));
    const auto loadedClip = loadedTitle->mediaDataArray().at(0);
    EXPECT_EQ(loadedClip->superTitleData(), loadedTitle);
    const auto loadedSource = loaded->sectionDataResourceArray().at(0);
    const auto loadedRange = loadedSource->mediaSectionArray().at(0);
    EXPECT_EQ(loadedClip->sectionItem(), loadedRange);
    EXPECT_EQ(loadedRange->superResource(), loadedSource);
    EXPECT_EQ(loadedRange->associatedMedia(), loadedClip); // restored by the clip
    EXPECT_EQ(loadedRange->endTimeInMedia(), 20);
    // The test never sets this tag itself, so 99 is the value that an untouched clip brings
    // through the archive.
    EXPECT_EQ(loadedClip->audioTreamTag(), 99);
}

TEST(DataResource, AKeyMissingFromAnOlderArchiveKeepsItsDefault)
{
    auto page = std::make_shared<DVDPageData>();
    page->setName(QStringLiteral("old"));
    const QString dir = TestSupport::freshFolder(QStringLiteral("tree-older"));
    ASSERT_TRUE(TestSupport::writeFile(dir + QStringLiteral("/page"),
        Platform::KeyedArchiver::archivedData(Platform::Value(page))));
    // Writes a second archive in which the menuPage key of DVDPageData is dropped. The original
    // file stays as the input.
    ASSERT_TRUE(
        ProjectFixtures::craftArchive(dir + QStringLiteral("/page"), dir + QStringLiteral("/older"),
            { QStringLiteral("drop"), QStringLiteral("DVDPageData"), QStringLiteral("menuPage") }));
    const auto older = Platform::KeyedUnarchiver::unarchiveTopLevelObject(
        TestSupport::readFile(dir + QStringLiteral("/older")))
                           .toObject<DVDPageData>();
    ASSERT_TRUE(older);
    // The name shows that the remaining keys were read, so the page was not simply replaced by a
    // fresh one.
    EXPECT_EQ(older->name(), QStringLiteral("old"));
    EXPECT_FALSE(older->menuPage());
    EXPECT_TRUE(older->titleDataArray().empty());
}

// Model and view point at each other. If the view owned its model, the pair would keep each other
// alive and the checks after the inner block would fail.
TEST(DataResource, RowViewsPointBackWithoutOwning)
{
    auto pageView = std::make_shared<DVDPageDataView>();
    auto titleView = std::make_shared<TitleDataView>();
    auto clipView = std::make_shared<MediaDataView>();
    {
        // These locals hold the models and go at the end of the block, while the views outlive
        // them outside it.
        auto page = std::make_shared<DVDPageData>();
        auto title = std::make_shared<DVDTitleData>();
        auto clip = std::make_shared<MediaData>();
        page->setDvdPageView(pageView);
        pageView->setPage(page);
        title->setTitleDataView(titleView);
        titleView->setTitle(title);
        clip->setMediaDataView(clipView);
        clipView->setMedia(clip);
        EXPECT_EQ(pageView->page(), page);
        // The row views are not archived.
        const auto loaded = roundTrip(page);
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(loaded->dvdPageView());
    }
    // The model objects are gone: the rows find their links empty.
    EXPECT_FALSE(pageView->page());
    EXPECT_FALSE(titleView->title());
    EXPECT_FALSE(clipView->media());
}

// Moves one clip from a title to a merged clip. Joining the title keeps its chapter flag, while
// joining the merged clip clears the title link, the flag and the chapter list and marks the clip
// as a chapter itself.
TEST(MediaData, ChaptersAndTitleClips)
{
    auto title = std::make_shared<DVDTitleData>();
    auto merged = std::make_shared<MediaData>();
    auto chapter = std::make_shared<MediaData>();
    // Gives the clip a chapter of its own, so that the later check for an empty list has something
    // to detect.
    chapter->setSubMediaArray({ std::make_shared<MediaData>() });
    chapter->setHasSubMedia(true);
    chapter->flushSuperTitleData(title);
    EXPECT_EQ(chapter->superTitleData(), title);
    EXPECT_TRUE(chapter->hasSubMedia()); // kept by flushSuperTitleData
    chapter->flushSuperMediaData(merged);
    EXPECT_FALSE(chapter->superTitleData());
    EXPECT_FALSE(chapter->hasSubMedia());
    EXPECT_TRUE(chapter->isSubMedia());
    EXPECT_TRUE(chapter->subMediaArray().empty());
    EXPECT_EQ(chapter->superMediaData(), merged);
}

} // namespace
