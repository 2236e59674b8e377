/*
 * Exercises the slideshow template library by building small plugin folders on disk, constructing
 * a controller over them and checking what its lookups return. A template's information dictionary
 * is the thread through the tests: it is written to a file, loaded, found by index or name, and
 * passed back with a rendering size added to get an item, thumbnail or renderer. Folders are
 * filled before the controller is built, and log captures are opened before the calls whose
 * messages they check. One test feeds number completion directly with dictionaries, and the last
 * renders a shipped template to compare sharpened and plain frames.
 */
#include "slideshow/RenderController.h"
#include "TestSupport.h"
#include "slideshow/QuartzController.h"
#include "slideshow/SlideshowRenderer.h"
#include "slideshow/TolvaneRenderer.h"
#include "support/SlideshowFixtures.h"

#include <composition/SharpenLuminance.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <sys/stat.h>

using Platform::Value;
using Platform::ValueMap;

namespace {

// Builds the dictionary of a template whose numbers are usable as they stand, so a test changes
// only the entry it is about. A null index, the default, turns into the usual "<name> Index.qtz",
// while an empty but non-null string is kept as an empty index name.
QVariantMap templateInfo(const QString &name, const QString &index = {})
{
    QVariantMap info { { "QuartzName", name + ".qtz" }, { "ThumbnailName", name + ".png" },
        { "NormalDuration", 4.0 }, { "MaxDuration", 30.0 }, { "FirstRatio", 1.0 },
        { "LastRatio", 1.0 }, { "BestDuration", 16.0 }, { "BestCount", 4 } };
    // The test has to be isNull and not isEmpty: QString("") is empty but not null, and that is
    // how a caller asks for a template without an index composition.
    info.insert("QuartzIndex", index.isNull() ? name + " Index.qtz" : index);
    return info;
}

// Saves a 160 by 120 picture, the size the thumbnail checks expect back. QImage::save creates no
// folders, so the template has to be written first. The ASSERT returns only from this helper; a
// failed save marks the test as failed, but the test body goes on.
void writeThumbnail(const QString &path)
{
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkCyan);
    ASSERT_TRUE(thumbnail.save(path));
}

// Takes the dictionary by value, so a caller can derive several sizes from one information without
// the sizes leaking from one call into the next. An existing size is overwritten.
ValueMap withSize(ValueMap info, double w, double h)
{
    info["RenderingWidth"] = w;
    info["RenderingHeight"] = h;
    return info;
}

// An absent name gives an empty string, so a wrong dictionary shows up as a failed comparison
// rather than a dereferenced end iterator.
QString nameOf(const ValueMap &info)
{
    const auto it = info.find("QuartzName");
    return it == info.end() ? QString() : it->second.toString();
}

} // namespace

// File names in a template are resolved against the folder its list lies in, not against the
// plugin's root. The "Deep.qtz" put at the top is a decoy: it must neither be counted as a
// template nor be picked as the deep template's composition.
TEST(RenderController, findsATemplateAtAnyDepthWithItsFilesBesideIt)
{
    const QString plugin = TestSupport::freshFolder("plugin-deep");
    const QString deep = plugin + "/Deeper/Still";
    SlideshowFixtures::writeTemplate(deep, "Deep", templateInfo("Deep"));
    writeThumbnail(deep + "/Deep.png");
    SlideshowFixtures::writeTemplate(plugin, "Top", templateInfo("Top"));
    // A file of the same name at the top is not the one the deep template names.
    TestSupport::writeFile(plugin + "/Deep.qtz", "not a composition");

    const RenderController library(plugin);
    ASSERT_EQ(library.quartzsCount(), 2u);
    EXPECT_EQ(nameOf(library.informationAtIndex(0)), "Deep.qtz"); // "Deeper/..." sorts first
    EXPECT_EQ(nameOf(library.informationAtIndex(1)), "Top.qtz");
    const auto item = library.quartzItemWithInformation(*library.informationOfName("Deep.qtz"));
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->oComposition());
    EXPECT_EQ(item->oComposition()->path(), deep + "/Deep.qtz");
    ASSERT_TRUE(item->oCompositionIndexs());
    EXPECT_EQ(item->oCompositionIndexs()->path(), deep + "/Deep Index.qtz");
    EXPECT_EQ(item->imgThumbnail().size(), QSize(160, 120));
    EXPECT_EQ(library.thumbnailWithInformation(item->dicInformation()).size(), QSize(160, 120));
    // The index found by name is the same position that informationAtIndex takes: "Top.qtz" is
    // second in both.
    EXPECT_EQ(library.oSlideshowQuartzController().getQuartzIndexByName("Top.qtz"), 1);
}

// The empty index name costs the template only its index renderer. The composition still loads and
// the slideshow renderer is still made from the same dictionary and size.
TEST(RenderController, anEmptyIndexNameGivesATemplateWithoutIndexComposition)
{
    const QString plugin = TestSupport::freshFolder("plugin-noindex");
    SlideshowFixtures::writeTemplate(plugin, "Plain", templateInfo("Plain", ""));
    const RenderController library(plugin);
    const auto item = library.oSlideshowQuartzController().getQuartzItemByName("Plain.qtz");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->oComposition());
    EXPECT_FALSE(item->oCompositionIndexs());
    EXPECT_FALSE(library.indexsRenderWithInformation(withSize(item->dicInformation(), 96, 72)));
    EXPECT_TRUE(library.slideshowRendererWithInformation(withSize(item->dicInformation(), 96, 72)));
}

// The twins differ in NormalDuration, 3 against 7, to show which one was found. Both are usable
// values, so completion leaves them alone. Path order decides: "a" comes before "b", so the name
// leads to index 0 and to the dictionary holding 3.
TEST(RenderController, twoTemplatesOfOneNameAreFoundAsTheFirst)
{
    const QString plugin = TestSupport::freshFolder("plugin-twins");
    QVariantMap first = templateInfo("Twin"), second = templateInfo("Twin");
    first.insert("NormalDuration", 3.0);
    second.insert("NormalDuration", 7.0);
    SlideshowFixtures::writeTemplate(plugin + "/a", "Twin", first);
    SlideshowFixtures::writeTemplate(plugin + "/b", "Twin", second);
    const RenderController library(plugin);
    ASSERT_EQ(library.quartzsCount(), 2u);
    const auto info = library.informationOfName("Twin.qtz");
    ASSERT_TRUE(info);
    EXPECT_DOUBLE_EQ(info->at("NormalDuration").toDouble(), 3.0);
    // An item is looked up from the dictionary too, and it must lead to the same twin as the name
    // did.
    EXPECT_EQ(
        library.quartzItemWithInformation(*info)->oComposition()->path(), plugin + "/a/Twin.qtz");
    EXPECT_EQ(library.oSlideshowQuartzController().getQuartzIndexByName("Twin.qtz"), 0);
}

// Three kinds of miss are told apart: an index past the end gives an empty dictionary, an unknown
// name gives nothing, and the index lookup gives -1.
TEST(RenderController, pastTheEndIsAnEmptyDictionaryAndAnUnknownNameIsNothing)
{
    const QString plugin = TestSupport::freshFolder("plugin-lookups");
    SlideshowFixtures::writeTemplate(plugin, "Only", templateInfo("Only"));
    const RenderController library(plugin);
    EXPECT_TRUE(library.informationAtIndex(1).empty());
    // Adding one to the largest size_t wraps to 0, so a bounds check written as index + 1 would
    // let this value through.
    EXPECT_TRUE(library.informationAtIndex(std::numeric_limits<size_t>::max()).empty());
    EXPECT_FALSE(library.informationOfName("Only"));
    EXPECT_FALSE(library.informationOfName("only.qtz")); // the whole name, exactly
    EXPECT_TRUE(library.informationOfName("Only.qtz"));
    EXPECT_FALSE(library.quartzItemWithInformation({}));
    EXPECT_TRUE(library.thumbnailWithInformation({ { "QuartzName", "Gone.qtz" } }).isNull());
    EXPECT_EQ(library.oSlideshowQuartzController().getQuartzIndexByName("Gone.qtz"), -1);

    // A folder that does not exist makes an empty library; construction does not fail, and lookups
    // miss as usual.
    const RenderController none(plugin + "/missing");
    EXPECT_EQ(none.quartzsCount(), 0u);
    EXPECT_FALSE(none.informationOfName("Only.qtz"));
}

// Fractions of a pixel are cut off, not rounded: 960.6 by 720.9 becomes 960 by 720, where rounding
// would give 961 by 721. The three kinds of renderer must agree on this.
TEST(RenderController, renderersTakeWholePixelsAndAZeroSideIsRefused)
{
    const QString plugin = TestSupport::freshFolder("plugin-sizes");
    SlideshowFixtures::writeTemplate(plugin, "Sized", templateInfo("Sized"));
    const RenderController library(plugin);
    const ValueMap info = *library.informationOfName("Sized.qtz");

    const auto preview = library.renderWithInformation(withSize(info, 960.6, 720.9));
    const auto slideshow = library.slideshowRendererWithInformation(withSize(info, 960.6, 720.9));
    const auto index = library.indexsRenderWithInformation(withSize(info, 960.6, 720.9));
    ASSERT_TRUE(preview && slideshow && index);
    EXPECT_EQ(preview->size(), QSize(960, 720));
    EXPECT_EQ(slideshow->size(), QSize(960, 720));
    EXPECT_EQ(index->size(), QSize(960, 720));
    EXPECT_TRUE(preview->bBeSharpen());
    EXPECT_DOUBLE_EQ(preview->dSharpeness(), 0.4);
    EXPECT_EQ(preview->oSharpenFilter()->name(), "CISharpenLuminance");
    // The frame a slideshow snapshot gives has the renderer's size.
    EXPECT_EQ(slideshow->snapshotCIImageAtTime(0).extent(), QRectF(0, 0, 960, 720));

    // The capture starts after the valid renderers are made, so the count covers just the four
    // refused requests: zero width twice, zero height once, and a dictionary with no size, which
    // is refused like a zero.
    const TestSupport::LogCapture log("platform");
    EXPECT_FALSE(library.renderWithInformation(withSize(info, 0, 720)));
    EXPECT_FALSE(library.slideshowRendererWithInformation(withSize(info, 0, 720)));
    EXPECT_FALSE(library.indexsRenderWithInformation(withSize(info, 720, 0)));
    EXPECT_FALSE(library.renderWithInformation(info)); // no size at all
    EXPECT_EQ(log.lines().count("Invilidate Size"), 4);
}

// No thumbnail file is written. The capture is opened before the library so that a message from
// loading is included, and contains on the list of lines matches a whole entry, here the file name
// with its newline.
TEST(RenderController, aThumbnailThatCannotBeReadIsLoggedAndLeftOut)
{
    const QString plugin = TestSupport::freshFolder("plugin-nothumbnail");
    SlideshowFixtures::writeTemplate(plugin, "Bare", templateInfo("Bare"));
    const TestSupport::LogCapture log("velmora");
    const RenderController library(plugin);
    const auto item = library.oSlideshowQuartzController().getQuartzItemByName("Bare.qtz");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->imgThumbnail().isNull());
    EXPECT_TRUE(log.lines().contains("Bare.png\n")) << qPrintable(log.lines().join('|'));
}

TEST(RenderController, aCompositionThatCannotBeLoadedLeavesTheItemInTheList)
{
    const QString plugin = TestSupport::freshFolder("plugin-broken");
    SlideshowFixtures::writeTemplate(plugin, "Broken", templateInfo("Broken"));
    // Replaces the composition that writeTemplate has just made, so it must come after it. The new
    // content is a well-formed property list, but one that holds no composition.
    TestSupport::writeFile(plugin + "/Broken.qtz", "<plist><dict/></plist>");
    const RenderController library(plugin);
    const auto item = library.oSlideshowQuartzController().getQuartzItemByName("Broken.qtz");
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->oComposition());
    // The two compositions load independently: the broken main one leaves the index composition
    // usable, while a slideshow renderer, which needs the main one, is not given.
    EXPECT_TRUE(item->oCompositionIndexs());
    EXPECT_FALSE(
        library.slideshowRendererWithInformation(withSize(item->dicInformation(), 96, 72)));
}

// Rows pair a given dictionary with the numbers expected after completion. Usable values stay,
// even if they disagree with each other: "complete" keeps a BestDuration of 9 although 3 photos of
// 4 seconds make 12. A missing BestDuration is worked out from the completed values, so "nothing"
// gives 8 times 5, which is 40, and "not numbers" cuts 2.7 to 2 and gives 2 times 5, which is 10.
// With one photo the first ratio counts: 6 times 0.5 is 3.
TEST(QuartzController, templateNumbersAreCompletedWhereTheyCannotBeUsed)
{
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *what;
        ValueMap given;
        // The expected results, in the order in which the rows list them after the given
        // dictionary.
        double normal, first, last, bestDuration;
        int64_t bestCount;
    };
    const Case cases[] = {
        { "complete",
            { { "NormalDuration", 4.0 }, { "FirstRatio", 1.5 }, { "LastRatio", 2.0 },
                { "BestDuration", 9.0 }, { "BestCount", 3 } },
            4, 1.5, 2, 9, 3 },
        // A missing NormalDuration made the per-photo speed infinite; it takes the default.
        { "nothing", {}, 5, 1, 1, 40, 8 },
        { "bad numbers",
            { { "NormalDuration", 0.0 }, { "FirstRatio", nan }, { "LastRatio", -1.0 },
                { "BestCount", 12 }, { "BestDuration", inf } },
            5, 1, 1, 40, 8 },
        { "not numbers", { { "NormalDuration", "six" }, { "BestCount", 2.7 } }, 5, 1, 1, 10, 2 },
        { "one best photo",
            { { "NormalDuration", 6.0 }, { "FirstRatio", 0.5 }, { "BestCount", 1 } }, 6, 0.5, 1, 3,
            1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ValueMap done = QuartzController::completedInformation(c.given);
        EXPECT_DOUBLE_EQ(done.at("NormalDuration").toDouble(), c.normal);
        EXPECT_DOUBLE_EQ(done.at("FirstRatio").toDouble(), c.first);
        EXPECT_DOUBLE_EQ(done.at("LastRatio").toDouble(), c.last);
        EXPECT_DOUBLE_EQ(done.at("BestDuration").toDouble(), c.bestDuration);
        EXPECT_EQ(done.at("BestCount").toInt64(), c.bestCount);
        // No row gives MaxDuration, so this checks that completion adds it and that the added
        // value is finite.
        EXPECT_TRUE(std::isfinite(done.at("MaxDuration").toDouble()));
    }
    // Everything else stays as given.
    const ValueMap done
        = QuartzController::completedInformation({ { "QuartzName", "X.qtz" }, { "Extra", true } });
    EXPECT_EQ(done.at("QuartzName").toString(), "X.qtz");
    EXPECT_TRUE(done.at("Extra").toBool());
}

// Completion is also applied to templates read from disk, not only when called directly. A
// BestCount of 20 comes out as 8, and the missing NormalDuration as 5, but the BestDuration of 16
// is not recalculated to 40, because the file's own value is usable.
TEST(QuartzController, theLibraryHandsOutCompletedNumbers)
{
    const QString plugin = TestSupport::freshFolder("plugin-complete");
    QVariantMap info = templateInfo("Loose");
    info.remove("NormalDuration");
    info.insert("BestCount", 20);
    SlideshowFixtures::writeTemplate(plugin, "Loose", info);
    const RenderController library(plugin);
    const ValueMap loaded = *library.informationOfName("Loose.qtz");
    EXPECT_DOUBLE_EQ(loaded.at("NormalDuration").toDouble(), 5);
    EXPECT_EQ(loaded.at("BestCount").toInt64(), 8);
    EXPECT_DOUBLE_EQ(loaded.at("BestDuration").toDouble(), 16); // as the file gives it
}

// Templates come from outside: a template list that cannot be read is skipped with a
// warning naming it (it was listed as a nameless entry); a composition or thumbnail that
// is a device or a FIFO is refused unread (/dev/zero was read until memory ran out); a
// list that shares references is checked with a template's limits, not a project's.
TEST(HostileInput, UnreadableSlideshowTemplatesAreSkippedWithinBounds)
{
    const QString plugin = TestSupport::freshFolder("plugin-hostile");
    SlideshowFixtures::writeTemplate(plugin, "Good", templateInfo("Good"));
    writeThumbnail(plugin + "/Good.png");
    SlideshowFixtures::writeTemplate(plugin, "Devices", templateInfo("Devices"));
    // The regular file has to go first, since neither QFile::link nor mkfifo replaces an existing
    // name.
    ASSERT_TRUE(QFile::remove(plugin + "/Devices.qtz"));
    ASSERT_TRUE(QFile::link("/dev/zero", plugin + "/Devices.qtz"));
    ASSERT_TRUE(QFile::remove(plugin + "/Devices Index.qtz"));
    // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing
    // here does, so a loader that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(plugin + "/Devices Index.qtz").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", plugin + "/Devices.png"));
    ASSERT_TRUE(TestSupport::writeFile(plugin + "/Garbage.plist", "not a property list"));
    const QString shared = TestSupport::badInput("F2-bplist-shared-refs-676B.bplist");
    ASSERT_FALSE(shared.isEmpty());
    ASSERT_TRUE(QFile::copy(shared, plugin + "/Shared.plist"));
    // The picture is small as a file but large once decoded: 5800 by 5600 pixels at 4 bytes each
    // is 129,920,000 bytes, about 124 MiB.
    const QString bomb = TestSupport::badInput("F13-png-5800x5600-124MiB.png");
    ASSERT_FALSE(bomb.isEmpty());
    SlideshowFixtures::writeTemplate(plugin, "Bomb", templateInfo("Bomb"));
    ASSERT_TRUE(QFile::copy(bomb, plugin + "/Bomb.png"));
    // Taken after the last file is in place and compared at the end, to show that loading leaves
    // the plugin folder as it was.
    const QStringList before = TestSupport::treeOf(plugin);

    const TestSupport::LogCapture log("velmora");
    // Held by pointer so that the construction can run inside the measured call while the library
    // outlives it for the checks below.
    std::unique_ptr<RenderController> library;
    const TestSupport::Cost cost
        = TestSupport::costOf([&] { library = std::make_unique<RenderController>(plugin); });
    EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
    EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
    const auto &items = library->oSlideshowQuartzController().mtAryQuartzItems();
    QStringList names;
    for (const auto &item : items)
        names << item->strQuartzName();
    // Sorted because this test is about which templates are listed, not their order. Devices and
    // Bomb stay in the list with their unusable parts left empty; only the two unreadable lists
    // are missing.
    names.sort();
    EXPECT_EQ(names, QStringList({ "Bomb.qtz", "Devices.qtz", "Good.qtz" }));
    const QString logged = log.lines().join('\n');
    for (const char *skipped : { "/Garbage.plist", "/Shared.plist" })
        EXPECT_TRUE(logged.contains(
            QLatin1String("slideshow template skipped: ") + plugin + QLatin1String(skipped)))
            << skipped << "\n"
            << qPrintable(logged);
    EXPECT_TRUE(logged.contains("the slideshow template ")) << qPrintable(logged);
    const auto devices = library->oSlideshowQuartzController().getQuartzItemByName("Devices.qtz");
    ASSERT_TRUE(devices);
    EXPECT_FALSE(devices->oComposition());
    EXPECT_FALSE(devices->oCompositionIndexs());
    EXPECT_TRUE(devices->imgThumbnail().isNull());
    EXPECT_TRUE(logged.contains("not a regular file")) << qPrintable(logged);
    const auto bombed = library->oSlideshowQuartzController().getQuartzItemByName("Bomb.qtz");
    ASSERT_TRUE(bombed);
    EXPECT_TRUE(bombed->imgThumbnail().isNull());
    // The good template's thumbnail still loads, so refusing its neighbours' files does not affect
    // it.
    EXPECT_FALSE(library->oSlideshowQuartzController()
                     .getQuartzItemByName("Good.qtz")
                     ->imgThumbnail()
                     .isNull());
    EXPECT_EQ(TestSupport::treeOf(plugin), before);
}

// Renders one template at one time with sharpening on, off, and on at strength 0. Time, size and
// photos stay the same throughout, so a difference between the frames comes from the sharpening
// alone.
TEST(SlideshowRenderer, framesAreSharpenedAtTheRenderersSharpnessUnlessItIsTurnedOff)
{
    const RenderController library(SlideshowFixtures::shippedPlugin());
    const auto information = library.informationOfName("Cube New.qtz");
    ASSERT_TRUE(information);
    const QSizeF size(160, 120);
    const auto renderer = library.slideshowRendererWithInformation(
        withSize(*information, size.width(), size.height()));
    ASSERT_TRUE(renderer);
    QVariantList photos;
    for (int j = 0; j < 2; ++j)
        photos << QVariantMap { { "Image",
            QVariant::fromValue(
                SlideshowFixtures::photoSource(SlideshowFixtures::samplePhoto(j))(size).image) } };
    // The photos are set before the first snapshot, so both frames being compared show them.
    ASSERT_TRUE(renderer->setValueForInputKey(photos, "Images"));

    const QImage sharpened = SlideshowFixtures::pictureOf(renderer->snapshotCIImageAtTime(1.0));
    renderer->setBBeSharpen(false);
    const QImage plain = SlideshowFixtures::pictureOf(renderer->snapshotCIImageAtTime(1.0));
    ASSERT_FALSE(plain.isNull());
    // The snapshot's time reaches the composition through its "Time" input and can be read back
    // afterwards.
    EXPECT_DOUBLE_EQ(renderer->valueForInputKey("Time").toDouble(), 1.0);
    // The photo's detail is sharpened, by the filter at 0.4 over the plain frame.
    EXPECT_GT(SlideshowFixtures::largestDifference(sharpened, plain), 8);
    // Repeats the sharpening by hand on the plain frame. That frame has already been turned into a
    // QImage, so a difference of one level is tolerated. The check above, which wants more than 8,
    // keeps this one from passing when no sharpening happens at all.
    const QImage expected = SlideshowFixtures::pictureOf(
        Platform::SharpenLuminance::apply(Platform::CIImage::fromQImage(plain), 0.4, 1.69));
    EXPECT_LE(SlideshowFixtures::largestDifference(sharpened, expected), 1);
    // A sharpness of 0 leaves the frame as it is; the filter keeps no frame between calls.
    renderer->setBBeSharpen(true);
    // Sharpening is switched on again by now, so it is the strength of 0, not the switch, that
    // must leave the frame equal to the plain one.
    renderer->setDSharpeness(0);
    EXPECT_LE(SlideshowFixtures::largestDifference(
                  SlideshowFixtures::pictureOf(renderer->snapshotCIImageAtTime(1.0)), plain),
        1);
    EXPECT_FALSE(renderer->oSharpenFilter()->value("inputImage").isValid());

    const TestSupport::LogCapture log("velmora");
    // A null image is handed back as null with a log line, and does not stop the renderer from
    // being used further.
    EXPECT_TRUE(renderer->sharpenImageOn({}).isNull());
    EXPECT_TRUE(log.lines().contains("sharpenImageOn:Image is nil"));

    // "Time" was set by the snapshots and "Images" by the test, so finding them invalid shows that
    // clear drops input values and not just the last frame.
    renderer->clear();
    for (const char *key : { "Time", "Images", "BackgroundImage" })
        EXPECT_FALSE(renderer->valueForInputKey(key).isValid()) << key;
}
