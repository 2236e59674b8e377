/*
 * Checks how a catalogue of transitions is filled from a bundle folder and asked for names,
 * compositions and paths. The tests with made-up content write small .qtz files into a fresh
 * folder first and then construct the manager on it, so the files must exist before the
 * constructor runs. The last test uses the shared manager instead and so depends on the bundle
 * that ships with the program.
 */
#include "Transition/TransitionManager.h"
#include "TestSupport.h"
#include "support/SlideshowFixtures.h"

#include <gtest/gtest.h>

namespace {

// The file name gives the catalogue name, while kind only goes into the content. A failed
// ASSERT_TRUE here leaves just this helper, so the calling test still runs on.
void writeTransition(const QString &path, const QString &kind)
{
    ASSERT_TRUE(TestSupport::writeFile(
        path, SlideshowFixtures::compositionData("Transition", { { "Transition", kind } })));
}

} // namespace

TEST(TransitionManager, preferredNamesComeFirstThenTheRestInCatalogueOrder)
{
    const QString bundle = TestSupport::freshFolder("transitions-order");
    writeTransition(bundle + "/Slide.qtz", "Push");
    writeTransition(bundle + "/Dissolve.qtz", "Dissolve");
    // One file lies in a subfolder to show that the search goes below the bundle's top level.
    // Catalogue order follows the path, not the bare name: "Extra/Blinds.qtz" sorts between
    // "Dissolve.qtz" and "Slide.qtz", although Blinds alone would come first.
    writeTransition(bundle + "/Extra/Blinds.qtz", "WipeDown");
    const TransitionManager catalogue(bundle);
    EXPECT_EQ(catalogue.allCompositionNames(), QStringList({ "Dissolve", "Blinds", "Slide" }));
    EXPECT_EQ(
        catalogue.allCompositionNamesResort(), QStringList({ "Dissolve", "Slide", "Blinds" }));
    EXPECT_EQ(catalogue.defaultCompositionName(), "Dissolve");
    EXPECT_EQ(catalogue.defaultComposition(), catalogue.compositionForName("Dissolve"));
    EXPECT_EQ(catalogue.allComposition().size(), 3u);
    const auto dict = catalogue.renderDictForName("Blinds");
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->path, bundle + "/Extra/Blinds.qtz");
    EXPECT_EQ(dict->obj, catalogue.compositionForName("Blinds"));
    EXPECT_FALSE(catalogue.compositionForName("Spin"));
    EXPECT_FALSE(catalogue.renderDictForName("Spin"));
}

TEST(TransitionManager, aNameFoundTwiceKeepsTheLaterFileAndIsListedTwice)
{
    const QString bundle = TestSupport::freshFolder("transitions-twice");
    writeTransition(bundle + "/a/Fade.qtz", "Dissolve");
    writeTransition(bundle + "/b/Fade.qtz", "CircleOpen");
    const TransitionManager catalogue(bundle);
    // The plain list has one entry per file, but the lookup has one per name, so b/Fade.qtz, read
    // after a/Fade.qtz, replaces it.
    EXPECT_EQ(catalogue.allCompositionNames(), QStringList({ "Fade", "Fade" }));
    EXPECT_EQ(catalogue.allCompositionNamesResort(), QStringList({ "Fade" }));
    EXPECT_EQ(catalogue.renderDictForName("Fade")->path, bundle + "/b/Fade.qtz");
}

TEST(TransitionManager, aMissingBundleGivesAnEmptyCatalogue)
{
    const TransitionManager catalogue(TestSupport::scratchDir() + "/no-such-bundle");
    EXPECT_TRUE(catalogue.allCompositionNames().isEmpty());
    EXPECT_TRUE(catalogue.allCompositionNamesResort().isEmpty());
    EXPECT_FALSE(catalogue.compositionForName("Dissolve"));
    EXPECT_TRUE(catalogue.defaultCompositionName().isEmpty());
    // The base class names no bundle.
    EXPECT_TRUE(QuartzRenderManager::manager().bundleResourceName().isEmpty());
    EXPECT_TRUE(QuartzRenderManager::manager().allCompositionNames().isEmpty());
}

TEST(TransitionManager, namesComeFromTheFileNameWithoutItsExtension)
{
    EXPECT_EQ(
        QuartzRenderManager::quartzRenderNameForPath("/x/y/Zoom Dissolve.qtz"), "Zoom Dissolve");
    EXPECT_EQ(QuartzRenderManager::quartzRenderNameForPath("Swipe2.qtz"), "Swipe2");
    EXPECT_EQ(QuartzRenderManager::quartzRenderNameForPath("a.b.qtz"), "a.b");
    // A file that can't be loaded still yields its path; only the null obj tells the caller of the
    // failure.
    const auto broken = QuartzRenderManager::getQuartzRenderAttrsForPath("/nonexistent/Gone.qtz");
    EXPECT_FALSE(broken.obj);
    EXPECT_EQ(broken.path, "/nonexistent/Gone.qtz");
}

TEST(TransitionManager, theShippedCatalogueHoldsEveryPreferredTransitionInOrder)
{
    const TransitionManager &catalogue = TransitionManager::manager();
    EXPECT_EQ(&catalogue, &TransitionManager::manager());
    EXPECT_EQ(catalogue.bundleResourceName(), "TransQuartzs");
    EXPECT_TRUE(catalogue.quartzRenderResourceBundlePath().endsWith("/TransQuartzs.bundle"));
    const QStringList preferred { "Dissolve", "Slide", "Swipe", "Swipe2", "Zoom Dissolve",
        "Circle Close", "Circle Open" };
    // Full equality also proves that the shipped bundle adds no name beyond the preferred ones.
    EXPECT_EQ(catalogue.allCompositionNamesResort(), preferred);
    for (const QString &name : preferred)
        EXPECT_TRUE(catalogue.compositionForName(name)) << qPrintable(name);
}
