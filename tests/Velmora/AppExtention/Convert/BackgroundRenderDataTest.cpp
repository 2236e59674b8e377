/*
 * Tests a menu background that plays pictures as a looping slideshow with transitions between
 * them. A time is first turned into a phase: nothing, one picture, or a transition with its
 * progress. A picture phase fits the preview for the project's aspect into the rectangle; a
 * transition phase goes through a renderer that is made on demand, kept while its name and size
 * fit, and replaced otherwise. The tests read pixels of pages drawn this way, alone, through a
 * copy and from two threads. The last one takes the slideshow through an archive, where settings
 * and pictures survive and the renderer does not.
 */
#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <Transition/TransitionManager.h>
#include <Transition/TransitionQtzRenderer.h>

#include "TestSupport.h"
#include "support/MenuFixtures.h"
#include "support/PictureProbe.h"
#include "support/ProjectFixtures.h"
#include "support/RecordingMenuEditor.h"

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <disc/DLBitmapImage.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using MenuFixtures::filled;
using MenuFixtures::ProjectAspect;

using namespace PictureProbe;

namespace {

using Phase = BackgroundRenderData::Phase;

// A picture of the slideshow with previews of both page shapes in one colour.
std::shared_ptr<BackPictureItem> pictureOf(const QColor &colour)
{
    auto picture = std::make_shared<BackPictureItem>();
    picture->setPreviewImage16_9(filled(colour, 854, 480));
    picture->setPreviewImage4_3(filled(colour, 640, 480));
    return picture;
}

// Red, then blue, then white, 3.0 s each with 0.8 s transitions of that name.
std::shared_ptr<BackgroundRenderData> slideshowOf(const QString &transition)
{
    // The timeline is red from 0 to 3.0 s, a transition to 3.8, blue to 6.8, a transition to 7.6
    // and white to 10.6. The times drawn in the tests below are picked from it.
    auto drawer = std::make_shared<BackgroundRenderData>();
    drawer->setRenderName(transition);
    drawer->setEveryImageDuration(3.0);
    drawer->setEveryRenderDuration(0.8);
    drawer->setImageItemArray({ pictureOf(kRed), pictureOf(kBlue), pictureOf(kWhite) });
    return drawer;
}

// The drawer at a time of the menu video (microseconds) on a new transparent page.
QImage drawn(BackgroundRenderData &drawer, const QSizeF &size, DVDTime time)
{
    return DLBitmapImage::imageDrawnWith(size, [&](Platform::GraphicsContext &, QPainter &) {
        drawer.drawInRect(QRectF(QPointF(0, 0), size), time);
    });
}

constexpr DVDTime kSecond = 1000000;
// The even mix of both pictures, expected half way through a dissolve; comparisons with it allow a
// tolerance of 10 for blending.
const QColor kRedAndBlue(128, 0, 128);

TEST(BackgroundRenderData, TheScheduleOfPicturesAndTransitions)
{
    struct Case
    {
        const char *what;
        double t;
        size_t count;
        double image, render;
        Phase expected;
    };
    const Phase none;
    const auto picture = [](size_t i) { return Phase { Phase::Picture, i, 0, 0 }; };
    const auto transition = [](size_t from, double progress) {
        return Phase { Phase::Transition, from, from + 1, progress };
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Picture and transition together take 3.8 s, which gives the index and the rest: 6.9 - 3.8 =
    // 3.1 is 0.1 past the second picture, and 0.1 / 0.8 = 0.125. Times past the total wrap first:
    // 14.0 - 10.6 = 3.4, again half way. With the two tiny pictures 9.2e12 / 2e-9 is 4.6e21, more
    // than a 64-bit integer holds, so the index must be limited before it is converted.
    const Case cases[] = {
        // Three pictures, 3.0 s and 0.8 s: 10.6 s in all.
        { "the start", 0, 3, 3.0, 0.8, picture(0) },
        { "the end of the first picture", 3.0, 3, 3.0, 0.8, picture(0) },
        { "half way into the first transition", 3.4, 3, 3.0, 0.8, transition(0, 0.5) },
        { "the second picture", 3.8, 3, 3.0, 0.8, picture(1) },
        { "an eighth into the second transition", 6.9, 3, 3.0, 0.8, transition(1, 0.125) },
        { "the total itself, not wrapped", 10.6, 3, 3.0, 0.8, picture(2) },
        { "past the total, from the start again", 10.7, 3, 3.0, 0.8, picture(0) },
        { "a second round's transition", 14.0, 3, 3.0, 0.8, transition(0, 0.5) },
        { "a negative time shows the start", -1, 3, 3.0, 0.8, picture(0) },
        { "a time that is no number shows the start", nan, 3, 3.0, 0.8, picture(0) },
        // No transition time: every time shows a picture.
        { "no transitions, before the cut", 2.9, 3, 3.0, 0, picture(0) },
        { "no transitions, at the cut", 3.0, 3, 3.0, 0, picture(1) },
        { "no transitions, at the total", 9.0, 3, 3.0, 0, picture(2) },
        // A total of 1 s or less is not wrapped: past it the last picture stays, never
        // a transition from it into a picture that is not there.
        { "one short picture in its transition's place", 1.5, 1, 1.0, 0.8, picture(0) },
        { "one short picture in a later round", 2.9, 1, 1.0, 0.8, picture(0) },
        { "two tiny pictures long after", 100, 2, 1e-9, 0.25, picture(1) },
        { "two tiny pictures at the largest time", 9.2e12, 2, 1e-9, 1e-9, picture(1) },
        // One picture longer than 1 s wraps inside itself.
        { "one picture, wrapped", 7, 1, 5.0, 0.8, picture(0) },
        { "no pictures", 1, 0, 3.0, 0.8, none },
        { "a period of 0", 1, 2, 0, 0, none },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Phase phase = BackgroundRenderData::phaseAtTime(c.t, c.count, c.image, c.render);
        EXPECT_EQ(phase.kind, c.expected.kind);
        EXPECT_EQ(phase.from, c.expected.from);
        EXPECT_EQ(phase.to, c.expected.to);
        EXPECT_NEAR(phase.progress, c.expected.progress, 1e-5);
        // The indexes pick entries of the picture list, so they have to stay below the count even
        // where rounding or a long time pushes the quotient past it.
        if (phase.kind != Phase::Nothing) {
            EXPECT_LT(phase.from, c.count);
        }
        if (phase.kind == Phase::Transition) {
            EXPECT_LT(phase.to, c.count);
        }
    }

    EXPECT_NEAR(BackgroundRenderData::totalTime(3, 3.0, 0.8), 10.6, 1e-9);
    // One picture has no transition after it, so 0.8 is not added; with no pictures, counting one
    // transition fewer than pictures must not turn the total negative.
    EXPECT_EQ(BackgroundRenderData::totalTime(1, 1.0, 0.8), 1.0);
    EXPECT_EQ(BackgroundRenderData::totalTime(0, 3.0, 0.8), 0.0);
    BackgroundRenderData empty;
    EXPECT_EQ(empty.p_totalTime(), 0.0);
    EXPECT_NEAR(slideshowOf(QStringLiteral("Dissolve"))->p_totalTime(), 10.6, 1e-9);
}

TEST(BackgroundRenderData, ATransitionIsDrawnAtTheSizeItIsDrawnIntoWhicheverPageIsShown)
{
    ProjectAspect wide(1);
    // The menu editor shows no page (as while production runs with the editor closed).
    const auto editor = RecordingMenuEditor::install();
    const auto drawer = slideshowOf(QStringLiteral("Dissolve"));
    // The renderer is created by the first transition drawn, not by setting the name or the
    // pictures.
    EXPECT_FALSE(drawer->currentRender());

    const QImage half = drawn(*drawer, QSizeF(854, 480), 3400000);
    ASSERT_FALSE(half.isNull());
    EXPECT_TRUE(near(at(half, 427, 240), kRedAndBlue, 10)) << describe(at(half, 427, 240));
    EXPECT_TRUE(near(at(half, 2, 2), kRedAndBlue, 10));
    ASSERT_TRUE(drawer->currentRender());
    EXPECT_EQ(drawer->currentRender()->size(), QSize(854, 480));
    EXPECT_TRUE(near(at(drawn(*drawer, QSizeF(854, 480), kSecond), 427, 240), kRed));
    EXPECT_TRUE(near(at(drawn(*drawer, QSizeF(854, 480), 5 * kSecond), 427, 240), kBlue));
    // A still shows the first picture.
    EXPECT_TRUE(near(at(drawn(*drawer, QSizeF(854, 480), DVDPageItem::stillTime), 427, 240), kRed));

    // Showing a page in the editor changes nothing; a 4:3 page is drawn at its own size
    // with the 4:3 previews.
    editor->shown = std::make_shared<DVDPage>();
    const auto renderer = drawer->currentRender();
    EXPECT_EQ(maxDifference(drawn(*drawer, QSizeF(854, 480), 3400000), half), 0);
    // The same pointer afterwards shows that an unchanged name and size reuse the renderer.
    EXPECT_EQ(drawer->currentRender(), renderer);
    editor->shown = nullptr;
    // Aspect 0 selects the 4:3 previews and 1 the 16:9 ones. The aspect chooses the preview and
    // the rectangle the renderer's size, so both change here.
    wide.set(0);
    const QImage narrow = drawn(*drawer, QSizeF(640, 480), 3400000);
    EXPECT_TRUE(near(at(narrow, 320, 240), kRedAndBlue, 10));
    EXPECT_EQ(drawer->currentRender()->size(), QSize(640, 480));
    wide.set(1);

    // Another transition: the new picture pushes in from the right.
    drawer->setRenderName(QStringLiteral("Slide"));
    // Half way through, the boundary lies near the middle, x = 427, so 100 still shows red and 750
    // already shows blue.
    const QImage slid = drawn(*drawer, QSizeF(854, 480), 3400000);
    EXPECT_TRUE(near(at(slid, 100, 240), kRed)) << describe(at(slid, 100, 240));
    EXPECT_TRUE(near(at(slid, 750, 240), kBlue)) << describe(at(slid, 750, 240));

    // Dropped on request, made again by the next transition drawn.
    drawer->b_updateCurrentRenderWithNameOrSizeChanged();
    EXPECT_FALSE(drawer->currentRender());
    // A picture is drawn first to show that it does not bring the renderer back.
    EXPECT_TRUE(near(at(drawn(*drawer, QSizeF(854, 480), kSecond), 427, 240), kRed));
    EXPECT_FALSE(drawer->currentRender()); // a picture phase needs none
    EXPECT_EQ(maxDifference(drawn(*drawer, QSizeF(854, 480), 3400000), slid), 0);
    EXPECT_TRUE(drawer->currentRender());

    // A transition the catalogue lacks draws nothing; its pictures still show.
    drawer->setRenderName(QStringLiteral("No Such Transition"));
    // An unknown name affects transition phases alone: 3.4 s stays transparent, while 5 s is a
    // picture phase and needs no renderer.
    EXPECT_TRUE(isClear(at(drawn(*drawer, QSizeF(854, 480), 3400000), 427, 240)));
    EXPECT_TRUE(near(at(drawn(*drawer, QSizeF(854, 480), 5 * kSecond), 427, 240), kBlue));
}

TEST(BackgroundRenderData, ACopyDrawsTheSameSlideshowThroughARendererOfItsOwn)
{
    const ProjectAspect wide(1);
    const auto drawer = slideshowOf(QStringLiteral("Zoom Dissolve"));
    // A new drawer has this off, so switching it on shows that the copy takes it over.
    drawer->setUseRenderDurAsMenuDur(true);
    const auto copy = std::dynamic_pointer_cast<BackgroundRenderData>(drawer->copyForDrawing());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->renderName(), drawer->renderName());
    EXPECT_EQ(copy->everyImageDuration(), 3.0);
    EXPECT_EQ(copy->everyRenderDuration(), 0.8);
    EXPECT_TRUE(copy->useRenderDurAsMenuDur());
    // Compares the shared pointers: the copy refers to the same picture items instead of
    // duplicating them.
    EXPECT_EQ(copy->imageItemArray(), drawer->imageItemArray());
    // 3.4 s is half way into the first transition, 7.1 s is (7.1 - 6.8) / 0.8 = 0.375 into the
    // second and 1 s is a picture. The last draw leaves the renderer of the earlier ones in place,
    // which the check below the loop relies on.
    for (const DVDTime time : { DVDTime(3400000), DVDTime(7100000), kSecond }) {
        const QImage copied = drawn(*copy, QSizeF(854, 480), time);
        ASSERT_FALSE(copied.isNull());
        EXPECT_EQ(maxDifference(copied, drawn(*drawer, QSizeF(854, 480), time)), 0) << time;
    }
    ASSERT_TRUE(copy->currentRender());
    EXPECT_NE(copy->currentRender(), drawer->currentRender());
}

TEST(BackgroundRenderData, APictureIsFittedIntoTheRectangleAndCentred)
{
    ProjectAspect wide(1);
    auto drawer = std::make_shared<BackgroundRenderData>();
    drawer->setEveryImageDuration(3.0);
    auto square = std::make_shared<BackPictureItem>();
    square->setPreviewImage16_9(filled(kGreen, 100, 100));
    square->setPreviewImage4_3(filled(kBlue, 100, 100));
    drawer->setImageItemArray({ square });
    // The square grows to 480 x 480 with its left edge at (854 - 480) / 2 = 187, so it covers x
    // from 187 to 667. The probe at 190 sits just inside, those at 180 and 680 just outside.
    const QImage page = drawn(*drawer, QSizeF(854, 480), 0);
    EXPECT_TRUE(near(at(page, 427, 240), kGreen));
    EXPECT_TRUE(near(at(page, 190, 240), kGreen));
    EXPECT_TRUE(isClear(at(page, 180, 240)));
    EXPECT_TRUE(isClear(at(page, 680, 240)));
    // The preview follows the project's aspect.
    wide.set(0);
    EXPECT_TRUE(near(at(drawn(*drawer, QSizeF(854, 480), 0), 427, 240), kBlue));
    EXPECT_EQ(square->previewImage().pixelColor(0, 0), kBlue);
    wide.set(1);
    EXPECT_EQ(square->previewImage().pixelColor(0, 0), kGreen);

    // Without pictures nothing is drawn; the drawing without a time draws nothing at all.
    drawer->setImageItemArray({});
    EXPECT_TRUE(isClear(at(drawn(*drawer, QSizeF(854, 480), 0), 427, 240)));
    // The picture is put back first, so a transparent page comes from the missing time and not
    // from an empty list.
    drawer->setImageItemArray({ square });
    const QImage still = DLBitmapImage::imageDrawnWith(
        QSizeF(854, 480), [&](Platform::GraphicsContext &, QPainter &) {
            drawer->drawInRect(QRectF(0, 0, 854, 480));
        });
    EXPECT_TRUE(isClear(at(still, 427, 240)));
}

TEST(BackgroundRenderData, OneSlideshowDrawnFromTwoThreadsAtOnce)
{
    const ProjectAspect wide(1);
    const auto drawer = slideshowOf(QStringLiteral("Zoom Dissolve"));
    struct Frame
    {
        QSizeF size;
        DVDTime time;
    };
    // The editor's canvas and production draw the same page; a dialog's preview is smaller.
    const Frame frames[] = { { { 854, 480 }, 3400000 }, { { 854, 480 }, 3600000 },
        { { 854, 480 }, 1000000 }, { { 427, 240 }, 6900000 }, { { 854, 480 }, 7000000 } };
    // The references are drawn one after another before the threads start, so a difference later
    // comes from drawing at the same time. The 427 x 240 frame makes the threads ask for renderers
    // of different sizes while they run.
    std::vector<QImage> expected;
    for (const Frame &f : frames)
        expected.push_back(drawn(*drawer, f.size, f.time));
    std::atomic<int> mismatches { 0 };
    const auto draw = [&](size_t first) {
        for (int round = 0; round < 4; ++round)
            for (size_t i = 0; i < std::size(frames); ++i) {
                // Starting points 0 and 2 set the threads off on different frames: the second goes
                // through 2, 3, 4, 0, 1.
                const size_t k = (first + i) % std::size(frames);
                if (maxDifference(drawn(*drawer, frames[k].size, frames[k].time), expected[k]) != 0)
                    ++mismatches;
            }
    };
    std::thread a(draw, 0);
    std::thread b(draw, 2);
    a.join();
    b.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(BackgroundRenderData, TheArchiveKeepsThePicturesAndTimingButNotTheRenderer)
{
    // List equality includes order. The renderer is absent from the keys, as is the dragged image
    // of a picture.
    EXPECT_EQ(BackgroundRenderData().allCoderKeys(),
        (QStringList { QStringLiteral("renderName"), QStringLiteral("everyImageDuration"),
            QStringLiteral("everyRenderDuration"), QStringLiteral("useRenderDurAsMenuDur"),
            QStringLiteral("imageItemArray") }));
    EXPECT_EQ(BackPictureItem().allCoderKeys(),
        (QStringList { QStringLiteral("path"), QStringLiteral("previewImage16_9"),
            QStringLiteral("previewImage4_3") }));

    // A new one holds nothing; the shell's default is the catalogue's first transition.
    const BackgroundRenderData fresh;
    EXPECT_FALSE(fresh.useRenderDurAsMenuDur());
    EXPECT_TRUE(fresh.renderName().isEmpty());
    EXPECT_EQ(fresh.everyImageDuration(), 0.0);
    EXPECT_EQ(fresh.everyRenderDuration(), 0.0);
    EXPECT_TRUE(fresh.imageItemArray().empty());
    const auto preset = BackgroundRenderData::defaultDrawer();
    EXPECT_EQ(preset->renderName(), QStringLiteral("Dissolve"));
    EXPECT_EQ(
        preset->renderName(), TransitionManager::manager().allCompositionNamesResort().first());
    EXPECT_EQ(preset->everyImageDuration(), 3.0);
    EXPECT_EQ(preset->everyRenderDuration(), 0.8);
    EXPECT_TRUE(preset->useRenderDurAsMenuDur());
    EXPECT_TRUE(preset->imageItemArray().empty());

    const ProjectAspect wide(1);
    const auto drawer = slideshowOf(QStringLiteral("Swipe"));
    drawer->setUseRenderDurAsMenuDur(true);
    const auto first = drawer->imageItemArray().front();
    first->setPath(QStringLiteral("/pictures/red.png"));
    // A pattern, unlike a flat colour, would reveal shifted or swapped pixels after the round
    // trip.
    first->setPreviewImage16_9(TestSupport::patternImage(854, 480));
    // Set so that its absence after reading proves that it was left out.
    first->setDraggedImage(filled(kGreen, 8, 8));
    // Drawing a transition gives the drawer a renderer, so a missing one in the copy means it was
    // not archived.
    drawn(*drawer, QSizeF(854, 480), 3400000);
    ASSERT_TRUE(drawer->currentRender());
    auto page = std::make_shared<DVDPage>();
    page->setMenu_drawer(drawer);
    page->setUse_menu_drawer(true);

    QString error;
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::Value(page), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    const auto back
        = Platform::KeyedUnarchiver::unarchiveTopLevelObject(data, &error).toObject<DVDPage>();
    ASSERT_TRUE(back) << error.toStdString();
    const auto copy = std::dynamic_pointer_cast<BackgroundRenderData>(back->menu_drawer());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->renderName(), QStringLiteral("Swipe"));
    EXPECT_EQ(copy->everyImageDuration(), 3.0);
    EXPECT_EQ(copy->everyRenderDuration(), 0.8);
    EXPECT_TRUE(copy->useRenderDurAsMenuDur());
    EXPECT_FALSE(copy->currentRender());
    ASSERT_EQ(copy->imageItemArray().size(), 3u);
    const auto picture = copy->imageItemArray().front();
    EXPECT_EQ(picture->path(), QStringLiteral("/pictures/red.png"));
    EXPECT_EQ(maxDifference(picture->previewImage16_9(), TestSupport::patternImage(854, 480)), 0);
    EXPECT_EQ(picture->previewImage4_3().size(), QSize(640, 480));
    EXPECT_TRUE(picture->draggedImage().isNull());
    // The copy draws what the original draws.
    EXPECT_EQ(maxDifference(drawn(*copy, QSizeF(854, 480), 3400000),
                  drawn(*drawer, QSizeF(854, 480), 3400000)),
        0);

    // Crafted archives: a time outside 0 to 100 hours, a picture list holding something else.
    const QString dir = TestSupport::freshFolder(QStringLiteral("background-archive"));
    // The crafting helper works from file to file, so the good archive is saved as its starting
    // point.
    ASSERT_TRUE(TestSupport::writeFile(dir + QStringLiteral("/page"), data));
    // Each entry names an operation, a class, a key and, for three of them, a value. -1.0 lies
    // below the range and 1e300 far above 100 hours, which is 360000 s.
    const QStringList crafts[] = {
        { QStringLiteral("set"), QStringLiteral("BackgroundRenderData"),
            QStringLiteral("everyImageDuration"), QStringLiteral("-1.0") },
        { QStringLiteral("set"), QStringLiteral("BackgroundRenderData"),
            QStringLiteral("everyRenderDuration"), QStringLiteral("1e300") },
        { QStringLiteral("own"), QStringLiteral("BackgroundRenderData"),
            QStringLiteral("imageItemArray") },
        { QStringLiteral("repeat"), QStringLiteral("BackgroundRenderData"),
            QStringLiteral("imageItemArray"), QStringLiteral("10001") },
    };
    for (const QStringList &craft : crafts) {
        SCOPED_TRACE(craft.join(QLatin1Char(' ')).toStdString());
        // Starts from the good page for each craft, so the alterations do not add up.
        ASSERT_TRUE(ProjectFixtures::craftArchive(
            dir + QStringLiteral("/page"), dir + QStringLiteral("/crafted"), craft));
        // Cleared so that a message left by the previous round cannot pass the check.
        error.clear();
        EXPECT_FALSE(Platform::KeyedUnarchiver::unarchiveTopLevelObject(
            TestSupport::readFile(dir + QStringLiteral("/crafted")), &error)
                         .toObject<DVDPage>());
        // The error has to name the key that was altered, which ties the refusal to that field.
        EXPECT_TRUE(error.contains(craft[2])) << error.toStdString();
    }
}

} // namespace
