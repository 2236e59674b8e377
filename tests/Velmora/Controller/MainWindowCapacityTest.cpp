/*
 * Drives the main window over small made-up projects and checks that the bit rate, the estimated
 * disc space, the capacity bar and the quality popup agree. A choice in the popup or in the Custom
 * Size dialog writes the rate into the project, and the window then figures the bytes and the
 * bar's text from that rate and the clip lengths. The project is state shared by the whole
 * program, so the fixture saves it first, swaps in its own and puts the old one back at the end.
 * Further tests cover menu lengths, slideshow transitions, the slideshow editor, accessible names
 * and the edited mark.
 */
#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDCapacity.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <AppTheme/DarkThemeStyle.h>
#include <AppTheme/MainDownView.h>
#include <AppTheme/ThemeArtwork.h>
#include <Controller/MainWindowController.h>
#include <Controller/MenuEditViewControllerImp.h>
#include <View/ListEditView/ListEditViewControllerImp.h>
#include <View/ListEditView/MediaRowView.h>
#include <View/ListEditView/TitleRowView.h>
#include <View/ListEditView/VideoEditBtnView.h>
#include <View/MainView/CustomCapacityView.h>
#include <View/MainView/CustomQualityWindow.h>
#include <View/SlideshowView/RenderEditWndCtrl.h>
#include <View/SlideshowView/RenderThumbnailView.h>
#include <slideshow/PhotoItem.h>
#include <slideshow/RenderItem.h>

#include "TestSupport.h"
#include "support/ContentFixtures.h"
#include "support/ImportInputs.h"
#include "support/MenuFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/WhileOpen.h"

#include <disc/DLBitmapImage.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using ContentFixtures::second;

// Processes events while it waits, since lists, dialogs and imports finish through the event loop.
// Returns false if the condition does not come true in time.
bool settled(const std::function<bool()> &condition)
{
    return TestSupport::eventually(condition, TestSupport::Between::ProcessEvents);
}

// Picks the popup's item of that title as a person does: opens the list, moves to the item
// and presses Return.
void choose(QComboBox *popup, const QString &title)
{
    // An ASSERT in here ends only this function, not the calling test, which goes on with the old
    // choice and fails at its own checks.
    const int index = popup->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    popup->showPopup();
    QAbstractItemView *list = popup->view();
    ASSERT_TRUE(settled([&] { return list->isVisible(); }));
    // Moves within the open list rather than calling setCurrentIndex on the combo box, because
    // QComboBox emits activated only for a choice made by the user.
    list->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
    // The choice counts as made once the list has closed, so the caller may check its effects
    // straight after.
    ASSERT_TRUE(settled([&] { return !list->isVisible(); }));
}

// A separator is an item too and appears here as an empty title.
QStringList itemsOf(const QComboBox *popup)
{
    QStringList titles;
    for (int i = 0; i < popup->count(); ++i)
        titles << popup->itemText(i);
    return titles;
}

// QComboBox has no query for this, so the item is asked in the standard model that a combo box has
// by default. Another kind of model gives false; the index must be that of an existing item.
bool itemEnabled(const QComboBox *popup, int index)
{
    const auto *items = qobject_cast<const QStandardItemModel *>(popup->model());
    return items && items->item(index)->isEnabled();
}

// The main window over a project of one title of clips of those lengths, without menus
// counted, at a rate of 4000 kbit/s; the project before is put back afterwards.
class CapacityWindow : public ::testing::Test
{
protected:
    // The snapshot must come before useProject replaces the roots. The project is in place before
    // the window is made, so setup already finds an hour of video at 4000 kbit/s.
    void SetUp() override
    {
        m_before = ControllerFunction::appDelegate().snapshot();
        useProject({ 3600 });
        window = std::make_unique<MainWindowController>();
        window->setup();
        window->show();
    }
    void TearDown() override
    {
        // Hiding does not apply the dialog's size as closing it would. The window goes while the
        // test's project is still in place, and only then do the former roots return.
        window->customQualityWindow()->hide();
        window.reset();
        ControllerFunction::appDelegate().setRoots(m_before);
    }

    // Builds one page with one title holding the clips; an empty list leaves a title without
    // clips. The new roots replace the old ones whole, so a test that needs the project's objects
    // must fetch them again afterwards.
    void useProject(const std::vector<double> &clipSeconds, int64_t rate = 4000)
    {
        auto data = std::make_shared<DataResource>();
        auto title = std::make_shared<DVDTitleData>();
        for (const double seconds : clipSeconds)
            title->addMediaData(ContentFixtures::clip(seconds));
        auto page = std::make_shared<DVDPageData>();
        page->addTitleData(title);
        data->addDvdPageToArray(page);
        auto dvd = std::make_shared<DVDResource>();
        dvd->setUseNoMenu(true);
        dvd->setDvdBitrate(rate);
        ControllerFunction::appDelegate().setRoots({ dvd, data });
        // There is no window yet when SetUp calls this. Later calls rebuild the popup for the new
        // rate and then figure the capacity, as replacing the roots alone would leave both showing
        // the former project.
        if (window) {
            window->updateDVDQualityPopBtnWhenOpenProject();
            window->changeCapacityValue();
        }
    }
    // Read from the project, not from the window, so the tests see what was really stored.
    int64_t rate() const { return ControllerFunction::appDelegate().dvd()->dvdBitrate(); }
    QComboBox *popup() const { return window->dvdQualityPopBtn(); }
    QString barText() const { return window->capacityView()->showString(); }
    // Opens Custom Size from the popup and types into its emptied size field.
    QLineEdit *typeCustomSize(const char *typed) const
    {
        // Goes through the popup, so the dialog opens on the current project's range and size.
        choose(popup(), QStringLiteral("Custom Size"));
        settled([this] { return window->customQualityWindow()->isVisible(); });
        QLineEdit *field = window->customQualityWindow()->customQualityField();
        // Typing key by key sends each character through the field's own filter. The text is not
        // committed yet: the caller presses Return.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromLatin1(typed));
        return field;
    }

    // Null until SetUp has put the first project in place, which useProject relies on.
    std::unique_ptr<MainWindowController> window;

private:
    ProjectRoots::Snapshot m_before;
};

// For one hour the estimate grows in a straight line with the rate: from 6000 to 8000 kbit/s it
// gains 889,058,230 bytes, about 444,529 for each kbit/s. The bar's text rounds to the nearest MB
// of 1,000,000 bytes, so 531,502,202 bytes read as 532 MB and 2,087,354,105 as 2087 MB.
TEST_F(CapacityWindow, APresetSetsTheRateTheEstimateAndTheBar)
{
    const struct
    {
        const char *title;
        int64_t kbits;
        int64_t bytes;
        const char *text;
    } cases[] = {
        { "Higher", 8000, 3'865'470'566, "Need Spend DVD Space: 3865 MB" },
        { "High", 6000, 2'976'412'336, "Need Spend DVD Space: 2976 MB" },
        { "Standard", 4000, 2'087'354'105, "Need Spend DVD Space: 2087 MB" },
        { "Smaller", 2000, 1'198'295'875, "Need Spend DVD Space: 1198 MB" },
        { "Lower", 500, 531'502'202, "Need Spend DVD Space: 532 MB" },
    };
    // The project's 4000 shows as Standard; the menu has no rate item.
    EXPECT_EQ(itemsOf(popup()),
        QStringList({ "Higher", "High", "Standard", "Smaller", "Lower", "", "Custom Size" }));
    EXPECT_EQ(popup()->currentText(), QStringLiteral("Standard"));
    EXPECT_EQ(barText(), QStringLiteral("Need Spend DVD Space: 2087 MB"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        choose(popup(), QString::fromLatin1(c.title));
        EXPECT_EQ(rate(), c.kbits);
        EXPECT_EQ(window->totalUsedSpace(), c.bytes);
        EXPECT_EQ(barText(), QString::fromLatin1(c.text));
        // The bar holds the share of a 4.7 GB disc: Standard gives 2,087,354,105 / 4.7e9, about
        // 0.444.
        EXPECT_FLOAT_EQ(window->capacityView()->capacityValue(), float(c.bytes / 4.7e9));
        EXPECT_EQ(popup()->currentText(), QString::fromLatin1(c.title));
        // Still the five presets, the separator and Custom Size: a preset adds no item of its own.
        EXPECT_EQ(popup()->count(), 7);
    }
}

// A rate that matches no preset gets an item between the separator and Custom Size, which makes
// eight. The estimate uses the rate limited to 500 to 8000, so 300 and 0 give the same bytes as
// Lower, and 9800 the same as Higher.
TEST_F(CapacityWindow, ARateOfNoPresetHasItsOwnItemUntilTheNextRebuild)
{
    const struct
    {
        int64_t kbits;
        const char *item;
        int64_t bytes; // estimated at a rate kept to 500..8000
    } cases[] = {
        { 3000, "3000 kbps", 1'642'824'990 },
        { 3999, "3999 kbps", 2'086'909'576 },
        // From an old or edited project file: estimated at the nearest end, kept as it is.
        { 300, "300 kbps", 531'502'202 },
        { 0, "0 kbps", 531'502'202 },
        { 9800, "9800 kbps", 3'865'470'566 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kbits);
        useProject({ 3600 }, c.kbits);
        // The positions checked below hold only for a menu of exactly eight items.
        ASSERT_EQ(popup()->count(), 8);
        EXPECT_TRUE(popup()->itemText(5).isEmpty()); // the separator
        EXPECT_EQ(popup()->itemText(6), QString::fromLatin1(c.item));
        EXPECT_EQ(popup()->itemText(7), QStringLiteral("Custom Size"));
        EXPECT_EQ(popup()->currentIndex(), 6);
        EXPECT_EQ(window->totalUsedSpace(), c.bytes);
        // The limit serves the estimate alone and is not written back: a project at 9800 stays at
        // 9800.
        EXPECT_EQ(rate(), c.kbits);
    }

    // Starts again at 3000, since the last case above left the project at 9800.
    useProject({ 3600 }, 3000);
    choose(popup(), QStringLiteral("Higher"));
    EXPECT_EQ(rate(), 8000);
    // The item stays until the menu is rebuilt, and choosing it sets its rate again.
    choose(popup(), QStringLiteral("3000 kbps"));
    EXPECT_EQ(rate(), 3000);
    EXPECT_EQ(window->totalUsedSpace(), 1'642'824'990);
    choose(popup(), QStringLiteral("Smaller"));
    // The rate is 2000 by now, a preset, so the rebuilt menu has no need of the extra item.
    window->updateDVDQualityPopBtnWhenOpenProject();
    EXPECT_EQ(popup()->count(), 7);
    EXPECT_EQ(popup()->findText(QStringLiteral("3000 kbps")), -1);
    EXPECT_EQ(popup()->currentText(), QStringLiteral("Smaller"));
}

// The range comes from the lowest and highest rate over the project's hour: 531.5 MB rounds to 532
// and 3865.47 MB to 3865. The dialog opens at the size of the present rate, 2087 MB.
TEST_F(CapacityWindow, CustomSizeOpensOnTheRangeOfTheProjectAndOkKeepsItsSize)
{
    CustomQualityWindow *dialog = window->customQualityWindow();
    choose(popup(), QStringLiteral("Custom Size"));
    ASSERT_TRUE(settled([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    // Choosing Custom Size is a command rather than a rate, so the popup goes back to the item of
    // the current rate.
    EXPECT_EQ(popup()->currentText(), QStringLiteral("Standard")); // until a size applies
    EXPECT_EQ(window->minQualityValue(), 532);
    EXPECT_EQ(window->maxQualityValue(), 3865);
    EXPECT_EQ(window->qualityValue(), 2087);
    EXPECT_EQ(dialog->customQualityField()->text(), QStringLiteral("2087"));
    EXPECT_EQ(dialog->qualitySlider()->minimum(), 532);
    EXPECT_EQ(dialog->qualitySlider()->maximum(), 3865);
    EXPECT_EQ(dialog->qualitySlider()->value(), 2087);
    EXPECT_EQ(dialog->bitrateLabel()->text(), QStringLiteral("4000 Kbps"));
    EXPECT_EQ(dialog->rangeLabel()->text(), QStringLiteral("532 to 3865 MB"));
    // A look at the dialog, kept in the build folder.
    const QString folder = QStringLiteral(VELMORA_TEST_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog->grab().save(folder + QStringLiteral("/custom-size.png")));

    // 2087 MB back through the inverse gives 3999 kbit/s, shown as its own item.
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    // Whole MB are coarser than whole kbit/s: one kbit/s over an hour is about 0.44 MB. The size
    // was cut from 2087.35 to 2087 MB, which lies just under 4000 kbit/s, and the inverse rounds
    // down to 3999.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(rate(), 3999);
    EXPECT_EQ(window->customDVDBitrateString(), QStringLiteral("3999 Kbps"));
    EXPECT_EQ(popup()->currentIndex(), 6);
    EXPECT_EQ(popup()->currentText(), QStringLiteral("3999 kbps"));
    // One kbit/s less takes off 444,529 bytes, yet 2086.9 MB still rounds to 2087, so the bar's
    // text does not change.
    EXPECT_EQ(window->totalUsedSpace(), 2'086'909'576);
    EXPECT_EQ(barText(), QStringLiteral("Need Spend DVD Space: 2087 MB"));
}

// The ends of the range do not lead back to 500 and 8000, as they are rounded sizes: 532 MB lies a
// little above the estimate for 500 and gives 501, while 3865 MB lies a little below that for 8000
// and gives 7998.
TEST_F(CapacityWindow, TheSizeFieldIsKeptToTheRangeAndReturnAppliesIt)
{
    // The field drops characters as they are typed, before the range applies. Of "2087.9" the
    // point is refused and the 9 no longer fits in four digits, which leaves 2087; "99999" becomes
    // 9999 and is then lowered to 3865; "-5" becomes 5 and is raised to 532.
    const struct
    {
        const char *typed;
        int64_t megabytes;
        int64_t kbits;
    } cases[] = {
        { "3000", 3000, 6053 },
        { " 3000 ", 3000, 6053 },
        { "2087.9", 2087, 3999 }, // truncated
        { "99999", 3865, 7998 }, // above the range: its top
        { "1", 532, 501 }, // below the range: its bottom
        { "-5", 532, 501 },
        // No number: the field shows the size again and that size applies.
        { "abc", 2087, 3999 },
        { "", 2087, 3999 },
    };
    CustomQualityWindow *dialog = window->customQualityWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Back to 4000 for each case, so that the size shown again for "abc" and for the empty
        // field is 2087 and not the one applied by the case before.
        useProject({ 3600 }, 4000);
        QLineEdit *field = typeCustomSize(c.typed);
        ASSERT_TRUE(dialog->isVisible());
        // Return commits the field and presses the default button, OK.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(window->qualityValue(), c.megabytes);
        // After Return the field shows the size applied, not what was typed.
        EXPECT_EQ(field->text(), QString::number(c.megabytes));
        EXPECT_EQ(rate(), c.kbits);
        EXPECT_EQ(popup()->currentText(), QStringLiteral("%1 kbps").arg(c.kbits));
    }
}

// The field takes whole MB as digits: as many as the top of the range has, at least four.
TEST_F(CapacityWindow, TheSizeFieldTakesOnlyDigitsUpToTheLengthOfTheRangesTop)
{
    // The text shown is checked before Return and the size in MB after it, which keeps the filter
    // apart from the range. "-7x" shows 7 and applies 532. Over three hours "999999" stops at five
    // digits, 99999, and applies the top, 11596.
    const struct
    {
        double seconds;
        const char *typed;
        const char *shown;
        int64_t megabytes;
    } cases[] = {
        { 3600, "12a3.5", "1235", 1235 },
        { 3600, "3 000", "3000", 3000 },
        { 3600, "20879", "2087", 2087 },
        { 3600, "-7x", "7", 532 },
        // Three hours: the top is 11596 MB, five digits.
        { 3 * 3600, "11000", "11000", 11000 },
        { 3 * 3600, "999999", "99999", 11596 },
    };
    CustomQualityWindow *dialog = window->customQualityWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        useProject({ c.seconds }, 4000);
        QLineEdit *field = typeCustomSize(c.typed);
        ASSERT_TRUE(dialog->isVisible());
        // Not committed yet, so this is the filter's work alone.
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(window->qualityValue(), c.megabytes);
    }
}

// The window's pop-ups are the dark ones: the disc type and quality on the bottom bar that
// takes the focus from a field, and the menu tab's aspect.
TEST_F(CapacityWindow, TheWindowsPopUpsAreTheDarkOnes)
{
    if (!qEnvironmentVariableIsSet("VELMORA_RESOURCES"))
        qputenv("VELMORA_RESOURCES", VELMORA_SOURCE_DIR "/Velmora/Resources");
    // setStyle does not take ownership, so this style must outlive each widget that uses it.
    DarkThemeStyle style;
    // Drawn over black, so that pixels the style leaves clear are the same in each image compared.
    const auto rendered = [](QWidget &widget) {
        QImage image(widget.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        widget.render(&image);
        return image;
    };
    const auto menuTab
        = std::dynamic_pointer_cast<MenuEditViewControllerImp>(window->menuEditController());
    ASSERT_TRUE(menuTab);
    for (QComboBox *popUp : { window->dvdModelPopButton(), popup(), menuTab->aspectControl() }) {
        SCOPED_TRACE(popUp->accessibleName().toStdString());
        // Looks through all the ancestors, since the control may sit in nested containers on the
        // bar.
        bool onBar = false;
        for (QWidget *w = popUp->parentWidget(); w; w = w->parentWidget())
            onBar = onBar || qobject_cast<MainDownView *>(w);
        // The menu tab's aspect control stands on the tab's tool strip.
        EXPECT_EQ(onBar, popUp != menuTab->aspectControl());
        popUp->setStyle(&style);
        EXPECT_EQ(popUp->sizeHint().height(),
            ThemeArtwork::height(QStringLiteral("DrakPopUpFillN.tiff")));
        // Its row takes the new height now, also in the tab not shown.
        popUp->parentWidget()->layout()->activate();
        const QImage shown = rendered(*popUp);
        QComboBox dark, light;
        // The property is the one difference between the two boxes and makes the style draw the
        // dark cell; the other box gets the ordinary pop-up.
        dark.setProperty("themeCell", QStringLiteral("DrakPopUpCell"));
        // The bezel's caps, away from the text, which takes the font of where it stands.
        const auto caps = [](const QImage &image) {
            // The leftmost 4 and the rightmost 18 columns.
            return std::make_pair(image.copy(0, 0, 4, image.height()),
                image.copy(image.width() - 18, 0, 18, image.height()));
        };
        for (QComboBox *made : { &dark, &light }) {
            made->addItem(popUp->currentText());
            made->setStyle(&style);
            // The same size as the window's pop-up, otherwise the caps could not be compared pixel
            // by pixel.
            made->resize(shown.size());
        }
        EXPECT_EQ(caps(shown), caps(rendered(dark)));
        // Shows that the comparison can tell the two looks apart; without it, equal caps would
        // prove little.
        EXPECT_NE(caps(shown), caps(rendered(light)));
        // The window lives on until TearDown, after the local style is gone, so its pop-ups must
        // let go of the style here.
        popUp->setStyle(nullptr);
    }
}

// Unlike the text field, which waits for Return, the slider writes the rate at each move while the
// dialog stays open.
TEST_F(CapacityWindow, TheSliderAppliesAsItMovesAndClosingAppliesOnceMore)
{
    CustomQualityWindow *dialog = window->customQualityWindow();
    choose(popup(), QStringLiteral("Custom Size"));
    ASSERT_TRUE(settled([&] { return dialog->isVisible(); }));
    QSlider *slider = dialog->qualitySlider();
    // Home goes to the slider's minimum and End to its maximum, so the rates are those of the
    // rounded ends, 501 and 7998.
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(window->qualityValue(), 532);
    EXPECT_EQ(rate(), 501);
    EXPECT_EQ(dialog->bitrateLabel()->text(), QStringLiteral("501 Kbps"));
    EXPECT_EQ(dialog->customQualityField()->text(), QStringLiteral("532"));
    EXPECT_EQ(popup()->currentText(), QStringLiteral("501 kbps"));
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(window->qualityValue(), 3865);
    EXPECT_EQ(rate(), 7998);
    EXPECT_EQ(window->totalUsedSpace(), DVDCapacity::bytesForSeconds(3600, 7998));

    // Escape ends the dialog as its close button does: the size shown applies.
    ControllerFunction::appDelegate().dvd()->setDvdBitrate(4000);
    // The project was set back to 4000 behind the dialog's back. Without that the rate would
    // already be 7998 and the check below could not show that Escape applies the size.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(rate(), 7998);
}

TEST_F(CapacityWindow, CustomSizeIsOffWhileThereIsNothingToSize)
{
    const struct
    {
        const char *what;
        std::vector<double> clips;
        bool enabled;
    } cases[] = {
        { "no clips", {}, false },
        { "a clip of no length", { 0 }, false },
        { "under a whole MB at the highest rate", { 0.2 }, false },
        { "a minute", { 60 }, true },
    };
    CustomQualityWindow *dialog = window->customQualityWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        useProject(c.clips, 4000);
        // Custom Size is the last item whether or not the rate has an item of its own.
        const int custom = popup()->count() - 1;
        ASSERT_EQ(popup()->itemText(custom), QStringLiteral("Custom Size"));
        EXPECT_EQ(itemEnabled(popup(), custom), c.enabled);
        // Calls the window directly, past the disabled item, to show that opening is refused there
        // as well.
        window->openCustomDvdQualityWnd();
        EXPECT_EQ(dialog->isVisible(), c.enabled);
        // hide and not close, since closing applies the size and would alter the rate checked
        // next.
        dialog->hide();
        EXPECT_EQ(rate(), 4000);
    }
    // The item follows the project's length without a rebuild of the menu.
    useProject({}, 4000);
    auto title = ControllerFunction::appDelegate()
                     .dateResource()
                     ->dvdPageArray()
                     .front()
                     ->titleDataArray()
                     .front();
    // The clip goes straight into the project's data, so the window learns of it only through
    // changeCapacityValue.
    title->addMediaData(ContentFixtures::clip(60));
    window->changeCapacityValue();
    EXPECT_TRUE(itemEnabled(popup(), popup()->count() - 1));
}

// The disc type is the divisor of the bar's value and nothing else: the bytes and the text stay
// the same. The window starts on the 4.7 GB disc, so taking D9 first makes both choices real
// changes.
TEST_F(CapacityWindow, TheDiscTypeChangesOnlyTheBarsValue)
{
    const struct
    {
        const char *type;
        double capacity;
    } cases[] = {
        { "D9 / 8.3GB", 8.3e9 },
        { "D5 / 4.7GB", 4.7e9 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        choose(window->dvdModelPopButton(), QString::fromLatin1(c.type));
        EXPECT_EQ(window->totalUsedSpace(), 2'087'354'105);
        EXPECT_FLOAT_EQ(window->capacityView()->capacityValue(), float(2'087'354'105 / c.capacity));
        EXPECT_EQ(barText(), QStringLiteral("Need Spend DVD Space: 2087 MB"));
    }
    // The last case leaves the 4.7 GB disc chosen: 2,087,354,105 / 4.7e9 is about 0.444. On the
    // larger disc it was about 0.251.
    EXPECT_NEAR(window->capacityView()->capacityValue(), 0.444, 0.001);
}

// The value is a plain ratio and is not cut off at 1: 11,596 MB on a 4.7 GB disc is about 2.47.
TEST_F(CapacityWindow, AnEstimateOverTheDiscFillsTheBarAndShowsItWhole)
{
    useProject({ 3 * 3600 }, 8000);
    EXPECT_EQ(window->totalUsedSpace(), DVDCapacity::bytesForSeconds(3 * 3600, 8000));
    EXPECT_GT(window->capacityView()->capacityValue(), 2.4f);
    EXPECT_EQ(barText(), QStringLiteral("Need Spend DVD Space: 11596 MB"));
}

// With menus in use, the estimate takes the pages' menu lengths as further seconds at the same
// rate, here 3600 + 15 + 20 = 3635 s.
TEST_F(CapacityWindow, MenuLengthsCountUnlessTheDiscHasNoMenus)
{
    auto shortPage = std::make_shared<DVDPage>();
    shortPage->setMenuDuration(0.5);
    auto longPage = std::make_shared<DVDPage>();
    longPage->setMenuDuration(20);
    const auto dvd = ControllerFunction::appDelegate().dvd();
    dvd->setPageArray({ shortPage, longPage });
    dvd->setUseNoMenu(false);
    dvd->setUseBackMusicLengthAsPageDuration(false);
    // The 0.5 s page becomes 15 s, the 20 s page keeps its length.
    window->b_updateDvdMenuDuration();
    EXPECT_EQ(shortPage->menuDuration(), 15);
    EXPECT_EQ(window->totalUsedSpace(), DVDCapacity::bytesForSeconds(3600 + 15 + 20, 4000));
    // 15 and not the 35 of both pages together.
    EXPECT_EQ(window->getCurrentDVDMenuDuration(), 15);
    // The pages keep their lengths, but the estimate leaves them out and returns to that of the
    // clip alone.
    dvd->setUseNoMenu(true);
    window->changeCapacityValue();
    EXPECT_EQ(window->totalUsedSpace(), 2'087'354'105);
}

// Only a page that both has a slideshow and shows it loses the renderer held by its drawer. The
// slideshow that is kept but not shown holds on to its renderer.
TEST_F(CapacityWindow, PagesShowingASlideshowMakeTheirTransitionAnew)
{
    // Two pictures are needed for a transition. Each stands for 3 s and the transition takes 0.8
    // s, so the moment drawn, 3,400,000 microseconds, lies 0.4 s into it.
    const auto slideshow = [] {
        auto drawer = std::make_shared<BackgroundRenderData>();
        drawer->setRenderName(QStringLiteral("Dissolve"));
        drawer->setEveryImageDuration(3.0);
        drawer->setEveryRenderDuration(0.8);
        std::vector<std::shared_ptr<BackPictureItem>> pictures;
        for (const QColor colour : { QColor(Qt::red), QColor(Qt::blue) }) {
            auto picture = std::make_shared<BackPictureItem>();
            picture->setPreviewImage16_9(MenuFixtures::filled(colour, 854, 480));
            picture->setPreviewImage4_3(MenuFixtures::filled(colour, 640, 480));
            pictures.push_back(picture);
        }
        drawer->setImageItemArray(pictures);
        // Half way into the first transition: the drawer keeps a renderer.
        const QSizeF size(854, 480);
        // The bitmap is made only to have something to draw on, and its result is dropped; what
        // matters is the renderer that drawing leaves in the drawer.
        DLBitmapImage::imageDrawnWith(size, [&](Platform::GraphicsContext &, QPainter &) {
            drawer->drawInRect(QRectF(QPointF(0, 0), size), 3'400'000);
        });
        return drawer;
    };
    const auto shown = slideshow();
    const auto kept = slideshow(); // a page with a slideshow it does not show
    // Both must hold a renderer beforehand, or the check that one has lost it would pass for
    // nothing.
    ASSERT_TRUE(shown->currentRender());
    ASSERT_TRUE(kept->currentRender());
    auto showing = std::make_shared<DVDPage>();
    showing->setMenu_drawer(shown);
    showing->setUse_menu_drawer(true);
    auto still = std::make_shared<DVDPage>();
    still->setMenu_drawer(kept);
    still->setUse_menu_drawer(false);
    // Marked as showing a slideshow but without a drawer: the window must pass over such a page.
    auto none = std::make_shared<DVDPage>();
    none->setUse_menu_drawer(true);
    ControllerFunction::appDelegate().dvd()->setPageArray({ showing, still, none });
    window->b_updateDVDMenuMenuRender();
    EXPECT_FALSE(shown->currentRender());
    EXPECT_TRUE(kept->currentRender());
}

// The dialog is opened first because only visible controls are checked.
TEST_F(CapacityWindow, EveryControlHasAName)
{
    choose(popup(), QStringLiteral("Custom Size"));
    for (QWidget *top : { static_cast<QWidget *>(window.get()),
             static_cast<QWidget *>(window->customQualityWindow()) }) {
        for (QWidget *control : top->findChildren<QWidget *>()) {
            // The kinds of widget a person reads or operates. Plain containers are left out, as
            // they need no name.
            const bool named = qobject_cast<QAbstractButton *>(control)
                || qobject_cast<QComboBox *>(control) || qobject_cast<QLineEdit *>(control)
                || qobject_cast<QSlider *>(control) || qobject_cast<QLabel *>(control)
                || qobject_cast<CustomCapacityView *>(control);
            if (named && control->isVisible()) {
                EXPECT_FALSE(control->accessibleName().isEmpty())
                    << control->metaObject()->className() << " "
                    << control->objectName().toStdString();
            }
        }
    }
    EXPECT_EQ(window->customQualityWindow()->accessibleName(), QStringLiteral("Custom Size"));
    // The bar paints its text itself, so the description has to carry the same words for a screen
    // reader.
    EXPECT_EQ(window->capacityView()->accessibleDescription(), barText());
}

} // namespace

// The editor exists as soon as the window is set up, and ControllerFunction hands out the same
// one. Aspect index 1 gives it a display of 960 by 540, index 0 one of 960 by 720.
TEST_F(CapacityWindow, TheSlideshowEditorIsMadeAtSetUpFollowsTheAspectAndItsDoneMarksTheProject)
{
    const auto editor = window->imageEditController();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(ControllerFunction::imageEditController(), editor);
    EXPECT_EQ(editor->szDisplaySize(), QSizeF(960, 540));
    auto *menuEditor
        = dynamic_cast<MenuEditViewControllerImp *>(window->menuEditController().get());
    ASSERT_NE(menuEditor, nullptr);
    // setAspectIndex is followed by the action each time, as the action is what carries the aspect
    // on to the editor.
    menuEditor->setAspectIndex(1);
    menuEditor->aspectChangedAction();
    menuEditor->setAspectIndex(0);
    menuEditor->aspectChangedAction();
    EXPECT_EQ(editor->szDisplaySize(), QSizeF(960, 720));
    menuEditor->setAspectIndex(1);
    menuEditor->aspectChangedAction();
    EXPECT_EQ(editor->szDisplaySize(), QSizeF(960, 540));

    // Cleared after the aspect changes, so that an edited mark found later comes from the editor.
    window->clearDocumentChangedStatus();
    ASSERT_FALSE(ControllerFunction::appDelegate().isDocumentEdited());
    // The first function opens the editor, the second checks it while it is open and the third
    // ends it.
    whileOpenRun(
        editor.get(), [&] { editor->startEditting(std::make_shared<RenderItem>()); },
        [&] {
            EXPECT_EQ(editor->parentWidget(), window.get());
            EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
        },
        [&] {
            editor->doneButton()->click();
            // The slideshow has no photos: Done asks first.
            ImportInputs::answerEmptySlideshowQuestion(*editor, QStringLiteral("Remove Slideshow"));
        });
    EXPECT_TRUE(ControllerFunction::appDelegate().isDocumentEdited());
    EXPECT_FALSE(editor->isVisible());
}

// The slideshow editor opened from a clip's row: after Done the clip's row, its title's row
// and the capacity all follow the slideshow's new length.
TEST_F(CapacityWindow, AfterTheSlideshowEditorTheRowsAndTheCapacityFollowTheNewLength)
{
    // The list tab as the application attaches it.
    const auto list = ListEditViewControllerImp::attachTo(*window);
    // A fresh folder, so pictures left by an earlier run cannot get in the way.
    const QString folder = TestSupport::freshFolder("capacity-slideshow");
    PhotoItem::updateAppTempPath(folder + QStringLiteral("/work"));
    QStringList pictures;
    for (int i = 0; i < 3; ++i)
        pictures << ProjectFixtures::copyInto(
            ProjectFixtures::picture(QStringLiteral("capacity-photo.png"), 320, 240), folder,
            QStringLiteral("photo%1.png").arg(i));
    list->addDVDTitleDataToCurrentPageWithImagePaths(pictures);
    // The import runs on after the call returns, and the clip can be looked up only once it has
    // finished.
    ASSERT_TRUE(settled([&] { return !list->isImporting(); }));
    std::shared_ptr<MediaData> media;
    for (const auto &page : ControllerFunction::appDelegate().dateResource()->dvdPageArray())
        for (const auto &title : page->titleDataArray())
            if (title->mediaDataArray().front()->isImageData())
                media = title->mediaDataArray().front();
    // The fixture's own title holds an ordinary clip, so the search above picks the one made of
    // images.
    ASSERT_NE(media, nullptr);
    const auto row = std::dynamic_pointer_cast<MediaRowView>(media->mediaDataView());
    ASSERT_NE(row, nullptr);
    const auto titleRow
        = std::dynamic_pointer_cast<TitleRowView>(media->superTitleData()->titleDataView());
    ASSERT_NE(titleRow, nullptr);
    const auto editor = window->imageEditController();
    const QString before = row->mediaTime()->text();
    // Figured once more, so that the size kept for comparison surely includes the slideshow.
    window->changeCapacityValue();
    const int64_t usedBefore = window->totalUsedSpace();
    whileOpenRun(
        editor.get(),
        [&] { QTest::mouseClick(row->videoEditBtnView(), Qt::LeftButton, {}, QPoint(10, 10)); },
        [&] {
            // One view for each imported photo. Deleting the last one shortens the slideshow but
            // leaves it photos, so Done closes the editor without a question.
            ASSERT_EQ(editor->thumbnailViews().size(), 3u);
            RenderThumbnailView *last = editor->thumbnailViews().back();
            // The click selects the photo that the Delete key then removes.
            QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(50, 50));
            QTest::keyClick(last, Qt::Key_Delete);
        },
        [&] { QTest::mouseClick(editor->doneButton(), Qt::LeftButton); });
    ASSERT_FALSE(editor->isVisible());
    EXPECT_NE(row->mediaTime()->text(), before);
    // The slideshow is the only clip of its title, so the two times must read alike.
    EXPECT_EQ(titleRow->titleTime()->text(), row->mediaTime()->text());
    // The capacity was figured from the new length: figuring it again changes nothing.
    const int64_t usedAfter = window->totalUsedSpace();
    EXPECT_LT(usedAfter, usedBefore);
    window->changeCapacityValue();
    EXPECT_EQ(window->totalUsedSpace(), usedAfter);

    // Every photo deleted: Done asks, and Remove Slideshow takes the clip out of the list.
    whileOpenRun(
        editor.get(),
        [&] { QTest::mouseClick(row->videoEditBtnView(), Qt::LeftButton, {}, QPoint(10, 10)); },
        [&] {
            // The first view is fetched anew on each pass, because every Delete changes the list.
            while (!editor->thumbnailViews().empty()) {
                RenderThumbnailView *first = editor->thumbnailViews().front();
                QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(50, 50));
                QTest::keyClick(first, Qt::Key_Delete);
            }
            // Pressed while the editor is still open: with no photos left, Done puts its question
            // instead of closing.
            QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
            ASSERT_NE(editor->emptySlideshowQuestion(), nullptr);
        },
        [&] {
            ImportInputs::answerEmptySlideshowQuestion(*editor, QStringLiteral("Remove Slideshow"));
        });
    // The clip leaves its title only as events are processed, hence the wait. The test's own
    // pointer keeps the clip alive, so it can still be compared below.
    ASSERT_TRUE(settled([&] { return !media->superTitleData(); }));
    for (const auto &page : ControllerFunction::appDelegate().dateResource()->dvdPageArray())
        for (const auto &title : page->titleDataArray())
            EXPECT_NE(title->mediaDataArray().front(), media);
    EXPECT_LT(window->totalUsedSpace(), usedAfter);
}

// The project counts as edited when the stored rate really changes, not whenever a choice is made.
// Each case starts from a clean mark and leaves the dialog closed.
TEST_F(CapacityWindow, ANewRateMarksTheProjectEditedAndTheSameRateDoesNot)
{
    CustomQualityWindow *dialog = window->customQualityWindow();
    const struct
    {
        const char *what;
        int64_t before;
        std::function<void()> change;
        int64_t after;
        bool edited;
    } cases[] = {
        { "another preset", 4000, [&] { choose(popup(), QStringLiteral("High")); }, 6000, true },
        { "the same preset", 4000, [&] { choose(popup(), QStringLiteral("Standard")); }, 4000,
            false },
        { "the rate's own item again", 3000, [&] { choose(popup(), QStringLiteral("3000 kbps")); },
            3000, false },
        { "the rate's own item after a preset", 3000,
            [&] {
                choose(popup(), QStringLiteral("Lower"));
                // Lower has just marked the project edited. Clearing that leaves the return to
                // 3000 as the only change the check can see.
                window->clearDocumentChangedStatus();
                choose(popup(), QStringLiteral("3000 kbps"));
            },
            3000, true },
        { "a custom size", 4000,
            [&] {
                choose(popup(), QStringLiteral("Custom Size"));
                ASSERT_TRUE(settled([&] { return dialog->isVisible(); }));
                // End moves the slider to 3865 MB, which gives 7998; OK then applies the same size
                // again.
                QTest::keyClick(dialog->qualitySlider(), Qt::Key_End);
                QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            },
            7998, true },
        // Opened and closed, the dialog applies the size it shows: 2087 MB is 3999 kbit/s.
        { "the custom size shown", 4000,
            [&] {
                // Merely looking at the dialog changes a rate of 4000, because its size is shown
                // in whole MB.
                choose(popup(), QStringLiteral("Custom Size"));
                ASSERT_TRUE(settled([&] { return dialog->isVisible(); }));
                QTest::keyClick(dialog, Qt::Key_Escape);
            },
            3999, true },
        { "the custom size of the rate shown", 3999,
            [&] {
                // 3999 comes back to itself: its 2086.9 MB are shown as 2087, and 2087 MB give
                // 3999 again, so nothing is marked.
                choose(popup(), QStringLiteral("Custom Size"));
                ASSERT_TRUE(settled([&] { return dialog->isVisible(); }));
                QTest::keyClick(dialog, Qt::Key_Escape);
            },
            3999, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        useProject({ 3600 }, c.before);
        // After useProject, so that setting up the case does not count as an edit.
        window->clearDocumentChangedStatus();
        c.change();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(rate(), c.after);
        EXPECT_EQ(ControllerFunction::appDelegate().isDocumentEdited(), c.edited);
        // The window's modified mark may follow the project's only after some events, so it is
        // waited for.
        EXPECT_TRUE(settled([&] { return window->isWindowModified() == c.edited; }));
    }
}
