#include <AppExtention/Convert/CustomButtonImageResource.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <View/MenuDialogs/ButtonEditWindowController.h>
#include <View/MenuDialogs/SingleButtonView.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include "MenuDialogsFixture.h"
#include "support/MessageBoxes.h"

#include <menus/DVDLibraryButtonResource.h>
#include <menus/DVDLibraryResource.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

namespace {

using MenuDialogsFixtures::pictureOf;
using MenuDialogsFixtures::shownMessageBox;

using Dialog = ButtonEditWindowController;

TEST(ButtonKind, FromTheNamesSuffix)
{
    struct Case
    {
        const char *name;
        int kind;
    };
    const Case cases[] = { { "01-pre", 1 }, { "01-play", 2 }, { "01-next", 3 }, { "01-PRE", 0 },
        { "plain", 0 }, { "a-next-pre", 1 }, { "pre", 0 }, { "12-next", 3 } };
    for (const Case &c : cases) {
        DVDLibraryButtonResource button;
        button.setName(QString::fromLatin1(c.name));
        EXPECT_EQ(Dialog::buttonType(button), c.kind) << c.name;
    }
}

TEST(ButtonGrid, ColumnsAndGaps)
{
    const auto grid = Dialog::layoutButtonView(6, 400, 100);
    ASSERT_EQ(grid.cells.size(), 6);
    EXPECT_EQ(grid.cells[0], QRect(8, 5, 90, 90));
    EXPECT_EQ(grid.cells[1].left(), 8 + 98);
    EXPECT_EQ(grid.cells[4].topLeft(), QPoint(8, 100));
    EXPECT_GE(grid.height, 90 * 2 + 5 * 3);
}

TEST(ButtonZoom, TheLargestZoomKeepsTheButtonInTheCanvasAndApartFromItsNeighbours)
{
    const QRectF canvas(0, 0, 854, 480);
    const QRectF item(100, 100, 100, 50); // centre (150, 125)
    struct Case
    {
        const char *name;
        QRectF item;
        std::vector<std::pair<int64_t, QRectF>> others;
        float expected;
    };
    const Case cases[] = {
        { "alone: the nearest canvas edge", item, {}, 3.0f }, // (100 + 50) / 50
        { "touching the edge", QRectF(0, 100, 100, 50), {}, 1.0f },
        { "sticking out", QRectF(-20, 100, 100, 50), {}, 0.6f },
        { "a neighbour to the right", item, { { 1, QRectF(250, 100, 50, 50) } }, 2.0f },
        { "a neighbour diagonally away limits only by the larger factor", item,
            { { 1, QRectF(210, 160, 50, 50) } }, 1.4f }, // max(1.2, 1.4)
        { "an overlapping neighbour does not limit", item, { { 1, QRectF(120, 110, 50, 50) } },
            3.0f },
        { "a static text does not limit", item, { { 2, QRectF(205, 100, 50, 50) } }, 3.0f },
        { "the item itself does not limit", item, { { 12, item } }, 3.0f },
    };
    for (const Case &c : cases)
        EXPECT_NEAR(Dialog::getMaxZoomFunction(c.item, canvas, c.others), c.expected, 1e-4)
            << c.name;
    EXPECT_FLOAT_EQ(Dialog::getMaxZoomFunction(QRectF(10, 10, 0, 0), canvas, {}), 1.0f);
}

class ButtonWindow : public MenuDialogsFixture
{
protected:
    void SetUp() override
    {
        MenuDialogsFixture::SetUp();
        library = DVDLibraryResource::share();
        dialog = new Dialog(window.get()); // the window owns it
        item = std::make_shared<DVDPageItem>();
        item->setType(DVDPageItem::PreviousButton);
        item->setFrame(QRectF(100, 100, 100, 50));
        item->setButtonResource(named("01-pre"));
        first->setItemArray({ item });
    }
    std::shared_ptr<DVDLibraryButtonResource> named(const QString &name) const
    {
        for (const auto &button : library->buttons())
            if (button->name() == name)
                return button;
        ADD_FAILURE() << "no template button " << name.toStdString();
        return nullptr;
    }
    void load() { dialog->updateButtonAttributes(dvd, first, item, library); }
    QStringList cellNames() const
    {
        QStringList names;
        for (SingleButtonView *cell : dialog->cells())
            names << cell->btnSource()->name();
        return names;
    }
    void choosePicture(const QString &path)
    {
        dialog->chooseButtonLocalImagePath(path);
        ASSERT_TRUE(settled([&] { return !dialog->isLoading(); }));
    }

    std::shared_ptr<DVDLibraryResource> library;
    std::shared_ptr<DVDPageItem> item;
    Dialog *dialog = nullptr;
};

TEST_F(ButtonWindow, APreviousButtonShowsOnlyPreviousPicturesWithItsOwnMarked)
{
    auto own1 = CustomButtonImageResource::createCustomButtonResourceWithPath(pictureOf(64, 64));
    own1->setType(1);
    auto own3 = CustomButtonImageResource::createCustomButtonResourceWithPath(pictureOf(64, 64));
    own3->setType(3);
    dvd->setCustomButtonImageResourceArray({ own1, own3 });
    load();
    ASSERT_FALSE(dialog->cells().isEmpty());
    for (SingleButtonView *cell : dialog->cells())
        EXPECT_TRUE(cell->btnSource()->name().endsWith("-pre"))
            << cell->btnSource()->name().toStdString();
    EXPECT_EQ(dialog->cells().back()->btnSource(), own1);
    int marked = 0;
    for (SingleButtonView *cell : dialog->cells())
        if (cell->isMarked()) {
            ++marked;
            EXPECT_EQ(cell->btnSource(), item->buttonResource());
        }
    EXPECT_EQ(marked, 1);

    // A click picks the cell's picture for the button.
    SingleButtonView *other = dialog->cells()[1];
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(item->buttonResource(), other->btnSource());
    EXPECT_TRUE(other->isMarked());
}

TEST_F(ButtonWindow, APictureWithoutASuffixShowsEveryTemplateAndOnlyOwnPicturesOfKindZero)
{
    auto plain = std::make_shared<DVDLibraryButtonResource>();
    plain->setName("plain");
    item->setButtonResource(plain);
    auto own0 = CustomButtonImageResource::createCustomButtonResourceWithPath(pictureOf(64, 64));
    own0->setType(0);
    auto own2 = CustomButtonImageResource::createCustomButtonResourceWithPath(pictureOf(64, 64));
    own2->setType(2);
    dvd->setCustomButtonImageResourceArray({ own0, own2 });
    load();
    EXPECT_EQ(dialog->cells().size(), library->buttons().size() + 1);
    EXPECT_EQ(dialog->cells().back()->btnSource(), own0);
}

TEST_F(ButtonWindow, AnOwnPictureBecomesACustomButtonOfTheButtonsKind)
{
    item->setButtonResource(named("01-next"));
    item->setType(DVDPageItem::NextButton);
    load();
    const qsizetype before = dialog->cells().size();
    choosePicture(pictureOf(64, 64));
    ASSERT_EQ(dvd->customButtonImageResourceArray().size(), 1u);
    const auto custom = dvd->customButtonImageResourceArray()[0];
    EXPECT_EQ(custom->type(), 3);
    EXPECT_EQ(item->buttonResource(), custom);
    EXPECT_EQ(dialog->cells().size(), before + 1);
    choosePicture(pictureOf(64, 64)); // the same file again: a second resource
    EXPECT_EQ(dvd->customButtonImageResourceArray().size(), 2u);
}

TEST_F(ButtonWindow, AnUnreadableOwnPictureIsRefusedWithAMessage)
{
    load();
    const auto before = item->buttonResource();
    const QString text = TestSupport::inputFixture("not-a-button.png", "plain text");
    choosePicture(text);
    QMessageBox *box = shownMessageBox();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().contains(text));
    pressButton(box, "OK");
    EXPECT_EQ(item->buttonResource(), before);
    EXPECT_TRUE(dvd->customButtonImageResourceArray().empty());
}

TEST_F(ButtonWindow, AButtonWithoutTextGetsItsDefaultTextAt30Points)
{
    struct Case
    {
        int64_t type;
        const char *text;
    };
    for (const Case &c : { Case { DVDPageItem::PlayButton, "Play" },
             Case { DVDPageItem::PreviousButton, "Previous" },
             Case { DVDPageItem::NextButton, "Next" } }) {
        item->setType(c.type);
        item->setTextSource(nullptr);
        load();
        const auto text = item->textSource();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->textString(), c.text);
        EXPECT_DOUBLE_EQ(text->textFont().pointSizeF(), 30);
        EXPECT_EQ(text->backgroundType(), 0u);
        EXPECT_EQ(text->media(), item);
    }
    auto mine = std::make_shared<EffectTextImage>();
    mine->setTextString("Mine");
    item->setTextSource(mine);
    load();
    EXPECT_EQ(item->textSource(), mine);
    EXPECT_EQ(mine->textString(), "Mine");
}

TEST_F(ButtonWindow, TextRemembersThePictureFrameAndPictureRestoresItWithItsZoom)
{
    load();
    dialog->zoomChangedAction(1.5f);
    const QRectF zoomed = item->frame();
    EXPECT_NEAR(zoomed.width(), 150, 0.01);
    EXPECT_EQ(zoomed.center(), QPointF(150, 125));
    dialog->textChoice()->click();
    EXPECT_EQ(item->buttonUseType(), 1);
    EXPECT_EQ(item->titleOldFrame(), zoomed);
    EXPECT_NEAR(item->frame().size().width(), item->textSource()->size().width(), 0.5);
    EXPECT_TRUE(dialog->zoomSlider()->isHidden());
    EXPECT_EQ(dialog->oldFrame(), QRectF(100, 100, 100, 50)); // left as it was
    dialog->pictureChoice()->click();
    EXPECT_EQ(item->buttonUseType(), 0);
    // The remembered frame, which the item then fits to its picture about the same centre.
    EXPECT_NEAR(item->frame().width(), zoomed.width(), 0.01);
    EXPECT_NEAR(item->frame().center().x(), zoomed.center().x(), 0.01);
    EXPECT_NEAR(item->frame().center().y(), zoomed.center().y(), 0.01);
    EXPECT_FALSE(dialog->zoomSlider()->isHidden());
}

TEST_F(ButtonWindow, TheZoomRangeAndOneGivesTheWholeNumberFrame)
{
    item->setFrame(QRectF(100.6, 100.2, 100.7, 50.9));
    load();
    EXPECT_NEAR(dialog->minZoom(), 30 / 100.7, 1e-4);
    EXPECT_GT(dialog->maxZoom(), 1.0f);
    EXPECT_FLOAT_EQ(dialog->zoomValue(), 1.0f);
    dialog->zoomChangedAction(1.0f);
    EXPECT_NEAR(item->frame().width(), 100, 1e-4);
    EXPECT_NEAR(item->frame().height(), 50, 1e-4);
    EXPECT_NEAR(item->frame().center().x(), 100.6 + 100.7 / 2, 1e-3);
    dialog->zoomChangedAction(0.01f); // below the range: the smallest zoom
    EXPECT_NEAR(item->frame().width(), 30, 0.5);
}

TEST_F(ButtonWindow, AButtonNarrowerThanThirtyGetsARangeThatDoesNotRunBackwards)
{
    item->setFrame(QRectF(0, 0, 20, 20)); // at the canvas corner: largest zoom 1
    load();
    EXPECT_LE(dialog->minZoom(), dialog->maxZoom());
}

TEST_F(ButtonWindow, ItRunsApplicationModalAndClosingMarksTheDocumentEdited)
{
    QTimer::singleShot(0, dialog, [this] {
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(dialog->isVisible());
        screenshot(dialog, QStringLiteral("button-dialog"));
        QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
    });
    dialog->showForItem(dvd, first, item, library, window.get());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(edited());
}

} // namespace
