/*
 * Checks the sheet that reorders and deletes photos, from its static grid arithmetic up to mouse,
 * band, drag and keyboard input. The photos are one-letter items, so an order can be compared as a
 * string such as "ACEBDF". The sheet edits the caller's list in place, which lets a test read the
 * new order while the sheet is open; the removed photos are checked after it closes, through the
 * completion block. Thumbnail size comes from a static ratio, so the tests that depend on
 * positions set it to 1 first.
 */
#include "TestSupport.h"
#include "support/AccessibleNames.h"
#include "support/KeyWitness.h"
#include "support/WhileOpen.h"

#include <View/SlideshowView/BusyWindowController.h>
#include <View/SlideshowView/ResortableBackView.h>
#include <View/SlideshowView/ResortableThumbnailView.h>
#include <View/SlideshowView/SortWndCtrl.h>
#include <slideshow/PhotoItem.h>

#include <QAccessible>
#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using TestSupport::Between;
using TestSupport::eventually;
using Items = SortWndCtrl::Items;

// Makes one photo for each letter, named by it, with an 80 by 60 thumbnail. The hue comes from the
// letter's code: 'A' is 65, and 65 * 40 % 360 = 80.
Items photos(const QString &names)
{
    Items items;
    for (const QChar name : names) {
        auto photo = std::make_shared<PhotoItem>();
        photo->setStrImageName(QString(name));
        QImage thumbnail(80, 60, QImage::Format_RGB32);
        thumbnail.fill(QColor::fromHsv((name.unicode() * 40) % 360, 200, 200));
        photo->setImgThumbnail(thumbnail);
        items.push_back(photo);
    }
    return items;
}

QString namesOf(const Items &items)
{
    QString names;
    for (const auto &item : items)
        names += item->strImageName();
    return names;
}

// Runs body once the sheet's grid is built, then presses Done.
void whileOpen(
    SortWndCtrl &sheet, Items &items, const std::function<void()> &body, int *changes = nullptr)
{
    whileOpenRun(
        &sheet,
        [&] {
            // The callback holds a copy of the pointer, so the counter must outlive the sheet's
            // use of it; a null pointer means the changes are not counted.
            sheet.startResortingItems(items, [changes] {
                if (changes)
                    ++*changes;
            });
        },
        [&] {
            // The grid is filled while events are processed, so a body that indexes the views has
            // to wait until there is one view for each item. A timeout is reported, but the body
            // still runs.
            EXPECT_TRUE(eventually(
                [&] {
                    return !sheet.isBuilding() && sheet.thumbnailViews().size() == items.size();
                },
                Between::ProcessEvents));
            body();
        },
        [&] { sheet.doneButton()->click(); });
}

// Makes the given views the whole choice by clearing the old one first. It sets the flags
// directly, without mouse or focus, and the indices must be within the present views.
void choose(SortWndCtrl &sheet, std::initializer_list<int> indices)
{
    sheet.cancelAllThumbnailViews();
    for (const int i : indices)
        sheet.thumbnailViews()[size_t(i)]->setBIsChoosen(true);
}

TEST(SortWndCtrl, theGridPlacesThumbnailsFromTheTopLeft)
{
    ResortableThumbnailView::updateResizeRatio(1);
    EXPECT_EQ(ResortableThumbnailView::frameSize(), QSizeF(130, 100));
    // Thumbnails are 130 wide and 10 apart, so a column takes 140: (700 - 10) / 140 gives 4 whole
    // columns. A fifth would need a width of 710.
    EXPECT_EQ(ResortableBackView::columnsFor(700), 4);
    // Ten photos in four columns need three rows, 3 * 100 + 4 * 10 = 340. The grid is at least as
    // high as the area it is shown in, hence 400 in the first case and 340 in the second.
    EXPECT_EQ(SortWndCtrl::gridHeight(700, 400, 10), 400);
    EXPECT_EQ(SortWndCtrl::gridHeight(700, 200, 10), 340);
    // Here y counts from the bottom: the top row is at 400 - 10 - 100 = 290. Index 5 is row 1,
    // column 1, so x = 10 + 140 = 150 and y = 290 - 110 = 180.
    EXPECT_EQ(SortWndCtrl::thumbnailFrame(0, 700, 400), QRectF(10, 290, 130, 100));
    EXPECT_EQ(SortWndCtrl::thumbnailFrame(5, 700, 400), QRectF(150, 180, 130, 100));
    // The picture keeps its aspect ratio inside a 5 pixel margin, a space of 120 by 90. At 4:3 it
    // fills it; at 0.75 it is 90 * 0.75 = 67.5 wide and centred, at (130 - 67.5) / 2 = 31.25.
    EXPECT_EQ(
        ResortableThumbnailView::displayFrame(QSizeF(130, 100), 4.0 / 3.0), QRectF(5, 5, 120, 90));
    EXPECT_EQ(
        ResortableThumbnailView::displayFrame(QSizeF(130, 100), 0.75), QRectF(31.25, 5, 67.5, 90));
}

TEST(ResortableBackView, theInsertionIndexIsTheGapNearestThePointer)
{
    ResortableThumbnailView::updateResizeRatio(1);
    const QSizeF grid(700, 400);
    // The gaps lie at x = 5, 145, 285, 425 and 565, and y counts from the bottom. The first point
    // is the exact centre of photo 1, 70 from the gap on either side, and goes to the right one.
    // The second is nearest to column 4 of row 2, index 12, which is cut back to the end of ten
    // photos: index 10, column 2. A point outside the grid is brought to its edge.
    const struct
    {
        QPointF p;
        int row, column, index;
    } cases[] = {
        { { 215, 300 }, 0, 2, 2 },
        { { 600, 100 }, 2, 2, 10 },
        { { -50, 500 }, 0, 0, 0 },
        { { 10, 200 }, 1, 0, 4 },
        { { 700, 200 }, 1, 4, 8 },
    };
    for (const auto &c : cases) {
        const auto insertion = ResortableBackView::insertionAt(c.p, grid, 10);
        EXPECT_EQ(insertion.row, c.row) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(insertion.column, c.column) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(insertion.index, c.index) << c.p.x() << "," << c.p.y();
    }
    // The line stands in the middle of the gap between x = 280 and 290 and is one row pitch long,
    // 395 - 285 = 110.
    EXPECT_EQ(
        ResortableBackView::insertionAt({ 215, 300 }, grid, 10).line, QLineF(285, 395, 285, 285));
}

TEST(SortWndCtrl, aDropMovesTheChosenPhotosInTheirOrder)
{
    // The index counts gaps in the order before the move. With B and D chosen, 5 means before F:
    // the two are taken out and go in after A, C and E. 2 means before C, and 6 is the end.
    const struct
    {
        int index;
        const char *order;
    } cases[] = { { 5, "ACEBDF" }, { 0, "BDACEF" }, { 2, "ABDCEF" }, { 6, "ACEFBD" } };
    QWidget window;
    window.show();
    SortWndCtrl sheet(&window);
    for (const auto &c : cases) {
        Items items = photos("ABCDEF");
        int changes = 0;
        // Starts with a null entry, so the list can be empty at the end just if the completion
        // block ran and handed over an empty one.
        Items removed { nullptr };
        // Set again for each case, because the block refers to a list that lives for one pass of
        // the loop.
        sheet.setBlkSortCompleted([&](const Items &gone) { removed = gone; });
        whileOpen(
            sheet, items,
            [&] {
                choose(sheet, { 1, 3 });
                sheet.resortAtIndex(c.index);
                EXPECT_EQ(namesOf(items), c.order);
                // The views follow the items.
                EXPECT_TRUE(
                    sheet.thumbnailViews()[size_t(QString(c.order).indexOf('B'))]->bIsChoosen());
            },
            &changes);
        EXPECT_EQ(namesOf(items), c.order) << c.index;
        EXPECT_TRUE(sheet.bDidChange());
        // Moving two photos in one drop is reported as one change.
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(removed.empty());
    }
}

TEST(SortWndCtrl, deletingRemovesTheChosenPhotosAtOnceAndHandsThemOver)
{
    SortWndCtrl sheet;
    Items items = photos("ABCDEF");
    Items removed;
    sheet.setBlkSortCompleted([&](const Items &gone) { removed = gone; });
    whileOpen(sheet, items, [&] {
        choose(sheet, { 1, 3 });
        // The key goes to one thumbnail, but both chosen photos are removed, B and D.
        QTest::keyClick(sheet.thumbnailViews()[1], Qt::Key_Delete);
        EXPECT_EQ(namesOf(items), "ACEF");
        EXPECT_EQ(sheet.thumbnailViews().size(), 4u);
        // Nothing chosen: nothing removed.
        QTest::keyClick(sheet.backView(), Qt::Key_Backspace);
        EXPECT_EQ(namesOf(items), "ACEF");
    });
    // The removed photos are handed over in their old order. Closing also clears the views, so
    // pointers taken from thumbnailViews must not be kept beyond the body.
    EXPECT_EQ(namesOf(removed), "BD");
    EXPECT_TRUE(sheet.thumbnailViews().empty());
}

TEST(SortWndCtrl, closingWithoutAChangeReportsNone)
{
    SortWndCtrl sheet;
    Items items = photos("ABC");
    // The null entry shows that the completion block runs even when nothing changed.
    Items removed { nullptr };
    sheet.setBlkSortCompleted([&](const Items &gone) { removed = gone; });
    BusyWindowController &busy = BusyWindowController::sharedBusyWindowController();
    whileOpen(sheet, items, [&] {
        // By the time the body runs the grid is built, so the busy window exists but must be
        // hidden again.
        ASSERT_NE(busy.window(), nullptr);
        EXPECT_FALSE(busy.window()->isVisible());
        EXPECT_EQ(unnamedControls(sheet), QStringList());
    });
    EXPECT_FALSE(sheet.bDidChange());
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(namesOf(items), "ABC");
}

// Delivers one mouse event straight to the widget and returns once it is handled, so a test can
// check the state between press, move and release. The buttons argument is what is held after the
// event: a release passes NoButton.
void send(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

TEST(SortWndCtrl, clicksAndTheBandChooseAndADropOnTheGridReorders)
{
    ResortableThumbnailView::updateResizeRatio(1);
    SortWndCtrl sheet;
    Items items = photos("ABCDEF");
    whileOpen(sheet, items, [&] {
        const auto &views = sheet.thumbnailViews();
        const QPointF centre(65, 50);
        QTest::mouseClick(views[1], Qt::LeftButton, {}, centre.toPoint());
        QTest::mouseClick(views[3], Qt::LeftButton, Qt::ControlModifier, centre.toPoint());
        EXPECT_TRUE(views[1]->bIsChoosen());
        EXPECT_TRUE(views[3]->bIsChoosen());
        // A click in a chosen thumbnail's margin unchooses it only.
        QTest::mouseClick(views[3], Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_TRUE(views[1]->bIsChoosen());
        EXPECT_FALSE(views[3]->bIsChoosen());
        // A click on an unchosen one chooses it alone.
        QTest::mouseClick(views[2], Qt::LeftButton, {}, centre.toPoint());
        EXPECT_FALSE(views[1]->bIsChoosen());
        EXPECT_TRUE(views[2]->bIsChoosen());

        // A band over the first two of the top row, from the empty area above them.
        ResortableBackView *grid = sheet.backView();
        // Four pixels up and left of the first thumbnail lies in the grid's 10 pixel margin, so
        // the press starts a band instead of hitting a photo.
        const QPoint start = views[0]->geometry().topLeft() + QPoint(-4, -4);
        send(grid, QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(grid, QEvent::MouseMove, views[1]->geometry().center(), Qt::LeftButton);
        EXPECT_TRUE(views[0]->bIsChoosen());
        EXPECT_TRUE(views[1]->bIsChoosen());
        EXPECT_FALSE(views[2]->bIsChoosen());
        // Shrunk again without Ctrl: exactly what it touches.
        send(grid, QEvent::MouseMove, views[0]->geometry().center(), Qt::LeftButton);
        EXPECT_FALSE(views[1]->bIsChoosen());
        send(grid, QEvent::MouseButtonRelease, views[0]->geometry().center(), Qt::NoButton);
        EXPECT_TRUE(grid->rctChoosenFrame().isNull());
        // Ctrl: the band adds, and shrinking it keeps what it touched.
        send(grid, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::ControlModifier);
        send(grid, QEvent::MouseMove, views[2]->geometry().center(), Qt::LeftButton,
            Qt::ControlModifier);
        send(grid, QEvent::MouseMove, views[1]->geometry().center(), Qt::LeftButton,
            Qt::ControlModifier);
        send(grid, QEvent::MouseButtonRelease, views[1]->geometry().center(), Qt::NoButton);
        EXPECT_TRUE(views[0]->bIsChoosen());
        EXPECT_TRUE(views[1]->bIsChoosen());
        EXPECT_TRUE(views[2]->bIsChoosen());

        // Choose B and D, then a drag of the private type over the gap before F and a drop.
        choose(sheet, { 1, 3 });
        QMimeData mime;
        mime.setData(ResortableThumbnailView::dragType(), QByteArray());
        // Half a thumbnail left of F's centre is its left edge, closest to the gap in front of F
        // at index 5.
        const QPointF beforeF = views[5]->geometry().center() - QPointF(65, 0);
        QDragEnterEvent enter(beforeF.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(grid, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(beforeF.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(grid, &move);
        EXPECT_EQ(grid->iInsertIndex(), 5);
        EXPECT_FALSE(grid->insertLine().isNull());
        // The enter, move and drop events are sent in the order of a real drag. The move sets the
        // index and the line; the drop moves the chosen photos there and clears the line. The
        // result matches the drop at index 5 in the test above that calls resortAtIndex.
        QDropEvent drop(beforeF, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(grid, &drop);
        EXPECT_EQ(namesOf(items), "ACEBDF");
        EXPECT_TRUE(grid->insertLine().isNull());
        // Other data is refused.
        QMimeData text;
        text.setText("B");
        QDragEnterEvent other(beforeF.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(grid, &other);
        EXPECT_FALSE(other.isAccepted());
    });
}

} // namespace

TEST(SortWndCtrl, arrowsChooseTheNeighbourAndCtrlArrowsMoveThePhotoAsADragDoes)
{
    ResortableThumbnailView::updateResizeRatio(1);
    struct Case
    {
        int start; // the photo clicked first
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        // A value of -2 is replaced by the column count once the sheet is open, since the photo
        // below index 0 has that index.
        int current; // the only chosen photo after, or -1 for a reorder case
        bool rowMove; // a Down or Up: the expected order is built from the columns
        // The word "row" stands for an order that depends on the column count and is built in the
        // loop.
        QString order; // the photos' order after; empty: unchanged
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const std::vector<Case> cases = {
        { 0, { { Qt::Key_Right, none } }, 1, false, {} },
        { 2, { { Qt::Key_Left, none } }, 1, false, {} },
        { 0, { { Qt::Key_Left, none } }, 0, false, {} }, // the grid's start
        { 0, { { Qt::Key_Down, none } }, -2, true, {} }, // a row down: index = columns
        { 0, { { Qt::Key_Right, ctrl } }, 1, false, "BACDEFGHIJ" },
        { 3, { { Qt::Key_Left, ctrl }, { Qt::Key_Left, ctrl } }, 1, false, "ADBCEFGHIJ" },
        { 9, { { Qt::Key_Right, ctrl } }, 9, false, {} }, // nothing after the last
        { 0, { { Qt::Key_Down, ctrl } }, -2, true, "row" },
    };
    for (const Case &c : cases) {
        SortWndCtrl sheet;
        Items items = photos("ABCDEFGHIJ");
        int changes = 0;
        whileOpen(
            sheet, items,
            [&] {
                // Lays the thumbnails out for the present viewport, the same width the column
                // count is taken from on the next line.
                sheet.adjustThumbnailViewFrames();
                const int columns
                    = ResortableBackView::columnsFor(sheet.scrollView()->viewport()->width());
                // With one column Down would be the same as Right. With fewer than nine, ten
                // photos still leave one below the first.
                ASSERT_GT(columns, 1);
                ASSERT_LT(columns, 9);
                // The keys are sent to the focus widget, which is null unless one of the
                // application's windows has the focus.
                ASSERT_TRUE(activate(&sheet));
                auto *clicked = sheet.thumbnailViews()[size_t(c.start)];
                QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->rect().center());
                ASSERT_TRUE(clicked->bIsChoosen());
                QWidget *focused = QApplication::focusWidget();
                ASSERT_TRUE(focused == clicked || focused == sheet.backView());
                // The focus widget is asked for again before each key, because the key before may
                // have moved the focus.
                for (const auto &[key, modifiers] : c.keys)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
                const int current = c.current == -2 ? columns : c.current;
                QString order = c.order.isEmpty() ? QStringLiteral("ABCDEFGHIJ") : c.order;
                // Ctrl+Down takes A out and puts it back at the index of the column count. With 4
                // columns the order is BCDEAFGHIJ.
                if (c.order == QStringLiteral("row")) {
                    order = QStringLiteral("BCDEFGHIJ");
                    order.insert(columns, QLatin1Char('A'));
                }
                EXPECT_EQ(namesOf(items), order) << "from " << c.start;
                EXPECT_EQ(sheet.currentIndex(), current) << "from " << c.start;
                for (int i = 0; i < 10; ++i) {
                    EXPECT_EQ(sheet.thumbnailViews()[size_t(i)]->bIsChoosen(), i == current)
                        << "chosen " << i << " from " << c.start;
                    EXPECT_EQ(sheet.thumbnailViews()[size_t(i)]->isFocusMarked(), i == current);
                }
                // Moving the choice alone, or pressing Ctrl+Right on the last photo, must not call
                // the change callback.
                EXPECT_EQ(changes > 0, !c.order.isEmpty()) << "a move is a change";
                QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(
                    sheet.thumbnailViews()[size_t(current)]);
                ASSERT_TRUE(tile);
                EXPECT_EQ(tile->role(), QAccessible::ListItem);
                EXPECT_TRUE(tile->state().selectable);
                EXPECT_TRUE(tile->state().selected);
                // Compares with a photo that is not current: index 1 when the current one is 0,
                // otherwise index 0.
                EXPECT_FALSE(QAccessible::queryAccessibleInterface(
                    sheet.thumbnailViews()[size_t(current == 0 ? 1 : 0)])
                                 ->state()
                                 .selected);
            },
            &changes);
    }
}

TEST(SortWndCtrl, spaceChoosesTheCurrentPhotoAloneAndCtrlSpaceAddsOrTakesItAway)
{
    ResortableThumbnailView::updateResizeRatio(1);
    SortWndCtrl sheet;
    Items items = photos("ABCD");
    whileOpen(sheet, items, [&] {
        ASSERT_TRUE(activate(&sheet));
        auto *first = sheet.thumbnailViews()[0];
        QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
        const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        };
        press(Qt::Key_Right);
        ASSERT_TRUE(sheet.thumbnailViews()[1]->bIsChoosen());
        // The first Ctrl+Space takes B out of the choice but leaves it the current photo, so the
        // second one can add it again.
        press(Qt::Key_Space, Qt::ControlModifier);
        EXPECT_FALSE(sheet.thumbnailViews()[1]->bIsChoosen()) << "Ctrl+Space takes it away";
        press(Qt::Key_Space, Qt::ControlModifier);
        EXPECT_TRUE(sheet.thumbnailViews()[1]->bIsChoosen()) << "and adds it again";
        auto *fourth = sheet.thumbnailViews()[3];
        // Ctrl+click adds D beside B, yet the current photo stays B: the plain Space that follows
        // keeps B and drops D, and Delete then removes B alone.
        QTest::mouseClick(fourth, Qt::LeftButton, Qt::ControlModifier, fourth->rect().center());
        press(Qt::Key_Space);
        EXPECT_TRUE(sheet.thumbnailViews()[1]->bIsChoosen());
        EXPECT_FALSE(sheet.thumbnailViews()[3]->bIsChoosen()) << "Space chooses it alone";
        press(Qt::Key_Delete);
        EXPECT_EQ(namesOf(items), "ACD") << "Delete removes the chosen photo";
    });
}
