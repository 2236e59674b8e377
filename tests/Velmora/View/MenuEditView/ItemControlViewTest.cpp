#include <AppExtention/Convert/DVDPageItem.h>
#include <Controller/MenuItemDialogs.h>
#include <View/MenuDialogs/ButtonEditWindowController.h>
#include <View/MenuDialogs/TitleTextEditWindowController.h>
#include <View/MenuEditView/ItemControlView.h>
#include <View/MenuEditView/MenuEditCanvasView.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include "TestSupport.h"
#include "support/MenuEditorFixtures.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

using MenuEditorFixtures::Editor;
using MenuEditorFixtures::item;

namespace {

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
    QTimer::singleShot(0, [&] {
        TestSupport::eventually(
            [&] { return dialog->isVisible(); }, TestSupport::Between::ProcessEvents);
        at = dialog->pos();
        dialog->reject();
    });
    editor.controller.itemControlView()->onEdit();
    return at;
}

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
    const Case cases[] = {
        { "fits", { 100, 300, 200, 80 }, 1920, 400, 350 },
        { "ends at the edge", { 1270, 300, 200, 80 }, 1920, 400, 1520 },
        { "past the edge", { 1600, 300, 200, 80 }, 1920, 400, 1520 },
        { "wider than the screen", { 10, 0, 20, 20 }, 300, 400, -100 },
        { "single precision", { 0.1, 0, 0.2, 1 }, 1920, 400, 50.3f },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(ItemControlView::dialogOriginX(c.item, c.screen, c.dialog), c.x);
    }
}

TEST(ItemControlView, TheItemOnScreenFollowsTheCanvasMapping)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    Editor editor(1, { title });
    ItemControlView *bar = editor.controller.itemControlView();
    EXPECT_TRUE(bar->currentItemOnScreen().isEmpty());
    editor.select({ title });
    const MenuEditCanvasView *canvas = editor.controller.canvasView();
    const QRectF onScreen = bar->currentItemOnScreen();
    // One design unit per pixel; y grows downward on the screen.
    EXPECT_NEAR(onScreen.width(), 200, 1e-6);
    EXPECT_NEAR(onScreen.height(), 150, 1e-6);
    const QRectF expected = canvas->designTransform()
                                .mapRect(title->frame())
                                .translated(canvas->mapToGlobal(QPointF(0, 0)));
    EXPECT_EQ(onScreen, expected);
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
        MenuItemDialogs::attach(editor.controller);
        QDialog *dialog = c.dialog(*MenuItemDialogs::titleTextEditController(editor.controller),
            *MenuItemDialogs::buttonEditController(editor.controller));
        editor.select({ c.selected });
        ItemControlView *bar = editor.controller.itemControlView();
        const QRectF onScreen = bar->currentItemOnScreen();
        const int expected = int(std::min(
            float(onScreen.right() + 50), float(screenWidth() - dialog->frameGeometry().width())));
        // Never placed before: the main window's top plus 60.
        bar->resetWndFrame(dialog);
        EXPECT_EQ(dialog->pos(), QPoint(expected, bar->window()->frameGeometry().top() + 60));
        // Placed before: its height on the screen stays.
        dialog->move(5, 123);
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
    EXPECT_EQ(openedAt(editor, dialog).x(), expected);
}
