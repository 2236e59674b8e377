/*
 * Checks the slideshow sheet and its template tiles: first the static grid arithmetic and the
 * tiles laid out from a folder of nine templates, then the open sheet, then the preview clock of a
 * lone tile. The tests that open the sheet build an item with itemOf, act on the controls inside
 * whileOpen, and read the item back once Done has been pressed. Tile positions from the static
 * functions count y from the bottom, while widget geometry counts it from the top. The preview
 * speed is static, so the clock test sets it before it ticks.
 */
#include "TestSupport.h"
#include "support/AccessibleNames.h"
#include "support/SlideshowFixtures.h"
#include "support/WhileOpen.h"

#include <View/SlideshowView/QuartzBackView.h>
#include <View/SlideshowView/QuartzPreviewView.h>
#include <View/SlideshowView/SlideshowWndCtrl.h>
#include <slideshow/RenderController.h>
#include <slideshow/SlideshowItem.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using TestSupport::Between;
using TestSupport::eventually;

// Runs body while the sheet is open for item, then presses Done.
void whileOpen(SlideshowWndCtrl &sheet, const std::shared_ptr<SlideshowItem> &item,
    const std::function<void()> &body)
{
    whileOpenRun(
        &sheet, [&] { sheet.startEditting(item); }, body,
        [&] {
            // The body may already have closed the sheet, so Done is clicked just while it is
            // still visible.
            if (sheet.isVisible())
                sheet.doneButton()->click();
        });
}

// Builds an item on a template of the shared library. An unknown name merges nothing. The duration
// is set after the merge, so tests start from 5 seconds whatever the template brings.
std::shared_ptr<SlideshowItem> itemOf(const QString &templateName)
{
    auto item = std::make_shared<SlideshowItem>();
    const auto information
        = RenderController::sharedRenderController().informationOfName(templateName);
    if (information)
        item->mergeFromDic(*information);
    item->setDDuration(5);
    return item;
}

TEST(SlideshowWndCtrl, theGridHasFourColumnsOfTilesAndRowsFromTheTop)
{
    // Tiles are 160 wide and 150 high, four to a row, with equal gaps at the sides and between
    // them: (760 - 4 * 160) / 5 = 24, and (700 - 640) / 5 = 12. Rows are 20 apart with 20 above
    // and below, so three rows need 3 * 150 + 4 * 20 = 530.
    const struct
    {
        double width;
        size_t count;
        double gap;
        int rows;
        double height;
    } cases[] = {
        { 760, 9, 24, 3, 530 },
        { 760, 8, 24, 2, 360 },
        { 760, 1, 24, 1, 190 },
        { 700, 4, 12, 1, 190 },
    };
    for (const auto &c : cases) {
        const auto grid = SlideshowWndCtrl::gridLayout(c.width, c.count);
        EXPECT_DOUBLE_EQ(grid.gap, c.gap) << c.count;
        EXPECT_EQ(grid.rows, c.rows) << c.count;
        EXPECT_DOUBLE_EQ(grid.height, c.height) << c.count;
    }
    // Nine tiles make the view 530 high. Index 0 is in the top row, at y = 530 - 20 - 150 = 360;
    // each row further down is 170 less, giving 190 and 20. Columns step by 160 + 24 = 184.
    EXPECT_EQ(SlideshowWndCtrl::tileOrigin(4, 760, 9), QPointF(24, 190));
    EXPECT_EQ(SlideshowWndCtrl::tileOrigin(0, 760, 9), QPointF(24, 360));
    EXPECT_EQ(SlideshowWndCtrl::tileOrigin(3, 760, 9), QPointF(24 + 3 * 184, 360));
    EXPECT_EQ(SlideshowWndCtrl::tileOrigin(8, 760, 9), QPointF(24, 20));
    EXPECT_EQ(QuartzPreviewView::viewSizeWithTitleOrNot(true), QSizeF(160, 150));
    EXPECT_EQ(QuartzPreviewView::viewSizeWithTitleOrNot(false), QSizeF(160, 120));
}

TEST(SlideshowWndCtrl, nineTemplatesAreLaidOutInTheDocument)
{
    const QString folder = TestSupport::freshFolder("theme-grid");
    for (int i = 0; i < 9; ++i) {
        const QString name = QString("T%1").arg(i);
        SlideshowFixtures::writeTemplate(folder, name,
            { { "QuartzName", name + ".qtz" }, { "QuartzIndex", name + " Index.qtz" },
                { "NormalDuration", 3.0 }, { "BestDuration", 6.0 }, { "BestCount", 2 },
                { "FirstRatio", 1.0 }, { "LastRatio", 1.0 }, { "MaxDuration", 20.0 } });
    }
    // The templates are on disk before the controller is built on their folder. The sheet is
    // declared after the library, so it is destroyed first. It is not opened here: the tiles exist
    // as soon as it is constructed.
    RenderController library(folder);
    ASSERT_EQ(library.quartzsCount(), 9u);
    SlideshowWndCtrl sheet(library);
    ASSERT_EQ(sheet.thumbnailViews().size(), 9u);
    EXPECT_EQ(sheet.backView()->size(), QSize(760, 530));
    // Qt's y runs down: tile 4 (y 190 from the bottom, 150 high) has its top at 190.
    EXPECT_EQ(sheet.thumbnailViews()[4]->geometry(), QRect(24, 190, 160, 150));
    EXPECT_EQ(sheet.thumbnailViews()[0]->geometry(), QRect(24, 20, 160, 150));
    EXPECT_EQ(sheet.thumbnailViews()[8]->geometry(), QRect(24, 360, 160, 150));
    for (const QuartzPreviewView *tile : sheet.thumbnailViews()) {
        EXPECT_FALSE(tile->accessibleName().isEmpty());
        // The templates give 3.0 as NormalDuration and 6.0 as BestDuration, so a tile that took
        // the wrong key would show here.
        EXPECT_EQ(tile->dBestDuration(), 6.0);
        // The image and the name share the tile's 150 pixels without overlap: 112 + 38.
        EXPECT_EQ(tile->rctImageRect(), QRectF(0, 0, 160, 112));
        EXPECT_EQ(tile->rctNameRect(), QRectF(0, 112, 160, 38));
    }
    EXPECT_DOUBLE_EQ(QuartzPreviewView::previewSpeed(), 1.5);
}

TEST(SlideshowWndCtrl, opensOnTheItemWithItsTileFramed)
{
    SlideshowWndCtrl sheet(RenderController::sharedRenderController());
    const auto item = itemOf("Cross Fade.qtz");
    whileOpen(sheet, item, [&] {
        EXPECT_EQ(sheet.bestDurationLabel()->text(), "Best Duration: 4.0 s");
        EXPECT_EQ(sheet.durationField()->text(), "5.0S");
        // The slider counts tenths of a second, so 5.0 seconds is 50.
        EXPECT_EQ(sheet.durationSlider()->value(), 50);
        const QuartzPreviewView *tile = sheet.previewViewOfName("Cross Fade.qtz");
        ASSERT_NE(tile, nullptr);
        // A failed ASSERT leaves just this lambda, so the sheet is still closed and the checks
        // after whileOpen still run. The frame lies 5 pixels outside the tile on each side, which
        // makes it 170 by 160.
        EXPECT_EQ(
            sheet.backView()->rctChoosenFrame(), QRectF(tile->geometry()).adjusted(-5, -5, 5, 5));
        EXPECT_EQ(unnamedControls(sheet), QStringList());
    });
    EXPECT_FALSE(sheet.bDidChange());
    EXPECT_FALSE(sheet.isVisible());
}

TEST(SlideshowWndCtrl, aTemplateMissingFromTheLibraryFramesNoTile)
{
    SlideshowWndCtrl sheet(RenderController::sharedRenderController());
    auto item = itemOf("Cross Fade.qtz");
    // The timing of a real template stays merged in; just the name points to nothing, so the sheet
    // must open without a tile to frame.
    item->setStrSlideshowName("Gone.qtz");
    whileOpen(sheet, item, [&] { EXPECT_TRUE(sheet.backView()->rctChoosenFrame().isEmpty()); });
}

TEST(SlideshowWndCtrl, typedTimesAreRoundedClampedOrRestored)
{
    // The field rounds to one decimal, accepts its own "S" suffix, clamps to 1 to 20 seconds, and
    // falls back to the previous 5.0 when the text is no number. Even that last case expects
    // bDidChange to be true.
    const struct
    {
        const char *typed;
        const char *shown;
        double duration;
    } cases[] = {
        { "7.26", "7.3S", 7.3 },
        { "7.26S", "7.3S", 7.3 },
        { "25", "20.0S", 20.0 },
        { "0.2", "1.0S", 1.0 },
        { "seven", "5.0S", 5.0 },
    };
    SlideshowWndCtrl sheet(RenderController::sharedRenderController());
    for (const auto &c : cases) {
        const auto item = itemOf("Cross Fade.qtz");
        whileOpen(sheet, item, [&] {
            sheet.durationField()->setFocus();
            // The editing notifications are called by hand around setText, which does not send
            // them itself.
            sheet.controlTextDidBeginEditing();
            sheet.durationField()->setText(c.typed);
            sheet.controlTextDidEndEditing();
            EXPECT_EQ(sheet.durationField()->text(), c.shown) << c.typed;
            EXPECT_EQ(sheet.durationSlider()->value(), int(c.duration * 10 + 0.5)) << c.typed;
        });
        EXPECT_DOUBLE_EQ(item->dDuration(), c.duration) << c.typed;
        EXPECT_TRUE(sheet.bDidChange());
    }
}

TEST(SlideshowWndCtrl, theSliderSetsTheFieldAndTheItem)
{
    SlideshowWndCtrl sheet(RenderController::sharedRenderController());
    const auto item = itemOf("Cross Fade.qtz");
    whileOpen(sheet, item, [&] {
        sheet.durationSlider()->setValue(123);
        EXPECT_EQ(sheet.durationField()->text(), "12.3S");
    });
    EXPECT_DOUBLE_EQ(item->dDuration(), 12.3);
    EXPECT_TRUE(sheet.bDidChange());
}

TEST(SlideshowWndCtrl, choosingATemplateTakesItsTimingAndNaturalDuration)
{
    SlideshowWndCtrl sheet(RenderController::sharedRenderController());
    const auto item = itemOf("Cross Fade.qtz");
    // Starts from a duration of 9, so that the template's own duration has something to replace.
    item->setDDuration(9);
    const auto push = RenderController::sharedRenderController().informationOfName("Push.qtz");
    ASSERT_TRUE(push);
    const double natural = push->at("NormalDuration").toDouble();
    whileOpen(sheet, item, [&] {
        QuartzPreviewView *tile = sheet.previewViewOfName("Push.qtz");
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(80, 60));
        EXPECT_EQ(
            sheet.backView()->rctChoosenFrame(), QRectF(tile->geometry()).adjusted(-5, -5, 5, 5));
        EXPECT_EQ(sheet.durationField()->text(), QString::asprintf("%.1fS", natural));
    });
    EXPECT_TRUE(sheet.bDidChange());
    EXPECT_EQ(item->strSlideshowName(), "Push.qtz");
    EXPECT_DOUBLE_EQ(item->dDuration(), natural);
    EXPECT_DOUBLE_EQ(item->dBestDuration(), natural);
}

TEST(SlideshowWndCtrl, onePreviewPlaysAtATimeAndRendersFrames)
{
    SlideshowWndCtrl sheet(RenderController::sharedRenderController());
    const auto item = itemOf("Cross Fade.qtz");
    whileOpen(sheet, item, [&] {
        QuartzPreviewView *first = sheet.thumbnailViews().at(0);
        QuartzPreviewView *second = sheet.thumbnailViews().at(1);
        sheet.didEnterQuartzPreview(first);
        EXPECT_TRUE(first->isPreviewing());
        ASSERT_NE(sheet.currentRenderer(), nullptr);
        // Frames arrive while events are processed, so the test keeps the event loop turning until
        // the first image is there.
        EXPECT_TRUE(eventually(
            [&] { return !first->imgRenderingImage().isNull(); }, Between::ProcessEvents));
        EXPECT_EQ(first->imgRenderingImage().size(), QSize(160, 120));
        EXPECT_GT(first->dCurrentTime(), 0);
        // Entering a second tile stops the first without an exit call for it; leaving the playing
        // tile also drops the renderer.
        sheet.didEnterQuartzPreview(second);
        EXPECT_FALSE(first->isPreviewing());
        EXPECT_TRUE(second->isPreviewing());
        sheet.didExitQuartzPreview(second);
        EXPECT_FALSE(second->isPreviewing());
        EXPECT_EQ(sheet.currentRenderer(), nullptr);
    });
}

TEST(QuartzPreviewView, thePreviewTimeLoopsAtTheBestDurationAtOneAndAHalfSpeed)
{
    QuartzPreviewView::updatePreviewSpeed(1.5);
    QuartzPreviewView tile;
    tile.initInterfaceWithTitle("X.qtz");
    tile.setDBestDuration(0.12);
    tile.startPreviewing();
    // Ticks are called directly and no events are processed, so a timer cannot add its own. One
    // tick adds 0.05, which is 1.5 / 30.
    tile.previewTick();
    EXPECT_NEAR(tile.dCurrentTime(), 0.05, 1e-12);
    tile.previewTick();
    EXPECT_NEAR(tile.dCurrentTime(), 0.1, 1e-12);
    tile.previewTick();
    // The third tick would reach 0.15, past the best duration of 0.12. The time goes back to
    // exactly 0, not to the 0.03 left over.
    EXPECT_EQ(tile.dCurrentTime(), 0.0);
    tile.stopPreviewing();
    EXPECT_FALSE(tile.isPreviewing());
}

} // namespace
