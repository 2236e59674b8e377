/*
 * Exercises the list editor through its controller and row widgets: layout, shown names, hit
 * testing, selection, buttons, dragging and deletion. A test changes the project tree first and
 * then calls reloadListTableView(), after which each object gives access to its row. Presses
 * select a row in the ListStructure, moves turn the pointer's position into a placement and an
 * insert line, and the release applies the placement or deletes the row. The simpler tests send
 * events straight to widgets; the later fixtures show a real window for scrolling, cursors and
 * keys. Question boxes do not block, so tests poll for them while events run.
 */
#include <AppExtention/Convert/DVDFileSource.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <Controller/MainWindowController.h>
#include <View/ListEditView/ClipMarkEditView.h>
#include <View/ListEditView/InsertLineView.h>
#include <View/ListEditView/ListEditViewControllerImp.h>
#include <View/ListEditView/ListStructure.h>
#include <View/ListEditView/ListTableView.h>
#include <View/ListEditView/MediaRowView.h>
#include <View/ListEditView/PageRowView.h>
#include <View/ListEditView/TitleRowView.h>
#include <View/ListEditView/VideoEditBtnView.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace {

// The event is delivered before sendEvent returns, so a test can check the result on the next
// line. It also needs no visible window, unlike input that comes from the window system.
void mouse(QWidget *widget, QEvent::Type type, const QPoint &at)
{
    const QPointF global = widget->mapToGlobal(QPointF(at));
    // Qt reports the buttons held after the event, so a release has none while a press and a move
    // have the left one. The button that caused the event is a separate value, and a move has no
    // such button.
    const Qt::MouseButtons buttons
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void press(QWidget *widget, const QPoint &at)
{
    mouse(widget, QEvent::MouseButtonPress, at);
}

void release(QWidget *widget, const QPoint &at)
{
    mouse(widget, QEvent::MouseButtonRelease, at);
}

// A move with the button down to a point given in another widget's coordinates.
void dragTo(QWidget *grabber, QWidget *in, const QPoint &at)
{
    // The point goes through global coordinates because the widget that took the press keeps
    // receiving the moves. The result may lie far outside that widget, even at negative
    // coordinates.
    mouse(grabber, QEvent::MouseMove, grabber->mapFromGlobal(in->mapToGlobal(at)));
}

void click(QWidget *widget, const QPoint &at)
{
    press(widget, at);
    release(widget, at);
}

// A list editor over a project built by hand: clips named after files that need not exist.
class ListTableViewTest : public ::testing::Test
{
protected:
    // The project has to be in place before the controller is created over it. The page is read
    // last, because front() needs the project to hold a page by then. The fixed width of 1000
    // gives the drag tests a known extent for the insert line.
    void SetUp() override
    {
        ControllerFunction::appDelegate().setRoots(ProjectPackage::newProject());
        content = ControllerFunction::appDelegate().dateResource();
        controller = ListEditViewControllerImp::create();
        list = controller->listTableView();
        list->resize(1000, 400);
        page = content->dvdPageArray().front();
    }
    std::shared_ptr<MediaData> clip(const QString &file)
    {
        auto source = std::make_shared<SectionDataResource>();
        // The path alone matters here, since the shown name is taken from it: /m/a.mov gives a.
        source->setFileSource(DVDFileSource::sourceWithPath(file));
        auto section = std::make_shared<MediaSectionItem>();
        section->setSuperResource(source);
        source->addMediaSectionItem(section);
        content->addSectionDataResourceToArray(source);
        auto media = std::make_shared<MediaData>();
        media->setSectionItem(section);
        // Clip and section refer to each other, as the delete tests later ask the clip whether it
        // still has its section.
        section->setAssociatedMedia(media);
        return media;
    }
    // The title goes to the end of the fixture's page. Its row does not exist until the test
    // reloads the list.
    std::shared_ptr<DVDTitleData> addTitle(const std::vector<std::shared_ptr<MediaData>> &clips)
    {
        auto title = std::make_shared<DVDTitleData>();
        title->setSuperPage(page);
        for (const auto &media : clips) {
            title->addMediaData(media);
            media->flushSuperTitleData(title);
        }
        page->addTitleData(title);
        return title;
    }
    // Titles of one clip each, of the files clip0.mov onward.
    std::vector<std::shared_ptr<DVDTitleData>> addTitles(int count)
    {
        std::vector<std::shared_ptr<DVDTitleData>> added;
        for (int i = 0; i < count; ++i)
            added.push_back(addTitle({ clip(QStringLiteral("/m/clip%1.mov").arg(i)) }));
        return added;
    }
    std::shared_ptr<DataResource> content;
    std::shared_ptr<ListEditViewControllerImp> controller;
    // Borrowed from the controller, so it has to be fetched again when a fixture replaces the
    // controller.
    ListTableView *list = nullptr;
    std::shared_ptr<DVDPageData> page;
};

// Starting at 10, the page row takes 55 points, a title row 50 and a clip row 75. That puts the
// first title at 65, its clip at 115, the second title at 190 and its clip at 240, and 240 + 75
// gives the height of 315.
TEST_F(ListTableViewTest, TwoTitlesOfOneClipEachAreStackedAsTheLayoutSays)
{
    const auto t1 = addTitle({ clip(QStringLiteral("/media/holiday.mov")) });
    const auto t2 = addTitle({ clip(QStringLiteral("/media/party.mov")) });
    controller->reloadListTableView();
    // The objects hand out their rows through view types that are not widgets by declaration, so
    // the cast is needed to reach the position.
    const auto y = [](const auto &view) { return std::dynamic_pointer_cast<QWidget>(view)->y(); };
    EXPECT_EQ(y(page->dvdPageView()), 10);
    EXPECT_EQ(y(t1->titleDataView()), 65);
    EXPECT_EQ(y(t1->mediaDataArray()[0]->mediaDataView()), 115);
    EXPECT_EQ(y(t2->titleDataView()), 190);
    EXPECT_EQ(y(t2->mediaDataArray()[0]->mediaDataView()), 240);
    EXPECT_DOUBLE_EQ(list->maxHeightOfFrame(), 315);
    EXPECT_EQ(t1->mediaDataArray()[0]->name(), QStringLiteral("holiday"));
    EXPECT_EQ(t2->name(), QStringLiteral("Title_2"));
    const auto titleRow = std::dynamic_pointer_cast<TitleRowView>(t1->titleDataView());
    // A title with one clip shows no count; the next test has the text for several clips.
    EXPECT_EQ(titleRow->titleChapter()->text(), QString());
}

// In a title of several clips each name gets a suffix with its place, and a base name of more than
// 23 characters is shortened. A clip alone in its title gets neither, so the name of 40 letters
// stays whole.
TEST_F(ListTableViewTest, NamesFollowPlaceSourceAndKind)
{
    const auto a = clip(QStringLiteral("/m/a.mov"));
    const auto b = clip(QStringLiteral("/m/b.mov"));
    const QString name23 = QStringLiteral("abcdefghijklmnopqrstuvw");
    const QString name24 = name23 + QStringLiteral("x");
    const auto long23 = clip(QStringLiteral("/m/") + name23 + QStringLiteral(".mov"));
    const auto long24 = clip(QStringLiteral("/m/") + name24 + QStringLiteral(".mov"));
    const auto title = addTitle({ a, b, long23, long24 });
    const auto lone40
        = clip(QStringLiteral("/m/") + QString(40, QLatin1Char('z')) + QStringLiteral(".mov"));
    addTitle({ lone40 });
    controller->reloadListTableView();
    EXPECT_EQ(a->name(), QStringLiteral("a_Submenu_Title_1"));
    EXPECT_EQ(b->name(), QStringLiteral("b_Submenu_Title_2"));
    EXPECT_EQ(long23->name(), name23 + QStringLiteral("_Submenu_Title_3"));
    // With 24 letters the name is one over the limit, so it becomes its first 9, three dots and
    // its last 10. The suffix is added after the cut and does not count toward the limit.
    EXPECT_EQ(long24->name(), QStringLiteral("abcdefghi...opqrstuvwx_Submenu_Title_4"));
    EXPECT_EQ(lone40->name(), QString(40, QLatin1Char('z')));
    const auto row = std::dynamic_pointer_cast<TitleRowView>(title->titleDataView());
    EXPECT_EQ(row->titleChapter()->text(), QStringLiteral("Submenu 4 video titles"));
    EXPECT_EQ(std::dynamic_pointer_cast<PageRowView>(page->dvdPageView())->shownName(),
        QStringLiteral("Menu Page_1  -  ( current page )"));
}

TEST_F(ListTableViewTest, TheShortNameCutsAtGraphemes)
{
    // Each "e" + combining acute is one character of two UTF-16 units.
    QString accented;
    for (int i = 0; i < 24; ++i)
        accented += QStringLiteral("e\u0301");
    // There are 24 characters in 48 UTF-16 units. Cutting by units could separate an e from its
    // accent, so the expected result is 9 whole pairs, the dots and 10 whole pairs.
    const QString cut = ListTableView::p_nameStringWithIn23Length(accented);
    QString head, tail;
    for (int i = 0; i < 9; ++i)
        head += QStringLiteral("e\u0301");
    for (int i = 0; i < 10; ++i)
        tail += QStringLiteral("e\u0301");
    EXPECT_EQ(cut, head + QStringLiteral("...") + tail);
    // The first 46 units are 23 characters. They pass unchanged, which shows that the limit counts
    // characters and not units.
    QString accented23 = accented.left(46);
    EXPECT_EQ(ListTableView::p_nameStringWithIn23Length(accented23), accented23);
}

TEST_F(ListTableViewTest, MergedClipsShowTheirChaptersAndNoButtons)
{
    const auto c1 = clip(QStringLiteral("/m/one.mov"));
    const auto c2 = clip(QStringLiteral("/m/two.mov"));
    const auto c3 = clip(QStringLiteral("/m/three.mov"));
    auto merged = std::make_shared<MediaData>();
    // The merged clip is put together by hand: the flag, the link from each chapter to its parent
    // and the list of chapters all have to agree before the reload.
    merged->setHasSubMedia(true);
    for (const auto &c : { c1, c2, c3 })
        c->flushSuperMediaData(merged);
    merged->setSubMediaArray({ c1, c2, c3 });
    addTitle({ merged });
    controller->reloadListTableView();
    EXPECT_EQ(merged->name(), QStringLiteral("Merge_Videos"));
    EXPECT_EQ(c2->name(), QStringLiteral("two_chapter_2"));
    const auto row = std::dynamic_pointer_cast<MediaRowView>(merged->mediaDataView());
    EXPECT_EQ(row->mergeInfo()->text(), QStringLiteral("3 video chapters"));
    // The window is never shown, so isVisible() would be false for any widget here. isVisibleTo
    // asks instead whether the button would appear once its row does.
    EXPECT_FALSE(row->clipMarkEditView()->isVisibleTo(row.get()));
    EXPECT_FALSE(row->videoEditBtnView()->isVisibleTo(row.get()));
    const auto chapterRow = std::dynamic_pointer_cast<MediaRowView>(c1->mediaDataView());
    // Each level starts further to the right: a title at 70, a clip at 120 and a chapter at 170.
    EXPECT_EQ(chapterRow->contentLeft(), 170);
    EXPECT_TRUE(chapterRow->clipMarkEditView()->isVisibleTo(chapterRow.get()));
    EXPECT_TRUE(chapterRow->videoEditBtnView()->isVisibleTo(chapterRow.get()));
    // A merged clip of three chapters takes 300 points: 75 per row.
    const auto y
        = [](const auto &m) { return std::dynamic_pointer_cast<QWidget>(m->mediaDataView())->y(); };
    EXPECT_EQ(y(c1) - y(merged), 75);
    EXPECT_EQ(y(c3) - y(merged), 225);
    // The 300 is four rows of 75, one for the merged clip itself and one for each of its three
    // chapters.
    EXPECT_DOUBLE_EQ(list->maxHeightOfFrame(), 10 + 55 + 50 + 300);
}

TEST_F(ListTableViewTest, APressHitsARowOnlyInItsContentFrame)
{
    addTitle({ clip(QStringLiteral("/m/a.mov")) });
    controller->reloadListTableView();
    struct Case
    {
        double x, y;
        bool hit;
    };
    // Page row 10..50, title row 65..100, clip row 115..175.
    const std::vector<Case> cases {
        { 100, 20, true },
        { 0, 10, true },
        { 50, 80, false },
        { 70, 65, true },
        { 100, 130, false },
        { 120, 130, true },
        { 300, 55, false },
        { 300, 50, false },
        { 300, 200, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, %2").arg(c.x).arg(c.y).toStdString());
        EXPECT_EQ(list->isMouseClickHittedSubView(QPointF(c.x, c.y)), c.hit);
    }
}

// Declared here because this test needs it before its definition, which follows with the other
// helpers for windows.
QMessageBox *question();

TEST_F(ListTableViewTest, AClickOnARowSelectsIt)
{
    const auto title = addTitle({ clip(QStringLiteral("/m/a.mov")) });
    controller->reloadListTableView();
    // The row is fetched before the delete, so that its parent can be checked after it has been
    // taken out of the list.
    auto *titleRow = dynamic_cast<QWidget *>(title->titleDataView().get());
    click(titleRow, QPoint(200, 17));
    EXPECT_EQ(controller->selectedType(), 2);
    EXPECT_EQ(controller->structure().selectedData(), title);
    // The press also prepares the picture that follows the pointer if a drag begins.
    EXPECT_FALSE(list->mouseDraggedImage().isNull());
    // A removed row leaves the list; a title with a clip is asked about first.
    controller->deleteSelectedData();
    // The box is already up when deleteSelectedData() returns, and the answer comes through a
    // later click, so the title must survive until then.
    QMessageBox *box = question();
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::Yes)->click();
    ASSERT_TRUE(TestSupport::eventually(
        [] { return question() == nullptr; }, TestSupport::Between::ProcessEvents));
    // Type 0 means that nothing is selected, so later commands cannot act on the deleted title.
    EXPECT_EQ(controller->selectedType(), 0);
    EXPECT_NE(titleRow->parentWidget(), list);
    EXPECT_TRUE(page->titleDataArray().empty());
}

TEST_F(ListTableViewTest, ARowButtonActsOnlyOnAReleaseInside)
{
    const auto media = clip(QStringLiteral("/m/a.mov"));
    addTitle({ media });
    controller->reloadListTableView();
    const auto row = std::dynamic_pointer_cast<MediaRowView>(media->mediaDataView());
    VideoEditBtnView *button = row->videoEditBtnView();
    EXPECT_EQ(button->toolTip(), QStringLiteral("Video edit"));
    EXPECT_EQ(row->clipMarkEditView()->toolTip(), QStringLiteral("Chapter edit"));
    EXPECT_EQ(button->iconRect(), QRectF(button->rect()).adjusted(5, 5, -5, -5));
    int clicks = 0;
    QObject::connect(button, &RowEditButton::clicked, [&clicks] { ++clicks; });
    // The press alone selects the clip, before it is known whether the button will act. The
    // release at x 200 lies outside the button and cancels the click but not the selection.
    press(button, QPoint(10, 10));
    EXPECT_EQ(controller->selectedType(), 1);
    release(button, QPoint(200, 10));
    EXPECT_EQ(clicks, 0);
    click(button, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ListTableViewTest, ARowButtonIsAButtonAReaderPressesAsAClickDoes)
{
    const auto media = clip(QStringLiteral("/m/a.mov"));
    addTitle({ media });
    controller->reloadListTableView();
    const auto row = std::dynamic_pointer_cast<MediaRowView>(media->mediaDataView());
    const std::initializer_list<RowEditButton *> buttons
        = { row->videoEditBtnView(), row->clipMarkEditView() };
    for (RowEditButton *button : buttons) {
        SCOPED_TRACE(button->toolTip().toStdString());
        // The selection is cleared for each button, so the type 1 checked below must come from
        // this press and not from the previous button's.
        controller->structure().setSelectedType(0);
        controller->structure().setSelectedData(nullptr);
        int clicks = 0;
        // The connection is kept so that it can be cut at the end of the pass: the lambda refers
        // to a counter that goes out of scope there.
        const auto counted
            = QObject::connect(button, &RowEditButton::clicked, [&clicks] { ++clicks; });
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::Button);
        EXPECT_TRUE(button->accessibleName().startsWith(button->toolTip() + QStringLiteral(": ")));
        // The name given to a reader is longer than the widget's own: the title and the page of
        // the clip are added, since many rows have buttons that otherwise sound alike.
        EXPECT_EQ(read->text(QAccessible::Name),
            button->accessibleName() + QStringLiteral(", Title_1, Menu Page_1"))
            << "a reader hears where the clip stands";
        QAccessibleActionInterface *actions = read->actionInterface();
        ASSERT_TRUE(actions);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The click does not have to come before doAction returns, so it is awaited below with
        // events running.
        actions->doAction(QAccessibleActionInterface::pressAction());
        // The press comes back from the reader's call first: an editor may run its own loop.
        ASSERT_TRUE(TestSupport::eventually(
            [&clicks] { return clicks == 1; }, TestSupport::Between::ProcessEvents));
        EXPECT_EQ(controller->selectedType(), 1) << "the row selects its clip as at a click";
        QObject::disconnect(counted);
    }
}

// Two titles of one clip each: page row 10..50, title 1 65..100, clip a 115..175, title 2
// 190..225, clip b 240..300; content height 315.
class ListDragTest : public ListTableViewTest
{
protected:
    // The reload comes after both titles are in the page, so that the rows have their final
    // positions when a test measures them.
    void SetUp() override
    {
        ListTableViewTest::SetUp();
        a = clip(QStringLiteral("/m/a.mov"));
        b = clip(QStringLiteral("/m/b.mov"));
        t1 = addTitle({ a });
        t2 = addTitle({ b });
        controller->reloadListTableView();
    }
    // Sets the selection in the structure without a press, so the placement can be tested without
    // going through a drag.
    void select(int64_t type, const std::shared_ptr<CodingBase> &data)
    {
        controller->structure().setSelectedType(type);
        controller->structure().setSelectedData(data);
    }
    // A hidden line counts as an empty rectangle, which lets the tables write {} where no marker
    // is expected.
    QRectF marker() const
    {
        const InsertLineView *line = list->lineView();
        return line->isHidden() ? QRectF() : line->markerRect();
    }
    std::shared_ptr<MediaData> a, b;
    std::shared_ptr<DVDTitleData> t1, t2;
};

TEST_F(ListDragTest, AClipDraggedOverTheListIsPlacedByTheAreaUnderThePointer)
{
    struct Case
    {
        const char *what;
        QPointF at;
        // For a merge and for no placement the type is not compared, so the 0 in those rows is a
        // filler.
        int insertOrMerge, insertedType;
        std::shared_ptr<CodingBase> target;
        QRectF marker;
    };
    // Insert lines run from the left edge of the level they insert at to the right edge of the
    // list, hence 120 and w - 120 for a clip, 70 and w - 70 for a title.
    const double w = list->width();
    select(1, b);
    // A line lies in the middle of the gap of 15 points between rows. Clip a ends at 175 and title
    // 2 starts at 190, so the line is at 182.5; in the gap below the title row it is at 107.5. In
    // the gap under a clip, x decides the level: from 120 on a clip, at 100 a title.
    const std::vector<Case> cases {
        { "on a clip row: merge", { 300, 130 }, 2, 0, a, { 120, 115, w - 120, 60 } },
        { "in the gap under the last clip, right: after it", { 300, 180 }, 1, 3, a,
            { 120, 182.5, w - 120, 1 } },
        { "in the gap under the last clip, left: a title after its title", { 100, 180 }, 1, 2, a,
            { 70, 182.5, w - 70, 1 } },
        { "on a title row: its first clip", { 300, 70 }, 1, 3, t1, { 120, 107.5, w - 120, 1 } },
        { "on the page row: its first title", { 300, 30 }, 1, 2, page, { 70, 57.5, w - 70, 1 } },
        { "above the first row: nothing", { 300, 5 }, 0, 0, nullptr, {} },
        { "at the content height: nothing", { 300, 315 }, 0, 0, nullptr, {} },
        { "below the list: a title after the last", { 300, 400 }, 1, 2, b,
            { 70, 307.5, w - 70, 1 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        list->updatePlacementForRowDragAt(c.at);
        const ListStructure::Placement &where = controller->structure().placement();
        EXPECT_EQ(where.insertOrMerge, c.insertOrMerge);
        if (c.insertOrMerge == 1) {
            EXPECT_EQ(where.insertedType, c.insertedType);
            // The placement refers to its target weakly, so the target has to be locked to compare
            // it and the placement does not keep a removed object alive.
            EXPECT_EQ(where.insertUnderData.lock(), c.target);
        } else if (c.insertOrMerge == 2) {
            EXPECT_EQ(where.mergeMedia.lock(), c.target);
        }
        EXPECT_EQ(marker(), c.marker);
    }
    // Over its own row the merge shows no box.
    select(1, a);
    // The placement is still a merge here; just the box is left out, and the structure ignores a
    // clip merged into itself.
    list->updatePlacementForRowDragAt({ 300, 130 });
    EXPECT_EQ(controller->structure().placement().insertOrMerge, 2);
    EXPECT_EQ(marker(), QRectF());
}

// While a title is dragged, the whole block of a title counts, not the single row under the
// pointer. At y 70 the selected clip of the previous test became a first clip; a title goes before
// title 1, which is expressed as the top of the page.
TEST_F(ListDragTest, ATitleDraggedOverABlockGoesBeforeOrAfterIt)
{
    const double w = list->width();
    select(2, t2);
    // Title 1's block is 65..190; its middle is 127.5.
    list->updatePlacementForRowDragAt({ 300, 70 });
    EXPECT_EQ(controller->structure().placement().insertUnderData.lock(), page);
    EXPECT_EQ(marker(), QRectF(70, 57.5, w - 70, 1));
    // Exactly on the middle already counts as the lower half, so title 2 would go after title 1.
    list->updatePlacementForRowDragAt({ 300, 127.5 });
    EXPECT_EQ(controller->structure().placement().insertUnderData.lock(), t1);
    EXPECT_EQ(marker(), QRectF(70, 182.5, w - 70, 1));
    select(3, page);
    // For a page, the space above the first row is a valid place. Its line is in the middle of the
    // 10 points there and spans the full width.
    list->updatePlacementForRowDragAt({ 300, 5 });
    EXPECT_TRUE(controller->structure().placement().firstPage);
    EXPECT_EQ(marker(), QRectF(0, 5, w, 1));
}

TEST_F(ListDragTest, DraggingARowWithTheMouseMovesIt)
{
    QWidget *view = controller->view();
    view->resize(1000, 600);
    view->show();
    auto *row2 = dynamic_cast<QWidget *>(t2->titleDataView().get());
    // Press on title 2, move past the drag distance, then over the top half of title 1.
    press(row2, QPoint(200, 17));
    // Title 2's row starts at 190, so the press is at 207 in the list. A move to 204 is just 3
    // points and must not start a drag; the next one, to 150, is 57 points away.
    dragTo(row2, list, QPoint(200, 204));
    EXPECT_FALSE(list->isDragging());
    dragTo(row2, list, QPoint(200, 150));
    EXPECT_TRUE(list->isDragging());
    dragTo(row2, list, QPoint(200, 70));
    EXPECT_FALSE(list->lineView()->isHidden());
    release(row2, row2->mapFromGlobal(list->mapToGlobal(QPoint(200, 70))));
    EXPECT_FALSE(list->isDragging());
    // Point 70 lies in the upper half of title 1's block, so title 2 goes before it. The names
    // follow the new order, which is why title 2 is now Title_1.
    EXPECT_EQ(page->titleDataArray(), (DVDPageData::TitleList { t2, t1 }));
    EXPECT_EQ(t2->name(), QStringLiteral("Title_1"));

    // A clip dropped outside the list is deleted; its emptied title goes with it.
    auto *clipRow = dynamic_cast<QWidget *>(a->mediaDataView().get());
    press(clipRow, QPoint(300, 30));
    EXPECT_EQ(controller->selectedType(), 1);
    // The view's own coordinates are used to find a point beyond the whole tab, because a drop
    // that is outside the rows but still inside the tab does not delete.
    const QPoint outside = list->mapFromGlobal(view->mapToGlobal(QPoint(-300, -300)));
    // Clip a is now in the lower block, at 240 to 300, and the press was at 270. This move of 30
    // points starts the drag before the pointer leaves the list.
    dragTo(clipRow, list, QPoint(300, 300));
    dragTo(clipRow, list, outside);
    release(clipRow, clipRow->mapFromGlobal(list->mapToGlobal(outside)));
    EXPECT_EQ(page->titleDataArray(), DVDPageData::TitleList { t2 });
    // A clip dropped outside is deleted without a question, and as a real delete, so its section
    // is given up as well.
    EXPECT_FALSE(a->sectionItem());
    view->hide();
}

// Closes any box that a failed test left open, so that question() in the next test cannot find an
// old one.
void closeQuestions()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
            box->done(0);
    }
}
// Gives the first visible message box, or null when none is up. The box is not owned by the
// caller, and tests drop the pointer once they have answered.
QMessageBox *question()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
            return box;
    }
    return nullptr;
}
// Finds the row of a title, a clip or a page by the actual type of the object. The result is null
// for a null object, for another kind of object, and when no row has been made yet.
QWidget *rowOf(const std::shared_ptr<CodingBase> &object)
{
    if (const auto title = std::dynamic_pointer_cast<DVDTitleData>(object))
        return dynamic_cast<QWidget *>(title->titleDataView().get());
    if (const auto media = std::dynamic_pointer_cast<MediaData>(object))
        return dynamic_cast<QWidget *>(media->mediaDataView().get());
    if (const auto shown = std::dynamic_pointer_cast<DVDPageData>(object))
        return dynamic_cast<QWidget *>(shown->dvdPageView().get());
    return nullptr;
}

// Whether the puff of a row deleted by dragging it out is showing.
bool puffShown()
{
    // The puff is a window of its own and is recognised by its accessible name, so a change of
    // that text has to be made here and in TearDown too.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible()
            && window->accessibleName() == QStringLiteral("Removed from the list"))
            return true;
    }
    return false;
}

// The list editor shown in a window, over one page of many titles of one clip each: the
// rows run far below the visible part of the list. Input is given as a person gives it.
class ListInWindowTest : public ListTableViewTest
{
protected:
    void SetUp() override
    {
        ListTableViewTest::SetUp();
        // Twenty titles of 125 points each, below 65 points of page row and margin, make a content
        // height of 2565, several times what the window of 600 can show.
        titles = addTitles(20);
        controller->reloadListTableView();
        view = controller->view();
        view->resize(1000, 600);
        view->show();
        // A failed assertion in SetUp keeps the test body from running, so no test measures rows
        // in a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        scroll = controller->listScrollView();
    }
    void TearDown() override
    {
        closeQuestions();
        // A puff fades for a quarter of a second: none reaches the next test.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->accessibleName() == QStringLiteral("Removed from the list"))
                window->close();
        }
        // The boxes and puffs are closed before the view is hidden, and the pending events are
        // handled last, while the fixture's members still exist.
        view->hide();
        QApplication::processEvents();
    }
    // Whether the whole row lies in the visible part of the list.
    bool inSight(QWidget *row) const
    {
        const QWidget *viewport = scroll->viewport();
        // The row is measured in the viewport's coordinates, so scrolling is taken into account. A
        // row that is partly cut off does not count, and neither does a null row.
        return row && viewport->rect().contains(QRect(row->mapTo(viewport, QPoint()), row->size()));
    }
    QWidget *buttonBar() const { return controller->addVideoButton()->parentWidget(); }
    // A press on the row, a move past the drag distance and moves to the global point; the
    // moves reach the row that took the press, as a grabbed mouse's do.
    static void dragRowTo(QWidget *row, const QPoint &at, const QPoint &global)
    {
        QTest::mousePress(row, Qt::LeftButton, {}, at);
        // The step of 20 points is there to start the drag. The jump to the target comes as a
        // second move, so the list is already dragging when the pointer arrives.
        QTest::mouseMove(row, at + QPoint(0, 20));
        QTest::mouseMove(row, row->mapFromGlobal(global));
    }
    static void releaseAt(QWidget *row, const QPoint &global)
    {
        // The point is converted at the time of the release, because a row moves with the list
        // when the drag makes it scroll.
        QTest::mouseRelease(row, Qt::LeftButton, {}, row->mapFromGlobal(global));
    }
    Qt::CursorShape dragCursor() const
    {
        // A drag shows its cursor as an override for the whole application. Without one the plain
        // arrow is reported.
        const QCursor *cursor = QApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::ArrowCursor;
    }
    std::vector<std::shared_ptr<DVDTitleData>> titles;
    QWidget *view = nullptr;
    QScrollArea *scroll = nullptr;
};

// Where a dragged clip is let go outside the rows: on the tab's own button bar nothing
// happens and the cursor says so; beyond the tab the clip goes, with a cursor that says it
// will.
TEST_F(ListInWindowTest, AClipLetGoOnTheButtonBarStaysAndOutsideTheTabGoes)
{
    struct Case
    {
        const char *what;
        // A function and not a point, because the position depends on the window's layout and is
        // asked for again at the moment of the move and of the release.
        std::function<QPoint()> where;
        Qt::CursorShape cursor;
        bool kept;
    };
    const std::vector<Case> cases {
        { "on the button bar",
            [this] { return buttonBar()->mapToGlobal(buttonBar()->rect().center()); },
            Qt::ForbiddenCursor, true },
        { "on the list's scroll bar",
            [this] {
                QWidget *bar = scroll->verticalScrollBar();
                return bar->mapToGlobal(bar->rect().center());
            },
            Qt::ForbiddenCursor, true },
        { "beyond the tab", [this] { return view->mapToGlobal(QPoint(-200, 300)); },
            Qt::BitmapCursor, false },
    };
    // Each case drags the clip of a title of its own.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        // A puff of an earlier drag out fades within a quarter of a second.
        ASSERT_TRUE(TestSupport::eventually(
            [] { return !puffShown(); }, TestSupport::Between::ProcessEvents));
        const auto media = titles[i]->mediaDataArray().front();
        QWidget *row = rowOf(media);
        ASSERT_TRUE(row && row->isVisible());
        // Rows further down may be out of sight; the press should land on a row the user could
        // see.
        scroll->ensureWidgetVisible(row);
        const size_t before = page->titleDataArray().size();
        dragRowTo(row, QPoint(300, 30), c.where());
        EXPECT_TRUE(list->isDragging());
        EXPECT_EQ(dragCursor(), c.cursor);
        EXPECT_NE(dragCursor(), Qt::DragMoveCursor);
        releaseAt(row, c.where());
        EXPECT_FALSE(list->isDragging());
        // The puff appears just for the clip that was deleted, so it must be absent in the two
        // cases where the clip stays.
        EXPECT_EQ(puffShown(), !c.kept);
        const auto now = page->titleDataArray();
        EXPECT_EQ(std::find(now.begin(), now.end(), titles[i]) != now.end(), c.kept);
        EXPECT_EQ(bool(media->sectionItem()), c.kept);
        // The title held this one clip, so deleting the clip empties it and the page has one title
        // less.
        EXPECT_EQ(now.size(), c.kept ? before : before - 1);
    }
}

// A title or page that holds clips, dragged out of the tab, asks before it goes: No keeps
// everything, Yes deletes it.
TEST_F(ListInWindowTest, ATitleOrPageWithClipsDraggedOutAsksFirst)
{
    struct Case
    {
        const char *what;
        bool page;
        QMessageBox::StandardButton answer;
    };
    // The order matters because the rows share one project: both refusals come first and change
    // nothing, then one title goes, and the page with all the rest goes last.
    const std::vector<Case> cases {
        { "title, No", false, QMessageBox::No },
        { "page, No", true, QMessageBox::No },
        { "title, Yes", false, QMessageBox::Yes },
        { "page, Yes", true, QMessageBox::Yes },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Read again in each pass, since an earlier Yes may have removed the title that stood
        // first.
        const auto shownPage = content->dvdPageArray().front();
        const size_t before = shownPage->titleDataArray().size();
        const auto first = shownPage->titleDataArray().front();
        const auto firstClip = first->mediaDataArray().front();
        QWidget *row = c.page ? rowOf(shownPage) : rowOf(first);
        ASSERT_TRUE(row);
        const QPoint away = view->mapToGlobal(QPoint(-200, 300));
        dragRowTo(row, QPoint(300, 17), away);
        releaseAt(row, away);
        QMessageBox *box = nullptr;
        // The lambda also stores the box it finds, so the pointer is ready for the checks below.
        // The wait ends after two seconds if no question comes.
        ASSERT_TRUE(TestSupport::eventually([&box] { return (box = question()) != nullptr; },
            TestSupport::Between::ProcessEvents, std::chrono::seconds(2)));
        // The box blocks its own window without a nested loop in the caller, which is why the
        // release returns and the test can go on to answer it.
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(shownPage->titleDataArray().size(), before) << "nothing goes before the answer";
        EXPECT_TRUE(box->text().contains(c.page ? shownPage->name() : first->name()))
            << box->text().toStdString();
        QTest::mouseClick(box->button(c.answer), Qt::LeftButton);
        // The row counts as removed once Yes is clicked, so the puff belongs to the answer and not
        // to the release.
        EXPECT_EQ(puffShown(), c.answer == QMessageBox::Yes);
        ASSERT_TRUE(TestSupport::eventually(
            [] { return question() == nullptr; }, TestSupport::Between::ProcessEvents));
        if (c.answer == QMessageBox::No) {
            EXPECT_EQ(content->dvdPageArray().front(), shownPage);
            EXPECT_EQ(shownPage->titleDataArray().size(), before);
            EXPECT_EQ(first->mediaDataArray().front(), firstClip);
            EXPECT_TRUE(firstClip->sectionItem());
        } else if (c.page) {
            // Deleting the sole page does not leave the project without one: a different, empty
            // page stands in its place.
            ASSERT_EQ(content->dvdPageArray().size(), 1u);
            EXPECT_NE(content->dvdPageArray().front(), shownPage);
            EXPECT_TRUE(content->dvdPageArray().front()->titleDataArray().empty());
        } else {
            EXPECT_EQ(shownPage->titleDataArray().size(), before - 1);
            EXPECT_FALSE(firstClip->sectionItem());
        }
    }
}

// A title dragged to the bottom edge of the visible list scrolls the list on, and lands
// where it is let go: after the last title, which was far out of sight when the drag began.
TEST_F(ListInWindowTest, ADragNearTheBottomEdgeScrollsAndTheRowLandsWhereLetGo)
{
    QScrollBar *bar = scroll->verticalScrollBar();
    // The test means something only if the end of the list is far below the visible part, so the
    // range and the starting position are checked first.
    ASSERT_GT(bar->maximum(), 1000);
    ASSERT_EQ(bar->value(), 0);
    QWidget *row = rowOf(titles.front());
    QWidget *viewport = scroll->viewport();
    // The pointer stops 5 pixels above the lower edge and no further move is sent. The list has to
    // go on scrolling by itself while the mouse rests.
    dragRowTo(row, QPoint(300, 17), viewport->mapToGlobal(QPoint(300, viewport->height() - 5)));
    ASSERT_TRUE(list->isDragging());
    EXPECT_TRUE(TestSupport::eventually([bar] { return bar->value() == bar->maximum(); },
        TestSupport::Between::ProcessEvents, std::chrono::seconds(10)))
        << "scrolled to " << bar->value() << " of " << bar->maximum();
    // The lower half of the last title's block: its clip's row.
    QWidget *lastClip = rowOf(titles.back()->mediaDataArray().front());
    ASSERT_TRUE(inSight(lastClip));
    // In the last block of 125 points the clip's row starts at 50, so this point is at 80. That is
    // past the middle at 62.5 and means after the title.
    const QPoint target = lastClip->mapToGlobal(QPoint(300, 30));
    QTest::mouseMove(row, row->mapFromGlobal(target));
    releaseAt(row, target);
    const auto now = page->titleDataArray();
    // The count shows that the title was moved and not copied; the title that was second is now
    // first.
    ASSERT_EQ(now.size(), 20u);
    EXPECT_EQ(now.back(), titles.front());
    EXPECT_EQ(now.front(), titles[1]);
}

// What the user just added or moved is brought into sight.
TEST_F(ListInWindowTest, AnAddedOrMovedRowIsScrolledIntoSight)
{
    struct Case
    {
        const char *what;
        // Does the change as a user would and returns the object that should then be in sight, or
        // null if there was nothing to act on.
        std::function<std::shared_ptr<CodingBase>()> act;
    };
    const std::vector<Case> cases {
        { "a page added below every title",
            [this]() -> std::shared_ptr<CodingBase> {
                QTest::mouseClick(controller->addPageButton(), Qt::LeftButton);
                return content->dvdPageArray().back();
            } },
        { "the last title in sight moved down",
            [this]() -> std::shared_ptr<CodingBase> {
                // Overwritten for each title that is fully visible, so it ends as the lowest one.
                // Moving that title down by one place pushes it over the edge.
                std::shared_ptr<DVDTitleData> last;
                for (const auto &title : page->titleDataArray()) {
                    if (inSight(rowOf(title)))
                        last = title;
                }
                if (!last)
                    return nullptr;
                QTest::mouseClick(rowOf(last), Qt::LeftButton, {}, QPoint(300, 17));
                // EXPECT is used because a fatal assertion returns without a value and would not
                // compile in a lambda that returns one.
                EXPECT_EQ(controller->structure().selectedData(), last);
                QTest::mouseClick(controller->moveDownButton(), Qt::LeftButton);
                return last;
            } },
        { "a title moved up from the end",
            [this]() -> std::shared_ptr<CodingBase> {
                const auto last = page->titleDataArray().back();
                // The list is scrolled to its end so the last row can be clicked, and back to the
                // top afterwards. Five steps up bring the title from the 20th place to the 15th,
                // which is still far below the top part.
                QTest::keyClick(scroll->verticalScrollBar(), Qt::Key_End);
                QTest::mouseClick(rowOf(last), Qt::LeftButton, {}, QPoint(300, 17));
                QTest::keyClick(scroll->verticalScrollBar(), Qt::Key_Home);
                for (int i = 0; i < 5; ++i)
                    QTest::mouseClick(controller->moveUpButton(), Qt::LeftButton);
                return last;
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the top, so a scroll position left by the case before cannot bring
        // the row into sight.
        QTest::keyClick(scroll->verticalScrollBar(), Qt::Key_Home);
        ASSERT_EQ(scroll->verticalScrollBar()->value(), 0);
        const auto changed = c.act();
        ASSERT_TRUE(changed);
        // Pending events are handled before measuring, so scrolling or layout that was put off has
        // taken place.
        QApplication::processEvents();
        EXPECT_TRUE(inSight(rowOf(changed)))
            << "row at " << rowOf(changed)->y() << ", list scrolled to "
            << scroll->verticalScrollBar()->value();
    }
}

// The list in the main window, whose Delete key acts on the selection.
class ListDeleteKeyTest : public ListTableViewTest
{
protected:
    void SetUp() override
    {
        ListTableViewTest::SetUp();
        titles = addTitles(20);
        // The first controller is let go before another one is attached to the window. The project
        // lives in the ControllerFunction singleton, so the twenty titles are still there for the
        // new one.
        controller.reset();
        window = std::make_unique<MainWindowController>();
        window->setup();
        controller = ListEditViewControllerImp::attachTo(*window);
        // The inherited pointer belonged to the controller that was just released, so it has to be
        // replaced before any test uses it.
        list = controller->listTableView();
        window->show();
        window->activateWindow();
        // The tests send their keys to this window, so they wait until it is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        scroll = controller->listScrollView();
    }
    void TearDown() override
    {
        closeQuestions();
        // The controller is released before the window it is attached to, the reverse of the order
        // in which they were made.
        controller.reset();
        window.reset();
    }
    std::vector<std::shared_ptr<DVDTitleData>> titles;
    std::unique_ptr<MainWindowController> window;
    QScrollArea *scroll = nullptr;
};

// Delete with the selection scrolled out of sight shows it and asks; No keeps it. With the
// selection in sight the key deletes at once.
TEST_F(ListDeleteKeyTest, DeleteShowsAndAsksAboutASelectionOutOfSight)
{
    const auto first = titles.front();
    QWidget *row = rowOf(first);
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(300, 17));
    ASSERT_EQ(controller->structure().selectedData(), first);
    QScrollBar *bar = scroll->verticalScrollBar();
    QTest::keyClick(bar, Qt::Key_End);
    ASSERT_GT(bar->value(), 0);
    // An empty visible region means that no part of the row shows, which is a stricter condition
    // than not being wholly in sight.
    ASSERT_TRUE(row->visibleRegion().isEmpty());

    QTest::keyClick(window.get(), Qt::Key_Delete);
    QMessageBox *box = nullptr;
    ASSERT_TRUE(TestSupport::eventually([&box] { return (box = question()) != nullptr; },
        TestSupport::Between::ProcessEvents, std::chrono::seconds(2)))
        << "deleted without a word: " << page->titleDataArray().size() << " titles left";
    // The question comes before the delete, so all twenty titles have to be there while the box is
    // open.
    EXPECT_EQ(page->titleDataArray().size(), 20u);
    EXPECT_FALSE(row->visibleRegion().isEmpty()) << "the selection is shown while asked about";
    EXPECT_TRUE(box->text().contains(first->name())) << box->text().toStdString();
    // After No the row stays where the question had scrolled it, which gives the second part of
    // the test its starting point.
    QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::eventually(
        [] { return question() == nullptr; }, TestSupport::Between::ProcessEvents));
    EXPECT_EQ(page->titleDataArray().size(), 20u);
    EXPECT_EQ(page->titleDataArray().front(), first);

    // In sight now, it is asked about as a drag out of the list asks about a title with
    // clips; Yes deletes it.
    QTest::keyClick(window.get(), Qt::Key_Delete);
    ASSERT_TRUE(TestSupport::eventually([&box] { return (box = question()) != nullptr; },
        TestSupport::Between::ProcessEvents, std::chrono::seconds(2)));
    EXPECT_EQ(page->titleDataArray().size(), 20u);
    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::eventually(
        [] { return question() == nullptr; }, TestSupport::Between::ProcessEvents));
    // One title is gone and the next one has moved up to the front, so the key deleted the
    // selected title and no other.
    EXPECT_EQ(page->titleDataArray().size(), 19u);
    EXPECT_NE(page->titleDataArray().front(), first);
}

} // namespace
