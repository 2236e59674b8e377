/*
 * Checks that a dialog opened from the item bar lands 50 units right of the selected item, held
 * back at the screen's right edge, and that the bar follows the item when a dialog changes it. The
 * first test exercises the static position formula alone; the later ones build an Editor, select
 * an item through it and read the bar from its controller. A test that opens a dialog through
 * onEdit queues a zero timer first, because the timer's callback works the dialog and closes it
 * while that call is still running. Items are shared pointers, so a test sees the changes a dialog
 * makes.
 */
#include <AppExtention/Convert/DVDPageItem.h>
#include <Controller/MenuItemDialogs.h>
#include <View/MenuDialogs/ButtonEditWindowController.h>
#include <View/MenuDialogs/TextStylePanel.h>
#include <View/MenuDialogs/TitleTextEditWindowController.h>
#include <View/MenuEditView/ItemControlView.h>
#include <View/MenuEditView/MenuEditCanvasView.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include "TestSupport.h"
#include "support/MenuEditorFixtures.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using MenuEditorFixtures::Editor;
using MenuEditorFixtures::item;

namespace {

// Links the item and its text both ways: the item holds the text as its source, and the text is
// given the item as its media. Later expectations build on the starting word Hello.
std::shared_ptr<DVDPageItem> staticText(const QRectF &frame)
{
    auto made = item(DVDPageItem::StaticText, frame);
    auto text = std::make_shared<EffectTextImage>();
    text->setTextString(QStringLiteral("Hello"));
    text->setMedia(made);
    made->setTextSource(text);
    return made;
}

// Runs the bar's edit button and answers where the dialog stood once it was shown.
QPoint openedAt(Editor &editor, QDialog *dialog)
{
    QPoint at(-1, -1);
    // Queued before onEdit, because it has to fire from the event loop that runs while the dialog
    // is open. It captures locals by reference, so it must run before this function returns;
    // reject is what lets onEdit come back.
    QTimer::singleShot(0, [&] {
        TestSupport::eventually(
            [&] { return dialog->isVisible(); }, TestSupport::Between::ProcessEvents);
        // Read while the dialog still shows; after reject this would be the position of a hidden
        // window.
        at = dialog->pos();
        dialog->reject();
    });
    editor.controller.itemControlView()->onEdit();
    return at;
}

// Takes the whole screen, including any strip a panel or taskbar occupies, so the expected right
// limit is the bare screen width less the dialog's width.
int screenWidth()
{
    return QGuiApplication::primaryScreen()->geometry().width();
}

} // namespace

TEST(ItemControlView, DialogOriginIs50RightOfTheItemUntilTheScreensEdge)
{
    struct Case
    {
        const char *what;
        QRectF item;
        float screen;
        float dialog;
        float x;
    };
    // The expected x is the smaller of the item's right edge plus 50 and the screen width less the
    // dialog's. For "fits" that is 100 + 200 + 50 = 350, below 1920 - 400 = 1520. "Ends at the
    // edge" gives 1270 + 200 + 50 = 1520, where both limits meet, and "past the edge" would reach
    // 1850 and is held at 1520. A dialog wider than the screen gets 300 - 400 = -100: the result
    // is not raised to zero, so the dialog's right side stays on the screen.
    const Case cases[] = {
        { "fits", { 100, 300, 200, 80 }, 1920, 400, 350 },
        { "ends at the edge", { 1270, 300, 200, 80 }, 1920, 400, 1520 },
        { "past the edge", { 1600, 300, 200, 80 }, 1920, 400, 1520 },
        { "wider than the screen", { 10, 0, 20, 20 }, 300, 400, -100 },
        { "single precision", { 0.1, 0, 0.2, 1 }, 1920, 400, 50.3f },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Compares within a few float steps, since 0.1 + 0.2 + 50 has no exact binary form.
        EXPECT_FLOAT_EQ(ItemControlView::dialogOriginX(c.item, c.screen, c.dialog), c.x);
    }
}

TEST(ItemControlView, TheItemOnScreenFollowsTheCanvasMapping)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    Editor editor(1, { title });
    ItemControlView *bar = editor.controller.itemControlView();
    // With nothing selected yet the bar answers an empty rectangle.
    EXPECT_TRUE(bar->currentItemOnScreen().isEmpty());
    editor.select({ title });
    const MenuEditCanvasView *canvas = editor.controller.canvasView();
    const QRectF onScreen = bar->currentItemOnScreen();
    // One design unit per pixel; y grows downward on the screen.
    EXPECT_NEAR(onScreen.width(), 200, 1e-6);
    EXPECT_NEAR(onScreen.height(), 150, 1e-6);
    // Built in two steps: the design transform gives canvas pixels, then the canvas origin's
    // global position shifts them onto the screen.
    const QRectF expected = canvas->designTransform()
                                .mapRect(title->frame())
                                .translated(canvas->mapToGlobal(QPointF(0, 0)));
    EXPECT_EQ(onScreen, expected);
    // The point with the larger design y must land higher, which means a smaller pixel y.
    EXPECT_GT(canvas->designTransform().map(QPointF(0, 0)).y(),
        canvas->designTransform().map(QPointF(0, 100)).y());
}

// Each case on dialogs not shown before: the offscreen platform reports a shown and hidden
// window's position off by its frame margins.
TEST(ItemControlView, EachDialogIsPlacedBesideTheItem)
{
    struct Case
    {
        const char *what;
        std::shared_ptr<DVDPageItem> selected;
        // A function rather than a dialog pointer, because each case builds its own editor and the
        // controllers exist only once that is done.
        QDialog *(*dialog)(TitleTextEditWindowController &, ButtonEditWindowController &);
    };
    const Case cases[] = {
        { "title", item(DVDPageItem::Title, { 100, 100, 120, 90 }),
            [](TitleTextEditWindowController &t, ButtonEditWindowController &) {
                return t.window();
            } },
        { "title near the right edge", item(DVDPageItem::Title, { 690, 100, 150, 90 }),
            [](TitleTextEditWindowController &t, ButtonEditWindowController &) {
                return t.window();
            } },
        { "static text", staticText({ 40, 300, 100, 40 }),
            [](TitleTextEditWindowController &t, ButtonEditWindowController &) {
                return t.staticTextEditWindow();
            } },
        { "navigation button", item(DVDPageItem::NextButton, { 700, 20, 60, 50 }),
            [](TitleTextEditWindowController &, ButtonEditWindowController &b) {
                return b.window();
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Editor editor(1, { c.selected });
        // Must come before the two controller lookups, whose results are dereferenced unchecked.
        MenuItemDialogs::attach(editor.controller);
        QDialog *dialog = c.dialog(*MenuItemDialogs::titleTextEditController(editor.controller),
            *MenuItemDialogs::buttonEditController(editor.controller));
        editor.select({ c.selected });
        ItemControlView *bar = editor.controller.itemControlView();
        const QRectF onScreen = bar->currentItemOnScreen();
        // The sum is taken in float and then cut to a whole pixel, so 350.7 would give 350. The
        // dialog's width includes its window frame.
        const int expected = int(std::min(
            float(onScreen.right() + 50), float(screenWidth() - dialog->frameGeometry().width())));
        // Never placed before: the main window's top plus 60.
        bar->resetWndFrame(dialog);
        EXPECT_EQ(dialog->pos(), QPoint(expected, bar->window()->frameGeometry().top() + 60));
        // Placed before: its height on the screen stays.
        dialog->move(5, 123);
        // The x of 5 has to be replaced by the computed one while 123 is kept, which shows that x
        // is worked out again on each call and y just the first time.
        bar->resetWndFrame(dialog);
        EXPECT_EQ(dialog->pos(), QPoint(expected, 123));
    }
}

TEST(ItemControlView, TheEditButtonOpensTheDialogBesideTheItem)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 120, 90 });
    Editor editor(1, { title });
    MenuItemDialogs::attach(editor.controller);
    QDialog *dialog = MenuItemDialogs::titleTextEditController(editor.controller)->window();
    editor.select({ title });
    const QRectF onScreen = editor.controller.itemControlView()->currentItemOnScreen();
    const int expected = int(std::min(
        float(onScreen.right() + 50), float(screenWidth() - dialog->frameGeometry().width())));
    // Compares x alone; the height rule is covered by the test above.
    EXPECT_EQ(openedAt(editor, dialog).x(), expected);
}

// After each way a dialog changes the item, and once it is closed, the bar stands where a
// fresh click on the item would put it.
TEST(ItemControlView, TheBarFollowsTheItemThroughEveryDialogPath)
{
    struct Case
    {
        const char *what;
        std::shared_ptr<DVDPageItem> selected;
        // Acts in the shown dialog as a person would; returns the dialog to close.
        std::function<QDialog *(TitleTextEditWindowController &, ButtonEditWindowController &)> act;
        QString words; // the item's words after closing; empty for none
    };
    // Clicks for focus, then moves the cursor to the very end with Ctrl+End, so that the typed
    // words are appended: "Hello" becomes "Hello and many more words".
    const auto typeWords = [](TextStylePanel *style, const QString &typed) {
        QTest::mouseClick(style->textStringField(), Qt::LeftButton);
        QTest::keyClick(style->textStringField(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(style->textStringField(), typed);
    };
    // Made outside the table because it needs two more setters: a static text turned into a title
    // that shows text instead of a picture.
    auto textTitle = staticText({ 300, 200, 60, 20 });
    textTitle->setType(DVDPageItem::TextTitle);
    textTitle->setTitleUseType(DVDPageItem::TitleUseText);
    const Case cases[] = {
        { "static text words", staticText({ 40, 300, 100, 40 }),
            [&](TitleTextEditWindowController &t, ButtonEditWindowController &) {
                typeWords(t.textEditView(), QStringLiteral(" and many more words"));
                return t.staticTextEditWindow();
            },
            QStringLiteral("Hello and many more words") },
        { "static text emptied", staticText({ 40, 300, 100, 40 }),
            [](TitleTextEditWindowController &t, ButtonEditWindowController &) {
                QPlainTextEdit *field = t.textEditView()->textStringField();
                QTest::mouseClick(field, Qt::LeftButton);
                // Select all and Backspace leave the field empty. Once the dialog is closed the
                // item is expected to hold Hello again, yet its frame must still differ from the
                // starting one.
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(field, Qt::Key_Backspace);
                return t.staticTextEditWindow();
            },
            QStringLiteral("Hello") },
        { "text title font size", textTitle,
            [](TitleTextEditWindowController &t, ButtonEditWindowController &) {
                QTest::keyClick(t.textEditView()->sizeSlider(), Qt::Key_PageUp);
                return t.window();
            },
            QStringLiteral("Hello") },
        { "picture title to text", item(DVDPageItem::Title, { 100, 100, 200, 150 }),
            [](TitleTextEditWindowController &t, ButtonEditWindowController &) {
                // No words are typed here, so "New Title" has to come from the switch to text
                // itself.
                QTest::mouseClick(t.textRadio(), Qt::LeftButton);
                return t.window();
            },
            QStringLiteral("New Title") },
        { "button words", item(DVDPageItem::NextButton, { 600, 20, 60, 50 }),
            [&](TitleTextEditWindowController &, ButtonEditWindowController &b) {
                // The switch to text comes first. The typed words go after those already in the
                // field, so the expected result also pins the button's starting word, "Next".
                QTest::mouseClick(b.textRadio(), Qt::LeftButton);
                typeWords(b.textEditView(), QStringLiteral(" page of the menu"));
                return b.window();
            },
            QStringLiteral("Next page of the menu") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Editor editor(1, { c.selected });
        MenuItemDialogs::attach(editor.controller);
        auto *title = MenuItemDialogs::titleTextEditController(editor.controller);
        auto *button = MenuItemDialogs::buttonEditController(editor.controller);
        editor.select({ c.selected });
        ItemControlView *bar = editor.controller.itemControlView();
        // A copy, not a reference, so it keeps the old frame while the dialog changes the item.
        const QRectF before = c.selected->frame();
        bool acted = false;
        QTimer::singleShot(0, [&] {
            QDialog *shown = nullptr;
            TestSupport::eventually(
                [&] {
                    // Looks at all three dialogs instead of the expected one, so that a wrong
                    // dialog is noticed and can be compared below.
                    for (QDialog *w :
                        { title->window(), title->staticTextEditWindow(), button->window() })
                        if (w->isVisible())
                            shown = w;
                    return shown != nullptr;
                },
                TestSupport::Between::ProcessEvents);
            QDialog *window = c.act(*title, *button);
            // True only if the dialog the case worked in is the one that onEdit opened. It also
            // stays false if the timer never ran.
            acted = window == shown;
            // Closes by the button a person would use, found by its accessible name. This click is
            // what ends the dialog and lets onEdit return.
            for (QPushButton *close : window->findChildren<QPushButton *>())
                if (close->accessibleName() == QStringLiteral("Close") && close->isVisible())
                    QTest::mouseClick(close, Qt::LeftButton);
        });
        bar->onEdit();
        EXPECT_TRUE(acted);
        // Guards the last check: had the frame not changed, a bar that never moved would pass it.
        EXPECT_NE(c.selected->frame(), before);
        // Fatal, because the next line dereferences the text source.
        ASSERT_NE(c.selected->textSource(), nullptr);
        EXPECT_EQ(c.selected->textSource()->textString(), c.words);
        // The expected place is computed from the item's final frame, so a bar still standing by
        // the earlier frame fails.
        EXPECT_EQ(bar->designFrame(),
            MenuEditViewControllerImp::itemControlFrame(
                c.selected->frame(), bar->gotoSubMenuEnable(), editor.controller.menuCanvasRect()));
    }
}
