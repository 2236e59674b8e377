/*
 * Brings the application up in two phases and takes it down again, holding the main window
 * controller in between. The first phase fills the project roots and builds the window around
 * them; the second empties the temporary area, wires the menus and shows the window. Menu commands
 * are tied to methods by the selector text kept as each action's object name. Quit passes through
 * terminate and its questions to terminateNow, which writes the settings and ends the event loop,
 * while the end of the desktop session arrives at commitData instead.
 */
#include "AppDelegate.h"

#include "AppExtention/AppTryBlock.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/ProjectPackage.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "AppExtention/ProjectFileNames.h"
#include "AppExtention/VelmoraLog.h"
#include "Controller/MainWindowController.h"
#include "FileLogger.h"
#include "UserConfig.h"
#include "View/ClipEditView/ClipEditWindowControllerImp.h"
#include "View/ListEditView/ListEditViewControllerImp.h"
#include "View/ListEditView/MediaRowView.h"
#include "View/VideoEditView/VideoEditWindowController.h"
#include "slideshow/PhotoItem.h"

#include <files/BundleResources.h>
#include <files/FileManagerExtention.h>
#include <menus/DVDLibraryResource.h>
#include <threads/MainThread.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QSettings>
#include <QThread>
#include <QUrl>

#include <exception>

namespace {

AppDelegate *theDelegate = nullptr;

QString applicationName()
{
    return QGuiApplication::applicationDisplayName();
}

} // namespace

// The QGuiApplication object has to exist before this one is made: without it the cast gives null,
// neither signal is connected, and the end of a session would ask nothing about unsaved work.
AppDelegate::AppDelegate()
{
    theDelegate = this;
    AppTryBlock::install();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Direct, because the session manager's answer is read as soon as the signal returns; a
        // queued call would come too late to ask or to cancel.
        connect(app, &QGuiApplication::commitDataRequest, this, &AppDelegate::commitData,
            Qt::DirectConnection);
        connect(app, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    }
}

AppDelegate::~AppDelegate()
{
    ControllerFunction::setMainController(nullptr);
    m_mainController.reset();
    // A delegate made later has put itself here, and destroying an older one must leave it
    // current.
    if (theDelegate == this)
        theDelegate = nullptr;
}

AppDelegate *AppDelegate::current()
{
    return theDelegate;
}

bool AppDelegate::lockInstance()
{
    // Beside the temporary area, not in it: emptying the area never removes the lock.
    const QString area = FileManagerExtention::tempUsedFileDirectory();
    const QString folder = QFileInfo(area).path();
    FileManagerExtention::createDirectoryAtPathIfCan(folder);
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("instance.lock")));
    // The lock is held for as long as the program runs, so its age must not count against it; by
    // default QLockFile takes a lock file older than 30 seconds for a leftover.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    // The member keeps the lock: destroying a QLockFile releases it, so it lasts as long as the
    // delegate.
    m_instanceLock = std::move(lock);
    return true;
}

// The order matters: the roots are filled before the window controller is made, the controller is
// registered before the list and the clip editors are attached to it, and setup() runs when all of
// them are in place.
void AppDelegate::applicationWillFinishLaunching()
{
    ProjectRoots &roots = ControllerFunction::appDelegate();
    const ProjectRoots::Snapshot fresh = ProjectPackage::newProject();
    roots.setDateResource(fresh.dateResource);
    roots.setDvdLibSource(DVDLibraryResource::share());
    roots.setDvd(fresh.dvd);
    m_mainController = std::make_shared<MainWindowController>();
    ControllerFunction::setMainController(m_mainController);
    // This goes to terminateNow rather than terminate, so no question about production or unsaved
    // changes is asked on this path; saveAndCloseRequested saves first and ends the program after
    // the save has succeeded.
    connect(m_mainController.get(), &MainWindowController::terminateRequested, this,
        &AppDelegate::terminateNow);
    connect(m_mainController.get(), &MainWindowController::saveAndCloseRequested, this,
        &AppDelegate::saveProjectAndCloseWindow);
    ListEditViewControllerImp::attachTo(*m_mainController);
    attachClipEditors();
    m_mainController->setup();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_mainController->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_mainController->move(frame.topLeft());
    }
}

// Needs m_mainController set. The hooks keep its bare pointer, so they may run only while that
// controller lives.
void AppDelegate::attachClipEditors()
{
    // Made here, where the main window and the list's rows are both in reach.
    MainWindowController *window = m_mainController.get();
    VideoEditWindowController::MainWindowHooks hooks;
    hooks.changeCapacityValue = [window] { window->changeCapacityValue(); };
    hooks.setDocumentEdited = [window](bool edited) { window->setDocumentEdited(edited); };
    hooks.updateMediaTimeAfterVideoEdit = [](const std::shared_ptr<MediaData> &media) {
        if (const auto row = std::dynamic_pointer_cast<MediaRowView>(media->mediaDataView()))
            row->updateMediaTimeAfterVideoEdit();
    };
    m_videoEdit = VideoEditWindowController::create(window, std::move(hooks));
    ClipEditWindowControllerImp::Hooks clipHooks;
    clipHooks.setDocumentEdited = [window](bool edited) { window->setDocumentEdited(edited); };
    m_clipEdit = ClipEditWindowControllerImp::create(window, std::move(clipHooks));
}

// The temporary area is emptied before anything is put into it; done later, that step would take
// the new photo folder along. The instance lock has to be held by then, or the files of another
// running instance would go.
void AppDelegate::applicationDidFinishLaunching()
{
    FileManagerExtention::removeTempFiles();
    FileManagerExtention::makeTempAreaPrivate();
    const QString marker
        = FileManagerExtention::tempFilePath(QStringLiteral("temp-photo"), QStringLiteral("dir"));
    if (!marker.isEmpty()) {
        makeNewDirAtPath(marker);
        m_photoFolder = marker;
        PhotoItem::updateAppTempPath(marker);
    }
    setupApp();
    startApp();
}

// Reached from terminateNow and again from aboutToQuit. The flag is raised before the save, so a
// call arriving during it also returns.
void AppDelegate::applicationWillTerminate()
{
    if (m_settingsWritten)
        return;
    m_settingsWritten = true;
    UserConfig::share()->save();
}

void AppDelegate::b_initMenuDrawerInDvd()
{
    if (const auto dvd = ControllerFunction::appDelegate().dvd())
        dvd->b_initMenuDrawerInDvd();
}

void AppDelegate::changeMainWindowName(const QString &name)
{
    Platform::MainThread::perform([this, name] { changeProjectName(name); }, false);
}

// Qt replaces the [*] by its modified mark: "Trip" becomes "Trip[*]", shown as "Trip*" while the
// window is marked modified and as "Trip" otherwise, on platforms that draw the mark.
void AppDelegate::changeProjectName(const QString &name)
{
    if (m_mainController)
        m_mainController->setWindowTitle(name + QStringLiteral("[*]"));
}

void AppDelegate::makeNewDirAtPath(const QString &path)
{
    FileManagerExtention::removeItemAtPath(path);
    FileManagerExtention::createDirectoryAtPathIfCan(path);
}

// To be called once: a second call would connect each command again, and one click would then run
// it twice.
void AppDelegate::setupApp()
{
    if (!m_mainController)
        return;
    const QString name = applicationName();
    for (QAction *item : m_mainController->applicationMenu()->actions()) {
        const QString selector = item->objectName();
        if (selector == QLatin1String("orderFrontStandardAboutPanel:"))
            item->setText(QStringLiteral("&About %1").arg(name));
        else if (selector == QLatin1String("hide:"))
            item->setText(QStringLiteral("&Hide %1").arg(name));
        else if (selector == QLatin1String("terminate:"))
            item->setText(QStringLiteral("&Quit %1").arg(name));
        item->setStatusTip(QString(item->text()).remove(QLatin1Char('&')));
    }
    QMenu *menu = m_mainController->applicationMenu();
    if (QAction *about
        = findMenuItemBySelector(menu, QStringLiteral("orderFrontStandardAboutPanel:")))
        connect(about, &QAction::triggered, this, [this, name] {
            QMessageBox::about(m_mainController.get(), QStringLiteral("About %1").arg(name),
                QStringLiteral("%1 %2").arg(name, QCoreApplication::applicationVersion()));
        });
    if (QAction *hide = findMenuItemBySelector(menu, QStringLiteral("hide:")))
        connect(hide, &QAction::triggered, m_mainController.get(), &QWidget::showMinimized);
    if (QAction *quit = findMenuItemBySelector(menu, QStringLiteral("terminate:")))
        connect(quit, &QAction::triggered, this, &AppDelegate::terminate);
    QMenu *help = m_mainController->helpMenu();
    const std::pair<const char *, void (AppDelegate::*)()> commands[] = {
        { "help:", &AppDelegate::help },
        { "help2:", &AppDelegate::help2 },
        { "helpVideo:", &AppDelegate::helpVideo },
        { "support:", &AppDelegate::support },
    };
    for (const auto &[selector, command] : commands)
        if (QAction *item = findMenuItemBySelector(help, QLatin1String(selector)))
            connect(item, &QAction::triggered, this, command);
    const std::pair<const char *, void (AppDelegate::*)()> documents[] = {
        { "openNewProjectInFirstResponder:", &AppDelegate::openNewProjectAction },
        { "openExistProjectInFirstResponder:", &AppDelegate::openExistProjectAction },
        { "saveProjectInFirstResponder:", &AppDelegate::saveProjectAction },
    };
    for (const auto &[selector, command] : documents)
        if (QAction *item
            = findMenuItemBySelector(m_mainController->fileMenu(), QLatin1String(selector)))
            connect(item, &QAction::triggered, this, command);
    setupSupportMenu();
}

void AppDelegate::setupSupportMenu()
{
    QMenuBar *bar = m_mainController->menuBar();
    for (QAction *top : bar->actions()) {
        QMenu *menu = top->menu();
        if (!menu)
            continue;
        QAction *support = findMenuItemBySelector(menu, QStringLiteral("support:"));
        if (!support || !FileLogger::share().isLoggerAllowed())
            continue;
        // The menu that holds the item itself.
        QMenu *holder = menu;
        // The search descends into submenus, so the action may sit deeper than the top menu, and
        // the new entry has to go into the menu that holds it. With several such menus the last
        // one listed is used.
        for (QObject *owner : support->associatedObjects())
            if (auto *asMenu = qobject_cast<QMenu *>(owner))
                holder = asMenu;
        const QList<QAction *> items = holder->actions();
        const qsizetype at = items.indexOf(support);
        auto *log = new QAction(QStringLiteral("Show &Log File"), holder);
        log->setObjectName(QStringLiteral("showLoggerFile"));
        connect(log, &QAction::triggered, this, [] { FileLogger::share().showLoggerFile(); });
        // Placed right after the support action: at index 1 of 4 items the entry goes before item
        // 2; at index 3 there is no item 4, and the null makes insertAction append.
        holder->insertAction(at + 1 < items.size() ? items.at(at + 1) : nullptr, log);
        return;
    }
}

// A plain action has no submenu, so the recursive call gets null and returns at the first test. As
// submenus come first, a match inside an item's submenu wins over the item itself.
QAction *AppDelegate::findMenuItemBySelector(QMenu *menu, const QString &selector)
{
    if (!menu)
        return nullptr;
    for (QAction *item : menu->actions()) {
        if (QAction *found = findMenuItemBySelector(item->menu(), selector))
            return found;
        if (item->objectName() == selector)
            return item;
    }
    return nullptr;
}

void AppDelegate::startApp()
{
    openMainWindowController();
}

void AppDelegate::openMainWindowController()
{
    if (!m_mainController)
        return;
    m_mainController->show();
    m_mainController->raise();
    m_mainController->activateWindow();
}

bool AppDelegate::openHelpDocument(const QString &name)
{
    const QString document = BundleResources::pathForResource(name, QStringLiteral("pdf"));
    if (!QFileInfo(document).isFile()) {
        qCWarning(lcVelmora) << "help document missing" << document;
        QMessageBox::information(nullptr, QStringLiteral("Velmora"),
            QStringLiteral("The help document “%1.pdf” is not installed.").arg(name));
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(document));
}

void AppDelegate::help()
{
    openHelpDocument(QStringLiteral("Velmora Help"));
}

void AppDelegate::help2()
{
    openHelpDocument(QStringLiteral("Velmora Quick Start"));
}

QString AppDelegate::supportURL()
{
    return QSettings()
        .value(QStringLiteral("SupportURL"), QStringLiteral("https://velmora.example/support"))
        .toString();
}

QString AppDelegate::helpVideoURL()
{
    return QSettings()
        .value(QStringLiteral("HelpVideoURL"), QStringLiteral("https://velmora.example/video"))
        .toString();
}

void AppDelegate::helpVideo()
{
    QDesktopServices::openUrl(QUrl(helpVideoURL()));
}

void AppDelegate::support()
{
    QDesktopServices::openUrl(QUrl(supportURL()));
}

void AppDelegate::terminate()
{
    if (!m_mainController) {
        terminateNow();
        return;
    }
    // Production is asked about first and this path ends there: quitting is then left to the
    // window controller, and the save question below is not reached.
    if (m_mainController->isProducing()) {
        m_mainController->askCancelProductionAndQuit();
        return;
    }
    if (!ControllerFunction::appDelegate().isDocumentEdited()) {
        terminateNow();
        return;
    }
    // Saving ends the program later, from doSomethingAfterSave, once the package is written;
    // declining ends it at once.
    MainWindowController::alertSavePanelWithAction(
        m_mainController.get(), [this] { saveProjectAndCloseWindow(); }, [this] { terminateNow(); },
        {});
}

void AppDelegate::terminateNow()
{
    if (m_terminating)
        return;
    m_terminating = true;
    if (m_mainController)
        m_mainController->setTerminating(true);
    applicationWillTerminate();
    // exit, not quit: quit first asks every window to close, and one that refuses (the
    // production progress window does) would keep the program alive.
    QCoreApplication::exit(0);
}

// Returning without cancel() lets the session end. That happens for an unedited project, a
// declined save and a save that succeeded here; the other outcomes hold the session.
void AppDelegate::commitData(QSessionManager &manager)
{
    if (!ControllerFunction::appDelegate().isDocumentEdited())
        return;
    if (!manager.allowsInteraction()) {
        // No question can be asked: keep the session running rather than lose the work.
        manager.cancel();
        return;
    }
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Velmora"),
        QStringLiteral("Do you want to save the changes made to the document?"),
        QMessageBox::NoButton, m_mainController.get());
    alert.setInformativeText(
        QStringLiteral("Your changes will be lost if you don\u2019t save them."));
    QPushButton *save = alert.addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton *dontSave
        = alert.addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    QPushButton *cancel = alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert.setEscapeButton(cancel);
    alert.exec();
    manager.release();
    if (alert.clickedButton() == dontSave)
        return;
    // Written on this thread, without the sheet and worker of startSave, because the process may
    // be ended as soon as this method returns.
    if (alert.clickedButton() == save && m_isExistedProject) {
        // The session waits for this save: it is the last thing the program does.
        const auto result = ProjectPackage::saveAndLoadDocumentAtPath(
            m_existedProjectPath, ControllerFunction::appDelegate());
        if (result.ok)
            return;
    }
    // Cancel, a project never saved (its place is chosen in the window) or a failed save.
    manager.cancel();
    // With the session held there is time for the save panel. The program then ends by itself
    // after a successful save, but the logout has to be started again.
    if (alert.clickedButton() == save && !m_isExistedProject)
        saveProjectAndCloseWindow();
}
