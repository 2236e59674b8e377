#pragma once

#include "production/BurnDVD/BurnDVDOutputName.h"

#include <burn/DVDBurnDrive.h>
#include <burn/DVDBurnNotification.h>

#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class BurnDVDBurner;
class BurnDVDCtrl;
class BurnDVDDriveWatcher;
class BurnSettingBurner;
class DataResource;
class DVDLibrary;
class DVDResource;
class QButtonGroup;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QStackedWidget;

namespace Platform {
class SerialQueue;
}

// The burn settings sheet of the main window: what to produce (a disc in a drive, a VIDEO_TS
// folder, a folder package or an ISO image), the drive or the output folder, the TV standard
// and the disc name, and a status line that says whether production can start. Start checks
// the name and the free space of the output volume, builds the disc description and hands
// it to production. Before the sheet opens, the burn control warns about a menu page that
// holds more items than a disc menu takes.
//
// The drive scan and every disc reading run on a worker of the sheet's own, never on the
// main thread; Start stays disabled while one is under way. The sheet reads the open project
// through ControllerFunction::appDelegate at every use.
//
// Threads: GUI thread only. Made once by the main window, which it is a sheet of.
class BurnSettingWindow : public QDialog, private DVDBurnNotificationDelegate
{
    Q_OBJECT
public:
    using OutputType = BurnDVDOutputName::OutputType;

    // One production as Start hands it over.
    struct Production
    {
        OutputType type = BurnDVDOutputName::OutputDisc;
        std::shared_ptr<DVDLibrary> disc;
        QString path; // the folder, package or image; empty for a disc
        QString name; // the disc name after the checks
        std::shared_ptr<BurnDVDBurner> burner; // the recorder of a disc run, else null
    };

    // What the sheet needs of its window and of the system; tests replace them.
    struct Hooks
    {
        // A fresh disc description of the open project; null when there is nothing to make.
        std::function<std::shared_ptr<DVDLibrary>()> discDescription;
        // Runs the production behind its progress window and returns when it is over.
        std::function<void(const Production &)> produce;
        // The size estimate in bytes; by default DVDCapacity::totalUsedSpace of the project.
        std::function<int64_t()> totalUsedSpace;
        // Free bytes of the file system holding the folder, 0 when unreadable; by default
        // QStorageInfo's bytes available.
        std::function<int64_t(const QString &folder)> freeSpace;
        // The drive watcher of an open sheet; by default BurnDVDDriveWatcher::make.
        std::function<std::unique_ptr<BurnDVDDriveWatcher>()> watcher;
        // The clips of the list that give the disc nothing to play, named; by default
        // DVDDiscDescription::clipsWithNothingToPlay of the project.
        std::function<QStringList()> clipsWithNothingToPlay;
    };

    // mainWindow is the window the sheet and the item-count warning show on (the parent).
    BurnSettingWindow(QWidget *mainWindow, std::shared_ptr<BurnSettingBurner> burner, Hooks hooks);
    ~BurnSettingWindow() override;

    // The burn control: the item-count warning when a page holds too many items ("Continue
    // Burn" goes on), then p_doExportFunction.
    void burnDvdButtonAction();
    // The TV standard from the locale (written into the project), the opening state, and
    // the sheet shown window-modal on the main window.
    void p_doExportFunction();
    // The opening state: default output folder, "DVD Name", the drive list rebuilt, the disc
    // kind, the project's TV standard.
    void awakeDVDBurnSettingWindow();

    void burnTypeChangedAction();
    // The "Choose Directory" panel, on its own (application-modal); returns it.
    QFileDialog *chooseFolderAction();
    void deviceChangedAction();
    void tvStandardChangedAction();
    void cancelBurnAction();
    // Checks and starts production; does nothing unless canBurn. The status is checked
    // again first; a check that fails leaves the sheet open.
    void startBurnAction();

    // The disc status (disc kind only), read from the drive on the worker.
    void updateDVDBurnStatus();
    void setStatusString(const QString &status);

    bool canBurn() const { return m_canBurn; }
    // A drive scan or disc reading is under way.
    bool isReadingDrives() const { return m_scanning || m_statusPending > 0; }
    int burnType() const;
    void setBurnType(int type);

    // The drives the popup lists, in its order.
    QList<DVDBurnDrive::Device> listedDevices() const { return m_devices; }
    QString statusString() const;
    // The folder of the Output field, as typed or chosen (folderFromField).
    QString selectedDirectory() const;
    void setSelectedDirectory(const QString &path);
    QLineEdit *dvdNameField() const { return m_dvdNameField; }
    QComboBox *devicePopButton() const { return m_devicePopButton; }
    QPushButton *startButton() const { return m_startButton; }
    QLabel *statusLabel() const { return m_statusLabel; }
    int tvStandard() const;
    void setTvStandard(int format);

    // The folder a path typed into the Output field names: "~" is the home folder, the
    // path cleaned; empty for an empty text.
    static QString folderFromField(const QString &text);
    // An absolute path of a folder this user may write in.
    static bool isUsableOutputFolder(const QString &path);
    // Some title of some list page holds a clip.
    static bool hasMediaInList(const DataResource &data);
    // Whole megabytes m = bytes / 1,000,000: over 1000, "%.1f GB" of m / 1000, else "%.1f MB".
    static QString spaceDisplayStringWithSize(int64_t bytes);
    // The largest item count of a menu page, plus one when the play button shows.
    static int64_t menuItemCount(const DVDResource &dvd);
    // 18 for 4:3 (aspect 0), else 12.
    static int64_t menuItemLimit(int64_t aspectType);
    static QString menuItemWarning(int64_t aspectType);
    // An empty name becomes "My Disc".
    static QString discNameFromField(const QString &text);
    // More than 31 bytes of UTF-8.
    static bool isDiscNameTooLong(const QString &name);
    // The status text of the disc kind and whether a burn can start.
    static QString discStatus(
        bool hasMedia, const QString &device, const DVDBurnDrive::Media &media, int64_t need);
    static QString readyStatus(); // "Ready to burn"
    // Calls the controller's entry for the production's kind.
    static void run(const Production &production, BurnDVDCtrl &ctrl);

signals:
    void canBurnChanged(bool canBurn);
    void statusChanged(const QString &status);

private:
    void deviceStatusDidChanged() override;
    void devicesDidChanged() override;

    void buildLayout();
    void changeDVDBurnDevice();
    // The Output field was left (Tab, Return, a click elsewhere): its folder is checked.
    void takeTypedDirectory();
    void selectDVDDeviceWithIndex(int index);
    void refreshStatus();
    void readDiscStatus();
    // The status of the latest reading is shown: a start waiting on it goes on.
    void statusKnown();
    void setCanBurn(bool can);
    void updateStartButton();
    void startWithName(const QString &name);
    void produceAndClose(Production production);
    // A window-modal message box over over, not yet shown.
    QMessageBox *alert(QWidget *over, const QString &title, const QString &message);
    // Asks a window-modal question over over; then runs after the box has ended with go.
    void ask(QWidget *over, const QString &title, const QString &message, const QString &go,
        const QString &stop, std::function<void()> then);
    int64_t estimate() const;

    std::shared_ptr<BurnSettingBurner> m_burner;
    Hooks m_hooks;
    std::unique_ptr<BurnDVDDriveWatcher> m_watcher; // while the sheet is open
    QButtonGroup *m_burnType;
    QStackedWidget *m_dvdOptionBox;
    QWidget *m_dvdOptionView;
    QWidget *m_chooseFolderView;
    QComboBox *m_devicePopButton;
    QLabel *m_statusLabel;
    QLineEdit *m_selectedDirLabel;
    QLineEdit *m_dvdNameField;
    QButtonGroup *m_tvStandardType;
    QPushButton *m_startButton;
    QPushButton *m_cancelButton;
    QList<DVDBurnDrive::Device> m_devices;
    std::function<void()> m_startWhenChecked;
    bool m_canBurn = false;
    bool m_scanning = false;
    int m_statusPending = 0;
    int m_scanRequest = 0;
    int m_statusRequest = 0;
    // Last member: destroyed first, so that no task of it outlives what it uses.
    std::unique_ptr<Platform::SerialQueue> m_queue;
};
