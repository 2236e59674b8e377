#pragma once

#include "AppExtention/Convert/ProjectPackage.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class ClipEditWindowControllerImp;
class MainWindowController;
class VideoEditWindowController;
class QAction;
class QLockFile;
class QMenu;
class QSessionManager;

// The running application's root object: it owns the main window controller, runs the
// launch in two phases, retitles the application menu, answers the help and support
// commands, opens a package the system hands over, and ends the application. The open
// project's roots are ControllerFunction::appDelegate(). Every way out (Quit, the window's
// close, logout) asks the save-changes question when the project is edited, and a Quit
// during production asks whether to cancel it; the user settings are written as the
// process ends. Main thread.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    // The one delegate, or null before it is made.
    static AppDelegate *current();

    // Takes the per-user instance lock beside the temporary area; false when another
    // running instance holds it (nothing of that instance's is then touched).
    bool lockInstance();

    // Phase 1: the two roots, the template library, the main window controller and its
    // set-up, the window centred.
    void applicationWillFinishLaunching();
    // Phase 2: the temporary area emptied, the photo folder, the menus, the window shown.
    void applicationDidFinishLaunching();
    // Writes the user settings; once, however often it is called.
    void applicationWillTerminate();
    // The system hands a project package over: asks first when the open project is edited,
    // then reads it on this thread. Returns true.
    bool applicationOpenFile(const QString &path);
    // A later start of the program handed a package over while this one runs: the window
    // comes to the front, the save-changes question is asked when the project is edited,
    // and the package is read off the GUI thread behind the open sheet.
    void openPackageFromAnotherStart(const QString &path);

    std::shared_ptr<MainWindowController> mainController() const { return m_mainController; }
    bool isExistedProject() const { return m_isExistedProject; }
    QString existedProjectPath() const { return m_existedProjectPath; }
    QString photoFolder() const { return m_photoFolder; }

    void b_initMenuDrawerInDvd();
    // Queues changeProjectName on the main thread; from any thread.
    void changeMainWindowName(const QString &name);
    void changeProjectName(const QString &name);
    // Removes what is at path (a link is removed, never followed), then makes a folder there.
    static void makeNewDirAtPath(const QString &path);

    void setupApp();
    void setupSupportMenu();
    // The first action named by selector in menu, its submenus searched first.
    static QAction *findMenuItemBySelector(QMenu *menu, const QString &selector);
    void startApp();
    void openMainWindowController();

    void help();
    void help2();
    void helpVideo();
    void support();
    static QString supportURL();
    static QString helpVideoURL();
    // The shipped help document name.pdf, opened from the installed resources.
    static bool openHelpDocument(const QString &name);

    // The Quit command.
    void terminate();
    bool isTerminating() const { return m_terminating; }

    // Project documents (AppDelegateDocuments.cpp). New and Open ask the save-changes
    // question first when the project is edited; Open reads and every save writes on a
    // thread of its own behind the save progress sheet, and the roots are replaced on this
    // thread only once a package has been read whole. While one is under way the commands
    // do nothing.
    void openNewProjectAction();
    void openExistProjectAction();
    void saveProjectAction();
    // A new project, or the open panel, without the question.
    void openNewProject();
    void openExistProject();
    // Set their follow-up, then save; the follow-up runs once the save has succeeded and
    // is dropped when it fails or its save panel is cancelled.
    void saveProjectAndCloseWindow();
    void saveProjectAndOpenNew();
    void saveProjectAndOpenExist();
    bool closeWindowAfterSave() const { return m_closeWindowAfterSave; }
    bool openNewAfterSave() const { return m_openNewAfterSave; }
    bool openExistAfterSave() const { return m_openExistAfterSave; }
    // Back to the "source" tab with the editors emptied; the roots stay until replaced.
    void resetWindowWhenOpenNewProject();
    // Refreshes the window after a project was made or read: the list, the menu pages, the
    // capacity, a clear edited mark.
    void reloadProject();
    bool isDocumentBusy() const { return m_documentBusy; }

    // The project's package extension.
    static QString documentExtension() { return QStringLiteral("velmora"); }

signals:
    // A save has ended (ok false: it failed or was refused) and its alert, if any, is shown.
    void saveFinished(bool ok);
    // An open has ended: the package read and shown (ok), or refused with an alert.
    void openFinished(bool ok);

private:
    // The video edit sheet and the chapter-marker editor, with their calls back.
    void attachClipEditors();
    void openHandedOverPackage(const QString &path);
    // New and Open: replace() at once when the project is unedited, else the question, whose
    // "Save" runs save() and "Don't Save" replace().
    void replaceProjectAskingFirst(void (AppDelegate::*save)(), void (AppDelegate::*replace)());
    void startSave(const QString &path);
    void saveDidEnd(const QString &path, const ProjectPackage::SaveResult &result);
    void doSomethingAfterSave();
    void dropFollowUps();
    void startOpen(const QString &path);
    // The sheet's Cancel during an open: the read goes on, its project is dropped.
    void cancelOpen();
    void openDidEnd(const QString &path, const ProjectRoots::Snapshot &loaded,
        const ProjectPackage::LoadResult &result);
    // Puts a read project in place of the open one and tells of files it lacks.
    void installProject(const QString &path, const ProjectRoots::Snapshot &loaded,
        const ProjectPackage::LoadResult &result);
    void closePreviewWindow();
    // An alert as a sheet on the main window.
    void showAlert(const QString &text, const QString &informative);
    void terminateNow();
    void commitData(QSessionManager &manager);

    std::shared_ptr<MainWindowController> m_mainController;
    // The clip editors' sheets sit on the main window: declared after it, they go first.
    std::shared_ptr<VideoEditWindowController> m_videoEdit;
    std::shared_ptr<ClipEditWindowControllerImp> m_clipEdit;
    std::unique_ptr<QLockFile> m_instanceLock;
    QString m_photoFolder;
    QString m_existedProjectPath;
    QString m_openFileAfterSave; // a handed-over package waiting for the save
    QString m_startOpenAfterSave; // a later start's package waiting for the save
    bool m_isExistedProject = false;
    bool m_closeWindowAfterSave = false;
    bool m_openNewAfterSave = false;
    bool m_openExistAfterSave = false;
    bool m_documentBusy = false;
    uint64_t m_openNumber = 0; // an open's result counts only while this is its number
    QMetaObject::Connection m_sheetCancel;
    bool m_terminating = false;
    bool m_settingsWritten = false;
};
