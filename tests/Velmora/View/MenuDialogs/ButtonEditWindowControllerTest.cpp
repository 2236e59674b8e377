/*
 * Drives the dialog that edits a menu button: its picture grid, text, zoom and shadow controls. A
 * temporary template library supplies the pictures, and a small editor with one button supplies
 * the page, the disc and the dialog's host. Tests act through clicks, keys or the dialog's methods
 * and then read the page's button, which is where edits land. Loading a button into the dialog
 * fills the controls, rebuilds the grid and supplies a default text, so a change made to the
 * button or disc from outside needs another load before the dialog shows it.
 */
#include <AppExtention/Convert/CustomButtonImageResource.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <Controller/MenuItemDialogs.h>
#include <View/MenuDialogs/ButtonEditWindowController.h>
#include <View/MenuDialogs/ResourceCellView.h>
#include <View/MenuDialogs/ResourceGridView.h>
#include <View/MenuDialogs/SingleButtonView.h>
#include <View/MenuDialogs/TextShadowPanel.h>
#include <View/MenuDialogs/TextStylePanel.h>
#include <View/MenuEditView/ItemControlView.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include <menus/DVDLibraryButtonResource.h>
#include <menus/DVDLibraryResource.h>

#include "TextDialogsFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

using MenuEditorFixtures::Editor;
using MenuEditorFixtures::item;

namespace {

// A template folder of five button pictures.
std::shared_ptr<DVDLibraryResource> library()
{
    const QString folder = TestSupport::freshFolder(QStringLiteral("button-dialog-templates"));
    QDir().mkpath(folder + QStringLiteral("/buttons"));
    // The end of a name sets the button's kind: -pre, -play or -next. d-plain has no such ending,
    // and e-Pre differs from -pre in case alone, so it must not count as one.
    const char *names[] = { "a-pre", "b-play", "c-next", "d-plain", "e-Pre", "f-pre" };
    for (const char *name : names) {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::yellow);
        image.save(folder + QStringLiteral("/buttons/") + QLatin1String(name) + ".png");
    }
    auto made = std::make_shared<DVDLibraryResource>();
    // The loader takes the template's root folder; the pictures lie in its buttons subfolder and
    // are later found by file name without the extension.
    made->loadMenuResourceTemplate(folder);
    return made;
}

// Gives the library's own shared object, so tests can compare pictures by pointer; an unknown name
// gives null.
std::shared_ptr<DVDLibraryButtonResource> named(const DVDLibraryResource &lib, const QString &name)
{
    for (const auto &button : lib.buttons())
        if (button->name() == name)
            return button;
    return nullptr;
}

// Keeps the order of the buttons, so comparing the lists checks the grid's order as well as its
// content.
QStringList names(const std::vector<std::shared_ptr<DVDLibraryButtonResource>> &buttons)
{
    QStringList list;
    for (const auto &button : buttons)
        list << button->name();
    return list;
}

// A dialog with one button of the given type and picture already loaded. Member order matters: the
// editor is built from the button, and the dialog, which uses the editor's controller as host, is
// declared after it so that it is destroyed first.
struct Dialog
{
    explicit Dialog(int64_t type, const QString &picture)
        : lib(library())
        , button(item(type, { 100, 100, 80, 60 }))
        , editor(1, { button })
    {
        // The picture must be set before the button is loaded below, because the grid is filtered
        // and marked by it.
        button->setButtonResource(named(*lib, picture));
        dialog.setHost(&editor.controller);
        dialog.setLibrary(lib);
        dialog.setDisc(editor.dvd());
        // Collects the messages so that tests can count and read them without a message box
        // opening.
        dialog.setAlertPresenter([this](QWidget *, const QString &message) { alerts << message; });
        dialog.updateButtonAttributes(button);
    }
    std::shared_ptr<DVDLibraryResource> lib;
    std::shared_ptr<DVDPageItem> button;
    Editor editor;
    ButtonEditWindowController dialog;
    QStringList alerts;
};

// Writes a 20 x 20 red PNG, or plain text under the same kind of name, which has the extension of
// a picture but cannot be decoded as one.
QString pictureFile(const QString &name, bool readable)
{
    const QString path = TestSupport::freshFolder(QStringLiteral("button-dialog-") + name)
        + QLatin1Char('/') + name;
    if (readable) {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(path, "PNG");
    } else {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("no picture here");
    }
    return path;
}

} // namespace

TEST(ButtonEditWindowController, KindsFromCaseSensitiveSuffixes)
{
    struct Case
    {
        const char *name;
        int kind;
    };
    // The whole suffix with its hyphen must end the name: "pre" alone gives 0, and "x-next-pre"
    // counts as 1 because its last part decides. Kind 0 means that no suffix matched.
    for (const Case &c : { Case { "x-pre", 1 }, Case { "x-play", 2 }, Case { "x-next", 3 },
             Case { "x-Pre", 0 }, Case { "pre", 0 }, Case { "x-next-pre", 1 }, Case { "", 0 } }) {
        DVDLibraryButtonResource button;
        button.setName(QString::fromLatin1(c.name));
        EXPECT_EQ(ButtonEditWindowController::buttonType(button), c.kind) << c.name;
    }
}

TEST(ButtonEditWindowController, TheGridShowsOnlyTheButtonsOfTheItemsKindAndMarksItsOwn)
{
    Dialog d(DVDPageItem::PreviousButton, QStringLiteral("a-pre"));
    const auto own = CustomButtonImageResource::createCustomButtonResourceWithPath(
        pictureFile(QStringLiteral("own.png"), true));
    own->setType(CustomButtonImageResource::Previous);
    const auto other = CustomButtonImageResource::createCustomButtonResourceWithPath(
        pictureFile(QStringLiteral("other.png"), true));
    other->setType(CustomButtonImageResource::Play);
    // The disc now holds one own picture of the button's kind and one of another; the second must
    // stay out of the grid.
    d.editor.dvd()->addCustomButtonImageResource(own);
    d.editor.dvd()->addCustomButtonImageResource(other);
    // The dialog was loaded before the disc got these pictures, so it is loaded again to rebuild
    // the grid.
    d.dialog.updateButtonAttributes(d.button);
    EXPECT_TRUE(d.dialog.isButtonType());
    // Template buttons come first in library order, then the disc's own. e-Pre is missing because
    // of its capital, and the own Play picture because of its type.
    ASSERT_EQ(names(d.dialog.gridButtons()),
        (QStringList { QStringLiteral("a-pre"), QStringLiteral("f-pre"), own->name() }));
    ASSERT_EQ(d.dialog.buttonCells().size(), 3u);
    EXPECT_TRUE(d.dialog.buttonCells()[0]->marked());
    EXPECT_FALSE(d.dialog.buttonCells()[1]->marked());

    // A click on a cell gives the page's button that picture.
    QTest::mouseClick(d.dialog.buttonCells()[1], Qt::LeftButton);
    EXPECT_EQ(d.button->buttonResource(), named(*d.lib, QStringLiteral("f-pre")));
    EXPECT_TRUE(d.dialog.buttonCells()[1]->marked());

    // A picture without a suffix: every template button and the own ones of type 0 only.
    Dialog plain(DVDPageItem::NextButton, QStringLiteral("d-plain"));
    // The item is a NextButton, yet all six template pictures appear: the filter follows the
    // suffix of the current picture, not the item's type. This dialog has a separate disc without
    // own pictures.
    EXPECT_EQ(plain.dialog.gridButtons().size(), 6u);
}

TEST(
    ButtonEditWindowController, AnOwnPictureBecomesAButtonOfTheItemsKindAndAnUnreadableOneIsRefused)
{
    Dialog d(DVDPageItem::NextButton, QStringLiteral("c-next"));
    const size_t before = d.dialog.buttonCells().size();
    const QString path = pictureFile(QStringLiteral("mine.png"), true);
    // Taking a file does three things at once: it adds a resource to the disc, gives it to the
    // button and adds a cell to the grid.
    EXPECT_TRUE(d.dialog.takeButtonLocalImageFile(path));
    const auto custom
        = std::dynamic_pointer_cast<CustomButtonImageResource>(d.button->buttonResource());
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->type(), CustomButtonImageResource::Next);
    EXPECT_EQ(d.editor.dvd()->customButtonImageResourceArray().size(), 1u);
    EXPECT_EQ(d.dialog.buttonCells().size(), before + 1);
    // Taking the same path again is not merged with the first; the disc gets a second resource.
    EXPECT_TRUE(d.dialog.takeButtonLocalImageFile(path));
    EXPECT_EQ(d.editor.dvd()->customButtonImageResourceArray().size(), 2u);

    // Remembered to show that a refused file leaves the button's picture as it was.
    const auto chosen = d.button->buttonResource();
    EXPECT_FALSE(d.dialog.takeButtonLocalImageFile(pictureFile(QStringLiteral("bad.png"), false)));
    // A single alert in total also shows that the two accepted files raised none.
    ASSERT_EQ(d.alerts.size(), 1);
    EXPECT_TRUE(d.alerts.front().contains(QStringLiteral("bad.png")));
    EXPECT_EQ(d.button->buttonResource(), chosen);
    EXPECT_EQ(d.editor.dvd()->customButtonImageResourceArray().size(), 2u);
}

TEST(ButtonEditWindowController, DefaultTextsAndAnExistingTextIsKept)
{
    struct Case
    {
        int64_t type;
        const char *text;
    };
    for (const Case &c : { Case { DVDPageItem::PlayButton, "Play" },
             Case { DVDPageItem::PreviousButton, "Previous" },
             Case { DVDPageItem::NextButton, "Next" } }) {
        // The picture is b-play in all three cases, so the differing words must come from the
        // item's type.
        Dialog d(c.type, QStringLiteral("b-play"));
        const auto text = d.button->textSource();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->textString(), QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(text->textFont().pointSizeF(), 30);
        EXPECT_EQ(text->backgroundType(), EffectTextImage::BackgroundNone);
        d.dialog.updateButtonAttributes(d.button);
        // Compares pointers: loading the button again must keep the same text object, or the
        // user's text would be replaced by the default.
        EXPECT_EQ(d.button->textSource(), text);
    }
}

TEST(ButtonEditWindowController, TextAndBackRestoresTheZoomedPictureFrameAndTextHasNoZoom)
{
    Dialog d(DVDPageItem::PlayButton, QStringLiteral("b-play"));
    d.dialog.setZoomValue(1.5f);
    // The zoom works about the centre (140, 130): 80 x 60 times 1.5 is 120 x 90, so the corner
    // moves to 140 - 60 = 80 and 130 - 45 = 85.
    EXPECT_EQ(d.button->frame(), QRectF(80, 85, 120, 90));
    const QRectF zoomed = d.button->frame();
    d.dialog.textRadio()->click();
    EXPECT_EQ(d.button->buttonUseType(), DVDPageItem::ButtonUseText);
    // Switching to text puts the picture's frame aside in the button, because the text then sets a
    // frame of its own.
    EXPECT_EQ(d.button->titleOldFrame(), zoomed);
    // The text's width; the model refits the height to the text picture's proportions.
    EXPECT_EQ(d.button->frame().width(), d.button->textSource()->size().width());
    EXPECT_EQ(d.dialog.tabView()->currentIndex(), 1);
    EXPECT_TRUE(d.dialog.zoomControlView()->isHidden());
    // The dialog still holds the frame from before the zoom, separately from the zoomed one kept
    // by the button.
    EXPECT_EQ(d.dialog.oldFrame(), QRectF(100, 100, 80, 60));

    // Typing in the button dialog is undoable.
    QTest::keyClicks(d.dialog.textEditView()->textStringField(), QStringLiteral("!"));
    EXPECT_EQ(d.button->textSource()->textString(), QStringLiteral("Play!"));
    d.dialog.undoStack()->undo();
    EXPECT_EQ(d.button->textSource()->textString(), QStringLiteral("Play"));

    d.dialog.pictureRadio()->click();
    EXPECT_EQ(d.button->buttonUseType(), DVDPageItem::ButtonUsePicture);
    // Going back brings the zoomed frame, not the unzoomed 80 x 60.
    EXPECT_EQ(d.button->frame(), zoomed);
    EXPECT_FALSE(d.dialog.zoomControlView()->isHidden());
}

TEST(ButtonEditWindowController, TheShadowControlsLoadFromTheButtonAndWriteItInBothModes)
{
    Dialog d(DVDPageItem::PreviousButton, QStringLiteral("a-pre"));
    QColor grey(40, 40, 40);
    // The shadow has no opacity value of its own in the button: the panel shows the alpha of the
    // shadow colour, here 0.5.
    grey.setAlphaF(0.5f);
    d.button->setHasShadow(true);
    d.button->setShadowAngleValue(30);
    d.button->setShadowBlursizeValue(5);
    d.button->setShadowOffsetValue(4);
    d.button->setShadowColor(grey);
    d.dialog.updateButtonAttributes(d.button);
    TextShadowPanel *shadow = d.dialog.shadowControlView();
    EXPECT_TRUE(shadow->hasShadowCheckBox()->isChecked());
    EXPECT_EQ(shadow->shadowAngleValue(), 30);
    EXPECT_EQ(shadow->angleField()->text(), QStringLiteral("30\u00B0"));
    EXPECT_DOUBLE_EQ(shadow->shadowBlursizeValue(), 5);
    EXPECT_DOUBLE_EQ(shadow->shadowOffset(), 4);
    EXPECT_NEAR(shadow->shadowOpacityValue(), 0.5, 1e-2);

    // One place for both modes, outside the picture and text pages, so it is shown in both.
    QWidget *place = shadow->parentWidget();
    struct Case
    {
        QRadioButton *mode;
        QLineEdit *field;
        const char *typed;
        // Reads the value back from the button rather than the panel, so a field that only changed
        // its display would fail.
        std::function<double()> written;
        double expected;
    };
    // Values outside a range are brought to its nearest end: angle 400 becomes 360, blur -5
    // becomes 0 and offset 25 becomes 10. Opacity 0.25 is in range and arrives unchanged as the
    // colour's alpha.
    const Case cases[] = {
        { d.dialog.pictureRadio(), shadow->angleField(), "400",
            [&] { return double(d.button->shadowAngleValue()); }, 360 },
        { d.dialog.textRadio(), shadow->blurField(), "-5",
            [&] { return double(d.button->shadowBlursizeValue()); }, 0 },
        { d.dialog.textRadio(), shadow->offsetField(), "25",
            [&] { return d.button->shadowOffsetValue(); }, 10 },
        { d.dialog.pictureRadio(), shadow->opacityField(), "0.25",
            [&] { return d.button->shadowColor().alphaF(); }, 0.25 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        c.mode->click();
        EXPECT_EQ(shadow->parentWidget(), place);
        EXPECT_FALSE(d.dialog.tabView()->isAncestorOf(shadow));
        // The window is not shown in this test, so isVisible would be false; isVisibleTo tells
        // whether the panel would appear once the window does.
        EXPECT_TRUE(shadow->isVisibleTo(d.dialog.window()));
        const int undoSteps = d.dialog.undoStack()->count();
        c.field->setText(QString::fromLatin1(c.typed));
        // Setting the text from code does not emit editingFinished, and the button is written when
        // a field is committed, so the signal is emitted by hand.
        emit c.field->editingFinished();
        EXPECT_NEAR(c.written(), c.expected, 1e-2);
        EXPECT_EQ(d.dialog.undoStack()->count(), undoSteps); // not undoable
    }
    QTest::mouseClick(shadow->hasShadowCheckBox(), Qt::LeftButton);
    EXPECT_FALSE(d.button->hasShadow());
}

TEST(ButtonEditWindowController, TheEditButtonOpensItApplicationModalAndClosingMarksEdited)
{
    const auto lib = library();
    const auto button = item(DVDPageItem::NextButton, { 100, 100, 80, 60 });
    button->setButtonResource(named(*lib, QStringLiteral("c-next")));
    Editor editor(1, { button });
    MenuItemDialogs::attach(editor.controller);
    auto *dialog = MenuItemDialogs::buttonEditController(editor.controller);
    ASSERT_NE(dialog, nullptr);
    dialog->setLibrary(lib);
    // Clears the mark left by setting up, so that an edited mark found later comes from the
    // dialog's use.
    editor.clearEdited();
    editor.select({ button });
    bool wasModal = false;
    // Queued before the dialog opens, because onEdit returns only when the dialog is closed. The
    // timer fires inside the dialog's own event loop, where it looks at the window and then closes
    // it.
    QTimer::singleShot(0, [&] {
        TextDialogsFixture::settled([&] { return dialog->window()->isVisible(); });
        wasModal = QApplication::activeModalWidget() == dialog->window();
        TextDialogsFixture::screenshot(dialog->window(), QStringLiteral("button-dialog"));
        // Without this the modal loop would not end and the test would hang.
        dialog->window()->reject();
    });
    editor.controller.itemControlView()->onEdit();
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(editor.edited());
    // The button had no text set here; opening the dialog loaded it and gave it the default word
    // for its type.
    EXPECT_EQ(button->textSource()->textString(), QStringLiteral("Next"));
}

// The button dialog under a person's keys: Return commits a field and keeps the window,
// arrows move the size slider, Ctrl+Z and Ctrl+Shift+Z walk the text's undo.
TEST(ButtonEditWindowController, KeysStayInTheWindowAndUndoWalksTheText)
{
    using namespace TextDialogsFixture;
    Dialog d(DVDPageItem::PlayButton, QStringLiteral("b-play"));
    QDialog *window = d.dialog.window();
    // Focus and key checks need an active window, so the test stops here if it cannot get one.
    ASSERT_TRUE(showActive(window));
    QTest::mouseClick(d.dialog.textRadio(), Qt::LeftButton);
    ASSERT_EQ(d.button->buttonUseType(), DVDPageItem::ButtonUseText);
    const auto text = d.button->textSource();
    TextStylePanel *style = d.dialog.textEditView();
    TextShadowPanel *shadow = d.dialog.shadowControlView();

    QTest::mouseClick(style->textStringField(), Qt::LeftButton);
    // The click may put the caret anywhere in the text; Ctrl+End moves it to the end so that the
    // typed letters are appended.
    QTest::keyClick(style->textStringField(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(style->textStringField(), QStringLiteral(" now"));
    EXPECT_EQ(text->textString(), QStringLiteral("Play now"));

    typeOver(shadow->angleField(), QStringLiteral("90"));
    // Return commits the angle. In a QDialog it could also press a default button, hence the
    // checks that focus stays in the field and the window stays open.
    QTest::keyClick(shadow->angleField(), Qt::Key_Return);
    EXPECT_EQ(d.button->shadowAngleValue(), 90);
    EXPECT_TRUE(shadow->angleField()->hasFocus());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(otherShownWindows(window), QStringList());

    QSlider *size = style->sizeSlider();
    size->setFocus(Qt::TabFocusReason);
    // One arrow step is one point of size, from the default 30 to 31.
    QTest::keyClick(size, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(text->textFont().pointSizeF(), 31);
    QTest::keyClick(size, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    // Undo is pressed with the focus on the slider, and both the text's font and the slider's
    // position must go back.
    undoKey(size);
    EXPECT_DOUBLE_EQ(text->textFont().pointSizeF(), 30);
    EXPECT_EQ(size->value(), 30);
    // The words are on the same stack: the next undo takes back the last letter typed.
    undoKey(size);
    // Each typed letter is an undo step of its own. The angle was committed between the typing and
    // the size change, yet undo passes from the size straight to the letter, since shadow edits
    // are not on the stack.
    EXPECT_EQ(text->textString(), QStringLiteral("Play no"));
    EXPECT_EQ(style->textStringField()->toPlainText(), QStringLiteral("Play no"));
    // Two steps were undone, so two are redone in their first order: the letter w, then the size
    // 31.
    redoKey(size);
    redoKey(size);
    EXPECT_EQ(text->textString(), QStringLiteral("Play now"));
    EXPECT_DOUBLE_EQ(text->textFont().pointSizeF(), 31);
    // The button's frame keeps to the text's width after undo and redo too.
    EXPECT_EQ(d.button->frame().width(), text->size().width());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(otherShownWindows(window), QStringList());
    window->hide();
}

// The picture grid's cells are the button cells: each stands for its resource, draws it in
// its bounds inset by 10, and a click picks it only while a button item is edited.
TEST(ButtonEditWindowController, TheGridCellsAreButtonViewsOfTheirResources)
{
    Dialog d(DVDPageItem::PreviousButton, QStringLiteral("a-pre"));
    const auto cells = d.dialog.buttonCells();
    ASSERT_EQ(cells.size(), d.dialog.gridButtons().size());
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto *cell = dynamic_cast<SingleButtonView *>(cells[i]);
        ASSERT_NE(cell, nullptr);
        // Cells and grid buttons run in the same order, so an index into one is valid for the
        // other.
        EXPECT_EQ(cell->btnSource(), d.dialog.gridButtons()[i]);
        EXPECT_EQ(cell->controller(), &d.dialog);
        EXPECT_EQ(cell->imageRect(), QRectF(10, 10, 70, 70));
        EXPECT_EQ(cell->currentMedia(), d.button);
    }
    // A right click must leave the picture alone; the left click on the same cell then shows that
    // the cell does react.
    QTest::mouseClick(cells[1], Qt::RightButton);
    EXPECT_EQ(d.button->buttonResource(), named(*d.lib, QStringLiteral("a-pre")));
    QTest::mouseClick(cells[1], Qt::LeftButton);
    EXPECT_EQ(d.button->buttonResource(), named(*d.lib, QStringLiteral("f-pre")));
}

// A picture of other proportions refits the button; the item bar stays beside it.
TEST(ButtonEditWindowController, TheItemBarFollowsTheButtonsPicture)
{
    Dialog d(DVDPageItem::PlayButton, QStringLiteral("b-play"));
    // Selecting the button gives the item bar its place beside it, which the following picture
    // changes must keep up to date.
    d.editor.select({ d.button });
    ItemControlView *bar = d.editor.controller.itemControlView();
    // Works out the expected place afresh from the button's current frame at each call, so it can
    // be used after every change of picture.
    const auto barBeside = [&] {
        return MenuEditViewControllerImp::itemControlFrame(
            d.button->frame(), bar->gotoSubMenuEnable(), d.editor.controller.menuCanvasRect());
    };
    const QString wide = TestSupport::freshFolder(QStringLiteral("button-dialog-wide"))
        + QStringLiteral("/wide.png");
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(wide, "PNG"));
    ASSERT_TRUE(d.dialog.takeButtonLocalImageFile(wide));
    // The width of 80 is kept and the height follows the picture: 40 x 20 gives 80 * 20 / 40 = 40.
    EXPECT_EQ(d.button->frame().size(), QSizeF(80, 40));
    EXPECT_EQ(bar->designFrame(), barBeside());
    ASSERT_TRUE(d.dialog.takeButtonLocalImageFile(pictureFile(QStringLiteral("square.png"), true)));
    // A square picture gives 80 x 80, again from the unchanged width.
    EXPECT_EQ(d.button->frame().size(), QSizeF(80, 80));
    EXPECT_EQ(bar->designFrame(), barBeside());
    // A click on the wide picture's cell.
    ASSERT_EQ(d.dialog.buttonCells().size(), 3u);
    // The cells are b-play, the wide picture and the square one, so index 1 is the wide one and
    // the height returns to 40.
    QTest::mouseClick(d.dialog.buttonCells()[1], Qt::LeftButton);
    EXPECT_EQ(d.button->frame().size(), QSizeF(80, 40));
    EXPECT_EQ(bar->designFrame(), barBeside());
}

// Tab from the window's first control reaches the picture grid; Right moves on from the
// button's picture and Return gives the button that neighbour, the focus staying there.
TEST(ButtonEditWindowController, TabReachesThePictureGridWhoseKeysChooseAPicture)
{
    Dialog d(DVDPageItem::PreviousButton, QStringLiteral("a-pre"));
    // Moves the focus by Tab until it reaches the grid; a null result means that the keyboard
    // cannot get there.
    ResourceGridView *grid = TextDialogsFixture::tabbedTo<ResourceGridView>(d.dialog.window());
    ASSERT_TRUE(grid);
    // The starting point is the button's own picture a-pre, and the next cell of its kind is
    // f-pre.
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(d.button->buttonResource(), named(*d.lib, QStringLiteral("f-pre")));
    // The cells are fetched again after the choice, and the tile selection must have moved to the
    // new picture's cell.
    EXPECT_TRUE(d.dialog.buttonCells()[1]->isTileSelected());
    EXPECT_EQ(QApplication::focusWidget(), grid) << "the focus stays in the grid";
}
