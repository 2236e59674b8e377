/*
 * Drives the sheet that edits one video clip, from opening through its five tabs to closing, and
 * follows some edits on into a converted title stream. The fixture builds a small project with a
 * title, shows a main window and creates the sheet with three callbacks that record what closing
 * reports. A test opens the sheet on a video, acts through widgets, keys or setters, and then
 * reads the clip's movie. Playing and decoding go on beside the test, so pictures and positions
 * are awaited with eventually, and a test that depends on the playhead pauses it at a known time
 * first. After closing, results must be read through the clip, because the sheet lets go of its
 * movie.
 */
#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/SubtitleTextEncoding.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Convert/VCVideoConverter.h>
#include <AppExtention/Convert/VideoEditPlayer.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <View/VideoEditView/FontNameMenu.h>
#include <View/VideoEditView/MenuPictureShowView.h>
#include <View/VideoEditView/VECenterBackgroundView.h>
#include <View/VideoEditView/VEMoviePlayerDisplayView.h>
#include <View/VideoEditView/VEPlayerCropView.h>
#include <View/VideoEditView/VEPlayerProgressBarView.h>
#include <View/VideoEditView/VideoEditWindowController.h>
#include <View/VideoEditView/WaterMarkTextViewController.h>

#include "TestSupport.h"
#include "support/KeyWitness.h"
#include "support/ProjectFixtures.h"

#include <convert/LMTitleEncoder.h>
#include <source/LMFFMedia.h>
#include <timeline/LMFFMovie.h>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <set>

namespace {

constexpr int64_t s = 1000000; // microseconds in a second

using TestSupport::Between;
using TestSupport::eventually;

// A project holding the imported clip, a main window and the sheet on it.
struct Sheet : ::testing::Test
{
    std::shared_ptr<MediaData> import(const QString &path)
    {
        // The clip is made within the test's own project and then tied to its title from both
        // sides: the title gets the clip, and the clip is handed the title. The result may be
        // null, so callers check it before use.
        auto clip = SectionDataResource::createMediaDataWithResource(
            SectionDataResource::resourceWithPath(path), snapshot);
        if (clip) {
            title->addMediaData(clip);
            clip->flushSuperTitleData(title);
        }
        return clip;
    }
    void SetUp() override
    {
        snapshot = ProjectPackage::newProject();
        roots.setRoots(snapshot);
        page = std::make_shared<DVDPageData>();
        title = std::make_shared<DVDTitleData>();
        page->addTitleData(title);
        title->setSuperPage(page);
        snapshot.dateResource->addDvdPageToArray(page);
        main.resize(1000, 800);
        main.show();
        // The callbacks capture the fixture and write into its members, so the sheet must be
        // closed while those members still exist; TearDown sees to that.
        sheet = VideoEditWindowController::create(&main,
            { [this] { ++capacityRefreshes; },
                [this](bool edited) { editedMarks.push_back(edited); },
                [this](
                    const std::shared_ptr<MediaData> &media) { refreshedRows.push_back(media); } });
    }
    void TearDown() override
    {
        // A sheet left open by a test is closed first, since closing calls back into the fixture.
        // It is then released before the main window, which is its parent widget and would delete
        // its children with itself.
        if (sheet->isOpen())
            sheet->doneVideoEdit();
        sheet.reset();
    }
    // Opens the sheet on a clip of the file.
    std::shared_ptr<MediaData> open(const QString &path)
    {
        // The checks here are EXPECT and not ASSERT because a fatal assertion can only return from
        // a function without a result. A test that cannot go on without the clip puts its own
        // ASSERT around the call.
        auto clip = import(path);
        EXPECT_TRUE(clip);
        if (clip) {
            EXPECT_TRUE(sheet->updateWindowWithMedia(clip));
        }
        return clip;
    }
    // Pauses the player at time and waits until the timeline shows it.
    void pauseAt(int64_t time)
    {
        // Pausing comes first so that the playhead does not run on after the seek. The seek takes
        // effect later, so the timeline is refreshed and read again until it is within 1000
        // microseconds, a millisecond, of the wanted time.
        sheet->pause();
        sheet->seek(time);
        EXPECT_TRUE(eventually(
            [&] {
                sheet->flushPlayerProgress();
                return std::llabs(sheet->playerProgressBarView()->currentTime() - time) < 1000;
            },
            Between::ProcessEvents));
    }
    std::shared_ptr<LMFFMovie> movie() const { return sheet->movie(); }
    // Reads the ranges through the open sheet, so call it before the sheet closes.
    std::vector<std::pair<double, double>> kept() const
    {
        std::vector<std::pair<double, double>> out;
        for (const auto &r : sheet->vcMovie()->trimArray())
            out.emplace_back(r->start(), r->stop());
        return out;
    }
    // Searches the whole sheet, pages of other tabs included, and gives the first button whose
    // text matches exactly. When none matches it records a failure and returns null.
    QPushButton *buttonNamed(const QString &text) const
    {
        for (QPushButton *b : sheet->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }
    // QComboBox emits activated only for a person's choice, not for setCurrentIndex, so the signal
    // is sent by hand to reach the sheet as a click in the list would. A missing entry ends only
    // this helper; the calling test goes on with the failure recorded.
    void choose(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // setText does not emit editingFinished, so the signal that commits the field is sent by hand.
    // Tests of real typing use QTest::keyClicks instead.
    void type(QLineEdit *field, const QString &text)
    {
        field->setText(text);
        emit field->editingFinished();
    }

    ProjectRoots::Snapshot snapshot;
    ProjectRoots roots;
    std::shared_ptr<DVDPageData> page;
    std::shared_ptr<DVDTitleData> title;
    QMainWindow main;
    std::shared_ptr<VideoEditWindowController> sheet;
    // These three record what the sheet's callbacks were given, in order. Tests of closing compare
    // them exactly, so a callback sent twice fails as surely as one not sent.
    int capacityRefreshes = 0;
    std::vector<bool> editedMarks;
    std::vector<std::shared_ptr<MediaData>> refreshedRows;
};

TEST_F(Sheet, OpensWindowModalOnTheTrimTabPlayingAndShowsTheEditedPicture)
{
    // Creating the sheet also makes it the one that ControllerFunction hands out, before it has
    // been opened on a clip.
    EXPECT_EQ(ControllerFunction::videoEditController(), sheet);
    const auto clip = open(ProjectFixtures::numberedVideo(6));
    ASSERT_TRUE(clip);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), &main);
    EXPECT_EQ(sheet->currentEditType(), "trim");
    EXPECT_TRUE(sheet->player()->isPlay());
    EXPECT_EQ(
        sheet->playerProgressBarView()->selectedTrimIndex(), VEPlayerProgressBarView::kNoSelection);
    // The first picture is decoded aside from the event loop, so it is awaited rather than
    // expected at once.
    EXPECT_TRUE(eventually(
        [&] { return !sheet->effectPlayerView()->picture().isNull(); }, Between::ProcessEvents));
    EXPECT_FALSE(sheet->originPlayerView()->isVisible());
    // The crop tab shows both pictures side by side.
    sheet->editSegment()->setCurrentIndex(1);
    EXPECT_EQ(sheet->currentEditType(), "crop");
    EXPECT_TRUE(sheet->originPlayerView()->isVisible());
    EXPECT_TRUE(eventually(
        [&] { return !sheet->originPlayerView()->picture().isNull(); }, Between::ProcessEvents));
    // The source picture must end to the left of where the edited one begins, so the two do not
    // overlap.
    EXPECT_LT(sheet->originPlayerView()->geometry().right(), sheet->effectPlayerView()->x());
    EXPECT_TRUE(sheet->playerCropView()->isVisible());
    // A slideshow clip never reaches the sheet.
    auto slideshow = std::make_shared<MediaData>();
    // The slideshow clip shares the good video's movie, so the image flag alone must be what
    // refuses it.
    slideshow->setIsImageData(true);
    slideshow->setVcmovie(clip->vcmovie());
    EXPECT_FALSE(sheet->updateWindowWithMedia(slideshow));
}

TEST_F(Sheet, TheTickNeverWaitsOnTheDecoder)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    // The player's own timer is stopped so that the ticks come only from the calls below, at
    // moments the test chooses.
    sheet->player()->timer()->stop();
    // The decoder is held busy until the test lets it go; the tick must return meanwhile.
    std::promise<void> release;
    // A shared future can be copied into the closure, which a plain future cannot.
    auto released = release.get_future().share();
    std::promise<bool> outcome;
    auto seen = outcome.get_future();
    // The closure occupies the decode queue. The last argument keeps the call from waiting for it;
    // waiting would block the test here before it could release anything. The outcome is captured
    // by reference, and the later get() keeps this scope alive until it has been set.
    movie()->decodeImage(
        [released, &outcome] {
            // If a tick waited for the decoder, the release below would not be reached. The wait
            // then ends after 20 seconds with a false outcome, so the mistake shows as a failed
            // check and not as a test that hangs.
            outcome.set_value(
                released.wait_for(std::chrono::seconds(20)) == std::future_status::ready);
        },
        false);
    // A frame is asked for while the decoder is busy, and two ticks follow: the first meets the
    // new request, the second meets a request already under way. Both must return before the
    // release.
    sheet->player()->need_update_image();
    sheet->player()->timerUpdateImageMethod(sheet->player()->timer());
    sheet->player()->timerUpdateImageMethod(sheet->player()->timer());
    release.set_value();
    EXPECT_TRUE(seen.get()) << "the tick waited for the decoder";
    // And the frame asked for still arrives.
    EXPECT_TRUE(eventually(
        [&] {
            sheet->player()->timerUpdateImageMethod(sheet->player()->timer());
            return !sheet->effectPlayerView()->picture().isNull();
        },
        Between::ProcessEvents));
}

TEST_F(Sheet, AddDeleteAndResetChangeTheClipsKeptRanges)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    QPushButton *add = buttonNamed("Add");
    // The rows run in order on one clip, and each added range limits the rows after it. At 0.5 the
    // new range would be [0.5, 1.5] and reach into [1, 2]; at 5.5 it would end at 6.5, past the 6
    // second clip.
    const struct
    {
        double at; // seconds
        bool allowed;
    } cases[] = {
        { 1.0, true }, // [1, 2]
        { 1.5, false }, // inside it
        { 0.5, false }, // its second would reach into [1, 2]
        { 3.0, true }, // [3, 4]
        { 5.5, false }, // less than a second before the end
    };
    for (const auto &c : cases) {
        pauseAt(int64_t(c.at * s));
        EXPECT_EQ(sheet->addTrimEnable(), c.allowed) << c.at;
        EXPECT_EQ(add->isEnabled(), c.allowed) << c.at;
        // The button is clicked in the refused rows too. A disabled button ignores click(), so the
        // ranges compared after the loop also show that those rows added nothing.
        add->click();
    }
    EXPECT_EQ(kept(), (std::vector<std::pair<double, double>> { { 1, 2 }, { 3, 4 } }));
    // Each kept range yields one piece of its own.
    EXPECT_EQ(sheet->vcMovie()->validVCMovies().size(), 2u);
    EXPECT_TRUE(sheet->previewTrimEnable());

    // The added range is selected: Delete removes it.
    EXPECT_TRUE(sheet->deleteTrimButtonEnable());
    // The range added last, [3, 4], is the selected one, so [1, 2] remains. Deleting also clears
    // the selection, which is why the button's state turns false below.
    buttonNamed("Delete")->click();
    EXPECT_EQ(kept(), (std::vector<std::pair<double, double>> { { 1, 2 } }));
    EXPECT_FALSE(sheet->deleteTrimButtonEnable());

    // Preview plays the ranges; a reset ends it and keeps the whole clip.
    sheet->playTrimAction();
    EXPECT_TRUE(sheet->isPlayTrim());
    EXPECT_TRUE(sheet->player()->isPreview());
    EXPECT_EQ(sheet->playPreviewImage(), "video_edit_preview_stop");
    // The reset comes while the preview runs, so it has to end the preview in the sheet and in the
    // player as well as empty the ranges.
    buttonNamed("Reset")->click();
    EXPECT_TRUE(kept().empty());
    EXPECT_FALSE(sheet->isPlayTrim());
    EXPECT_FALSE(sheet->player()->isPreview());
    EXPECT_FALSE(sheet->previewTrimEnable());
}

TEST_F(Sheet, TypedTrimEdgesKeepToTheirLimits)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    // The limit is taken from the player, since the decoded length need not be exactly 6 seconds.
    const double length = double(sheet->player()->duration()) / s;
    // Every row starts from [1, 2] and [3, 5]. A range keeps at least one second and does not
    // cross its neighbour: a start of 4.5 typed for [3, 5] is held at 5 - 1 = 4, and a start of
    // 1.5 is held at 2, where the first range ends.
    const struct
    {
        const char *what;
        int index;
        bool start;
        double typed;
        std::pair<double, double> after;
    } cases[] = {
        { "a start past stop - 1 gives stop - 1", 1, true, 4.5, { 4, 5 } },
        { "a start before the previous end gives that end", 1, true, 1.5, { 2, 5 } },
        { "an end before start + 1 gives start + 1", 0, false, 1.2, { 1, 2 } },
        { "an end past the next start gives that start", 0, false, 3.5, { 1, 3 } },
        { "the last end stops at the section's length", 1, false, 99, { 3, length } },
    };
    for (const auto &c : cases) {
        // New items are made for each row, so an edge moved by one row cannot change the start of
        // the next.
        auto a = std::make_shared<MovieTrimItem>();
        a->setStart(1);
        a->setDuration(1);
        auto b = std::make_shared<MovieTrimItem>();
        b->setStart(3);
        b->setDuration(2);
        sheet->vcMovie()->setTrimArray({ a, b });
        sheet->playerProgressBarView()->setSelectedTrimIndex(c.index);
        if (c.start)
            sheet->setSelectedStartTime(int64_t(c.typed * s));
        else
            sheet->setSelectedEndTime(int64_t(c.typed * s));
        const auto r = sheet->vcMovie()->trimArray()[size_t(c.index)];
        EXPECT_NEAR(r->start(), c.after.first, 1e-5) << c.what;
        EXPECT_NEAR(r->stop(), c.after.second, 1e-5) << c.what;
    }
    // Without a selection the keys change nothing.
    sheet->playerProgressBarView()->setSelectedTrimIndex(VEPlayerProgressBarView::kNoSelection);
    // With no selection there is no range to write to, and the start reads as 0. The second range
    // still begins at 3, where the last row left it.
    sheet->setSelectedStartTime(0);
    EXPECT_NEAR(sheet->vcMovie()->trimArray()[1]->start(), 3, 1e-5);
    EXPECT_EQ(sheet->selectedStartTime(), 0);

    // The field reads "h:m:s" with milliseconds; an unchanged edge does not move the
    // playhead, a changed one does.
    sheet->playerProgressBarView()->setSelectedTrimIndex(1);
    pauseAt(0);
    // The fields are filled by this refresh; selecting a range and moving the playhead are
    // followed by it so that the text below is current.
    sheet->flushProgressTimeLabel();
    EXPECT_EQ(sheet->trimStartField()->text(), "00:00:03.000");
    // The text lacks the milliseconds but means the same time, 3 s. The edge is unchanged, so no
    // seek is made and the field returns to its full form.
    type(sheet->trimStartField(), "00:00:03");
    EXPECT_FALSE(sheet->doSeek());
    EXPECT_EQ(sheet->trimStartField()->text(), "00:00:03.000");
    // Parts without leading zeros are read as well: "0:0:4" is 4 s. This edge does change, so the
    // playhead goes to the new end, which is awaited because the seek takes effect later.
    type(sheet->trimEndFiled(), "0:0:4");
    EXPECT_NEAR(sheet->vcMovie()->trimArray()[1]->stop(), 4, 1e-5);
    EXPECT_TRUE(
        eventually([&] { return std::llabs(sheet->player()->currentTime() - 4 * s) < 1000; },
            Between::ProcessEvents));
}

TEST_F(Sheet, PictureSettingsReachTheClipsMovie)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    sheet->editSegment()->setCurrentIndex(1);
    choose(sheet->zoomTypePopup(), "Stretch");
    // The movie stores the zoom type as a number of its own: 1 for "Stretch" here, 6 for "Pan and
    // Scan", and 2 after a crop reset further down.
    EXPECT_EQ(movie()->zoomType(), 1);
    choose(sheet->zoomTypePopup(), "Pan and Scan");
    EXPECT_EQ(movie()->zoomType(), 6);
    const QStringList presets = sheet->allFilterNames();
    ASSERT_EQ(presets.size(), 24);
    EXPECT_EQ(sheet->effectPopup()->count(), 25); // "None" first
    choose(sheet->effectPopup(), presets.front());
    EXPECT_EQ(movie()->effectName(), presets.front());
    // The sliders are found by their accessible names, so renaming one for screen readers also
    // affects this test. They count in thousandths: 250 becomes a saturation of 0.25 and 900 a hue
    // of 0.9.
    for (QSlider *slider : sheet->findChildren<QSlider *>()) {
        if (slider->accessibleName() == "Saturation")
            slider->setValue(250);
        if (slider->accessibleName() == "Hue")
            slider->setValue(900);
    }
    EXPECT_FLOAT_EQ(movie()->saturation(), 0.25f);
    EXPECT_FLOAT_EQ(movie()->hue(), 0.9f);
    buttonNamed("Reset Effect")->click();
    EXPECT_TRUE(movie()->effectName().isEmpty());
    EXPECT_FLOAT_EQ(movie()->saturation(), 0.5f);
    EXPECT_FLOAT_EQ(movie()->brightness(), 0.5f);
    // The neutral contrast is 0.25, unlike the 0.5 of the other three values.
    EXPECT_FLOAT_EQ(movie()->contrast(), 0.25f);
    EXPECT_FLOAT_EQ(movie()->hue(), 0.5f);

    // Turns: four left turns come back to 0; a stored 89.95 counts as 90.
    QPushButton *left = buttonNamed("Rotate Left");
    // A left turn adds 90 degrees, and the fourth gives 360 % 360 = 0. The right turn after the
    // loop goes from 0 to 270, so the angle stays out of the negative.
    for (int turn = 1; turn <= 4; ++turn) {
        left->click();
        EXPECT_FLOAT_EQ(movie()->rotate(), float((turn * 90) % 360));
    }
    buttonNamed("Rotate Right")->click();
    EXPECT_FLOAT_EQ(movie()->rotate(), 270);
    sheet->setRotate(89.95f);
    sheet->rotateLeft();
    EXPECT_FLOAT_EQ(movie()->rotate(), 180);

    // Flips act as seen: at 90 degrees the axes swap.
    const struct
    {
        float degrees;
        bool horizontalButton;
        bool hflip, vflip;
    } flips[] = { { 0, true, true, false }, { 0, false, false, true }, { 90, true, false, true },
        { 90, false, true, false }, { 180, true, true, false }, { 270, false, true, false } };
    for (const auto &f : flips) {
        // This clears the flips along with the angle. Without it the second row would still carry
        // the horizontal flip set by the first.
        sheet->resetRotate();
        sheet->setRotate(f.degrees);
        buttonNamed(f.horizontalButton ? "Flip Horizontal" : "Flip Vertical")->click();
        EXPECT_EQ(movie()->hflip(), f.hflip) << f.degrees;
        EXPECT_EQ(movie()->vflip(), f.vflip) << f.degrees;
    }
    buttonNamed("Reset Rotation")->click();
    EXPECT_FALSE(movie()->hflip());
    EXPECT_FALSE(movie()->vflip());
    EXPECT_FLOAT_EQ(movie()->rotate(), 0);

    // Crop sizes typed are bounded by the overlay's minimum in source pixels and the source.
    const QSizeF source = movie()->videoSize();
    // The overlay's smallest side is turned into source pixels by the source pixels per overlay
    // unit. For instance, 20 units on an overlay 400 wide over a source 320 wide give 20 * 320 /
    // 400 = 16 pixels. The max keeps the divisor from being zero.
    const double minimum = VEPlayerCropView::minFrameLength() * source.width()
        / std::max(1, sheet->playerCropView()->width());
    // The rows build on each other, because typing one side keeps the other: the height row of
    // 99999 still expects the width of 200 typed before it. A text that is no number ends at the
    // minimum, as a number that is too small does.
    const struct
    {
        QLineEdit *field;
        const char *typed;
        double width, height;
    } sizes[] = {
        { sheet->cropWidthField(), "5", minimum, source.height() },
        { sheet->cropWidthField(), "99999", source.width(), source.height() },
        { sheet->cropWidthField(), "abc", minimum, source.height() },
        { sheet->cropWidthField(), "200", 200, source.height() },
        { sheet->cropHeightField(), "99999", 200, source.height() },
        { sheet->cropHeightField(), "100", 200, 100 },
    };
    sheet->resetCrop();
    for (const auto &c : sizes) {
        type(c.field, c.typed);
        EXPECT_NEAR(movie()->cropRect().width(), c.width, 1e-3) << c.typed;
        EXPECT_NEAR(movie()->cropRect().height(), c.height, 1e-3) << c.typed;
        // The largest x allowed leaves room for the whole crop, so x and width together reach the
        // source's right edge whatever width was typed.
        EXPECT_FLOAT_EQ(sheet->maxCropRectX() + sheet->cropRectWidth(), float(source.width()));
    }
    EXPECT_EQ(sheet->cropWidthField()->text(), "200");
    // The zoom type is changed first to show that the crop button resets it too, to 2, together
    // with the rectangle and the text of the field.
    sheet->setZoomType(1);
    buttonNamed("Reset Crop")->click();
    EXPECT_EQ(movie()->cropRect(), QRectF(QPointF(), source));
    EXPECT_EQ(movie()->zoomType(), 2);
    EXPECT_EQ(sheet->cropWidthField()->text(), QString::number(int(source.width())));
}

TEST_F(Sheet, TheOverlayMapsBetweenMediaPixelsAndItsOwnCoordinates)
{
    // A 320 x 240 picture shown at 160 x 120 halves every number, so 32 becomes 16 and 160 becomes
    // 80. In the last row the reference counts as 1 x 1 and the factor is 10, so 2 becomes 20.
    const struct
    {
        QRectF media;
        QSizeF reference, view;
        QRectF overlay;
    } cases[] = {
        { { 32, 24, 160, 120 }, { 320, 240 }, { 160, 120 }, { 16, 12, 80, 60 } },
        { { 0, 0, 854, 480 }, { 854, 480 }, { 427, 240 }, { 0, 0, 427, 240 } },
        { { 2, 2, 4, 4 }, { 0, 0 }, { 10, 10 }, { 20, 20, 40, 40 } }, // no size counts as 1
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VideoEditWindowController::mediaCropToCropView(c.media, c.reference, c.view),
            c.overlay);
        if (!c.reference.isEmpty()) {
            EXPECT_EQ(
                VideoEditWindowController::cropViewRectToMediaCrop(c.overlay, c.reference, c.view),
                c.media);
        }
    }
    // A default QSizeF is -1 by -1, and such a view also counts as 1 x 1. The factor is then 50
    // and no division by zero or sign change occurs.
    EXPECT_EQ(VideoEditWindowController::cropViewRectToMediaCrop({ 1, 1, 1, 1 }, { 50, 50 }, {}),
        QRectF(50, 50, 50, 50));

    // On the crop tab the overlay's rectangle becomes the clip's crop.
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    sheet->editSegment()->setCurrentIndex(1);
    VEPlayerCropView *overlay = sheet->playerCropView();
    ASSERT_TRUE(overlay->isVisible());
    const QSizeF source = movie()->videoSize();
    // The overlay must have the picture's proportions, or its rectangle would cover other pixels
    // than it seems to. The tolerance allows for a widget size in whole pixels.
    EXPECT_NEAR(
        overlay->width() / double(overlay->height()), source.width() / source.height(), 0.02);
    overlay->setCropRect(QRectF(0, 0, overlay->width() / 2.0, overlay->height() / 2.0));
    // Setting the rectangle from code does not report to the sheet, so the change is announced by
    // hand, as a drag would announce it.
    overlay->playerCropDidChanged();
    EXPECT_NEAR(movie()->cropRect().width(), source.width() / 2, 1);
    EXPECT_NEAR(movie()->cropRect().height(), source.height() / 2, 1);
    // Elsewhere an overlay change does nothing.
    sheet->editSegment()->setCurrentIndex(4);
    EXPECT_FALSE(overlay->isVisible());
    const QRectF crop = movie()->cropRect();
    // The sheet is called directly on the audio tab. It has to look at the current tab, because
    // the overlay still holds a rectangle that would otherwise overwrite the crop.
    sheet->playerCropDidChanged(overlay);
    EXPECT_EQ(movie()->cropRect(), crop);
}

TEST_F(Sheet, WatermarkKeysClampAndTheOverlayFollowsTheType)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    // The limits follow from this output size. With the picture 200 wide, the largest x is 854 -
    // 200 = 654; with x at 600, the largest width is 854 - 600 = 254, which is what the typed 300
    // is cut to.
    sheet->vcMovie()->setVideoOutputSize(QSizeF(854, 480));
    sheet->editSegment()->setCurrentIndex(2);
    EXPECT_FALSE(sheet->playerCropView()->isVisible()); // off: no overlay
    EXPECT_FALSE(sheet->videoEditCanUse());
    sheet->setEnableWatermark(true);
    sheet->setWatermarkType(VCMovie::PictureWatermark);
    sheet->setWatermarkPointX(600);
    sheet->setWatermarkImageDisplayWidth(200);
    EXPECT_FLOAT_EQ(sheet->maxWatermarkPointX(), 654);
    EXPECT_FLOAT_EQ(sheet->maxWatermarkImageDisplayWidth(), 254);
    sheet->setWatermarkImageDisplayWidth(300);
    EXPECT_FLOAT_EQ(sheet->watermarkImageDisplayWidth(), 254);
    sheet->setWatermarkImageDisplayHeight(-5);
    EXPECT_FLOAT_EQ(sheet->watermarkImageDisplayHeight(), 0);
    sheet->setWatermarkPointX(2000); // positions are not bounded
    EXPECT_FLOAT_EQ(sheet->watermarkPointX(), 2000);
    // The x of 2000 lies outside the 854 wide output, so it is put back before the overlay is
    // looked at.
    sheet->setWatermarkPointX(600);
    EXPECT_TRUE(sheet->playerCropView()->isVisible());
    EXPECT_FALSE(sheet->playerCropView()->onlyMove());
    EXPECT_TRUE(sheet->videoEditCanUse());

    // Text: move only, at the text's measured size.
    sheet->setWatermarkType(VCMovie::TextWatermark);
    sheet->setWatermarkText("Velmora");
    EXPECT_TRUE(sheet->playerCropView()->onlyMove());
    EXPECT_FALSE(sheet->videoEditCanUse());
    EXPECT_GT(sheet->vcMovie()->watermarkTextDisplaySize().width(), 0);
    // The two widths are in different units, overlay units and output pixels, so each is compared
    // as a fraction of its own full width.
    const double shownWidth = sheet->playerCropView()->cropRect().width();
    EXPECT_NEAR(shownWidth / sheet->playerCropView()->width(),
        sheet->vcMovie()->watermarkTextDisplaySize().width() / 854, 0.01);
    // The popover's sizes and a font of 36 points, which none of them is.
    EXPECT_EQ(WaterMarkTextViewController::fontSizes(),
        QStringList(
            { "15", "30", "40", "50", "60", "70", "80", "100", "120", "140", "160", "200" }));
    WaterMarkTextViewController *text = sheet->watermarkTextController();
    EXPECT_EQ(text->windowFlags() & Qt::Popup, Qt::Popup);
    QFont font = sheet->vcMovie()->watermarkTextFont();
    font.setPointSize(36);
    text->updateTextMediaAttributes(font, Qt::red);
    // A size that the list does not offer is shown as no choice, rather than as the nearest entry.
    EXPECT_EQ(text->sizeButton()->currentIndex(), -1);
    // Setting the text from code does not emit activated, so the action that applies the size is
    // called directly.
    text->sizeButton()->setCurrentText("60");
    text->fontSelectAction();
    EXPECT_EQ(sheet->vcMovie()->watermarkTextFont().pointSize(), 60);
    // The colour panel goes to the watermark on this tab, to the subtitle on that one.
    sheet->panelColorChanged(Qt::green);
    EXPECT_EQ(sheet->vcMovie()->watermarkTextColor(), QColor(Qt::green));
    sheet->editSegment()->setCurrentIndex(3);
    sheet->panelColorChanged(Qt::yellow);
    EXPECT_EQ(movie()->subtitleColor(), QColor(Qt::yellow));
    EXPECT_EQ(sheet->vcMovie()->watermarkTextColor(), QColor(Qt::green));

    // So does the font panel; it is not modal, and closing the sheet hides it.
    QFont big = sheet->vcMovie()->watermarkTextFont();
    big.setPointSize(90);
    sheet->editSegment()->setCurrentIndex(2);
    sheet->showFontPanel(big);
    EXPECT_TRUE(sheet->fontPanel()->isVisible());
    EXPECT_EQ(sheet->fontPanel()->windowModality(), Qt::NonModal);
    // The signal is sent by hand in place of a choice in the panel. The first goes to the
    // watermark, and the one after the tab change goes to the subtitle and must leave the
    // watermark at 90 points.
    emit sheet->fontPanel()->currentFontChanged(big);
    EXPECT_EQ(sheet->vcMovie()->watermarkTextFont().pointSize(), 90);
    sheet->editSegment()->setCurrentIndex(3);
    big.setPointSize(33);
    emit sheet->fontPanel()->currentFontChanged(big);
    EXPECT_EQ(sheet->subtitleFontSize(), 33);
    EXPECT_EQ(sheet->vcMovie()->watermarkTextFont().pointSize(), 90);

    // A picture file chosen (by the well's drop) becomes the watermark picture.
    sheet->editSegment()->setCurrentIndex(2);
    sheet->setWatermarkType(VCMovie::PictureWatermark);
    const QString picture = ProjectFixtures::picture("watermark-64", 64, 32);
    // The list begins with a subtitle file, which has to be passed over to find the picture behind
    // it.
    EXPECT_EQ(MenuPictureShowView::firstPicturePath({ ProjectFixtures::latin1Subtitle(), picture }),
        picture);
    sheet->choosewatermarkImagePath(picture);
    EXPECT_EQ(sheet->vcMovie()->watermarkImage().size(), QSize(64, 32));
    EXPECT_FALSE(sheet->watermarkShowView()->showImage().isNull());

    // The reset turns the watermark off and restores its defaults, among them an image width of
    // 0.3 * 854 = 256.2, but it leaves the font panel open. Only closing the sheet hides that.
    buttonNamed("Reset Watermark")->click();
    EXPECT_FALSE(sheet->vcMovie()->enableWatermark());
    EXPECT_TRUE(sheet->fontPanel()->isVisible());
    EXPECT_EQ(sheet->vcMovie()->watermarkType(), int(VCMovie::PictureWatermark));
    EXPECT_FLOAT_EQ(sheet->vcMovie()->watermarkOpacity(), 1.0f);
    EXPECT_NEAR(sheet->watermarkImageDisplayWidth(), 0.3 * 854, 0.5);
    EXPECT_FALSE(sheet->playerCropView()->isVisible());
    // Closing while a panel holds the focus still does the closing work.
    sheet->fontPanel()->activateWindow();
    sheet->fontPanel()->setFocus();
    // The lists compared below hold one entry each, so the close must do its work once even though
    // the focus was in another window.
    buttonNamed("Done")->click();
    EXPECT_FALSE(sheet->fontPanel()->isVisible());
    EXPECT_EQ(editedMarks, std::vector<bool> { true });
    EXPECT_EQ(capacityRefreshes, 1);
}

// A SubRip file of one cue, 0.5 to 3 s, with these bytes as its text.
QString subtitleFile(const QString &name, const QByteArray &text)
{
    const QString path = TestSupport::scratchDir() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text is written byte for byte, in whatever encoding the caller chose, while the number
    // and the times around it are plain ASCII. The blank line ends the cue.
    file.write("1\r\n00:00:00,500 --> 00:00:03,000\r\n" + text + "\r\n\r\n");
    return path;
}

// The subtitle the movie shows at the time, read on its decode queue: the player reads the
// subtitle media there too, and a media is used by one thread at a time.
QString subtitleAt(LMFFMovie &movie, int64_t time)
{
    QString text;
    // The last argument makes the call wait until the closure has run. Without that, the function
    // would return before the text was read, and the closure would write to a variable that is
    // gone.
    movie.decodeImageAtTime(
        time,
        [&](std::shared_ptr<PlayableFrame>) {
            // The cue times count from the subtitle media's own position in the movie, so that
            // position is taken off the movie time before the lookup.
            if (const auto media = movie.subtitle())
                text = media->subtitleStringAtTime(time - media->movie_position());
        },
        true);
    return text;
}

TEST_F(Sheet, SubtitlesAreReadInTheirEncodingAndHandedOverAsUtf8)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    // Held within the cue, so that the player has not read past it however slow the test.
    pauseAt(1 * s);
    sheet->editSegment()->setCurrentIndex(3);
    // Neither byte sequence is valid UTF-8, so the expected characters can appear only if the file
    // is read in the encoding chosen for it.
    const QString japanese = subtitleFile("sjis.srt", QByteArray("\x93\xfa\x96\x7b\x8c\xea"));
    const QString chinese = subtitleFile("big5.srt", QByteArray("\xa4\xa4\xa4\xe5"));
    const struct
    {
        const char *encoding;
        QString path;
        QString shown;
    } cases[] = {
        { "Japanese (Shift JIS)", japanese, QString::fromUtf8("日本語") },
        { "Traditional Chinese (Big 5)", chinese, QString::fromUtf8("中文") },
    };
    int chosen = 0;
    // This replaces the file dialog and answers at once with the path of the current row. It reads
    // the index by reference, so the index must be set before the load entry is chosen.
    sheet->setFileChooser([&](QWidget *, const QStringList &suffixes, auto done) {
        EXPECT_EQ(suffixes, QStringList({ "srt", "ass", "smi", "sami" }));
        done(cases[chosen].path);
    });
    for (const auto &c : cases) {
        // The encoding is chosen before the file, since the file is read with the encoding that
        // holds at the time of loading.
        choose(sheet->subtitleEncodingPopup(), c.encoding);
        choose(sheet->subtitlePathButton(), "Load Subtitle");
        EXPECT_TRUE(movie()->hasSubtitle()) << c.encoding;
        EXPECT_EQ(subtitleAt(*movie(), 1 * s), c.shown) << c.encoding;
        EXPECT_EQ(sheet->subtitlePath(), c.path);
        ++chosen;
    }
    // Every choice is listed, the same file twice as well.
    chosen = 0;
    choose(sheet->subtitlePathButton(), "Load Subtitle");
    // Three loads give four entries, because the popup's list also contains the "Load Subtitle"
    // entry itself. "sjis.srt" is in it twice.
    EXPECT_EQ(sheet->subtitlePaths().size(), 4);
    EXPECT_EQ(sheet->subtitlePathButton()->count(), 4);
    EXPECT_EQ(sheet->subtitlePathButton()->currentText(), "sjis.srt");

    // Cancelling the chooser leaves the subtitle as it was.
    sheet->setFileChooser([](QWidget *, const QStringList &, auto) {});
    choose(sheet->subtitlePathButton(), "Load Subtitle");
    EXPECT_TRUE(movie()->hasSubtitle());

    // Font name and size change one attribute each; a font that does not exist changes nothing.
    sheet->setSubtitleFontSize(24);
    EXPECT_EQ(sheet->subtitleFontSize(), 24);
    const QString family = sheet->subtitleFontName();
    // An unknown family has to be ignored. Qt would otherwise draw with a substitute font while
    // the name still showed the missing one.
    sheet->setSubtitleFontName("No Such Font Family");
    EXPECT_EQ(sheet->subtitleFontName(), family);
    EXPECT_EQ(sheet->subtitleFontSize(), 24);
    sheet->setSubtitlePosition(0.25f);
    EXPECT_FLOAT_EQ(movie()->subtitlePosition(), 0.25f);
}

// The colour in the middle of a button's icon; invalid without an icon.
QColor iconColour(const QPushButton &button)
{
    // The icon is drawn at the size the button uses, and its middle pixel is read so that a border
    // does not count. A button without an icon gives a null image, which has no pixel to read.
    const QImage icon = button.icon().pixmap(button.iconSize()).toImage();
    return icon.isNull() ? QColor() : icon.pixelColor(icon.width() / 2, icon.height() / 2);
}

// The "Colour…" button shows the subtitle's colour: the default one (white, as the engine
// draws it), then one a person types into the colour panel it opens.
TEST_F(Sheet, TheSubtitleColourButtonShowsTheChosenColour)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    sheet->editSegment()->setCurrentIndex(3);
    QPushButton *colour = buttonNamed("Colour…");
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->accessibleName(), "Subtitle colour");
    EXPECT_EQ(iconColour(*colour), QColor(Qt::white));

    // The button is clicked rather than the panel opened directly, so the click's way to the panel
    // is tested too. The panel must start with the colour in use.
    QTest::mouseClick(colour, Qt::LeftButton);
    QColorDialog *panel = sheet->colorPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->currentColor(), QColor(Qt::white));
    // The panel's HTML field takes a typed colour.
    QLineEdit *html = nullptr;
    // QColorDialog offers no access to its HTML field, so the field is recognised by its text
    // beginning with "#".
    for (QLineEdit *field : panel->findChildren<QLineEdit *>()) {
        if (field->text().startsWith(QLatin1Char('#')))
            html = field;
    }
    ASSERT_TRUE(html);
    html->setFocus();
    // Everything in the field is selected first, so the typed colour replaces the old one instead
    // of being added to it.
    QTest::keyClick(html, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(html, "#ff8000");
    QTest::keyClick(html, Qt::Key_Return);

    const QColor orange(255, 128, 0);
    EXPECT_EQ(movie()->subtitleColor(), orange);
    EXPECT_EQ(iconColour(*colour), orange);
    // Only the icon follows the colour. The text and the accessible name stay, so the button can
    // still be found by them.
    EXPECT_EQ(colour->text(), "Colour…");
    EXPECT_EQ(colour->accessibleName(), "Subtitle colour");
    panel->hide();
}

// A subtitle file the sheet cannot use says why, over the sheet; a good one says nothing.
TEST_F(Sheet, ARefusedSubtitleFileSaysWhy)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    sheet->editSegment()->setCurrentIndex(3);
    const QString large = TestSupport::scratchDir() + QStringLiteral("/large.srt");
    // The file is 17 MiB, just over the 16 MiB that the message names, and is refused for its size
    // alone.
    ASSERT_TRUE(TestSupport::writeFile(large, QByteArray(17 * 1024 * 1024, 'a')));
    const QString good = subtitleFile("good.srt", QByteArray("words"));
    // The refused file comes first, while the movie has no subtitle, so the check that it still
    // has none is meaningful. The good file then has to load although a refusal went before it.
    const struct
    {
        QString path;
        const char *text; // empty: no message
        const char *why;
    } cases[] = {
        { large, "The subtitle file “large.srt” cannot be used.",
            "The subtitle file is larger than 16 MiB." },
        { good, "", "" },
    };
    QString chosen;
    sheet->setFileChooser([&](QWidget *, const QStringList &, auto done) { done(chosen); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        chosen = c.path;
        choose(sheet->subtitlePathButton(), "Load Subtitle");
        QMessageBox *shown = nullptr;
        // A closed message box may still exist as a child of the sheet, so only a visible one
        // counts as shown.
        for (QMessageBox *box : sheet->findChildren<QMessageBox *>())
            if (box->isVisible())
                shown = box;
        if (!*c.text) {
            EXPECT_FALSE(shown);
            EXPECT_TRUE(movie()->hasSubtitle());
            continue;
        }
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(shown->informativeText(), QString::fromUtf8(c.why));
        EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
        EXPECT_FALSE(movie()->hasSubtitle());
        // The box is closed so that the next row does not take it for its own message.
        shown->close();
    }
}

TEST_F(Sheet, ChangingTheEncodingWithoutAFileClearsTheSubtitle)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    sheet->editSegment()->setCurrentIndex(3);
    // No file has been loaded, so there is nothing to read again in the new encoding. The movie
    // stays without a subtitle, but the choice itself is stored.
    choose(sheet->subtitleEncodingPopup(), "Western (ISO Latin 1)");
    EXPECT_FALSE(movie()->hasSubtitle());
    EXPECT_EQ(sheet->vcMovie()->subtitleEncoding(), SubtitleTextEncoding::ISOLatin1);
}

TEST_F(Sheet, AudioTracksAndVolume)
{
    const auto clip = open(ProjectFixtures::twoTrackVideo());
    ASSERT_TRUE(clip);
    QComboBox *tracks = sheet->audioTrackPopBtn();
    ASSERT_EQ(tracks->count(), 3);
    // The tags count tracks from 0 while the titles count from 1, and 99 stands for all tracks
    // together. The tag is what the clip stores, and the movie gets the matching set of stream
    // indexes.
    const struct
    {
        const char *title;
        int tag;
    } items[] = { { "Audio Track 1", 0 }, { "Audio Track 2", 1 }, { "All Tracks", 99 } };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tracks->itemText(i), items[i].title);
        EXPECT_EQ(tracks->itemData(i).toInt(), items[i].tag);
    }
    EXPECT_EQ(tracks->currentText(), "All Tracks");
    choose(tracks, "Audio Track 2");
    EXPECT_EQ(clip->audioTreamTag(), 1);
    EXPECT_EQ(movie()->selectAudioStreams(), LMFFMovie::IndexSet(std::set<int> { 1 }));
    choose(tracks, "All Tracks");
    EXPECT_EQ(clip->audioTreamTag(), 99);
    EXPECT_EQ(movie()->selectAudioStreams(), LMFFMovie::IndexSet(std::set<int> { 0, 1 }));

    // The field holds a percentage and the movie a factor, so 150 becomes 1.5. Values are held
    // between 0 and 300 percent, and a text that is no number counts as 0.
    const struct
    {
        const char *typed;
        double gain;
    } volumes[] = { { "450", 3.0 }, { "-5", 0.0 }, { "150", 1.5 }, { "x", 0.0 } };
    for (const auto &v : volumes) {
        type(sheet->volumeField(), v.typed);
        EXPECT_DOUBLE_EQ(movie()->volume(), v.gain) << v.typed;
        EXPECT_FLOAT_EQ(sheet->volume(), float(v.gain));
    }
    sheet->changeVolumeUseSlider(300);
    EXPECT_DOUBLE_EQ(movie()->volume(), 3.0);
    EXPECT_EQ(sheet->volumeField()->text(), "300");
}

TEST_F(Sheet, ClosingWithoutAChangeStillRefreshesAndMarksTheDocument)
{
    const auto clip = open(ProjectFixtures::numberedVideo(6));
    ASSERT_TRUE(clip);
    sheet->reject(); // Escape closes it as Done does
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(sheet->isOpen());
    // A closed sheet no longer holds the movie in its player, so nothing goes on playing behind
    // it.
    EXPECT_FALSE(sheet->player()->vcMovie());
    EXPECT_EQ(capacityRefreshes, 1);
    EXPECT_EQ(editedMarks, std::vector<bool> { true });
    EXPECT_EQ(refreshedRows, std::vector<std::shared_ptr<MediaData>> { clip });
    // Opening again starts over on the trim tab with no selection.
    ASSERT_TRUE(sheet->updateWindowWithMedia(clip));
    EXPECT_EQ(sheet->currentEditType(), "trim");
    // A chapter of a merged clip refreshes its parent's row as well.
    auto merged = std::make_shared<MediaData>();
    // The clip becomes part of the merged one only after the sheet was opened, so the parent is
    // looked up at closing time. The clip's own row is refreshed before the parent's.
    clip->setIsSubMedia(true);
    clip->setSuperMediaData(merged);
    buttonNamed("Done")->click();
    EXPECT_EQ(capacityRefreshes, 2);
    EXPECT_EQ(refreshedRows, (std::vector<std::shared_ptr<MediaData>> { clip, clip, merged }));
}

TEST_F(Sheet, ScreenshotsOfEachTab)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    auto a = std::make_shared<MovieTrimItem>();
    a->setStart(1);
    a->setDuration(1.5);
    sheet->vcMovie()->setTrimArray({ a });
    sheet->setEnableWatermark(true);
    sheet->setWatermarkType(VCMovie::TextWatermark);
    sheet->setWatermarkText("Velmora");
    const QString folder = QStringLiteral(VELMORA_TEST_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    const char *tabs[] = { "trim", "crop", "watermark", "subtitle", "audio" };
    for (int i = 0; i < 5; ++i) {
        sheet->editSegment()->setCurrentIndex(i);
        EXPECT_TRUE(eventually(
            [&] {
                // The source picture is shown on the crop tab only, which is index 1, so it is
                // awaited there alone; on another tab the wait would have no reason to end.
                return !sheet->effectPlayerView()->picture().isNull()
                    && (i != 1 || !sheet->originPlayerView()->picture().isNull());
            },
            Between::ProcessEvents));
        EXPECT_TRUE(sheet->grab().save(folder + "/video-edit-" + tabs[i] + ".png"));
    }
}

// The mean volume (dB) of an audio stream of a file, as ffmpeg's volumedetect measures it.
double meanVolume(const QString &path, const QString &stream)
{
    // The filter writes its result to the log at the info level, so a quieter level would hide it.
    // The null output decodes the stream without writing a file.
    const TestSupport::ProgramResult run = TestSupport::runProgram("ffmpeg",
        { "-nostdin", "-hide_banner", "-i", path, "-map", stream, "-af", "volumedetect", "-f",
            "null", "-", "-loglevel", "info" });
    static const QRegularExpression mean(QStringLiteral("mean_volume: (-?[0-9.]+) dB"));
    // ffmpeg logs to the error stream, so both outputs are searched. Without a match the failure
    // is recorded and 0 is returned, which by itself would look like a very loud stream.
    const auto found = mean.match(QString::fromUtf8(run.output + run.errors));
    EXPECT_TRUE(found.hasMatch()) << stream.toStdString();
    return found.hasMatch() ? found.captured(1).toDouble() : 0;
}

// Converts the clip's kept pieces into a 16:9 NTSC title stream at out, with the real converter.
void convertToTitle(const MediaData &clip, const QString &out)
{
    PlayableClip::ClipList pieces;
    // There is one piece for each kept range, so the title holds only those parts, joined in
    // order.
    for (const auto &piece : clip.segmentMovies())
        pieces.push_back(piece);
    auto converter = VCVideoConverter::create();
    converter->setMovies(pieces);
    converter->setPath(out);
    converter->setMovieOutputFormat(LMTitleEncoder::dvdFormat(false, 16.0f / 9.0f, 6000000));
    // The pieces, the path and the format are set before this call, and the conversion starts only
    // after it.
    converter->updateConverterContent();
    converter->startConvert();
    ASSERT_TRUE(eventually(
        [&] { return converter->isDone(); }, Between::ProcessEvents, std::chrono::seconds(120)));
    // Done means only that the conversion has ended. Whether it ended well is asked separately,
    // with the reason shown if it did not.
    ASSERT_TRUE(converter->isFinished()) << converter->failureReason().toStdString();
}

TEST_F(Sheet, AClipEditedThroughTheSheetReachesTheTitleStream)
{
    // 6 s with a silent first track and an 880 Hz second one, both stereo.
    const QString source = TestSupport::mediaFixture("video-edit-silent-and-stereo-tone-6s.mkv",
        { "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=6", "-f", "lavfi", "-i",
            "anullsrc=r=48000:cl=stereo", "-f", "lavfi", "-i",
            "sine=frequency=880:sample_rate=48000:duration=6,aformat=channel_layouts=stereo",
            "-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:v", "mpeg4", "-c:a", "pcm_s16le", "-t",
            "6" });
    ASSERT_FALSE(source.isEmpty());
    const auto clip = open(source);
    ASSERT_TRUE(clip);
    // Two kept ranges, added at the playhead: 2 s together.
    for (double at : { 1.0, 3.5 }) {
        // The playhead must have arrived before the click, because Add places its range at the
        // current time.
        pauseAt(int64_t(at * s));
        buttonNamed("Add")->click();
    }
    ASSERT_EQ(kept(), (std::vector<std::pair<double, double>> { { 1, 2 }, { 3.5, 4.5 } }));
    sheet->editSegment()->setCurrentIndex(1);
    sheet->setCropRect(QRectF(20, 20, 280, 200));
    choose(sheet->effectPopup(), sheet->allFilterNames().value(2));
    sheet->editSegment()->setCurrentIndex(2);
    sheet->setEnableWatermark(true);
    sheet->setWatermarkType(VCMovie::TextWatermark);
    sheet->setWatermarkText("Velmora");
    sheet->editSegment()->setCurrentIndex(4);
    choose(sheet->audioTrackPopBtn(), "Audio Track 2");
    type(sheet->volumeField(), "300");
    buttonNamed("Done")->click();
    ASSERT_FALSE(sheet->isOpen());

    // The sheet is closed, so the pieces are read through the clip. That they are there shows the
    // edits were kept on the clip and not in the sheet.
    ASSERT_EQ(clip->segmentMovies().size(), 2u);
    const QString out = TestSupport::scratchDir() + "/edited-title.dvd";
    // A fatal failure inside the helper returns only from the helper. This wrapper ends the test
    // as well, so the checks below do not read a title that was not made.
    ASSERT_NO_FATAL_FAILURE(convertToTitle(*clip, out));

    const QJsonObject probed = TestSupport::probe({ "-show_streams", out });
    // One NTSC frame lasts 1001 / 30000 s, about 0.033 s. The title can only be a whole number of
    // frames long, so its length may miss the 2 s by up to one; the small extra allows for
    // rounding in the printed duration.
    const double frame = 1001.0 / 30000;
    const double videoLength
        = TestSupport::streamOf(probed, "video").value("duration").toString().toDouble();
    EXPECT_NEAR(videoLength, 2.0, frame + 1e-6);
    // Track 2 alone, three times as loud: 20 log10(3) = 9.5 dB up.
    EXPECT_NEAR(meanVolume(out, "0:a") - meanVolume(source, "0:a:1"), 9.54, 1.0);
}

// The smallest rectangle holding the picture's pixels that pass, in fractions of its size;
// empty when fewer than a few pass (lone pixels of the encoder's noise).
QRectF regionOf(const QImage &picture, const std::function<bool(const QColor &)> &passes)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    // The edges start outside the picture on the far side, so the first pixel that passes sets all
    // four of them.
    int left = rgb.width(), top = rgb.height(), right = -1, bottom = -1, count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (!passes(rgb.pixelColor(x, y)))
                continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (count < 12)
        return {};
    // The right and bottom pixels belong to the region, hence the + 1: pixels 10 to 19 of a
    // picture 100 wide give a left of 0.1 and a width of 0.1. Fractions let pictures of different
    // sizes be compared.
    return QRectF(double(left) / rgb.width(), double(top) / rgb.height(),
        double(right + 1 - left) / rgb.width(), double(bottom + 1 - top) / rgb.height());
}

// The limits are wide because lossy coding and scaling shift the colours, above all at the edges
// of the letters.
bool isRed(const QColor &c)
{
    return c.red() > 140 && c.green() < 90 && c.blue() < 90;
}
bool isWhite(const QColor &c)
{
    return c.red() > 190 && c.green() > 190 && c.blue() > 190;
}

// The frame of a file at a time, decoded by the ffmpeg program.
QImage frameAt(const QString &path, double seconds, const QString &name)
{
    const QString png = TestSupport::scratchDir() + "/" + name;
    // A picture left by an earlier run is removed first; if ffmpeg then writes nothing, the result
    // is a null image and not an old frame.
    QFile::remove(png);
    const TestSupport::ProgramResult run = TestSupport::runProgram("ffmpeg",
        { "-nostdin", "-hide_banner", "-loglevel", "error", "-ss", QString::number(seconds), "-i",
            path, "-frames:v", "1", "-y", png });
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    return QImage(png);
}

::testing::AssertionResult near(const QRectF &found, const QRectF &expected, double tolerance)
{
    // The four edges are compared, so a region of the right size in the wrong place fails. An
    // empty region is near nothing, which keeps a missing text from passing.
    if (!found.isEmpty() && std::abs(found.left() - expected.left()) <= tolerance
        && std::abs(found.right() - expected.right()) <= tolerance
        && std::abs(found.top() - expected.top()) <= tolerance
        && std::abs(found.bottom() - expected.bottom()) <= tolerance)
        return ::testing::AssertionSuccess();
    const auto text = [](const QRectF &r) {
        return QStringLiteral("(%1, %2 %3 x %4)")
            .arg(r.x(), 0, 'f', 3)
            .arg(r.y(), 0, 'f', 3)
            .arg(r.width(), 0, 'f', 3)
            .arg(r.height(), 0, 'f', 3)
            .toStdString();
    };
    return ::testing::AssertionFailure() << text(found) << " is not near " << text(expected);
}

TEST_F(Sheet, TheTitleStreamShowsTheWatermarkAndSubtitleWhereTheSheetShowedThem)
{
    // A dark 16:9 clip, so that a red watermark and a white subtitle stand out.
    const QString source = TestSupport::mediaFixture("video-edit-dark-16x9-4s.mkv",
        { "-f", "lavfi", "-i", "color=c=0x181818:size=640x360:rate=25:duration=4", "-f", "lavfi",
            "-i", "anullsrc=r=48000:cl=stereo", "-c:v", "mpeg4", "-q:v", "2", "-c:a", "pcm_s16le",
            "-t", "4" });
    ASSERT_FALSE(source.isEmpty());
    const auto clip = open(source);
    ASSERT_TRUE(clip);

    sheet->editSegment()->setCurrentIndex(2);
    sheet->setEnableWatermark(true);
    sheet->setWatermarkType(VCMovie::TextWatermark);
    sheet->setWatermarkText("VELMORA");
    // The watermark tab is current, so the colour and the font set here go to the watermark and
    // not to the subtitle.
    sheet->panelColorChanged(Qt::red);
    QFont font = sheet->vcMovie()->watermarkTextFont();
    font.setPointSize(60);
    sheet->panelFontChanged(font);
    sheet->setWatermarkPointX(80);
    sheet->setWatermarkPointY(60);
    VEPlayerCropView *overlay = sheet->playerCropView();
    ASSERT_TRUE(overlay->isVisible());
    // The overlay's rectangle is y-up; as a fraction of the picture, y-down.
    const QRectF design = overlay->cropRect();
    // In y-up terms the top edge is y + height, so the distance from the top is what is left of
    // the full height. With a height of 200, y 20 and a rectangle 40 high, that is 1 - 60 / 200 =
    // 0.7.
    const QRectF designed(design.x() / overlay->width(),
        1 - (design.y() + design.height()) / overlay->height(), design.width() / overlay->width(),
        design.height() / overlay->height());
    // A very narrow rectangle would make the checks below, which scale with this width, nearly
    // empty.
    ASSERT_GT(designed.width(), 0.1);

    sheet->editSegment()->setCurrentIndex(3);
    const QString subtitle = subtitleFile("watermark-and-subtitle.srt", "SUBTITLE");
    sheet->setFileChooser([&](QWidget *, const QStringList &, auto done) { done(subtitle); });
    choose(sheet->subtitlePathButton(), "Load Subtitle");
    ASSERT_TRUE(movie()->hasSubtitle());
    sheet->setSubtitleColor(Qt::white);
    sheet->setSubtitleFontSize(40);

    // The sheet's edited picture at 1.5 s, within the cue, shows both.
    pauseAt(int64_t(1.5 * s));
    QRectF shownText, shownMark;
    // The regions are measured again on each try and are kept from the last one, so after success
    // they describe the picture that shows both texts.
    EXPECT_TRUE(eventually(
        [&] {
            const QImage picture = sheet->effectPlayerView()->picture();
            shownText = regionOf(picture, isWhite);
            shownMark = regionOf(picture, isRed);
            return !shownText.isEmpty() && !shownMark.isEmpty();
        },
        Between::ProcessEvents));
    // The glyphs lie within the overlay's rectangle and span most of its width.
    EXPECT_TRUE(near(shownMark, designed, 0.5 * designed.width()));
    EXPECT_TRUE(designed.adjusted(-0.02, -0.02, 0.02, 0.02).contains(shownMark));
    EXPECT_GT(shownMark.width(), 0.6 * designed.width());
    EXPECT_GT(shownText.top(), 0.5); // the subtitle is low on the picture
    buttonNamed("Done")->click();
    ASSERT_FALSE(sheet->isOpen());

    const QString out = TestSupport::scratchDir() + "/watermark-and-subtitle.dvd";
    ASSERT_NO_FATAL_FAILURE(convertToTitle(*clip, out));
    // The clip was not trimmed, so 1.5 s in the title is the same moment as 1.5 s on the sheet.
    const QImage frame = frameAt(out, 1.5, "watermark-and-subtitle.png");
    ASSERT_FALSE(frame.isNull());
    const QString folder = QStringLiteral(VELMORA_TEST_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(frame.save(folder + "/video-edit-title-frame.png"));
    const QRectF mark = regionOf(frame, isRed);
    const QRectF text = regionOf(frame, isWhite);
    EXPECT_TRUE(designed.adjusted(-0.03, -0.03, 0.03, 0.03).contains(mark))
        << mark.x() << " " << mark.y() << " " << mark.width() << " " << mark.height();
    EXPECT_TRUE(near(mark, shownMark, 0.03));
    EXPECT_TRUE(near(text, shownText, 0.03));
    // After the cue the subtitle is gone and the watermark stays.
    const QImage later = frameAt(out, 3.6, "watermark-only.png");
    EXPECT_TRUE(regionOf(later, isWhite).isEmpty());
    EXPECT_TRUE(near(regionOf(later, isRed), shownMark, 0.03));
}

TEST_F(Sheet, FontMenusDrawEachNameInItsOwnFontWhileOpen)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(4)));
    const struct
    {
        const char *menu;
        FontNameMenu *box;
        bool currentWhenNoneHighlighted; // the watermark popover's menu also clears its button's
    } menus[] = {
        { "watermark font", sheet->watermarkTextController()->fontButton(), true },
        { "subtitle font", sheet->subtitleFontPopup(), false },
    };
    for (const auto &m : menus) {
        SCOPED_TRACE(m.menu);
        FontNameMenu *box = m.box;
        ASSERT_GE(box->count(), 2);
        // Counts the items that currently carry their own font, so the checks below can show that
        // just one item changed.
        const auto styled = [box] {
            int n = 0;
            for (int i = 0; i < box->count(); ++i)
                n += box->isStyled(i) ? 1 : 0;
            return n;
        };
        // An item is drawn rightly when its font role holds the family that its text names, at 11
        // points.
        const auto styledRight = [box](int i) {
            const QFont font = box->itemData(i, Qt::FontRole).value<QFont>();
            return font.family() == box->itemText(i) && font.pointSize() == 11;
        };
        box->setCurrentIndex(0);
        box->showPopup();
        EXPECT_EQ(styled(), box->count());
        EXPECT_TRUE(styledRight(0));
        EXPECT_TRUE(styledRight(box->count() - 1));
        // Closed on a highlighted item: that item alone reads plain.
        const int last = box->count() - 1;
        // Moving the view's current index highlights the last item as the arrow keys would,
        // without choosing it.
        box->view()->setCurrentIndex(box->model()->index(last, 0));
        box->hidePopup();
        EXPECT_FALSE(box->isStyled(last));
        EXPECT_EQ(styled(), box->count() - 1);
        // Opened again, it is styled again; closed with none highlighted.
        box->showPopup();
        EXPECT_EQ(styled(), box->count());
        // An invalid index takes the highlight away. The two menus then differ: the watermark's
        // makes its current item plain all the same, and the subtitle's leaves every item styled.
        box->view()->setCurrentIndex(QModelIndex());
        box->hidePopup();
        EXPECT_EQ(box->isStyled(box->currentIndex()), !m.currentWhenNoneHighlighted);
        EXPECT_EQ(styled(), box->count() - (m.currentWhenNoneHighlighted ? 1 : 0));
    }
    // The popover's menu shows the clip's font as a plain title.
    WaterMarkTextViewController *text = sheet->watermarkTextController();
    FontNameMenu *fonts = text->fontButton();
    // Opening and closing the menu gives its items their fonts again, so a styled item is there to
    // be chosen below.
    fonts->showPopup();
    fonts->hidePopup();
    const int other = fonts->count() - 1;
    ASSERT_TRUE(fonts->isStyled(0) || fonts->isStyled(other));
    // An item that is still styled is picked on purpose: if it is plain afterwards, the update
    // made it so.
    const int chosen = fonts->isStyled(other) ? other : 0;
    text->updateTextMediaAttributes(QFont(fonts->itemText(chosen), 30), Qt::white);
    EXPECT_EQ(fonts->currentIndex(), chosen);
    EXPECT_FALSE(fonts->isStyled(chosen));
}

TEST_F(Sheet, ReturnAndTabInsertInTheWatermarkTextButEndTheTrimFields)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    sheet->editSegment()->setCurrentIndex(2);
    sheet->setEnableWatermark(true);
    sheet->setWatermarkType(VCMovie::TextWatermark);
    QPlainTextEdit *field = sheet->watermarkTextField();
    ASSERT_TRUE(field->isEnabled());
    sheet->activateWindow();
    // Widgets get the keyboard focus only in the active window, so the test waits for activation
    // before it sets the focus and types.
    ASSERT_TRUE(eventually([&] { return sheet->isActiveWindow(); }, Between::ProcessEvents));
    field->setFocus();
    QTest::keyClicks(field, "AB");
    // The height of one line is kept before Return is pressed, so the later check can tell that a
    // second line was really measured.
    const double oneLine = sheet->vcMovie()->watermarkTextDisplaySize().height();
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, "C");
    QTest::keyClick(field, Qt::Key_Tab);
    QTest::keyClicks(field, "D");
    EXPECT_EQ(sheet->vcMovie()->watermarkText(), "AB\nC\tD");
    EXPECT_TRUE(sheet->isVisible()); // Return pressed no button
    EXPECT_GT(sheet->vcMovie()->watermarkTextDisplaySize().height(), 1.5 * oneLine);
    EXPECT_EQ(field->toPlainText(), "AB\nC\tD");

    // The trim fields: Tab ends the editing, applies the edge and goes on; Return ends it
    // too and stays in the field: no button of the sheet is Return's default.
    sheet->editSegment()->setCurrentIndex(0);
    pauseAt(1 * s);
    buttonNamed("Add")->click();
    // The movie is held in a variable of its own, so the ranges can be read even if a key should
    // close the sheet.
    const auto clip = sheet->vcMovie();
    const auto ranges = [&clip] {
        std::vector<std::pair<double, double>> out;
        for (const auto &r : clip->trimArray())
            out.emplace_back(r->start(), r->stop());
        return out;
    };
    ASSERT_EQ(ranges(), (std::vector<std::pair<double, double>> { { 1, 2 } }));
    QLineEdit *end = sheet->trimEndFiled();
    end->setFocus();
    // The old text is selected so that the typed time replaces it.
    end->selectAll();
    QTest::keyClicks(end, "00:00:04");
    QTest::keyClick(end, Qt::Key_Tab);
    // The tab must move the focus and leave no character behind, unlike in the watermark text
    // above.
    EXPECT_FALSE(end->text().contains('\t'));
    EXPECT_EQ(ranges(), (std::vector<std::pair<double, double>> { { 1, 4 } }));
    EXPECT_TRUE(sheet->isVisible());
    QLineEdit *start = sheet->trimStartField();
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, "00:00:02");
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EQ(ranges(), (std::vector<std::pair<double, double>> { { 2, 4 } }));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(start->hasFocus());
    // The sheet marks the document when it closes, so an empty list also shows that no key closed
    // it on the way.
    EXPECT_TRUE(editedMarks.empty());
}

// A person's Return, arrows, Page keys and groove clicks in the sheet's fields and sliders:
// each reaches the clip, Return commits the field and presses no button (the sheet stays
// open with the focus where it was), and no other window sees the keys.
TEST_F(Sheet, FieldsAndSlidersTakeEveryKeyAndClickAndKeepTheSheetOpen)
{
    const auto clip = open(ProjectFixtures::numberedVideo(6));
    ASSERT_TRUE(clip);
    auto range = std::make_shared<MovieTrimItem>();
    // The start has milliseconds that end in neither 0 nor 5, so a field that shortened or rounded
    // them would move the edge on Return alone.
    range->setStart(2.494);
    range->setDuration(2);
    sheet->vcMovie()->setTrimArray({ range });
    // The model is read through the clip: a sheet that closed holds none.
    const auto clipMovie
        = [&] { return std::dynamic_pointer_cast<LMFFMovie>(clip->vcmovie()->ffmovie()); };
    const KeyWitness witness;
    QTabBar *tabs = sheet->editSegment();
    // Back on the tab; a sheet that closed is opened again (its closing already failed).
    const auto show = [&](int tab) {
        if (!sheet->isVisible()) {
            ADD_FAILURE() << "the sheet closed";
            ASSERT_TRUE(sheet->updateWindowWithMedia(clip));
        }
        sheet->activateWindow();
        ASSERT_TRUE(eventually([&] { return sheet->isActiveWindow(); }, Between::ProcessEvents));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        ASSERT_EQ(tabs->currentIndex(), tab);
        if (tab == 0) { // a click on the range chooses it
            sheet->pause();
            VEPlayerProgressBarView *timeline = sheet->playerProgressBarView();
            // The click at 4.2 s falls inside the range at every step of the table: it begins as
            // [2.494, 4.494], becomes [3, 4.494], then [3, 4.25], and ends as [2.5, 4.25].
            QTest::mouseClick(timeline, Qt::LeftButton, {},
                QPoint(int(timeline->timeToPoint(int64_t(4.2 * s))), timeline->height() / 2));
            ASSERT_EQ(timeline->selectedTrimIndex(), 0);
        }
    };
    const auto trim = [&] { return clip->vcmovie()->trimArray().front(); };
    QDoubleSpinBox *watermarkX = nullptr;
    for (QDoubleSpinBox *field : sheet->findChildren<QDoubleSpinBox *>()) {
        if (field->accessibleName() == "Watermark X")
            watermarkX = field;
    }
    ASSERT_TRUE(watermarkX);
    // The trim rows build on each other, and the texts compared after the loop are the result of
    // the last start and the last end. Each expected value is read from the clip, not from the
    // field.
    const struct
    {
        const char *what;
        int tab;
        QWidget *field;
        std::optional<QString> typed; // none: Return alone
        std::function<double()> value;
        double expected;
    } fields[] = {
        { "Return alone keeps the start's milliseconds", 0, sheet->trimStartField(), {},
            [&] { return trim()->start(); }, 2.494 },
        { "a start in seconds", 0, sheet->trimStartField(), "3", [&] { return trim()->start(); },
            3 },
        { "an end in minutes and seconds", 0, sheet->trimEndFiled(), "0:04.25",
            [&] { return trim()->stop(); }, 4.25 },
        { "a start in hours, minutes and seconds", 0, sheet->trimStartField(), "0:0:2.5",
            [&] { return trim()->start(); }, 2.5 },
        { "the crop width", 1, sheet->cropWidthField(), "200",
            [&] { return clipMovie()->cropRect().width(); }, 200 },
        { "the crop height", 1, sheet->cropHeightField(), "150",
            [&] { return clipMovie()->cropRect().height(); }, 150 },
        { "the watermark's x", 2, watermarkX, "120",
            [&] { return clip->vcmovie()->watermarkPoint().x(); }, 120 },
        { "the volume percentage", 4, sheet->volumeField(), "135",
            [&] { return clipMovie()->volume(); }, 1.35 },
    };
    for (const auto &c : fields) {
        SCOPED_TRACE(c.what);
        show(c.tab);
        c.field->setFocus();
        EXPECT_TRUE(c.field->hasFocus());
        if (c.typed) {
            // A spin box is not a QLineEdit, and the two classes share no selectAll, so each is
            // tried in turn. The selected text is then replaced by the keys.
            if (auto *line = qobject_cast<QLineEdit *>(c.field))
                line->selectAll();
            else if (auto *spin = qobject_cast<QAbstractSpinBox *>(c.field))
                spin->selectAll();
            QTest::keyClicks(c.field, *c.typed);
        }
        QTest::keyClick(c.field, Qt::Key_Return);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(c.field->hasFocus());
        // The tolerance is half a millisecond, so a lost last digit in 2.494 would fail.
        EXPECT_NEAR(c.value(), c.expected, 0.0005);
    }
    show(0);
    EXPECT_EQ(sheet->trimStartField()->text(), "00:00:02.500");
    EXPECT_EQ(sheet->trimEndFiled()->text(), "00:00:04.250");

    const auto sliderNamed = [&](const QString &name) {
        for (QSlider *slider : sheet->findChildren<QSlider *>()) {
            if (slider->accessibleName() == name)
                return slider;
        }
        ADD_FAILURE() << name.toStdString();
        // The cast gives both returns of the lambda the same type, which its deduced result needs.
        return static_cast<QSlider *>(nullptr);
    };
    const struct
    {
        const char *what;
        int tab;
        QSlider *slider;
        std::function<double()> value; // the model's, as the slider counts it
        // Each slider has to start with room on both sides, or a key toward the near end would
        // change nothing. The volume needs no arranging, as the field above left it at 135 of 300.
        std::function<void()> arrange; // away from the slider's ends
    } sliders[] = {
        { "volume", 4, sheet->volumeSlider(), [&] { return clipMovie()->volume() * 100; }, [] {} },
        { "watermark opacity", 2, sliderNamed("Opacity"),
            [&] { return clip->vcmovie()->watermarkOpacity() * 100; },
            [&] { sheet->setWatermarkOpacity(0.5f); } },
        { "subtitle position", 3, sliderNamed("Subtitle position"),
            [&] { return clipMovie()->subtitlePosition() * 100; },
            [&] { sheet->setSubtitlePosition(0.5f); } },
    };
    for (const auto &c : sliders) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.slider);
        show(c.tab);
        c.arrange();
        c.slider->setFocus();
        ASSERT_TRUE(c.slider->hasFocus());
        const struct
        {
            const char *how;
            std::function<void()> act;
        } moves[] = {
            { "Page Down", [&] { QTest::keyClick(c.slider, Qt::Key_PageDown); } },
            { "Right", [&] { QTest::keyClick(c.slider, Qt::Key_Right); } },
            { "Page Up", [&] { QTest::keyClick(c.slider, Qt::Key_PageUp); } },
            { "Left", [&] { QTest::keyClick(c.slider, Qt::Key_Left); } },
            { "a click on the groove's right end",
                [&] {
                    QTest::mouseClick(c.slider, Qt::LeftButton, {},
                        QPoint(c.slider->width() - 3, c.slider->height() / 2));
                } },
            { "a click on the groove's left end",
                [&] {
                    QTest::mouseClick(
                        c.slider, Qt::LeftButton, {}, QPoint(3, c.slider->height() / 2));
                } },
        };
        for (const auto &m : moves) {
            SCOPED_TRACE(m.how);
            const int before = c.slider->value();
            m.act();
            EXPECT_NE(c.slider->value(), before);
            // The slider and the clip are compared after every move, so a control that moves
            // without writing its value is caught at the key that did it.
            EXPECT_NEAR(c.value(), c.slider->value(), 1e-4);
            EXPECT_TRUE(sheet->isVisible());
        }
    }
    // The keys sent in the loops above reached this one window. One handled by the main window
    // behind the sheet would add a second entry.
    EXPECT_EQ(witness.windows, std::set<QWidget *> { sheet.get() });
    EXPECT_EQ(QApplication::activeWindow(), sheet.get());
}

// The sliders follow the clip without writing to it: a gain, an opacity or a position that
// falls between two slider steps, or past the slider's end, stays as it was when the sheet
// opens.
TEST_F(Sheet, OpeningLeavesValuesBetweenTheSlidersStepsAsTheyAre)
{
    // The clip is imported without opening the sheet, so the values below are in place before the
    // sliders first take them over.
    const auto clip = import(ProjectFixtures::numberedVideo(6));
    ASSERT_TRUE(clip);
    const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(clip->vcmovie()->ffmovie());
    ASSERT_TRUE(decoded);
    decoded->setVolume(3.5);
    decoded->setSubtitlePosition(0.337f);
    clip->vcmovie()->setWatermarkOpacity(0.4242f);
    ASSERT_TRUE(sheet->updateWindowWithMedia(clip));
    // The slider ends at 300 while the gain is 3.5. If showing the value also wrote it back, the
    // gain would drop to 3.0; in the same way 0.337 would become 0.34 or 0.33 on a slider that
    // counts in hundredths.
    EXPECT_EQ(sheet->volumeSlider()->value(), 300);
    EXPECT_DOUBLE_EQ(decoded->volume(), 3.5);
    EXPECT_FLOAT_EQ(decoded->subtitlePosition(), 0.337f);
    EXPECT_FLOAT_EQ(clip->vcmovie()->watermarkOpacity(), 0.4242f);
}

// The band under the pictures holds the timeline and the transport on its own ground: a
// gradient from grey 0.3 at the top to 0.2 at the bottom, edged light above and black below.
TEST_F(Sheet, TheTimelineLiesOnTheMiddleBandsGround)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    auto *band = sheet->findChild<VECenterBackgroundView *>();
    ASSERT_TRUE(band);
    EXPECT_EQ(sheet->playerProgressBarView()->parentWidget(), band);
    // The band is drawn into a picture, so the test sees what is painted and not just which
    // colours are set.
    const QImage picture = band->grab().toImage();
    ASSERT_GT(picture.height(), 20);
    // The red part is enough, since grey has three equal parts. The column next to the left edge
    // is read to stay clear of the controls.
    const auto grey = [&](int y) { return qRed(picture.pixel(1, y)) / 255.0; };
    EXPECT_NEAR(grey(0), 0.34, 0.01);
    EXPECT_NEAR(grey(picture.height() - 1), 0, 0.01);
    // Two rows in from each end, the light and dark edge lines are passed and the gradient itself
    // is measured.
    EXPECT_NEAR(grey(2), 0.3, 0.02);
    EXPECT_NEAR(grey(picture.height() - 3), 0.2, 0.02);
    EXPECT_GT(grey(picture.height() / 3), grey(2 * picture.height() / 3));
}

// Nudges of the crop and watermark rectangles move them by the step alone: thirty each way
// bring them back where they were, in the clip's pixels.
TEST_F(Sheet, NudgedOverlayRectanglesComeBackWhereTheyWere)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    sheet->activateWindow();
    ASSERT_TRUE(eventually([&] { return sheet->isActiveWindow(); }, Between::ProcessEvents));
    VEPlayerCropView *overlay = sheet->playerCropView();
    // Within this test the lambda hides the looser function of the same name. It compares position
    // and size to a millionth, so that rounding to whole pixels cannot pass.
    const auto near = [](const QRectF &a, const QRectF &b) {
        return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6
            && std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
    };
    const struct
    {
        const char *what;
        int tab;
        std::function<void()> arrange;
        std::function<QRectF()> rect; // in the clip's pixels
    } rectangles[] = {
        { "crop", 1, [&] { sheet->setCropRect(QRectF(40, 30, 200, 150)); },
            [&] { return sheet->cropRect(); } },
        { "watermark", 2,
            [&] {
                sheet->setEnableWatermark(true);
                sheet->setWatermarkPointX(60);
                sheet->setWatermarkPointY(50);
                sheet->setWatermarkImageDisplayWidth(200);
                sheet->setWatermarkImageDisplayHeight(100);
            },
            [&] { return sheet->vcMovie()->realWatermarkRect(); } },
    };
    // Sizes at which the displayed picture falls between whole pixels.
    const QSize sizes[] = { sheet->size(), QSize(913, 737), QSize(1001, 803) };
    for (const QSize &size : sizes)
        for (const auto &r : rectangles) {
            SCOPED_TRACE(r.what);
            SCOPED_TRACE(QString("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
            sheet->resize(size);
            sheet->editSegment()->setCurrentIndex(r.tab);
            // The rectangle is set anew for each window size. It needs room for thirty steps each
            // way, because a nudge stopped by the bounds would not come back to its start.
            r.arrange();
            ASSERT_TRUE(overlay->isVisible());
            const QRectF start = r.rect();
            overlay->setFocus();
            ASSERT_TRUE(overlay->hasFocus());
            // One step is one overlay unit in the clip's pixels; the size stays.
            const QSizeF reference = r.tab == 1 ? movie()->videoSize() : movie()->outputVideoSize();
            QTest::keyClick(overlay, Qt::Key_Up);
            const QRectF once = r.rect();
            EXPECT_NEAR(once.y() - start.y(), reference.height() / overlay->height(), 1e-6);
            EXPECT_NEAR(once.x(), start.x(), 1e-6);
            EXPECT_NEAR(once.width(), start.width(), 1e-6);
            EXPECT_NEAR(once.height(), start.height(), 1e-6);
            QTest::keyClick(overlay, Qt::Key_Down);
            for (const auto &[there, back] : { std::pair { Qt::Key_Up, Qt::Key_Down },
                     std::pair { Qt::Key_Right, Qt::Key_Left } }) {
                // Thirty steps let small errors add up: a rounding that one step would hide within
                // the tolerance shows after sixty key presses.
                for (int i = 0; i < 30; ++i)
                    QTest::keyClick(overlay, there);
                for (int i = 0; i < 30; ++i)
                    QTest::keyClick(overlay, back);
            }
            EXPECT_TRUE(near(r.rect(), start)) << r.rect().x() << " " << r.rect().y() << " "
                                               << r.rect().width() << " " << r.rect().height();
        }
}

TEST_F(Sheet, TheWholeClipTrimKeysEditNothing)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    pauseAt(1 * s);
    buttonNamed("Add")->click();
    const auto before = kept();
    const double duration = double(movie()->duration());
    EXPECT_NEAR(double(sheet->trimDuration()), double(sheet->importMovieStop()), 1);
    // The signal is counted to show that each of these calls refreshes the view, even though none
    // of them edits a range.
    QSignalSpy refreshed(sheet.get(), &VideoEditWindowController::trimAttributeChanged);
    // Both stored edges stay at 0, and the bounds follow from that. For 3 s, the start is first
    // held to 0 - 1 = -1 and then raised to 0, while the stop is above 0 + 1 and stays at 3.
    const struct
    {
        double seconds;
        double boundedStart; // at most trimStop (0) - 1 s, at most the duration, at least 0
        double boundedStop; // at least trimStart (0) + 1 s, at most the duration, at least 0
    } cases[] = {
        { -5, 0, 1 },
        { 0, 0, 1 },
        { 0.5, 0, 1 },
        { 3, 0, 3 },
        { 100, 0, duration / s },
    };
    int refreshes = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        const auto time = qint64(c.seconds * s);
        EXPECT_NEAR(double(sheet->boundedTrimStart(time)) / s, c.boundedStart, 1e-6);
        EXPECT_NEAR(double(sheet->boundedTrimStop(time)) / s, c.boundedStop, 1e-6);
        // setProperty returns true only for a declared property that can be written. The write is
        // accepted and refreshes the view, but both keys still read 0 afterwards.
        EXPECT_TRUE(sheet->setProperty("trimStart", time));
        EXPECT_TRUE(sheet->setProperty("trimStop", time));
        refreshes += 2;
        EXPECT_EQ(sheet->property("trimStart").toLongLong(), 0);
        EXPECT_EQ(sheet->property("trimStop").toLongLong(), 0);
        EXPECT_EQ(kept(), before);
    }
    pauseAt(3 * s);
    sheet->leftTrim();
    sheet->rightTrim();
    sheet->resetTrimEdit();
    refreshes += 3;
    EXPECT_EQ(refreshed.count(), refreshes);
    EXPECT_EQ(sheet->trimStart(), 0);
    EXPECT_EQ(sheet->trimStop(), 0);
    EXPECT_EQ(kept(), before);
    // The movie's own edges keep covering the whole imported clip, so what is kept is decided by
    // the list of ranges alone.
    EXPECT_EQ(sheet->vcMovie()->trimStart(), sheet->importMovieStart());
    EXPECT_EQ(sheet->vcMovie()->trimStop(), sheet->importMovieStop());
}

TEST_F(Sheet, AClickBesideAFieldEndsItsEditing)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(4)));
    sheet->editSegment()->setCurrentIndex(1);
    sheet->activateWindow();
    ASSERT_TRUE(eventually([&] { return sheet->isActiveWindow(); }, Between::ProcessEvents));
    const double sourceWidth = sheet->maxCropRect().width();
    // The first width typed is 200, so the source must be wider; otherwise the field's value would
    // not differ from the crop before the click.
    ASSERT_GT(sourceWidth, 200);
    QWidget *picture = sheet->originPlayerView()->parentWidget();
    QTabBar *tabs = sheet->editSegment();
    const struct
    {
        const char *ground;
        std::function<void()> click;
    } grounds[] = {
        { "the picture area",
            [&] { QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(2, 2)); } },
        { "the tab's page",
            [&] {
                QWidget *cropPage = sheet->findChild<QWidget *>("crop");
                ASSERT_TRUE(cropPage);
                QTest::mouseClick(cropPage, Qt::LeftButton, {},
                    QPoint(cropPage->width() - 2, cropPage->height() - 2));
            } },
        { "the tab bar",
            [&] { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center()); } },
    };
    int width = 200;
    for (const auto &g : grounds) {
        SCOPED_TRACE(g.ground);
        QLineEdit *field = sheet->cropWidthField();
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, QString::number(width));
        // Typing alone must not change the crop. This makes sure that the click, and not a key
        // before it, is what commits the width.
        EXPECT_NE(int(sheet->cropRectWidth()), width); // typed, not yet taken
        g.click();
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(int(sheet->cropRectWidth()), width);
        // The clicks leave the crop tab current, the one on the tab bar too, as it lands on the
        // tab already chosen.
        EXPECT_EQ(tabs->currentIndex(), 1);
        // Each ground gets a width of its own, so a click that commits nothing cannot pass on the
        // value left by the one before.
        width += 20;
    }
}

} // namespace

// The times beside the play button are named by what they are and give the time they show
// as it runs.
TEST_F(Sheet, TheTimesGiveWhatTheyShowAsTheirDescriptions)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    for (const char *name : { "Current time", "Time left" }) {
        SCOPED_TRACE(name);
        QLabel *label = nullptr;
        for (QLabel *found : sheet->findChildren<QLabel *>())
            if (found->accessibleName() == QString::fromLatin1(name))
                label = found;
        ASSERT_NE(label, nullptr);
        const QString first = label->text();
        // Opening starts the playback, so the text changes by itself. Waiting for that makes sure
        // the description is compared after an update and not just as first set.
        EXPECT_TRUE(eventually([&] { return label->text() != first; }, Between::ProcessEvents))
            << "the sheet plays";
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(label);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromLatin1(name));
        // No events are processed between the two reads, so the label cannot change from one to
        // the other.
        EXPECT_EQ(read->text(QAccessible::Description), label->text());
    }
}

// The font panel of the watermark and subtitle tabs names its fields as a reader needs.
TEST_F(Sheet, TheFontPanelsFieldsAreNamedByTheirPurpose)
{
    ASSERT_TRUE(open(ProjectFixtures::numberedVideo(6)));
    sheet->editSegment()->setCurrentIndex(2);
    QPushButton *fonts = nullptr;
    // The text alone is not enough to find the right button, so the one on the visible page is
    // taken.
    for (QPushButton *found : sheet->findChildren<QPushButton *>())
        if (found->text() == QStringLiteral("Font Panel…") && found->isVisible())
            fonts = found;
    ASSERT_NE(fonts, nullptr);
    ASSERT_TRUE(fonts->isEnabled());
    QTest::mouseClick(fonts, Qt::LeftButton);
    auto *panel = sheet->findChild<QFontDialog *>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(eventually([&] { return panel->isVisible(); }, Between::ProcessEvents));
    QStringList names;
    // Only the dialog's direct children are listed, which leaves out line edits nested inside
    // other widgets. They come in the order the dialog holds them, and the expected names depend
    // on that order.
    for (QLineEdit *field : panel->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        names << QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name);
    EXPECT_EQ(names,
        QStringList(
            { QStringLiteral("Font"), QStringLiteral("Font style"), QStringLiteral("Size") }));
    panel->hide();
}
