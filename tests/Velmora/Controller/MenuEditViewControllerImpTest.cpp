/*
 * Checks the menu page editor's controller against a small disc model: item frames, the selection,
 * the bar over a selected item, page navigation, the dialogs and the no-menu cover. A test that
 * needs a page builds an Editor from a starting aspect and a list of items, acts through the
 * controller or through real clicks and keys, then reads the result back from the model, the
 * controller and the widgets. Changes made straight on the model reach the controller only when it
 * takes the model again, so those tests call flushDVDPageEditWhenOpen after their setup. Alerts
 * are recorded in the editor's alerts list unless the presenter is removed, which lets a real
 * message box open.
 */
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppTheme/ThemeArtwork.h>
#include <Controller/MenuEditViewControllerImp.h>
#include <View/MenuDialogs/BackgroundMusicWindowController.h>
#include <View/MenuDialogs/BackgroundPictureWindowController.h>
#include <View/MenuDialogs/PlayModeWindowController.h>
#include <View/MenuEditView/ItemControlView.h>
#include <View/MenuEditView/MenuEditShapeView.h>
#include <View/MenuEditView/NoMenuView.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include "TestSupport.h"
#include "support/MenuEditorFixtures.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using MenuEditorFixtures::Editor;
using MenuEditorFixtures::item;
using MenuEditorFixtures::ItemList;

namespace {

// Alerts and their closing take effect through the event loop, so the condition is tried
// repeatedly with events processed in between. The result is false when it never came true, which
// lets a caller stop with ASSERT_TRUE before it uses a box that did not appear.
bool settled(const std::function<bool()> &condition)
{
    return TestSupport::eventually(condition, TestSupport::Between::ProcessEvents);
}

// Both texts are compared whole with what the controller shows, quotes, spaces and punctuation
// included, so a change of wording there has to be made here too. The recorded alerts and the real
// message box are held to the same two strings.
const QString videoListMessage
    = QStringLiteral("You need go to \"Video List\" then add or delete DVD video?");
const QString playSettingMessage
    = QStringLiteral("You need click \"Play Setting\" button to add/remove play button .");

} // namespace

// An aspect change takes two calls: setAspectIndex names the wanted aspect and aspectChangedAction
// applies it to the disc and the items. Index 0 is the canvas 640 wide, index 1 the one 854 wide.
TEST(MenuEditViewControllerAspect, FourThreeToSixteenNineAddsTheShiftAndBackTakesItAway)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    const auto text = item(DVDPageItem::StaticText, { 50, 300, 120, 40 });
    Editor editor(0, { title, text });
    EXPECT_EQ(editor.controller.menuCanvasRect(), QRectF(0, 0, 640, 480));
    editor.controller.setAspectIndex(1);
    editor.controller.aspectChangedAction();
    EXPECT_EQ(editor.dvd()->aspectType(), 1);
    EXPECT_EQ(editor.controller.lastTimeAspect(), 1);
    EXPECT_EQ(editor.controller.menuCanvasRect(), QRectF(0, 0, 854, 480));
    // The shift is 106.75, so 100 becomes 206.75 and 50 becomes 156.75. It is not 107, half the
    // difference of the canvas widths 854 and 640. Only x moves; the size stays 200 by 150.
    EXPECT_FLOAT_EQ(float(title->frame().x()), 206.75f);
    EXPECT_FLOAT_EQ(float(text->frame().x()), 156.75f);
    EXPECT_EQ(title->frame().size(), QSizeF(200, 150));
    EXPECT_TRUE(editor.edited());
    // Ten round trips bring the items back where they were.
    for (int i = 0; i < 10; ++i) {
        // The items stand in the wide aspect here, so each round first takes the shift away and
        // then adds it again. A shift that differed between the two directions would pile up over
        // the rounds and show in the final check.
        editor.controller.setAspectIndex(0);
        editor.controller.aspectChangedAction();
        editor.controller.setAspectIndex(1);
        editor.controller.aspectChangedAction();
    }
    editor.controller.setAspectIndex(0);
    editor.controller.aspectChangedAction();
    // The last change leaves the narrow aspect, so the starting x values are due again. The small
    // tolerance leaves room for rounding in the repeated additions and subtractions, but not for a
    // drift of a visible size.
    EXPECT_NEAR(title->frame().x(), 100, 1e-3);
    EXPECT_NEAR(text->frame().x(), 50, 1e-3);
}

// Applying the aspect the disc already has must not mark it edited, or merely choosing the current
// entry would count as a change. The second half covers an item whose plain shift would leave it
// hanging over the narrower canvas.
TEST(MenuEditViewControllerAspect, TheSameAspectChangesNothingAndANearEdgeItemIsClamped)
{
    const auto nearEdge = item(DVDPageItem::Title, { 700, 100, 150, 100 });
    Editor editor(1, { nearEdge });
    editor.controller.setAspectIndex(1);
    editor.controller.aspectChangedAction();
    EXPECT_FALSE(editor.edited());
    EXPECT_EQ(nearEdge->frame(), QRectF(700, 100, 150, 100));
    editor.controller.setAspectIndex(0);
    editor.controller.aspectChangedAction();
    // Taking the shift away gives 700 - 106.75 = 593.25, and with a width of 150 the right edge
    // would be at 743.25, past 640. The item is therefore pulled back to 640 - 150 = 490, its
    // width kept.
    EXPECT_EQ(nearEdge->frame(), QRectF(490, 100, 150, 100));
    EXPECT_TRUE(editor.shape().selectedItemArray().empty());
}

// Deleting is all or nothing: one item in the selection that is not a static text keeps the static
// texts beside it as well. Whether an alert explains the refusal, and which one, depends on the
// kinds selected.
TEST(MenuEditViewControllerDelete, OnlyStaticTextsAreDeletedAndTheRestIsExplained)
{
    struct Case
    {
        const char *what;
        std::vector<int> selected; // indexes into the page's items
        size_t itemsLeft;
        QString alert; // the default button; empty for none
    };
    // The page holds 5 items, so two deleted texts leave 3 and a refusal leaves 5. A play button
    // decides the alert even when a title is selected with it. A previous-page button with a title
    // is refused without an alert, and an empty selection does nothing.
    const Case cases[] = {
        { "two static texts", { 0, 1 }, 3, QString() },
        { "a static text and a title", { 0, 2 }, 5, QStringLiteral("Goto Video List") },
        { "the play button and a title", { 2, 3 }, 5, QStringLiteral("Goto Play Setting") },
        { "a previous-page button and a title", { 4, 2 }, 5, QString() },
        { "nothing", {}, 5, QString() },
    };
    // The items and the editor are made anew for each case, because the first case really removes
    // items and the cases after it count on a full page.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ItemList items = { item(DVDPageItem::StaticText, { 10, 400, 100, 40 }),
            item(DVDPageItem::StaticText, { 200, 400, 100, 40 }),
            item(DVDPageItem::Title, { 100, 100, 200, 150 }),
            item(DVDPageItem::PlayButton, { 450, 10, 80, 70 }, true),
            item(DVDPageItem::PreviousButton, { 300, 10, 80, 70 }, true) };
        Editor editor(1, items);
        ItemList selection;
        for (int index : c.selected)
            selection.push_back(items[size_t(index)]);
        editor.select(selection);
        editor.controller.deleteCurrentTextItem();
        EXPECT_EQ(editor.page->itemArray().size(), c.itemsLeft);
        if (c.alert.isEmpty()) {
            EXPECT_TRUE(editor.alerts.empty());
        } else {
            ASSERT_EQ(editor.alerts.size(), 1u);
            EXPECT_EQ(editor.alerts.front().defaultButton, c.alert);
            EXPECT_EQ(editor.alerts.front().message,
                c.alert == QStringLiteral("Goto Play Setting") ? playSettingMessage
                                                               : videoListMessage);
        }
        // The size tells whether anything went, and the edited mark must agree with it: a refused
        // delete leaves the project unmarked. After a real delete the selection and the current
        // item must be empty too, or they would still hold items the page no longer has.
        const bool deleted = c.itemsLeft != items.size();
        EXPECT_EQ(editor.edited(), deleted);
        if (deleted) {
            EXPECT_TRUE(editor.shape().selectedItemArray().empty());
            EXPECT_FALSE(editor.controller.currentItem());
        }
    }
}

// The other delete test sees only what the controller hands to a presenter. This one checks that
// the same texts and default button arrive in an actual QMessageBox, with the play button again
// taking precedence over the title.
TEST(MenuEditViewControllerAlert, TheRealAlertHasItsTextsAndButtons)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    const auto play = item(DVDPageItem::PlayButton, { 450, 10, 80, 70 }, true);
    struct Case
    {
        ItemList selection;
        QString message;
        QString button;
    };
    const Case cases[] = {
        { { title }, videoListMessage, QStringLiteral("Goto Video List") },
        { { play, title }, playSettingMessage, QStringLiteral("Goto Play Setting") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        Editor editor(1, { title, play });
        // Without a presenter the controller opens its own message box instead of passing the
        // alert to the recorder. This has to come before the call that shows the alert.
        editor.controller.setAlertPresenter(nullptr);
        editor.select(c.selection);
        editor.controller.b_showAlertMenuEditCanNotDeleteOrDragIn();
        QMessageBox *box = nullptr;
        ASSERT_TRUE(settled([&] {
            // A message box is a window of its own even when it has a parent, so it is looked for
            // among the top-level widgets. Only a visible one counts, which keeps a closed box
            // from an earlier case out.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<QMessageBox *>(top); found && found->isVisible())
                    box = found;
            return box != nullptr;
        }));
        EXPECT_EQ(box->text(), c.message);
        EXPECT_TRUE(box->informativeText().isEmpty());
        QStringList buttons;
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        // Qt arranges message box buttons by the platform's conventions, so both lists are sorted
        // and only the set of texts is compared.
        buttons.sort();
        QStringList expected { c.button, QStringLiteral("Cancel") };
        expected.sort();
        EXPECT_EQ(buttons, expected);
        EXPECT_EQ(box->defaultButton()->text(), c.button);
        // Cancel is the way out that does not follow the alert's "Goto" button, and it closes the
        // box before the next case looks for a visible one.
        for (QAbstractButton *button : box->buttons())
            if (button->text() == QStringLiteral("Cancel"))
                button->click();
        EXPECT_TRUE(settled([&] { return !box->isVisible(); }));
    }
}

// The bar has two layouts. A title with a sub page gets the wide one, 257, with the edit button at
// 3 and the sub-menu button at 116; the other items here get 117 with the edit button at 4. The
// edit button's text follows the item's type: frame for titles and text titles, text for static
// texts, and plain "Edit" for a page button.
TEST(MenuEditViewControllerItemBar, LabelWidthAndButtonsFollowTheItem)
{
    auto sub = std::make_shared<DVDPage>();
    const auto withSub = item(DVDPageItem::Title, { 100, 200, 200, 150 });
    withSub->setHasSubPage(true);
    withSub->setSubPage(sub);
    const auto plainTitle = item(DVDPageItem::Title, { 400, 200, 200, 150 });
    const auto textTitle = item(DVDPageItem::TextTitle, { 100, 400, 120, 40 });
    const auto text = item(DVDPageItem::StaticText, { 400, 400, 120, 40 });
    const auto next = item(DVDPageItem::NextButton, { 600, 10, 80, 70 }, true);
    Editor editor(1, { withSub, plainTitle, textTitle, text, next });
    struct Case
    {
        std::shared_ptr<DVDPageItem> selected;
        QString label;
        double width;
        double editX;
        bool subButton;
    };
    const Case cases[] = {
        { withSub, QStringLiteral("Edit Frame"), 257, 3, true },
        { plainTitle, QStringLiteral("Edit Frame"), 117, 4, false },
        { textTitle, QStringLiteral("Edit Frame"), 117, 4, false },
        { text, QStringLiteral("Edit Text"), 117, 4, false },
        { next, QStringLiteral("Edit"), 117, 4, false },
    };
    ItemControlView *bar = editor.controller.itemControlView();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        editor.select({ c.selected });
        EXPECT_EQ(editor.controller.currentItem(), c.selected);
        EXPECT_FALSE(bar->isHidden());
        EXPECT_EQ(bar->controlEditBtn()->text(), c.label);
        EXPECT_EQ(bar->designFrame().width(), c.width);
        EXPECT_EQ(bar->designFrame().height(), 40.0);
        // isVisibleTo asks whether the button would show if the bar did, so the answer does not
        // depend on the editor's window being on screen.
        EXPECT_EQ(bar->controlMenuBtn()->isVisibleTo(bar), c.subButton);
        // One design unit per pixel here: the buttons sit at their x in bar units.
        EXPECT_EQ(bar->controlEditBtn()->x(), int(c.editX));
        if (c.subButton) {
            EXPECT_EQ(bar->controlMenuBtn()->x(), 116);
        }
    }
    EXPECT_EQ(ItemControlView::controlEditTitle(nullptr), QStringLiteral("Edit"));
    // The bar serves one item. With two selected there is no current item, so it hides, although
    // either item alone would show it.
    editor.select({ withSub, text });
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(editor.controller.currentItem());

    // Going into the sub-menu shows the sub page and hides the bar.
    editor.select({ withSub });
    bar->controlMenuBtn()->click();
    EXPECT_EQ(editor.controller.currentMenu(), sub);
    EXPECT_TRUE(bar->isHidden());
}

// The bar's frame is worked out by a static function from the item's frame, the choice of width
// and the canvas, so the placing is tested here without an editor. The cases sit on both sides of
// the point where the bar changes sides.
TEST(MenuEditViewControllerItemBar, GoesBelowWhenTheItemsBottomIsAt45OrHigher)
{
    const QRectF canvas(0, 0, 854, 480);
    struct Case
    {
        QRectF item;
        bool withSub;
        QRectF bar;
    };
    // The bar is centred on the item: 100 + 200 / 2 - 117 / 2 = 141.5. Its y is the item's y less
    // 45, the bar's height of 40 and a gap of 5. An item at y 45 gives exactly 0 and fits; at 44
    // it would be -1, so the bar goes to the other side, 44 + 100 + 5 = 149. In the fourth case
    // the other side starts at 480, off the canvas, so -35 is raised to 0. In the last, 10 - 128.5
    // = -118.5 is raised to x 0.
    const Case cases[] = {
        { { 100, 45, 200, 100 }, false, { 141.5, 0, 117, 40 } },
        { { 100, 44, 200, 100 }, false, { 141.5, 149, 117, 40 } },
        { { 300, 200, 200, 100 }, true, { 271.5, 155, 257, 40 } },
        // Fits neither way: below, then kept on the canvas.
        { { 100, 10, 200, 465 }, false, { 141.5, 0, 117, 40 } },
        // Near the side: the bar may reach 200 past it before it is kept on the canvas.
        { { 0, 200, 20, 100 }, true, { 0, 155, 257, 40 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuEditViewControllerImp::itemControlFrame(c.item, c.withSub, canvas), c.bar);
}

// Stepping past either end must leave the current page alone, since the actions can be called
// while their buttons are disabled. A sub page has no next page, and previous leads to its super
// page rather than to its neighbour in the page array.
TEST(MenuEditViewControllerPages, NavigationRunsOverTheTopPages)
{
    Editor editor(1);
    auto second = std::make_shared<DVDPage>();
    auto sub = std::make_shared<DVDPage>();
    sub->setIsSubPage(true);
    sub->setSuperPage(second);
    editor.dvd()->setPageArray({ editor.page, second, sub });
    // Only a single top page or top pages with titles count; give both list pages none
    // and the navigation sees the first page alone.
    const auto tops = editor.dvd()->noSubMenuArray();
    editor.controller.flushDVDPageEditWhenOpen();
    EXPECT_EQ(editor.controller.currentMenu(), tops.front());
    EXPECT_FALSE(editor.controller.hasLastMenu());
    editor.controller.previousPageAction();
    EXPECT_EQ(editor.controller.currentMenu(), tops.front());
    EXPECT_FALSE(editor.controller.previousPageButton()->isEnabled());

    // The sub page belongs to the second page, not the first, so going back from it shows that the
    // super page link is followed and not simply the first top page.
    editor.controller.updateMenuPage(sub);
    EXPECT_TRUE(editor.controller.hasLastMenu());
    EXPECT_FALSE(editor.controller.hasNextMenu());
    EXPECT_FALSE(editor.controller.nextPageButton()->isEnabled());
    editor.controller.nextPageAction();
    EXPECT_EQ(editor.controller.currentMenu(), sub);
    editor.controller.previousPageAction();
    EXPECT_EQ(editor.controller.currentMenu(), second);

    // Coming back to the tab shows the first top page again.
    editor.controller.flushDVDPageEditWhenOpen();
    EXPECT_EQ(editor.controller.currentMenu(), tops.front());
    // A null page must not leave the editor without a current one: the first top page is still
    // current afterwards.
    editor.controller.updateMenuPage(nullptr);
    EXPECT_EQ(editor.controller.currentMenu(), tops.front());
}

TEST(MenuEditViewControllerPages, ThePageButtonsShowABrightArrowOnlyWhereThereIsAPage)
{
    struct Name
    {
        bool has;
        QString previous, next;
    };
    const Name names[] = {
        { true, QStringLiteral("PrePage"), QStringLiteral("NextPage") },
        { false, QStringLiteral("PrePage2"), QStringLiteral("NextPage2") },
    };
    for (const Name &n : names) {
        EXPECT_EQ(MenuEditViewControllerImp::previousMenuImageName(n.has), n.previous);
        EXPECT_EQ(MenuEditViewControllerImp::nextMenuImageName(n.has), n.next);
    }

    // The sub page gives both states of the previous button with one disc: the top page has
    // nothing before it, while the sub page has its super page. Neither has a next page, so the
    // next arrow stays dim in both.
    Editor editor(1);
    auto sub = std::make_shared<DVDPage>();
    sub->setIsSubPage(true);
    sub->setSuperPage(editor.page);
    editor.dvd()->setPageArray({ editor.page, sub });
    editor.controller.flushDVDPageEditWhenOpen();
    // The icon is requested at the artwork's own size so that no scaling alters the pixels, and
    // both images are brought to one format because QImage treats differing formats as unequal.
    // The null check matters: missing artwork would otherwise equal an empty icon and pass.
    const auto shows = [](QPushButton *button, const QString &name) {
        const QImage wanted = ThemeArtwork::image(name).convertToFormat(QImage::Format_ARGB32);
        const QImage shown
            = button->icon().pixmap(wanted.size()).toImage().convertToFormat(QImage::Format_ARGB32);
        return !wanted.isNull() && button->text().isEmpty() && shown == wanted;
    };
    struct State
    {
        std::shared_ptr<DVDPage> page;
        QString previous, next;
    };
    const State states[] = {
        { editor.page, QStringLiteral("PrePage2"), QStringLiteral("NextPage2") },
        { sub, QStringLiteral("PrePage"), QStringLiteral("NextPage2") },
    };
    for (const State &state : states) {
        SCOPED_TRACE(state.previous.toStdString());
        editor.controller.updateMenuPage(state.page);
        EXPECT_TRUE(shows(editor.controller.previousPageButton(), state.previous));
        EXPECT_TRUE(shows(editor.controller.nextPageButton(), state.next));
        // The buttons keep their names for the accessibility bus.
        EXPECT_EQ(editor.controller.previousPageButton()->accessibleName(),
            QStringLiteral("Previous Page"));
        EXPECT_EQ(
            editor.controller.nextPageButton()->accessibleName(), QStringLiteral("Next Page"));
    }
}

// The no-menu flag is set on the model behind the controller's back, so the check box and the
// cover can only be right if taking the model copies it. The selection made beforehand must go, as
// it belongs to the earlier showing of the page.
TEST(MenuEditViewControllerPages, TakingTheModelCopiesTheDiscSettingsAndEmptiesTheSelection)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    Editor editor(0, { title });
    editor.dvd()->setUseNoMenu(true);
    editor.select({ title });
    editor.controller.flushDVDPageEditWhenOpen();
    EXPECT_EQ(editor.controller.aspectIndex(), 0);
    EXPECT_EQ(editor.controller.lastTimeAspect(), 0);
    EXPECT_TRUE(editor.controller.useNoMenu());
    EXPECT_TRUE(editor.controller.noMenuCheckBox()->isChecked());
    EXPECT_EQ(editor.controller.aspectControl()->currentIndex(), 0);
    EXPECT_TRUE(editor.shape().selectedItemArray().empty());
    // The cover follows the flag, as the check box does.
    EXPECT_FALSE(editor.controller.noMenuView()->isHidden());
}

// The four cases pair the cover's earlier state with the flag of the opened project. The two where
// these differ catch a cover that is updated only by clicks on the box; the two where they agree
// catch one that is merely flipped.
TEST(MenuEditViewControllerPages, TheNoMenuCoverFollowsTheOpenedProjectWhateverItShowedBefore)
{
    const struct
    {
        bool coveredBefore;
        bool opened;
    } cases[] = { { false, false }, { false, true }, { true, false }, { true, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.coveredBefore) + " " + std::to_string(c.opened));
        Editor editor(1);
        // The box clicked as a person does, on the project before.
        if (editor.controller.noMenuCheckBox()->isChecked() != c.coveredBefore)
            editor.controller.noMenuCheckBox()->click();
        ASSERT_EQ(editor.controller.noMenuView()->isHidden(), !c.coveredBefore);
        editor.dvd()->setUseNoMenu(c.opened);
        editor.controller.flushDVDPageEditWhenOpen();
        EXPECT_EQ(editor.controller.noMenuCheckBox()->isChecked(), c.opened);
        EXPECT_EQ(editor.controller.noMenuView()->isHidden(), !c.opened);
        // When shown, the cover must lie exactly over the canvas, since a smaller or shifted one
        // would leave part of the page in view.
        if (c.opened) {
            EXPECT_EQ(editor.controller.noMenuView()->geometry(),
                editor.controller.canvasView()->geometry());
        }
    }
}

// The flag is already off when the play button is selected, so the selection is emptied by the
// update call. That call also marks the project edited.
TEST(MenuEditViewControllerPlay, HidingThePlayButtonDropsItFromTheSelection)
{
    const auto play = item(DVDPageItem::PlayButton, { 450, 10, 80, 70 }, true);
    Editor editor(1, { play });
    editor.dvd()->setShowPlayButton(false);
    editor.select({ play });
    editor.controller.b_updateDVDButtonsWithShowPlayButtonStatusChanged();
    EXPECT_TRUE(editor.shape().selectedItemArray().empty());
    EXPECT_FALSE(editor.controller.currentItem());
    EXPECT_TRUE(editor.edited());
}

// The title is given first, yet the source array puts the static text ahead of it. The test sets
// only the text's source, so the link from that source back to its item must have been made by the
// controller when it took the page.
TEST(MenuEditViewControllerLists, TextsComeFirstAndOwnTheirTextsLink)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    const auto text = item(DVDPageItem::StaticText, { 10, 400, 100, 40 });
    text->setTextSource(std::make_shared<EffectTextImage>());
    Editor editor(1, { title, text });
    EXPECT_EQ(editor.controller.sourceArray(), (ItemList { text, title }));
    EXPECT_EQ(editor.controller.textItemArray(), ItemList { text });
    EXPECT_EQ(text->textSource()->media(), text);
}

// Two titles with the same frame would hide one another, so the earlier one is moved by 16 and
// -10, from (100, 200) to (116, 190), and the later one stays. A title with no frame gets the slot
// of its index, here 2. Only a frame with neither width nor height counts as unplaced: 0 by 10 is
// left as it is.
TEST(MenuEditViewControllerPages, TakingTheModelGivesSlotsAndSeparatesIdenticalThumbnails)
{
    const auto first = item(DVDPageItem::Title, { 100, 200, 200, 150 });
    const auto second = item(DVDPageItem::Title, { 100, 200, 200, 150 });
    const auto fresh = item(DVDPageItem::Title, {});
    const auto almost = item(DVDPageItem::Title, { 0, 0, 0, 10 });
    Editor editor(1, { first, second, fresh, almost });
    EXPECT_EQ(first->frame(), QRectF(116, 190, 200, 150));
    EXPECT_EQ(second->frame(), QRectF(100, 200, 200, 150));
    EXPECT_EQ(fresh->frame(), editor.dvd()->initialPageItemFrameAtIndex(2));
    EXPECT_EQ(almost->frame(), QRectF(0, 0, 0, 10));
}

// The bar is placed for the canvas size of the moment, so a resize hides it instead of leaving it
// at a stale position. The title remains selected throughout, and running the selection update
// again is enough to bring the bar back.
TEST(MenuEditViewControllerItemBar, AResizeOfTheCanvasTakesTheBarAwayUntilTheNextSelection)
{
    const auto title = item(DVDPageItem::Title, { 100, 200, 200, 150 });
    Editor editor(1, { title });
    editor.select({ title });
    ItemControlView *bar = editor.controller.itemControlView();
    EXPECT_FALSE(bar->isHidden());
    // As the canvas's frame-change notice does.
    editor.controller.canvasView()->resize(900, 600);
    editor.controller.canvasView()->updateViewBoundsWhenMenuPageChanged();
    EXPECT_TRUE(bar->isHidden());
    editor.controller.shapeViewSelectionUpdate();
    EXPECT_FALSE(bar->isHidden());
}

// The dialogs are sought among the window's descendants, so finding one also shows that it has the
// window as an ancestor. Window modality makes it block that window alone, not the whole
// application.
TEST(MenuEditViewControllerDialogs, ThePageButtonsOpenTheirDialogsAsSheetsOnTheWindow)
{
    Editor editor(1);
    QWidget *window = editor.controller.view();
    window->show();
    const auto openDialog = [&]() -> QDialog * {
        for (QDialog *dialog : window->findChildren<QDialog *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    };
    const struct
    {
        const char *button;
        std::function<bool(QDialog *)> isItsDialog;
    } cases[] = {
        { "Play Setting", [](QDialog *d) { return dynamic_cast<PlayModeWindowController *>(d); } },
        { "Background",
            [](QDialog *d) { return dynamic_cast<BackgroundPictureWindowController *>(d); } },
        { "Music", [](QDialog *d) { return dynamic_cast<BackgroundMusicWindowController *>(d); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        QPushButton *button = nullptr;
        for (QPushButton *b : window->findChildren<QPushButton *>())
            if (b->accessibleName() == QLatin1String(c.button))
                button = b;
        ASSERT_TRUE(button);
        button->click();
        QDialog *dialog = nullptr;
        ASSERT_TRUE(TestSupport::eventually([&] { return (dialog = openDialog()) != nullptr; },
            TestSupport::Between::ProcessEvents));
        EXPECT_TRUE(c.isItsDialog(dialog));
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        dialog->reject();
        // The next case takes the first visible dialog it finds, so this one has to be gone before
        // another button is clicked.
        EXPECT_TRUE(TestSupport::eventually(
            [&] { return openDialog() == nullptr; }, TestSupport::Between::ProcessEvents));
    }
}

// Follows one page through menus on, off and on again. While they are off, buttons, mouse and
// arrow keys must leave the page as it was, and a refresh of the editor must not turn the controls
// back on.
TEST(MenuEditViewControllerNoMenu, WithoutMenusNothingActsOnTheHiddenPageUntilMenusComeBack)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    Editor editor(1, { title });
    auto sub = std::make_shared<DVDPage>();
    sub->setIsSubPage(true);
    sub->setSuperPage(editor.page);
    sub->setItemArray({ title });
    editor.dvd()->setPageArray({ editor.page, sub });
    QWidget *view = editor.controller.view();
    view->resize(1000, 650);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // The sub page is shown because it has a page to go back to. On the top page the Previous Page
    // button would be disabled anyway, and its turning off and on with the menus could not be
    // seen.
    editor.controller.updateMenuPage(sub);
    const auto button = [view](const char *name) -> QPushButton * {
        for (QPushButton *b : view->findChildren<QPushButton *>())
            if (b->accessibleName() == QLatin1String(name))
                return b;
        return nullptr;
    };
    const char *pageControls[]
        = { "Add Text", "Background", "Music", "Play Setting", "Previous Page" };
    for (const char *name : pageControls)
        ASSERT_TRUE(button(name) && button(name)->isEnabled()) << name;
    MenuEditShapeView &shape = editor.shape();
    // The point (200, 175) is the centre of the title's frame, 100 + 200 / 2 and 100 + 150 / 2.
    // The canvas transform turns it into widget pixels, so the click hits the title whatever the
    // window's size.
    const QPoint onTitle
        = editor.controller.canvasView()->designTransform().map(QPointF(200, 175)).toPoint();
    const auto statics = [&] {
        const auto items = sub->itemArray();
        return std::count_if(items.begin(), items.end(),
            [](const auto &i) { return i->type() == DVDPageItem::StaticText; });
    };
    QTest::mouseClick(&shape, Qt::LeftButton, {}, onTitle);
    ASSERT_EQ(editor.controller.currentItem(), title);
    QCheckBox *noMenu = editor.controller.noMenuCheckBox();
    const QPoint boxCentre = noMenu->rect().center();

    QTest::mouseClick(noMenu, Qt::LeftButton, {}, boxCentre);
    ASSERT_TRUE(editor.dvd()->useNoMenu());
    NoMenuView *cover = editor.controller.noMenuView();
    ASSERT_TRUE(cover->isVisible());
    // The cover says why the page is not shown, as a text the accessibility bus reads.
    const auto *said = cover->findChild<QLabel *>();
    EXPECT_TRUE(said && said->isVisible());
    if (said) {
        EXPECT_TRUE(said->text().contains(QStringLiteral("no menu"), Qt::CaseInsensitive))
            << said->text().toStdString();
    }
    for (const char *name : pageControls)
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    EXPECT_FALSE(shape.isEnabled());
    EXPECT_FALSE(editor.controller.itemControlView()->isVisible());
    // The presses and keys a person tries change nothing on the hidden page.
    for (const char *name : pageControls)
        QTest::mouseClick(button(name), Qt::LeftButton);
    // Dialogs may open through the event loop, so pending events are run first; otherwise one
    // still on its way would be missed by the checks that follow.
    QCoreApplication::processEvents();
    EXPECT_EQ(statics(), 0);
    for (QDialog *dialog : view->window()->findChildren<QDialog *>())
        EXPECT_FALSE(dialog->isVisible()) << dialog->metaObject()->className();
    EXPECT_EQ(editor.controller.currentMenu(), sub);
    QTest::mouseClick(cover, Qt::LeftButton, {}, onTitle);
    QTest::keyClick(&shape, Qt::Key_Right);
    QTest::keyClick(&shape, Qt::Key_Up);
    EXPECT_EQ(title->frame(), QRectF(100, 100, 200, 150));
    EXPECT_FALSE(editor.controller.currentItem());
    // The check box itself and the aspect, which bear on the titles too, stay.
    EXPECT_TRUE(noMenu->isEnabled());
    EXPECT_TRUE(editor.controller.aspectControl()->isEnabled());

    // Taking the model again (the tab shown anew) keeps the page's controls off.
    editor.controller.flushDVDPageEditWhenOpen();
    for (const char *name : pageControls)
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    EXPECT_FALSE(shape.isEnabled());
    editor.controller.updateMenuPage(sub);
    EXPECT_FALSE(button("Previous Page")->isEnabled());

    QTest::mouseClick(noMenu, Qt::LeftButton, {}, boxCentre);
    ASSERT_FALSE(editor.dvd()->useNoMenu());
    EXPECT_FALSE(cover->isVisible());
    for (const char *name : pageControls)
        EXPECT_TRUE(button(name)->isEnabled()) << name;
    EXPECT_TRUE(shape.isEnabled());
    // The same actions as before must now work, which shows that the earlier silence came from the
    // cover and not from clicks that missed. The text is added to the sub page, and the right
    // arrow moves the title by 1, from 100 to 101.
    QTest::mouseClick(button("Add Text"), Qt::LeftButton);
    EXPECT_EQ(statics(), 1);
    QTest::mouseClick(&shape, Qt::LeftButton, {}, onTitle);
    ASSERT_EQ(editor.controller.currentItem(), title);
    QTest::keyClick(&shape, Qt::Key_Right);
    EXPECT_EQ(title->frame(), QRectF(101, 100, 200, 150));

    // A screen reader's toggle switches the disc as a click does.
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(noMenu);
    ASSERT_TRUE(box && box->actionInterface());
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(noMenu->isChecked());
    EXPECT_TRUE(editor.dvd()->useNoMenu());
    EXPECT_TRUE(cover->isVisible());
    EXPECT_FALSE(button("Add Text")->isEnabled());
}
