/*
 * Runs the application through its delegate and main window and checks what a user would meet:
 * launch, tabs, menus, burning, preview, deleting, closing, opening a package and the temporary
 * area. Tests on the launch fixture start from a running application with an untitled project and
 * reach it through the window, the delegate or the global locators. Plain tests build their own
 * delegate, because they check its lifetime or its start steps. Results that may arrive through
 * the event loop are waited for with settled(), and the rest are checked at once.
 */
#include "support/ProjectFixtures.h"

#include <AppDelegate.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ListEditViewController.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <Controller/MainWindowController.h>
#include <UserConfig.h>
#include <View/BurnSetting/BurnSettingWindow.h>
#include <View/ClipEditView/ClipEditWindowControllerImp.h>
#include <View/ListEditView/ClipMarkEditView.h>
#include <View/ListEditView/MediaRowView.h>
#include <View/ListEditView/VideoEditBtnView.h>
#include <View/VideoEditView/VideoEditWindowController.h>
#include <disc/DVDLibrary.h>
#include <files/BundleResources.h>
#include <files/FileManagerExtention.h>
#include <production/DVDPlayer.h>
#include <production/PreviewDVD/DVDPlayCtrl.h>

#include "TestSupport.h"
#include "support/LaunchedApplication.h"
#include "support/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLockFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <thread>

namespace {

using LaunchedApplication::openQuestion;
using LaunchedApplication::settled;
using Launched = LaunchedApplication::Fixture;

TEST(AppDelegateLaunch, LocatorsAnswerOnlyWhatLaunchHasMade)
{
    // With no delegate alive the locator must answer null. This first check also shows that no
    // earlier test left a window behind.
    EXPECT_FALSE(ControllerFunction::mainController());
    {
        AppDelegate delegate;
        // Constructing the delegate is not enough. The window appears only in
        // applicationWillFinishLaunching(), so callers that run before it must cope with null.
        EXPECT_FALSE(ControllerFunction::mainController());
        delegate.applicationWillFinishLaunching();
        EXPECT_EQ(ControllerFunction::mainController(), delegate.mainController());
        // The content list editor is made with the window, its view in the "source" tab.
        ASSERT_TRUE(ControllerFunction::listEditController());
        EXPECT_EQ(ControllerFunction::listEditController(),
            delegate.mainController()->listEditController());
        // A count of 1 shows that the editor's view was put into its container once; 0 would leave
        // the tab blank and 2 would mean it was added twice.
        EXPECT_EQ(delegate.mainController()->listContainerView()->layout()->count(), 1);
        // So is the menu page editor, its view in the "menu" tab.
        ASSERT_TRUE(ControllerFunction::menuEditController());
        EXPECT_EQ(ControllerFunction::menuEditController(),
            delegate.mainController()->menuEditController());
        EXPECT_EQ(delegate.mainController()->menuEditContainerView()->layout()->count(), 1);
        // And the slideshow editor, kept by the window.
        ASSERT_TRUE(ControllerFunction::imageEditController());
        EXPECT_EQ(ControllerFunction::imageEditController(),
            delegate.mainController()->imageEditController());
        // And the two clip editors the list's row buttons open.
        EXPECT_TRUE(ControllerFunction::videoEditController());
        EXPECT_TRUE(ControllerFunction::clipEditController());
        // A new project already holds one list page, which is why other tests call
        // dvdPageArray().front() without checking for an empty array.
        EXPECT_EQ(ControllerFunction::appDelegate().dateResource()->dvdPageArray().size(), 1u);
    }
    // The delegate's scope has ended, so the locators must be back to null and not hand out
    // controllers of a destroyed window.
    EXPECT_FALSE(ControllerFunction::mainController());
    EXPECT_FALSE(ControllerFunction::imageEditController());
    EXPECT_FALSE(ControllerFunction::videoEditController());
    EXPECT_FALSE(ControllerFunction::clipEditController());
}

TEST_F(Launched, AClipRowsButtonsOpenTheVideoEditSheetAndTheChapterEditor)
{
    // The clip is made against the roots of the open project, so that adding it to their first
    // page below changes what the window's list shows.
    const ProjectRoots::Snapshot roots = ControllerFunction::appDelegate().snapshot();
    const auto clip = SectionDataResource::createMediaDataWithResource(
        SectionDataResource::resourceWithPath(ProjectFixtures::video()), roots);
    ASSERT_TRUE(clip);
    const auto title = std::make_shared<DVDTitleData>();
    title->addMediaData(clip);
    clip->flushSuperTitleData(title);
    roots.dateResource->dvdPageArray().front()->addTitleData(title);
    // The row is asked for only after the reload, since the list has to take in the new title
    // before the clip's row can be clicked.
    ControllerFunction::listEditController()->reloadView();
    const auto row = std::dynamic_pointer_cast<MediaRowView>(clip->mediaDataView());
    ASSERT_TRUE(row);

    const auto videoEdit = ControllerFunction::videoEditController();
    ASSERT_TRUE(videoEdit);
    QTest::mouseClick(row->videoEditBtnView(), Qt::LeftButton, {}, QPoint(5, 5));
    // The sheet may open only after the click has returned, so the test waits here. Closing it
    // with doneVideoEdit() is checked at once, so that call has to take effect before it returns.
    ASSERT_TRUE(LaunchedApplication::settled([&] { return videoEdit->isOpen(); }));
    videoEdit->doneVideoEdit();
    EXPECT_FALSE(videoEdit->isOpen());

    // The locator's type does not offer the calls needed here, so the pointer is cast to the
    // implementation; a different implementation would give null and stop the test.
    const auto clipEdit = std::dynamic_pointer_cast<ClipEditWindowControllerImp>(
        ControllerFunction::clipEditController());
    ASSERT_TRUE(clipEdit);
    QTest::mouseClick(row->clipMarkEditView(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(LaunchedApplication::settled([&] { return clipEdit->isOpen(); }));
    clipEdit->cancelButtonAction();
    EXPECT_TRUE(LaunchedApplication::settled([&] { return !clipEdit->isOpen(); }));
}

TEST_F(Launched, TheWindowStartsOnTheSourceTabUneditedAt720High)
{
    EXPECT_TRUE(main->isVisible());
    // The height is compared exactly, so any change to the window's layout that forces it taller
    // than 720 fails here.
    EXPECT_EQ(main->height(), 720);
    EXPECT_EQ(main->mainTabView()->count(), 2);
    EXPECT_EQ(main->mainTabView()->tabText(0), QStringLiteral("source"));
    EXPECT_EQ(main->mainTabView()->tabText(1), QStringLiteral("menu"));
    EXPECT_EQ(main->mainTabView()->currentIndex(), 0);
    ASSERT_EQ(main->dvdModelPopButton()->count(), 2);
    EXPECT_EQ(main->dvdModelPopButton()->currentText(), QStringLiteral("D5 / 4.7GB"));
    EXPECT_EQ(main->dvdModelPopButton()->itemText(1), QStringLiteral("D9 / 8.3GB"));
    EXPECT_FALSE(main->isWindowModified());
    // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as written, and Qt
    // needs it in the title to show that the window is edited.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Untitled[*]"));
    EXPECT_EQ(main->minQualityValue(), 500);
    EXPECT_EQ(main->maxQualityValue(), 8000);
}

TEST_F(Launched, TheBurnControlOpensTheSettingsSheetOnTheWindow)
{
    // Any open project makes a description, so the control is on.
    ASSERT_TRUE(main->burnButton()->isEnabled());
    main->burnButton()->click();
    BurnSettingWindow *sheet = main->burnSettingWindow();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), main.get());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // The drives are scanned off the main thread; the new project holds no clip.
    ASSERT_TRUE(settled([&] { return !sheet->isReadingDrives(); }));
    // The message is read only after the scan has ended, when the status has settled. With no clip
    // in the project it asks for media, and the start button stays off.
    EXPECT_EQ(sheet->statusString(), QStringLiteral("Please import some media."));
    EXPECT_FALSE(sheet->startButton()->isEnabled());
    sheet->cancelBurnAction();
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(Launched, TheApplicationMenuNamesTheProgramAndHelpShowsTheLogFile)
{
    QStringList titles;
    for (QAction *item : main->applicationMenu()->actions())
        if (!item->isSeparator())
            titles << item->text();
    // The program's name: the test program's own here.
    const QString name = QGuiApplication::applicationDisplayName();
    // The whole list is compared in order with separators left out, so an added, missing or moved
    // entry fails.
    EXPECT_EQ(titles,
        QStringList({ QStringLiteral("&About ") + name, QStringLiteral("&Hide ") + name,
            QStringLiteral("&Quit ") + name }));
    QStringList help;
    for (QAction *item : main->helpMenu()->actions())
        if (!item->isSeparator())
            help << item->text();
    // Guards the index size() - 2 below. Only the last two entries are fixed, so other help
    // commands may stand before them.
    ASSERT_GE(help.size(), 2);
    EXPECT_EQ(help.at(help.size() - 2), QStringLiteral("&Support"));
    EXPECT_EQ(help.last(), QStringLiteral("Show &Log File"));
}

TEST(AppDelegateHelp, EachHelpCommandFindsItsShippedDocument)
{
    // The two help commands open these by name; a missing one would only give a message.
    for (const QString &name :
        { QStringLiteral("Velmora Help"), QStringLiteral("Velmora Quick Start") }) {
        SCOPED_TRACE(name.toStdString());
        const QString path = BundleResources::pathForResource(name, QStringLiteral("pdf"));
        QFile document(path);
        ASSERT_TRUE(document.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray content = document.readAll();
        // The header and a page object are looked for in the bytes, so an empty file or one of
        // another kind under the right name does not pass.
        EXPECT_TRUE(content.startsWith("%PDF-"));
        EXPECT_TRUE(content.contains("/Type /Page"));
    }
}

TEST_F(Launched, TheTitleFollowsTheEditedMarkFromAnyThread)
{
    // join() ensures that the call has been made before the check, but the window can change only
    // on the GUI thread, so the new state is waited for. Clearing the mark is waited for in the
    // same way.
    std::thread([] { ControllerFunction::appDelegate().setDocumentEdited(true); }).join();
    EXPECT_TRUE(settled([&] { return main->isWindowModified(); }));
    main->clearDocumentChangedStatus();
    EXPECT_TRUE(settled([&] { return !main->isWindowModified(); }));
}

// After a list change the window rebuilds the menu pages, with the new title item on its
// template slot; the preview plays a description built from them, made afresh each time.
TEST_F(Launched, ThePreviewPlaysTheDiscTheMenuPagesMake)
{
    const auto roots = ControllerFunction::appDelegate().snapshot();
    const auto listPage = roots.dateResource->dvdPageArray().front();
    auto title = std::make_shared<DVDTitleData>();
    auto clip = std::make_shared<MediaData>();
    clip->setVcmovie(VCMovie::movieWithPath(ProjectFixtures::video()));
    // Stops here if the sample video could not be opened, since the rest of the test needs a clip
    // with a movie.
    ASSERT_TRUE(clip->vcmovie());
    clip->setSuperTitleData(title);
    title->addMediaData(clip);
    listPage->addTitleData(title);
    // Must follow addTitleData(): the menu pages are rebuilt from the titles the list page holds
    // at this moment, and only then does the title get its menu item.
    main->initDvdResource();

    const auto pages = roots.dvd->pageArray();
    ASSERT_EQ(pages.size(), 1u);
    // The very same object is expected, not an equal copy: the disc's page array and the list page
    // share one menu page.
    EXPECT_EQ(pages[0], listPage->menuPage());
    ASSERT_TRUE(title->menuItem());
    EXPECT_EQ(pages[0]->itemArray().front(), title->menuItem());
    // The first title takes slot 0 of the template, so its item must have exactly the frame the
    // template gives for index 0.
    EXPECT_EQ(title->menuItem()->frame(), roots.dvd->initialPageItemFrameAtIndex(0));

    EXPECT_TRUE(main->previewButton()->isEnabled());
    EXPECT_TRUE(main->burnButton()->isEnabled());
    main->previewButton()->click();
    const auto played = main->dvdPlay()->player()->dvd();
    ASSERT_TRUE(played);
    EXPECT_EQ(played->titles().size(), 1);
    EXPECT_EQ(played->menus(), QList<Platform::ObjectPtr> { pages[0] });
    // The menu page refers back to the description being played, so building a new description can
    // change what pages[0]->dvd() answers. This is checked before getDVDObj() is called below.
    EXPECT_EQ(pages[0]->dvd(), played);
    EXPECT_TRUE(main->dvdPlay()->isVisible());
    // The preview takes the main window's place on screen, and closing it must bring the window
    // back, or the user would be left with none.
    EXPECT_FALSE(main->isVisible());
    main->dvdPlay()->closeButton()->click();
    EXPECT_TRUE(main->isVisible());
    // Asking again gives another object, so a caller that needs the description being played must
    // take it from the player.
    EXPECT_NE(main->getDVDObj(), played);
}

// Stands in for the list controller: a test sets the selection directly, and deletions are counted
// without touching the project.
class RecordingList : public ListEditViewController
{
public:
    int64_t selectedType() const override { return selected; }
    void deleteSelectedData() override { ++deletes; }
    // 0 means nothing is selected, and the window then turns Delete off. The tests use 1, 2 and 3
    // as kinds of selection that turn it on.
    int64_t selected = 0;
    int deletes = 0;
};

// Gives the window its own list controller back when a test that set a recording one ends:
// the window's list stays on screen and paints from it until the window closes.
struct OwnListBack
{
    std::shared_ptr<MainWindowController> main;
    std::shared_ptr<ListEditViewController> own;
    // Being a destructor, it also runs when a failed ASSERT returns early from the test, so the
    // window does not keep the recording list.
    ~OwnListBack() { main->setListEditController(own, nullptr); }
};

TEST_F(Launched, DeleteIsOffWithNothingSelectedInTheListAndAlwaysOnForTheMenu)
{
    EXPECT_FALSE(main->validateDeleteItem());
    // Must come before setListEditController(), because it reads the window's own controller,
    // which the next call replaces.
    const OwnListBack back { main, main->listEditController() };
    auto list = std::make_shared<RecordingList>();
    main->setListEditController(list, nullptr);
    EXPECT_EQ(ControllerFunction::listEditController(), list);
    for (int64_t type : { 1, 2, 3 }) {
        list->selected = type;
        EXPECT_TRUE(main->validateDeleteItem()) << type;
    }
    list->selected = 0;
    EXPECT_FALSE(main->validateDeleteItem());
    // Called with nothing selected, and the list still receives it: deleteSelected() does not
    // check the selection itself, so callers have to ask validateDeleteItem() first.
    main->deleteSelected();
    EXPECT_EQ(list->deletes, 1);
    // Moves from the source tab, index 0, to the menu tab, index 1. From here Delete no longer
    // depends on the list's selection.
    main->editModeChangedAction();
    EXPECT_EQ(main->mainTabView()->currentIndex(), 1);
    EXPECT_TRUE(main->validateDeleteItem());
    main->deleteSelected();
    // The count stays at 1 because a delete on the menu tab does not go to the list.
    EXPECT_EQ(list->deletes, 1);
}

// The Delete key is checked when it is pressed, not when the Edit menu was last shown.
TEST_F(Launched, TheDeleteKeyFollowsTheSelectionOfTheMomentNotTheMenusLastShowing)
{
    const OwnListBack back { main, main->listEditController() };
    auto list = std::make_shared<RecordingList>();
    main->setListEditController(list, nullptr);
    QMenu *edit = nullptr;
    // The window offers no direct way to the Edit menu here, so it is found as the menu the delete
    // action was added to.
    for (QObject *owner : main->deleteAction()->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(owner))
            edit = menu;
    ASSERT_NE(edit, nullptr);
    // One showing of the menu followed by one key press. The deletes field is the running total
    // after the step, not the number made in it.
    struct Step
    {
        int64_t selectedWhenShown;
        int64_t selectedWhenPressed;
        bool enabledWhileShown;
        int deletes;
    };
    // The total goes 1, 1, 2. In the second step the item was enabled while shown, but nothing is
    // selected at the press, so nothing is deleted.
    const Step steps[] = {
        { 0, 2, false, 1 }, // shown with nothing selected, then a title selected
        { 3, 0, true, 1 }, // shown with a page selected, then nothing
        { 1, 1, true, 2 },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.selectedWhenShown * 10 + step.selectedWhenPressed);
        list->selected = step.selectedWhenShown;
        // The signals are sent by hand, so the menu's handlers run without a popup on screen.
        emit edit->aboutToShow();
        EXPECT_EQ(main->deleteAction()->isEnabled(), step.enabledWhileShown);
        emit edit->aboutToHide();
        list->selected = step.selectedWhenPressed;
        // Hiding the menu must enable the action again whatever it showed. Qt ignores a disabled
        // action's shortcut and trigger(), so in the first step the key would otherwise do nothing
        // although a title is now selected.
        EXPECT_TRUE(main->deleteAction()->isEnabled());
        main->deleteAction()->trigger();
        EXPECT_EQ(list->deletes, step.deletes);
    }
}

// Each way out of an edited project asks first; "Cancel" keeps the window and the mark.
TEST_F(Launched, ClosingOrQuittingAnEditedProjectAsksAndCancelKeepsIt)
{
    struct Way
    {
        const char *name;
        std::function<void(AppDelegate &, MainWindowController &)> ask;
    };
    const Way ways[] = {
        { "window close", [](AppDelegate &, MainWindowController &w) { w.close(); } },
        { "Quit", [](AppDelegate &d, MainWindowController &) { d.terminate(); } },
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // Set again for each way, so that the second does not depend on the first having kept the
        // mark.
        main->setDocumentEdited(true);
        way.ask(*delegate, *main);
        QMessageBox *box = nullptr;
        // The question may appear after close() or terminate() has returned. The lambda stores the
        // box it finds, so it is ready for use once the wait succeeds.
        ASSERT_TRUE(settled([&] { return (box = openQuestion()) != nullptr; }));
        EXPECT_EQ(
            box->text(), QStringLiteral("Do you want to save the changes made to the document?"));
        EXPECT_EQ(box->informativeText(),
            QStringLiteral("Your changes will be lost if you don\u2019t save them."));
        QStringList buttons;
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        // The order of a message box's buttons differs between platforms, so the texts are sorted
        // before they are compared.
        buttons.sort();
        EXPECT_EQ(buttons,
            QStringList({ QStringLiteral("Cancel"), QStringLiteral("Don't Save"),
                QStringLiteral("Save") }));
        pressButton(box, QStringLiteral("Cancel"));
        EXPECT_TRUE(settled([&] { return !openQuestion(); }));
        // Gives work still queued after the answer a chance to run, so a close or quit that came
        // late would show in the checks below.
        QApplication::processEvents();
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(ControllerFunction::appDelegate().isDocumentEdited());
        EXPECT_FALSE(delegate->isTerminating());
    }
}

TEST_F(Launched, DontSaveEndsTheApplicationAndWritesTheSettings)
{
    // Removes any settings file left from before, so that finding one at the end proves this
    // shutdown wrote it.
    QFile::remove(UserConfig::defaultSavePath());
    main->setDocumentEdited(true);
    main->close();
    QMessageBox *box = nullptr;
    ASSERT_TRUE(settled([&] { return (box = openQuestion()) != nullptr; }));
    pressButton(box, QStringLiteral("Don't Save"));
    EXPECT_TRUE(settled([&] { return delegate->isTerminating(); }));
    EXPECT_TRUE(QFile::exists(UserConfig::defaultSavePath()));
}

TEST_F(Launched, AnUneditedProjectEndsWithoutAQuestion)
{
    main->close();
    // Checked without waiting: with nothing to save, close() has to start the termination before
    // it returns.
    EXPECT_TRUE(delegate->isTerminating());
    EXPECT_FALSE(openQuestion());
}

TEST_F(Launched, APackageHandedOverWhileEditedIsOpenedOnlyAfterTheQuestion)
{
    const QString package
        = QDir(TestSupport::scratchDir()).filePath(QStringLiteral("Holiday.velmora"));
    // The package is written from a separate new project, so saving it does not alter the project
    // open in the window.
    ProjectRoots roots;
    roots.setRoots(ProjectPackage::newProject());
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(package, roots).ok);

    main->setDocumentEdited(true);
    delegate->applicationOpenFile(package);
    QMessageBox *box = nullptr;
    ASSERT_TRUE(settled([&] { return (box = openQuestion()) != nullptr; }));
    // While the question is open the old project must still be in place; the package may replace
    // it only after the answer.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Untitled[*]"));
    pressButton(box, QStringLiteral("Cancel"));
    ASSERT_TRUE(settled([&] { return !openQuestion(); }));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Untitled[*]"));

    // "Cancel" dropped the first request, so the package has to be handed over again to be asked
    // about again.
    delegate->applicationOpenFile(package);
    ASSERT_TRUE(settled([&] { return (box = openQuestion()) != nullptr; }));
    pressButton(box, QStringLiteral("Don't Save"));
    // The title is the package's file name without its extension, so Holiday.velmora gives
    // "Holiday[*]". The opened project starts unedited and counts as one that already exists on
    // disk.
    EXPECT_TRUE(settled([&] { return main->windowTitle() == QStringLiteral("Holiday[*]"); }));
    EXPECT_TRUE(delegate->isExistedProject());
    EXPECT_FALSE(ControllerFunction::appDelegate().isDocumentEdited());
}

TEST(AppDelegateTemporaryArea, ASecondInstanceTouchesNothingOfTheFirst)
{
    AppDelegate first;
    ASSERT_TRUE(first.lockInstance());
    first.applicationDidFinishLaunching();
    const QString photos = first.photoFolder();
    ASSERT_FALSE(photos.isEmpty());
    EXPECT_TRUE(photos.startsWith(FileManagerExtention::tempUsedFileDirectory()));
    EXPECT_TRUE(QFileInfo(photos).isDir());
    {
        // The second delegate lives only in this scope, so its destructor has run before the
        // folder is checked again. A delegate that did not get the lock must not clear the area on
        // its way out.
        AppDelegate second;
        EXPECT_FALSE(second.lockInstance());
    }
    EXPECT_TRUE(QFileInfo(photos).isDir());
}

TEST(AppDelegateTemporaryArea, ALaunchEmptiesTheAreaWithoutFollowingLinks)
{
    const QString outside
        = QDir(TestSupport::scratchDir()).filePath(QStringLiteral("outside-area"));
    QDir().mkpath(outside);
    QFile keep(QDir(outside).filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    // Called before anything is put in the area, since the link and the file below need the
    // directory to be there.
    FileManagerExtention::makeTempAreaPrivate();
    const QString area = FileManagerExtention::tempUsedFileDirectory();
    // The link leads to a directory outside the area. Clearing must remove the link itself; going
    // through it would delete keep.txt.
    QFile::link(outside, QDir(area).filePath(QStringLiteral("link")));
    QFile old(QDir(area).filePath(QStringLiteral("left-over")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EXPECT_FALSE(QFileInfo::exists(QDir(area).filePath(QStringLiteral("left-over"))));
    // isSymLink() looks at the link itself. exists() follows it, and would also answer false for a
    // link left behind with its target gone.
    EXPECT_FALSE(QFileInfo(QDir(area).filePath(QStringLiteral("link"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(QDir(outside).filePath(QStringLiteral("keep.txt"))));
}

} // namespace
