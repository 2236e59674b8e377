/*
 * Runs the picture, music and play mode dialogs in turn over one shared project and checks that
 * the disc size estimate comes out the same after each. The fixture hooks the dialogs' capacity
 * callback and collects a figure at each call. The test computes the expected size once, then
 * clears the figures before each step and compares the last one reported. Steps build on the
 * project state left by the ones before them.
 */
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDCapacity.h>
#include <AppExtention/Convert/MusicData.h>
#include <View/MenuDialogs/BackgroundMusicWindowController.h>
#include <View/MenuDialogs/BackgroundPictureWindowController.h>
#include <View/MenuDialogs/MenuDialogFollowUps.h>
#include <View/MenuDialogs/PlayModeWindowController.h>

#include "MenuDialogsFixture.h"

#include <menus/DVDLibraryResource.h>

#include <QPushButton>
#include <QTest>

namespace {

using MenuDialogsFixtures::musicOf;

class MenuDialogCapacity : public MenuDialogsFixture
{
protected:
    void SetUp() override
    {
        MenuDialogsFixture::SetUp();
        // Set after the base SetUp, because the callback dereferences both project roots and that
        // call installs them.
        MenuDialogFollowUps::setChangeCapacityValue([this] {
            const auto roots = ControllerFunction::appDelegate().snapshot();
            figures.push_back(DVDCapacity::totalUsedSpace(*roots.dateResource, *roots.dvd));
        });
    }
    void TearDown() override
    {
        // The callback captures this fixture, so it is dropped before the window and roots go;
        // left set, a later dialog would write into a destroyed vector.
        MenuDialogFollowUps::setChangeCapacityValue({});
        MenuDialogsFixture::TearDown();
    }
    std::vector<int64_t> figures;
};

// The size estimate the main window shows after each menu dialog, on one project whose
// first page takes 4.6 s from its slideshow while it also has 20 s of music and the pages
// last as long as their music: every dialog leaves the same figure.
TEST_F(MenuDialogCapacity, EveryDialogLeavesTheSameFigure)
{
    const auto library = DVDLibraryResource::share();
    ASSERT_FALSE(library->backgrounds().empty());
    for (const auto &page : dvd->pageArray())
        page->setBackgourndPictureResource(library->backgrounds()[0]);
    first->setMenu_drawer(MenuDialogsFixtures::slideshowOf4_6Seconds());
    first->setUse_menu_drawer(true);
    auto music = MusicData::musicDataWithPath(musicOf(20));
    ASSERT_TRUE(music);
    music->vcmovie()->setTrimStart(0);
    music->vcmovie()->setTrimStop(20'000'000);
    first->setMusic(music);
    dvd->setUseBackMusicLengthAsPageDuration(true);
    // The first page counts 4.6 s (2 x 2.0 + 0.6) rather than its 20 s of music, and the second,
    // which has no music, 15 s: 19.6 s in all.
    const int64_t expected = DVDCapacity::bytesForSeconds(4.6 + 15, dvd->dvdBitrate());

    auto *picture = new BackgroundPictureWindowController(window.get());
    auto *sound = new BackgroundMusicWindowController(window.get());
    auto *playMode = new PlayModeWindowController(window.get());
    const auto applyMusic = [&] {
        sound->showForPage(dvd, first, window.get());
        // A failed ASSERT here leaves only the lambda, so Apply is not clicked and the loop below
        // goes on to its own checks.
        ASSERT_TRUE(settled([&] { return !sound->isLoading(); }));
        QTest::mouseClick(sound->applyButton(), Qt::LeftButton);
    };
    struct Step
    {
        const char *name;
        std::function<void()> run;
    };
    const Step steps[] = {
        { "background picture, Apply",
            [&] {
                picture->showForPage(dvd, first, library, window.get());
                QTest::mouseClick(picture->applyButton(), Qt::LeftButton);
            } },
        { "background music, Apply", applyMusic },
        { "background picture, Cancel",
            [&] {
                picture->showForPage(dvd, first, library, window.get());
                QTest::mouseClick(picture->cancelButton(), Qt::LeftButton);
            } },
        { "play mode, the music length",
            [&] {
                playMode->showForDVD(dvd, window.get());
                choose(playMode->loopSecPopButton(), "Background Music Length");
                QTest::mouseClick(playMode->doneButton(), Qt::LeftButton);
            } },
        { "background music, Apply again", applyMusic },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // Without this, a step that reports nothing would pass on the figure of the step before.
        figures.clear();
        s.run();
        ASSERT_FALSE(figures.empty());
        EXPECT_EQ(figures.back(), expected);
        EXPECT_NEAR(first->menuDuration(), 4.6, 1e-9);
        EXPECT_DOUBLE_EQ(second->menuDuration(), 15);
    }
}

} // namespace
