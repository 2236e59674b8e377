#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class MainWindowController;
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
    // The system hands a project package over: asks first when the open project is edited.
    bool applicationOpenFile(const QString &path);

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
    // Saves the project (asking for a place when it has none) and then closes the window.
    void saveProjectAndCloseWindow();
    bool isTerminating() const { return m_terminating; }

    // The project's package extension.
    static QString documentExtension() { return QStringLiteral("velmora"); }

signals:
    // A save started by the close or quit question has finished (ok false: it failed).
    void saveFinished(bool ok);

private:
    void openHandedOverPackage(const QString &path);
    // Saves to the project's package, or to one the user chooses; then(ok) runs after.
    void saveProject(const std::function<void(bool)> &then);
    void saveToPath(const QString &path, const std::function<void(bool)> &then);
    void terminateNow();
    void commitData(QSessionManager &manager);

    std::shared_ptr<MainWindowController> m_mainController;
    std::unique_ptr<QLockFile> m_instanceLock;
    QString m_photoFolder;
    QString m_existedProjectPath;
    bool m_isExistedProject = false;
    bool m_terminating = false;
    bool m_settingsWritten = false;
};
