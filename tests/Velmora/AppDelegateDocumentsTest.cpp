/*
 * Drives the project document commands of a launched application through its real menu, panels,
 * sheets and message boxes: New, Open, Save, closing, and opening a file handed over by the
 * system. The fixture starts a command, chooses a path in the file panel when one appears, and
 * waits until the delegate is no longer busy. Tests then compare the project roots, the window
 * title, the edited mark and the package on disk. Failing saves and opens are forced with
 * read-only folders, broken archives and deleted files, to show that the open project survives
 * them.
 */
#include <AppDelegate.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MusicData.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ListEditViewController.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <AppExtention/ProjectFileNames.h>
#include <Controller/MainWindowController.h>
#include <View/MainView/ProjectFilePanel.h>
#include <View/MainView/SaveProgressSheet.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include "TestSupport.h"
#include "support/LaunchedApplication.h"
#include "support/ProjectFixtures.h"

#include <QAbstractFileIconProvider>
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using LaunchedApplication::openQuestion;
using LaunchedApplication::settled;

using ProjectFixtures::inodeOf;
using ProjectFixtures::snapshotOf;

// Folders nobody may write into while it lives: immutable for the superuser (whom modes
// do not stop), mode 0555 for others.
class ReadOnlyFolders
{
public:
    // Only folders whose change succeeded are recorded, so the destructor leaves the others as
    // they were and all() can tell whether the whole list was locked.
    explicit ReadOnlyFolders(const QStringList &folders)
    {
        for (const QString &folder : folders)
            if (setImmutable(folder, true))
                m_folders << folder;
    }
    // Undoing this in the destructor also covers a test that leaves early through an ASSERT; a
    // folder left locked could not be emptied by the next run.
    ~ReadOnlyFolders()
    {
        for (const QString &folder : m_folders)
            setImmutable(folder, false);
    }
    // Compares counts alone, so it has to be given the same list as the constructor: five folders
    // asked for and four locked gives false.
    bool all(const QStringList &folders) const { return m_folders.size() == folders.size(); }

private:
    static bool setImmutable(const QString &folder, bool on)
    {
        const QByteArray path = QFile::encodeName(folder);
        // For an ordinary user the mode is enough: 0555 takes the write bit away, and turning it
        // off sets 0755 rather than the mode the folder had before.
        if (::geteuid() != 0)
            return ::chmod(path.constData(), on ? 0555 : 0755) == 0;
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        // The flags are read, changed by one bit and written back, so the folder's other
        // attributes stay. If the read fails, the && below skips the write and the zero in flags
        // never reaches the folder.
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    // The folders this object locked itself, and so the ones it has to unlock.
    QStringList m_folders;
};

// Adds the steps of a person working with project files to the launched application. The tests
// reach its window as main and its delegate as delegate, both from the base fixture.
class ProjectDocuments : public LaunchedApplication::Fixture
{
protected:
    // Ends the running application and starts another inside one test, so that the rows of a table
    // do not inherit an open project, an edited mark or a termination from the row before.
    void relaunch()
    {
        TearDown();
        SetUp();
    }

    ProjectFilePanel *panel(ProjectFilePanel::Kind kind) const
    {
        // The accept mode is what tells an Open panel from a Save panel. The visibility test below
        // passes over panels that are closed but still children of the window.
        const auto mode = kind == ProjectFilePanel::Kind::Open ? QFileDialog::AcceptOpen
                                                               : QFileDialog::AcceptSave;
        for (ProjectFilePanel *found : main->findChildren<ProjectFilePanel *>())
            if (found->isVisible() && found->acceptMode() == mode)
                return found;
        return nullptr;
    }

    ProjectFilePanel *waitForPanel(ProjectFilePanel::Kind kind) const
    {
        ProjectFilePanel *found = nullptr;
        // The assignment inside the condition keeps the panel that ended the wait; found stays
        // null when the wait runs out, so callers have to test it.
        settled([&] { return (found = panel(kind)) != nullptr; });
        return found;
    }

    // Chooses path in the panel as a person would: goes to its folder, types its name and
    // presses the accept button.
    static void choose(ProjectFilePanel *shown, const QString &path)
    {
        // The folder is set before the name, because the panel resolves the bare name typed below
        // against its current directory.
        shown->setDirectory(QFileInfo(path).absolutePath());
        auto *name = shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // A failed ASSERT leaves just this function, not the test that called it, so callers still
        // check the outcome of choosing.
        ASSERT_TRUE(name);
        name->setText(QFileInfo(path).fileName());
        shown->accept();
    }

    bool finished() const
    {
        // False means that the delegate was still busy when the wait ran out, not that the command
        // failed; success is reported by the ended signal.
        return settled([&] { return !delegate->isDocumentBusy(); });
    }

    // Runs the command and, when it shows its panel, chooses path there; true when the
    // signal that ends the command said so.
    bool throughPanel(void (AppDelegate::*command)(), void (AppDelegate::*ended)(bool),
        ProjectFilePanel::Kind kind, bool panelShown, const QString &path)
    {
        // Starts as false, so a command that ends without sending its signal counts as failed.
        bool ok = false;
        // Connected before the command runs, so that a command which ends at once is heard too.
        const QMetaObject::Connection connection
            = QObject::connect(delegate.get(), ended, [&](bool result) { ok = result; });
        (delegate.get()->*command)();
        ProjectFilePanel *shown = panelShown ? waitForPanel(kind) : nullptr;
        if (shown)
            choose(shown, path);
        // When a panel was expected but did not appear, the result is false without waiting for
        // the command to end.
        const bool done = (!panelShown || shown) && finished();
        // The slot writes to the local ok by reference, so it must not outlive this call; a later
        // command would otherwise write to a variable that is gone.
        QObject::disconnect(connection);
        return done && ok;
    }

    // Saves the open project through the Save command into path (choosing it in the
    // panel when the project has no package yet); true when it was saved.
    bool saveAs(const QString &path)
    {
        // Whether a panel is expected is decided before the command starts. For a project that
        // already has a package, no panel is awaited and path is not used: the save goes to the
        // existing package.
        return throughPanel(&AppDelegate::saveProjectAction, &AppDelegate::saveFinished,
            ProjectFilePanel::Kind::Save, !delegate->isExistedProject(), path);
    }

    bool openThroughPanel(const QString &path)
    {
        // The panel is expected at once, so the open project has to be unedited; for an edited one
        // the command asks its question first and the wait for the panel would run out.
        return throughPanel(&AppDelegate::openExistProjectAction, &AppDelegate::openFinished,
            ProjectFilePanel::Kind::Open, true, path);
    }

    // Looked up at each call instead of being stored, since relaunch takes the application down
    // and sets it up again.
    static ProjectRoots &roots() { return ControllerFunction::appDelegate(); }
};

TEST_F(ProjectDocuments, TheFileMenuHoldsNewOpenAndSaveWithTheirShortcuts)
{
    QStringList titles;
    QList<QKeySequence> keys;
    for (QAction *item : main->fileMenu()->actions())
        if (!item->isSeparator()) {
            // Titles and shortcuts are gathered in step, so the two lists compared below have the
            // same order and separators do not shift them.
            titles << item->text();
            keys << item->shortcut();
        }
    // With their mnemonics; the list's imports follow them.
    EXPECT_EQ(titles,
        QStringList({ QStringLiteral("&New"), QStringLiteral("&Open…"), QStringLiteral("&Save"),
            QStringLiteral("Add &Video…"), QStringLiteral("Add &Picture…") }));
    EXPECT_EQ(keys,
        QList<QKeySequence>({ QKeySequence(QKeySequence::New), QKeySequence(QKeySequence::Open),
            QKeySequence(QKeySequence::Save), QKeySequence(QStringLiteral("Ctrl+I")),
            QKeySequence(QStringLiteral("Ctrl+Shift+I")) }));
    // Each item is the command itself.
    main->fileMenu()->actions().at(1)->trigger();
    // The panel appearing is the proof that the menu item is connected to its command. It is
    // rejected afterwards so that nothing is opened.
    ProjectFilePanel *shown = waitForPanel(ProjectFilePanel::Kind::Open);
    ASSERT_TRUE(shown);
    shown->reject();
    // Save is looked up by its selector string instead of its position, which checks that name
    // along with the command behind it.
    AppDelegate::findMenuItemBySelector(
        main->fileMenu(), QStringLiteral("saveProjectInFirstResponder:"))
        ->trigger();
    shown = waitForPanel(ProjectFilePanel::Kind::Save);
    ASSERT_TRUE(shown);
    shown->reject();
    EXPECT_TRUE(settled([&] { return !panel(ProjectFilePanel::Kind::Save); }));
}

TEST_F(ProjectDocuments, ThePanelsTreatAPackageAsOneDocument)
{
    const QString folder = TestSupport::freshFolder(QStringLiteral("documents-panels"));
    const QString package = folder + QStringLiteral("/Holiday.velmora");
    const QString plain = folder + QStringLiteral("/Plain");
    // Both folders are empty, so the only thing that can make one of them a package is the ending
    // of its name.
    ASSERT_TRUE(QDir().mkpath(package));
    ASSERT_TRUE(QDir().mkpath(plain));

    delegate->openExistProject();
    ProjectFilePanel *open = waitForPanel(ProjectFilePanel::Kind::Open);
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(open->windowModality(), Qt::WindowModal);
    EXPECT_EQ(open->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(open->labelText(QFileDialog::Accept), QStringLiteral("Open"));
    EXPECT_TRUE(open->isPackageName(package));
    EXPECT_FALSE(open->isPackageName(plain));
    // A name that is nothing but the extension has no project name in front of it and counts as an
    // ordinary folder.
    EXPECT_FALSE(open->isPackageName(folder + QStringLiteral("/.velmora")));
    // It lists the package beside the folders a person goes through, and the package
    // looks like a document.
    open->setDirectory(folder);
    // This is the object name of a widget inside Qt's own file dialog, as is "fileNameEdit"; a
    // native dialog would have neither, which is one reason the option above matters to these
    // tests.
    auto *list = open->findChild<QListView *>(QStringLiteral("listView"));
    ASSERT_TRUE(list && list->model());
    const auto shownNames = [&] {
        QStringList names;
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row)
            names << list->model()->index(row, 0, root).data().toString();
        names.sort();
        return names;
    };
    // The dialog's model fills its rows in the background, so the names are polled until they
    // match. They are sorted first, which keeps the dialog's sort order out of the comparison.
    EXPECT_TRUE(settled([&] {
        return shownNames()
            == QStringList({ QStringLiteral("Holiday.velmora"), QStringLiteral("Plain") });
    })) << shownNames().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(open->iconProvider());
    // Different cache keys mean different icons; which picture each one shows is not checked.
    EXPECT_NE(open->iconProvider()->icon(QFileInfo(package)).cacheKey(),
        open->iconProvider()->icon(QFileInfo(plain)).cacheKey());
    // Open on a plain folder enters it; on a package it chooses the package.
    choose(open, plain);
    // Accepting a plain folder moves the panel into it and leaves the panel open with no chosen
    // path, so it has to be rejected before the Save part starts.
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(QDir::cleanPath(open->directory().absolutePath()), plain);
    EXPECT_TRUE(open->chosenPath().isEmpty());
    open->reject();
    ASSERT_TRUE(settled([&] { return !panel(ProjectFilePanel::Kind::Open); }));

    delegate->saveProjectAction();
    ProjectFilePanel *save = waitForPanel(ProjectFilePanel::Kind::Save);
    ASSERT_TRUE(save);
    EXPECT_TRUE(save->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(save->windowModality(), Qt::WindowModal);
    EXPECT_EQ(save->labelText(QFileDialog::Accept), QStringLiteral("Save"));
    auto *name = save->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("Untitled"));
    // Saving over an existing package asks first; "Cancel" keeps the panel.
    QTimer::singleShot(0, [] {
        if (QMessageBox *box = openQuestion())
            box->button(QMessageBox::Cancel)->click();
    });
    // The answer had to be queued before this call: the question comes up while the panel is
    // accepting, and the checks right after the call already expect it to be answered.
    choose(save, package);
    EXPECT_TRUE(save->isVisible());
    EXPECT_TRUE(save->chosenPath().isEmpty());
    QTimer::singleShot(0, [] {
        if (QMessageBox *box = openQuestion())
            box->button(QMessageBox::Yes)->click();
    });
    // The typed name has no extension, yet the chosen path is Holiday.velmora, so the package that
    // exists there is the one being replaced.
    choose(save, folder + QStringLiteral("/Holiday"));
    EXPECT_EQ(save->chosenPath(), package);
    EXPECT_TRUE(finished());
    // The [*] is Qt's placeholder for the modified mark. windowTitle() returns it as written,
    // whether or not the window is modified, so the edited state needs its own check.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Holiday[*]"));
}

// What each command does on an unedited project and after each answer to the question on
// an edited one; a follow-up runs only after its save has succeeded.
TEST_F(ProjectDocuments, CommandsAskFirstAndFollowUpOnlyAfterTheSave)
{
    // Command is what gets started, Panel is what happens in the Save panel that may follow, and
    // Outcome is the state checked at the end. Kept means that the same project is still open and
    // still edited.
    enum class Command { New, Open, Close, HandOver };
    enum class Panel { None, Cancel, Choose };
    enum class Outcome { Kept, NewProject, OpenPanel, Ended, HandedOverOpened };
    struct Case
    {
        const char *what;
        Command command;
        bool edited;
        const char *answer; // null: no question expected
        Panel panel;
        Outcome outcome;
    };
    // To trace a row: "New, Save" marks the project edited, starts New, presses Save in the
    // question, chooses Row.velmora in the panel, and then expects project.data on disk and a new
    // untitled project in the window.
    const Case cases[] = {
        { "New, unedited", Command::New, false, nullptr, Panel::None, Outcome::NewProject },
        { "New, Cancel", Command::New, true, "Cancel", Panel::None, Outcome::Kept },
        { "New, Don't Save", Command::New, true, "Don't Save", Panel::None, Outcome::NewProject },
        { "New, Save, panel cancelled", Command::New, true, "Save", Panel::Cancel, Outcome::Kept },
        { "New, Save", Command::New, true, "Save", Panel::Choose, Outcome::NewProject },
        { "Open, unedited", Command::Open, false, nullptr, Panel::None, Outcome::OpenPanel },
        { "Open, Cancel", Command::Open, true, "Cancel", Panel::None, Outcome::Kept },
        { "Open, Don't Save", Command::Open, true, "Don't Save", Panel::None, Outcome::OpenPanel },
        { "Open, Save", Command::Open, true, "Save", Panel::Choose, Outcome::OpenPanel },
        { "Close, Save, panel cancelled", Command::Close, true, "Save", Panel::Cancel,
            Outcome::Kept },
        { "Close, Save", Command::Close, true, "Save", Panel::Choose, Outcome::Ended },
        { "hand-over, Cancel", Command::HandOver, true, "Cancel", Panel::None, Outcome::Kept },
        { "hand-over, Save", Command::HandOver, true, "Save", Panel::Choose,
            Outcome::HandedOverOpened },
    };
    const QString handedOver = TestSupport::freshFolder(QStringLiteral("documents-commands"))
        + QStringLiteral("/Handed.velmora");
    {
        // Made with separate roots, so that writing the package for the hand-over rows does not
        // touch the project the application has open.
        ProjectRoots other;
        other.setRoots(ProjectPackage::newProject());
        ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(handedOver, other).ok);
    }
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Needed for each row: the closing rows leave the application terminating, and others
        // leave an edited or a replaced project.
        relaunch();
        const QString package
            = TestSupport::freshFolder(QStringLiteral("documents-commands/%1").arg(++row))
            + QStringLiteral("/Row.velmora");
        // Taken before the command, so that the checks can tell a replaced project by its dvd
        // being another object, even if the two hold the same content.
        const ProjectRoots::Snapshot before = roots().snapshot();
        if (c.edited)
            main->setDocumentEdited(true);

        // The commands return before the question or panel is answered, so the answers are given
        // after the switch.
        switch (c.command) {
        case Command::New:
            delegate->openNewProjectAction();
            break;
        case Command::Open:
            delegate->openExistProjectAction();
            break;
        case Command::Close:
            main->close();
            break;
        case Command::HandOver:
            delegate->applicationOpenFile(handedOver);
            break;
        }
        if (c.answer) {
            QMessageBox *box = nullptr;
            ASSERT_TRUE(settled([&] { return (box = openQuestion()) != nullptr; }));
            pressButton(box, QLatin1String(c.answer));
        } else {
            // Gives a question that should not come the chance to show up before its absence is
            // checked.
            QApplication::processEvents();
            EXPECT_FALSE(openQuestion());
        }
        if (c.panel != Panel::None) {
            ProjectFilePanel *shown = waitForPanel(ProjectFilePanel::Kind::Save);
            ASSERT_TRUE(shown);
            if (c.panel == Panel::Cancel)
                shown->reject();
            else
                choose(shown, package);
        }
        ASSERT_TRUE(finished());
        // Lets events left over from the end of the save be handled, so that a follow-up has
        // happened before its effects are examined.
        QApplication::processEvents();
        // The package folder has to hold an archive exactly when a path was chosen in the panel; a
        // cancelled or declined save must leave nothing behind.
        EXPECT_EQ(
            QFileInfo::exists(package + QStringLiteral("/project.data")), c.panel == Panel::Choose);

        const bool replaced = roots().snapshot().dvd != before.dvd;
        ProjectFilePanel *open = panel(ProjectFilePanel::Kind::Open);
        switch (c.outcome) {
        case Outcome::Kept:
            EXPECT_FALSE(replaced);
            // The edited state is kept both in the roots and on the window, and the two have to
            // agree.
            EXPECT_TRUE(roots().isDocumentEdited());
            EXPECT_TRUE(main->isWindowModified());
            EXPECT_FALSE(open);
            EXPECT_FALSE(delegate->isTerminating());
            break;
        case Outcome::NewProject:
            EXPECT_TRUE(replaced);
            EXPECT_FALSE(roots().isDocumentEdited());
            EXPECT_FALSE(delegate->isExistedProject());
            EXPECT_EQ(main->windowTitle(), QStringLiteral("Untitled[*]"));
            EXPECT_EQ(main->mainTabView()->currentIndex(), 0);
            EXPECT_EQ(roots().dateResource()->dvdPageArray().size(), 1u);
            break;
        case Outcome::OpenPanel:
            EXPECT_TRUE(open);
            // Showing the panel does not replace anything yet; the old project stays until a file
            // has been chosen and read.
            EXPECT_FALSE(replaced);
            if (open)
                open->reject();
            break;
        case Outcome::Ended:
            EXPECT_TRUE(delegate->isTerminating());
            break;
        case Outcome::HandedOverOpened:
            EXPECT_TRUE(replaced);
            EXPECT_EQ(main->windowTitle(), QStringLiteral("Handed[*]"));
            EXPECT_EQ(delegate->existedProjectPath(), handedOver);
            break;
        }
        // No follow-up waits for a later save.
        EXPECT_FALSE(delegate->closeWindowAfterSave());
        EXPECT_FALSE(delegate->openNewAfterSave());
        EXPECT_FALSE(delegate->openExistAfterSave());
        // These are the rows where Save was pressed and its panel cancelled. A later, ordinary
        // save has to leave the same project open: the New or the close that was waiting for the
        // first save must not happen now.
        if (c.outcome == Outcome::Kept && c.panel == Panel::Cancel) {
            ASSERT_TRUE(saveAs(package));
            EXPECT_EQ(roots().snapshot().dvd, before.dvd);
            EXPECT_FALSE(delegate->isTerminating());
            EXPECT_EQ(main->windowTitle(), QStringLiteral("Row[*]"));
        }
    }
}

TEST_F(ProjectDocuments, NewThenEditsThenSaveThenOpenGivesTheSameProject)
{
    // Follows one project through its whole life: saved, closed by New, opened again, compared in
    // memory and on disk, and saved once more over its own package.
    ProjectFixtures::Sample s = ProjectFixtures::buildSample(QStringLiteral("documents-trip"));
    // A text on the first page beside the sample's titles.
    auto text = std::make_shared<EffectTextImage>();
    text->setTextString(QStringLiteral("Summer 2026"));
    auto textItem = std::make_shared<DVDPageItem>();
    textItem->setType(DVDPageItem::StaticText);
    // The item and its text refer to each other, so both directions are set: the item finds its
    // text through the source, and the text finds its item through the media.
    text->setMedia(textItem);
    textItem->setTextSource(text);
    textItem->setFrame(QRectF(40, 40, 200, 40));
    // This is a copy of the page's list, so the new item reaches the page only when the list is
    // set again.
    auto items = s.top1->itemArray();
    items.push_back(textItem);
    s.top1->setItemArray(items);

    delegate->openNewProjectAction();
    ASSERT_FALSE(openQuestion());
    // Placed after New, which would otherwise replace the sample with an empty project.
    roots().setRoots(s.roots);
    // The list editor shows the project as after every edit: it names the rows, and the menu
    // pages follow the list.
    ASSERT_TRUE(ControllerFunction::listEditController());
    ControllerFunction::listEditController()->reloadView();
    main->setDocumentEdited(true);

    const QString folder = TestSupport::freshFolder(QStringLiteral("documents-trip/out"));
    const QString package = folder + QStringLiteral("/Holiday.velmora");
    // The name is given without its extension, and the checks below expect the package to be
    // Holiday.velmora.
    ASSERT_TRUE(saveAs(folder + QStringLiteral("/Holiday")));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Holiday[*]"));
    EXPECT_FALSE(main->isWindowModified());
    EXPECT_TRUE(delegate->isExistedProject());
    EXPECT_EQ(delegate->existedProjectPath(), package);
    EXPECT_EQ(roots().document(), package);
    // Taken after the save and equal to the file byte for byte, so archiving the same project
    // twice gives the same bytes. The later comparison with the reopened project relies on that.
    const QByteArray saved = ProjectPackage::archivedProject(roots().snapshot());
    EXPECT_EQ(TestSupport::readFile(package + QStringLiteral("/project.data")), saved);

    // The package's copies are the imported files themselves.
    const auto expectLinked = [&](const char *when) {
        SCOPED_TRACE(when);
        for (const QString &file : { s.videoA, s.videoB, s.pageMusic, s.button }) {
            const QString copy
                = package + QStringLiteral("/dvd-file/") + ProjectFileNames::sourceCopyName(file);
            // Checked apart from the comparison below, because two zeros would be equal as well.
            EXPECT_NE(inodeOf(copy), 0u) << copy.toStdString();
            EXPECT_EQ(inodeOf(copy), inodeOf(file)) << file.toStdString();
            // Asks the system's stat program for the same fact, independently of inodeOf. It
            // prints one inode number per line, the copy's first, so two equal lines mean one file
            // under two names.
            const auto stat = TestSupport::runProgram(
                QStringLiteral("stat"), { QStringLiteral("-c"), QStringLiteral("%i"), copy, file });
            const QList<QByteArray> inodes = stat.output.trimmed().split('\n');
            EXPECT_TRUE(inodes.size() == 2 && inodes[0] == inodes[1]) << stat.output.constData();
        }
    };
    expectLinked("after the first save");

    delegate->openNewProjectAction();
    ASSERT_FALSE(openQuestion());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Untitled[*]"));
    // The comparison is by object: New has to put another dvd in place, not empty the old one.
    EXPECT_NE(roots().snapshot().dvd, s.roots.dvd);
    EXPECT_TRUE(roots().document().isEmpty()) << "a new project has no package yet";

    ASSERT_TRUE(openThroughPanel(package));
    EXPECT_FALSE(openQuestion()) << "nothing is missing";
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Holiday[*]"));
    EXPECT_FALSE(main->isWindowModified());
    EXPECT_EQ(delegate->existedProjectPath(), package);
    EXPECT_EQ(roots().document(), package);
    const ProjectRoots::Snapshot back = roots().snapshot();
    // The project read back consists of new objects, yet archives to the same bytes as the one
    // that was saved.
    EXPECT_NE(back.dvd, s.roots.dvd);
    EXPECT_EQ(ProjectPackage::archivedProject(back), saved);

    // Titles, chapters, trims, music and texts, as the window's editors read them.
    const auto pages = back.dateResource->dvdPageArray();
    // Sizes are asserted before the elements are indexed, as an index past the end would crash the
    // test instead of failing it.
    ASSERT_EQ(pages.size(), 2u);
    const auto clips = pages[0]->titleDataArray().at(0)->mediaDataArray();
    ASSERT_EQ(clips.size(), 2u);
    ASSERT_EQ(clips[0]->subMediaArray().size(), 2u);
    const auto chapter = clips[0]->subMediaArray().at(0)->vcmovie();
    ASSERT_TRUE(chapter);
    EXPECT_EQ(chapter->trimStart(), 200000);
    EXPECT_EQ(chapter->trimStop(), 800000);
    ASSERT_TRUE(clips[1]->vcmovie());
    EXPECT_EQ(clips[1]->vcmovie()->trimArray().size(), 2u);
    const auto menus = back.dvd->pageArray();
    ASSERT_EQ(menus.size(), 3u);
    ASSERT_TRUE(menus[0]->music() && menus[0]->music()->vcmovie());
    EXPECT_EQ(menus[0]->music()->vcmovie()->trimStart(), 500000);
    QStringList texts;
    // The filter leaves out items without a text and those that are not static, so the one string
    // expected is the text added at the start of the test.
    for (const auto &item : menus[0]->itemArray())
        if (item->isStaticItem() && item->textSource())
            texts << item->textSource()->textString();
    EXPECT_EQ(texts, QStringList { QStringLiteral("Summer 2026") });

    // Saved again over its package: the copies stay links of the imported files.
    main->setDocumentEdited(true);
    // The opened project already has a package, so this save shows no panel and writes over the
    // one it came from.
    ASSERT_TRUE(saveAs(package));
    EXPECT_FALSE(main->isWindowModified());
    expectLinked("after saving the opened project");
}

TEST_F(ProjectDocuments, ShowsTheSaveProgressSheetWhileSaving)
{
    const QString package = TestSupport::freshFolder(QStringLiteral("documents-sheet"))
        + QStringLiteral("/Sheet.velmora");
    // Gives the project a package first. The next Save then needs no panel, and its sheet can be
    // looked at directly after the call.
    ASSERT_TRUE(saveAs(package));
    main->setDocumentEdited(true);
    delegate->saveProjectAction();
    // Shown before the save's thread starts; it ends only once the save is over.
    SaveProgressSheet *sheet = main->saveWindow();
    // No events are handled between the command and these checks, so the sheet has to be shown by
    // the command itself.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), main.get());
    EXPECT_EQ(sheet->textLabel()->text(), QStringLiteral("Saving “Sheet.velmora”…"));
    // A second Save while one is under way does nothing.
    delegate->saveProjectAction();
    // The second Save above must neither start another save nor leave the delegate busy after the
    // first one ends.
    ASSERT_TRUE(finished());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(main->isWindowModified());
}

TEST_F(ProjectDocuments, TheSheetsCancelAsksOnceAndACancelledOpenKeepsTheProject)
{
    SaveProgressSheet *sheet = main->saveWindow();
    int asked = 0;
    QObject::connect(sheet, &SaveProgressSheet::cancelRequested, [&] { ++asked; });
    // The sheet is started by hand here, with no save behind it, so that its own handling of
    // cancel can be seen alone.
    sheet->begin(QStringLiteral("Saving"));
    EXPECT_EQ(sheet->cancelButton()->accessibleName(), QStringLiteral("Cancel"));
    sheet->cancelButton()->click();
    sheet->reject(); // Escape, or the window manager's close
    // The click and the reject are two requests to cancel, but the signal may be sent once; the
    // button is disabled after the first.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_TRUE(sheet->isVisible()) << "only its owner ends it";
    sheet->end();
    EXPECT_FALSE(sheet->isVisible());

    const QString folder = TestSupport::freshFolder(QStringLiteral("documents-cancel"));
    const QString other = folder + QStringLiteral("/Other.velmora");
    {
        // The block keeps this local roots away from the rest of the test, where the name means
        // the fixture's function for the application's own project.
        ProjectRoots roots;
        roots.setRoots(ProjectPackage::newProject());
        ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(other, roots).ok);
    }
    main->setDocumentEdited(true);
    const ProjectRoots::Snapshot before = roots().snapshot();
    // Both start at the opposite of what is expected, so the signal has to have been sent, and
    // sent with false.
    bool ended = false, opened = true;
    QObject::connect(delegate.get(), &AppDelegate::openFinished, [&](bool ok) {
        ended = true;
        opened = ok;
    });
    // Unlike openExistProjectAction, this shows the panel without asking about the edited project,
    // so an edited project can be open while the read is cancelled.
    delegate->openExistProject();
    ProjectFilePanel *shown = waitForPanel(ProjectFilePanel::Kind::Open);
    ASSERT_TRUE(shown);
    choose(shown, other);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->textLabel()->text(), QStringLiteral("Opening “Other.velmora”…"));
    // Pressed before the read's result can arrive on this thread.
    sheet->cancelButton()->click();
    // The cancel takes effect within the click: the end is reported, the sheet hidden and the
    // delegate free before any further event is handled.
    EXPECT_TRUE(ended);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(delegate->isDocumentBusy());
    // The read ends in well under this; its project never replaces the open one.
    EXPECT_FALSE(TestSupport::eventually([&] { return roots().snapshot().dvd != before.dvd; },
        TestSupport::Between::ProcessEvents, std::chrono::seconds(2)));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Untitled[*]"));
    EXPECT_TRUE(main->isWindowModified());
    EXPECT_FALSE(openQuestion());
}

// A save that cannot be written says which file and why, keeps the project edited and its
// package whole, and drops the follow-up that would have ended the application.
TEST_F(ProjectDocuments, ASaveIntoAReadOnlyFolderShowsTheAlertAndKeepsEverything)
{
    struct Case
    {
        const char *what;
        // True when the project already has a package, so the failing save goes to it without a
        // panel; false when a path is chosen in the locked folder.
        bool savedBefore;
    };
    const Case cases[] = {
        { "a new project saved into a read-only folder", false },
        { "a package in a read-only folder saved again", true },
    };
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        relaunch();
        const QString folder
            = TestSupport::freshFolder(QStringLiteral("documents-readonly/%1").arg(++row));
        const QString package = folder + QStringLiteral("/Trip.velmora");
        ProjectFixtures::Sample s
            = ProjectFixtures::buildSample(QStringLiteral("documents-readonly/sample%1").arg(row));
        roots().setRoots(s.roots);
        main->setDocumentEdited(true);
        QStringList locked { folder };
        std::map<QString, QByteArray> files;
        if (c.savedBefore) {
            ASSERT_TRUE(saveAs(package));
            // Records the package as the good save left it, to be compared after the failing one.
            files = snapshotOf(package);
            // Write protection on a folder covers just its own entries, so the package and its
            // three subfolders are locked one by one; locking the outer folder alone would still
            // let files inside the package be replaced.
            locked << package;
            for (const char *sub : { "dvd-file", "slideshow-photo", "slideshow-audio" })
                locked << package + QLatin1Char('/') + QLatin1String(sub);
            // Makes the project differ from the package on disk, so that a save which wrote
            // anything before failing would show in the comparison. The edited mark is set again
            // because the first save cleared it.
            s.listPage1->setName(QStringLiteral("changed"));
            main->setDocumentEdited(true);
        }
        const QString title = main->windowTitle();
        {
            ReadOnlyFolders readOnly(locked);
            // Without all the locks the save could succeed and the test would examine the wrong
            // case, so it stops here if one is missing.
            ASSERT_TRUE(readOnly.all(locked));
            // This command has a follow-up, ending the application, which makes it possible to
            // check that a failed save drops it.
            delegate->saveProjectAndCloseWindow();
            if (!c.savedBefore) {
                ProjectFilePanel *shown = waitForPanel(ProjectFilePanel::Kind::Save);
                ASSERT_TRUE(shown);
                choose(shown, package);
            }
            ASSERT_TRUE(finished());
            QMessageBox *alert = nullptr;
            // The busy state can end before the alert is up, so the alert is awaited separately.
            ASSERT_TRUE(settled([&] { return (alert = openQuestion()) != nullptr; }));
            EXPECT_EQ(
                alert->text(), QStringLiteral("The project “Trip.velmora” could not be saved."));
            // The step, the file and the reason.
            EXPECT_TRUE(alert->informativeText().contains(folder))
                << alert->informativeText().toStdString();
            EXPECT_TRUE(alert->informativeText().contains(QStringLiteral(": ")))
                << alert->informativeText().toStdString();
            EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
            pressButton(alert, QStringLiteral("OK"));
        }
        EXPECT_TRUE(main->isWindowModified());
        EXPECT_TRUE(roots().isDocumentEdited());
        EXPECT_EQ(main->windowTitle(), title);
        EXPECT_FALSE(delegate->isTerminating());
        EXPECT_FALSE(delegate->closeWindowAfterSave());
        // A failed first save must not leave the project believing it has a package, while a
        // project saved before has to keep its own.
        EXPECT_EQ(delegate->isExistedProject(), c.savedBefore);
        if (c.savedBefore) {
            EXPECT_EQ(snapshotOf(package), files);
            // Loaded into separate roots, which shows that the old package can still be read and
            // not merely that its files look the same.
            ProjectRoots reopened;
            EXPECT_TRUE(ProjectPackage::loadDocumentAtPath(package, reopened).ok);
        } else {
            // Not even an empty or half-made package folder may remain.
            EXPECT_FALSE(QFileInfo::exists(package));
        }
        // Writable again, the same project saves and the follow-up is not revived.
        ASSERT_TRUE(saveAs(package));
        EXPECT_FALSE(main->isWindowModified());
        EXPECT_FALSE(delegate->isTerminating());
    }
}

TEST_F(ProjectDocuments, AFailedOpenKeepsTheOpenProjectAndSaysWhy)
{
    const QString folder = TestSupport::freshFolder(QStringLiteral("documents-broken"));
    const QString broken = folder + QStringLiteral("/Broken.velmora");
    ASSERT_TRUE(QDir().mkpath(broken));
    // The folder has the name of a package and an archive where one belongs, so the failure comes
    // from reading the content and not from a missing file.
    ASSERT_TRUE(TestSupport::writeFile(broken + QStringLiteral("/project.data"), "not a project"));
    const QString saved = folder + QStringLiteral("/Kept.velmora");
    // Saving gives the open project a known path and title to compare with, and leaves it
    // unedited, so neither way of opening asks a question first.
    ASSERT_TRUE(saveAs(saved));
    const ProjectRoots::Snapshot before = roots().snapshot();

    struct Case
    {
        const char *what;
        std::function<void()> open;
    };
    // The two rows enter by different commands but have to end in the same alert and the same
    // untouched project.
    const Case cases[] = {
        { "the Open command", [&] { EXPECT_FALSE(openThroughPanel(broken)); } },
        { "the system's hand-over", [&] { delegate->applicationOpenFile(broken); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        QMessageBox *alert = nullptr;
        // The hand-over row does not wait for the open to end, so the alert is what tells that it
        // has.
        ASSERT_TRUE(settled([&] { return (alert = openQuestion()) != nullptr; }));
        EXPECT_EQ(
            alert->text(), QStringLiteral("The project “Broken.velmora” could not be opened."));
        EXPECT_TRUE(alert->informativeText().contains(broken))
            << alert->informativeText().toStdString();
        // Dismissed before the next row, whose search for an open question would otherwise find
        // this one.
        pressButton(alert, QStringLiteral("OK"));
        EXPECT_EQ(roots().snapshot().dvd, before.dvd);
        EXPECT_EQ(roots().snapshot().dateResource, before.dateResource);
        EXPECT_EQ(main->windowTitle(), QStringLiteral("Kept[*]"));
        EXPECT_EQ(delegate->existedProjectPath(), saved);
    }
}

// A picture inside a project that claims more pixels than any menu holds is refused, and
// the open's alert names the picture and says why, rather than the log alone.
TEST_F(ProjectDocuments, APictureBombInAProjectIsNamedInTheOpensAlert)
{
    const QString folder = TestSupport::freshFolder(QStringLiteral("documents-bomb"));
    const QString package = folder + QStringLiteral("/Bomb.velmora");
    ProjectRoots made;
    made.setRoots(ProjectPackage::newProject());
    // A minimal page with one text item whose small background picture serves as the place to put
    // the large one. The 4 by 4 image makes the archive contain a backgroundImage entry that can
    // be exchanged.
    auto page = std::make_shared<DVDPage>();
    auto item = std::make_shared<DVDPageItem>();
    auto text = std::make_shared<EffectTextImage>();
    item->setTextSource(text);
    text->setMedia(item);
    QImage backdrop(4, 4, QImage::Format_ARGB32);
    backdrop.fill(Qt::blue);
    text->setBackgroundImage(backdrop);
    page->setItemArray({ item });
    // The snapshot refers to the same dvd as the roots do, so a page array set through it is part
    // of what gets saved next.
    made.snapshot().dvd->setPageArray({ page });
    ASSERT_TRUE(ProjectPackage::saveAndLoadDocumentAtPath(package, made).ok);
    const QString archive = package + QStringLiteral("/project.data");
    const QString plain = folder + QStringLiteral("/plain.data");
    // Moved aside so that the altered archive can be written under the name the application reads,
    // with the good one as its source.
    ASSERT_TRUE(QFile::rename(archive, plain));
    const QString bomb = TestSupport::badInput(QStringLiteral("F13-png-5800x5600-124MiB.png"));
    // An input that cannot be found ends the test here, before an archive is crafted from an empty
    // path.
    ASSERT_FALSE(bomb.isEmpty());
    ASSERT_TRUE(ProjectFixtures::craftArchive(plain, archive,
        { QStringLiteral("set-data"), QStringLiteral("EffectTextImage"),
            QStringLiteral("backgroundImage"), bomb }));

    // Limits both time and memory of the opening call. Decoded at four bytes a pixel the picture
    // would take 5800 * 5600 * 4 = 129,920,000 bytes, about 124 MiB.
    const TestSupport::Cost cost
        = TestSupport::costOf([&] { delegate->applicationOpenFile(package); });
    EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
    EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
    QMessageBox *alert = nullptr;
    ASSERT_TRUE(settled([&] { return (alert = openQuestion()) != nullptr; }));
    EXPECT_EQ(alert->text(), QStringLiteral("The project “Bomb.velmora” could not be opened."));
    const QString why = alert->informativeText();
    // The alert has to give the property and the measured size, so that a person can tell which
    // picture to look for and why it was refused.
    EXPECT_TRUE(why.contains(QStringLiteral("\"backgroundImage\""))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("5800 by 5600 pixels"))) << why.toStdString();
    pressButton(alert, QStringLiteral("OK"));
}

TEST_F(ProjectDocuments, FilesMissingFromAnOpenedPackageAreListed)
{
    ProjectFixtures::Sample s = ProjectFixtures::buildSample(QStringLiteral("documents-missing"));
    roots().setRoots(s.roots);
    const QString package = TestSupport::freshFolder(QStringLiteral("documents-missing/out"))
        + QStringLiteral("/Gaps.velmora");
    ASSERT_TRUE(saveAs(package));
    // Gives the place inside the package where the copy of an imported file lies.
    const auto copyOf = [&](const QString &file) {
        return package + QStringLiteral("/dvd-file/") + ProjectFileNames::sourceCopyName(file);
    };
    // One copy gone with its imported file, one gone while the imported file stays.
    ASSERT_TRUE(QFile::remove(copyOf(s.videoB)));
    // The copy and the imported file are two names of one file, so both have to go before the
    // content is lost. For videoA only the package's name is removed, and the imported file stays
    // readable.
    ASSERT_TRUE(QFile::remove(s.videoB));
    ASSERT_TRUE(QFile::remove(copyOf(s.videoA)));
    // Closes the saved project, so that the open below has to read the package from disk and
    // cannot find the files through objects still in use.
    delegate->openNewProjectAction();

    ASSERT_TRUE(openThroughPanel(package));
    QMessageBox *alert = nullptr;
    ASSERT_TRUE(settled([&] { return (alert = openQuestion()) != nullptr; }));
    EXPECT_EQ(alert->text(), QStringLiteral("Some files of “Gaps.velmora” are missing."));
    const QString listed = alert->informativeText();
    // For the file that is gone altogether the check asks for its base name alone; for the one
    // still used from outside it asks for the full path, which tells the person where that file is
    // read from.
    EXPECT_TRUE(listed.contains(QFileInfo(s.videoB).completeBaseName())) << listed.toStdString();
    EXPECT_TRUE(listed.contains(s.videoA)) << listed.toStdString();
    pressButton(alert, QStringLiteral("OK"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Gaps[*]"));
    // A save puts the copy of the file used from outside back into the package.
    EXPECT_TRUE(main->isWindowModified());
    // The open left the project edited although nobody changed it, since the package no longer
    // matches what the project uses; this save brings the two together again.
    ASSERT_TRUE(saveAs(package));
    EXPECT_FALSE(main->isWindowModified());
    // Equal inodes show that the restored copy is once more a link to the imported file and not a
    // second copy of its data.
    EXPECT_EQ(inodeOf(copyOf(s.videoA)), inodeOf(s.videoA));
}

} // namespace
