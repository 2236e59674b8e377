/*
 * Checks the picture list of the background picture window in two layers. The first tests call the
 * static functions of BackPicTableView on plain numbers: grid geometry, insertion index,
 * reordering and the drag payload. The others run on a fixture that puts pictures on a page's
 * drawer, opens the dialog for that page and drives the list with synthetic mouse, key and drop
 * events. Each picture is named by one letter, so a whole order can be compared as a string such
 * as "ABDECFG". Nothing may touch the list before openWith has run, and imports finish
 * asynchronously, so tests wait with settled before they read the result.
 */
#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <View/MenuDialogs/BackPicTableView.h>
#include <View/MenuDialogs/BackgroundPictureWindowController.h>
#include <View/MenuDialogs/MenuDialogPanels.h>
#include <View/MenuDialogs/MultiListImageItemView.h>

#include "MenuDialogsFixture.h"
#include "support/ImportInputs.h"
#include "support/KeyWitness.h"

#include <menus/DVDLibraryResource.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

namespace {

using MenuDialogsFixtures::pictureOf;
using Pictures = std::vector<std::shared_ptr<BackPictureItem>>;

// Makes one picture per character, with the character as the first letter of its path; namesOf
// relies on this to read the order back. An empty string gives an empty list.
Pictures picturesNamed(const QString &names)
{
    Pictures pictures;
    int hue = 0;
    for (const QChar name : names) {
        auto picture = std::make_shared<BackPictureItem>();
        picture->setPath(QString(name) + ".png");
        QImage preview(854, 480, QImage::Format_RGB32);
        preview.fill(QColor::fromHsv(hue, 200, 220));
        // Steps the colour so that neighbouring previews differ; the modulo keeps the hue below
        // 360, where QColor's HSV range ends.
        hue = (hue + 50) % 360;
        picture->setPreviewImage16_9(preview);
        // Cuts the 4:3 preview from the middle of the 16:9 one: (854 - 640) / 2 = 107 on each
        // side, at the full height of 480.
        picture->setPreviewImage4_3(preview.copy(107, 0, 640, 480));
        pictures.push_back(picture);
    }
    return pictures;
}

// The reverse of picturesNamed. It takes just the first character of each path, so it is of use
// only for pictures made there, not for imported files with full paths.
QString namesOf(const Pictures &pictures)
{
    QString names;
    for (const auto &picture : pictures)
        names += picture->path().left(1);
    return names;
}

TEST(BackPicTableViewGeometry, GapRowsAndHeight)
{
    struct Case
    {
        int count;
        float width, height;
        float gap;
        int rows;
        float listHeight;
    };
    // Six cells of 100 fill a row and the rest of the width is split into two side margins: (620 -
    // 600) / 2 = 10. The list height is 90 per row plus the gap above and below, but at least the
    // given height. For 13 pictures at 800 that is 3 * 90 + 2 * 100 = 470.
    const Case cases[] = {
        { 7, 620, 100, 10, 2, 200 }, // seven pictures take two rows
        { 6, 620, 100, 10, 1, 110 }, { 6, 620, 250, 10, 1, 250 }, // the scroll area is taller
        { 0, 620, 150, 10, 0, 150 }, { 13, 800, 0, 100, 3, 470 },
        { 6, 440, 0, 0, 1, 90 }, // narrower than six columns: no negative gap
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " at " << c.width);
        EXPECT_FLOAT_EQ(BackPicTableView::gapForWidth(c.width), c.gap);
        EXPECT_EQ(BackPicTableView::rowsFor(c.count), c.rows);
        EXPECT_FLOAT_EQ(BackPicTableView::heightFor(c.count, c.width, c.height), c.listHeight);
    }
    // Index 7 is the second column of the second row: x = 10 + 100 and y = 10 + 90. Cells touch
    // each other; the gap lies only around the grid.
    EXPECT_EQ(BackPicTableView::cellFrame(7, 10), QRectF(110, 100, 100, 90));
}

// The index says before which picture a drop goes, so it runs from 0 to count inclusive. A point
// past the middle of a cell counts as the next index, and results beyond the last picture are cut
// to count.
TEST(BackPicTableViewGeometry, InsertionIndexOfAPoint)
{
    struct Case
    {
        QPointF point;
        int count;
        int index;
    };
    // Gap 10: cell i of row 0 spans x 10 + 100 i ... 110 + 100 i.
    const Case cases[] = {
        { { 30, 50 }, 7, 0 }, // left half of A
        { { 100, 50 }, 7, 1 }, // right half of A
        { { 60, 50 }, 7, 0 }, // 50 into the cell is still the left half
        { { 61, 50 }, 7, 1 },
        { { 530, 50 }, 7, 5 }, // left half of F
        { { 30, 120 }, 7, 6 }, // G, second row
        { { 100, 120 }, 7, 7 }, // right half of G: the end
        { { 300, 160 }, 7, 7 }, // the empty area after the last picture
        { { 30, 400 }, 7, 7 }, // below the last row
        { { 0, 0 }, 7, 0 }, // in the margin
        { { -50, -50 }, 7, 0 },
        { { 30, 50 }, 0, 0 },
    };
    // For example, (300, 160) lies in the second row, third column, which would be cell 8; with
    // seven pictures the result is cut to 7. With no pictures, a point inside the first cell gives
    // 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(BackPicTableView::insertIndexAt(c.point, 10, c.count), c.index);
    }
}

TEST(BackPicTableViewGeometry, ReorderTakesTheDraggedOutAndPutsThemBackAtTheIndex)
{
    struct Case
    {
        // Positions in the list as it was before the move; they may come unordered, repeated or
        // out of range.
        QList<int> dragged;
        // Insertion index, also counted before the dragged pictures are taken out. Each dragged
        // picture that stood before it shifts the real target down by one.
        int k;
        QString order;
    };
    // Traced for { 1, 4 } at 6: taking out B and E leaves ACDFG, the index drops by two to 4, and
    // the block goes in after F, which gives ACDFBEG. The block follows list order, not the order
    // in which the positions were passed.
    const Case cases[] = {
        { { 2 }, 5, "ABDECFG" }, // C onto the left half of F
        { { 2 }, 1, "ACBDEFG" }, // C onto the right half of A
        { { 2 }, 2, "ABCDEFG" }, // C onto itself
        { { 2 }, 3, "ABCDEFG" }, // C onto its own right half
        { { 0 }, 7, "BCDEFGA" }, // A to the end
        { { 6 }, 0, "GABCDEF" }, { { 1, 4 }, 6, "ACDFBEG" }, // a block of two keeps its order
        { { 4, 1, 4 }, 0, "BEACDFG" }, // positions given unordered and twice
        { { 99 }, 0, "ABCDEFG" }, // positions not in the list are dropped
        { { -1, 2 }, 0, "CABDEFG" }, { {}, 3, "ABCDEFG" },
        { { 3 }, 40, "ABCEFGD" }, // an index past the end is the end
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.order.toStdString());
        // A new list for every case, because reorder changes the vector in place.
        Pictures pictures = picturesNamed("ABCDEFG");
        BackPicTableView::reorder(pictures, c.dragged, c.k);
        EXPECT_EQ(namesOf(pictures), c.order);
    }
}

// The payload has to survive a round trip with its order intact: { 3, 1 } is not sorted on the
// way. Data in another form reads as an empty list, the same result as a payload without
// positions, so a reader can treat both as nothing to move.
TEST(BackPicTableViewGeometry, DragDataReadsBackOnlyWhatTheListWrote)
{
    EXPECT_EQ(BackPicTableView::dragMimeType, "private.BackPicMediaIndexType");
    EXPECT_EQ(BackPicTableView::indexesFromDragData(BackPicTableView::dragData({ 3, 1 })),
        QList<int>({ 3, 1 }));
    EXPECT_TRUE(BackPicTableView::indexesFromDragData(BackPicTableView::dragData({})).isEmpty());
    // The length 8 is passed explicitly because the literal begins with a zero byte; without it
    // the array would be empty and repeat the first case. The last entry cuts a payload of three
    // positions short, which must drop the whole of it and not return the part that is still
    // complete.
    for (const QByteArray &foreign :
        { QByteArray(), QByteArray("2"), QByteArray("\x00\x00\x00\x01\x00\x00\x00\x02", 8),
            BackPicTableView::dragData({ 1, 2, 3 }).left(9) })
        EXPECT_TRUE(BackPicTableView::indexesFromDragData(foreign).isEmpty());
}

// Opens the dialog on the fixture's first page and offers the gestures the tests are built from.
// Helpers that take or return an index use the dialog's current order, so an index has to be
// looked up again after a move.
class BackPicList : public MenuDialogsFixture
{
protected:
    void SetUp() override
    {
        MenuDialogsFixture::SetUp();
        // openWith dereferences the page's drawer after a cast without checking it, so the pages
        // need a drawer before the first opening.
        for (const auto &page : dvd->pageArray())
            page->setMenu_drawer(BackgroundRenderData::defaultDrawer());
        dialog = new BackgroundPictureWindowController(window.get()); // the window owns it
    }
    // Puts the pictures on the page before the dialog is shown, because showForPage takes its
    // working list from there. Tests that call it repeatedly end the previous opening with reject
    // first.
    void openWith(const QString &names)
    {
        std::dynamic_pointer_cast<BackgroundRenderData>(first->menu_drawer())
            ->setImageItemArray(picturesNamed(names));
        dialog->showForPage(dvd, first, DVDLibraryResource::share(), window.get());
        // Tab 1 holds the picture list. Switching away from it hides the list, which one of the
        // tests uses to stop the cell animations.
        dialog->imageModeTabView()->setCurrentIndex(1);
        list = dialog->listTableView();
    }
    // Reads the dialog's working array, which differs from the page's own array until the changes
    // are applied.
    QString order() const { return namesOf(dialog->multiSourceArray()); }
    QString selected() const
    {
        return dialog->selectedImageItem() ? dialog->selectedImageItem()->path().left(1)
                                           : QString();
    }
    // Finds the cell through the picture at this position, so the result follows the current order
    // even if the cells are stored in another one. The index is not checked and must be below the
    // number of pictures.
    MultiListImageItemView *cell(int index) const
    {
        return list->cellForPicture(dialog->multiSourceArray()[size_t(index)].get());
    }
    // A point in list coordinates in the left (or right) half of cell index.
    QPointF inCell(int index, bool rightHalf = false) const
    {
        // Both offsets stay clear of the middle of a 100 wide cell, so the half is unambiguous. At
        // gap 10, cell 5 starts at (510, 10): its left point is (530, 55) with insertion index 5,
        // its right point (590, 55) with index 6.
        return BackPicTableView::cellFrame(index, list->gap()).topLeft()
            + QPointF(rightHalf ? 80 : 20, 45);
    }
    // Drag ends are reported in global coordinates, while cell frames are in list coordinates, so
    // end points pass through here.
    QPoint global(const QPointF &inList) const { return list->mapToGlobal(inList.toPoint()); }
    // Outside the scroll area: above the dialog's tabs.
    QPoint outside() const { return dialog->listScrollView()->mapToGlobal(QPoint(-30, -30)); }
    // The buttons argument is the state while the event is handled: the left button for a press or
    // a dragging move, none for a release. sendEvent delivers synchronously, so the handlers have
    // run when this returns.
    void send(QWidget *target, QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(target, &event);
    }
    // Presses the cell at the point (cell coordinates) and moves the pointer by 20: a drag
    // starts through the list's runner, which ends it at end.
    QList<int> pressAndDrag(int index, const QPointF &inCellPoint, const QPoint &end)
    {
        QList<int> carried;
        bool started = false;
        // Stands in for the system's drag loop, which would block until a real pointer is
        // released. The list takes the returned global point as the place where the drag ended.
        list->setDragRunner([&](QDrag *drag) {
            started = true;
            EXPECT_TRUE(drag->mimeData()->hasFormat(BackPicTableView::dragMimeType));
            carried = BackPicTableView::indexesFromDragData(
                drag->mimeData()->data(BackPicTableView::dragMimeType));
            EXPECT_FALSE(drag->pixmap().isNull());
            return end;
        });
        // Looked up once, before the press, because the drag may change which cell belongs to this
        // index.
        MultiListImageItemView *pressed = cell(index);
        send(pressed, QEvent::MouseButtonPress, inCellPoint, Qt::LeftButton);
        send(pressed, QEvent::MouseMove, inCellPoint + QPointF(20, 0), Qt::LeftButton);
        send(pressed, QEvent::MouseButtonRelease, inCellPoint + QPointF(20, 0), Qt::NoButton);
        // Position -1 cannot come from a real cell, so it tells a drag that never started from one
        // that carried no positions.
        if (!started)
            return { -1 };
        return carried;
    }
    // A drag of files from outside over the point, and dropped there when drop is set.
    bool dragFiles(const QStringList &paths, const QPointF &at, bool drop)
    {
        // Lives on the stack through the whole sequence, because the drag events keep only a
        // pointer to it.
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(list, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(list, &move);
        // As in a real drag, a drop follows only an accepted move. Without drop the result is
        // whether the list would take the files; with it, whether it took them.
        if (!move.isAccepted() || !drop)
            return move.isAccepted();
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(list, &dropped);
        return dropped.isAccepted();
    }

    BackgroundPictureWindowController *dialog = nullptr;
    // Null until openWith has fetched it from the dialog, which keeps ownership.
    BackPicTableView *list = nullptr;
};

TEST_F(BackPicList, SixCellsOf100By90ARowInAListOf620)
{
    openWith("ABCDEFG");
    EXPECT_EQ(dialog->listScrollView()->viewport()->width(), 620);
    EXPECT_FLOAT_EQ(list->gap(), 10);
    EXPECT_EQ(list->rowCount(), 2);
    // A lower bound only: two rows need 2 * 90 + 2 * 10 = 200, but the list grows to the scroll
    // area if that is taller.
    EXPECT_GE(list->height(), 200);
    // An ASSERT, because the loop below dereferences the cell of each index.
    ASSERT_EQ(list->cells().size(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Compares the frame a cell is heading for, not its present geometry, since cells slide
        // into place after the list opens.
        EXPECT_EQ(cell(i)->targetFrame(), BackPicTableView::cellFrame(i, 10).toRect());
        EXPECT_EQ(cell(i)->accessibleName(), order().mid(i, 1) + ".png");
    }
    EXPECT_EQ(cell(6)->targetFrame().topLeft(), QPoint(10, 100));
    // The cells settle where they belong.
    EXPECT_TRUE(settled([&] { return cell(6)->geometry() == cell(6)->targetFrame(); }));
    EXPECT_EQ(selected(), "A"); // each opening starts with the first picture selected
    screenshot(dialog, QStringLiteral("background-picture-list"));
}

TEST_F(BackPicList, APressSelectsAndDraggingInsideMovesThePicture)
{
    struct Case
    {
        int dragged;
        int target;
        bool rightHalf;
        QString order;
    };
    // Target and half become an insertion index: the left half of F is 5, and with C taken out
    // that is slot 4, hence ABDECFG. The right half of B is 2, the place C already has, so the
    // order stays as it was.
    const Case cases[] = {
        { 2, 5, false, "ABDECFG" },
        { 2, 0, true, "ACBDEFG" },
        { 2, 2, false, "ABCDEFG" }, // onto itself
        { 2, 1, true, "ABCDEFG" }, // onto the right half of the cell before it
        { 0, 6, true, "BCDEFGA" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order.toStdString());
        openWith("ABCDEFG");
        // Noted before the drag, since afterwards the same index may hold another picture. The
        // selection has to follow the picture and not the position.
        const QString name = order().mid(c.dragged, 1);
        const QList<int> carried
            = pressAndDrag(c.dragged, QPointF(50, 45), global(inCell(c.target, c.rightHalf)));
        EXPECT_EQ(carried, QList<int>({ c.dragged }));
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(selected(), name);
        EXPECT_FALSE(dialog->selectedImageItem()->draggedImage().isNull());
        // -1 means that no insertion marker is shown; it must be gone once the drag has ended.
        EXPECT_EQ(list->insertIndex(), -1);
        // The page keeps its own order until Apply.
        EXPECT_EQ(namesOf(std::dynamic_pointer_cast<BackgroundRenderData>(first->menu_drawer())
                              ->imageItemArray()),
            "ABCDEFG");
        dialog->reject();
    }
}

TEST_F(BackPicList, TheListTakesTheTileKeysAndItsCellsAreSelectableTiles)
{
    struct Case
    {
        int pressed;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        QString selected;
        QString order;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // With eight pictures the first row holds A to F and the second G and H. Down from B adds six
    // and lands on H, while Right on F stays there instead of wrapping to G. With Ctrl the picture
    // itself moves: A goes down six places to index 6, which gives BCDEFGAH.
    const Case cases[] = {
        { 2, { { Qt::Key_Right, none } }, "D", "ABCDEFGH" },
        { 2, { { Qt::Key_Left, none } }, "B", "ABCDEFGH" },
        { 1, { { Qt::Key_Down, none } }, "H", "ABCDEFGH" }, // six a row
        { 7, { { Qt::Key_Up, none } }, "B", "ABCDEFGH" },
        { 5, { { Qt::Key_Right, none } }, "F", "ABCDEFGH" }, // the row's end
        { 2, { { Qt::Key_Right, ctrl } }, "C", "ABDCEFGH" },
        { 2, { { Qt::Key_Left, ctrl }, { Qt::Key_Left, ctrl } }, "C", "CABDEFGH" },
        { 0, { { Qt::Key_Down, ctrl } }, "A", "BCDEFGAH" },
        { 2, { { Qt::Key_Delete, none } }, "D", "ABDEFGH" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order.toStdString());
        openWith("ABCDEFGH");
        // Key events go to the focus widget, and a widget gets real focus only in an active
        // window.
        ASSERT_TRUE(activate(dialog));
        QTest::mouseClick(cell(c.pressed), Qt::LeftButton, {}, QPoint(50, 45));
        ASSERT_TRUE(list->hasFocus() || cell(c.pressed)->hasFocus());
        // The focus widget is asked for again before each key, because moving or deleting a
        // picture may hand the focus to another cell.
        for (const auto &[key, modifiers] : c.keys)
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(selected(), c.selected);
        for (int i = 0; i < int(c.order.size()); ++i) {
            QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(cell(i));
            ASSERT_TRUE(tile);
            EXPECT_EQ(tile->role(), QAccessible::ListItem);
            EXPECT_TRUE(tile->state().selectable);
            // The letters are distinct, so this demands that exactly the tile of the selected
            // picture reports itself selected and that the others do not.
            EXPECT_EQ(bool(tile->state().selected), c.order.mid(i, 1) == c.selected) << i;
        }
        dialog->reject();
    }
}

TEST_F(BackPicList, CellsStillMovingInSettleWhereTheNewOrderPutsThem)
{
    openWith("ABC");
    // At once, while the new cells still slide in from above the list.
    list->doOwnDragEndedAt(global(inCell(2, true)), BackPicTableView::dragData({ 0 }));
    // The right half of the last cell is index 3; without A that becomes 2, the end of the list.
    ASSERT_EQ(order(), "BCA");
    // Compares real geometry with the frame that belongs to each position in the present order, so
    // it stays valid for the later moves.
    const auto resting = [&] {
        for (int i = 0; i < 3; ++i)
            if (cell(i)->geometry() != BackPicTableView::cellFrame(i, list->gap()).toRect())
                return false;
        return true;
    };
    EXPECT_TRUE(settled(resting));
    // Hidden, the list places its cells at once, and no earlier move still runs to pull
    // them back.
    list->doOwnDragEndedAt(global(inCell(0)), BackPicTableView::dragData({ 2 }));
    // The second drag has brought A back to the front. This makes sure that an animation is really
    // running when the list is hidden in the next step; otherwise the checks at the end would
    // prove nothing.
    ASSERT_TRUE(cell(0)->isMoving());
    dialog->imageModeTabView()->setCurrentIndex(0);
    list->doOwnDragEndedAt(global(inCell(0)), BackPicTableView::dragData({ 2 }));
    ASSERT_EQ(order(), "CAB");
    EXPECT_TRUE(resting());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(cell(i)->isMoving()) << i;
}

TEST_F(BackPicList, APressInTheBorderOfACellNeitherSelectsNorDrags)
{
    openWith("ABC");
    // The press is 2 from the cell's left edge, which is still border, so no drag starts and the
    // helper answers -1. A stays selected from the opening.
    EXPECT_EQ(pressAndDrag(2, QPointF(2, 45), global(inCell(0))), QList<int>({ -1 }));
    EXPECT_EQ(selected(), "A");
    EXPECT_EQ(order(), "ABC");
    // A press and release without a move selects only.
    send(cell(2), QEvent::MouseButtonPress, QPointF(50, 45), Qt::LeftButton);
    send(cell(2), QEvent::MouseButtonRelease, QPointF(50, 45), Qt::NoButton);
    EXPECT_EQ(selected(), "C");
    EXPECT_EQ(order(), "ABC");
}

TEST_F(BackPicList, DraggingOutOfTheListDeletesAndMovesTheSelection)
{
    openWith("ABCD");
    // The selected last picture: the one before it becomes selected.
    pressAndDrag(3, QPointF(50, 45), outside());
    EXPECT_EQ(order(), "ABC");
    // A puff shows where it went, and fades away.
    const auto puff = []() -> QWidget * {
        // Searches the top-level windows by accessible name each time it is called, since the puff
        // is a window of its own and may be destroyed between two calls.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->accessibleName() == "Picture removed" && widget->isVisible())
                return widget;
        return nullptr;
    };
    // Must come straight after the drag: the puff fades by itself, so waiting first could miss it.
    ASSERT_NE(puff(), nullptr);
    EXPECT_TRUE(puff()->geometry().contains(outside()));
    EXPECT_TRUE(settled([&] { return puff() == nullptr; }));
    // The press had selected D, the last picture, so no later one could take over the selection.
    EXPECT_EQ(selected(), "C");
    EXPECT_EQ(list->cells().size(), 3);
    // A middle one: the next one.
    pressAndDrag(1, QPointF(50, 45), outside());
    EXPECT_EQ(order(), "AC");
    EXPECT_EQ(selected(), "C");
    dialog->reject();

    // Removing the only picture leaves neither a cell nor a selected item, the case in which there
    // is no neighbour to select.
    openWith("A");
    pressAndDrag(0, QPointF(50, 45), outside());
    EXPECT_EQ(order(), "");
    EXPECT_EQ(selected(), "");
    EXPECT_TRUE(list->cells().isEmpty());
}

TEST_F(BackPicList, TheMarkerFollowsADragInsideAndGoesOutside)
{
    openWith("ABCDEFG");
    // Takes a point in list coordinates, unlike doOwnDragEndedAt, which takes a global one. The
    // right half of cell 4 gives index 5, and the dialog has to report the same index as the list.
    list->draggingSessionMovedTo(inCell(4, true));
    EXPECT_EQ(list->insertIndex(), 5);
    EXPECT_EQ(dialog->insertIndex(), 5);
    list->draggingSessionMovedTo(list->mapFromGlobal(outside()));
    EXPECT_EQ(list->insertIndex(), -1);
}

TEST_F(BackPicList, PositionsReadBackFromADragAreCheckedAgainstTheList)
{
    openWith("ABCD");
    struct Case
    {
        QByteArray payload;
        QString order;
    };
    // The first three payloads hold no usable position and must leave the order alone. In the last
    // one the repeated 3 counts once and 17 is dropped, so D alone moves to the front.
    const Case cases[] = {
        { BackPicTableView::dragData({ 9 }), "ABCD" },
        { BackPicTableView::dragData({ -3 }), "ABCD" },
        { QByteArray("not positions"), "ABCD" },
        { BackPicTableView::dragData({ 3, 3, 17 }), "DABC" },
    };
    // The cases run one after another on the same list, so the last expected order also depends on
    // the earlier ones having changed nothing.
    for (const Case &c : cases) {
        list->doOwnDragEndedAt(global(inCell(0)), c.payload);
        EXPECT_EQ(order(), c.order);
    }
    // Nothing is deleted for positions that are not in the list.
    list->doOwnDragEndedAt(outside(), BackPicTableView::dragData({ 4, 40 }));
    EXPECT_EQ(order(), "DABC");
}

TEST_F(BackPicList, DroppedFilesAreImportedAtTheDropPointSkippingOnesThatAreNoPictures)
{
    openWith("ABC");
    const QString bad = TestSupport::inputFixture("not-a-photo.png", "plain text");
    // The unreadable file sits between two good ones, so the test also shows that skipping it
    // leaves no hole and keeps the others in order.
    const QStringList files = { pictureOf(320, 240), bad, pictureOf(640, 360) };
    // Hovering shows the marker in the right half of A.
    EXPECT_TRUE(dragFiles(files, inCell(0, true), false));
    EXPECT_EQ(list->insertIndex(), 1);
    EXPECT_TRUE(dragFiles(files, inCell(0, true), true));
    // The drop only starts the import; the pictures and the message are there once loading has
    // ended.
    ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    QStringList paths;
    for (const auto &picture : dialog->multiSourceArray())
        paths << picture->path();
    // Both pictures go in at index 1, after A, in the order in which they were dropped.
    EXPECT_EQ(paths,
        QStringList({ "A.png", pictureOf(320, 240), pictureOf(640, 360), "B.png", "C.png" }));
    EXPECT_EQ(list->cells().size(), 5);
    EXPECT_EQ(list->insertIndex(), -1);
    EXPECT_EQ(dialog->insertIndex(), -1);
    // The file left out is named, window-modal on the dialog.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), dialog);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->informativeText(), QStringLiteral("“not-a-photo.png”: not a picture"));
    // The message has to be closed before the next drop, because the list refuses files while
    // another window is modal above the dialog.
    box->done(0);

    // A drop below the last row appends.
    EXPECT_TRUE(dragFiles({ pictureOf(400, 400) }, QPointF(300, list->height() - 2), true));
    // The point is 2 above the lower edge of the list and past the last picture, so its index is
    // cut to the number of pictures.
    ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(dialog->multiSourceArray().back()->path(), pictureOf(400, 400));
}

// "Add Pictures…" with what a person might choose: the camera photos and the 16-bit PNG join
// the slideshow, the files left out are named once, on the dialog.
TEST_F(BackPicList, AddPicturesTakesCameraPhotosAndNamesWhatItLeavesOut)
{
    openWith("AB");
    // QFile::copy does not overwrite, so the copies need a folder without files from an earlier
    // run.
    const QString folder = TestSupport::freshFolder("back-pictures-inputs");
    QStringList chosen;
    for (const QString &file : ImportInputs::mixed(false)) {
        chosen << QDir(folder).filePath(QFileInfo(file).fileName());
        ASSERT_TRUE(QFile::copy(file, chosen.back()));
    }
    QTest::mouseClick(dialog->addPicturesButton(), Qt::LeftButton);
    QFileDialog *panel = ImportInputs::shownPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->nameFilters(), QStringList { MenuDialogPanels::pictureNameFilter() });
    // The measurement covers the choice in the panel and the wait until the pictures have arrived.
    // The ASSERT inside leaves only the lambda, so after a timeout the checks below still run.
    const TestSupport::Cost cost = TestSupport::costOf([&] {
        ImportInputs::chooseInPanel(panel, chosen);
        // Five is A and B plus the three files that can be used.
        ASSERT_TRUE(settled([&] { return dialog->multiSourceArray().size() == 5; }));
    });
    QStringList paths;
    for (const auto &picture : dialog->multiSourceArray())
        paths << QFileInfo(picture->path()).fileName();
    EXPECT_EQ(paths,
        QStringList({ "A.png", "B.png", "camera-6000x4000-orientation6.jpg",
            "camera-8000x6000-orientation6.jpg", "velmora-16bit.png" }));
    QMessageBox *box = ImportInputs::shownMessage();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), dialog);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->informativeText(), ImportInputs::picturesLeftOut(false));
    box->done(0);
    std::printf("[ cost ] background Add Pictures: %.2f s, %lld MiB\n", cost.seconds,
        static_cast<long long>(cost.peakBytes >> 20));
    EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
}

TEST_F(BackPicList, FilesAreRefusedWhileAnotherWindowIsModalAboveTheDialog)
{
    openWith("AB");
    QTest::mouseClick(dialog->addPicturesButton(), Qt::LeftButton);
    QWidget *panel = QApplication::activeModalWidget();
    ASSERT_NE(panel, nullptr);
    // The dialog is modal itself, so this makes sure that the active modal window is really the
    // panel above it.
    ASSERT_NE(panel, dialog);
    EXPECT_FALSE(list->acceptsFileDrops());
    EXPECT_FALSE(dragFiles({ pictureOf(320, 240) }, inCell(0), true));
    EXPECT_EQ(list->insertIndex(), -1);
    EXPECT_EQ(order(), "AB");
    panel->close();
    // Closing the panel must open the list for files again, otherwise the refusal during the
    // import below could not be told from this one.
    EXPECT_TRUE(settled([&] { return list->acceptsFileDrops(); }));

    // Nor while an import runs: its pictures come back to the main thread only later.
    dialog->importImageDataFromFile({ pictureOf(320, 240) }, 0);
    // Asked before the event loop runs again, so the import started above cannot have been
    // delivered yet.
    EXPECT_FALSE(list->acceptsFileDrops());
    EXPECT_FALSE(dragFiles({ pictureOf(640, 360) }, inCell(0), true));
    ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    // A, B and the one imported picture. The file offered during the import was refused and not
    // queued for later.
    EXPECT_EQ(dialog->multiSourceArray().size(), 3u);
    EXPECT_TRUE(list->acceptsFileDrops());
}

TEST_F(BackPicList, TheDeleteKeyAndTheDeleteButtonRemoveTheSelectedPicture)
{
    openWith("ABC");
    // Selects B with a press and release that contain no move, so no drag starts.
    send(cell(1), QEvent::MouseButtonPress, QPointF(50, 45), Qt::LeftButton);
    send(cell(1), QEvent::MouseButtonRelease, QPointF(50, 45), Qt::NoButton);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(order(), "AC");
    // C moved into the place of the deleted B and took the selection. The button then deletes C,
    // and A, the picture before it, is selected.
    EXPECT_EQ(selected(), "C");
    QTest::mouseClick(dialog->deletePictureButton(), Qt::LeftButton);
    EXPECT_EQ(order(), "A");
    EXPECT_EQ(selected(), "A");
}

TEST_F(BackPicList, ClosingEmptiesTheListAndTheSelection)
{
    openWith("ABC");
    // Selects a picture other than the first, so that the reopening below shows the selection
    // starting afresh and not being carried over.
    dialog->b_selectBackImageItem(dialog->multiSourceArray()[2]);
    dialog->reject();
    EXPECT_TRUE(dialog->multiSourceArray().empty());
    EXPECT_EQ(dialog->selectedImageItem(), nullptr);
    EXPECT_TRUE(list->cells().isEmpty());
    openWith("DE");
    EXPECT_EQ(selected(), "D");
}

} // namespace
