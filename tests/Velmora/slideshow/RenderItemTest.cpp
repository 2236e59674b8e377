/*
 * Checks the slideshow model: how its length and speed factor follow from the photo count, the
 * per-photo time and the ratios, what a new, merged or decoded slideshow holds, and how photos and
 * music are added, saved and opened. The tests of lengths, music and flags build on bare photos
 * from slideshowOf, while those that need real pictures get them through ProjectFixtures. Decoding
 * is tested by archiving an item and reading it back, once with keys dropped from the archive
 * file. PhotoItem's work folder is set through a static call, so it is shared state, and two tests
 * set their own before they make photos.
 */
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/ProjectFileNames.h>
#include <slideshow/MediaItem.h>
#include <slideshow/PhotoItem.h>
#include <slideshow/RenderController.h>
#include <slideshow/RenderItem.h>
#include <slideshow/SlideshowItem.h>

#include "TestSupport.h"
#include "support/ProjectFixtures.h"

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>

#include <gtest/gtest.h>

#include <QUrl>

#include <cmath>
#include <limits>

namespace {

// The photos are default objects with no picture or path, which is enough wherever only their
// number, names or flags count. The template and the per-photo time stay those of a new
// RenderItem, so slideshowOf(3) lasts 15 s until a test changes it.
std::shared_ptr<RenderItem> slideshowOf(int photos)
{
    auto item = std::make_shared<RenderItem>();
    RenderItem::PhotoList list;
    for (int i = 0; i < photos; ++i)
        list.push_back(std::make_shared<PhotoItem>());
    item->setMtAryPhotoItems(list);
    return item;
}

TEST(RenderItem, SlideshowLengths)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        int photos;
        double duration, first, last;
        double expected;
    };
    // Where a row has a ratio that is zero, negative or not finite, the expected length is
    // reckoned with 1 in its place. A per-photo time that is zero, negative or NaN gives length 0
    // instead.
    const Case cases[] = {
        { 0, 5, 1, 1, 0 }, { 1, 5, 1.5, 2, 17.5 }, // one photo is shown twice: (F + L) d
        { 2, 5, 1.5, 2, 17.5 }, { 3, 4, 2, 0.5, 14 }, // (F + L + n - 2) d
        { 10, 5, 1, 1, 50 }, // the defaults
        { 3, 5, 0, 1, 15 }, // a template without "FirstRatio": 0 counts as 1
        { 3, 5, nan, -2, 15 }, { 3, 5, inf, 1, 15 },
        { 3, 0, 1, 1, 0 }, // no per-photo time: an empty slideshow
        { 3, nan, 1, 1, 0 }, { 3, -1, 1, 1, 0 }, { 3, 1e300, 1, 1, 360000 }, // at most 100 hours
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.photos << " photos, " << c.duration << " s");
        auto item = slideshowOf(c.photos);
        item->oSlideshowItem()->setDDuration(c.duration);
        item->oSlideshowItem()->setDFirstRatio(c.first);
        item->oSlideshowItem()->setDLastRatio(c.last);
        // Worked through for three photos of 4 s with ratios 2 and 0.5: the first lasts 8 s, the
        // middle one 4 s and the last 2 s, together 14 s.
        EXPECT_DOUBLE_EQ(item->slideshowDuration(), c.expected);
        // The speed factor divides slideshow time to give template time, so it has to stay finite
        // and above zero even for the rows whose per-photo time is 0, negative or NaN.
        EXPECT_TRUE(std::isfinite(item->slideshowMetaRatio()));
        EXPECT_GT(item->slideshowMetaRatio(), 0);
    }
    // slideshowPhotoItems() is the list as shown, in which a single photo stands twice; this is
    // why one photo and two photos have the same length above.
    EXPECT_EQ(slideshowOf(1)->slideshowPhotoItems().size(), 2u);
}

TEST(RenderItem, ANewSlideshowTakesTheDefaultTemplate)
{
    // The item below takes its values from this information, so a missing default template should
    // stop the test here and not show up as a row of wrong numbers.
    const auto information = RenderController::defaultInformation();
    ASSERT_TRUE(information);
    const RenderItem item;
    const auto slideshow = item.oSlideshowItem();
    ASSERT_TRUE(slideshow);
    EXPECT_EQ(item.slideshowName(), QStringLiteral("Cube New.qtz"));
    EXPECT_EQ(slideshow->strValidIndexsName(), QStringLiteral("Cube New Index.qtz"));
    EXPECT_DOUBLE_EQ(slideshow->dBestDuration(), 5.0);
    EXPECT_DOUBLE_EQ(slideshow->dMaxDuration(), 20.0);
    EXPECT_DOUBLE_EQ(slideshow->dFirstRatio(), 1.0);
    EXPECT_DOUBLE_EQ(slideshow->dLastRatio(), 1.0);
    EXPECT_DOUBLE_EQ(slideshow->dDuration(), 5.0); // the user's time is not the template's
    EXPECT_TRUE(item.bKeepStandardRatio());
    EXPECT_TRUE(item.mtAryPhotoItems().empty());
    EXPECT_TRUE(item.audioItems().empty());

    // A decoded slideshow keeps what it was saved with, not the default template.
    auto saved = slideshowOf(2);
    // An empty name and a best duration of 4 both differ from what a new object holds ("Cube
    // New.qtz" and 5), so a default that survives decoding would be noticed.
    saved->oSlideshowItem()->setStrSlideshowName(QString());
    saved->oSlideshowItem()->setDBestDuration(4.0);
    const auto back = Platform::KeyedUnarchiver::unarchiveTopLevelObject(
        Platform::KeyedArchiver::archivedData(Platform::Value(saved)))
                          .toObject<RenderItem>();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->slideshowName().isEmpty());
    EXPECT_DOUBLE_EQ(back->oSlideshowItem()->dBestDuration(), 4.0);
}

// The factor is the per-photo time divided by the template's best duration, here 10 / 4 = 2.5.
// When either of them is 0 the quotient is of no use as a divisor, and 1 is given.
TEST(RenderItem, TheSpeedFactorNeverDividesByZero)
{
    auto item = slideshowOf(2);
    item->oSlideshowItem()->setDDuration(10);
    item->oSlideshowItem()->setDBestDuration(4);
    EXPECT_DOUBLE_EQ(item->slideshowMetaRatio(), 2.5);
    item->oSlideshowItem()->setDBestDuration(0); // a template without "NormalDuration"
    EXPECT_DOUBLE_EQ(item->slideshowMetaRatio(), 1.0);
    item->oSlideshowItem()->setDDuration(0);
    EXPECT_DOUBLE_EQ(item->slideshowMetaRatio(), 1.0);
    // The template information merges its numbers; a missing one gives 0.
    item->slideshowMergeFrom({ { QStringLiteral("QuartzName"), QStringLiteral("Cube New.qtz") },
        { QStringLiteral("NormalDuration"), 6.0 }, { QStringLiteral("LastRatio"), 2.0 } });
    // The map has no "FirstRatio", so the merge stores 0 over the earlier 1. The stored number and
    // the one used for lengths differ on purpose: dFirstRatio() gives the raw 0,
    // slideshowFirstRatio() turns it into 1.
    EXPECT_EQ(item->slideshowName(), QStringLiteral("Cube New.qtz"));
    EXPECT_DOUBLE_EQ(item->oSlideshowItem()->dBestDuration(), 6.0);
    EXPECT_DOUBLE_EQ(item->oSlideshowItem()->dFirstRatio(), 0.0);
    EXPECT_DOUBLE_EQ(item->slideshowFirstRatio(), 1.0);
    // The 0 is the one set before the merge. The per-photo time belongs to the user, so changing
    // the template must leave it alone.
    EXPECT_DOUBLE_EQ(item->oSlideshowItem()->dDuration(), 0.0); // not merged
}

TEST(RenderItem, MusicIsEmptyWithoutMusicPhotosOrLength)
{
    auto music = std::make_shared<MediaItem>();
    music->setVcmovie(std::make_shared<VCMovie>());
    // Trim times are in microseconds: 25000000 is 25 s, longer than the 15 s of the slideshow
    // below, so one clip is enough to cover it.
    music->vcmovie()->setTrimStop(25000000);

    auto item = slideshowOf(3);
    EXPECT_TRUE(item->audioVcMovies().empty());
    item->setAudioItems({ music });
    EXPECT_EQ(item->audioVcMovies().size(), 1u); // 15 s of a 25 s clip
    // The music item is still there, but a length of 0 leaves nothing to play it under. The empty
    // slideshow below reaches the same result through its missing photos.
    item->oSlideshowItem()->setDDuration(0);
    EXPECT_TRUE(item->audioVcMovies().empty());
    auto none = slideshowOf(0);
    none->setAudioItems({ music });
    EXPECT_TRUE(none->audioVcMovies().empty());
}

TEST(RenderItem, DecodingSetsTheSlideshowFlagOnEveryPhoto)
{
    auto item = slideshowOf(2);
    // The photos are shared pointers, so a change made through the returned list reaches the
    // slideshow's own photos.
    item->mtAryPhotoItems()[0]->setStrSavedName(QStringLiteral("Image-1"));
    item->mtAryPhotoItems()[1]->setStrSavedName(QStringLiteral("Image-2"));
    // The slideshow's flag is set before the photos' flags. The photos are then archived with the
    // opposite value, and only decoding can bring the two into line.
    item->setBKeepStandardRatio(false);
    for (const auto &photo : item->mtAryPhotoItems())
        photo->setBKeepStandardRatio(true); // a photo's own flag loses
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::Value(item));
    const auto back
        = Platform::KeyedUnarchiver::unarchiveTopLevelObject(data).toObject<RenderItem>();
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->bKeepStandardRatio());
    ASSERT_EQ(back->mtAryPhotoItems().size(), 2u);
    for (const auto &photo : back->mtAryPhotoItems())
        EXPECT_FALSE(photo->bKeepStandardRatio());
    EXPECT_EQ(back->mtAryPhotoItems()[1]->strSavedName(), QStringLiteral("Image-2"));
    EXPECT_DOUBLE_EQ(back->oSlideshowItem()->dDuration(), 5.0);

    // An archive without the flag, and a template without a number: false and 0, not the
    // defaults of a new object.
    const QString dir = TestSupport::freshFolder(QStringLiteral("render-decode"));
    // The archive goes through files because craftArchive reads one path and writes another. The
    // second call starts from the result of the first, so "bare" lacks both the slideshow's flag
    // and the template's maximum.
    ASSERT_TRUE(TestSupport::writeFile(dir + QStringLiteral("/full"), data));
    ASSERT_TRUE(ProjectFixtures::craftArchive(dir + QStringLiteral("/full"),
        dir + QStringLiteral("/no-flag"),
        { QStringLiteral("drop"), QStringLiteral("RenderItem"),
            QStringLiteral("RI_KeepStandardRatio") }));
    ASSERT_TRUE(ProjectFixtures::craftArchive(dir + QStringLiteral("/no-flag"),
        dir + QStringLiteral("/bare"),
        { QStringLiteral("drop"), QStringLiteral("SlideshowItem"),
            QStringLiteral("SI_MaxDuration") }));
    const auto bare = Platform::KeyedUnarchiver::unarchiveTopLevelObject(
        TestSupport::readFile(dir + QStringLiteral("/bare")))
                          .toObject<RenderItem>();
    ASSERT_TRUE(bare);
    // A new RenderItem has this flag set to true, so false shows that a missing key does not fall
    // back on the constructor's value. The photos must follow the slideshow here as well.
    EXPECT_FALSE(bare->bKeepStandardRatio());
    for (const auto &photo : bare->mtAryPhotoItems())
        EXPECT_FALSE(photo->bKeepStandardRatio());
    // A new slideshow has 20 here. The per-photo time below was not dropped from the archive and
    // comes back as saved.
    EXPECT_DOUBLE_EQ(bare->oSlideshowItem()->dMaxDuration(), 0.0);
    EXPECT_DOUBLE_EQ(bare->oSlideshowItem()->dDuration(), 5.0);
}

// Saving copies the photos and the music into two folders of the package; loading then points the
// items at those copies. The save comes first, since the last check needs a picture at the new
// path.
TEST(RenderItem, SavingMakesBothSlideshowFolders)
{
    const auto sample = ProjectFixtures::buildSample(QStringLiteral("render-save"));
    const auto slideshow = sample.slideshowSource->imageSource();
    ASSERT_EQ(slideshow->mtAryPhotoItems().size(), 3u);
    const QString package = TestSupport::freshFolder(QStringLiteral("render-save/package"));
    ASSERT_TRUE(slideshow->saveSourceAtPath(package).placed());
    EXPECT_EQ(TestSupport::filesIn(package + QStringLiteral("/slideshow-photo")).size(), 3);
    // The comparison is with a whole list, so it also fails if the folder holds a second file
    // beside the music's copy.
    EXPECT_EQ(TestSupport::filesIn(package + QStringLiteral("/slideshow-audio")),
        QStringList(slideshow->audioItems()[0]->itemPathName()));
    slideshow->loadSourceAtPath(package);
    EXPECT_TRUE(slideshow->mtAryPhotoItems()[0]->strImagePath().startsWith(
        package + QStringLiteral("/slideshow-photo/Image-")));
    EXPECT_FALSE(slideshow->mtAryPhotoItems()[0]->originalCIImage().isNull());
}

TEST(RenderItem, PhotosGivenAsURLsAreReadFromTheirLocalFiles)
{
    const QString dir = TestSupport::freshFolder(QStringLiteral("render-urls"));
    // Set before the first photo is made, so that working files go to this test's folder and not
    // to the one an earlier test left set.
    PhotoItem::updateAppTempPath(dir + QStringLiteral("/work"));
    // The two pictures differ in shape so that a photo's original size tells which one it is, and
    // with that the order.
    const QString wide
        = ProjectFixtures::picture(QStringLiteral("velmora-photo-url-0.png"), 400, 300);
    const QString tall
        = ProjectFixtures::picture(QStringLiteral("velmora-photo-url-1.png"), 300, 400);
    // Its last part is the name of a picture that does exist, so it has to be refused for its
    // scheme and not because a file is missing.
    const QUrl web(QStringLiteral("https://example.com/velmora-photo-url-0.png"));
    const QUrl gone = QUrl::fromLocalFile(dir + QStringLiteral("/not-there.png"));
    struct Case
    {
        const char *what;
        QList<QUrl> urls;
        std::vector<QSizeF> photos; // the photos added, by their original sizes, in order
        QStringList refused; // each refusal as "path: reason"
    };
    const Case cases[] = {
        { "two local files, in the order given",
            { QUrl::fromLocalFile(tall), QUrl::fromLocalFile(wide) },
            { { 300, 400 }, { 400, 300 } }, {} },
        { "a URL that names no local file is not read as a path",
            { web, QUrl::fromLocalFile(wide) }, { { 400, 300 } },
            { web.toDisplayString() + QStringLiteral(": not a local file") } },
        { "an empty URL", { QUrl() }, {}, { QStringLiteral("an empty URL: not a local file") } },
        { "a local file that is not there", { gone }, {},
            { gone.toLocalFile() + QStringLiteral(": not a picture") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SkippedFiles::List refused;
        const auto item = RenderItem::renderItemWithPhotoURLs(c.urls, &refused);
        // An item comes back even when each URL was refused, as in the rows with the empty URL and
        // the missing file; it then simply has no photos. A refusal does not stop the URLs after
        // it either.
        ASSERT_TRUE(item);
        const auto photos = item->mtAryPhotoItems();
        // Fatal, because the loop below indexes both lists by the size of one. The same goes for
        // the refusals.
        ASSERT_EQ(photos.size(), c.photos.size());
        for (size_t i = 0; i < photos.size(); ++i)
            EXPECT_EQ(photos[i]->szOriginalSize(), c.photos[i]) << i;
        ASSERT_EQ(qsizetype(refused.size()), c.refused.size());
        for (size_t i = 0; i < refused.size(); ++i)
            EXPECT_EQ(refused[i].path + QStringLiteral(": ") + refused[i].reason,
                c.refused[qsizetype(i)]);
    }

    // Adding to a slideshow appends after its photos.
    auto slideshow = RenderItem::renderItemWithPhotoPaths({ wide });
    // addPhotoURLs returns what it refused, so an empty list means that the photo was taken.
    EXPECT_TRUE(slideshow->addPhotoURLs({ QUrl::fromLocalFile(tall) }).empty());
    ASSERT_EQ(slideshow->mtAryPhotoItems().size(), 2u);
    EXPECT_EQ(slideshow->mtAryPhotoItems()[1]->szOriginalSize(), QSizeF(300, 400));
}

// Opening works on names alone: the package folder does not exist, and yet the paths are set. A
// copy that is missing is thus still looked for in the package and not at the old place.
TEST(RenderItem, OpeningPointsEveryCopyIntoThePackageEvenWhenItIsMissing)
{
    auto slideshow = slideshowOf(2);
    slideshow->mtAryPhotoItems()[0]->setStrSavedName(QStringLiteral("Image-17"));
    slideshow->mtAryPhotoItems()[0]->setStrImagePath(QStringLiteral("/tmp/work/1.jpg"));
    // Joined to the photo folder, this name would lead to /nowhere/disc.package/Image-18, outside
    // slideshow-photo. Such a name gives an empty path.
    slideshow->mtAryPhotoItems()[1]->setStrSavedName(QStringLiteral("../Image-18")); // not ours
    auto music = std::make_shared<MediaItem>();
    music->setItemPathName(ProjectFileNames::musicCopyName(QStringLiteral("/m/song.mp3")));
    music->setPath(QStringLiteral("/m/song.mp3"));
    slideshow->setAudioItems({ music });

    const QString package = QStringLiteral("/nowhere/disc.package");
    // The old path "/tmp/work/1.jpg" of the first photo and the "/m/song.mp3" of the music must
    // both give way to the package's folders.
    slideshow->loadSourceAtPath(package);
    EXPECT_EQ(slideshow->mtAryPhotoItems()[0]->strImagePath(),
        package + QStringLiteral("/slideshow-photo/Image-17"));
    EXPECT_TRUE(slideshow->mtAryPhotoItems()[1]->strImagePath().isEmpty());
    EXPECT_EQ(music->path(), package + QStringLiteral("/slideshow-audio/") + music->itemPathName());
}

// A photo added to a slideshow is prepared as the slideshow says, before and after the project
// is opened again: the slideshow's flag wins over the photo's own.
TEST(RenderItem, PhotosAddedLaterTakeTheSlideshowsFlag)
{
    PhotoItem::updateAppTempPath(TestSupport::freshFolder(QStringLiteral("render-flag/work")));
    // A 16:9 photo: fitted into the 4:3 box it has black bands, cut to fill it none.
    const QString wide
        = ProjectFixtures::picture(QStringLiteral("velmora-photo-flag.png"), 640, 360);
    enum class Way { AddPaths, AddItems, SetList };
    struct Case
    {
        const char *what;
        Way way;
        bool keep;
    };
    const Case cases[] = {
        { "added by path to a slideshow that cuts", Way::AddPaths, false },
        { "added as items to a slideshow that cuts", Way::AddItems, false },
        { "given as the list of a slideshow that cuts", Way::SetList, false },
        { "added by path to a slideshow that fits", Way::AddPaths, true },
        { "added as items to a slideshow that fits", Way::AddItems, true },
    };
    // Looks at one pixel in the middle column, four rows from the top. In a 4:3 box 540 high and
    // so 720 wide, for example, a fitted 16:9 photo is 405 high, which leaves about 67 black rows
    // above it. Cut to fill the box, the photo reaches the top and the pixel has its colour.
    const auto hasBands = [](const std::shared_ptr<PhotoItem> &photo) {
        const auto picture = photo->slideshowCIImageInSize({ 960, 540 });
        const QImage drawn = picture.render(picture.extent());
        return drawn.pixelColor(480, 4) == QColor(Qt::black);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto slideshow = RenderItem::renderItemWithPhotoPaths({ wide });
        // The flag is set after the first photo is in and before the second comes, so the second
        // has to take it at the moment it is added.
        slideshow->setBKeepStandardRatio(c.keep);
        auto photo = PhotoItem::itemWithPhotoPath(wide);
        ASSERT_TRUE(photo);
        photo->setBKeepStandardRatio(!c.keep); // its own flag loses
        switch (c.way) {
        case Way::AddPaths:
            slideshow->addPhotoPaths({ wide });
            break;
        case Way::AddItems:
            slideshow->addPhotoItems({ photo });
            break;
        case Way::SetList:
            // Setting the list replaces the whole of it. The first photo is passed along again so
            // that the added one stands at index 1, as in the other two ways.
            slideshow->setMtAryPhotoItems({ slideshow->mtAryPhotoItems()[0], photo });
            break;
        }
        ASSERT_EQ(slideshow->mtAryPhotoItems().size(), 2u);
        const auto added = slideshow->mtAryPhotoItems()[1];
        EXPECT_EQ(added->bKeepStandardRatio(), c.keep);
        // The flag alone is not enough: the prepared picture has to agree with it, and a photo
        // prepared before the flag changed would not.
        EXPECT_EQ(hasBands(added), c.keep);

        const auto back = Platform::KeyedUnarchiver::unarchiveTopLevelObject(
            Platform::KeyedArchiver::archivedData(Platform::Value(slideshow)))
                              .toObject<RenderItem>();
        ASSERT_TRUE(back);
        // The slideshow was archived without being saved into a package, so the decoded photo is
        // given the path of the one it is compared with.
        back->mtAryPhotoItems()[1]->setStrImagePath(added->strImagePath());
        EXPECT_EQ(hasBands(back->mtAryPhotoItems()[1]), hasBands(added));
    }
}

} // namespace
