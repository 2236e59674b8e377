/*
 * Drives the slideshow editor, its strip, preview and sheets, as a person would, and checks both
 * the widgets and the RenderItem behind them. Static time and layout functions and single views
 * are tested alone first. The fixture then makes one editor on a window, and whileOpen() opens it
 * on an item, runs the body and leaves through Done. Sheets are nested the same way with
 * whileOpenRun(). Rendering finishes later than the click that caused it, so tests wait with
 * eventually() or waitIdle(), and take displayedFrames() beforehand to tell a new preview from an
 * old one.
 */
#include "TestSupport.h"
#include "support/AccessibleNames.h"
#include "support/ImportInputs.h"
#include "support/KeyWitness.h"
#include "support/SlideshowFixtures.h"
#include "support/WhileOpen.h"

#include <AppExtention/Function/ControllerFunction.h>
#include <View/SlideshowView/AudioEditBgView.h>
#include <View/SlideshowView/BusyWindowController.h>
#include <View/SlideshowView/CropTopBackView.h>
#include <View/SlideshowView/CropWndCtrl.h>
#include <View/SlideshowView/DownRenderBackView.h>
#include <View/SlideshowView/MiddleRenderBackView.h>
#include <View/SlideshowView/QuartzPreviewView.h>
#include <View/SlideshowView/RenderDisplayView.h>
#include <View/SlideshowView/RenderEditWndCtrl.h>
#include <View/SlideshowView/RenderThumbnailView.h>
#include <View/SlideshowView/ResortableThumbnailView.h>
#include <View/SlideshowView/SlideshowWndCtrl.h>
#include <View/SlideshowView/SortWndCtrl.h>
#include <View/SlideshowView/UpRenderBackView.h>
#include <slideshow/CropItem.h>
#include <slideshow/PhotoItem.h>
#include <slideshow/PhotoReader.h>
#include <slideshow/RenderItem.h>
#include <slideshow/SlideshowItem.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using TestSupport::Between;
using TestSupport::eventually;

// Photos drawn with Qt: a colour field with a diagonal, of the given sizes.
QStringList photoFiles(const QString &name, const std::vector<QSize> &sizes)
{
    // The files are named photo0.jpg, photo1.jpg and so on in the order of the sizes. Tests that
    // check the accessible names of thumbnails rely on this numbering.
    const QString folder = TestSupport::freshFolder(name);
    QStringList paths;
    int index = 0;
    for (const QSize &size : sizes) {
        QImage image(size, QImage::Format_RGB32);
        // Each photo is 70 degrees of hue further on, wrapped at 360 because fromHsv() takes hues
        // up to 359: the seventh photo gets 420 - 360 = 60.
        image.fill(QColor::fromHsv((index * 70) % 360, 200, 220));
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 8));
        painter.drawLine(0, 0, size.width(), size.height());
        painter.end();
        const QString path = QDir(folder).filePath(QString("photo%1.jpg").arg(index++));
        image.save(path, "JPEG", 90);
        paths << path;
    }
    return paths;
}

std::shared_ptr<RenderItem> slideshowOf(const QString &name, int count, double perPhoto = 5)
{
    // Landscape and portrait alternate, starting with 640 x 480. Tests that crop the first photo
    // count on its width of 640.
    std::vector<QSize> sizes;
    for (int i = 0; i < count; ++i)
        sizes.push_back(i % 2 ? QSize(300, 400) : QSize(640, 480));
    SkippedFiles::List refused;
    const auto item = RenderItem::renderItemWithPhotoPaths(photoFiles(name, sizes), &refused);
    // An EXPECT is used because the fatal ASSERT macros need a function that returns void, and
    // this one returns the item.
    EXPECT_EQ(SkippedFiles::message(refused), QString());
    item->oSlideshowItem()->setDDuration(perPhoto);
    return item;
}

// Runs body while the editor is open on item, then presses Done (a slideshow left without
// photos is removed, as Done's question offers).
void whileOpen(RenderEditWndCtrl &editor, const std::shared_ptr<RenderItem> &item,
    const std::function<void()> &body)
{
    whileOpenRun(
        &editor, [&] { editor.startEditting(item); }, body,
        [&] {
            // A body may have closed the editor already. If it left the item without photos, Done
            // only raises the question and the editor stays open, so the question is answered
            // right after the click.
            if (editor.isVisible())
                editor.doneButton()->click();
            ImportInputs::answerEmptySlideshowQuestion(editor, QStringLiteral("Remove Slideshow"));
        });
}

// Counts the busy sheet's showings, wherever it is made.
class BusyShowings : public QObject
{
public:
    // A filter on the application object sees events before their receivers do, whichever widget
    // they are meant for. This lets the test count the sheet without a pointer to it, even if it
    // is created later.
    BusyShowings() { qApp->installEventFilter(this); }
    ~BusyShowings() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show
            && watched->objectName() == QLatin1String("BusyWindowController"))
            ++shows;
        // Returning false passes the event on, so counting does not change what the program does.
        return false;
    }
    int shows = 0;
};

// Gives each test a shown main window and an editor made for it by the factory. The factory's
// callback counts how often an editing session ended, which lets tests tell a session that really
// ended from one that only asked. The editor is declared after the window, so this reference to it
// is released before the window it has as parent is destroyed.
class RenderEditWndCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)SlideshowFixtures::resourcesDir();
        window.resize(1100, 850);
        window.show();
        // The callback captures the fixture, so it must not be called once the test object is
        // gone.
        editor = RenderEditWndCtrl::makeImageEditController(&window, [this] { ++endings; });
    }
    void waitIdle()
    {
        // A timeout is recorded as a failure but does not stop the test, because the check is an
        // EXPECT.
        EXPECT_TRUE(eventually([&] { return !editor->isBusy(); }, Between::ProcessEvents));
    }
    QMainWindow window;
    std::shared_ptr<RenderEditWndCtrl> editor;
    int endings = 0;
};

TEST(RenderEditWndCtrlTimes, aThumbnailsTimeIsTheMiddleOfItsSpan)
{
    // d 5, first ratio 1.5, last ratio 2, four photos: spans 0-7.5, 7.5-12.5, 12.5-17.5,
    // 17.5-27.5.
    const struct
    {
        int index;
        double time;
    } middles[] = { { 0, 0 }, { 1, 10 }, { 2, 15 }, { 3, 22.5 }, { 4, 0 }, { -1, 0 } };
    for (const auto &c : middles)
        EXPECT_DOUBLE_EQ(RenderEditWndCtrl::timeOfIndex(c.index, 4, 5, 1.5, 2), c.time) << c.index;
    // A boundary belongs to the photo that ends there: 7.5 is still photo 0 and 7.5001 is photo 1.
    // Times before 0 or after 27.5 belong to no photo and give -1.
    const struct
    {
        double time;
        int index;
    } spans[] = { { 0, 0 }, { 7.5, 0 }, { 7.5001, 1 }, { 12.5, 1 }, { 17.5, 2 }, { 27.5, 3 },
        { 27.6, -1 }, { -1, -1 } };
    for (const auto &c : spans)
        EXPECT_EQ(RenderEditWndCtrl::indexOfTime(c.time, 4, 5, 1.5, 2), c.index) << c.time;
    // One photo: every time maps to it; no photos: none.
    EXPECT_EQ(RenderEditWndCtrl::indexOfTime(99, 1, 5, 1, 1), 0);
    // With a single photo the total length does not matter, which is why 99 seconds was accepted
    // above for a photo of 5.
    EXPECT_EQ(RenderEditWndCtrl::timeOfIndex(0, 1, 5, 1, 1), 0);
    EXPECT_EQ(RenderEditWndCtrl::indexOfTime(0, 0, 5, 1, 1), -1);
}

TEST(RenderEditWndCtrlTimes, theStripIsNinetyAThumbnailPlusTenOrTheViewsWidth)
{
    // Twelve thumbnails need 12 * 90 + 10 = 1090, and the larger of that and the view's width is
    // taken, so a view of 1200 wins. Without photos the 10 remain.
    const struct
    {
        int n, view, width;
    } cases[]
        = { { 1, 0, 100 }, { 12, 0, 1090 }, { 1, 500, 500 }, { 12, 1200, 1200 }, { 0, 0, 10 } };
    for (const auto &c : cases)
        EXPECT_EQ(RenderEditWndCtrl::stripWidth(c.n, c.view), c.width) << c.n;
}

TEST(RenderThumbnailView, thePictureIsLetterboxedInTheInsetFrame)
{
    // A 4:3 picture fills the 80 wide inset and is 60 high, so the spare 20 is split and it starts
    // at 10 + 10 = 20. A 3:4 picture does the same across.
    EXPECT_EQ(RenderThumbnailView::displayFrameInFrame(QRectF(10, 10, 80, 80), 4.0 / 3.0),
        QRectF(10, 20, 80, 60));
    EXPECT_EQ(RenderThumbnailView::displayFrameInFrame(QRectF(10, 10, 80, 80), 0.75),
        QRectF(20, 10, 60, 80));
    RenderThumbnailView view;
    view.setOItem(std::make_shared<PhotoItem>()); // no thumbnail: nothing to click
    EXPECT_TRUE(view.rctDisplayFrame().isEmpty());
}

TEST(RenderDisplayView, theDisplayFrameKeepsTheRatioCentred)
{
    RenderDisplayView view;
    view.resize(800, 600);
    // At 16:9 the 800 wide view needs a height of 450, leaving (600 - 450) / 2 = 75 above and
    // below.
    view.setDDisplayRatio(16.0 / 9.0);
    EXPECT_EQ(view.rctDisplayFrame(), QRectF(0, 75, 800, 450));
    view.setDDisplayRatio(4.0 / 3.0);
    EXPECT_EQ(view.rctDisplayFrame(), QRectF(0, 0, 800, 600));
    view.resize(1000, 600);
    // The frame follows a resize with the ratio kept: 600 high at 4:3 is 800 wide, centred with
    // 100 on each side.
    EXPECT_EQ(view.rctDisplayFrame(), QRectF(100, 0, 800, 600));
    // Without a frame the display frame is black.
    const QImage shot = view.grab().toImage();
    // The point (500, 300) is the middle of the view and so lies inside the display frame, not on
    // the border around it.
    EXPECT_EQ(QColor(shot.pixel(500, 300)), QColor(Qt::black));
}

TEST_F(RenderEditWndCtrlTest, addsPhotosOnItsQueueBehindTheBusySheetAndPreviewsThem)
{
    EXPECT_EQ(ControllerFunction::imageEditController(), editor);
    EXPECT_EQ(editor->szDisplaySize(), QSizeF(960, 540));
    const auto item = std::make_shared<RenderItem>();
    QStringList files
        = photoFiles("editor-add", { QSize(640, 480), QSize(300, 400), QSize(400, 225) });
    const QString notPhoto
        = QDir(TestSupport::freshFolder("editor-add-text")).filePath("notes.txt");
    TestSupport::writeFile(notPhoto, "not a picture");
    // The text file goes between the photos, so the test also shows that a refused file does not
    // stop the ones after it.
    files.insert(1, notPhoto);
    BusyShowings busy;
    whileOpen(*editor, item, [&] {
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
        EXPECT_EQ(editor->parentWidget(), &window);
        EXPECT_DOUBLE_EQ(editor->renderDisplayView()->dDisplayRatio(), 16.0 / 9.0);
        EXPECT_TRUE(editor->thumbnailViews().empty());
        // Sorting, playing and cropping need a photo, so they start disabled and are enabled once
        // photos are there. Adding, theme, music, ratio and Done work on an empty slideshow too.
        EXPECT_FALSE(editor->sortButton()->isEnabled());
        EXPECT_FALSE(editor->playButton()->isEnabled());
        EXPECT_FALSE(editor->cropButton()->isEnabled());
        // The casts give the list one element type, since the buttons are not all of the same
        // class.
        for (QAbstractButton *b : { static_cast<QAbstractButton *>(editor->addButton()),
                 static_cast<QAbstractButton *>(editor->themesButton()),
                 static_cast<QAbstractButton *>(editor->musicButton()),
                 static_cast<QAbstractButton *>(editor->keepButton()),
                 static_cast<QAbstractButton *>(editor->doneButton()) })
            EXPECT_TRUE(b->isEnabled()) << qPrintable(b->text());
        EXPECT_EQ(unnamedControls(*editor), QStringList());

        editor->addPhotoPaths(files);
        // Both conditions are needed: the editor may be idle before the adding has started, and
        // the thumbnails may be there before the work has ended.
        ASSERT_TRUE(
            eventually([&] { return editor->thumbnailViews().size() == 3 && !editor->isBusy(); },
                Between::ProcessEvents));
        EXPECT_GE(busy.shows, 1);
        // The file left out is named once, on the editor.
        QMessageBox *box = ImportInputs::shownMessage();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->informativeText(), QStringLiteral("“notes.txt”: not a picture"));
        // The message is closed so that the one found after the second attempt is known to be new.
        box->done(0);
        ASSERT_NE(BusyWindowController::sharedBusyWindowController().window(), nullptr);
        EXPECT_FALSE(BusyWindowController::sharedBusyWindowController().window()->isVisible());
        EXPECT_EQ(item->mtAryPhotoItems().size(), 3u);
        // The first photo added to an empty slideshow becomes the current one without a click.
        EXPECT_EQ(editor->vThumbnailView(), editor->thumbnailViews().front());
        EXPECT_TRUE(editor->thumbnailViews().front()->bIsChoosen());
        EXPECT_TRUE(editor->sortButton()->isEnabled());
        EXPECT_TRUE(editor->playButton()->isEnabled());
        EXPECT_TRUE(editor->cropButton()->isEnabled());
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(editor->thumbnailViews()[i]->pos(), QPoint(90 * int(i), 0));
        EXPECT_TRUE(
            eventually([&] { return !editor->renderDisplayView()->displayPicture().isNull(); },
                Between::ProcessEvents));
        // The preview has the size of the editor's display, whatever the proportions of the photos
        // in it.
        EXPECT_EQ(editor->renderDisplayView()->displayPicture().size(), QSize(960, 540));

        // A selection without a readable photo changes nothing.
        const int shows = busy.shows;
        editor->addPhotoPaths({ notPhoto });
        EXPECT_TRUE(eventually([&] { return !editor->isBusy(); }, Between::ProcessEvents));
        // The busy sheet comes up even for a selection that adds nothing, once for that attempt.
        EXPECT_EQ(busy.shows, shows + 1);
        EXPECT_EQ(editor->thumbnailViews().size(), 3u);
        box = ImportInputs::shownMessage();
        ASSERT_NE(box, nullptr);
        box->done(0);
    });
    // Done has run by now. The session ended once, the item keeps its photos, and the editor has
    // let go of the item and emptied its strip, ready for another startEditting().
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(endings, 1);
    EXPECT_EQ(item->mtAryPhotoItems().size(), 3u);
    EXPECT_EQ(editor->oRenderItem(), nullptr);
    EXPECT_TRUE(editor->thumbnailViews().empty());
}

TEST_F(RenderEditWndCtrlTest, addOpensTheSelectPanelAsASheet)
{
    whileOpen(*editor, std::make_shared<RenderItem>(), [&] {
        editor->addButton()->click();
        auto *panel = editor->findChild<QFileDialog *>();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Select");
        EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
        // Qt's own dialog is required here: a native one has no widgets that the test could read
        // or operate.
        EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
        panel->reject();
    });
}

// The Add panel offers what the photo reader takes; what it is given is added upright, and
// the files left out are named once, on the editor.
TEST_F(RenderEditWndCtrlTest, theAddPanelAddsThePhotosAndNamesWhatItLeavesOut)
{
    const QString folder = TestSupport::freshFolder("editor-add-inputs");
    // Working files of the photos go into this test's own folder.
    PhotoItem::updateAppTempPath(folder + QStringLiteral("/work"));
    QStringList chosen;
    for (const QString &file : ImportInputs::mixed(false))
        chosen << QDir(folder).filePath(QFileInfo(file).fileName());
    // QFile::copy() never overwrites and returns false if the target exists, so two inputs with
    // the same file name would fail here. The copies keep the order of the inputs, which the
    // indices checked below depend on.
    for (qsizetype i = 0; i < chosen.size(); ++i)
        ASSERT_TRUE(QFile::copy(ImportInputs::mixed(false)[i], chosen[i]));
    // One photo is there from the start, so the added ones are expected behind it at indices 1 to
    // 3, and the total is 4.
    const auto item = slideshowOf("editor-add-inputs-first", 1);
    whileOpen(*editor, item, [&] {
        editor->addButton()->click();
        auto *panel = editor->findChild<QFileDialog *>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->nameFilters(), QStringList { PhotoReader::nameFilter() });
        // Time and peak memory are measured around the whole adding, from the choice in the panel
        // until the editor is idle. The wait is given up to 60 seconds because the photos go up to
        // 6000 x 8000.
        const TestSupport::Cost cost = TestSupport::costOf([&] {
            ImportInputs::chooseInPanel(panel, chosen);
            ASSERT_TRUE(eventually(
                [&] { return editor->thumbnailViews().size() == 4 && !editor->isBusy(); },
                Between::ProcessEvents, std::chrono::seconds(60)));
        });
        const auto photos = item->mtAryPhotoItems();
        // The ASSERT inside the measured lambda only leaves that lambda, so the count is checked
        // again here before the photos are indexed.
        ASSERT_EQ(photos.size(), 4u);
        EXPECT_EQ(photos[1]->szOriginalSize(), QSizeF(4000, 6000));
        EXPECT_EQ(photos[2]->szOriginalSize(), QSizeF(6000, 8000));
        EXPECT_EQ(photos[3]->szOriginalSize(), QSizeF(640, 480));
        QMessageBox *box = ImportInputs::shownMessage();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), editor.get());
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->informativeText(), ImportInputs::picturesLeftOut(false));
        box->done(0);
        // Shifting by 20 bits turns bytes into MiB for the report; the limit below is compared in
        // bytes.
        std::printf("[ cost ] slideshow editor Add: %.2f s, %lld MiB\n", cost.seconds,
            static_cast<long long>(cost.peakBytes >> 20));
        EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
    });
}

// Done on a slideshow whose photos were all deleted asks first: Keep Editing stays, Remove
// Slideshow ends the editing and tells the caller to remove it.
TEST_F(RenderEditWndCtrlTest, doneOnAnEmptiedSlideshowAsksBeforeLeaving)
{
    const auto item = slideshowOf("editor-emptied", 1);
    // A failed ASSERT in the body only leaves the body. This flag shows at the end that the
    // question was really reached.
    bool asked = false;
    whileOpenRun(
        editor.get(), [&] { editor->startEditting(item); },
        [&] {
            // The body raises the question itself, so the test calls whileOpenRun() directly
            // instead of the helper that would press Done once more.
            RenderThumbnailView *only = editor->thumbnailViews().at(0);
            QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(50, 50));
            QTest::keyClick(only, Qt::Key_Delete);
            ASSERT_TRUE(item->mtAryPhotoItems().empty());
            QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
            QMessageBox *question = editor->emptySlideshowQuestion();
            ASSERT_NE(question, nullptr);
            asked = true;
            EXPECT_TRUE(question->isVisible());
            EXPECT_EQ(question->windowModality(), Qt::WindowModal);
            EXPECT_EQ(question->text(), QStringLiteral("This slideshow has no photos."));
            // Escape keeps editing.
            QTest::keyClick(question, Qt::Key_Escape);
            // The question need not be gone the moment Escape is handled, so the test waits for
            // its pointer to become null.
            EXPECT_TRUE(eventually(
                [&] { return !editor->emptySlideshowQuestion(); }, Between::ProcessEvents));
            EXPECT_TRUE(editor->isVisible());
            // The second question is left open on purpose; the closing step below answers it with
            // Remove Slideshow.
            editor->reject(); // the window's close button asks the same
            ASSERT_NE(editor->emptySlideshowQuestion(), nullptr);
        },
        [&] {
            ImportInputs::answerEmptySlideshowQuestion(*editor, QStringLiteral("Remove Slideshow"));
        });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(editor->removeEmptySlideshow());
    // The question came up twice but the editing ended once, so Keep Editing did not report an
    // end.
    EXPECT_EQ(endings, 1);
}

TEST_F(RenderEditWndCtrlTest, clicksInsideAPictureChooseItAndDeletingMovesToTheNeighbour)
{
    const auto item = slideshowOf("editor-click", 3);
    ASSERT_EQ(item->mtAryPhotoItems().size(), 3u);
    whileOpen(*editor, item, [&] {
        ASSERT_EQ(editor->thumbnailViews().size(), 3u);
        RenderThumbnailView *second = editor->thumbnailViews()[1];
        // The point (2, 2) is in the border around the picture, so the choice stays. (50, 50) is
        // the centre of an 80 x 80 inset starting at 10, so it hits a picture of either
        // orientation.
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(editor->vThumbnailView(), editor->thumbnailViews()[0]);
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(50, 50));
        EXPECT_EQ(editor->vThumbnailView(), second);
        EXPECT_FALSE(editor->thumbnailViews()[0]->bIsChoosen());
        // Choosing a thumbnail also moves the time, to the middle of that photo's span, computed
        // here from the item's own duration and ratios.
        EXPECT_DOUBLE_EQ(editor->dCurrentTime(),
            RenderEditWndCtrl::timeOfIndex(1, 3, item->slideshowMetaDuration(),
                item->slideshowFirstRatio(), item->slideshowLastRatio()));

        // Delete on the last photo makes the previous one current.
        RenderThumbnailView *last = editor->thumbnailViews()[2];
        // The photo is kept by itself because its thumbnail is not to be used after the deletion.
        const auto lastPhoto = last->oItem();
        QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(50, 50));
        QTest::keyClick(last, Qt::Key_Return); // other keys do nothing
        EXPECT_EQ(editor->thumbnailViews().size(), 3u);
        QTest::keyClick(last, Qt::Key_Delete);
        ASSERT_EQ(editor->thumbnailViews().size(), 2u);
        EXPECT_EQ(editor->vThumbnailView(), editor->thumbnailViews()[1]);
        const auto photos = item->mtAryPhotoItems();
        EXPECT_EQ(photos.size(), 2u);
        EXPECT_EQ(std::find(photos.begin(), photos.end(), lastPhoto), photos.end());

        // Backspace deletes as Delete does. The last remaining photo has no neighbour, so the
        // current thumbnail becomes null, the time returns to 0 and the buttons that need a photo
        // are disabled again.
        QTest::keyClick(editor->thumbnailViews()[1], Qt::Key_Backspace);
        QTest::keyClick(editor->thumbnailViews()[0], Qt::Key_Delete);
        EXPECT_TRUE(editor->thumbnailViews().empty());
        EXPECT_EQ(editor->vThumbnailView(), nullptr);
        EXPECT_EQ(editor->dCurrentTime(), 0);
        EXPECT_FALSE(editor->sortButton()->isEnabled());
        EXPECT_FALSE(editor->playButton()->isEnabled());
        EXPECT_FALSE(editor->cropButton()->isEnabled());
        waitIdle();
        EXPECT_TRUE(item->mtAryPhotoItems().empty());
    });
}

TEST_F(RenderEditWndCtrlTest, theStripsArrowsMoveAsAClickDoesAndSpacePlaysAndPauses)
{
    const auto item = slideshowOf("editor-strip-keys", 12);
    whileOpen(*editor, item, [&] {
        ASSERT_EQ(editor->thumbnailViews().size(), 12u);
        const auto timeOf = [&](int index) {
            return RenderEditWndCtrl::timeOfIndex(index, 12, item->slideshowMetaDuration(),
                item->slideshowFirstRatio(), item->slideshowLastRatio());
        };
        // Keyboard focus belongs to an active window; without this the focus checks below would
        // say nothing about the strip.
        ASSERT_TRUE(activate(editor.get()));
        RenderThumbnailView *first = editor->thumbnailViews()[0];
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(50, 50));
        ASSERT_EQ(QApplication::focusWidget(), first);
        struct Step
        {
            Qt::Key key;
            int current;
        };
        // Left and Right stop at the ends without wrapping, Home and End jump to them, and Up and
        // Down leave the choice alone. Each step starts from where the one before ended.
        const Step steps[] = { { Qt::Key_Right, 1 }, { Qt::Key_Right, 2 }, { Qt::Key_Left, 1 },
            { Qt::Key_Up, 1 }, { Qt::Key_End, 11 }, { Qt::Key_Right, 11 }, { Qt::Key_Home, 0 },
            { Qt::Key_Left, 0 }, { Qt::Key_Down, 0 } };
        for (const Step &step : steps) {
            // The key goes to whatever has the focus, not to a known thumbnail, so a focus that
            // failed to follow the choice would break the next step as well.
            QTest::keyClick(QApplication::focusWidget(), step.key);
            RenderThumbnailView *current = editor->thumbnailViews()[size_t(step.current)];
            EXPECT_EQ(editor->vThumbnailView(), current) << step.key;
            EXPECT_EQ(QApplication::focusWidget(), current) << "the focus follows";
            EXPECT_DOUBLE_EQ(editor->dCurrentTime(), timeOf(step.current)) << step.key;
            // The thumbnail's rectangle is taken in the viewport's coordinates, and the whole of
            // it has to be visible. A jump to the twelfth photo therefore needs the strip to
            // scroll.
            const QRect place(current->mapTo(editor->thumbnailScrollView()->viewport(), QPoint()),
                current->size());
            EXPECT_TRUE(editor->thumbnailScrollView()->viewport()->rect().contains(place))
                << "the strip shows the current photo, " << step.current;
            for (int i = 0; i < 12; ++i) {
                QAccessibleInterface *tile
                    = QAccessible::queryAccessibleInterface(editor->thumbnailViews()[size_t(i)]);
                ASSERT_TRUE(tile);
                EXPECT_EQ(tile->role(), QAccessible::ListItem);
                // Exactly one tile reports itself as selected to assistive tools, and it has to be
                // the current one after every step.
                EXPECT_EQ(bool(tile->state().selected), i == step.current);
                EXPECT_EQ(tile->text(QAccessible::Name), QStringLiteral("photo%1.jpg").arg(i))
                    << "named by the user's file";
            }
        }
        // The last step left the first photo current. As a single stop for Tab, the strip lets the
        // keyboard pass without visiting all twelve thumbnails.
        EXPECT_EQ(first->focusPolicy(), Qt::StrongFocus) << "Tab reaches the current photo";
        EXPECT_EQ(editor->thumbnailViews()[1]->focusPolicy(), Qt::ClickFocus) << "only it";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(editor->bIsPlaying()) << "Space in the strip plays";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_FALSE(editor->bIsPlaying()) << "and pauses";
    });
}

TEST_F(RenderEditWndCtrlTest, playingFollowsTheStripAndStopsAtTheStart)
{
    const auto item = slideshowOf("editor-play", 2, 1.0);
    whileOpen(*editor, item, [&] {
        waitIdle();
        // The frame count is taken once the editor is idle, so the frames drawn for opening are
        // not mistaken for playing.
        const int64_t before = editor->displayedFrames();
        editor->playButton()->click();
        EXPECT_TRUE(editor->bIsPlaying());
        EXPECT_EQ(editor->playButton()->accessibleName(), "Pause");
        // At one second a photo, the strip is expected to move to the second photo by itself while
        // the show runs.
        EXPECT_TRUE(
            eventually([&] { return editor->vThumbnailView() == editor->thumbnailViews()[1]; },
                Between::ProcessEvents));
        EXPECT_GT(editor->dCurrentTime(), 0);
        // Reaching the end stops the playing and rewinds: time 0, the first photo current, and the
        // button offering Play again.
        EXPECT_TRUE(eventually([&] { return !editor->bIsPlaying(); }, Between::ProcessEvents));
        EXPECT_EQ(editor->dCurrentTime(), 0);
        EXPECT_EQ(editor->vThumbnailView(), editor->thumbnailViews()[0]);
        EXPECT_EQ(editor->playButton()->accessibleName(), "Play");
        // At least three new frames have to be shown, so a preview that jumped from start to end
        // would not pass.
        EXPECT_GT(editor->displayedFrames(), before + 2);
    });
}

TEST_F(RenderEditWndCtrlTest, aThemeChosenInItsSheetReachesTheModelAndThePreview)
{
    const auto item = slideshowOf("editor-theme", 3);
    whileOpen(*editor, item, [&] {
        waitIdle();
        // Taken after the opening has settled, so a larger count later means a frame drawn because
        // of the theme.
        const int64_t before = editor->displayedFrames();
        SlideshowWndCtrl *sheet = editor->slideshowWindow();
        whileOpenRun(
            editor.get(), [&] { editor->themesButton()->click(); },
            [&] {
                EXPECT_TRUE(sheet->isVisible());
                QuartzPreviewView *tile = sheet->previewViewOfName("Push.qtz");
                ASSERT_NE(tile, nullptr);
                QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(80, 60));
            },
            [&] { sheet->doneButton()->click(); });
        EXPECT_FALSE(editor->slideshowWindow()->isVisible());
        EXPECT_EQ(item->oSlideshowItem()->strSlideshowName(), "Push.qtz");
        // All three conditions are needed: the editor can be idle before the new rendering starts,
        // a new frame alone does not tell which theme it shows, and the template name alone does
        // not show that anything was drawn.
        EXPECT_TRUE(eventually(
            [&] {
                return !editor->isBusy() && editor->displayedFrames() > before
                    && editor->renderController().templateName() == "Push.qtz";
            },
            Between::ProcessEvents));
    });
}

TEST_F(RenderEditWndCtrlTest, theThemeTilesTakeTheTileKeysAndSayWhichIsChosen)
{
    const auto item = slideshowOf("editor-theme-keys", 2);
    whileOpen(*editor, item, [&] {
        waitIdle();
        SlideshowWndCtrl *sheet = editor->slideshowWindow();
        whileOpenRun(
            editor.get(), [&] { editor->themesButton()->click(); },
            [&] {
                ASSERT_TRUE(activate(sheet));
                const auto &tiles = sheet->thumbnailViews();
                // The walk below reaches index 1 + kColumns, which exists only if there are more
                // tiles than that number.
                ASSERT_GT(tiles.size(), size_t(SlideshowWndCtrl::kColumns + 1));
                ASSERT_TRUE(tabTo(sheet, sheet->templatesView())) << "Tab reaches the tiles";
                const int start = sheet->currentTileIndex();
                ASSERT_GE(start, 0) << "the slideshow's template is current";
                EXPECT_TRUE(tiles[size_t(start)]->isFocusMarked());
                // Keys go to the focused widget, so the grid has to keep the focus for the whole
                // walk.
                const auto press
                    = [&](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
                // Starting from tile 0, Right gives 1, Down adds a row, Left goes one back to the
                // first tile of the second row, and Up returns to 0.
                press(Qt::Key_Home);
                press(Qt::Key_Right);
                EXPECT_EQ(sheet->currentTileIndex(), 1);
                press(Qt::Key_Down);
                EXPECT_EQ(sheet->currentTileIndex(), 1 + SlideshowWndCtrl::kColumns);
                press(Qt::Key_Left);
                EXPECT_EQ(sheet->currentTileIndex(), SlideshowWndCtrl::kColumns);
                press(Qt::Key_Up);
                EXPECT_EQ(sheet->currentTileIndex(), 0);
                // The focus mark is on one tile at a time; marks from the steps before must have
                // been cleared.
                for (size_t i = 0; i < tiles.size(); ++i)
                    EXPECT_EQ(tiles[i]->isFocusMarked(), i == 0);
                // The title is read before the keys are pressed, so the name found in the model
                // afterwards is compared with a value taken independently of the choice.
                const QString chosen = tiles[1]->strTitle();
                press(Qt::Key_Right);
                press(Qt::Key_Return);
                EXPECT_EQ(item->oSlideshowItem()->strSlideshowName(), chosen)
                    << "Return chooses the current tile";
                for (size_t i = 0; i < tiles.size(); ++i) {
                    QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(tiles[i]);
                    ASSERT_TRUE(tile);
                    EXPECT_EQ(tile->role(), QAccessible::ListItem);
                    EXPECT_TRUE(tile->state().selectable);
                    // Selected means chosen by Return, which is tile 1.
                    EXPECT_EQ(bool(tile->state().selected), i == 1) << i;
                }
                press(Qt::Key_End);
                const QRect place(tiles.back()->mapTo(sheet->templatesView()->viewport(), QPoint()),
                    tiles.back()->size());
                // An overlap is enough here, unlike in the photo strip, where the whole thumbnail
                // has to be visible.
                EXPECT_TRUE(sheet->templatesView()->viewport()->rect().intersects(place))
                    << "the grid scrolls to the current tile";
                press(Qt::Key_Space);
                EXPECT_EQ(item->oSlideshowItem()->strSlideshowName(), tiles.back()->strTitle())
                    << "so does Space";
            },
            [&] { sheet->doneButton()->click(); });
    });
}

// What a person types into the editor's sheets: the theme chooser's time per photo and its
// slider, the crop sheet's width, the sort sheet's size slider. Return commits the field and
// leaves the person in the sheet; a typed value is clamped to the range on commit; a slider
// moves its value however it moves; no other window hears the keys.
TEST_F(RenderEditWndCtrlTest, theSheetsFieldsAndSlidersTakeWhatAPersonTypes)
{
    const auto item = slideshowOf("editor-keys", 2);
    // The value is read from the model on each call, so every check sees what the last key really
    // wrote.
    const auto perPhoto = [&] { return item->oSlideshowItem()->dDuration(); };
    whileOpen(*editor, item, [&] {
        waitIdle();
        SlideshowWndCtrl *themes = editor->slideshowWindow();
        whileOpenRun(
            editor.get(), [&] { editor->themesButton()->click(); },
            [&] {
                ASSERT_TRUE(activate(themes));
                // The witness starts after the sheet is active and is asked at the end of the
                // block whether a window other than the sheet received keys.
                KeyWitness elsewhere;
                const QWidget *typedInto = themes;
                QLineEdit *field = themes->durationField();
                QSlider *slider = themes->durationSlider();
                QTest::mouseClick(field, Qt::LeftButton);
                ASSERT_EQ(QApplication::focusWidget(), field);
                // The rows build on each other: "seven" gets back the 20.0S that the row before
                // left. 7.25 is exact in binary, so it is a true tie and goes to the even digit,
                // 7.2. The unit may be typed along, as in 3.5S.
                const struct
                {
                    const char *typed;
                    const char *shown;
                    double seconds;
                } typed[] = {
                    { "12", "12.0S", 12.0 },
                    { "7.25", "7.2S", 7.2 }, // a tie rounds as C's printf does
                    { "0.2", "1.0S", 1.0 }, // below the range: its minimum
                    { "25", "20.0S", 20.0 }, // above: its maximum
                    { "seven", "20.0S", 20.0 }, // not a number: the text from before
                    { "3.5S", "3.5S", 3.5 },
                };
                for (const auto &c : typed) {
                    SCOPED_TRACE(c.typed);
                    // Selecting everything first makes the typed characters replace the old text
                    // instead of being added to it.
                    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(field, QString::fromLatin1(c.typed));
                    QTest::keyClick(field, Qt::Key_Return);
                    EXPECT_EQ(field->text(), c.shown);
                    EXPECT_DOUBLE_EQ(perPhoto(), c.seconds);
                    // The slider counts tenths of a second. lround() is needed because a product
                    // such as 7.2 * 10 need not be exactly 72.
                    EXPECT_EQ(slider->value(), std::lround(c.seconds * 10));
                    EXPECT_TRUE(themes->isVisible());
                    EXPECT_EQ(QApplication::focusWidget(), field);
                }
                // A click on the groove towards its end moves the time up.
                QTest::mouseClick(
                    slider, Qt::LeftButton, {}, QPoint(slider->width() - 4, slider->height() / 2));
                // The last typed value was 3.5 seconds, a slider value of 35, so anything above it
                // shows that the click moved the time up.
                EXPECT_GT(slider->value(), 35);
                EXPECT_DOUBLE_EQ(perPhoto(), slider->value() / 10.0);
                EXPECT_EQ(QApplication::focusWidget(), slider);
                // An arrow moves a tenth of a second and a page a whole second: from 1.0, Right
                // gives 1.1, PageUp 2.1, Left 2.0. Return changes nothing and must not close the
                // sheet.
                const struct
                {
                    Qt::Key key;
                    const char *shown;
                } moves[] = {
                    { Qt::Key_Home, "1.0S" },
                    { Qt::Key_Right, "1.1S" },
                    { Qt::Key_PageUp, "2.1S" },
                    { Qt::Key_Left, "2.0S" },
                    { Qt::Key_Up, "2.1S" },
                    { Qt::Key_PageDown, "1.1S" },
                    { Qt::Key_End, "20.0S" },
                    { Qt::Key_Return, "20.0S" },
                };
                for (const auto &move : moves) {
                    SCOPED_TRACE(move.shown);
                    QTest::keyClick(slider, move.key);
                    EXPECT_EQ(field->text(), move.shown);
                    // The unit is cut off the field's text, and the rest has to be the very value
                    // the model holds.
                    EXPECT_DOUBLE_EQ(perPhoto(), field->text().chopped(1).toDouble());
                    EXPECT_TRUE(themes->isVisible());
                }
                EXPECT_EQ(elsewhere.otherWindows(typedInto), QStringList());
            },
            [&] { themes->doneButton()->click(); });
        EXPECT_DOUBLE_EQ(perPhoto(), 20.0);
        EXPECT_TRUE(editor->isVisible());

        CropWndCtrl *crop = editor->cropWindow();
        const auto photo = editor->oPhotoItem();
        ASSERT_NE(photo, nullptr);
        whileOpenRun(
            editor.get(), [&] { editor->cropButton()->click(); },
            [&] {
                ASSERT_TRUE(activate(crop));
                KeyWitness elsewhere;
                const QWidget *typedInto = crop;
                QLineEdit *width = crop->widthField();
                QTest::mouseClick(width, Qt::LeftButton);
                ASSERT_EQ(QApplication::focusWidget(), width);
                // Real key presses are used here, so the way from the keyboard to the committed
                // value is tested as well, with Return leaving both the sheet and the focus in
                // place.
                const auto type = [&](const char *text) {
                    QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(width, QString::fromLatin1(text));
                    QTest::keyClick(width, Qt::Key_Return);
                    EXPECT_TRUE(crop->isVisible()) << text;
                    EXPECT_EQ(QApplication::focusWidget(), width) << text;
                };
                // The photo is 640 wide: the field counts its pixels.
                type("320");
                EXPECT_EQ(width->text(), "320");
                EXPECT_NEAR(photo->oCropItem()->dWidthRatio(), 0.5, 1e-9);
                // Below the least frame: that least width, not the old value.
                type("12");
                // The least width in pixels depends on the scale at which the photo is shown, so
                // it is read from the field and only bounded: above the typed 12 and below the
                // previous 320.
                const int least = width->text().toInt();
                EXPECT_GT(least, 12);
                EXPECT_LT(least, 320);
                EXPECT_NEAR(photo->oCropItem()->dWidthRatio(), least / 640.0, 1e-9);
                type("wide");
                // The text from before the edit returns, which is the raised minimum and not the
                // "12" once typed.
                EXPECT_EQ(width->text(), QString::number(least));
                EXPECT_EQ(elsewhere.otherWindows(typedInto), QStringList());
            },
            [&] { crop->doneButton()->click(); });
        EXPECT_TRUE(editor->isVisible());

        // The sort sheet's thumbnail size follows its slider however it moves.
        SortWndCtrl *sort = editor->sortWindow();
        whileOpenRun(
            editor.get(), [&] { editor->sortButton()->click(); },
            [&] {
                // The sheet builds its thumbnails after opening, so the test waits for that before
                // it uses the slider.
                ASSERT_TRUE(
                    eventually([&] { return !sort->isBuilding(); }, Between::ProcessEvents));
                ASSERT_TRUE(activate(sort));
                KeyWitness elsewhere;
                const QWidget *typedInto = sort;
                QSlider *size = sort->ratioSlider();
                // The size ratio is static and so outlives the sheet. The starting value is kept
                // to put it back at the end, for the tests that follow.
                const int before = size->value();
                QTest::mouseClick(
                    size, Qt::LeftButton, {}, QPoint(size->width() - 4, size->height() / 2));
                EXPECT_GT(size->value(), before);
                EXPECT_EQ(QApplication::focusWidget(), size);
                // The slider counts percent from 50 to 200, with single steps of 1 and pages of
                // 10, and the thumbnails' ratio is that number divided by 100: 61 gives 0.61.
                const struct
                {
                    Qt::Key key;
                    int percent;
                } moves[] = {
                    { Qt::Key_Home, 50 },
                    { Qt::Key_PageUp, 60 },
                    { Qt::Key_Right, 61 },
                    { Qt::Key_End, 200 },
                    { Qt::Key_Return, 200 },
                    { Qt::Key_Home, 50 },
                };
                for (const auto &move : moves) {
                    SCOPED_TRACE(move.percent);
                    QTest::keyClick(size, move.key);
                    EXPECT_EQ(size->value(), move.percent);
                    EXPECT_DOUBLE_EQ(ResortableThumbnailView::resizeRatio(), move.percent / 100.0);
                    EXPECT_TRUE(sort->isVisible());
                }
                // Back to where it was, by the keys too.
                while (size->value() < before)
                    QTest::keyClick(size, Qt::Key_PageUp);
                // The moves ended at 50 and each PageUp adds 10, so the loop meets the starting
                // value exactly only if that is 50 plus a multiple of ten, such as 100 after five
                // presses.
                EXPECT_EQ(size->value(), before);
                EXPECT_EQ(elsewhere.otherWindows(typedInto), QStringList());
            },
            [&] { sort->doneButton()->click(); });
        EXPECT_TRUE(editor->isVisible());
    });
}

// The photo strip is as wide as its visible area on opening and after every resize.
TEST_F(RenderEditWndCtrlTest, thePhotoStripFollowsTheWindowsWidth)
{
    const auto item = slideshowOf("editor-strip", 2);
    whileOpen(*editor, item, [&] {
        // The viewport is compared rather than the scroll area, since a frame or scroll bar would
        // make the area wider than what is visible.
        const QWidget *visible = editor->thumbnailScrollView()->viewport();
        EXPECT_EQ(editor->thumbnailBackView()->width(), visible->width());
        // The window is first widened and then narrowed, because a strip that only grows would
        // pass the first step and fail the second. Two photos need just 190, so the view's width
        // decides both times.
        for (const int wide : { 1400, 1050 }) {
            SCOPED_TRACE(wide);
            editor->resize(wide, editor->height());
            EXPECT_TRUE(
                eventually([&] { return editor->width() == wide; }, Between::ProcessEvents));
            EXPECT_EQ(editor->thumbnailBackView()->width(), visible->width());
            // This keeps the equality above from passing with a scroll area that never followed
            // the window.
            EXPECT_GE(visible->width(), wide - 60);
        }
    });
}

TEST_F(RenderEditWndCtrlTest, aCropMadeInItsSheetReachesTheCurrentPhotoAndThePreview)
{
    const auto item = slideshowOf("editor-crop", 2);
    whileOpen(*editor, item, [&] {
        waitIdle();
        const auto photo = editor->oPhotoItem();
        ASSERT_NE(photo, nullptr);
        CropWndCtrl *sheet = editor->cropWindow();
        // The sheet is opened only after this count, so a higher number later means that the
        // preview was drawn again for the crop.
        const int64_t before = editor->displayedFrames();
        whileOpenRun(
            editor.get(), [&] { editor->cropButton()->click(); },
            [&] {
                EXPECT_TRUE(sheet->isVisible());
                // The fields count pixels of the photo as added, 640 x 480.
                EXPECT_EQ(sheet->widthField()->text(), "640");
                // The text is set directly, so the editing calls around it stand in for the typing
                // and the commit.
                sheet->widthField()->setFocus();
                sheet->controlTextDidBeginEditing(sheet->widthField());
                sheet->widthField()->setText("320");
                sheet->controlTextDidEndEditing(sheet->widthField());
            },
            [&] { sheet->doneButton()->click(); });
        EXPECT_FALSE(editor->cropWindow()->isVisible());
        EXPECT_TRUE(photo->oCropItem()->isCropped());
        // 320 of 640 pixels is half the width.
        EXPECT_NEAR(photo->oCropItem()->dWidthRatio(), 0.5, 1e-9);
        EXPECT_TRUE(
            eventually([&] { return !editor->isBusy() && editor->displayedFrames() > before; },
                Between::ProcessEvents));
    });
}

TEST_F(RenderEditWndCtrlTest, aPhotoMovedInTheSortSheetMovesInTheStripAndTheSlideshow)
{
    const auto item = slideshowOf("editor-sort", 4);
    const auto original = item->mtAryPhotoItems();
    whileOpen(*editor, item, [&] {
        waitIdle();
        // The second photo is current; it moves to the end.
        QTest::mouseClick(editor->thumbnailViews()[1], Qt::LeftButton, {}, QPoint(50, 50));
        // The sheet's pointer is taken before it opens, because the closing step below needs it as
        // well.
        SortWndCtrl *sheet = editor->sortWindow();
        const int64_t before = editor->displayedFrames();
        whileOpenRun(
            editor.get(), [&] { editor->sortButton()->click(); },
            [&] {
                EXPECT_TRUE(eventually(
                    [&] { return !sheet->isBuilding() && sheet->thumbnailViews().size() == 4; },
                    Between::ProcessEvents));
                // Earlier marks are cleared so that exactly one photo moves. Index 4 is the gap
                // behind the last of four thumbnails, so the order 0 1 2 3 becomes 0 2 3 1.
                sheet->cancelAllThumbnailViews();
                sheet->thumbnailViews()[1]->setBIsChoosen(true);
                sheet->resortAtIndex(4);
            },
            [&] { sheet->doneButton()->click(); });
        const auto photos = item->mtAryPhotoItems();
        ASSERT_EQ(photos.size(), 4u);
        EXPECT_EQ(photos[3], original[1]);
        EXPECT_EQ(photos[1], original[2]);
        // The strip has to match the model in both respects: which photo each thumbnail shows, and
        // its place at 90 points a step.
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(editor->thumbnailViews()[i]->oItem(), photos[i]);
            EXPECT_EQ(editor->thumbnailViews()[i]->pos(), QPoint(90 * int(i), 0));
        }
        // The thumbnail at the old index is current, and the time is its time.
        EXPECT_EQ(editor->vThumbnailView(), editor->thumbnailViews()[1]);
        EXPECT_DOUBLE_EQ(
            editor->dCurrentTime(), editor->timeOfThumbnailView(editor->thumbnailViews()[1]));
        EXPECT_TRUE(
            eventually([&] { return !editor->isBusy() && editor->displayedFrames() > before; },
                Between::ProcessEvents));
    });
}

TEST_F(RenderEditWndCtrlTest, theKeepRatioBoxIsTheInverseOfTheModelsFlag)
{
    const auto item = slideshowOf("editor-keep", 2);
    whileOpen(*editor, item, [&] {
        EXPECT_FALSE(editor->keepButton()->isChecked());
        // The box starts unchecked while the model keeps the standard ratio. Checking it clears
        // the flag on the slideshow and on each of its photos.
        editor->keepButton()->click();
        EXPECT_FALSE(item->bKeepStandardRatio());
        for (const auto &photo : item->mtAryPhotoItems())
            EXPECT_FALSE(photo->bKeepStandardRatio());
        waitIdle();
    });
}

TEST_F(RenderEditWndCtrlTest, aFourByThreeDiscRendersAtNineSixtyBySevenTwenty)
{
    // The ratio is set before the editing starts, so the first preview is already drawn for it.
    editor->setEnumDisplayRatio(RenderEditWndCtrl::Ratio4_3);
    const auto item = slideshowOf("editor-43", 2);
    whileOpen(*editor, item, [&] {
        EXPECT_DOUBLE_EQ(editor->renderDisplayView()->dDisplayRatio(), 4.0 / 3.0);
        EXPECT_TRUE(
            eventually([&] { return !editor->renderDisplayView()->displayPicture().isNull(); },
                Between::ProcessEvents));
        // The width stays at 960 and the height follows the ratio: 960 * 3 / 4 = 720.
        EXPECT_EQ(editor->renderDisplayView()->displayPicture().size(), QSize(960, 720));
    });
}

TEST_F(RenderEditWndCtrlTest, screenshot)
{
    const auto item = slideshowOf("editor-shot", 6);
    whileOpen(*editor, item, [&] {
        // The picture is taken only when the editor is idle and has a preview, or it would show a
        // black display area.
        EXPECT_TRUE(eventually(
            [&] {
                return !editor->isBusy() && !editor->renderDisplayView()->displayPicture().isNull();
            },
            Between::ProcessEvents));
        const QString folder = QStringLiteral(VELMORA_TEST_BUILD_DIR "/screenshots");
        // save() does not create folders, so the path is made first; mkpath() has no trouble with
        // one that already exists.
        QDir().mkpath(folder);
        EXPECT_TRUE(editor->grab().save(folder + "/slideshow-editor.png"));
    });
}

} // namespace

namespace {

// The bands behind the slideshow windows, drawn: a gradient between two greys with a line
// along each edge, or a flat grey.
TEST(RenderBackBands, drawTheirGreys)
{
    // Turns a brightness from 0 to 1 into the 0 to 255 scale of qGray(): 0.13 * 255 = 33.15
    // becomes 33.
    const auto grey = [](double value) { return int(std::lround(value * 255)); };
    const struct
    {
        const char *name;
        // The bands are made by a function inside the loop, since each row needs a widget of a
        // different class. A flat band has the same grey in all four columns.
        std::function<QWidget *()> make;
        double top, bottom, topLine, bottomLine;
    } cases[] = {
        { "up", [] { return new UpRenderBackView; }, 0.13, 0.14, 0.15, 0.03 },
        { "down", [] { return new DownRenderBackView; }, 0.26, 0.18, 0.29, 0.03 },
        { "crop top", [] { return new CropTopBackView; }, 0.12, 0.19, 0.21, 0.03 },
        { "middle", [] { return new MiddleRenderBackView; }, 0.1, 0.1, 0.1, 0.1 },
        { "music", [] { return new AudioEditBgView; }, 0.17, 0.17, 0.17, 0.17 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> band(c.make());
        // An odd height gives the band a true middle row, 50, where the gradient has to be the
        // mean of its two greys.
        band->resize(200, 101);
        const QImage shot = band->grab().toImage();
        ASSERT_EQ(shot.size(), QSize(200, 101));
        EXPECT_NEAR(qGray(shot.pixel(100, 0)), grey(c.topLine), 1);
        EXPECT_NEAR(qGray(shot.pixel(100, 100)), grey(c.bottomLine), 1);
        // Rows 2 and 98 are clear of the edge lines. The steepest gradient here, 0.26 to 0.18,
        // changes by about 20 levels over the height, so two rows make less than half a level and
        // stay within the tolerance of 1.
        EXPECT_NEAR(qGray(shot.pixel(100, 2)), grey(c.top), 1);
        EXPECT_NEAR(qGray(shot.pixel(100, 98)), grey(c.bottom), 1);
        EXPECT_NEAR(qGray(shot.pixel(100, 50)), grey((c.top + c.bottom) / 2), 1);
    }
}

// A click on any of the editor's bands takes the keyboard focus from a thumbnail, so the
// Delete key no longer deletes its photo.
TEST_F(RenderEditWndCtrlTest, aClickOnABandTakesTheFocusFromTheThumbnail)
{
    const auto item = slideshowOf("editor-bands", 2);
    whileOpen(*editor, item, [&] {
        waitIdle();
        // The list type is spelled out because the three pointers are of different classes and
        // would not give a common type by themselves.
        for (QWidget *band :
            std::initializer_list<QWidget *> { editor->findChild<UpRenderBackView *>(),
                editor->findChild<MiddleRenderBackView *>(),
                editor->findChild<DownRenderBackView *>() }) {
            ASSERT_NE(band, nullptr);
            SCOPED_TRACE(band->metaObject()->className());
            RenderThumbnailView *thumbnail = editor->thumbnailViews().front();
            QTest::mouseClick(thumbnail, Qt::LeftButton, {}, QPoint(50, 50));
            // Every round gives the focus back to the thumbnail first, so each band has to take it
            // away on its own.
            ASSERT_TRUE(eventually([&] { return thumbnail->hasFocus(); }, Between::ProcessEvents));
            // Near its bottom-left corner, clear of what lies on it.
            QTest::mouseClick(band, Qt::LeftButton, {}, QPoint(3, band->height() - 3));
            EXPECT_TRUE(eventually([&] { return band->hasFocus(); }, Between::ProcessEvents));
            EXPECT_FALSE(thumbnail->hasFocus());
            // The key goes to the band that now has the focus, and the slideshow must still have
            // both photos.
            QTest::keyClick(band, Qt::Key_Delete);
            EXPECT_EQ(item->mtAryPhotoItems().size(), 2u);
        }
        EXPECT_EQ(unnamedControls(*editor), QStringList());
    });
}

} // namespace

// Ctrl with an arrow moves the current photo into its neighbour's place, in the strip and in
// the slideshow; the photo stays current and keeps the focus; at the strip's end it stays.
TEST_F(RenderEditWndCtrlTest, ctrlArrowsMoveTheCurrentPhotoInTheStripAndTheSlideshow)
{
    const auto item = slideshowOf("editor-strip-move", 3);
    // The starting order is kept, because each step describes the expected order by indices into
    // it.
    const auto original = item->mtAryPhotoItems();
    whileOpen(*editor, item, [&] {
        waitIdle();
        ASSERT_TRUE(activate(editor.get()));
        RenderThumbnailView *moved = editor->thumbnailViews()[0];
        QTest::mouseClick(moved, Qt::LeftButton, {}, QPoint(50, 50));
        ASSERT_EQ(QApplication::focusWidget(), moved);
        struct Step
        {
            Qt::Key key;
            std::vector<int> order; // of the original photos
        };
        // Photo 0 moves right twice, from 0 1 2 to 1 0 2 to 1 2 0. A third press at the end
        // changes nothing, Left takes it one place back, and Ctrl with Up does nothing.
        const Step steps[] = { { Qt::Key_Right, { 1, 0, 2 } }, { Qt::Key_Right, { 1, 2, 0 } },
            { Qt::Key_Right, { 1, 2, 0 } }, { Qt::Key_Left, { 1, 0, 2 } },
            { Qt::Key_Up, { 1, 0, 2 } } };
        for (const Step &step : steps) {
            QTest::keyClick(QApplication::focusWidget(), step.key, Qt::ControlModifier);
            const auto photos = item->mtAryPhotoItems();
            ASSERT_EQ(photos.size(), 3u);
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(photos[i], original[size_t(step.order[i])]) << step.key << " " << i;
                RenderThumbnailView *tile = editor->thumbnailViews()[i];
                EXPECT_EQ(tile->oItem(), photos[i]);
                EXPECT_EQ(tile->pos(), QPoint(90 * int(i), 0)) << "laid out in the new order";
                EXPECT_EQ(QAccessible::queryAccessibleInterface(tile)->text(QAccessible::Name),
                    QStringLiteral("photo%1.jpg").arg(step.order[i]));
            }
            // The thumbnail itself is still current and focused, so the choice goes with the
            // photo. This differs from the sort sheet, after which the thumbnail at the old index
            // is current.
            EXPECT_EQ(editor->vThumbnailView(), moved) << "the moved photo stays current";
            EXPECT_EQ(QApplication::focusWidget(), moved) << "and keeps the focus";
            // The time has to follow the photo to its new place, because its span in the show has
            // changed.
            EXPECT_DOUBLE_EQ(editor->dCurrentTime(), editor->timeOfThumbnailView(moved));
        }
    });
}
