/*
 * Drives a real, shown resource grid with key presses and checks which cell is current, which one
 * is chosen and what assistive tools read from it. The helper below fills the grid with plain
 * entries whose two callbacks share one number: the first tells whether a cell is the marked one,
 * the second stores a new choice. The tests move through the cells with arrows, Home and End,
 * choose with Space or Return, and compare the grid's index, the cells' marks and their accessible
 * states with that number.
 */
#include <View/MenuDialogs/ResourceCellView.h>
#include <View/MenuDialogs/ResourceGridView.h>

#include "support/KeyWitness.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A shown grid of count cells, four to a row, the marked one chosen by a click or a key.
struct Grid
{
    // The entries' callbacks capture this, so a Grid has to stay where it was built; a copy would
    // leave them reading and writing the first object.
    explicit Grid(int count, int marked = -1)
        : chosen(marked)
    {
        // The entries are built before the grid sees them, and the vector is then handed over
        // whole.
        std::vector<ResourceGridView::Entry> entries;
        for (int i = 0; i < count; ++i) {
            QImage image(40, 30, QImage::Format_ARGB32);
            image.fill(Qt::yellow);
            entries.push_back(
                { image, QStringLiteral("Frame %1").arg(i), [this, i] { return chosen == i; },
                    [this, i] {
                        chosen = i;
                        ++clicks;
                    } });
        }
        // 4 columns: (400 - 5) / 95 rounds down to 4 in a 400 wide viewport.
        view.resize(400 + view.verticalScrollBar()->sizeHint().width() + 2, 230);
        view.setEntries(std::move(entries));
        view.show();
        // Key focus needs an exposed, active window, so the order is show, wait, activate, then
        // setFocus.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        activate(&view);
        view.setFocus();
    }
    ResourceCellView *cell(int i) const { return view.cells()[size_t(i)]; }

    ResourceGridView view { QStringLiteral("Frames") };
    // The constructor's initializer replaces this default; -1 matches no index, so no entry
    // reports itself marked.
    int chosen = -1;
    int clicks = 0;
};

} // namespace

TEST(ResourceGridView, ArrowsMoveTheCurrentCellByColumnsAndRowsAndSpaceOrReturnChooseIt)
{
    struct Case
    {
        int start; // the marked cell, current at first
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        int current;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Ten cells in four columns make the rows 0-3, 4-7 and 8-9. Down adds 4, and where that passes
    // the end it lands on 9: from 7 the sum is 11, and from 2 the way is 6, then 10 held to 9.
    const std::vector<Case> cases = {
        { 0, { { Qt::Key_Right, none } }, 1 },
        { 0, { { Qt::Key_Down, none } }, 4 },
        { 5, { { Qt::Key_Up, none } }, 1 },
        { 5, { { Qt::Key_Left, none } }, 4 },
        { 4, { { Qt::Key_Left, none } }, 4 }, // the row's start
        { 3, { { Qt::Key_Right, none } }, 3 }, // the row's end
        { 1, { { Qt::Key_Up, none } }, 1 }, // the first row
        { 7, { { Qt::Key_Down, none } }, 9 }, // a short last row: to its last
        { -1, { { Qt::Key_Right, none } }, 0 }, // nothing current: the first
        { 2, { { Qt::Key_Down, none }, { Qt::Key_Down, none } }, 9 },
    };
    for (const Case &c : cases) {
        Grid grid(10, c.start);
        // The expected indices hold for four columns alone, so another count stops the test here.
        ASSERT_EQ(grid.view.columns(), 4);
        ASSERT_TRUE(grid.view.hasFocus()) << "the grid takes the focus";
        for (const auto &[key, modifiers] : c.keys)
            QTest::keyClick(&grid.view, Qt::Key(key), modifiers);
        EXPECT_EQ(grid.view.currentIndex(), c.current) << "from " << c.start;
        EXPECT_EQ(grid.clicks, 0) << "moving chooses nothing";
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(grid.cell(i)->isFocusMarked(), i == c.current) << "the focus mark, " << i;
        // The choice is cleared before each key, so Return cannot pass on what Space has stored.
        for (const int choose : { int(Qt::Key_Space), int(Qt::Key_Return) }) {
            grid.chosen = -1;
            QTest::keyClick(&grid.view, Qt::Key(choose));
            EXPECT_EQ(grid.chosen, c.current) << "the key chooses the current cell as a click";
        }
    }
}

TEST(ResourceGridView, TheGridScrollsToTheCurrentCellAndLosesTheMarkWithTheFocus)
{
    // Forty cells in four columns make ten rows, more than the 230 high view shows at once.
    Grid grid(40, 0);
    QTest::keyClick(&grid.view, Qt::Key_End);
    // The cell's corner is mapped into viewport coordinates, which already include the scroll
    // offset, so a plain rectangle test tells whether the whole cell shows.
    const QRect place(grid.cell(39)->mapTo(grid.view.viewport(), QPoint()), grid.cell(39)->size());
    EXPECT_TRUE(grid.view.viewport()->rect().contains(place)) << "the last cell is scrolled to";
    EXPECT_GT(grid.view.verticalScrollBar()->value(), 0);
    QTest::keyClick(&grid.view, Qt::Key_Home);
    EXPECT_EQ(grid.view.verticalScrollBar()->value(), 0);
    // Another active window takes the focus away while the grid stays shown and its current cell
    // is unchanged.
    QWidget other;
    other.show();
    activate(&other);
    EXPECT_FALSE(grid.cell(0)->isFocusMarked()) << "no mark without the focus";
}

TEST(ResourceGridView, CellsAreSelectableListItemsNamedByTheirResourceAndSelectedWhileMarked)
{
    Grid grid(6, 2);
    for (int i = 0; i < 6; ++i) {
        QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(grid.cell(i));
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->role(), QAccessible::ListItem);
        EXPECT_EQ(tile->text(QAccessible::Name), QStringLiteral("Frame %1").arg(i));
        EXPECT_TRUE(tile->state().selectable);
        EXPECT_EQ(bool(tile->state().selected), i == 2) << i;
    }
    // Right moves from the marked cell 2 to 3 and Space chooses it, so the selected state has to
    // move along.
    QTest::keyClick(&grid.view, Qt::Key_Right);
    QTest::keyClick(&grid.view, Qt::Key_Space);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(grid.cell(3))->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(grid.cell(2))->state().selected);
}
