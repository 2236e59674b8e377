/*
 * Drives the menu canvas by keyboard and through the accessibility interface, with a real window
 * holding a button above the canvas. The fixture shows and activates that window before each test,
 * since key focus depends on it. Tests then tab in from the button, which also selects the first
 * item, and compare the canvas's selection, item frames or accessible children with the three
 * known items. Frames are in design units with y upward, while accessible rectangles are in screen
 * pixels with y downward.
 */
#include <AppExtention/Convert/DVDPageItem.h>
#include <Controller/MenuEditViewControllerImp.h>
#include <View/MenuEditView/MenuEditShapeView.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include "TestSupport.h"
#include "support/KeyWitness.h"
#include "support/MenuEditorFixtures.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using MenuEditorFixtures::item;

class MenuCanvasKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto words = std::make_shared<EffectTextImage>();
        // The double space is deliberate: the accessible name is expected with a single one,
        // "Summer Holiday".
        words->setTextString(QStringLiteral("Summer  Holiday"));
        text->setTextSource(words);
        // Passed in the reverse of reading order, so a walk that merely followed the list would
        // fail.
        editor = std::make_unique<MenuEditorFixtures::Editor>(
            1, MenuEditorFixtures::ItemList { play, title, text });
        // A control before the canvas, as the tab's tool row is.
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(editor->controller.view());
        window.resize(900, 600);
        window.show();
        // Both steps are fatal on failure, and a fatal failure in SetUp keeps the test body from
        // running without key focus.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(activate(&window));
    }
    // Adding the view to the layout made the window its parent, and a parent deletes its children.
    // Detaching it here takes the view out of the window's ownership before the members are
    // destroyed.
    void TearDown() override { editor->controller.view()->setParent(nullptr); }

    // The page's items, y-up: the text highest, the title below it, the button at the foot.
    std::shared_ptr<DVDPageItem> text = item(DVDPageItem::StaticText, QRectF(300, 400, 200, 40));
    // Starts left of the text, 50 against 300, but has its upper edge at 380 against 440. Sorting
    // by x alone would therefore put it first and break the expected order.
    std::shared_ptr<DVDPageItem> title = item(DVDPageItem::Title, QRectF(50, 260, 200, 120));
    std::shared_ptr<DVDPageItem> play = item(DVDPageItem::PlayButton, QRectF(400, 40, 60, 30));
    QWidget window;
    // Freed by the window, which becomes its parent through the layout.
    QPushButton *before = new QPushButton(QStringLiteral("Before"));
    std::unique_ptr<MenuEditorFixtures::Editor> editor;
};

// Tab walks the items in reading order and then leaves the canvas; Shift+Tab walks back.
TEST_F(MenuCanvasKeysTest, TabSelectsEachItemInReadingOrderThenLeaves)
{
    MenuEditShapeView &shape = editor->shape();
    before->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabTo(&window, &shape));
    const std::shared_ptr<DVDPageItem> order[] = { text, title, play };
    // The first pass presses nothing, because arriving by Tab must already have selected the text.
    // Tab is pressed after the first two items only, so the loop ends on the button with focus
    // still in the canvas.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(shape.selectedItemArray().size(), 1u);
        EXPECT_EQ(shape.selectedItemArray().front(), order[i]);
        EXPECT_EQ(editor->controller.currentItem(), order[i]);
        if (i < 2)
            QTest::keyClick(&shape, Qt::Key_Tab);
    }
    QTest::keyClick(&shape, Qt::Key_Backtab);
    EXPECT_EQ(shape.selectedItemArray().front(), title);
    // Goes from the title back to the button; the Tab after it has no further item and must move
    // focus out.
    QTest::keyClick(&shape, Qt::Key_Tab);
    QTest::keyClick(&shape, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), &shape) << "Tab after the last item leaves";
    // Leaving the canvas keeps the last selection.
    EXPECT_EQ(shape.selectedItemArray().front(), play);
}

// The arrows nudge the selected item one design unit, y up; Return opens its dialog.
TEST_F(MenuCanvasKeysTest, ArrowsNudgeAndReturnOpensTheItemsDialog)
{
    MenuEditShapeView &shape = editor->shape();
    before->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabTo(&window, &shape));
    // Moves on from the text, selected on arrival, to the title.
    QTest::keyClick(&shape, Qt::Key_Tab);
    ASSERT_EQ(shape.selectedItemArray().size(), 1u);
    ASSERT_EQ(shape.selectedItemArray().front(), title);
    const QRectF start = title->frame();
    // Each offset is the running total from the start, not the single step: Right gives (1, 0), Up
    // then (1, 1), Left (0, 1), and two Downs end at (0, -1).
    const std::pair<Qt::Key, QPointF> nudges[]
        = { { Qt::Key_Right, { 1, 0 } }, { Qt::Key_Up, { 1, 1 } }, { Qt::Key_Left, { 0, 1 } },
              { Qt::Key_Down, { 0, 0 } }, { Qt::Key_Down, { 0, -1 } } };
    for (const auto &[key, offset] : nudges) {
        QTest::keyClick(&shape, key);
        // topLeft is the corner with the smaller y, which in y-up design units is the lower edge,
        // so Up raises its y by one.
        EXPECT_EQ(title->frame().topLeft(), start.topLeft() + offset) << key;
    }
    QString opened;
    // Armed before Return is pressed, since a modal dialog may hold that call until it is closed.
    // The title is noted before closing, and it stays empty if no modal dialog is up when the
    // timer fires.
    QTimer::singleShot(200, [&opened] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            opened = dialog->windowTitle();
            dialog->close();
        }
    });
    QTest::keyClick(&shape, Qt::Key_Return);
    EXPECT_TRUE(TestSupport::eventually(
        [&] { return !opened.isEmpty(); }, TestSupport::Between::ProcessEvents))
        << "Return opened no dialog for the title";
}

// Each item is an accessible child of the canvas, in reading order, with its role, its
// words and its place on the screen.
TEST_F(MenuCanvasKeysTest, EachItemIsAnAccessibleChildWithRoleNameAndPlace)
{
    MenuEditShapeView &shape = editor->shape();
    QAccessibleInterface *canvas = QAccessible::queryAccessibleInterface(&shape);
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->childCount(), 3);
    struct Case
    {
        QAccessible::Role role;
        const char *name;
        std::shared_ptr<DVDPageItem> item;
    };
    // Listed in reading order, so a case's index is also the index of its accessible child.
    const Case cases[] = {
        { QAccessible::StaticText, "Summer Holiday", text },
        { QAccessible::Link, "Title", title },
        { QAccessible::Button, "Play", play },
    };
    const QRect canvasOnScreen(shape.mapToGlobal(QPoint()), shape.size());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface *child = canvas->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->role(), cases[i].role);
        EXPECT_EQ(child->text(QAccessible::Name), QString::fromLatin1(cases[i].name));
        // These checks compare pointers, so child, parent and childAt must keep handing out the
        // same interface objects.
        EXPECT_EQ(child->parent(), canvas);
        EXPECT_EQ(canvas->indexOfChild(child), i);
        const QRect place = child->rect();
        EXPECT_TRUE(canvasOnScreen.contains(place)) << place.x() << "," << place.y();
        // Rounded outward to whole pixels. Just the size is compared here; the position is checked
        // by the containment above and the hit test below.
        const QRect expected
            = shape.designTransform().mapRect(cases[i].item->frame()).toAlignedRect();
        EXPECT_EQ(place.size(), expected.size());
        EXPECT_EQ(canvas->childAt(place.center().x(), place.center().y()), child);
        // The canvas has not been given focus yet, so no item is selected.
        EXPECT_FALSE(child->state().selected);
    }
    // The text is higher on the page than the title: a y-up frame maps above it.
    EXPECT_LT(canvas->child(0)->rect().top(), canvas->child(1)->rect().top());
    // Tabbing in selects the text, and the accessible state must show this on interfaces already
    // queried.
    before->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabTo(&window, &shape));
    EXPECT_TRUE(canvas->child(0)->state().selected);
    EXPECT_TRUE(canvas->child(0)->state().focused);
    EXPECT_EQ(canvas->focusChild(), canvas->child(0));
}

} // namespace
