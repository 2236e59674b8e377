/*
 * Runs the sheet where the user picks an output kind, a drive or folder, a name and a TV standard.
 * burnDvdButtonAction leads to p_doExportFunction, which resets the fields, starts a drive scan
 * and opens the sheet. Drive calls run on m_queue and post results back to the main thread, where
 * request numbers weed out old answers. Start repeats the status check before startWithName builds
 * a Production, which produceAndClose hands to the produce hook once the sheet has ended.
 */
#include "View/BurnSetting/BurnSettingWindow.h"

#include "AppExtention/Convert/DVDCapacity.h"
#include "AppExtention/Convert/DVDFuncLib.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/DataResource.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "AppExtention/VelmoraLog.h"
#include "AppTheme/AccessiblePurpose.h"
#include "AppTheme/DarkThemeStyle.h"
#include "View/BurnSetting/BurnSettingBurner.h"
#include "production/BurnDVD/BurnDVDCtrl.h"
#include "production/BurnDVD/BurnDVDDriveWatcher.h"
#include "production/DVDDiscDescription.h"

#include <files/FileManagerExtention.h>
#include <threads/SerialQueue.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The volume id of a disc, as the sheet's own rule says it.
constexpr qsizetype maxNameBytes = 31;
// Room for the folder and the image side by side while a run works.
constexpr double spaceFactor = 2.5;
// Turns the disc's free sectors into bytes for comparison with the estimate.
constexpr int64_t sectorBytes = 2048;

// The index is the button id in buildLayout and is cast to OutputType in startWithName, so the
// order here must match the values of that enum.
const char *const kindTitles[]
    = { "DVD Disc", "DVD Folder (VIDEO_TS)", "DVD Media Package", "ISO Image File" };

ProjectRoots::Snapshot project()
{
    return ControllerFunction::appDelegate().snapshot();
}

bool projectHasMedia()
{
    const auto roots = project();
    return roots.dateResource && BurnSettingWindow::hasMediaInList(*roots.dateResource);
}

QRadioButton *namedRadio(const QString &title)
{
    auto *radio = new QRadioButton(title);
    radio->setAccessibleName(title);
    return radio;
}

QPushButton *namedButton(const QString &title)
{
    auto *button = new QPushButton(title);
    button->setAccessibleName(title);
    return button;
}

QLabel *namedLabel(const QString &title, QWidget *buddy)
{
    auto *label = new QLabel(title);
    label->setAccessibleName(title);
    label->setBuddy(buddy);
    return label;
}

} // namespace

BurnSettingWindow::BurnSettingWindow(
    QWidget *mainWindow, std::shared_ptr<BurnSettingBurner> burner, Hooks hooks)
    : QDialog(mainWindow)
    , m_burner(std::move(burner))
    , m_hooks(std::move(hooks))
    , m_burnType(new QButtonGroup(this))
    , m_dvdOptionBox(new QStackedWidget)
    , m_dvdOptionView(new QWidget)
    , m_chooseFolderView(new QWidget)
    , m_devicePopButton(new QComboBox)
    , m_statusLabel(new QLabel)
    , m_selectedDirLabel(new QLineEdit)
    , m_dvdNameField(new QLineEdit)
    , m_tvStandardType(new QButtonGroup(this))
    , m_startButton(namedButton(QStringLiteral("Start")))
    , m_cancelButton(namedButton(QStringLiteral("Cancel")))
    , m_queue(std::make_unique<Platform::SerialQueue>(QStringLiteral("burn-setting")))
{
    // Hooks left empty get defaults that read the current project or the system. discDescription
    // and produce get none: without the first, startWithName stops at the media message, and
    // without the second nothing is produced.
    if (!m_hooks.totalUsedSpace) {
        m_hooks.totalUsedSpace = [] {
            const auto roots = project();
            return roots.dateResource && roots.dvd
                ? DVDCapacity::totalUsedSpace(*roots.dateResource, *roots.dvd)
                : int64_t(0);
        };
    }
    if (!m_hooks.freeSpace) {
        m_hooks.freeSpace = [](const QString &folder) {
            const QStorageInfo storage(folder);
            // A volume that is not ready counts as having no free space, which makes startWithName
            // ask before it goes on.
            return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : 0;
        };
    }
    if (!m_hooks.watcher)
        m_hooks.watcher = &BurnDVDDriveWatcher::make;
    if (!m_hooks.clipsWithNothingToPlay) {
        m_hooks.clipsWithNothingToPlay = [] {
            const auto roots = project();
            return roots.dateResource
                ? DVDDiscDescription::clipsWithNothingToPlay(*roots.dateResource)
                : QStringList();
        };
    }
    setWindowTitle(QStringLiteral("Burn Settings"));
    setAccessibleName(windowTitle());
    setWindowModality(Qt::WindowModal);
    buildLayout();
    // The watcher lives while the sheet shows: nothing else reads the drives' state.
    connect(this, &QDialog::finished, this, [this] {
        // Closing also drops a waiting start, so a disc reading that ends after Cancel cannot
        // begin a run.
        m_watcher.reset();
        m_startWhenChecked = {};
    });
}

BurnSettingWindow::~BurnSettingWindow()
{
    // The watcher goes first because it holds this object as its delegate. The queue follows while
    // the object is still whole, since its tasks post their results to it.
    m_watcher.reset();
    m_queue.reset();
}

void BurnSettingWindow::buildLayout()
{
    auto *kinds = new QGroupBox(QStringLiteral("Burn to"));
    kinds->setAccessibleName(kinds->title());
    auto *kindLayout = new QVBoxLayout(kinds);
    for (int tag = 0; tag < 4; ++tag) {
        QRadioButton *radio = namedRadio(QString::fromLatin1(kindTitles[tag]));
        m_burnType->addButton(radio, tag);
        kindLayout->addWidget(radio);
    }

    AccessiblePurpose::nameComboBox(m_devicePopButton, QStringLiteral("Drive"));
    auto *driveLayout = new QFormLayout(m_dvdOptionView);
    driveLayout->addRow(namedLabel(QStringLiteral("Drive:"), m_devicePopButton), m_devicePopButton);

    // Typed or chosen, the folder is checked alike when the field is left.
    m_selectedDirLabel->setAccessibleName(QStringLiteral("Output Directory"));
    m_selectedDirLabel->setAccessibleDescription(
        QStringLiteral("Type the output folder's path, or use Choose..."));
    QPushButton *choose = namedButton(QStringLiteral("Choose..."));
    auto *folderLayout = new QHBoxLayout(m_chooseFolderView);
    folderLayout->addWidget(namedLabel(QStringLiteral("Output:"), m_selectedDirLabel));
    folderLayout->addWidget(m_selectedDirLabel, 1);
    folderLayout->addWidget(choose);
    m_dvdOptionBox->addWidget(m_dvdOptionView);
    m_dvdOptionBox->addWidget(m_chooseFolderView);
    m_dvdOptionBox->setAccessibleName(QStringLiteral("Burn options"));

    auto *standards = new QHBoxLayout;
    QRadioButton *ntsc = namedRadio(QStringLiteral("NTSC"));
    QRadioButton *pal = namedRadio(QStringLiteral("PAL"));
    // The ids are the project's DVD format values, 0 for NTSC and 1 for PAL;
    // tvStandardChangedAction stores the checked id directly.
    m_tvStandardType->addButton(ntsc, 0);
    m_tvStandardType->addButton(pal, 1);
    standards->addWidget(ntsc);
    standards->addWidget(pal);
    standards->addStretch();

    m_dvdNameField->setAccessibleName(QStringLiteral("DVD Name"));
    AccessiblePurpose::nameValueLabel(m_statusLabel, QStringLiteral("Status"));
    // Wide enough for the longest status on one line.
    m_statusLabel->setMinimumWidth(m_statusLabel->fontMetrics().horizontalAdvance(
                                       tr("Disc not blank,please insert a blank disc."))
        + 8);
    auto *settings = new QFormLayout;
    auto *standardLabel = new QLabel(QStringLiteral("TV Standard:"));
    standardLabel->setAccessibleName(standardLabel->text());
    settings->addRow(standardLabel, standards);
    settings->addRow(namedLabel(QStringLiteral("Disc Name:"), m_dvdNameField), m_dvdNameField);
    settings->addRow(namedLabel(QStringLiteral("Status:"), m_statusLabel), m_statusLabel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_startButton);
    m_startButton->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(kinds);
    layout->addWidget(m_dvdOptionBox);
    layout->addLayout(settings);
    layout->addLayout(buttons);

    // idClicked and the combo box's activated signal come from user action only. Setting a button
    // or an index in code does not reach these slots, which is why awakeDVDBurnSettingWindow calls
    // burnTypeChangedAction itself.
    connect(m_burnType, &QButtonGroup::idClicked, this, [this] { burnTypeChangedAction(); });
    connect(
        m_tvStandardType, &QButtonGroup::idClicked, this, [this] { tvStandardChangedAction(); });
    connect(m_devicePopButton, &QComboBox::activated, this, [this] { deviceChangedAction(); });
    connect(choose, &QPushButton::clicked, this, [this] { chooseFolderAction(); });
    connect(m_selectedDirLabel, &QLineEdit::editingFinished, this,
        &BurnSettingWindow::takeTypedDirectory);
    connect(m_cancelButton, &QPushButton::clicked, this, &BurnSettingWindow::cancelBurnAction);
    connect(m_startButton, &QPushButton::clicked, this, &BurnSettingWindow::startBurnAction);
    updateStartButton();
}

// ----- the burn control

int64_t BurnSettingWindow::menuItemCount(const DVDResource &dvd)
{
    // The fullest page decides, and the play button takes one place. Pages of 5 and 17 titles with
    // a play button give 18, which still fits a 4:3 menu.
    int64_t most = 0;
    for (const auto &page : dvd.pageArray())
        most = std::max<int64_t>(most, int64_t(page->itemArray().size()));
    return most + (dvd.showPlayButton() ? 1 : 0);
}

int64_t BurnSettingWindow::menuItemLimit(int64_t aspectType)
{
    return aspectType == 0 ? 18 : 12;
}

QString BurnSettingWindow::menuItemWarning(int64_t aspectType)
{
    return aspectType == 0
        ? tr("One 4:3 DVD menu page support max 18 video titles , please delete some video "
             "titles or create multiple menu pages.")
        : tr("One 16:9 DVD menu page support max 12 video titles , please delete some video "
             "titles or create multiple menu pages.");
}

void BurnSettingWindow::burnDvdButtonAction()
{
    const auto dvd = project().dvd;
    // The limit only leads to a question: the user may go on with too many titles. Without a DVD
    // in the project there is nothing to count and the sheet opens at once.
    if (!dvd || menuItemCount(*dvd) <= menuItemLimit(dvd->aspectType())) {
        p_doExportFunction();
        return;
    }
    // The sheet is not open yet, so the question is placed over the main window when there is one.
    ask(parentWidget() ? parentWidget() : this, menuItemWarning(dvd->aspectType()), {},
        tr("Continue Burn"), tr("Cancel"), [this] { p_doExportFunction(); });
}

void BurnSettingWindow::p_doExportFunction()
{
    // The default format must be stored before awakeDVDBurnSettingWindow, which reads it back to
    // check the NTSC or PAL button.
    if (const auto dvd = project().dvd)
        dvd->setDvdFormat(DVDFuncLib::isDefaultUseDVDNTSC() ? 0 : 1);
    awakeDVDBurnSettingWindow();
    // The hook may give no watcher; the sheet then works without notices of drive changes.
    m_watcher = m_hooks.watcher ? m_hooks.watcher() : nullptr;
    if (m_watcher)
        m_watcher->setDelegate(this);
    open();
}

void BurnSettingWindow::awakeDVDBurnSettingWindow()
{
    setSelectedDirectory(FileManagerExtention::defaultOutputPath());
    m_dvdNameField->setText(QStringLiteral("DVD Name"));
    setStatusString(readyStatus());
    // The scan has to start before the kind is set: with m_scanning true, readDiscStatus leaves
    // the status to the end of the scan instead of queueing a reading of its own.
    changeDVDBurnDevice();
    setBurnType(BurnDVDOutputName::OutputDisc);
    burnTypeChangedAction();
    const auto dvd = project().dvd;
    setTvStandard(dvd ? int(dvd->dvdFormat()) : 0);
}

// ----- drives

void BurnSettingWindow::changeDVDBurnDevice()
{
    m_devicePopButton->clear();
    m_devices.clear();
    m_scanning = true;
    setCanBurn(false);
    updateStartButton();
    // Each scan takes a new number, so the answer of an earlier one can be told apart and ignored.
    const int request = ++m_scanRequest;
    // The task holds its own reference to the burner and touches no widget; the lists are filled
    // in the queued call on the main thread.
    m_queue->async([this, burner = m_burner, request] {
        const QList<DVDBurnDrive::Device> devices = burner->devices();
        // Nothing listed: a drive chosen before is gone or unusable; forget it.
        if (devices.isEmpty())
            burner->setDevice(QString());
        QMetaObject::invokeMethod(
            this,
            [this, devices, request] {
                // An outdated answer leaves m_scanning set, because the newer scan is still to
                // report and will clear it.
                if (request != m_scanRequest)
                    return;
                m_scanning = false;
                m_devices.clear();
                for (const auto &device : devices) {
                    // A drive without a display name is left out of both lists, so an index in the
                    // popup is also the index in m_devices.
                    if (device.displayName.isEmpty())
                        continue;
                    m_devices << device;
                    m_devicePopButton->addItem(device.displayName);
                }
                // With no drives this does nothing, and the reading that follows reports "NO
                // Device." With drives, the first one is chosen.
                selectDVDDeviceWithIndex(0);
                updateDVDBurnStatus();
            },
            Qt::QueuedConnection);
    });
}

void BurnSettingWindow::selectDVDDeviceWithIndex(int index)
{
    // An empty popup has the index -1, which ends here.
    if (index < 0 || index >= m_devicePopButton->count() || index >= m_devices.size())
        return;
    m_devicePopButton->setCurrentIndex(index);
    // Queued, so it runs after earlier drive calls and before any status reading asked for later.
    // Callers rely on this when they call updateDVDBurnStatus next. A drive that is already chosen
    // is not chosen again.
    m_queue->async([burner = m_burner, address = m_devices.at(index).address] {
        if (burner->device() != address)
            burner->setDevice(address);
    });
}

void BurnSettingWindow::deviceChangedAction()
{
    selectDVDDeviceWithIndex(m_devicePopButton->currentIndex());
    updateDVDBurnStatus();
}

void BurnSettingWindow::deviceStatusDidChanged()
{
    updateDVDBurnStatus();
}

void BurnSettingWindow::devicesDidChanged()
{
    // The popup keeps the drives of the opening; only the status follows.
    updateDVDBurnStatus();
}

// ----- kinds and status

int BurnSettingWindow::burnType() const
{
    // checkedId is -1 while no button is checked; that counts as the first kind.
    return std::max(0, m_burnType->checkedId());
}

void BurnSettingWindow::setBurnType(int type)
{
    // A type without a button leaves the choice as it was.
    if (QAbstractButton *button = m_burnType->button(type))
        button->setChecked(true);
}

int BurnSettingWindow::tvStandard() const
{
    return std::max(0, m_tvStandardType->checkedId());
}

void BurnSettingWindow::setTvStandard(int format)
{
    if (QAbstractButton *button = m_tvStandardType->button(format == 0 ? 0 : 1))
        button->setChecked(true);
}

void BurnSettingWindow::burnTypeChangedAction()
{
    m_startWhenChecked = {}; // a start waiting on its check was for the other kind
    refreshStatus();
}

// Unlike burnTypeChangedAction, this keeps a waiting start, so startBurnAction can use it for its
// check. A disc normally gets its answer later from the queue, the other kinds before this
// returns.
void BurnSettingWindow::refreshStatus()
{
    if (burnType() == BurnDVDOutputName::OutputDisc) {
        m_dvdOptionBox->setCurrentWidget(m_dvdOptionView);
        readDiscStatus();
        return;
    }
    m_dvdOptionBox->setCurrentWidget(m_chooseFolderView);
    ++m_statusRequest; // a disc reading still under way no longer counts
    // Turned off first, so only the branch that finds both media and a usable folder turns it on.
    setCanBurn(false);
    if (!projectHasMedia())
        setStatusString(tr("Please import some media."));
    else if (!isUsableOutputFolder(selectedDirectory()))
        setStatusString(tr("Please choose an output Directory."));
    else {
        setCanBurn(true);
        setStatusString(readyStatus());
    }
    statusKnown();
}

void BurnSettingWindow::updateDVDBurnStatus()
{
    // Drive notices have no bearing on the folder, package and image kinds.
    if (burnType() == BurnDVDOutputName::OutputDisc)
        readDiscStatus();
}

void BurnSettingWindow::statusKnown()
{
    // A start waiting on the check goes on only while the sheet shows and the answer is yes.
    const auto start = std::exchange(m_startWhenChecked, {});
    // The waiting start was already taken out of the member, so it runs at most once, and a
    // negative answer discards it for good.
    if (start && m_canBurn && isVisible())
        start();
}

// The tests go from the most basic need onwards, and the first that fails gives the text.
// readDiscStatus compares the result with readyStatus to decide whether burning is allowed, so
// that text must stay distinct from the others.
QString BurnSettingWindow::discStatus(
    bool hasMedia, const QString &device, const DVDBurnDrive::Media &media, int64_t need)
{
    if (!hasMedia)
        return tr("Please import some media.");
    if (device.isEmpty())
        return tr("NO Device.");
    if (!media.present)
        return tr("No disc,please insert a blank disc.");
    if (!media.blank)
        return tr("Disc not blank,please insert a blank disc.");
    // 1000 free sectors are 2048000 bytes: a need of exactly that passes, and one byte more does
    // not.
    if (media.freeSectors * sectorBytes < need)
        return tr("Disc space is not enough.");
    return readyStatus();
}

void BurnSettingWindow::readDiscStatus()
{
    setCanBurn(false);
    // Raised before the early returns too, so an earlier reading still under way can no longer
    // overwrite the status set from here on.
    const int request = ++m_statusRequest;
    if (!projectHasMedia()) {
        setStatusString(discStatus(false, {}, {}, 0));
        statusKnown();
        return;
    }
    if (m_scanning)
        return; // the scan's end reads the status; Start stays disabled until then
    // Worked out on the main thread because the default hook reads the project; the task only
    // carries the number along.
    const int64_t need = estimate();
    ++m_statusPending;
    updateStartButton();
    m_queue->async([this, burner = m_burner, request, need] {
        const QString device = burner->device();
        // Without a chosen drive the burner is not asked, and the empty value stands for no disc.
        const DVDBurnDrive::Media media
            = device.isEmpty() ? DVDBurnDrive::Media() : burner->media();
        QMetaObject::invokeMethod(
            this,
            [this, request, need, device, media] {
                // Counted down before the test for outdated answers. Otherwise a reading overtaken
                // by a newer one would leave the count above zero.
                --m_statusPending;
                updateStartButton();
                // An outdated answer returns without statusKnown, so a waiting start stays in
                // place for the newer reading to settle.
                if (request != m_statusRequest || burnType() != BurnDVDOutputName::OutputDisc)
                    return;
                const QString status = discStatus(true, device, media, need);
                setStatusString(status);
                setCanBurn(status == readyStatus());
                if (media.present) {
                    qCInfo(lcVelmora).noquote() << "blank:" << media.blank;
                    qCInfo(lcVelmora).noquote() << "IsOverwritable:" << media.overwritable;
                    qCInfo(lcVelmora).noquote() << "free:" << media.freeSectors;
                    qCInfo(lcVelmora).noquote() << "used:" << media.usedSectors;
                    qCInfo(lcVelmora).noquote() << "writable:" << media.overWritableSectors;
                }
                // Comes last because it reads m_canBurn, which must already hold this answer.
                statusKnown();
            },
            Qt::QueuedConnection);
    });
}

QString BurnSettingWindow::readyStatus()
{
    return tr("Ready to burn");
}

void BurnSettingWindow::setStatusString(const QString &status)
{
    m_statusLabel->setText(status);
    QPalette palette = m_statusLabel->palette();
    // The colour depends on an exact match with readyStatus, so success must be reported with that
    // text and no variant of it.
    palette.setColor(
        QPalette::WindowText, DarkThemeStyle::statusTextColor(status == readyStatus()));
    m_statusLabel->setPalette(palette);
    emit statusChanged(status);
}

QString BurnSettingWindow::statusString() const
{
    return m_statusLabel->text();
}

void BurnSettingWindow::setCanBurn(bool can)
{
    // The signal goes out on real changes only, however often a check sets the same value.
    if (m_canBurn == can)
        return;
    m_canBurn = can;
    updateStartButton();
    emit canBurnChanged(can);
}

void BurnSettingWindow::updateStartButton()
{
    // startBurnAction tests the same two conditions again, so the button's state is not the only
    // guard.
    m_startButton->setEnabled(m_canBurn && !isReadingDrives());
}

bool BurnSettingWindow::hasMediaInList(const DataResource &data)
{
    // Titles without media do not count; one title with media on any page is enough.
    for (const auto &page : data.dvdPageArray())
        for (const auto &title : page->titleDataArray())
            if (!title->mediaDataArray().empty())
                return true;
    return false;
}

// ----- folder and TV standard

QString BurnSettingWindow::folderFromField(const QString &text)
{
    QString path = text;
    // "~/DVD/" becomes the DVD folder in the home directory, without the last slash. A text such
    // as "~name" is not expanded, and isUsableOutputFolder then refuses it as not absolute.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path.replace(0, 1, QDir::homePath());
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

bool BurnSettingWindow::isUsableOutputFolder(const QString &path)
{
    const QFileInfo folder(path);
    // An empty or relative path fails the first test, so the result does not depend on the working
    // directory.
    return folder.isAbsolute() && folder.isDir() && folder.isWritable();
}

QString BurnSettingWindow::selectedDirectory() const
{
    return folderFromField(m_selectedDirLabel->text());
}

void BurnSettingWindow::takeTypedDirectory()
{
    // The typed text stays as it is when it is no usable folder: the status says why.
    const QString folder = selectedDirectory();
    // The field is rewritten only when tidying changed the text, such as an expanded "~". Setting
    // text from code does not emit editingFinished, so this slot is not called again by it.
    if (isUsableOutputFolder(folder) && folder != m_selectedDirLabel->text())
        setSelectedDirectory(folder);
    if (burnType() != BurnDVDOutputName::OutputDisc)
        refreshStatus();
}

void BurnSettingWindow::setSelectedDirectory(const QString &path)
{
    m_selectedDirLabel->setText(path);
}

QFileDialog *BurnSettingWindow::chooseFolderAction()
{
    auto *panel = new QFileDialog(this, tr("Choose Directory"));
    // The panel deletes itself when closed, so a caller must not keep the returned pointer beyond
    // that.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAccessibleName(panel->windowTitle());
    panel->setOption(QFileDialog::DontUseNativeDialog);
    AccessiblePurpose::nameFilePanelCells(panel);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setFileMode(QFileDialog::Directory);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setLabelText(QFileDialog::Accept, tr("Choose"));
    panel->setDirectory(selectedDirectory());
    panel->setWindowModality(Qt::ApplicationModal);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString &folder) {
        const QFileInfo chosen(folder);
        // The canonical path has its symbolic links resolved, but it is empty for a folder that
        // does not exist. The given path is then kept, and the status check that follows judges
        // it.
        setSelectedDirectory(
            chosen.canonicalFilePath().isEmpty() ? folder : chosen.canonicalFilePath());
        burnTypeChangedAction();
    });
    panel->open();
    return panel;
}

void BurnSettingWindow::tvStandardChangedAction()
{
    // Stored in the project as soon as the button is clicked, not at Start, and Cancel does not
    // put the old value back.
    if (const auto dvd = project().dvd)
        dvd->setDvdFormat(tvStandard());
}

// ----- start

QString BurnSettingWindow::spaceDisplayStringWithSize(int64_t bytes)
{
    // Decimal megabytes with the rest cut off: 999999 bytes show as "0.0 MB", 1000000000 as
    // "1000.0 MB" and 4700000000 as "4.7 GB".
    const int64_t megabytes = bytes / 1000000;
    if (megabytes > 1000)
        return QString::asprintf("%.1f %s", double(megabytes) / 1000, "GB");
    return QString::asprintf("%.1f %s", double(megabytes), "MB");
}

QString BurnSettingWindow::discNameFromField(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("My Disc") : text;
}

bool BurnSettingWindow::isDiscNameTooLong(const QString &name)
{
    // Counts UTF-8 bytes, not characters: 31 ASCII letters fit, while 16 letters of two bytes each
    // make 32 and are too long.
    return name.toUtf8().size() > maxNameBytes;
}

int64_t BurnSettingWindow::estimate() const
{
    return m_hooks.totalUsedSpace ? m_hooks.totalUsedSpace() : 0;
}

// Only builds the box; the caller adds the buttons and opens it. The title becomes the main text
// and the message the smaller text below, and the box deletes itself when closed.
QMessageBox *BurnSettingWindow::alert(QWidget *over, const QString &title, const QString &message)
{
    auto *box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Velmora"), title, QMessageBox::NoButton, over);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(message);
    box->setAccessibleName(title);
    box->setWindowModality(Qt::WindowModal);
    return box;
}

// Returns as soon as the box is open; the follow-up runs later, and only for the go button. Escape
// counts as the stop button.
void BurnSettingWindow::ask(QWidget *over, const QString &title, const QString &message,
    const QString &go, const QString &stop, std::function<void()> then)
{
    QMessageBox *box = alert(over, title, message);
    QPushButton *goButton = box->addButton(go, QMessageBox::AcceptRole);
    QPushButton *stopButton = box->addButton(stop, QMessageBox::RejectRole);
    goButton->setAccessibleName(go);
    stopButton->setAccessibleName(stop);
    box->setDefaultButton(goButton);
    box->setEscapeButton(stopButton);
    // Queued: the box has ended before what follows opens a window of its own.
    connect(box, &QMessageBox::finished, this, [this, box, goButton, then = std::move(then)] {
        if (box->clickedButton() == goButton)
            QTimer::singleShot(0, this, then);
    });
    box->open();
}

void BurnSettingWindow::cancelBurnAction()
{
    reject();
}

void BurnSettingWindow::startBurnAction()
{
    // Also covers a call that does not come from the button, which would be disabled in this
    // state.
    if (!m_canBurn || isReadingDrives())
        return;
    // Taken now and carried in the waiting start, so typing in the field during the check does not
    // change the name used.
    const QString name = discNameFromField(m_dvdNameField->text());
    if (isDiscNameTooLong(name)) {
        QMessageBox *box = alert(this, tr("DVD Name is too long, the max length is 31 chars ."),
            tr("'%1' is too long").arg(name));
        box->addButton(tr("OK"), QMessageBox::AcceptRole)->setAccessibleName(tr("OK"));
        box->open();
        return;
    }
    // The drive, the disc or the folder may have changed since the status was shown; a
    // newer reading (a drive notice meanwhile) answers for it as well.
    m_startWhenChecked = [this, name] { startWithName(name); };
    // The waiting start must be set before this call: for the folder, package and image kinds it
    // can run inside it, while a disc answers later through the queue.
    refreshStatus();
}

// Reached through statusKnown after a good check. It tests what that check did not cover, such as
// clips that cannot play and room for the working files, before it hands the run over.
void BurnSettingWindow::startWithName(const QString &name)
{
    const int type = burnType();
    Production production;
    production.type = OutputType(type);
    production.name = name;
    // Without a hook, or when the hook gives nothing, the disc is null and the start ends below
    // with burning turned off.
    production.disc = m_hooks.discDescription ? m_hooks.discDescription() : nullptr;
    if (!production.disc) {
        setCanBurn(false);
        setStatusString(tr("Please import some media."));
        return;
    }
    // The disc would leave them out while the list and the menus still show them.
    if (const QStringList clips = m_hooks.clipsWithNothingToPlay(); !clips.isEmpty()) {
        QMessageBox *box = alert(this, tr("Some clips have nothing to play."),
            tr("%1\nTheir files are missing or can no longer be read, or their slideshows have "
               "no photos. Remove them from the list, import their files again or add photos.")
                .arg(clips.join(QLatin1Char('\n'))));
        box->addButton(tr("OK"), QMessageBox::AcceptRole)->setAccessibleName(tr("OK"));
        box->open();
        return;
    }
    // A disc run writes its image in the default output folder; the others in the chosen one.
    const QString folder = type == BurnDVDOutputName::OutputDisc
        ? QFileInfo(BurnDVDCtrl::currentBurnVideoIso()).path()
        : selectedDirectory();
    // Created before the free space is asked for, because the default hook looks up the volume by
    // this very folder.
    FileManagerExtention::createDirectoryAtPathIfCan(folder);
    if (type == BurnDVDOutputName::OutputDisc)
        production.burner = m_burner->discBurner();
    else
        production.path = BurnDVDOutputName::outputPathFor(production.type, folder, name);

    // An estimate of 4000000000 bytes needs 10000000000. With 8000000000 free, the question reads
    // "8.0 GB" available and "10.0 GB" needed.
    const auto need = int64_t(double(estimate()) * spaceFactor);
    const int64_t free = m_hooks.freeSpace ? m_hooks.freeSpace(folder) : 0;
    // Free space exactly equal to the need still leads to the question.
    if (free > need) {
        produceAndClose(std::move(production));
        return;
    }
    // The user may go on in spite of the shortage. The production is copied into the follow-up
    // because the answer comes after this method has returned.
    ask(this, tr("Free disk space is not enough."),
        tr("%1 space is available on the disk.\nTo continue, need %2 free hard space .")
            .arg(spaceDisplayStringWithSize(free), spaceDisplayStringWithSize(need)),
        tr("Continue Burn"), tr("Stop Burn"), [this, production] { produceAndClose(production); });
}

void BurnSettingWindow::produceAndClose(Production production)
{
    // Closing emits finished, which releases the watcher, so the sheet no longer follows the
    // drives when the run begins.
    accept();
    // The run shows its own modal window; it starts once the sheet has ended.
    QTimer::singleShot(0, this, [this, production = std::move(production)] {
        if (m_hooks.produce)
            m_hooks.produce(production);
    });
}

void BurnSettingWindow::run(const Production &production, BurnDVDCtrl &ctrl)
{
    // Each kind gets only what startWithName filled in: a disc has a burner and no path, the
    // others a path and no burner. A folder and a package share one call, since outputPathFor has
    // already given each its path.
    switch (production.type) {
    case BurnDVDOutputName::OutputDisc:
        ctrl.burn(production.disc, production.burner, production.name);
        break;
    case BurnDVDOutputName::OutputFolder:
    case BurnDVDOutputName::OutputPackage:
        ctrl.burn(production.disc, production.path);
        break;
    case BurnDVDOutputName::OutputImage:
        ctrl.burn(production.disc, production.path, production.name);
        break;
    }
}
