/*
 * Runs the title dialog and the static text dialog of the menu editor on real items and checks
 * what they do to an item's type, frame, text and shadow. The helper below puts the edited title
 * first on a page, connects the dialog to the editor and loads the title, the order the dialog
 * needs before its controls mean anything. One text style panel and one shadow panel serve both
 * windows and move to the one being loaded. Some tests call the dialog's methods directly; others
 * show and activate a window first, because focus, keys and modality work in a live window alone.
 */
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <Controller/MenuItemDialogs.h>
#include <View/MenuDialogs/ResourceCellView.h>
#include <View/MenuDialogs/ResourceGridView.h>
#include <View/MenuDialogs/TextShadowPanel.h>
#include <View/MenuDialogs/TextStylePanel.h>
#include <View/MenuDialogs/TitleTextEditWindowController.h>
#include <View/MenuEditView/ItemControlView.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include <menus/DVDLibraryFrameResource.h>
#include <menus/DVDLibraryResource.h>

#include "TextDialogsFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

using MenuEditorFixtures::Editor;
using MenuEditorFixtures::item;
using TextDialogsFixture::textItem;

namespace {

// The order of the members matters. The title comes first because the editor's item list is built
// from it, and the dialog comes last so that it is destroyed before the editor whose controller it
// uses.
struct Dialog
{
    explicit Dialog(std::shared_ptr<DVDPageItem> edited, MenuEditorFixtures::ItemList more = {})
        : title(std::move(edited))
        , editor(1, [&] {
            // The edited title is placed before the other items, which act as its neighbours on
            // the page.
            MenuEditorFixtures::ItemList all { title };
            all.insert(all.end(), more.begin(), more.end());
            return all;
        }())
    {
        // The host is set before the title is loaded, so the dialog can reach the page and the
        // neighbours while it works out the title's limits.
        dialog.setHost(&editor.controller);
        dialog.updateWndSettingWhenEditTitleMedia(title);
    }
    std::shared_ptr<DVDPageItem> title;
    Editor editor;
    TitleTextEditWindowController dialog;
};

// A picture title already in framed use, so a dialog loaded with it opens on the framed tab.
std::shared_ptr<DVDPageItem> framedTitle(const QRectF &frame)
{
    auto made = item(DVDPageItem::Title, frame, true);
    made->setTitleUseType(DVDPageItem::TitleUseFramedPicture);
    return made;
}

} // namespace

TEST(TitleTextEditWindowController, LoadingAFramedTitleShowsTheFramedTabAndItsZoomRange)
{
    // The neighbour starts at x 400 and the title ends at 300, which leaves the gap of 100 that
    // limits the zoom.
    Dialog d(
        framedTitle({ 100, 100, 200, 150 }), { item(DVDPageItem::Title, { 400, 100, 200, 150 }) });
    EXPECT_EQ(d.dialog.window()->windowTitle(), QStringLiteral("Frame Edit"));
    EXPECT_EQ(d.dialog.titleTypeTabView()->currentIndex(), 1);
    EXPECT_TRUE(d.dialog.useImageTitle());
    EXPECT_TRUE(d.dialog.useFrame());
    EXPECT_EQ(d.dialog.radioSelectIndex(), 0);
    // The number fits a smallest width of 30: 30 / 200 is 0.15.
    EXPECT_FLOAT_EQ(d.dialog.minZoom(), 0.15f);
    // The neighbour 100 to the right: (100 + 100) / 100.
    EXPECT_FLOAT_EQ(d.dialog.maxZoom(), 2.0f);
    EXPECT_FLOAT_EQ(d.dialog.zoomValue(), 1.0f);
    EXPECT_EQ(d.dialog.oldFrame(), QRectF(100, 100, 200, 150));
    // The zoom works around the centre (200, 175): 200 x 150 times 1.5 is 300 x 225, so the left
    // edge is 200 - 150 = 50 and the top is 175 - 112.5 = 62.5.
    d.dialog.setZoomValue(1.5f);
    EXPECT_EQ(d.title->frame(), QRectF(50, 62.5, 300, 225));
    // The slider's range holds the limits.
    d.dialog.setZoomValue(5.0f);
    // 5.0 is held at the upper limit of 2.0, and 200 times 2 is 400.
    EXPECT_EQ(d.title->frame().width(), 400);
    // For an item 20 wide the lower limit lies above 1, as 30 / 20 is 1.5.
    EXPECT_FLOAT_EQ(
        d.dialog.getMinZoomWithMedia(*item(DVDPageItem::Title, { 0, 0, 20, 20 })), 1.5f);
}

// Turning the frame on shrinks the title to a 4:3 box inside its old frame. 200 x 100 keeps its
// height and becomes 100 * 4 / 3 = 133.333 wide; 100 x 200 keeps its width and becomes 100 * 3 / 4
// = 75 high.
TEST(TitleTextEditWindowController, FramingTable)
{
    struct Case
    {
        QRectF before;
        QSizeF after;
    };
    for (const Case &c : { Case { { 100, 100, 200, 100 }, { 133.333, 100 } },
             Case { { 100, 100, 100, 200 }, { 100, 75 } } }) {
        // The title starts rounded and without a frame, so the first click on the box turns the
        // frame on.
        auto rounded = item(DVDPageItem::Title, c.before, false);
        rounded->setTitleUseType(DVDPageItem::TitleUseRoundedPicture);
        Dialog d(rounded);
        EXPECT_EQ(d.dialog.titleTypeTabView()->currentIndex(), 0);
        QTest::mouseClick(d.dialog.useFrameCheckBox(), Qt::LeftButton);
        EXPECT_TRUE(d.title->useFrame());
        EXPECT_EQ(d.title->titleUseType(), DVDPageItem::TitleUseFramedPicture);
        EXPECT_NEAR(d.title->frame().width(), c.after.width(), 1e-3);
        EXPECT_NEAR(d.title->frame().height(), c.after.height(), 1e-3);
        // The box shrinks around its centre, so the title does not wander on the page.
        EXPECT_EQ(d.title->frame().center(), c.before.center());
        EXPECT_EQ(d.dialog.titleTypeTabView()->currentIndex(), 1);
        // Off again keeps the size.
        const QRectF framed = d.title->frame();
        // The second click brings back the rounded type but not the frame from before the first
        // one.
        QTest::mouseClick(d.dialog.useFrameCheckBox(), Qt::LeftButton);
        EXPECT_EQ(d.title->titleUseType(), DVDPageItem::TitleUseRoundedPicture);
        EXPECT_EQ(d.title->frame(), framed);
    }
}

// The way back takes the size from the saved picture frame but the place from the text, so a title
// moved while it was a text would stay where it was put.
TEST(TitleTextEditWindowController, PictureToTextAndBackRestoresTheWidthAndStartsAgainFromNewTitle)
{
    Dialog d(framedTitle({ 100, 100, 200, 150 }));
    // click() runs the radio button's handlers before it returns, so the results can be read on
    // the next line.
    d.dialog.textRadio()->click();
    EXPECT_EQ(d.title->type(), DVDPageItem::TextTitle);
    EXPECT_EQ(d.title->titleUseType(), DVDPageItem::TitleUseText);
    EXPECT_TRUE(d.title->useStaticImage());
    EXPECT_FALSE(d.title->useFrame());
    ASSERT_NE(d.title->textSource(), nullptr);
    EXPECT_EQ(d.title->textSource()->textString(), QStringLiteral("New Title"));
    EXPECT_EQ(d.title->textSource()->backgroundType(), EffectTextImage::BackgroundColor);
    // The picture's frame is saved on the item itself; the width and height restored further down
    // come from it.
    EXPECT_EQ(d.title->titleOldFrame(), QRectF(100, 100, 200, 150));
    // As a text the item is as large as its text and no longer as large as the picture.
    EXPECT_EQ(d.title->frame().size(), d.title->textSource()->size());
    EXPECT_EQ(d.dialog.titleTypeTabView()->currentIndex(), 2);
    EXPECT_EQ(d.dialog.textEditView()->textView(), d.title->textSource());
    // Taken before the switch back, as the picture must be centred on this point.
    const QPointF textCentre = d.title->frame().center();

    // A changed string shows below that the text is dropped: the picture title has no text source,
    // and the next switch makes a new one with the starting words.
    d.title->textSource()->setTextString(QStringLiteral("Changed"));
    d.dialog.pictureRadio()->click();
    EXPECT_EQ(d.title->type(), DVDPageItem::Title);
    EXPECT_EQ(d.title->textSource(), nullptr);
    EXPECT_EQ(d.title->frame().size(), QSizeF(200, 150));
    EXPECT_EQ(d.title->frame().center(), textCentre);
    EXPECT_EQ(d.title->titleUseType(), DVDPageItem::TitleUseFramedPicture);
    d.dialog.textRadio()->click();
    EXPECT_EQ(d.title->textSource()->textString(), QStringLiteral("New Title"));
}

TEST(TitleTextEditWindowController, ATextTitleEditsItsStyleThroughThePanelAtOnce)
{
    const auto title
        = textItem(DVDPageItem::TextTitle, QStringLiteral("Hello"), { 100, 100, 200, 60 });
    // The item's type and its use type are separate values, and the fixture's text item sets the
    // first alone, so the second is set here before loading.
    title->setTitleUseType(DVDPageItem::TitleUseText);
    Dialog d(title);
    EXPECT_EQ(d.dialog.titleTypeTabView()->currentIndex(), 2);
    // The window has not been shown yet, so isVisible would be false for all its controls;
    // isHidden and isVisibleTo tell what would be seen once it is.
    EXPECT_TRUE(d.dialog.useFrameCheckBox()->isHidden());
    EXPECT_TRUE(
        d.dialog.textEditView()->applyToAllTextTitlesButton()->isVisibleTo(d.dialog.window()));
    // The panel's setter stands in for a picked colour; the change lands on the dialog's own undo
    // stack.
    d.dialog.textEditView()->textViewTextColor(title->textSource(), Qt::red);
    EXPECT_EQ(title->textSource()->textColor(), QColor(Qt::red));
    d.dialog.undoStack()->undo();
    // White is the letter colour the text had before the change.
    EXPECT_EQ(title->textSource()->textColor(), QColor(Qt::white));
    d.dialog.window()->resize(560, 900);
    d.dialog.window()->show();
    // The picture is taken once the window is visible.
    ASSERT_TRUE(TextDialogsFixture::settled([&] { return d.dialog.window()->isVisible(); }));
    TextDialogsFixture::screenshot(d.dialog.window(), QStringLiteral("title-text-dialog"));
    d.dialog.window()->reject();
}

// Escape stands for any way of closing here. The document is marked even though nothing was
// changed in the window.
TEST(TitleTextEditWindowController, ClosingEitherWindowMarksTheDocumentEditedHoweverItCloses)
{
    const auto text = textItem(DVDPageItem::StaticText, QStringLiteral("S"), { 10, 10, 50, 20 });
    Dialog d(framedTitle({ 100, 100, 200, 150 }), { text });
    for (QDialog *window : { d.dialog.window(), d.dialog.staticTextEditWindow() }) {
        // The mark is cleared for each window, so the second cannot pass on the mark left by the
        // first.
        d.editor.clearEdited();
        window->show();
        ASSERT_TRUE(TextDialogsFixture::settled([&] { return window->isVisible(); }));
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(TextDialogsFixture::settled([&] { return !window->isVisible(); }));
        EXPECT_TRUE(d.editor.edited());
    }
    // Loading a static text moves both panels into the other window, so window() of each now gives
    // the static text dialog.
    d.dialog.loadStaticTextEditWindow(text);
    EXPECT_EQ(d.dialog.textEditView()->window(), d.dialog.staticTextEditWindow());
    EXPECT_EQ(d.dialog.shadowControlView()->window(), d.dialog.staticTextEditWindow());
    EXPECT_TRUE(d.dialog.textEditView()->applyToAllStaticTextsButton()->isVisibleTo(
        d.dialog.staticTextEditWindow()));
}

TEST(TitleTextEditWindowController, RoundingAndStillTimeAreClamped)
{
    // A rounded title without a frame is the kind whose corners this field changes.
    auto rounded = item(DVDPageItem::Title, { 100, 100, 200, 150 }, false);
    rounded->setTitleUseType(DVDPageItem::TitleUseRoundedPicture);
    Dialog d(rounded);
    d.dialog.roundField()->setText(QStringLiteral("1.7"));
    // setText does not commit the field, so the handler is called directly. 1.7 is held at 1 and
    // -3 at 0.
    d.dialog.roundChangeUseField();
    EXPECT_DOUBLE_EQ(d.title->titleRoundValue(), 1.0);
    d.dialog.roundField()->setText(QStringLiteral("-3"));
    d.dialog.roundChangeUseField();
    EXPECT_DOUBLE_EQ(d.title->titleRoundValue(), 0.0);
    // Without a clip there is no still to take: the time is held at 0 and the item's still
    // is left alone.
    EXPECT_FALSE(d.dialog.canEditVideoImage());
    // A negative time shows that the lower limit holds even when no picture can be taken.
    d.dialog.setVideoImageFromTime(-5);
    EXPECT_EQ(d.dialog.videoImageFromTime(), 0);
    d.dialog.setUseImageType(DVDPageItem::ImageFromLocalImage);
    EXPECT_EQ(d.title->titleUseImageFrom(), DVDPageItem::ImageFromLocalImage);
}

TEST(TitleTextEditWindowController, AClickOnTheWindowsBackgroundEndsEditingInAField)
{
    auto rounded = item(DVDPageItem::Title, { 100, 100, 200, 150 }, false);
    rounded->setTitleUseType(DVDPageItem::TitleUseRoundedPicture);
    // The loaded 0.1 differs from the 0.4 typed later, so the check in between can tell that
    // typing alone writes nothing.
    rounded->setTitleRoundValue(0.1);
    Dialog d(rounded);
    // With ClickFocus the window itself takes the focus when its background is clicked. Without it
    // the field would keep the focus and the typed value would stay uncommitted.
    for (QDialog *window : { d.dialog.window(), d.dialog.staticTextEditWindow() })
        EXPECT_EQ(window->focusPolicy(), Qt::ClickFocus) << window->windowTitle().toStdString();

    QDialog *window = d.dialog.window();
    window->show();
    window->activateWindow();
    // A field gets the key focus in an active window alone, so the test stops if the window does
    // not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QLineEdit *field = d.dialog.roundField();
    field->setFocus();
    ASSERT_TRUE(TextDialogsFixture::settled([&] { return field->hasFocus(); }));
    // Selecting all makes the typed 0.4 replace the loaded value and not join it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("0.4"));
    EXPECT_DOUBLE_EQ(d.title->titleRoundValue(), 0.1); // typed, not yet applied
    // A point of the window's own background, under no control.
    QPoint background(-1, -1);
    // Tries every second pixel in both directions and stops at the first one that no child covers;
    // -1 remains if there is none, which the assertion below catches.
    for (int y = 0; y < window->height() && background.x() < 0; y += 2)
        for (int x = 0; x < window->width() && background.x() < 0; x += 2)
            if (!window->childAt(x, y))
                background = QPoint(x, y);
    ASSERT_GE(background.x(), 0);
    QTest::mouseClick(window, Qt::LeftButton, {}, background);
    EXPECT_FALSE(field->hasFocus());
    // The line edit sends editingFinished as it loses the focus, and that applies the 0.4.
    EXPECT_DOUBLE_EQ(d.title->titleRoundValue(), 0.4);
    window->hide();
}

TEST(TitleTextEditWindowController, AddTextAppendsAShadowedStaticTextAtTheCanvasCentre)
{
    Editor editor(1, { item(DVDPageItem::Title, { 100, 100, 200, 150 }) });
    // Called on the class without a dialog: it needs just the page and the canvas rectangle, and
    // it returns the item it has added.
    const auto added
        = TitleTextEditWindowController::addTextMediaAction(*editor.page, { 0, 0, 854, 480 });
    ASSERT_EQ(editor.page->itemArray().size(), 2u);
    EXPECT_EQ(editor.page->itemArray().back(), added);
    EXPECT_EQ(added->type(), DVDPageItem::StaticText);
    EXPECT_EQ(added->textSource()->textString(), QStringLiteral("Text Here"));
    EXPECT_TRUE(added->hasShadow());
    EXPECT_EQ(added->shadowAngleValue(), 45);
    EXPECT_EQ(added->shadowBlursizeValue(), 4);
    EXPECT_DOUBLE_EQ(added->shadowOffsetValue(), 3.0);
    EXPECT_EQ(added->shadowColor(), QColor(Qt::black));
    // The centre of the 854 x 480 canvas is (427, 240).
    EXPECT_EQ(added->frame().center(), QPointF(427, 240));
    EXPECT_EQ(added->frame().size(), added->textSource()->size());
    // The old frame starts out equal to the frame, so the item has a valid saved frame from the
    // beginning.
    EXPECT_EQ(added->titleOldFrame(), added->frame());
}

TEST(MenuItemDialogs, TheEditorsButtonsOpenTheDialogsApplicationModal)
{
    const auto title = framedTitle({ 100, 100, 200, 150 });
    Editor editor(1, { title });
    // Attaching connects the editor's buttons with the dialogs; the lookup on the next line then
    // finds the dialog that belongs to this controller.
    MenuItemDialogs::attach(editor.controller);
    auto *dialog = MenuItemDialogs::titleTextEditController(editor.controller);
    ASSERT_NE(dialog, nullptr);

    QTest::mouseClick(editor.controller.addTextButton(), Qt::LeftButton);
    EXPECT_EQ(editor.page->itemArray().size(), 2u);
    EXPECT_TRUE(editor.edited());

    // Adding the text has marked the document, so the mark is cleared to show that the edit dialog
    // sets it by itself.
    editor.clearEdited();
    editor.select({ title });
    bool wasModal = false;
    // Queued before the dialog opens, because onEdit does not return until it is closed. The
    // function runs inside the dialog's own event loop, waits for the window, notes its modality,
    // zooms and closes it.
    QTimer::singleShot(0, [&] {
        TextDialogsFixture::settled([&] { return dialog->window()->isVisible(); });
        wasModal = QApplication::activeModalWidget() == dialog->window()
            && dialog->window()->windowModality() == Qt::ApplicationModal;
        dialog->setZoomValue(1.2f);
        // Without this the modal loop would not end and the test would hang in onEdit.
        dialog->window()->reject();
    });
    editor.controller.itemControlView()->onEdit();
    EXPECT_TRUE(wasModal);
    // The zoom made while the dialog was open survives reject: 200 times 1.2 is 240.
    EXPECT_NEAR(title->frame().width(), 240, 1e-3);
    EXPECT_TRUE(editor.edited());
}

// Return commits a field and leaves the person in it; arrows move a slider; Ctrl+Z and
// Ctrl+Shift+Z walk the style's undo; no other window takes a key.
TEST(TitleTextEditWindowController, KeysStayInTheWindowAndUndoWalksTheStyle)
{
    using namespace TextDialogsFixture;
    const auto title
        = textItem(DVDPageItem::TextTitle, QStringLiteral("Hello"), { 100, 100, 200, 60 });
    title->setTitleUseType(DVDPageItem::TitleUseText);
    Dialog d(title);
    QDialog *window = d.dialog.window();
    ASSERT_TRUE(showActive(window));
    TextShadowPanel *shadow = d.dialog.shadowControlView();
    TextStylePanel *style = d.dialog.textEditView();
    const auto text = title->textSource();

    // One field, the text typed into it, and where the result is read from the item.
    struct Typed
    {
        QLineEdit *field;
        const char *typed;
        std::function<double()> written;
        double expected;
    };
    for (const Typed &c : { Typed { shadow->angleField(), "120",
                                [&] { return double(title->shadowAngleValue()); }, 120 },
             Typed { shadow->blurField(), "7", [&] { return double(title->shadowBlursizeValue()); },
                 7 },
             Typed {
                 shadow->offsetField(), "-4", [&] { return title->shadowOffsetValue(); }, -4 } }) {
        // Names the typed text in any failure below, as the rows share the same checks.
        SCOPED_TRACE(c.typed);
        typeOver(c.field, QString::fromLatin1(c.typed));
        QTest::keyClick(c.field, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(c.written(), c.expected);
        // Return must neither move the focus on nor press a default button that would close the
        // window.
        EXPECT_TRUE(c.field->hasFocus());
        EXPECT_TRUE(window->isVisible());
        // Compared with an empty list, so a failure prints the titles of the windows that have
        // appeared.
        EXPECT_EQ(otherShownWindows(window), QStringList());
    }
    EXPECT_EQ(shadow->angleField()->text(), QStringLiteral("120\u00B0"));
    // One step to the left takes the angle from 120 to 119, and the field must follow the slider.
    QTest::keyClick(shadow->angleSlider(), Qt::Key_Left);
    EXPECT_EQ(title->shadowAngleValue(), 119);
    EXPECT_EQ(shadow->angleField()->text(), QStringLiteral("119\u00B0"));

    // The words: Return is a line break of the title.
    QTest::mouseClick(style->textStringField(), Qt::LeftButton);
    // Ctrl+End goes to the end of the whole text, so the typed characters come after "Hello".
    QTest::keyClick(style->textStringField(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(style->textStringField(), QStringLiteral("!"));
    QTest::keyClick(style->textStringField(), Qt::Key_Return);
    QTest::keyClicks(style->textStringField(), QStringLiteral("two"));
    EXPECT_EQ(text->textString(), QStringLiteral("Hello!\ntwo"));
    EXPECT_TRUE(window->isVisible());

    // The size slider's arrows change the font; the undo keys walk it back and forth.
    QSlider *size = style->sizeSlider();
    size->setFocus(Qt::TabFocusReason);
    // The size is remembered and not assumed, as the later values are all counted from it.
    const double before = text->textFont().pointSizeF();
    QTest::keyClick(size, Qt::Key_Right);
    QTest::keyClick(size, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(text->textFont().pointSizeF(), before + 2);
    QTest::keyClick(size, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(otherShownWindows(window), QStringList());
    // The two steps of the slider are two undo steps: the first undo gives one above the start,
    // the second the start itself.
    undoKey(size);
    EXPECT_DOUBLE_EQ(text->textFont().pointSizeF(), before + 1);
    undoKey(size);
    EXPECT_DOUBLE_EQ(text->textFont().pointSizeF(), before);
    // The slider has to follow undo as well, or the next arrow key would start from a stale size.
    EXPECT_EQ(size->value(), int(before));
    redoKey(size);
    EXPECT_DOUBLE_EQ(text->textFont().pointSizeF(), before + 1);
    EXPECT_EQ(size->value(), int(before) + 1);
    // The frame is fitted to the text again after redo, not just after a direct change.
    EXPECT_EQ(title->frame().size(), text->size());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(otherShownWindows(window), QStringList());
    window->hide();
}

// The static-text window: Return in a field and on a check box keeps it open; its undo is
// the title window's.
TEST(TitleTextEditWindowController, TheStaticTextWindowKeepsReturnAndUndoesTheOutline)
{
    using namespace TextDialogsFixture;
    const auto text
        = textItem(DVDPageItem::StaticText, QStringLiteral("Words"), { 10, 10, 50, 20 });
    Dialog d(framedTitle({ 100, 100, 200, 150 }), { text });
    // Moves the panels to the static text window; they are used below only after this call.
    d.dialog.loadStaticTextEditWindow(text);
    QDialog *window = d.dialog.staticTextEditWindow();
    ASSERT_TRUE(showActive(window));
    TextShadowPanel *shadow = d.dialog.shadowControlView();
    TextStylePanel *style = d.dialog.textEditView();

    // The opacity is kept as the alpha of the shadow colour, so that is where the typed value is
    // looked for.
    typeOver(shadow->opacityField(), QStringLiteral("0.5"));
    QTest::keyClick(shadow->opacityField(), Qt::Key_Return);
    EXPECT_NEAR(text->shadowColor().alphaF(), 0.5, 1e-2);
    EXPECT_TRUE(window->isVisible());

    QCheckBox *outline = style->outlineCheckBox();
    outline->setFocus(Qt::TabFocusReason);
    // Space toggles a focused check box. Return, pressed below, must leave both the box and the
    // window as they are.
    QTest::keyClick(outline, Qt::Key_Space);
    EXPECT_TRUE(text->textSource()->hasOutline());
    QTest::keyClick(outline, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(otherShownWindows(window), QStringList());
    // The undo key is pressed with the check box focused and takes back the outline. The box and
    // its slider must follow, as they would otherwise show an outline that is gone.
    undoKey(outline);
    EXPECT_FALSE(text->textSource()->hasOutline());
    EXPECT_FALSE(outline->isChecked());
    EXPECT_FALSE(style->outlineSlider()->isEnabled());
    redoKey(outline);
    EXPECT_TRUE(text->textSource()->hasOutline());
    EXPECT_TRUE(outline->isChecked());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(otherShownWindows(window), QStringList());
    window->hide();
}

// The first "Frame Edit" of a picture title lays the window out as every later one: the
// text style panel waits on the text tab, out of sight.
TEST(TitleTextEditWindowController, TheFirstShowOfAPictureTitleHidesTheTextPanel)
{
    Dialog d(framedTitle({ 100, 100, 200, 150 }));
    QDialog *window = d.dialog.window();
    window->show();
    ASSERT_TRUE(TextDialogsFixture::settled([&] { return window->isVisible(); }));
    // Asked relative to the window: the panel is a child of the tab view but sits on a page that
    // is not in front.
    EXPECT_FALSE(d.dialog.textEditView()->isVisibleTo(window));
    EXPECT_TRUE(d.dialog.titleTypeTabView()->isAncestorOf(d.dialog.textEditView()));
    EXPECT_TRUE(d.dialog.textRadio()->isVisible());
    window->hide();
}

// Tab from the window's first control reaches the frame grid, leaves it and Shift+Tab comes
// back; Right moves on from the title's frame and Return frames the title with that
// neighbour, the focus staying in the grid.
TEST(TitleTextEditWindowController, TabReachesTheFrameGridWhoseKeysChooseAFrame)
{
    const QString folder = TestSupport::freshFolder(QStringLiteral("title-dialog-frames"));
    QDir().mkpath(folder + QStringLiteral("/frames"));
    // Three small pictures become the library's frames; the names sort in a fixed order, and the
    // assertion below makes sure that all three were loaded.
    for (const char *name : { "a", "b", "c" }) {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::yellow);
        image.save(folder + QStringLiteral("/frames/") + QLatin1String(name) + "-frame.png");
    }
    auto lib = std::make_shared<DVDLibraryResource>();
    lib->loadMenuResourceTemplate(folder);
    ASSERT_EQ(lib->frames().size(), 3);
    // The grid is built before the title it marks is loaded, as at the program's start.
    const auto title = framedTitle({ 100, 100, 200, 150 });
    Dialog d(title);
    d.dialog.setLibrary(lib);
    // The title gets its frame after the grid exists, so it is loaded a second time to make the
    // grid mark the first cell.
    title->setFrameResource(lib->frames().front());
    d.dialog.updateWndSettingWhenEditTitleMedia(title);
    // Reaches the grid by pressing Tab, so a grid outside the tab order fails here with the names
    // of the controls passed.
    ResourceGridView *grid = TextDialogsFixture::tabbedTo<ResourceGridView>(d.dialog.window());
    ASSERT_TRUE(grid);

    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), grid) << "Tab leaves the grid";
    // Shift+Tab is sent to whichever control has the focus now, and it must lead straight back to
    // the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    // The current cell is the title's own frame, index 0, so one step to the right and Return
    // choose index 1.
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(title->frameResource(), lib->frames()[1]);
    EXPECT_EQ(QApplication::focusWidget(), grid) << "the focus stays in the grid";
    // The cells are fetched after the choice, and the selection must have left the old cell and
    // moved to the new one.
    const auto cells = d.dialog.frameCells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_FALSE(cells[0]->isTileSelected());
    EXPECT_TRUE(cells[1]->isTileSelected());
}
