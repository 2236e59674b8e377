// The project commands of the application delegate: New, Open, Save, the save-changes
// question's follow-ups and the system's hand-over of a package.
#include "AppDelegate.h"

#include "AppExtention/Convert/ProjectPackage.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ListEditViewController.h"
#include "AppExtention/Function/MenuEditViewController.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "AppExtention/ProjectFileNames.h"
#include "Controller/MainWindowController.h"
#include "View/MainView/ProjectFilePanel.h"
#include "View/MainView/SaveProgressSheet.h"
#include "production/PreviewDVD/DVDPlayCtrl.h"

#include <threads/ThreadName.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <utility>

namespace {

// Gives the name used in the window title. cleanPath drops a trailing slash first, so
// /home/a/Trip.velmora/ and /home/a/Trip.velmora give the same name.
QString packageName(const QString &path)
{
    return ProjectFileNames::nameWithoutExtension(
        ProjectFileNames::lastPathComponent(QDir::cleanPath(path)));
}

// At most this many names in an alert's list; the rest are counted.
constexpr int kListedFiles = 12;

// With 15 names the list shows the first 12 and "and 3 more"; 12 or fewer are all shown. mid()
// returns what there is, so a short or empty list needs no case of its own.
QString fileList(const QStringList &names)
{
    QStringList lines = names.mid(0, kListedFiles);
    if (names.size() > kListedFiles)
        lines << QStringLiteral("and %1 more").arg(names.size() - kListedFiles);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// True says that the request was taken up, not that the package was opened: it is returned even
// when the package could not be read.
bool AppDelegate::applicationOpenFile(const QString &path)
{
    if (!ControllerFunction::appDelegate().isDocumentEdited() || !m_mainController) {
        openHandedOverPackage(path);
        return true;
    }
    MainWindowController::alertSavePanelWithAction(
        m_mainController.get(),
        [this, path] {
            // Set before the save, which ends later in saveDidEnd; doSomethingAfterSave then takes
            // the path up, and dropFollowUps forgets it if the save fails.
            m_openFileAfterSave = path;
            saveProjectAction();
        },
        [this, path] { openHandedOverPackage(path); }, {});
    return true;
}

void AppDelegate::openPackageFromAnotherStart(const QString &path)
{
    if (m_mainController) {
        // The window is restored and raised first because the question and the alerts below are
        // attached to it.
        m_mainController->showNormal();
        m_mainController->raise();
        m_mainController->activateWindow();
    }
    if (m_documentBusy) {
        showAlert(QStringLiteral("“%1” was not opened.").arg(QFileInfo(path).fileName()),
            QStringLiteral("Velmora is busy with the open project. Open it again when "
                           "the project is saved or opened."));
        return;
    }
    closePreviewWindow();
    if (!ControllerFunction::appDelegate().isDocumentEdited() || !m_mainController) {
        startOpen(path);
        return;
    }
    MainWindowController::alertSavePanelWithAction(
        m_mainController.get(),
        [this, path] {
            m_startOpenAfterSave = path;
            saveProjectAction();
        },
        [this, path] { startOpen(path); }, {});
}

// Blocks the calling thread with no sheet and no Cancel, unlike startOpen, and sets no busy mark
// for the read. Both ways meet in openDidEnd.
void AppDelegate::openHandedOverPackage(const QString &path)
{
    if (m_documentBusy)
        return;
    // Read here, before the call returns; the open project stays until the package is whole.
    ProjectRoots loaded;
    const ProjectPackage::LoadResult result = ProjectPackage::loadDocumentAtPath(path, loaded);
    openDidEnd(path, loaded.snapshot(), result);
}

void AppDelegate::openNewProjectAction()
{
    replaceProjectAskingFirst(&AppDelegate::saveProjectAndOpenNew, &AppDelegate::openNewProject);
}

void AppDelegate::openExistProjectAction()
{
    replaceProjectAskingFirst(
        &AppDelegate::saveProjectAndOpenExist, &AppDelegate::openExistProject);
}

void AppDelegate::replaceProjectAskingFirst(
    void (AppDelegate::*save)(), void (AppDelegate::*replace)())
{
    if (m_documentBusy)
        return;
    closePreviewWindow();
    if (!ControllerFunction::appDelegate().isDocumentEdited() || !m_mainController) {
        (this->*replace)();
        return;
    }
    MainWindowController::alertSavePanelWithAction(
        m_mainController.get(), [this, save] { (this->*save)(); },
        [this, replace] { (this->*replace)(); }, {});
}

void AppDelegate::saveProjectAction()
{
    if (m_documentBusy)
        return;
    closePreviewWindow();
    if (m_isExistedProject) {
        startSave(m_existedProjectPath);
        return;
    }
    // open() below returns at once, so the panel lives on the heap and deletes itself on closing.
    // What follows a choice happens in startSave, which the signal calls with the chosen path.
    auto *panel = new ProjectFilePanel(m_mainController.get(), ProjectFilePanel::Kind::Save,
        documentExtension(), QDir::homePath());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &ProjectFilePanel::packageChosen, this, &AppDelegate::startSave);
    // Nothing saved: a follow-up asked for with this save is dropped.
    connect(panel, &QDialog::rejected, this, &AppDelegate::dropFollowUps);
    panel->open();
}

// The editors are emptied before the roots are replaced, so that they do not hold on to pages of
// the old project. The first menu page belongs to the new project and so comes after setRoots, and
// reloadProject follows it to clear any edited mark these steps left.
void AppDelegate::openNewProject()
{
    if (m_documentBusy)
        return;
    // Makes the next save ask for a place. The old path stays in m_existedProjectPath, so that
    // member counts only while this flag is true.
    m_isExistedProject = false;
    resetWindowWhenOpenNewProject();
    ControllerFunction::appDelegate().setRoots(ProjectPackage::newProject());
    ControllerFunction::appDelegate().setDocument({});
    if (m_mainController)
        m_mainController->addFirstMenuPage();
    reloadProject();
    changeProjectName(QStringLiteral("Untitled"));
}

void AppDelegate::openExistProject()
{
    if (m_documentBusy)
        return;
    const QString folder
        = m_isExistedProject ? QFileInfo(m_existedProjectPath).absolutePath() : QDir::homePath();
    auto *panel = new ProjectFilePanel(
        m_mainController.get(), ProjectFilePanel::Kind::Open, documentExtension(), folder);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // Any other end leaves the open project as it is.
    connect(panel, &ProjectFilePanel::packageChosen, this, &AppDelegate::startOpen);
    panel->open();
}

// For a project never saved the mark waits through the save panel: choosing a place leads to
// startSave, and giving up leads to dropFollowUps.
void AppDelegate::saveProjectAndCloseWindow()
{
    m_closeWindowAfterSave = true;
    saveProjectAction();
}

void AppDelegate::saveProjectAndOpenNew()
{
    m_openNewAfterSave = true;
    saveProjectAction();
}

void AppDelegate::saveProjectAndOpenExist()
{
    m_openExistAfterSave = true;
    saveProjectAction();
}

void AppDelegate::resetWindowWhenOpenNewProject()
{
    if (m_mainController) {
        m_mainController->setIsEditSource(true);
        m_mainController->flushEditSourceOrMenuIfChanged();
    }
    if (const auto list = ControllerFunction::listEditController()) {
        list->removeAllWhenCloseProject();
        list->setCurrentDVDPage(nullptr);
    }
    if (const auto menu = ControllerFunction::menuEditController())
        menu->setCurrentMenu(nullptr);
}

// To be called once the new roots are in place, since the views are filled from them. The edited
// mark is cleared last, so that one set by the refreshing calls does not remain.
void AppDelegate::reloadProject()
{
    if (const auto list = ControllerFunction::listEditController())
        list->reloadView();
    if (m_mainController) {
        m_mainController->initDvdResource();
        m_mainController->changeCapacityValue();
        m_mainController->updateDVDQualityPopBtnWhenOpenProject();
        m_mainController->clearDocumentChangedStatus();
    } else {
        ControllerFunction::appDelegate().setDocumentEdited(false);
    }
}

void AppDelegate::startSave(const QString &path)
{
    if (m_documentBusy)
        return;
    m_documentBusy = true;
    ProjectRoots &roots = ControllerFunction::appDelegate();
    const int total = int(ProjectPackage::packageEntries(roots.snapshot()).size());
    // Shared by the sheet's connection and the worker, either of which may let go first. Cancel
    // merely sets the flag; the save still ends through saveDidEnd like any other.
    auto cancel = std::make_shared<ProjectPackage::CancelFlag>(false);
    // Turns null when the sheet is destroyed, as a queued progress step may arrive after that.
    QPointer<SaveProgressSheet> sheet;
    if (m_mainController) {
        m_mainController->showSaveWindow(
            QStringLiteral("Saving “%1”…").arg(QFileInfo(path).fileName()));
        sheet = m_mainController->saveWindow();
        sheet->setProgress(0, total);
        m_sheetCancel = connect(
            sheet, &SaveProgressSheet::cancelRequested, this, [cancel] { cancel->store(true); });
    }
    // roots is the open project itself, taken by reference. The busy mark keeps New and Open from
    // replacing its contents while the worker uses it.
    QThread *worker = QThread::create([this, path, total, sheet, cancel, &roots] {
        Platform::nameThisThread(QStringLiteral("project-save"));
        int done = 0;
        const auto progress = [&](const QString &) {
            // Widgets belong to the GUI thread, so the step is queued there. ++done runs as the
            // step is posted, not when it is shown, so each step carries its own number: three
            // calls with a total of 3 give 1, 2 and 3 even when the sheet lags behind.
            QMetaObject::invokeMethod(
                this,
                [sheet, now = ++done, total] {
                    if (sheet)
                        sheet->setProgress(now, total);
                },
                Qt::QueuedConnection);
        };
        const ProjectPackage::SaveResult result
            = ProjectPackage::saveAndLoadDocumentAtPath(path, roots, progress, cancel.get());
        // Dropped when the delegate is gone by then.
        QMetaObject::invokeMethod(
            this, [this, path, result] { saveDidEnd(path, result); }, Qt::QueuedConnection);
    });
    // The thread object has no parent and frees itself once its work has ended. Connected before
    // start(), so that a very short run cannot finish unnoticed.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void AppDelegate::saveDidEnd(const QString &path, const ProjectPackage::SaveResult &result)
{
    // Cleared before the follow-ups at the end: openNewProject, openExistProject and startOpen
    // return at once while it is set.
    m_documentBusy = false;
    disconnect(m_sheetCancel);
    if (m_mainController)
        m_mainController->closeSaveWindow();
    // ok decides first: a Cancel that came too late to stop the save is treated as a success,
    // follow-ups included.
    if (!result.ok && result.step == QLatin1String("cancel")) {
        // As the user asked: nothing saved, nothing follows, nothing to tell.
        dropFollowUps();
        emit saveFinished(false);
        return;
    }
    if (!result.ok) {
        // The old package is whole and the project keeps its edited mark; nothing that
        // would discard the project may follow.
        dropFollowUps();
        showAlert(
            QStringLiteral("The project “%1” could not be saved.").arg(QFileInfo(path).fileName()),
            result.message);
        emit saveFinished(false);
        return;
    }
    m_isExistedProject = true;
    m_existedProjectPath = path;
    ControllerFunction::appDelegate().setDocument(path);
    changeProjectName(packageName(path));
    // Sent before the follow-ups, so that a listener still finds the saved project open.
    emit saveFinished(true);
    doSomethingAfterSave();
}

// Ending the program takes precedence and skips the rest. Each mark is cleared before its action,
// so that it cannot run again after a later save.
void AppDelegate::doSomethingAfterSave()
{
    if (m_closeWindowAfterSave) {
        m_closeWindowAfterSave = false;
        terminateNow();
        return;
    }
    if (m_openNewAfterSave) {
        m_openNewAfterSave = false;
        openNewProject();
    }
    if (m_openExistAfterSave) {
        m_openExistAfterSave = false;
        openExistProject();
    }
    if (!m_openFileAfterSave.isEmpty()) {
        const QString path = std::exchange(m_openFileAfterSave, QString());
        openHandedOverPackage(path);
    }
    if (!m_startOpenAfterSave.isEmpty())
        startOpen(std::exchange(m_startOpenAfterSave, QString()));
}

// Every follow-up has to be cleared here; one left out would run after a later, unrelated save.
void AppDelegate::dropFollowUps()
{
    m_closeWindowAfterSave = false;
    m_openNewAfterSave = false;
    m_openExistAfterSave = false;
    m_openFileAfterSave.clear();
    m_startOpenAfterSave.clear();
}

void AppDelegate::startOpen(const QString &path)
{
    if (m_documentBusy)
        return;
    m_documentBusy = true;
    // Tells this open's result from a cancelled one's: cancelling open number 4 raises the counter
    // to 5, so its late result is dropped, and the next open is number 6. The worker just carries
    // its copy; the counter itself is compared and changed on the GUI thread and needs no lock.
    const uint64_t number = ++m_openNumber;
    if (m_mainController) {
        m_mainController->showSaveWindow(
            QStringLiteral("Opening “%1”…").arg(QFileInfo(path).fileName()));
        m_sheetCancel = connect(m_mainController->saveWindow(), &SaveProgressSheet::cancelRequested,
            this, &AppDelegate::cancelOpen);
    }
    // Read into roots of its own: the open project stays whole until this one is.
    auto loaded = std::make_shared<ProjectRoots>();
    QThread *worker = QThread::create([this, path, loaded, number] {
        Platform::nameThisThread(QStringLiteral("project-open"));
        const ProjectPackage::LoadResult result = ProjectPackage::loadDocumentAtPath(path, *loaded);
        QMetaObject::invokeMethod(
            this,
            [this, path, loaded, result, number] {
                // Tested before anything else: by now another open may own the busy mark and the
                // sheet, and a dropped result must not touch them.
                if (number != m_openNumber)
                    return; // cancelled: the open project stays
                m_documentBusy = false;
                disconnect(m_sheetCancel);
                if (m_mainController)
                    m_mainController->closeSaveWindow();
                openDidEnd(path, loaded->snapshot(), result);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

// The commands work again at once while the old read runs out on its thread. openFinished is sent
// from here because the dropped result sends none.
void AppDelegate::cancelOpen()
{
    if (!m_documentBusy)
        return;
    ++m_openNumber;
    m_documentBusy = false;
    disconnect(m_sheetCancel);
    if (m_mainController)
        m_mainController->closeSaveWindow();
    emit openFinished(false);
}

void AppDelegate::openDidEnd(const QString &path, const ProjectRoots::Snapshot &loaded,
    const ProjectPackage::LoadResult &result)
{
    if (!result.ok) {
        // The open project is as it was.
        showAlert(
            QStringLiteral("The project “%1” could not be opened.").arg(QFileInfo(path).fileName()),
            result.message);
        // The alert does not block, so the signal goes out while it is still on screen.
        emit openFinished(false);
        return;
    }
    installProject(path, loaded, result);
    emit openFinished(true);
}

void AppDelegate::installProject(const QString &path, const ProjectRoots::Snapshot &loaded,
    const ProjectPackage::LoadResult &result)
{
    resetWindowWhenOpenNewProject();
    ControllerFunction::appDelegate().setRoots(loaded);
    m_isExistedProject = true;
    m_existedProjectPath = path;
    ControllerFunction::appDelegate().setDocument(path);
    // This clears the edited mark, so the mark for files used from outside the package has to be
    // set after it.
    reloadProject();
    changeProjectName(packageName(path));

    QStringList missing;
    for (const ProjectPackage::MissingFile &file : result.missingFiles)
        missing << file.name;
    QStringList outside;
    for (const ProjectPackage::OutsideFile &file : result.outsideFiles)
        outside << file.path;
    if (missing.isEmpty() && outside.isEmpty())
        return;
    // The package lacks what the project now uses from outside it; a save puts the copies
    // back, so leaving unsaved is asked about.
    if (!outside.isEmpty() && m_mainController)
        m_mainController->setDocumentEdited(true);
    QStringList parts;
    if (!missing.isEmpty())
        parts << QStringLiteral("These files are missing from the project and are left out:\n")
                + fileList(missing);
    if (!outside.isEmpty())
        parts << QStringLiteral("These files are missing from the project and are used from "
                                "where they were imported; save the project to keep copies "
                                "of them in it:\n")
                + fileList(outside);
    showAlert(QStringLiteral("Some files of “%1” are missing.").arg(QFileInfo(path).fileName()),
        parts.join(QStringLiteral("\n\n")));
}

void AppDelegate::closePreviewWindow()
{
    if (m_mainController && m_mainController->dvdPlay())
        m_mainController->dvdPlay()->closeDVD();
}

// open() returns at once, so the alert lives on the heap and deletes itself on closing, and the
// caller goes on while it is shown. Window modality blocks the main window it belongs to, not the
// program's unrelated windows.
void AppDelegate::showAlert(const QString &text, const QString &informative)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Velmora"), text,
        QMessageBox::Ok, m_mainController.get());
    alert->setInformativeText(informative);
    alert->setAccessibleName(text);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    for (QAbstractButton *button : alert->buttons())
        button->setAccessibleName(button->text());
    alert->open();
}
