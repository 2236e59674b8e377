/*
 * Tests the dialog that picks a menu page's background, either a library template or an own
 * picture, and sets up a slideshow. A test opens the dialog on a page, which loads the page's
 * settings into the dialog's own working state. Clicks, keys or direct calls then change that
 * state, and the page is compared before or after Apply, Cancel or close. Pictures load in the
 * background, so tests wait for isLoading() to turn false before they read a result. The two
 * pages, first and second, let a test tell Apply from Apply to All.
 */
#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <View/MenuDialogs/BackPicTableView.h>
#include <View/MenuDialogs/BackgroundPictureWindowController.h>
#include <View/MenuDialogs/BgPictureCanvasView.h>
#include <View/MenuDialogs/BgPictureShapeView.h>
#include <View/MenuDialogs/MultiBackPicturePreviewView.h>
#include <View/MenuDialogs/SingleBackgroundView.h>

#include "MenuDialogsFixture.h"
#include "support/KeyWitness.h"
#include "support/MessageBoxes.h"

#include <menus/DVDLibraryResource.h>
#include <menus/DVDMenuBackgroundResource.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>

#include <functional>

namespace {

using MenuDialogsFixtures::expectRect;
using MenuDialogsFixtures::pictureOf;
using MenuDialogsFixtures::pressKeys;
using MenuDialogsFixtures::shownMessageBox;
using MenuDialogsFixtures::typeAndReturn;

// Cells are 100 x 90, and the width left over is shared among the gaps beside the columns. At
// width 440 four columns take 400, and the remaining 40 over five gaps gives 8; at 110 one column
// leaves 10 over two gaps, so 5. When the view is narrower than a cell the spacing is 0 rather
// than negative.
TEST(BackgroundTemplateGrid, ColumnsSpacingAndHeight)
{
    struct Case
    {
        int cells;
        float width, height;
        int columns;
        int spacing;
        // A lower bound, not the exact height. Rows are 90 high with 5 above, between and below,
        // so two rows need 5 + 90 + 5 + 90 + 5 = 195 and three need 290. With no cells the view's
        // own height of 120 is the bound.
        float minHeight;
    };
    const Case cases[] = {
        { 6, 440, 100, 4, 8, 195 },
        { 1, 110, 90, 1, 5, 100 },
        { 3, 50, 90, 1, 0, 290 }, // narrower than a column: still one
        { 0, 440, 120, 4, 8, 120 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const auto grid
            = BackgroundPictureWindowController::layoutFrameView(c.cells, c.width, c.height);
        ASSERT_EQ(grid.cells.size(), c.cells);
        EXPECT_GE(grid.height, c.minHeight);
        // An empty grid has no cells[0], so the position checks below would index out of range.
        if (c.cells == 0)
            continue;
        EXPECT_EQ(grid.cells[0].topLeft(), QPoint(c.spacing, 5));
        EXPECT_EQ(grid.cells[0].size(), QSize(100, 90));
        // The cell at index `columns` is the first one of the second row, at y = 5 + 90 + 5 = 100.
        // With six cells in four columns that is index 4; with three cells in one column it is
        // index 1.
        if (c.cells > c.columns) {
            EXPECT_EQ(grid.cells[c.columns].topLeft(), QPoint(c.spacing, 100)); // next row
        }
    }
}

// Gives each page of the document the same starting point: a default slideshow drawer, the first
// library template, and a crop covering the largest 16:9 region. Tests rely on template 0 being
// the stored background unless they set another one before open().
class BackgroundPictureWindow : public MenuDialogsFixture
{
protected:
    void SetUp() override
    {
        MenuDialogsFixture::SetUp();
        library = DVDLibraryResource::share();
        // Tests index templates 0 to 2 without checking again. A fatal failure here in SetUp keeps
        // the test body from running, so those indexes stay in range.
        ASSERT_GE(library->backgrounds().size(), 3);
        for (const auto &page : dvd->pageArray()) {
            page->setMenu_drawer(BackgroundRenderData::defaultDrawer());
            page->setBackgourndPictureResource(library->backgrounds()[0]);
            const QImage picture = library->backgrounds()[0]->backgroundImage();
            // Canvas and crop both start as the largest centred 16:9 region of the picture. For a
            // 1600 x 1200 picture that is 1600 x 900 at y = (1200 - 900) / 2 = 150, the rectangle
            // many tests below expect.
            const QRectF region = ControllerFunction::imageCanvasWithMax16_9RectWithImage(picture);
            page->setImageCanvasRect(region);
            page->setImageCropRect(region);
        }
        dialog = new BackgroundPictureWindowController(window.get()); // the window owns it
    }
    void open(const std::shared_ptr<DVDPage> &page)
    {
        dialog->showForPage(dvd, page, library, window.get());
    }
    // Hands the path straight to the dialog without the file panel, then waits for the load to
    // finish. ASSERT_TRUE leaves only this helper on a failure, not the calling test, so callers
    // still check the state they depend on.
    void chooseFile(const QString &path)
    {
        dialog->choosePicturePath(path);
        ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    }
    // Finds a cell by the identity of its resource, not by its position, and gives null when no
    // cell shows that resource.
    SingleBackgroundView *cellOf(const std::shared_ptr<DVDMenuBackgroundResource> &background)
    {
        for (SingleBackgroundView *cell : dialog->templateCells())
            if (cell->backSource() == background)
                return cell;
        return nullptr;
    }
    // Collects a list rather than the first match, so that tests can tell one highlighted cell
    // from none or from several.
    QList<SingleBackgroundView *> highlighted() const
    {
        QList<SingleBackgroundView *> cells;
        for (SingleBackgroundView *cell : dialog->templateCells())
            if (cell->isHighlighted())
                cells << cell;
        return cells;
    }

    std::shared_ptr<DVDLibraryResource> library;
    // A plain pointer is enough, because the parent window deletes the dialog.
    BackgroundPictureWindowController *dialog = nullptr;
};

TEST_F(BackgroundPictureWindow, TheGridHoldsEveryTemplateAndHighlightsThePages)
{
    // Template 2 differs from the one SetUp stores, so a highlight that always fell on the first
    // cell would fail here. It must be set before open(), which is when the page is read.
    const auto chosen = library->backgrounds()[2];
    first->setBackgourndPictureResource(chosen);
    open(first);
    EXPECT_EQ(dialog->templateCells().size(), library->backgrounds().size());
    EXPECT_FALSE(dialog->useLocal());
    ASSERT_EQ(highlighted().size(), 1);
    // Compares shared pointers, so the cell must hold the very same resource object and not an
    // equal copy.
    EXPECT_EQ(highlighted()[0]->backSource(), chosen);
    for (SingleBackgroundView *cell : dialog->templateCells())
        EXPECT_FALSE(cell->accessibleName().isEmpty());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
}

TEST_F(BackgroundPictureWindow, TheTemplateGridTakesTheTileKeysAndItsCellsAreSelectableTiles)
{
    first->setBackgourndPictureResource(library->backgrounds()[0]);
    open(first);
    ASSERT_TRUE(activate(dialog));
    const auto cells = dialog->templateCells();
    ASSERT_GE(cells.size(), 3);
    // The column count depends on the width the dialog really gets, so it is measured: cells in
    // the first row share the y of cell 0.
    int columns = 0;
    while (columns < cells.size() && cells[columns]->y() == cells[0]->y())
        ++columns;
    // The scroll area holds the keyboard focus for the whole grid. The cells only carry a mark for
    // the current one, which is why the keys below go to the scroll area.
    ASSERT_TRUE(tabTo(dialog, dialog->templateScrollArea())) << "Tab reaches the grid";
    EXPECT_EQ(dialog->currentTemplateCell(), 0) << "the page's own background is current";
    EXPECT_TRUE(cells[0]->isFocusMarked());
    QTest::keyClick(dialog->templateScrollArea(), Qt::Key_Right);
    EXPECT_EQ(dialog->currentTemplateCell(), 1);
    EXPECT_TRUE(cells[1]->isFocusMarked());
    EXPECT_FALSE(cells[0]->isFocusMarked());
    // The current cell and the chosen cell are separate states. Arrow keys move only the first;
    // Space or Return makes the current cell the chosen one.
    EXPECT_EQ(highlighted()[0], cells[0]) << "moving chooses nothing";
    QTest::keyClick(dialog->templateScrollArea(), Qt::Key_Space);
    ASSERT_EQ(highlighted().size(), 1);
    EXPECT_EQ(highlighted()[0], cells[1]) << "Space chooses as a click does";
    // Down from cell 1 lands on index 1 + columns, so that cell has to exist. With four columns
    // this needs at least six cells; a smaller library skips the step.
    if (cells.size() > columns + 1) {
        QTest::keyClick(dialog->templateScrollArea(), Qt::Key_Down);
        EXPECT_EQ(dialog->currentTemplateCell(), 1 + columns) << "Down goes a row down";
        QTest::keyClick(dialog->templateScrollArea(), Qt::Key_Return);
        EXPECT_EQ(highlighted()[0], cells[1 + columns]) << "so does Return";
    }
    for (SingleBackgroundView *cell : cells) {
        QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(cell);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->role(), QAccessible::ListItem);
        EXPECT_TRUE(tile->state().selectable);
        // The accessibility state is a set of one-bit integer fields, so bool() makes both sides
        // the same type. The loop runs after the choices above, so it sees both selected and
        // unselected tiles.
        EXPECT_EQ(bool(tile->state().selected), cell->isHighlighted());
        EXPECT_EQ(tile->text(QAccessible::Name), cell->accessibleName());
    }
}

TEST_F(BackgroundPictureWindow, APageWithItsOwnPictureHighlightsNoCell)
{
    // This resource is not one of the library's, and that is what makes the dialog open on the
    // local choice.
    auto own = DVDMenuBackgroundResource::resourceWithPath(pictureOf(1600, 1200));
    first->setBackgourndPictureResource(own);
    first->setImageCanvasRect(QRectF(0, 150, 1600, 900));
    // A crop smaller than the canvas, still 16:9. If opening reset the crop to the whole region,
    // it would read 1600 x 900 at y = 150 instead of this rectangle.
    first->setImageCropRect(QRectF(400, 300, 800, 450));
    open(first);
    EXPECT_TRUE(dialog->useLocal());
    EXPECT_EQ(dialog->localPicResource(), own);
    EXPECT_TRUE(highlighted().isEmpty());
    expectRect(dialog->imageCropRect(), QRectF(400, 300, 800, 450), 0.1);
    EXPECT_TRUE(dialog->localChoice()->isChecked());
}

TEST_F(BackgroundPictureWindow, AnOwnPictureIsReadOffTheWindowWithItsWhole16By9Region)
{
    open(first);
    chooseFile(pictureOf(1600, 1200));
    ASSERT_TRUE(dialog->localPicResource());
    EXPECT_EQ(dialog->localPath(), pictureOf(1600, 1200));
    // Nothing clicks the local choice in this test: a successful load switches to it by itself.
    EXPECT_TRUE(dialog->useLocal()); // the picture chosen is the one used
    EXPECT_TRUE(dialog->localChoice()->isChecked());
    // The full width is kept, so the height is 1600 * 9 / 16 = 900, and the 300 rows left over are
    // split into 150 above and 150 below.
    expectRect(dialog->imageCanvasRect(), QRectF(0, 150, 1600, 900), 0.05);
    expectRect(dialog->imageCropRect(), QRectF(0, 150, 1600, 900), 0.05);
}

// A picture chosen in the open panel, then the slideshow's custom times typed, keyed and
// committed with Return as a person does: the sheet stays open, typed times are kept to their
// ranges, and Apply gives the page the chosen picture with its whole 16:9 region and the
// times shown.
TEST_F(BackgroundPictureWindow, ThePictureAndTimesAPersonGivesReachThePageOnApply)
{
    open(first);
    QTest::mouseClick(dialog->choosePictureButton(), Qt::LeftButton);
    QFileDialog *panel = dialog->openPanel();
    ASSERT_TRUE(panel->isVisible());
    // The object name is internal to Qt's own file dialog. It can be found only because the panel
    // is not the platform's native one, and the assert stops the test if the name is not there.
    auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    // The panel is Qt's own; its name completion would take typed keys and Return.
    name->setText(pictureOf(1600, 1200));
    auto *buttons = panel->findChild<QDialogButtonBox *>();
    ASSERT_TRUE(buttons);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    // Both conditions are needed: the panel closes first, and the picture it returned may still be
    // loading after that.
    ASSERT_TRUE(settled([&] { return !panel->isVisible() && !dialog->isLoading(); }));
    ASSERT_TRUE(dialog->localPicResource());
    EXPECT_TRUE(dialog->localChoice()->isChecked());

    // Created before the first key and asked after the last one, so the check for other windows
    // covers the whole keyed sequence.
    KeyWitness keys;
    // Ctrl+Tab moves the tab widget on to the slideshow tab, whose fields have to be on show
    // before they can take typed keys.
    QTest::keyClick(dialog->imageModeTabView(), Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(dialog->imageModeTabView()->currentIndex(), 1);
    // End selects the last entry of the popup, which is Custom. The custom fields used below count
    // only while Custom is selected.
    pressKeys(dialog->imageDurationPopBtn(), { Qt::Key_End });
    EXPECT_EQ(dialog->imageDurationPopBtn()->currentText(), "Custom");
    pressKeys(dialog->transDurationPopBtn(), { Qt::Key_End });
    struct Typed
    {
        const char *name;
        QDoubleSpinBox *field;
        // `give` acts on the field as a person would, while `value` reads the result back through
        // the dialog. A step therefore covers both the field's limits and its link to the dialog's
        // duration.
        std::function<void(QDoubleSpinBox *)> give;
        std::function<double()> value;
        double expected;
    };
    // The inner lambda keeps only the pointer, which stays valid because the texts are string
    // literals.
    const auto typed = [](const char *text) {
        return [text](QDoubleSpinBox *f) { typeAndReturn(f, QString::fromLatin1(text)); };
    };
    const auto picture = [&] { return dialog->everyImageDuration(); };
    const auto transition = [&] { return dialog->everyRenderDuration(); };
    // The rows build on each other, so their order matters. 12 is held to 10 and 0.2 is raised to
    // 0.5; from there Up adds one step of 0.1 to give 0.6, and Page Up adds ten steps to give 1.6.
    // The transition time has its own upper limit of 4.
    const Typed steps[] = {
        { "picture time 12", dialog->customImageDurationField(), typed("12"), picture, 10 },
        { "picture time 0.2", dialog->customImageDurationField(), typed("0.2"), picture, 0.5 },
        { "picture time, Up", dialog->customImageDurationField(),
            [](QDoubleSpinBox *f) { pressKeys(f, { Qt::Key_Up }); }, picture, 0.6 },
        { "picture time, Page Up", dialog->customImageDurationField(),
            [](QDoubleSpinBox *f) { pressKeys(f, { Qt::Key_PageUp }); }, picture, 1.6 },
        { "transition time 5", dialog->customTransDurationField(), typed("5"), transition, 4 },
    };
    for (const Typed &s : steps) {
        SCOPED_TRACE(s.name);
        s.give(s.field);
        // Return in a dialog can press its default button. Here that would apply or close the
        // dialog in the middle of the typing, so it must still be visible after each step.
        ASSERT_TRUE(dialog->isVisible()) << "Return in a time field ran a button";
        EXPECT_NEAR(s.value(), s.expected, 1e-9);
    }
    EXPECT_EQ(keys.otherWindows(dialog), QStringList());

    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(first->backgourndPictureResource(), dialog->localPicResource());
    expectRect(first->imageCropRect(), QRectF(0, 150, 1600, 900), 0.05);
    const auto drawer = std::dynamic_pointer_cast<BackgroundRenderData>(first->menu_drawer());
    // 1.6 is what the last picture-time step left behind. The times are stored although this test
    // never clicks the slideshow switch.
    EXPECT_NEAR(drawer->everyImageDuration(), 1.6, 1e-9);
    EXPECT_NEAR(drawer->everyRenderDuration(), 4, 1e-9);
}

TEST_F(BackgroundPictureWindow, AnUnreadablePictureIsRefusedWithAMessage)
{
    open(first);
    // The name ends in .png but the content is plain text, so it is the reading of the picture
    // that fails, not a check of the name.
    const QString text = TestSupport::inputFixture("not-a-picture.png", "plain text");
    chooseFile(text);
    QMessageBox *box = shownMessageBox();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().contains(text));
    pressButton(box, "OK");
    // A refused file leaves neither a resource nor a path behind, so the dialog never shows a path
    // without a picture.
    EXPECT_FALSE(dialog->localPicResource());
    EXPECT_TRUE(dialog->localPath().isEmpty());
}

TEST_F(BackgroundPictureWindow, ATemplateAfterAnOwnPictureResetsTheCropToItsWholeRegion)
{
    open(first);
    chooseFile(pictureOf(1600, 1200));
    dialog->localChoice()->click();
    const auto other = library->backgrounds()[1];
    // One click on a cell does two things: it picks the template and moves the choice away from
    // the own picture.
    QTest::mouseClick(cellOf(other), Qt::LeftButton);
    EXPECT_FALSE(dialog->useLocal());
    EXPECT_EQ(dialog->templateSource(), other);
    // The crop was measured in pixels of the 1600 x 1200 picture, which mean nothing in a template
    // of another size. The expected region is therefore computed afresh from the template's own
    // image.
    const QRectF region
        = ControllerFunction::imageCanvasWithMax16_9RectWithImage(other->backgroundImage());
    expectRect(dialog->imageCropRect(), region, 0.5);
}

TEST_F(BackgroundPictureWindow, ApplyStoresTheTemplateWhenTheSwitchIsOnIt)
{
    open(first);
    chooseFile(pictureOf(1600, 1200));
    const auto other = library->backgrounds()[1];
    dialog->chooseTemplate(other);
    // The own picture is still loaded at this point. The switch decides which of the two Apply
    // stores, not which one was loaded.
    dialog->templateChoice()->click();
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    EXPECT_EQ(first->backgourndPictureResource(), other);
    // Plain Apply writes to the page the dialog was opened for, so the second page keeps the
    // template from SetUp.
    EXPECT_EQ(second->backgourndPictureResource(), library->backgrounds()[0]);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(edited());
}

TEST_F(BackgroundPictureWindow, ApplyToAllSharesOneResourceWithArraysOfEachPagesOwn)
{
    // Two separate items, so that the vector comparisons at the end check order and identity and
    // not just the count.
    auto pictures
        = std::vector<std::shared_ptr<BackPictureItem>> { std::make_shared<BackPictureItem>(),
              std::make_shared<BackPictureItem>() };
    // Set before open(), because the dialog takes its picture list from the page's drawer at that
    // moment.
    std::dynamic_pointer_cast<BackgroundRenderData>(first->menu_drawer())
        ->setImageItemArray(pictures);
    open(first);
    chooseFile(pictureOf(1600, 1200));
    dialog->localChoice()->click();
    QTest::mouseClick(dialog->applyToAllButton(), Qt::LeftButton);
    ASSERT_TRUE(first->backgourndPictureResource());
    EXPECT_EQ(first->backgourndPictureResource(), second->backgourndPictureResource());
    EXPECT_EQ(first->backgourndPictureResource(), dialog->localPicResource());
    // The second page was never opened, so its crop can only have come from Apply to All.
    expectRect(second->imageCropRect(), QRectF(0, 150, 1600, 900), 0.05);
    const auto a = std::dynamic_pointer_cast<BackgroundRenderData>(first->menu_drawer());
    const auto b = std::dynamic_pointer_cast<BackgroundRenderData>(second->menu_drawer());
    EXPECT_EQ(a->imageItemArray(), pictures);
    EXPECT_EQ(b->imageItemArray(), pictures); // the same pictures, each page's own list
}

TEST_F(BackgroundPictureWindow, AnEmptySlideshowIsRefusedAndNothingWritten)
{
    const auto before = first->backgourndPictureResource();
    open(first);
    // A template other than the page's is chosen as well, so the checks below show that a refusal
    // holds back the whole change and not just the slideshow part.
    dialog->chooseTemplate(library->backgrounds()[2]);
    dialog->slideshowBox()->click();
    // A refusal leaves the dialog open with its state unchanged, which lets the loop try the
    // second button without opening it again.
    for (QPushButton *button : { dialog->applyButton(), dialog->applyToAllButton() }) {
        SCOPED_TRACE(button->text().toStdString());
        QTest::mouseClick(button, Qt::LeftButton);
        QMessageBox *box = shownMessageBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "Please import photos .");
        pressButton(box, "OK");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(first->backgourndPictureResource(), before);
        EXPECT_FALSE(first->use_menu_drawer());
    }
}

TEST_F(BackgroundPictureWindow, ASlideshowWithPicturesIsApplied)
{
    // An item without a path or an image is enough: Apply refuses an empty list, not one whose
    // pictures have nothing in them.
    std::dynamic_pointer_cast<BackgroundRenderData>(first->menu_drawer())
        ->setImageItemArray({ std::make_shared<BackPictureItem>() });
    open(first);
    dialog->slideshowBox()->click();
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    EXPECT_TRUE(first->use_menu_drawer());
    EXPECT_FALSE(second->use_menu_drawer());
}

TEST_F(BackgroundPictureWindow, CancelLeavesEveryPageButMarksTheDocumentEdited)
{
    // Copied before the dialog opens, so the comparison at the end does not depend on anything the
    // dialog does to the page.
    const QRectF crop = first->imageCropRect();
    open(first);
    chooseFile(pictureOf(1600, 1200));
    dialog->localChoice()->click();
    dialog->slideshowBox()->click();
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(first->backgourndPictureResource(), library->backgrounds()[0]);
    EXPECT_EQ(first->imageCropRect(), crop);
    EXPECT_FALSE(first->use_menu_drawer());
    EXPECT_TRUE(edited());
}

TEST_F(BackgroundPictureWindow, ClosingWhileTheOpenPanelIsUpStillEndsTheDialog)
{
    open(first);
    QTest::mouseClick(dialog->choosePictureButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->openPanel()->isVisible());
    EXPECT_TRUE(dialog->openPanel()->testOption(QFileDialog::DontUseNativeDialog));
    // Closes the dialog itself while its file panel is still up. The panel has to go with it, or
    // it would stay behind without an owner to answer to.
    dialog->close();
    EXPECT_FALSE(dialog->openPanel()->isVisible());
    EXPECT_TRUE(edited());
}

// ----- the slideshow tab

TEST_F(BackgroundPictureWindow, TheTransitionPopupListsTheShippedTransitions)
{
    QStringList names;
    // No page is opened here, so the popup must already be filled when the dialog is built.
    for (int i = 0; i < dialog->renderPopUpBtn()->count(); ++i)
        names << dialog->renderPopUpBtn()->itemText(i);
    const QStringList shipped = { "Dissolve", "Slide", "Swipe", "Swipe2", "Zoom Dissolve",
        "Circle Close", "Circle Open" };
    // More transitions may follow the shipped ones, but these seven come first and in this order.
    // Other tests depend on it, such as the one that expects Slide at index 1.
    ASSERT_GE(names.size(), shipped.size());
    EXPECT_EQ(names.mid(0, shipped.size()), shipped);
}

TEST_F(BackgroundPictureWindow, TheCustomFieldsKeepTheirRanges)
{
    open(first);
    choose(dialog->imageDurationPopBtn(), "Custom");
    // isHidden() is asked instead of isVisible(), because the dialog opens on the other tab and a
    // widget on a tab that is not current is never visible. isHidden() tells only whether the
    // field itself was hidden.
    EXPECT_TRUE(dialog->customImageDurationField()->isHidden() == false);
    // Each pair is the value set and the value kept: above the range, below it and inside it. The
    // limits are 0.5 and 10 seconds.
    const double pictureCases[][2] = { { 12, 10 }, { 0.2, 0.5 }, { 2.5, 2.5 } };
    for (const auto &c : pictureCases) {
        dialog->customImageDurationField()->setValue(c[0]);
        EXPECT_DOUBLE_EQ(dialog->everyImageDuration(), c[1]) << c[0];
    }
    choose(dialog->transDurationPopBtn(), "Custom");
    dialog->customTransDurationField()->setValue(5);
    EXPECT_DOUBLE_EQ(dialog->everyRenderDuration(), 4);
    // Going back to a preset hides the field, and the duration then comes from the preset: 4, not
    // the 2.5 last set in the field.
    choose(dialog->imageDurationPopBtn(), "4.0");
    EXPECT_DOUBLE_EQ(dialog->everyImageDuration(), 4);
    EXPECT_FALSE(dialog->customImageDurationField()->isHidden() == false);
}

TEST_F(BackgroundPictureWindow, APageDurationThatIsNoPresetOpensAsCustom)
{
    struct Case
    {
        double seconds;
        QString selected;
        bool customShown;
    };
    // 2.5 is not in the popup, so it opens as Custom with the field shown, while 3.0 matches an
    // entry. In both cases the dialog must report the exact stored value.
    for (const Case &c : { Case { 2.5, "Custom", true }, Case { 3.0, "3.0", false } }) {
        auto drawer = std::dynamic_pointer_cast<BackgroundRenderData>(first->menu_drawer());
        drawer->setEveryImageDuration(c.seconds);
        open(first);
        EXPECT_EQ(dialog->imageDurationPopBtn()->currentText(), c.selected);
        EXPECT_EQ(dialog->customImageDurationField()->isHidden() == false, c.customShown);
        EXPECT_DOUBLE_EQ(dialog->everyImageDuration(), c.seconds);
        // Ends this round without writing to the page, so the same dialog can be opened again for
        // the next case.
        dialog->reject();
    }
}

TEST_F(BackgroundPictureWindow, APagesTransitionIsLoadedAndKeptByApply)
{
    struct Case
    {
        QString stored;
        // A name the popup does not know gives no selection, yet renderName() still returns it and
        // Apply writes it back. Taking the popup's text instead would lose the name, since a combo
        // box without a selection has an empty text.
        int shownIndex; // in the popup; -1 for none
    };
    const Case cases[] = {
        { "Slide", 1 },
        { "Dissolve", 0 },
        { "A Transition From Elsewhere", -1 },
    };
    for (const Case &c : cases) {
        auto drawer = std::dynamic_pointer_cast<BackgroundRenderData>(first->menu_drawer());
        drawer->setRenderName(c.stored);
        open(first);
        EXPECT_EQ(dialog->renderName(), c.stored);
        EXPECT_EQ(dialog->renderPopUpBtn()->currentIndex(), c.shownIndex) << c.stored.toStdString();
        dialog->applyAction();
        EXPECT_EQ(
            std::dynamic_pointer_cast<BackgroundRenderData>(first->menu_drawer())->renderName(),
            c.stored);
        EXPECT_FALSE(dialog->isVisible());
    }
    // Choosing one in the popup then replaces it.
    open(first);
    choose(dialog->renderPopUpBtn(), "Swipe");
    dialog->applyAction();
    EXPECT_EQ(std::dynamic_pointer_cast<BackgroundRenderData>(first->menu_drawer())->renderName(),
        "Swipe");
}

TEST_F(BackgroundPictureWindow, TheSlideshowSwitchShowsTheTabOfTheBackgroundInUse)
{
    struct Case
    {
        bool pageUsesSlideshow;
        int openedTab;
    };
    for (const Case &c : { Case { false, 0 }, Case { true, 1 } }) {
        // The drawer's list is empty here even in the true case. That does not matter, because an
        // empty slideshow is refused at Apply and not on opening.
        first->setUse_menu_drawer(c.pageUsesSlideshow);
        open(first);
        EXPECT_EQ(dialog->imageModeTabView()->currentIndex(), c.openedTab);
        EXPECT_EQ(dialog->slideshowBox()->isChecked(), c.pageUsesSlideshow);
        dialog->reject();
    }
    first->setUse_menu_drawer(false);
    open(first);
    // Changing the tab by hand does not turn the slideshow on: the click that follows still finds
    // the switch off and turns it on. The link runs one way, from the switch to the tab.
    dialog->imageModeTabView()->setCurrentIndex(1);
    dialog->slideshowBox()->click();
    EXPECT_TRUE(dialog->useSliderShow());
    EXPECT_EQ(dialog->imageModeTabView()->currentIndex(), 1);
    dialog->slideshowBox()->click();
    EXPECT_FALSE(dialog->useSliderShow());
    EXPECT_EQ(dialog->imageModeTabView()->currentIndex(), 0);
    // Calling the setter has to update the check box and the tab just as a click does.
    dialog->setUseSliderShow(true);
    EXPECT_TRUE(dialog->slideshowBox()->isChecked());
    EXPECT_EQ(dialog->imageModeTabView()->currentIndex(), 1);
    EXPECT_FALSE(first->use_menu_drawer()); // nothing reaches the page before Apply
}

TEST_F(BackgroundPictureWindow, AnImportAddsTheReadablePicturesInOrderAtTheInsertionPoint)
{
    open(first);
    const QString bad = TestSupport::inputFixture("not-a-photo.png", "plain text");
    dialog->importImageDataFromFile({ pictureOf(320, 240), pictureOf(1600, 1200) }, 0);
    ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    // Inserting at 1 puts the new pictures between the two already there. The unreadable one is
    // skipped without leaving a gap, so the list becomes 320, 640, 400, 1600 by width. The wait
    // above matters, because index 1 needs the first import to be complete.
    dialog->importImageDataFromFile({ pictureOf(640, 360), bad, pictureOf(400, 400) }, 1);
    ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    QStringList order;
    for (const auto &picture : dialog->multiSourceArray())
        order << picture->path();
    EXPECT_EQ(order,
        QStringList({ pictureOf(320, 240), pictureOf(640, 360), pictureOf(400, 400),
            pictureOf(1600, 1200) }));
    EXPECT_EQ(dialog->listTableView()->cells().size(), 4);
    // The first picture is selected after an import into a list without a selection.
    EXPECT_EQ(dialog->selectedImageItem(), dialog->multiSourceArray()[0]);
    const auto &item = dialog->multiSourceArray()[0];
    EXPECT_EQ(item->previewImage4_3().size(), QSize(640, 480));
    // 480 * 16 / 9 is 853.33, and the preview width is 854.
    EXPECT_EQ(item->previewImage16_9().size(), QSize(854, 480));
    // 4 pictures, 3.0 s each and 0.8 s transitions.
    EXPECT_NEAR(dialog->totalPreviewTime(), 14.4, 1e-9);
}

TEST_F(BackgroundPictureWindow, TheAddPicturesPanelTakesEveryTypedNameOverItsSelection)
{
    open(first);
    const QStringList typed { pictureOf(320, 240), pictureOf(640, 360), pictureOf(400, 400) };
    QStringList quoted;
    for (const QString &path : typed)
        quoted << QLatin1Char('"') + path + QLatin1Char('"');
    QFileDialog *panel = dialog->importPanel();
    ASSERT_TRUE(panel);
    auto *field = panel->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    // Several names in the panel's field are written in quotes with spaces between them. The
    // signal sent below carries only two of the three paths, so getting all three back in typed
    // order shows that the field's text is used over the signal's list.
    field->setText(quoted.join(QLatin1Char(' ')));
    // The panel's list view had selected only the names its folder had loaded.
    emit panel->filesSelected({ typed[1], typed[2] });
    ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    QStringList order;
    for (const auto &picture : dialog->multiSourceArray())
        order << picture->path();
    EXPECT_EQ(order, typed);
}

TEST_F(BackgroundPictureWindow, AnImportShowsItsProgressAndItsCancelDropsTheWholeImport)
{
    open(first);
    dialog->setImportSheetDelay(0); // the sheet at once, whatever the machine's speed
    const QStringList three = { pictureOf(320, 240), pictureOf(640, 360), pictureOf(400, 300) };
    // Waits for the worker threads and then delivers the results they queued. Without this a late
    // result could arrive after the checks, and a cancelled import would seem dropped when it was
    // merely not yet delivered.
    const auto finishWorkers = [] {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    };

    // Completed: the sheet counts the files and closes.
    dialog->importImageDataFromFile(three, 0);
    // Checked right after the call, before events are processed again, so the sheet must already
    // be up when the import function returns.
    EXPECT_TRUE(dialog->importPhotoWindow()->isVisible());
    EXPECT_EQ(dialog->importPhotoWindow()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->importPhotoProgress()->maximum(), 3);
    EXPECT_FALSE(dialog->addPicturesButton()->isEnabled());
    ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    EXPECT_FALSE(dialog->importPhotoWindow()->isVisible());
    EXPECT_EQ(dialog->importPhotoProgress()->value(), 3);
    EXPECT_EQ(dialog->multiSourceArray().size(), 3u);
    EXPECT_TRUE(dialog->addPicturesButton()->isEnabled());

    // Cancelled: at once nothing runs, and what the worker still hands back is dropped.
    struct Case
    {
        const char *how;
        std::function<void()> cancel;
    };
    const Case cases[] = {
        { "Cancel", [&] { QTest::mouseClick(dialog->importCancelButton(), Qt::LeftButton); } },
        { "Escape", [&] { QTest::keyClick(dialog->importPhotoWindow(), Qt::Key_Escape); } },
    };
    for (const Case &c : cases) {
        // The list already holds three pictures, so an import that slipped through would make it
        // six.
        dialog->importImageDataFromFile(three, 1);
        ASSERT_TRUE(dialog->importPhotoWindow()->isVisible()) << c.how;
        c.cancel();
        EXPECT_FALSE(dialog->isLoading()) << c.how;
        EXPECT_FALSE(dialog->importPhotoWindow()->isVisible()) << c.how;
        EXPECT_TRUE(dialog->addPicturesButton()->isEnabled()) << c.how;
        // The insertion index goes back to -1, meaning no import is pending, so a position from
        // the cancelled import cannot carry over.
        EXPECT_EQ(dialog->insertIndex(), -1) << c.how;
        finishWorkers();
        EXPECT_EQ(dialog->multiSourceArray().size(), 3u) << c.how;
    }

    // Closing the dialog ends its import: the next opening does not get those pictures.
    dialog->importImageDataFromFile(three, 0);
    dialog->reject();
    EXPECT_FALSE(dialog->isLoading());
    // The workers finish before the dialog opens again. The list is then empty because the earlier
    // import was never applied to the page and the one cut off by reject() was dropped.
    finishWorkers();
    open(first);
    EXPECT_TRUE(dialog->multiSourceArray().empty());
}

TEST_F(BackgroundPictureWindow, ACentreCropCutsTheSurplusEquallyFromBothSides)
{
    // A 4000 x 1000 picture: left quarter red, middle green, right quarter blue.
    QImage picture(4000, 1000, QImage::Format_RGB32);
    // Both crops begin right of the red quarter, which ends at x = 1000: (4000 - 1333) / 2 is
    // about 1333 and (4000 - 1778) / 2 is 1111. A crop taken from the left edge, or the whole
    // picture squeezed to size, would show red at the left.
    picture.fill(Qt::green);
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 4000; ++x)
            if (x < 1000)
                picture.setPixel(x, y, qRgb(255, 0, 0));
            else if (x >= 3000)
                picture.setPixel(x, y, qRgb(0, 0, 255));
    // The 4:3 crop is the middle 1333 x 1000, the 16:9 one the middle 1778 x 1000: green.
    for (const QSize size : { QSize(640, 480), QSize(854, 480) }) {
        const QImage crop = BackgroundPictureWindowController::imageWithPath(picture, size);
        ASSERT_EQ(crop.size(), size);
        // The mask drops the alpha byte, so only the colour is compared. The samples lie one pixel
        // in from the left and right edges, where an uneven cut shows first.
        EXPECT_EQ(crop.pixel(1, size.height() / 2) & 0xffffff, 0x00ff00u);
        EXPECT_EQ(crop.pixel(size.width() - 2, size.height() / 2) & 0xffffff, 0x00ff00u);
    }
}

TEST_F(BackgroundPictureWindow, TheListReordersAndDeletesPictures)
{
    std::vector<std::shared_ptr<BackPictureItem>> pictures;
    QStringList names;
    for (const char *name : { "A", "B", "C", "D", "E", "F", "G" }) {
        auto picture = std::make_shared<BackPictureItem>();
        picture->setPath(name);
        pictures.push_back(picture);
    }
    std::dynamic_pointer_cast<BackgroundRenderData>(first->menu_drawer())
        ->setImageItemArray(pictures);
    open(first);
    const auto order = [&] {
        QString text;
        for (const auto &picture : dialog->multiSourceArray())
            text += picture->path();
        return text;
    };
    ASSERT_EQ(order(), "ABCDEFG");
    // Dragging A behind D, then G to the front.
    BackPicTableView *list = dialog->listTableView();
    // Drops picture `index` on the left half of cell k, which means in front of that cell. k
    // counts cells as they stood before the move: dropping A on cell 4, which is E, puts it at
    // index 3 once its old place has closed up.
    const auto dragEnd = [&](int index, int k) {
        const QPointF inLeftHalf
            = BackPicTableView::cellFrame(k, list->gap()).topLeft() + QPointF(20, 45);
        // The drop handler takes a position in global coordinates, so the point inside the cell is
        // converted first.
        list->doOwnDragEndedAt(
            list->mapToGlobal(inLeftHalf.toPoint()), BackPicTableView::dragData({ index }));
    };
    dragEnd(0, 4);
    EXPECT_EQ(order(), "BCDAEFG");
    dragEnd(6, 0);
    EXPECT_EQ(order(), "GBCDAEF");
    // Index 1 is B at this point. After the deletion the selection stays at that index, which is
    // now C, so a second delete would carry on down the list.
    dialog->b_selectBackImageItem(dialog->multiSourceArray()[1]);
    QTest::mouseClick(dialog->deletePictureButton(), Qt::LeftButton);
    EXPECT_EQ(order(), "GCDAEF");
    EXPECT_EQ(dialog->selectedImageItem(), dialog->multiSourceArray()[1]);
    // The page keeps its own list until Apply.
    EXPECT_EQ(std::dynamic_pointer_cast<BackgroundRenderData>(first->menu_drawer())
                  ->imageItemArray()
                  .size(),
        7u);
}

TEST_F(BackgroundPictureWindow, ThePreviewPlaysToItsEndAndStopsOnAnyChange)
{
    open(first);
    dialog->importImageDataFromFile({ pictureOf(320, 240), pictureOf(640, 360) }, 0);
    ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    choose(dialog->imageDurationPopBtn(), "1.0");
    choose(dialog->transDurationPopBtn(), "0.5");
    // Two pictures of 1.0 s with one 0.5 s transition between them. The time text shows whole
    // seconds, so 2.5 appears as 00:00:02.
    EXPECT_NEAR(dialog->totalPreviewTime(), 2.5, 1e-9);
    EXPECT_EQ(dialog->playerTimeString(), "00:00:00/00:00:02");

    QTest::mouseClick(dialog->previewPlayButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isPlay());
    EXPECT_EQ(dialog->previewPlayButton()->accessibleName(), "Pause preview");
    EXPECT_FALSE(dialog->previewPlayButton()->icon().isNull()); // the Clip_Pause picture
    // Waits until playback has really moved on; otherwise the check for 0 after the stop would
    // pass even if nothing had been reset.
    ASSERT_TRUE(settled([&] { return dialog->previewView()->playTime() > 0.3; }));
    EXPECT_FALSE(dialog->previewView()->grab().isNull());
    // A change of a setting stops it, back at 0.
    choose(dialog->transDurationPopBtn(), "0.8");
    EXPECT_FALSE(dialog->isPlay());
    EXPECT_DOUBLE_EQ(dialog->previewView()->playTime(), 0);

    // Played to its end it stops by itself.
    dialog->play();
    // Plays in real time, 2 * 1.0 + 0.8 = 2.8 seconds with the transition chosen above, so the
    // waiting helper has to allow for more than that.
    EXPECT_TRUE(settled([&] { return !dialog->isPlay(); }));
    EXPECT_DOUBLE_EQ(dialog->previewView()->playTime(), 0);

    // Selecting a picture while playing stops and shows that picture.
    dialog->play();
    dialog->b_selectBackImageItem(dialog->multiSourceArray()[1]);
    EXPECT_FALSE(dialog->isPlay());
    EXPECT_TRUE(dialog->previewView()->isPreviewSelection());
}

TEST_F(BackgroundPictureWindow, ChoosingCustomStopsThePreviewAndKeepsTheValue)
{
    open(first);
    dialog->importImageDataFromFile({ pictureOf(320, 240), pictureOf(640, 360) }, 0);
    ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    struct Case
    {
        QComboBox *popup;
        // A pointer to the getter that belongs to the popup, so one loop can read either duration
        // before and after the change.
        double (BackgroundPictureWindowController::*value)() const;
    };
    const Case cases[] = {
        { dialog->imageDurationPopBtn(), &BackgroundPictureWindowController::everyImageDuration },
        { dialog->transDurationPopBtn(), &BackgroundPictureWindowController::everyRenderDuration },
    };
    for (const Case &c : cases) {
        const double before = (dialog->*c.value)();
        dialog->play();
        ASSERT_TRUE(dialog->isPlay());
        // Custom takes over the duration in force, so the length of the slideshow does not change,
        // but choosing it still counts as a change and stops the preview.
        choose(c.popup, "Custom");
        EXPECT_FALSE(dialog->isPlay()) << c.popup->accessibleName().toStdString();
        EXPECT_DOUBLE_EQ(dialog->previewView()->playTime(), 0);
        EXPECT_DOUBLE_EQ((dialog->*c.value)(), before);
    }
}

TEST_F(BackgroundPictureWindow, TheDeleteCommandRunsOnlyWithAPictureSelected)
{
    open(first);
    QPushButton *deleteButton = dialog->deletePictureButton();
    // No pictures, so nothing is selected.
    EXPECT_FALSE(dialog->validateDeleteCommand());
    EXPECT_FALSE(deleteButton->isEnabled());

    // Not while an import runs; afterwards the first picture is selected.
    dialog->importImageDataFromFile({ pictureOf(320, 240), pictureOf(640, 360) }, 0);
    // Read before any events are processed, so the import is certain to be still under way.
    EXPECT_FALSE(deleteButton->isEnabled());
    ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    EXPECT_TRUE(dialog->validateDeleteCommand());
    EXPECT_TRUE(deleteButton->isEnabled());

    // Deleting both pictures leaves no selection and the command off.
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    // Deleting one of two pictures passes the selection to the one that remains, which is why the
    // button stays enabled for the second click.
    ASSERT_EQ(dialog->multiSourceArray().size(), 1u);
    EXPECT_TRUE(deleteButton->isEnabled());
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_TRUE(dialog->multiSourceArray().empty());
    EXPECT_EQ(dialog->selectedImageItem(), nullptr);
    EXPECT_FALSE(deleteButton->isEnabled());
    // Called directly because a disabled button takes no clicks; the function has to cope with a
    // null selection by itself.
    dialog->deleteSelectedPicture(); // does nothing
    EXPECT_TRUE(dialog->multiSourceArray().empty());
}

TEST_F(BackgroundPictureWindow, ApplyWritesTheSlideshowSettings)
{
    // Only the first page gets a picture. Finding one in the second page's drawer at the end shows
    // that Apply to All carries the list over along with the times and the transition.
    std::dynamic_pointer_cast<BackgroundRenderData>(first->menu_drawer())
        ->setImageItemArray({ std::make_shared<BackPictureItem>() });
    open(first);
    dialog->slideshowBox()->click();
    // The three values differ from the default times of 3.0 and 0.8 and from the first transition,
    // so leftover defaults cannot pass for stored settings.
    choose(dialog->renderPopUpBtn(), "Slide");
    choose(dialog->imageDurationPopBtn(), "5.0");
    choose(dialog->transDurationPopBtn(), "1.5");
    QTest::mouseClick(dialog->applyToAllButton(), Qt::LeftButton);
    for (const auto &page : { first, second }) {
        const auto drawer = std::dynamic_pointer_cast<BackgroundRenderData>(page->menu_drawer());
        EXPECT_TRUE(page->use_menu_drawer());
        EXPECT_EQ(drawer->renderName(), "Slide");
        EXPECT_DOUBLE_EQ(drawer->everyImageDuration(), 5.0);
        EXPECT_DOUBLE_EQ(drawer->everyRenderDuration(), 1.5);
        EXPECT_EQ(drawer->imageItemArray().size(), 1u);
    }
}

TEST_F(BackgroundPictureWindow, ScreenshotForReview)
{
    // Puts the dialog into typical states and takes pictures of them. It checks only that the
    // loads finish; how the dialog looks is left to whoever views the images.
    open(first);
    chooseFile(pictureOf(1600, 1200));
    dialog->localChoice()->click();
    screenshot(dialog, QStringLiteral("background-picture-dialog"));
    // The slideshow tab with two pictures.
    dialog->importImageDataFromFile({ pictureOf(320, 240), pictureOf(640, 360) }, 0);
    ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    dialog->imageModeTabView()->setCurrentIndex(1);
    screenshot(dialog, QStringLiteral("background-slideshow-tab"));
    dialog->imageModeTabView()->setCurrentIndex(0);
    // A smaller crop, so that the dimmed surround shows.
    BgPictureShapeView *shape = dialog->canvasView()->shapeView();
    const QRectF crop = shape->cropRect();
    const QPointF corner
        = BgPictureShapeView::dragPointFromDragType(BgPictureShapeView::TopLeft, crop);
    // Runs the drag logic directly with start point, end point and the crop at the start, so no
    // mouse events are needed. Moving the top left corner 120 to the right makes the crop smaller.
    shape->doDragActionForOrigin(
        BgPictureShapeView::TopLeft, corner, corner + QPointF(120, 0), crop);
    screenshot(dialog, QStringLiteral("background-picture-dialog"));
}

} // namespace
