/*
 * Runs the main window: two tabs for the content list and the menu page above a bar with disc
 * type, quality, capacity, Preview and Burn. The constructor builds widgets and signals; setup()
 * must follow once to add the first menu page, the player, the burner and the burn sheet. A change
 * made here to the rate or disc type ends in changeCapacityValue(), which refigures the estimate
 * from the project held by ControllerFunction::appDelegate(). Preview and burning take a fresh
 * description from getDVDObj(), and productions go through burnWithProgress(), whose m_producing
 * flag also steers closeEvent().
 */
#include "Controller/MainWindowController.h"
#include "Controller/MenuEditViewControllerImp.h"

#include "AppExtention/ButtonMenuItem.h"
#include "AppExtention/Convert/BackgroundRenderData.h"
#include "AppExtention/Convert/DVDCapacity.h"
#include "AppExtention/Convert/DVDMenuStructure.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDPageItemSlots.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/DataResource.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ListEditViewController.h"
#include "AppExtention/Function/MenuEditViewController.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "AppExtention/VelmoraLog.h"
#include "AppTheme/MainDownView.h"
#include "View/BurnSetting/BurnSettingDVDBurner.h"
#include "View/BurnSetting/BurnSettingWindow.h"
#include "View/MainView/CustomCapacityView.h"
#include "View/MainView/CustomQualityWindow.h"
#include "View/MainView/SaveProgressSheet.h"
#include "View/MainView/TipWndCtr.h"
#include "View/SlideshowView/RenderEditWndCtrl.h"
#include "production/BurnDVD/BurnDVDCtrl.h"
#include "production/DVDDiscDescription.h"
#include "production/PreviewDVD/DVDPlayCtrl.h"

#include <burn/DVDBurn.h>
#include <threads/MainThread.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The selector is stored as the object name, the handle by which the application delegate connects
// the item; a changed spelling here must be changed there too.
QAction *namedAction(QMenu *menu, const QString &title, const char *selector)
{
    QAction *action = menu->addAction(title);
    action->setObjectName(QLatin1String(selector));
    return action;
}

// What an item of the quality popup does, kept in its data.
enum QualityItem { PresetItem, ExistingRateItem, CustomSizeItem };
// QComboBox::addItem() stores its data argument under Qt::UserRole, so the kinds are read back
// with the same role.
constexpr int qualityItemRole = Qt::UserRole;

// The rate is saved with the project: true when it changes, so that the caller marks the
// project edited and closing asks to save it.
bool changeDvdBitrate(DVDResource &dvd, int64_t rate)
{
    if (dvd.dvdBitrate() == rate)
        return false;
    dvd.setDvdBitrate(rate);
    return true;
}

} // namespace

// Leaves the project's content alone: m_dvdPlay, m_dvdBurner and the burn sheet come only with
// setup(). The widgets made here without a parent are taken over by the layouts and tabs they are
// added to.
MainWindowController::MainWindowController()
    : m_mainTabView(new QTabWidget)
    , m_listContainerView(new QWidget)
    , m_menuEditContainerView(new QWidget)
    , m_dvdModelPopButton(new QComboBox)
    , m_previewButton(new QPushButton(QStringLiteral("Preview")))
    , m_burnButton(new QPushButton(QStringLiteral("Burn")))
    , m_saveWindow(new SaveProgressSheet(this))
{
    // Qt shows the edited mark at [*] while setWindowModified(true) holds.
    setWindowTitle(QStringLiteral("Untitled[*]"));
    resize(1024, 720);
    setMinimumSize(800, 600);
    m_listContainerView->setLayout(new QVBoxLayout);
    m_listContainerView->layout()->setContentsMargins(0, 0, 0, 0);
    m_listContainerView->setAccessibleName(QStringLiteral("Content list"));
    m_menuEditContainerView->setLayout(new QVBoxLayout);
    m_menuEditContainerView->layout()->setContentsMargins(0, 0, 0, 0);
    m_menuEditContainerView->setAccessibleName(QStringLiteral("Menu page"));
    m_mainTabView->addTab(m_listContainerView, QStringLiteral("source"));
    m_mainTabView->addTab(m_menuEditContainerView, QStringLiteral("menu"));
    m_mainTabView->setAccessibleName(QStringLiteral("Editors"));
    m_dvdModelPopButton->setAccessibleName(QStringLiteral("Disc type"));
    m_dvdModelPopButton->setToolTip(QStringLiteral("Disc type"));
    m_previewButton->setAccessibleName(m_previewButton->text());
    m_burnButton->setAccessibleName(m_burnButton->text());

    auto *discType = new QLabel(QStringLiteral("Disc:"));
    discType->setAccessibleName(discType->text());
    discType->setBuddy(m_dvdModelPopButton);
    buildQualityControls();
    auto *quality = new QLabel(QStringLiteral("Quality:"));
    quality->setAccessibleName(quality->text());
    quality->setBuddy(m_dvdQualityPopBtn);
    // The disc's pop-ups are the dark ones of the bottom bar.
    for (QComboBox *popUp : { m_dvdModelPopButton, m_dvdQualityPopBtn })
        popUp->setProperty("themeCell", QStringLiteral("DrakPopUpCell"));
    auto *bar = new MainDownView;
    bar->setAccessibleName(QStringLiteral("Disc settings"));
    auto *bottom = new QHBoxLayout(bar);
    bottom->addWidget(discType);
    bottom->addWidget(m_dvdModelPopButton);
    bottom->addWidget(quality);
    bottom->addWidget(m_dvdQualityPopBtn);
    bottom->addWidget(m_capacityView, 1);
    bottom->addWidget(m_previewButton);
    bottom->addWidget(m_burnButton);
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    // The bar reaches the window's edges; the tabs keep their margin.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *tabs = new QVBoxLayout;
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    tabs->setContentsMargins(margin, margin, margin, 0);
    tabs->addWidget(m_mainTabView);
    layout->addLayout(tabs, 1);
    layout->addWidget(bar);
    setCentralWidget(central);
    buildMenus();

    // Index 0 is the source tab. A change that already agrees with m_isEditSource is passed over;
    // otherwise editModeChangedAction() flips the flag to match the tab already showing.
    connect(m_mainTabView, &QTabWidget::currentChanged, this, [this](int index) {
        // A click on the other tab's title is the mode switch.
        if ((index == 0) != m_isEditSource)
            editModeChangedAction();
    });
    connect(m_previewButton, &QPushButton::clicked, this, &MainWindowController::previewDVD);
    connect(m_burnButton, &QPushButton::clicked, this, &MainWindowController::burnDVDAction);
    // The edited mark may change on any thread; the title follows on this one.
    connect(
        &ControllerFunction::appDelegate(), &ProjectRoots::documentEditedChanged, this,
        [this](bool edited) { setWindowModified(edited); }, Qt::QueuedConnection);
    updateProductionButtons();
}

MainWindowController::~MainWindowController()
{
    // Made without a parent in setup(), so the window's own clean-up of its children does not
    // reach it.
    delete m_dvdPlay;
}

void MainWindowController::buildMenus()
{
    // Every menu and item has a mnemonic, so that Alt and a letter open and choose it.
    // Titles the application delegate replaces with the program's name.
    m_applicationMenu = menuBar()->addMenu(QStringLiteral("&Velmora"));
    namedAction(m_applicationMenu, QStringLiteral("&About"), "orderFrontStandardAboutPanel:");
    m_applicationMenu->addSeparator();
    namedAction(m_applicationMenu, QStringLiteral("&Hide"), "hide:")
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    m_applicationMenu->addSeparator();
    QAction *quit = namedAction(m_applicationMenu, QStringLiteral("&Quit"), "terminate:");
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::NoRole);

    // Sent to the application delegate, which connects them by name.
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    namedAction(m_fileMenu, QStringLiteral("&New"), "openNewProjectInFirstResponder:")
        ->setShortcut(QKeySequence::New);
    namedAction(m_fileMenu, QStringLiteral("&Open…"), "openExistProjectInFirstResponder:")
        ->setShortcut(QKeySequence::Open);
    m_fileMenu->addSeparator();
    namedAction(m_fileMenu, QStringLiteral("&Save"), "saveProjectInFirstResponder:")
        ->setShortcut(QKeySequence::Save);

    m_editMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    m_deleteAction = namedAction(m_editMenu, QStringLiteral("&Delete"), "delete:");
    m_deleteAction->setShortcut(QKeySequence::Delete);
    // The menu shows the item's state while it is open. The key works whenever the menu is
    // closed, and is checked when it fires, since the selection may have changed since the
    // menu was last shown.
    connect(m_deleteAction, &QAction::triggered, this, [this] {
        if (validateDeleteItem())
            deleteSelected();
    });
    connect(m_editMenu, &QMenu::aboutToShow, this,
        [this] { m_deleteAction->setEnabled(validateDeleteItem()); });
    // A disabled action ignores its shortcut, so leaving it off after the menu closes would kill
    // the Delete key even once something is selected.
    connect(m_editMenu, &QMenu::aboutToHide, this, [this] { m_deleteAction->setEnabled(true); });

    m_discMenu = menuBar()->addMenu(QStringLiteral("&Disc"));
    m_previewItem = ButtonMenuItem::add(m_discMenu, QStringLiteral("&Preview"),
        QKeySequence(QStringLiteral("Ctrl+P")), m_previewButton);
    ButtonMenuItem::add(
        m_discMenu, QStringLiteral("&Burn…"), QKeySequence(QStringLiteral("Ctrl+B")), m_burnButton);

    m_helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    namedAction(m_helpMenu, QStringLiteral("Velmora &Help"), "help:");
    namedAction(m_helpMenu, QStringLiteral("Velmora &Quick Start"), "help2:");
    namedAction(m_helpMenu, QStringLiteral("Help &Video"), "helpVideo:");
    m_helpMenu->addSeparator();
    namedAction(m_helpMenu, QStringLiteral("&Support"), "support:");
}

// Runs once, after the list editor has been handed over if that is to make the first menu page.
// The steps build on one another: the page before the menu editor is attached, the quality rows
// before the capacity that enables one of them, and the edited mark and tab order near the end,
// when the rest is in place.
void MainWindowController::setup()
{
    if (m_setUp)
        return;
    m_setUp = true;
    // The window's title bar belongs to the window manager here; it has no theme view.
    m_isEditSource = true;
    flushEditSourceOrMenuIfChanged();
    // Through the content list editor when one is attached, else by the window itself.
    addFirstMenuPage();
    MenuEditViewControllerImp::attachTo(*this);
    m_imageEdit = RenderEditWndCtrl::makeImageEditController(this, [this] {
        // The clip's length and rows first: the capacity is figured from them.
        if (const auto list = ControllerFunction::listEditController())
            list->flushImageMediaDataWhenImageEditFinished();
        changeCapacityValue();
        setDocumentEdited(true);
    });
    m_minQualityValue = 500;
    m_maxQualityValue = 8000;
    m_totalUsedSpace = 0;
    {
        // Filling an empty combo box moves its index from -1 to 0, which would run
        // dvdModelChangedAction() in the middle of the set-up.
        const QSignalBlocker block(m_dvdModelPopButton);
        m_dvdModelPopButton->clear();
        m_dvdModelPopButton->addItem(QStringLiteral("D5 / 4.7GB"));
        m_dvdModelPopButton->addItem(QStringLiteral("D9 / 8.3GB"));
        m_dvdModelPopButton->setCurrentIndex(0);
    }
    setDvdQualityMenu();
    // The bar shows the open project's estimate from the first showing on.
    changeCapacityValue();
    m_dvdPlay = new DVDPlayCtrl;
    m_dvdPlay->setAccessibleName(QStringLiteral("Disc preview"));
    m_dvdBurner = new BurnDVDCtrl(this);
    m_dvdBurner->setRatePrompt(&TipWndCtr::showRateApplicationWindow);
    BurnSettingWindow::Hooks hooks;
    hooks.discDescription = [this] { return getDVDObj(); };
    // Productions from the sheet pass through burnWithProgress(), so that closing the window
    // during one is noticed and a second cannot start.
    hooks.produce = [this](const BurnSettingWindow::Production &production) {
        burnWithProgress([&](BurnDVDCtrl &burner) { BurnSettingWindow::run(production, burner); });
    };
    m_burnSettingWindow = new BurnSettingWindow(
        this, std::make_shared<BurnSettingDVDBurner>(std::make_shared<DVDBurn>()), hooks);
    // Whatever the steps above changed, such as adding the first menu page, must not make an
    // untouched project ask to be saved.
    clearDocumentChangedStatus();
    putDiscBarLastInTabOrder();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int visible = screen ? screen->availableGeometry().height() : 720;
    // Keeps x and width and centres a height of 720: with 1080 available the top is at 180, with
    // 600 max() holds it at 0 instead of -60.
    setGeometry(geometry().x(), std::max(0, (visible - 720) / 2), geometry().width(), 720);
}

// Finds the last focusable widget outside the bar, then chains the four controls behind it one
// after another. Widgets added to the window after this call are not taken into account.
void MainWindowController::putDiscBarLastInTabOrder()
{
    // The bar is made before the editors it sits under; Tab reads the window top to bottom.
    const QWidget *bar[]
        = { m_dvdModelPopButton, m_dvdQualityPopBtn, m_previewButton, m_burnButton };
    QWidget *last = nullptr;
    // The focus chain is a ring, so the walk ends when it comes back to the window.
    for (QWidget *next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain())
        // setTabOrder ignores a widget that takes no focus.
        if (next->focusPolicy() != Qt::NoFocus
            && std::find(std::begin(bar), std::end(bar), next) == std::end(bar))
            last = next;
    if (!last)
        return;
    for (const QWidget *control : bar) {
        setTabOrder(last, const_cast<QWidget *>(control));
        last = const_cast<QWidget *>(control);
    }
}

// Brings the tabs in line with m_isEditSource, which is the master; when they already agree
// nothing happens, as after a click on a tab title.
void MainWindowController::flushEditSourceOrMenuIfChanged()
{
    const int wanted = m_isEditSource ? 0 : 1;
    if (m_mainTabView->currentIndex() == wanted)
        return;
    tabWillChange(wanted);
    const QSignalBlocker block(m_mainTabView);
    m_mainTabView->setCurrentIndex(wanted);
}

void MainWindowController::editModeChangedAction()
{
    m_isEditSource = !m_isEditSource;
    flushEditSourceOrMenuIfChanged();
}

void MainWindowController::tabWillChange(int)
{
    // Ends any text editing in progress before the other tab shows.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    setFocus();
}

// ControllerFunction gets the same controller, so code outside the window can reach it too. Call
// this before setup() when the editor is to add the first menu page, since addFirstMenuPage() asks
// m_listEdit. A null view leaves the tab as it is.
void MainWindowController::setListEditController(
    std::shared_ptr<ListEditViewController> controller, QWidget *view)
{
    m_listEdit = std::move(controller);
    ControllerFunction::setListEditController(m_listEdit);
    if (view)
        m_listContainerView->layout()->addWidget(view);
}

void MainWindowController::setMenuEditController(
    std::shared_ptr<MenuEditViewController> controller, QWidget *view)
{
    m_menuEdit = std::move(controller);
    ControllerFunction::setMenuEditController(m_menuEdit);
    if (view)
        m_menuEditContainerView->layout()->addWidget(view);
}

// Gives a project without pages its first one. The list editor has the first try; the pages are
// looked at again afterwards, and a bare DVDPageData is added only when the editor is absent or
// added nothing.
void MainWindowController::addFirstMenuPage()
{
    ProjectRoots &roots = ControllerFunction::appDelegate();
    const auto content = roots.dateResource();
    if (!content || !content->dvdPageArray().empty())
        return;
    if (m_listEdit)
        m_listEdit->addMenuPageToArray();
    if (!content->dvdPageArray().empty())
        return;
    content->addDvdPageToArray(std::make_shared<DVDPageData>());
    if (const auto dvd = roots.dvd())
        dvd->b_initMenuDrawerInDvd();
}

void MainWindowController::showSaveWindow(const QString &text)
{
    m_saveWindow->begin(text);
}

void MainWindowController::closeSaveWindow()
{
    m_saveWindow->end();
}

void MainWindowController::showSaveWindowInMainThread(const QString &text)
{
    performBlockOnMainThread([this, text] { showSaveWindow(text); });
}

void MainWindowController::closeSaveWindowInMainThread()
{
    performBlockOnMainThread([this] { closeSaveWindow(); });
}

void MainWindowController::setDocumentEdited(bool edited)
{
    // The mark in ProjectRoots is the one closeEvent() reads; the window's flag only shows it in
    // the title.
    ControllerFunction::appDelegate().setDocumentEdited(edited);
    performBlockOnMainThread([this, edited] { setWindowModified(edited); });
}

void MainWindowController::clearDocumentChangedStatus()
{
    setDocumentEdited(false);
}

void MainWindowController::performBlockOnMainThread(const std::function<void()> &block)
{
    Platform::MainThread::perform(block, true);
}

void MainWindowController::deleteSelected()
{
    if (m_isEditSource) {
        if (m_listEdit)
            m_listEdit->deleteSelectedData();
    } else if (m_menuEdit) {
        m_menuEdit->deleteCurrentTextItem();
    }
}

// The menu tab answers true without asking its editor. In the source tab a selectedType() of 0, or
// no editor, means there is nothing to delete.
bool MainWindowController::validateDeleteItem() const
{
    if (!m_isEditSource)
        return true;
    return m_listEdit && m_listEdit->selectedType() != 0;
}

void MainWindowController::initDvdResource()
{
    // One snapshot gives both halves, so content and disc belong together; two separate calls
    // could straddle a change of project.
    const auto roots = ControllerFunction::appDelegate().snapshot();
    if (!roots.dateResource || !roots.dvd)
        return;
    DVDMenuStructure::flushDVDResourceBeforeEdit(*roots.dateResource, *roots.dvd);
    // New title items get their slots now, so a disc made before the menu editor is opened
    // has its buttons where the template puts them.
    DVDPageItemSlots::flushDVDPageEditWhenOpen(*roots.dvd);
}

// The one place in this class where the estimate is figured and shown. Call it after a change to
// the rate, the menu durations, the content's length or the disc type; it reads them afresh and
// takes no arguments. Without a dvd object the estimate is 0.
void MainWindowController::changeCapacityValue()
{
    const auto dvd = ControllerFunction::appDelegate().dvd();
    const double seconds = p_dvdTotalVideoTime();
    m_totalUsedSpace = dvd ? DVDCapacity::bytesForSeconds(seconds, dvd->dvdBitrate()) : 0;
    // Before the set-up has made the disc types, D5.
    const int disc = std::max(0, m_dvdModelPopButton->currentIndex());
    m_capacityView->setShowString(DVDCapacity::showString(m_totalUsedSpace));
    m_capacityView->setCapacityValue(DVDCapacity::capacityValue(m_totalUsedSpace, disc));
    enableCustomSize(seconds);
}

void MainWindowController::buildQualityControls()
{
    m_dvdQualityPopBtn = new QComboBox;
    m_dvdQualityPopBtn->setAccessibleName(QStringLiteral("Quality"));
    m_dvdQualityPopBtn->setToolTip(QStringLiteral("Video quality"));
    m_dvdQualityPopBtn->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_capacityView = new CustomCapacityView;
    m_customQualityWindow = new CustomQualityWindow(this);
    // activated comes from the user's choice alone, also when the row is already current, so
    // setCurrentIndex() in selectCurrentQuality() does not set off a rate change.
    connect(m_dvdQualityPopBtn, &QComboBox::activated, this,
        &MainWindowController::qualityItemActivated);
    connect(m_dvdModelPopButton, &QComboBox::currentIndexChanged, this,
        &MainWindowController::dvdModelChangedAction);
    connect(m_customQualityWindow, &CustomQualityWindow::fieldEdited, this,
        &MainWindowController::changedQualityUseField);
    connect(m_customQualityWindow, &CustomQualityWindow::sliderMoved, this,
        &MainWindowController::changeQualityUseSlider);
    connect(m_customQualityWindow, &CustomQualityWindow::okPressed, this,
        &MainWindowController::customQualityOkAction);
    // Applies the size when the dialog ends without OK as well. A repeat does not mark the project
    // edited again, because changeDvdBitrate() reports no change for an equal rate.
    connect(m_customQualityWindow, &CustomQualityWindow::closed, this,
        &MainWindowController::doCustomQualityOk);
}

double MainWindowController::getCurrentDVDMenuDuration() const
{
    const auto dvd = ControllerFunction::appDelegate().dvd();
    return dvd ? DVDCapacity::getCurrentDVDMenuDuration(*dvd) : DVDCapacity::defaultMenuSeconds;
}

void MainWindowController::b_updateDvdMenuDuration()
{
    if (const auto dvd = ControllerFunction::appDelegate().dvd())
        DVDCapacity::b_updateDvdMenuDuration(*dvd);
    changeCapacityValue();
}

void MainWindowController::b_updateDVDMenuMenuRender()
{
    const auto dvd = ControllerFunction::appDelegate().dvd();
    if (!dvd)
        return;
    for (const auto &page : dvd->pageArray()) {
        if (!page->use_menu_drawer())
            continue;
        if (const auto drawer
            = std::dynamic_pointer_cast<BackgroundRenderData>(page->menu_drawer()))
            drawer->b_updateCurrentRenderWithNameOrSizeChanged();
    }
}

// Rebuilds the rows in a fixed order that other methods count on: presets from row 0, a separator,
// the present rate when it is no preset, and Custom Size last. menuItemDVDQualityAction() uses the
// row as the index of a rate, selectCurrentQuality() expects the rate at 6, and enableCustomSize()
// takes the last row.
void MainWindowController::setDvdQualityMenu()
{
    const auto dvd = ControllerFunction::appDelegate().dvd();
    const int64_t rate = dvd ? dvd->dvdBitrate() : 0;
    const QSignalBlocker block(m_dvdQualityPopBtn);
    m_dvdQualityPopBtn->clear();
    const QStringList titles = DVDCapacity::menuItemTitles();
    for (const QString &title : titles)
        m_dvdQualityPopBtn->addItem(title, int(PresetItem));
    m_dvdQualityPopBtn->insertSeparator(m_dvdQualityPopBtn->count());
    // A rate that is no preset gets a row of its own, so the pop-up can show it.
    // useExistQualityAction() reads the number back from this text, so it must stay first and be
    // followed by a space.
    if (DVDCapacity::presetIndexOfRate(rate) < 0)
        m_dvdQualityPopBtn->addItem(
            QString::asprintf("%ld kbps", long(rate)), int(ExistingRateItem));
    m_dvdQualityPopBtn->addItem(QStringLiteral("Custom Size"), int(CustomSizeItem));
    selectCurrentQuality();
    enableCustomSize(p_dvdTotalVideoTime());
}

void MainWindowController::updateDVDQualityPopBtnWhenOpenProject()
{
    setDvdQualityMenu();
}

// With presets in rows 0 to 4 the separator is row 5 and the rate row 6; adding or removing a
// preset moves it, and the 6 must follow.
void MainWindowController::selectCurrentQuality()
{
    const auto dvd = ControllerFunction::appDelegate().dvd();
    const int preset = DVDCapacity::presetIndexOfRate(dvd ? dvd->dvdBitrate() : 0);
    const QSignalBlocker block(m_dvdQualityPopBtn);
    // Index 6 is the rate item, right after the presets and the separator.
    m_dvdQualityPopBtn->setCurrentIndex(preset >= 0 ? preset : 6);
}

// Expects setDvdQualityMenu() to have put Custom Size last. Before the first filling the model is
// empty and the method returns.
void MainWindowController::enableCustomSize(double seconds)
{
    auto *items = qobject_cast<QStandardItemModel *>(m_dvdQualityPopBtn->model());
    if (!items || items->rowCount() == 0)
        return;
    // Nothing to size: no length, or one whose largest size is under a whole MB.
    const bool something = DVDCapacity::p_dvdBitrateToSize(seconds, DVDCapacity::maximumKbits) >= 1;
    items->item(items->rowCount() - 1)->setEnabled(something);
}

// Goes by the kind stored with the row rather than by its position, because the rate row is there
// only at times and shifts Custom Size.
void MainWindowController::qualityItemActivated(int index)
{
    switch (m_dvdQualityPopBtn->itemData(index, qualityItemRole).toInt()) {
    case PresetItem:
        menuItemDVDQualityAction(index);
        break;
    case ExistingRateItem:
        useExistQualityAction(m_dvdQualityPopBtn->itemText(index));
        break;
    case CustomSizeItem:
        // The popup keeps showing the rate; the dialog's size rebuilds it when applied.
        selectCurrentQuality();
        openCustomDvdQualityWnd();
        break;
    default:
        selectCurrentQuality();
    }
}

// tag is the row and also the index into qualityValueArray(), so menuItemTitles() must list its
// titles in the same order. Row 2 sets rates[2]; a tag outside the array changes nothing.
void MainWindowController::menuItemDVDQualityAction(int tag)
{
    const std::vector<int64_t> rates = DVDCapacity::qualityValueArray();
    const auto dvd = ControllerFunction::appDelegate().dvd();
    if (!dvd || tag < 0 || tag >= int(rates.size()))
        return;
    if (changeDvdBitrate(*dvd, rates[size_t(tag)]))
        setDocumentEdited(true);
    changeCapacityValue();
}

void MainWindowController::useExistQualityAction(const QString &title)
{
    const auto dvd = ControllerFunction::appDelegate().dvd();
    bool number = false;
    // Takes the part before the first space: "4500 kbps" gives 4500. Text that is no number leaves
    // the rate as it was.
    const int64_t rate = title.section(QLatin1Char(' '), 0, 0).toLongLong(&number);
    if (!dvd || !number)
        return;
    if (changeDvdBitrate(*dvd, rate))
        setDocumentEdited(true);
    changeCapacityValue();
}

void MainWindowController::openCustomDvdQualityWnd()
{
    // The same limit as in enableCustomSize(): below one whole megabyte at the highest rate the
    // dialog would have no range to offer.
    if (DVDCapacity::p_dvdBitrateToSize(p_dvdTotalVideoTime(), DVDCapacity::maximumKbits) < 1)
        return;
    const auto dvd = ControllerFunction::appDelegate().dvd();
    const int64_t rate = dvd ? dvd->dvdBitrate() : DVDCapacity::minimumKbits;
    // The limits are worked out at each opening, since they depend on the project's present
    // length. The casts cut to whole megabytes: 812.9 becomes 812.
    m_minQualityValue = int64_t(p_dvdBitrateToSize(DVDCapacity::minimumKbits));
    m_maxQualityValue = int64_t(p_dvdBitrateToSize(DVDCapacity::maximumKbits));
    m_qualityValue = int64_t(p_dvdBitrateToSize(rate));
    p_updateCustomBitrateQualityString();
    m_customQualityWindow->showValues(
        m_minQualityValue, m_maxQualityValue, m_qualityValue, m_customDVDBitrateString);
    // Application-modal without a nested loop: the dialog's end applies its size.
    m_customQualityWindow->show();
    m_customQualityWindow->raise();
    m_customQualityWindow->activateWindow();
}

// A size beyond the limits is drawn to the nearer one, then cut to whole megabytes: with limits of
// 300 and 900, 1000.7 gives 900 and 450.9 gives 450. The result goes to the project at once, not
// only on OK.
void MainWindowController::changedQualityUseField(double megabytes)
{
    const double kept = std::clamp(megabytes, double(m_minQualityValue), double(m_maxQualityValue));
    m_qualityValue = int64_t(kept);
    doCustomQualityOk();
}

// Sets the rate while the slider moves, so the capacity bar follows; no earlier rate is kept to go
// back to.
void MainWindowController::changeQualityUseSlider(int64_t megabytes)
{
    m_qualityValue = std::clamp(megabytes, m_minQualityValue, m_maxQualityValue);
    doCustomQualityOk();
}

void MainWindowController::customQualityOkAction()
{
    // What the field holds counts first, as when it gives up the focus.
    m_customQualityWindow->commitField();
    doCustomQualityOk();
    m_customQualityWindow->close();
}

// Turns m_qualityValue into a rate and brings the dialog, the pop-up and the capacity bar in line
// with it. The rate is set first because the other steps read it back from the project.
void MainWindowController::doCustomQualityOk()
{
    const auto dvd = ControllerFunction::appDelegate().dvd();
    if (!dvd)
        return;
    if (changeDvdBitrate(*dvd, p_dvdSizeToBitrate(float(m_qualityValue))))
        setDocumentEdited(true);
    p_updateCustomBitrateQualityString();
    m_customQualityWindow->showValues(
        m_minQualityValue, m_maxQualityValue, m_qualityValue, m_customDVDBitrateString);
    setDvdQualityMenu();
    changeCapacityValue();
}

void MainWindowController::dvdModelChangedAction()
{
    qCInfo(lcVelmora) << "dvd model change";
    changeCapacityValue();
}

void MainWindowController::p_updateCustomBitrateQualityString()
{
    const auto dvd = ControllerFunction::appDelegate().dvd();
    m_customDVDBitrateString = QString::asprintf("%ld Kbps", long(dvd ? dvd->dvdBitrate() : 0));
}

float MainWindowController::p_dvdBitrateToSize(int64_t kbits) const
{
    return DVDCapacity::p_dvdBitrateToSize(p_dvdTotalVideoTime(), kbits);
}

int64_t MainWindowController::p_dvdSizeToBitrate(float megabytes) const
{
    return DVDCapacity::p_dvdSizeToBitrate(p_dvdTotalVideoTime(), megabytes);
}

double MainWindowController::p_dvdTotalVideoTime() const
{
    const ProjectRoots::Snapshot roots = ControllerFunction::appDelegate().snapshot();
    if (!roots.dateResource || !roots.dvd)
        return 0;
    return DVDCapacity::p_dvdTotalVideoTime(*roots.dateResource, *roots.dvd);
}

// Builds a new description on each call, so that preview and burn see the latest edits, and
// refreshes the capacity bar on the way. Returns null without a project, which previewDVD() and
// burnDVDToFolder() check for.
std::shared_ptr<DVDLibrary> MainWindowController::getDVDObj()
{
    const auto dvd = ControllerFunction::appDelegate().dvd();
    if (!dvd)
        return nullptr;
    // The build recomputes the menu durations, which the size estimate counts.
    auto disc = DVDDiscDescription::getDVDObj(*dvd);
    changeCapacityValue();
    return disc;
}

void MainWindowController::burnDVDAction()
{
    // Does nothing before setup(), during a production or while the sheet is already open.
    if (m_burnSettingWindow && !m_producing && !m_burnSettingWindow->isVisible())
        m_burnSettingWindow->burnDvdButtonAction();
}

void MainWindowController::updateProductionButtons()
{
    // Any open project makes a disc description; the burn sheet checks what it holds.
    m_previewButton->setEnabled(true);
    m_burnButton->setEnabled(true);
}

void MainWindowController::previewDVD()
{
    if (!m_dvdPlay)
        return;
    const auto disc = getDVDObj();
    if (!disc)
        return;
    lower();
    m_dvdPlay->setModalWindow(this);
    m_dvdPlay->playDVD(disc);
}

void MainWindowController::burnDVDToFolder(const QString &destination)
{
    const auto disc = getDVDObj();
    if (!disc)
        return;
    burnWithProgress([&](BurnDVDCtrl &burner) { burner.burn(disc, destination); });
}

// run must not return before the production has ended, since m_producing is lowered right after
// it. While the flag is up a further call does nothing, and closeEvent() asks about cancelling
// instead of closing.
void MainWindowController::burnWithProgress(const std::function<void(BurnDVDCtrl &)> &run)
{
    if (!m_dvdBurner || m_producing)
        return;
    m_producing = true;
    run(*m_dvdBurner);
    m_producing = false;
    // Set by askCancelProductionAndQuit() during the run; the request to end the application waits
    // until the run has returned.
    if (m_quitAfterProduction)
        emit terminateRequested();
}

// Shows the question and returns at once; one of the three actions follows later, and an empty one
// does nothing. The alert deletes itself when it closes, so the returned pointer must not be used
// beyond that.
QWidget *MainWindowController::alertSavePanelWithAction(QWidget *window, std::function<void()> save,
    std::function<void()> dontSave, std::function<void()> cancel)
{
    auto *alert = new QMessageBox(window);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("Velmora"));
    alert->setText(QStringLiteral("Do you want to save the changes made to the document?"));
    alert->setInformativeText(
        QStringLiteral("Your changes will be lost if you don\u2019t save them."));
    alert->setAccessibleName(alert->text());
    QPushButton *saveButton = alert->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton *dontSaveButton
        = alert->addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    QPushButton *cancelButton = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    for (QPushButton *button : { saveButton, dontSaveButton, cancelButton })
        button->setAccessibleName(button->text());
    alert->setDefaultButton(saveButton);
    // Escape and the close box count as Cancel.
    alert->setEscapeButton(cancelButton);
    // The actions run once the sheet has ended, queued, as the sheet's end callback does.
    QObject::connect(alert, &QMessageBox::finished, alert,
        [alert, saveButton, dontSaveButton, save = std::move(save), dontSave = std::move(dontSave),
            cancel = std::move(cancel)](int) {
            QAbstractButton *clicked = alert->clickedButton();
            const std::function<void()> action
                = clicked == saveButton ? save : (clicked == dontSaveButton ? dontSave : cancel);
            // The action is posted to qApp and not to the alert, because the alert is deleted
            // after closing and would take its pending calls with it.
            if (action)
                QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
        });
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
    return alert;
}

// Save only emits saveAndCloseRequested(); nothing is written or closed here. Don't Save raises
// m_terminating first, so that close() passes closeEvent() without a second question. Cancel is an
// empty action and leaves the window open.
void MainWindowController::closeActionAlertSavePanel()
{
    alertSavePanelWithAction(
        this, [this] { emit saveAndCloseRequested(); },
        [this] {
            m_terminating = true;
            close();
        },
        {});
}

void MainWindowController::askCancelProductionAndQuit()
{
    QMessageBox question(QMessageBox::Question, QStringLiteral("Velmora"),
        QStringLiteral("A disc is being made. Do you want to cancel it and quit?"),
        QMessageBox::NoButton, this);
    QPushButton *quit
        = question.addButton(QStringLiteral("Cancel and Quit"), QMessageBox::DestructiveRole);
    QPushButton *keep = question.addButton(QStringLiteral("Continue"), QMessageBox::RejectRole);
    quit->setAccessibleName(quit->text());
    keep->setAccessibleName(keep->text());
    // Enter and Escape both keep the disc going; only choosing the other button cancels it.
    question.setDefaultButton(keep);
    question.exec();
    if (question.clickedButton() != quit)
        return;
    // With no run left to end, burnWithProgress() would not send the request, so it goes out here.
    if (!m_producing) {
        emit terminateRequested();
        return;
    }
    // The run ends at its next cancel check; burnWithProgress then ends the application.
    m_quitAfterProduction = true;
    m_dvdBurner->cancel();
}

// Closing is refused until nothing speaks against it: a running production is looked at first,
// then unsaved changes, and each asks its own question. Closing for good raises m_terminating and
// emits terminateRequested(); a later close with that flag up is accepted unasked and emits the
// signal again.
void MainWindowController::closeEvent(QCloseEvent *event)
{
    if (m_terminating) {
        event->accept();
        emit terminateRequested();
        return;
    }
    event->ignore();
    if (m_producing) {
        askCancelProductionAndQuit();
        return;
    }
    if (ControllerFunction::appDelegate().isDocumentEdited()) {
        closeActionAlertSavePanel();
        return;
    }
    m_terminating = true;
    event->accept();
    emit terminateRequested();
}
