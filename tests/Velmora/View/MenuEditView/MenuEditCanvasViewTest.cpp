/*
 * Exercises the menu editor's canvas and the views around it: the mapping between design and
 * widget points, painting, file drops, the cover for discs without a menu, and keyboard focus.
 * Tests that need a whole editor build an Editor with the page's items, act on its controller's
 * views, and read back frames, the current item or the recorded alerts. The canvas's design
 * transform joins the two coordinate systems, so tests that click an item in a resized window map
 * its point through it first. Where layout or focus matters, a test waits for the window to be
 * shown or active before it sends events.
 */
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppTheme/MainDownView.h>
#include <View/MenuEditView/MenuCanvasBgView.h>
#include <View/MenuEditView/MenuEditBackgroundView.h>
#include <View/MenuEditView/MenuEditCanvasView.h>
#include <View/MenuEditView/MenuEditShapeView.h>
#include <View/MenuEditView/MenuUpBgView.h>
#include <View/MenuEditView/NoMenuView.h>
#include <View/MenuEditView/SlideshowMenuTopView.h>

#include "TestSupport.h"
#include "support/MenuEditorFixtures.h"

#include <menus/DVDLibraryResource.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using MenuEditorFixtures::Editor;
using MenuEditorFixtures::item;

namespace {

// Polls a condition while events are processed between tries. Showing a window, moving focus and
// raising an alert finish in the event loop, so checking once right after the call could fail. The
// result says whether the condition was met, so callers assert on it.
bool settled(const std::function<bool()> &condition)
{
    return TestSupport::eventually(condition, TestSupport::Between::ProcessEvents);
}

// The coordinates are compared with a tolerance because scaling and inverting a transform leave
// small rounding errors that an exact comparison would reject.
void expectPoint(const QPointF &actual, const QPointF &expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3);
}

} // namespace

// Design points (y up) to widget points (y down) and back.
TEST(MenuEditCanvasViewTransform, MapsTheDesignSpaceIntoTheViewWithAnEightPixelMargin)
{
    struct Case
    {
        const char *what;
        QSizeF view;
        QRectF design;
        QPointF designPoint;
        QPointF widgetPoint;
    };
    // The two design spaces share the height 480 and differ in width, so a case shows which side
    // limits the scale.
    const QRectF wide(0, 0, 854, 480), narrow(0, 0, 640, 480);
    // The scale is the smaller of (width - 16) / design width and (height - 16) / design height. A
    // view of 443 x 256 leaves 427 x 240, so 854 x 480 is drawn at 0.5. The spare room is split
    // evenly: 1000 wide at scale 1 leaves (1000 - 854) / 2 = 73 on the left.
    const Case cases[] = {
        { "16:9 at one to one: origin", { 870, 496 }, wide, { 0, 0 }, { 8, 488 } },
        { "16:9 at one to one: top right", { 870, 496 }, wide, { 854, 480 }, { 862, 8 } },
        { "4:3 at one to one", { 656, 496 }, narrow, { 640, 480 }, { 648, 8 } },
        { "16:9 in a wider view: centred across", { 1000, 496 }, wide, { 0, 0 }, { 73, 488 } },
        { "16:9 at half size", { 443, 256 }, wide, { 854, 480 }, { 435, 8 } },
        { "4:3 in a tall view: centred up and down", { 656, 800 }, narrow, { 0, 480 }, { 8, 160 } },
        { "4:3 at double size", { 1296, 976 }, narrow, { 320, 240 }, { 648, 488 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QTransform t = MenuEditCanvasView::designTransform(c.view, c.design);
        expectPoint(t.map(c.designPoint), c.widgetPoint);
        // The inverse is checked with the same pair of points, because mouse positions travel from
        // widget to design space and must land where the drawing came from.
        expectPoint(t.inverted().map(c.widgetPoint), c.designPoint);
        // The design space is centred and fully inside the margin.
        const QRectF shown = t.mapRect(c.design);
        // Centring is checked on the mapped rectangle as a whole, since a single corner could be
        // right while the scale or the flip of y is wrong.
        EXPECT_NEAR(shown.center().x(), c.view.width() / 2, 1e-3);
        EXPECT_NEAR(shown.center().y(), c.view.height() / 2, 1e-3);
        EXPECT_GE(shown.left(), 8 - 1e-3);
        EXPECT_GE(shown.top(), 8 - 1e-3);
    }
    // An empty design rectangle has no size to divide by, so the result is the identity and not a
    // transform with an infinite scale.
    EXPECT_TRUE(MenuEditCanvasView::designTransform({ 870, 496 }, {}).isIdentity());
}

TEST(MenuEditCanvasViewTransform, ACanvasSixteenLargerThanTheDesignSpaceIsOneToOne)
{
    Editor editor(1);
    editor.controller.canvasView()->resize(870, 496);
    EXPECT_DOUBLE_EQ(editor.controller.canvasView()->designUnitsPerPixel(), 1.0);
    EXPECT_EQ(editor.shape().designTransform(), editor.controller.canvasView()->designTransform());
    // As the canvas's frame-change notice does.
    editor.controller.canvasView()->resize(443, 256);
    // After this resize the bounds are refreshed by hand. The new size leaves 427 x 240 for 854 x
    // 480, so one widget pixel now covers two design units.
    editor.controller.canvasView()->updateViewBoundsWhenMenuPageChanged();
    EXPECT_NEAR(editor.controller.canvasView()->designUnitsPerPixel(), 2.0, 1e-3);
}

TEST(MenuEditCanvasViewTransform, ARealPressMapsToTheItemUnderIt)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    Editor editor(1, { title });
    // Design (200, 175) lies at widget (208, 496 - 8 - 175).
    QTest::mouseClick(&editor.shape(), Qt::LeftButton, {}, QPoint(208, 313));
    // The click hits the centre of the title, whose frame spans 100 to 300 across and 100 to 250
    // up. A mapping without the flip of y would look for the item at another height.
    EXPECT_EQ(editor.controller.currentItem(), title);
    QTest::mousePress(&editor.shape(), Qt::LeftButton, {}, QPoint(208, 313));
    // A drag's move event names no button as its cause but reports the left one as held, so both
    // arguments are given. The pointer goes 10 right and 10 up on screen; at one to one, with y
    // flipped, both frame coordinates grow by 10.
    QMouseEvent move(QEvent::MouseMove, QPointF(218, 303), QPointF(218, 303), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editor.shape(), &move);
    QTest::mouseRelease(&editor.shape(), Qt::LeftButton, {}, QPoint(218, 303));
    EXPECT_EQ(title->frame(), QRectF(110, 110, 200, 150));
}

TEST(MenuEditCanvasView, APageWithItemsDrawsIntoTheScreenshot)
{
    auto title = item(DVDPageItem::Title, { 100, 240, 200, 150 });
    title->setMenuStaticImage(MenuFixtures::filled(QColor(40, 120, 200), 200, 150));
    title->setUseStaticImage(true);
    auto second = item(DVDPageItem::Title, { 400, 240, 200, 150 });
    second->setMenuStaticImage(MenuFixtures::filled(QColor(200, 80, 40), 200, 150));
    second->setUseStaticImage(true);
    Editor editor(1, { title, second });
    editor.controller.view()->resize(900, 600);
    editor.controller.view()->show();
    ASSERT_TRUE(settled([&] { return editor.controller.canvasView()->isVisible(); }));
    editor.select({ title });
    // A move that snaps the second beside the first: the guide shows.
    editor.shape().pressAt({ 500, 300 }, false);
    // The drag lifts the second title's lower edge from 240 to 242. That is within the snap reach
    // of 10 from the first title's edge at 240, so the frame returns to 240 and a horizontal guide
    // is set.
    editor.shape().dragTo({ 500, 302 });
    // The picture is taken before the release, because releasing the mouse hides the guides.
    const QImage shot = editor.controller.view()->grab().toImage();
    const QString folder
        = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    // Saving an image does not create missing folders, so the folder has to exist first.
    QDir().mkpath(folder);
    ASSERT_TRUE(shot.save(folder + QStringLiteral("/menu-canvas.png")));
    editor.shape().releaseAt({ 500, 302 });

    // The second title's colour is drawn where the canvas maps its frame.
    const QImage canvas = editor.controller.canvasView()->grab().toImage();
    // The frame is read after the drag, so the probe follows the item to wherever the snap left
    // it.
    const QPoint inside
        = editor.controller.canvasView()->designTransform().map(second->frame().center()).toPoint();
    const QColor drawn = canvas.pixelColor(inside);
    // The second title is filled with 200, 80, 40 and the first with 40, 120, 200. These loose
    // bounds allow for scaling yet fail if the first title's colour is found here.
    EXPECT_GT(drawn.red(), 150);
    EXPECT_LT(drawn.blue(), 100);
}

TEST(MenuCanvasBgView, DroppedFilesAreAnsweredByTheAlertOfTheSelection)
{
    const auto play = item(DVDPageItem::PlayButton, { 450, 10, 80, 70 }, true);
    const auto previous = item(DVDPageItem::PreviousButton, { 300, 10, 80, 70 }, true);
    const auto title = item(DVDPageItem::Title, { 100, 200, 200, 150 });
    Editor editor(1, { title, play, previous });
    editor.controller.view()->resize(900, 600);
    editor.controller.view()->show();
    ASSERT_TRUE(settled([&] { return editor.controller.backdropView()->isVisible(); }));
    struct Case
    {
        const char *what;
        MenuEditorFixtures::ItemList selection;
        QString button; // empty: no alert
    };
    // The selection picks the alert's default button. An empty selection and a title lead to the
    // same one, while the previous-page button accepts the drop but raises no alert.
    const Case cases[] = {
        { "nothing selected", {}, QStringLiteral("Goto Video List") },
        { "the play button", { play }, QStringLiteral("Goto Play Setting") },
        { "a previous-page button", { previous }, QString() },
        { "a title", { title }, QStringLiteral("Goto Video List") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Alerts pile up in the editor, so they are cleared for each case; otherwise front() would
        // return the answer to an earlier drop.
        editor.alerts.clear();
        editor.select(c.selection);
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(QStringLiteral("/tmp/clip.mp4")) });
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.controller.backdropView(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.controller.backdropView(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        // The alert must not open inside the drop handler. It is deferred to the event loop, so
        // the list is still empty here and fills only once events are processed.
        EXPECT_TRUE(editor.alerts.empty()); // after the drop has ended
        QCoreApplication::processEvents();
        // When no alert is expected there is no condition to wait for, so the check comes after
        // one round of events, in which a deferred alert could have run.
        if (c.button.isEmpty()) {
            EXPECT_TRUE(editor.alerts.empty());
        } else {
            ASSERT_TRUE(settled([&] { return !editor.alerts.empty(); }));
            EXPECT_EQ(editor.alerts.front().defaultButton, c.button);
        }
    }
    // Nothing was imported into the page.
    EXPECT_EQ(editor.page->itemArray().size(), 3u);

    // While a sheet is open on the window no copy is offered and nothing is answered.
    QDialog sheet(editor.controller.view());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    // The drag must not start until the sheet is the active modal widget, as that is the state
    // that makes the view refuse the copy.
    ASSERT_TRUE(settled([&] { return QApplication::activeModalWidget() == &sheet; }));
    editor.alerts.clear();
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(QStringLiteral("/tmp/clip.mp4")) });
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.controller.backdropView(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // A round of events gives a wrongly deferred alert the chance to show up before the list is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.alerts.empty());
    sheet.reject();
}

TEST(NoMenuView, TheCoverTakesClicksSoNothingUnderItIsSelected)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    Editor editor(1, { title });
    editor.controller.view()->resize(900, 600);
    editor.controller.view()->show();
    ASSERT_TRUE(settled([&] { return editor.controller.canvasView()->isVisible(); }));
    // The setting is changed before the action runs. The cover, the disc's flag and the edited
    // mark are checked only after both calls.
    editor.controller.setUseNoMenu(true);
    editor.controller.noMenuCheckButtonAction();
    NoMenuView *cover = editor.controller.noMenuView();
    ASSERT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->geometry(), editor.controller.canvasView()->geometry());
    EXPECT_TRUE(editor.dvd()->useNoMenu());
    EXPECT_TRUE(editor.edited());
    const QPoint onTitle
        = editor.controller.canvasView()->designTransform().map(QPointF(200, 175)).toPoint();
    // childAt expects backdrop coordinates, so the canvas point is lifted by mapToParent. It
    // returns the topmost visible child there, which shows that the cover is stacked above the
    // canvas.
    QWidget *hit = editor.controller.backdropView()->childAt(
        editor.controller.canvasView()->mapToParent(onTitle));
    EXPECT_EQ(hit, cover);
    // The canvas point can be used on the cover unchanged, because their geometries were found
    // equal above.
    QTest::mouseClick(cover, Qt::LeftButton, {}, onTitle);
    EXPECT_FALSE(editor.controller.currentItem());
    editor.controller.setUseNoMenu(false);
    editor.controller.noMenuCheckButtonAction();
    EXPECT_FALSE(cover->isVisible());
    EXPECT_FALSE(editor.dvd()->useNoMenu());
}

// The grey of one pixel of a view drawn at 60 x 30, in 0..255.
TEST(MenuEditStripViews, EachDrawsItsGreysAndEdges)
{
    struct Probe
    {
        QPoint at;
        int grey;
    };
    struct Case
    {
        const char *what;
        std::function<QWidget *()> make;
        std::vector<Probe> probes;
    };
    // Greys are fractions of 255: 0.1 gives 25.5, stored as 26, 0.13 gives 33 and 0.14 gives 36.
    // The probes at column 59 and row 29 are the last pixels of a 60 x 30 view, where the edge
    // lines lie.
    const Case cases[] = {
        { "tab background: grey 0.1", [] { return new MenuEditBackgroundView; },
            { { { 1, 1 }, 26 }, { { 30, 15 }, 26 }, { { 59, 29 }, 26 } } },
        { "gradient strip: a dark top line over 0.13 to 0.14", [] { return new MenuUpBgView; },
            { { { 30, 0 }, 8 }, { { 30, 1 }, 33 }, { { 30, 29 }, 36 }, { { 0, 15 }, 34 } } },
        { "header strip: 0.13, dark outside and lighter inside along the bottom and the right",
            [] { return new SlideshowMenuTopView; },
            { { { 10, 10 }, 33 }, { { 10, 0 }, 33 }, { { 0, 10 }, 33 }, { { 10, 29 }, 8 },
                { { 10, 28 }, 38 }, { { 59, 10 }, 8 }, { { 58, 10 }, 38 },
                // The inner lines cross the outer ones at the corner.
                { { 58, 29 }, 38 }, { { 59, 28 }, 38 }, { { 59, 29 }, 8 } } },
        { "no-menu cover: grey 0.1 around its text", [] { return new NoMenuView; },
            { { { 1, 1 }, 26 }, { { 58, 28 }, 26 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> view(c.make());
        view->resize(60, 30);
        QImage image(view->size(), QImage::Format_ARGB32);
        // The image starts out red, so a pixel that the rendering leaves unpainted fails the
        // checks that its channels are equal.
        image.fill(Qt::red);
        view->render(&image);
        for (const Probe &p : c.probes) {
            const QColor drawn = image.pixelColor(p.at);
            EXPECT_NEAR(drawn.red(), p.grey, 1) << p.at.x() << "," << p.at.y();
            EXPECT_EQ(drawn.red(), drawn.green());
            EXPECT_EQ(drawn.red(), drawn.blue());
        }
    }
}

TEST(MenuEditStripViews, APressOnABackgroundEndsAFieldsEditing)
{
    const struct
    {
        const char *what;
        std::function<QWidget *()> make;
    } cases[] = {
        { "menu tab background", [] { return new MenuEditBackgroundView; } },
        { "menu tool strip", [] { return new MenuUpBgView; } },
        { "main window bottom bar", [] { return new MainDownView; } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        QWidget *background = c.make();
        // The minimum height keeps the click at (5, 5) inside the background, whatever height it
        // asks for itself.
        background->setMinimumHeight(40);
        layout->addWidget(field);
        layout->addWidget(background);
        window.show();
        // A widget gains keyboard focus only in an active window, so the field could not be
        // focused before this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        ASSERT_TRUE(settled([&] { return field->hasFocus(); }));
        int finished = 0;
        // A line edit emits editingFinished when it loses focus. The count must end at exactly 1:
        // 0 would mean that the press left the field in editing, and more that the end was
        // reported twice.
        QObject::connect(field, &QLineEdit::editingFinished, [&] { ++finished; });
        QTest::keyClicks(field, QStringLiteral("ab"));
        ASSERT_EQ(field->text(), QStringLiteral("ab"));
        QTest::mouseClick(background, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(field->hasFocus());
        EXPECT_TRUE(background->hasFocus());
        EXPECT_EQ(finished, 1);
    }
}

// The strip over the canvas takes the keys from the items: an arrow nudges only after the
// canvas is clicked again.
TEST(MenuEditStripViews, APressOnTheToolStripStopsTheArrowKeysNudging)
{
    const auto title = item(DVDPageItem::Title, { 100, 100, 200, 150 });
    Editor editor(1, { title });
    QWidget *view = editor.controller.view();
    view->resize(1000, 650);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    ASSERT_TRUE(qobject_cast<MenuEditBackgroundView *>(view));
    auto *strip = view->findChild<MenuUpBgView *>();
    ASSERT_TRUE(strip);
    ASSERT_TRUE(strip->findChild<SlideshowMenuTopView *>());
    // The window's layout decides the canvas size here, so the title's centre is mapped through
    // the current transform instead of using fixed pixels.
    const QPoint onTitle
        = editor.controller.canvasView()->designTransform().map(QPointF(200, 175)).toPoint();
    QTest::mouseClick(&editor.shape(), Qt::LeftButton, {}, onTitle);
    ASSERT_EQ(editor.controller.currentItem(), title);
    // Keys go where the window sends them: to the focus widget.
    QTest::keyClick(view->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(title->frame().x(), 101);
    // A spot of the strip with no control on it, left of "Video List".
    QWidget *videoList = nullptr;
    for (QWidget *w : strip->findChildren<QWidget *>())
        if (w->accessibleName() == QLatin1String("Video List"))
            videoList = w;
    ASSERT_TRUE(videoList);
    const QPoint bare(videoList->geometry().left() - 20, strip->height() / 2);
    // This confirms that the chosen spot is bare. On a real press, a child widget lying there
    // would receive the event in place of the strip.
    ASSERT_EQ(strip->childAt(bare), nullptr);
    QTest::mouseClick(strip, Qt::LeftButton, {}, bare);
    QTest::keyClick(view->windowHandle(), Qt::Key_Right);
    // The title has not moved from 101, so the strip took the focus with the press. The next click
    // on the canvas gives it back, and the same key then moves the title to 102.
    EXPECT_EQ(title->frame().x(), 101);
    QTest::mouseClick(&editor.shape(), Qt::LeftButton, {}, onTitle);
    QTest::keyClick(view->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(title->frame().x(), 102);
}
