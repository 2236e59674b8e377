#pragma once

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class BurnDVDCtrl;
class BurnSettingWindow;
class CustomCapacityView;
class CustomQualityWindow;
class DVDLibrary;
class DVDPlayCtrl;
class ListEditViewController;
class MenuEditViewController;
class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QTabWidget;
class RenderEditWndCtrl;
class SaveProgressSheet;

// The application's single main window: the "source" tab (the content list editor) and the
// "menu" tab (the menu page editor), the disc type, the quality and the capacity bar, the
// preview and burn commands, and the application's menus. It makes every long-lived
// controller of the window once, in setup(), and registers each with ControllerFunction; the
// content list and the clip editors, which sit in later folders, are attached by the
// application before setup().
// Closing the window ends the application, after the save-changes question when the
// project is edited; the window's "[*]" follows the project's edited mark.
//
// Owned by the application through a shared pointer (the locator's link is weak). GUI
// thread only, apart from performBlockOnMainThread and clearDocumentChangedStatus.
class MainWindowController : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the window's layout and menus; the controllers are made by setup().
    MainWindowController();
    ~MainWindowController() override;

    // The window set-up, once: the tabs, the editors, the disc type, the preview and burn
    // controllers, a clear edited mark and the height of 720.
    void setup();

    bool isEditSource() const { return m_isEditSource; }
    void setIsEditSource(bool source) { m_isEditSource = source; }
    void flushEditSourceOrMenuIfChanged();
    void editModeChangedAction();

    QTabWidget *mainTabView() const { return m_mainTabView; }
    QWidget *listContainerView() const { return m_listContainerView; }
    QWidget *menuEditContainerView() const { return m_menuEditContainerView; }
    QComboBox *dvdModelPopButton() const { return m_dvdModelPopButton; }
    QPushButton *previewButton() const { return m_previewButton; }
    QPushButton *burnButton() const { return m_burnButton; }
    QAction *deleteAction() const { return m_deleteAction; }
    // The application menu (about, hide, quit), the File menu (New, Open, Save; the
    // application delegate answers them) and the help menu.
    QMenu *applicationMenu() const { return m_applicationMenu; }
    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *helpMenu() const { return m_helpMenu; }
    // The Edit menu (Delete; the list's page and move items) and the Disc menu (the editors'
    // switch items, before previewItem(), then Preview and Burn). The editors add the items
    // of their own buttons (ButtonMenuItem) when they attach.
    QMenu *editMenu() const { return m_editMenu; }
    QMenu *discMenu() const { return m_discMenu; }
    QAction *previewItem() const { return m_previewItem; }
    DVDPlayCtrl *dvdPlay() const { return m_dvdPlay; }
    BurnDVDCtrl *dvdBurner() const { return m_dvdBurner; }
    // The burn settings sheet, made at set-up.
    BurnSettingWindow *burnSettingWindow() const { return m_burnSettingWindow; }
    int64_t minQualityValue() const { return m_minQualityValue; }
    int64_t maxQualityValue() const { return m_maxQualityValue; }
    int64_t totalUsedSpace() const { return m_totalUsedSpace; }

    // The editors attach here when they are made; each is registered with
    // ControllerFunction and its view (when it has one) fills its tab.
    std::shared_ptr<ListEditViewController> listEditController() const { return m_listEdit; }
    void setListEditController(std::shared_ptr<ListEditViewController> controller, QWidget *view);
    std::shared_ptr<MenuEditViewController> menuEditController() const { return m_menuEdit; }
    // The slideshow editor, made at set-up: 16:9, attached to this window; after each Done it
    // recomputes the capacity and marks the project edited.
    std::shared_ptr<RenderEditWndCtrl> imageEditController() const { return m_imageEdit; }
    void setMenuEditController(std::shared_ptr<MenuEditViewController> controller, QWidget *view);

    // A new project's first page, when the content root has none: the list editor adds it,
    // or, without one, this window.
    void addFirstMenuPage();

    // The save progress sheet, window-modal on this window; the InMainThread forms may be
    // called from any thread and return once the main thread has done it.
    SaveProgressSheet *saveWindow() const { return m_saveWindow; }
    void showSaveWindow(const QString &text);
    void closeSaveWindow();
    void showSaveWindowInMainThread(const QString &text);
    void closeSaveWindowInMainThread();

    // The edited mark, through the project's roots.
    void setDocumentEdited(bool edited);
    // Clears the mark; from any thread, waiting until the main thread has done it.
    void clearDocumentChangedStatus();
    static void performBlockOnMainThread(const std::function<void()> &block);

    // The Delete command and its validation (the menu item's enabled state).
    void deleteSelected();
    bool validateDeleteItem() const;

    // Rebuilds the menu pages and items from the content list and gives new title items
    // their slots; after every list change.
    void initDvdResource();
    // Recomputes the size estimate and the capacity bar; after every change bearing on size.
    void changeCapacityValue();

    // Durations, quality and capacity: the quality popup (the five presets, a separator, the
    // current rate as "%ld kbps" when it is none of them, "Custom Size"), the Custom Size
    // dialog (sizes in whole MB), the disc type and the capacity bar.
    QComboBox *dvdQualityPopBtn() const { return m_dvdQualityPopBtn; }
    CustomCapacityView *capacityView() const { return m_capacityView; }
    CustomQualityWindow *customQualityWindow() const { return m_customQualityWindow; }
    int64_t qualityValue() const { return m_qualityValue; }
    QString customDVDBitrateString() const { return m_customDVDBitrateString; }
    // The first menu page's length when over 1 s, else 15 (seconds).
    double getCurrentDVDMenuDuration() const;
    // Gives every menu page its length, then changeCapacityValue.
    void b_updateDvdMenuDuration();
    // Has every page's slideshow background make its transition renderer anew.
    void b_updateDVDMenuMenuRender();
    // Rebuilds the quality popup's items and selects the project's rate.
    void setDvdQualityMenu();
    void updateDVDQualityPopBtnWhenOpenProject();
    // The popup's items: a preset by its index, the rate item by its title, Custom Size.
    void menuItemDVDQualityAction(int tag);
    void useExistQualityAction(const QString &title);
    // Opens the Custom Size dialog; nothing while there is nothing to size.
    void openCustomDvdQualityWnd();
    // The dialog's field (kept to the dialog's range), slider and OK button.
    void changedQualityUseField(double megabytes);
    void changeQualityUseSlider(int64_t megabytes);
    void customQualityOkAction();
    // Sets the project's rate to that of the dialog's size.
    void doCustomQualityOk();
    void dvdModelChangedAction();
    // A fresh disc description of the project's menu model, for one preview or one run; the
    // menu durations and the capacity are recomputed on the way. Null with no project open.
    std::shared_ptr<DVDLibrary> getDVDObj();
    // The burn control: the item-count warning, then the burn settings sheet.
    void burnDVDAction();

    // Plays a fresh disc description in the preview window.
    void previewDVD();
    // Writes a VIDEO_TS folder or folder package at destination behind the progress window;
    // returns when the run is over.
    void burnDVDToFolder(const QString &destination);
    bool isProducing() const { return m_producing; }

    // The save-changes question as a sheet on window: "Save", "Don't Save" or "Cancel"
    // runs the matching action once the sheet has ended. Returns the sheet.
    static QWidget *alertSavePanelWithAction(QWidget *window, std::function<void()> save,
        std::function<void()> dontSave, std::function<void()> cancel);
    // Asks the save-changes question as a sheet; the window stays open meanwhile.
    void closeActionAlertSavePanel();
    // Asks whether to cancel the production in progress and end the application.
    void askCancelProductionAndQuit();
    // Set by the application while it ends: the close asks nothing.
    void setTerminating(bool terminating) { m_terminating = terminating; }

signals:
    // The user asked for the application to end (the window closed, or a production was
    // cancelled to quit).
    void terminateRequested();
    // The question's "Save" on closing: save, then end.
    void saveAndCloseRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void putDiscBarLastInTabOrder();
    void tabWillChange(int index);
    void updateProductionButtons();
    void burnWithProgress(const std::function<void(BurnDVDCtrl &)> &run);
    void buildQualityControls();
    void qualityItemActivated(int index);
    void selectCurrentQuality();
    void enableCustomSize(double seconds);
    void p_updateCustomBitrateQualityString();
    float p_dvdBitrateToSize(int64_t kbits) const;
    int64_t p_dvdSizeToBitrate(float megabytes) const;
    double p_dvdTotalVideoTime() const;

    QTabWidget *m_mainTabView;
    QWidget *m_listContainerView;
    QWidget *m_menuEditContainerView;
    QComboBox *m_dvdModelPopButton;
    QPushButton *m_previewButton;
    QPushButton *m_burnButton;
    QAction *m_deleteAction = nullptr;
    QMenu *m_applicationMenu = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_discMenu = nullptr;
    QAction *m_previewItem = nullptr;
    DVDPlayCtrl *m_dvdPlay = nullptr; // a window of its own, deleted with this one
    BurnDVDCtrl *m_dvdBurner = nullptr; // child of this object
    BurnSettingWindow *m_burnSettingWindow = nullptr; // child of this object
    SaveProgressSheet *m_saveWindow; // child of this window
    std::shared_ptr<ListEditViewController> m_listEdit;
    std::shared_ptr<MenuEditViewController> m_menuEdit;
    std::shared_ptr<RenderEditWndCtrl> m_imageEdit;
    bool m_isEditSource = true;
    bool m_setUp = false;
    bool m_producing = false;
    bool m_quitAfterProduction = false;
    bool m_terminating = false;
    int64_t m_minQualityValue = 0;
    int64_t m_maxQualityValue = 0;
    int64_t m_totalUsedSpace = 0;
    QComboBox *m_dvdQualityPopBtn = nullptr;
    CustomCapacityView *m_capacityView = nullptr;
    CustomQualityWindow *m_customQualityWindow = nullptr; // child of this window
    int64_t m_qualityValue = 0;
    QString m_customDVDBitrateString;
};
