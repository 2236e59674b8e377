/*
 * Runs the dialog that edits one menu page's background, either a single picture (template or user
 * file) or a slideshow. Opening copies the page's settings into members and widgets; the controls
 * then change those copies, and the page is written when one of the two Apply actions runs
 * writeToPage. File reading goes to a worker and its result comes back to the dialog, where a
 * generation number tells a live import from a cancelled one. The slideshow preview draws from a
 * BackgroundRenderData of its own that play() fills from the current settings. Closing in whatever
 * way ends in windowDidClose, which empties the working picture list, so the page has to be
 * written before the dialog is accepted.
 */
#include "View/MenuDialogs/BackgroundPictureWindowController.h"

#include "AppExtention/CommonFunction.h"
#include "AppExtention/Convert/BackPictureItem.h"
#include "AppExtention/Convert/BackgroundRenderData.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/FilePanelNames.h"
#include "AppExtention/Float2StringTransformer.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/SkippedFiles.h"
#include "AppExtention/ViewExtention.h"
#include "AppTheme/AccessiblePurpose.h"
#include "AppTheme/ThemeArtwork.h"
#include "AppTheme/TileKeys.h"
#include "Transition/TransitionManager.h"
#include "View/MenuDialogs/BackPicTableView.h"
#include "View/MenuDialogs/BgPictureCanvasView.h"
#include "View/MenuDialogs/ClampedNumberField.h"
#include "View/MenuDialogs/MenuDialogControls.h"
#include "View/MenuDialogs/MenuDialogFollowUps.h"
#include "View/MenuDialogs/MenuDialogPanels.h"
#include "View/MenuDialogs/MenuDialogWorker.h"
#include "View/MenuDialogs/MultiBackPicturePreviewView.h"
#include "View/MenuDialogs/MultiListImageItemView.h"
#include "View/MenuDialogs/SingleBackgroundView.h"

#include <menus/DVDLibraryResource.h>
#include <menus/DVDMenuBackgroundResource.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int cellWidth = 100;
constexpr int cellHeight = 90;
// layoutFrameView gives four columns from a width of 425 upward, because (425 - 5) / 105 is
// exactly 4; a smaller value here drops the grid to three.
constexpr int gridWidth = 440; // the grid's content width: four columns
constexpr int listWidth = 620; // the picture list's content width: six columns, gap 10
constexpr int listHeight = 200; // two rows of pictures
// Doubles as the key of the custom entry: the popup handlers and selectDuration recognise it by
// comparing this text, so no preset may carry the same title.
const QString customTitle = QStringLiteral("Custom");

// A duration popup's title of seconds: "%.1f" (3 s is "3.0").
QString durationTitle(double seconds)
{
    // selectDuration looks presets up by this text, so the popup items and the lookup must both
    // get their titles from here.
    return Float2StringTransformer().transformedValue(seconds).toString();
}

// Fills the popup with the presets, each title carrying its seconds as item data, and ends with
// the custom entry.
QComboBox *durationPopup(const QString &name, const QList<double> &presets, QWidget *parent)
{
    auto *popup = new QComboBox(parent);
    AccessiblePurpose::nameComboBox(popup, name);
    for (const double seconds : presets)
        popup->addItem(durationTitle(seconds), seconds);
    // This entry has no item data and would read as 0 seconds, which is why the handlers test the
    // title before they take the data.
    popup->addItem(customTitle);
    return popup;
}

// Any typed number is taken and kept to the range when the edit ends.
QDoubleSpinBox *durationField(const QString &name, double lowest, double highest, QWidget *parent)
{
    return new ClampedNumberField(name, lowest, highest, 1, QStringLiteral(" s"), parent);
}

} // namespace

// Places n cells row by row in a grid of the given width, spreading the width left over evenly
// between and beside the columns. Rows are 95 apart: 90 of cell and 5 of gap. The returned height
// is at least the height passed in, so a short grid still fills its viewport.
BackgroundPictureWindowController::GridLayout BackgroundPictureWindowController::layoutFrameView(
    int n, float width, float height)
{
    GridLayout grid;
    // A scroll area narrower than one column still shows one.
    const int columns = std::max(1, int((width - 5) / 105));
    // Rounds up, so a last row that is partly filled counts: with 4 columns, 9 cells give (9 + 3)
    // / 4 = 3 rows, and 0 cells give none.
    const int rows = (n + columns - 1) / columns;
    // Narrower than a column: the cell starts at the left edge.
    const float spacing = std::max(0.0f, (width - float(cellWidth * columns)) / float(columns + 1));
    // With a width of 440 the spacing is (440 - 400) / 5 = 8, so the columns start at 8, 116, 224
    // and 332 and the rows at 5, 100, 195.
    for (int i = 0; i < n; ++i)
        grid.cells << QRect(int(std::lround((i % columns) * (spacing + cellWidth) + spacing)),
            (i / columns) * 95 + 5, cellWidth, cellHeight);
    // Two rows need 90 * 2 + 5 * 3 = 195, which counts the gap above the first row and the one
    // below the last.
    grid.height = std::max(float(cellHeight * rows + 5 * (rows + 1)), height);
    return grid;
}

// Builds all widgets and panels first and connects them last: connectControls dereferences every
// one of them, and filling the popups and fields beforehand reaches no handler of the dialog.
BackgroundPictureWindowController::BackgroundPictureWindowController(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Background Picture"));
    setAccessibleName(windowTitle());
    MenuDialogControls::takeFocusOnBackgroundClick(this);

    m_tabs = new QTabWidget(this);
    m_tabs->setAccessibleName(QStringLiteral("Background kind"));
    m_tabs->addTab(buildPictureTab(), QStringLiteral("Picture"));
    m_tabs->addTab(buildSlideshowTab(), QStringLiteral("Slideshow"));
    buildImportSheet();

    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_applyToAllButton = new QPushButton(QStringLiteral("Apply to All"), this);
    m_applyButton = new QPushButton(QStringLiteral("Apply"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_applyToAllButton);
    buttons->addWidget(m_applyButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    m_openPanel = MenuDialogPanels::openPanel(this, QStringLiteral("Choose Picture"), true);

    connectControls();
    ViewExtention::noDefaultButtons(this);
}

// Lays out the template grid, the choice between template and own picture, and the canvas on which
// the picture is placed. The cells themselves come later, from loadTemplatePictureResource.
QWidget *BackgroundPictureWindowController::buildPictureTab()
{
    // Made without a parent because addTab takes ownership of it.
    auto *pictureTab = new QWidget;
    m_scroll = new QScrollArea(pictureTab);
    m_scroll->setAccessibleName(QStringLiteral("Template backgrounds"));
    // Frame and scroll bar are added on top so that the viewport keeps the full gridWidth. The
    // vertical bar is permanently on for the same reason: a bar that came and went would change
    // the width the columns were computed for.
    m_scroll->setFixedSize(
        gridWidth + m_scroll->frameWidth() * 2 + m_scroll->verticalScrollBar()->sizeHint().width(),
        220);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scroll area takes the keyboard focus for the whole grid; eventFilter turns its key
    // presses into moves between cells and choices.
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_scroll->installEventFilter(this);
    m_grid = new QWidget;
    m_grid->setStyleSheet(QStringLiteral("background: rgb(35, 35, 35);"));
    m_scroll->setWidget(m_grid);
    m_templateChoice = new QRadioButton(QStringLiteral("Template"), pictureTab);
    m_localChoice = new QRadioButton(QStringLiteral("My picture"), pictureTab);
    auto *choice = new QButtonGroup(this);
    choice->addButton(m_templateChoice);
    choice->addButton(m_localChoice);
    m_choosePicture = new QPushButton(QStringLiteral("Choose Picture…"), pictureTab);
    m_localLabel = new QLabel(pictureTab);
    AccessiblePurpose::nameValueLabel(m_localLabel, QStringLiteral("Picture file"));
    m_canvasView = new BgPictureCanvasView(pictureTab);
    m_canvasView->setFixedSize(440, 256); // a 16:9 canvas rectangle fits its inset bounds
    m_canvasView->updateViewBoundsWithRect(m_canvasView->defaultCanvasRect());

    auto *localRow = new QHBoxLayout;
    localRow->addWidget(m_templateChoice);
    localRow->addWidget(m_localChoice);
    localRow->addWidget(m_choosePicture);
    localRow->addWidget(m_localLabel, 1);
    auto *pictureLayout = new QVBoxLayout(pictureTab);
    pictureLayout->addWidget(m_scroll);
    pictureLayout->addLayout(localRow);
    pictureLayout->addWidget(m_canvasView, 0, Qt::AlignHCenter);
    return pictureTab;
}

// Lays out the slideshow settings, the preview with its timer, and the picture list. The popups
// get their final selection in loadSlideshow, once a page is known.
QWidget *BackgroundPictureWindowController::buildSlideshowTab()
{
    auto *slideTab = new QWidget;
    m_slideshowBox = new QCheckBox(QStringLiteral("Use picture slideshow"), slideTab);
    m_slideshowLabel = new QLabel(slideTab);
    AccessiblePurpose::nameValueLabel(m_slideshowLabel, QStringLiteral("Slideshow length"));
    m_renderPopUpBtn = new QComboBox(slideTab);
    AccessiblePurpose::nameComboBox(m_renderPopUpBtn, QStringLiteral("Transition"));
    m_renderPopUpBtn->addItems(TransitionManager::manager().allCompositionNamesResort());
    // Keeps name and popup in step before a page is loaded. With an empty catalogue itemText(0) is
    // an empty string.
    m_renderName = m_renderPopUpBtn->itemText(0);
    m_imageDurationPopBtn
        = durationPopup(QStringLiteral("Picture time"), { 1.0, 2.0, 3.0, 4.0, 5.0 }, slideTab);
    m_customImageDuration = durationField(
        QStringLiteral("Custom picture time"), shortestPictureTime, longestPictureTime, slideTab);
    m_transDurationPopBtn
        = durationPopup(QStringLiteral("Transition time"), { 0.5, 0.8, 1.0, 1.5, 2.0 }, slideTab);
    m_customTransDuration = durationField(
        QStringLiteral("Custom transition time"), 0, longestTransitionTime, slideTab);
    // Six columns of 100 with a gap of 10 on either side.
    m_listScroll = new QScrollArea(slideTab);
    m_listScroll->setAccessibleName(QStringLiteral("Slideshow picture list"));
    m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The same sum as for the template grid, here for both directions: the viewport is to hold six
    // columns and two rows without the frame eating into them.
    m_listScroll->setFixedSize(listWidth + m_listScroll->frameWidth() * 2
            + m_listScroll->verticalScrollBar()->sizeHint().width(),
        listHeight + m_listScroll->frameWidth() * 2);
    m_listScroll->setStyleSheet(QStringLiteral("QScrollArea { background: rgb(35, 35, 35); }"));
    m_listView = new BackPicTableView(this, m_listScroll);
    m_addPictures = new QPushButton(QStringLiteral("Add Pictures…"), slideTab);
    m_deletePicture = new QPushButton(QStringLiteral("Delete Picture"), slideTab);
    m_importPanel = MenuDialogPanels::openPanel(this, QStringLiteral("Add Pictures"), true);
    m_importPanel->setFileMode(QFileDialog::ExistingFiles);
    m_importPanel->setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    auto *durations = new QFormLayout;
    auto *pictureRow = new QHBoxLayout;
    pictureRow->addWidget(m_imageDurationPopBtn);
    pictureRow->addWidget(m_customImageDuration);
    auto *transitionRow = new QHBoxLayout;
    transitionRow->addWidget(m_transDurationPopBtn);
    transitionRow->addWidget(m_customTransDuration);
    durations->addRow(QStringLiteral("Transition:"), m_renderPopUpBtn);
    durations->addRow(QStringLiteral("Picture time:"), pictureRow);
    durations->addRow(QStringLiteral("Transition time:"), transitionRow);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(m_addPictures);
    listButtons->addWidget(m_deletePicture);
    listButtons->addStretch();
    listButtons->addWidget(m_slideshowLabel);
    // The preview's own render data, shared with the preview view below. Since play() writes the
    // settings into this object and not into the page's drawer, trying out a slideshow leaves the
    // page as it was.
    m_currentRenderData = std::make_shared<BackgroundRenderData>();
    m_previewView = new MultiBackPicturePreviewView(slideTab);
    m_previewView->setFixedSize(256, 144);
    m_previewView->setData(m_currentRenderData);
    m_previewPlay = new QPushButton(QStringLiteral("Play"), slideTab);
    m_previewTime = new QLabel(slideTab);
    AccessiblePurpose::nameValueLabel(m_previewTime, QStringLiteral("Preview time"));
    m_playerTimer = new QTimer(this);
    // Must agree with the 0.05 s that updateBackPreviewImage adds per tick; changing one alone
    // makes the preview run too fast or too slow.
    m_playerTimer->setInterval(50);
    auto *previewRow = new QHBoxLayout;
    auto *previewButtons = new QVBoxLayout;
    previewButtons->addWidget(m_previewPlay);
    previewButtons->addWidget(m_previewTime);
    previewButtons->addStretch();
    previewRow->addWidget(m_previewView);
    previewRow->addLayout(previewButtons);
    auto *slideLayout = new QVBoxLayout(slideTab);
    slideLayout->addWidget(m_slideshowBox);
    slideLayout->addLayout(durations);
    slideLayout->addLayout(previewRow);
    slideLayout->addWidget(m_listScroll, 1);
    slideLayout->addLayout(listButtons);
    return slideTab;
}

// The progress sheet shown while pictures are imported.
void BackgroundPictureWindowController::buildImportSheet()
{
    m_importPhotoWindow = new QDialog(this);
    m_importPhotoWindow->setWindowTitle(QStringLiteral("Importing Pictures"));
    m_importPhotoWindow->setAccessibleName(m_importPhotoWindow->windowTitle());
    m_importPhotoWindow->setWindowModality(Qt::WindowModal);
    m_importPhotoProgress = new QProgressBar(m_importPhotoWindow);
    m_importPhotoProgress->setAccessibleName(QStringLiteral("Import progress"));
    m_importCancel = new QPushButton(QStringLiteral("Cancel"), m_importPhotoWindow);
    auto *importLayout = new QVBoxLayout(m_importPhotoWindow);
    importLayout->addWidget(new QLabel(QStringLiteral("Importing pictures…"), m_importPhotoWindow));
    importLayout->addWidget(m_importPhotoProgress);
    importLayout->addWidget(m_importCancel, 0, Qt::AlignRight);
}

// Wires the controls to the setters. The popups' activated and the radio buttons' clicked signals
// come from the user, not from setCurrentIndex or setChecked. The check box's toggled and the
// fields' valueChanged also fire on changes made in code, so code that sets those widgets blocks
// their signals first.
void BackgroundPictureWindowController::connectControls()
{
    connect(m_templateChoice, &QRadioButton::clicked, this, [this] { setUseLocal(false); });
    connect(m_localChoice, &QRadioButton::clicked, this, [this] { setUseLocal(true); });
    connect(m_choosePicture, &QPushButton::clicked, this, [this] { m_openPanel->open(); });
    connect(m_openPanel, &QFileDialog::fileSelected, this,
        &BackgroundPictureWindowController::choosePicturePath);
    connect(m_slideshowBox, &QCheckBox::toggled, this,
        &BackgroundPictureWindowController::setUseSliderShow);
    connect(m_renderPopUpBtn, &QComboBox::activated, this,
        [this](int index) { setRenderName(m_renderPopUpBtn->itemText(index)); });
    connect(m_imageDurationPopBtn, &QComboBox::activated, this, [this](int index) {
        const bool custom = m_imageDurationPopBtn->itemText(index) == customTitle;
        // The field is shown for the custom entry alone; a preset hides it again.
        m_customImageDuration->setVisible(custom);
        if (custom)
            stop(); // the value stays until the field changes
        else
            setImageDuration(m_imageDurationPopBtn->itemData(index).toDouble());
    });
    connect(m_customImageDuration, &QDoubleSpinBox::valueChanged, this,
        &BackgroundPictureWindowController::setImageDuration);
    connect(m_transDurationPopBtn, &QComboBox::activated, this, [this](int index) {
        const bool custom = m_transDurationPopBtn->itemText(index) == customTitle;
        m_customTransDuration->setVisible(custom);
        if (custom)
            stop();
        else
            setRenderDuration(m_transDurationPopBtn->itemData(index).toDouble());
    });
    connect(m_customTransDuration, &QDoubleSpinBox::valueChanged, this,
        &BackgroundPictureWindowController::setRenderDuration);
    connect(m_addPictures, &QPushButton::clicked, this, [this] { m_importPanel->open(); });
    // Passing the current size as the index appends the new pictures after those already listed.
    connect(m_importPanel, &QFileDialog::filesSelected, this, [this](const QStringList &paths) {
        importImageDataFromFile(
            FilePanelNames::chosenPaths(*m_importPanel, paths), int(m_multiSourceArray.size()));
    });
    connect(m_importCancel, &QPushButton::clicked, this,
        &BackgroundPictureWindowController::cancelImport);
    // Escape on the progress sheet cancels too.
    connect(m_importPhotoWindow, &QDialog::rejected, this,
        &BackgroundPictureWindowController::cancelImport);
    connect(m_deletePicture, &QPushButton::clicked, this,
        &BackgroundPictureWindowController::deleteSelectedPicture);
    connect(m_previewPlay, &QPushButton::clicked, this, [this] { m_isPlay ? stop() : play(); });
    connect(m_playerTimer, &QTimer::timeout, this,
        &BackgroundPictureWindowController::updateBackPreviewImage);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_applyButton, &QPushButton::clicked, this,
        &BackgroundPictureWindowController::applyAction);
    connect(m_applyToAllButton, &QPushButton::clicked, this,
        &BackgroundPictureWindowController::applyToAllAction);
    // Every way out ends here, also while the open panel has the focus.
    connect(this, &QDialog::finished, this, &BackgroundPictureWindowController::windowDidClose);
}

BackgroundPictureWindowController::~BackgroundPictureWindowController() = default;

// Rebuilds the grid from the library's backgrounds; a null library leaves it empty. The cells,
// their paths and the current index are reset together, since the index points into m_cells and
// the paths decide later whether a page's picture is a template.
void BackgroundPictureWindowController::loadTemplatePictureResource(
    const std::shared_ptr<DVDLibraryResource> &library)
{
    qDeleteAll(m_cells);
    m_cells.clear();
    m_currentCell = -1;
    m_backSourcePathArray.clear();
    m_library = library;
    if (library)
        for (const auto &background : library->backgrounds()) {
            auto *cell = new SingleBackgroundView(background, m_grid);
            cell->setClickHandler(
                [this](SingleBackgroundView *view) { chooseTemplate(view->backSource()); });
            m_cells << cell;
            m_backSourcePathArray << background->fullPath();
        }
    const float width = gridWidth;
    // The viewport height is passed as the minimum, so the dark grid background reaches the bottom
    // even with few templates or none.
    const GridLayout grid = layoutFrameView(
        int(m_cells.size()), width, float(m_scroll->height() - 2 * m_scroll->frameWidth()));
    for (int i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->setGeometry(grid.cells[i]);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly, as happens when the library changes at a later opening.
        m_cells[i]->show();
    }
    // Rounded up so that the last row is not cut by a fraction of a pixel.
    m_grid->resize(int(width), int(std::ceil(grid.height)));
}

// Takes over the page to edit, attaches the dialog to parent as a sheet, fills it and opens it.
// open() does not wait for the user, so the result arrives through the finished signal.
void BackgroundPictureWindowController::showForPage(std::shared_ptr<DVDResource> dvd,
    std::shared_ptr<DVDPage> page, std::shared_ptr<DVDLibraryResource> library, QWidget *parent)
{
    m_dvd = std::move(dvd);
    m_page = std::move(page);
    if (parent && parent != parentWidget())
        setParent(parent, windowFlags() | Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    // The cells are rebuilt when the library differs or there are none yet. This has to come
    // before updateSettingWhenPageChanged, which checks the page's picture against the template
    // paths gathered here.
    if (library != m_library || m_cells.isEmpty())
        loadTemplatePictureResource(library);
    updateSettingWhenPageChanged();
    open();
}

// Copies the page's picture settings into the dialog and then its slideshow. Without a page it
// leaves the settings untouched.
void BackgroundPictureWindowController::updateSettingWhenPageChanged()
{
    m_loading = false;
    if (!m_page)
        return;
    const auto resource = m_page->backgourndPictureResource();
    // A picture whose path is not among the templates counts as the user's own file. The
    // comparison is by path, so the page may hold a different object than the library for the same
    // template.
    if (resource && !m_backSourcePathArray.contains(resource->fullPath())) {
        m_useLocal = true;
        m_localPath = resource->fullPath();
        m_localPicResource = resource;
    } else {
        m_useLocal = false;
        m_localPath.clear();
        m_localPicResource.reset();
        if (resource)
            m_templateSource = resource;
    }
    // Here the rectangles stored on the page are used, so the user's earlier placing is shown
    // again. A newly chosen picture goes through flushCanvasImageWhenChanged instead, which
    // computes them afresh.
    m_canvasView->flushCanvasRectDrawWithImage(resource ? resource->backgroundImage() : QImage(),
        m_page->imageCanvasRect(), m_page->imageCropRect());

    loadSlideshow();
    refreshGrid();
}

// Reads the slideshow from the page's drawer. If the drawer is missing or of another type the
// picture list stays empty, and the name and durations keep the values the dialog already had.
void BackgroundPictureWindowController::loadSlideshow()
{
    // Cleared before the cast so that no picture of a previous page can remain when this page has
    // no matching drawer.
    m_multiSourceArray.clear();
    if (const auto drawer
        = std::dynamic_pointer_cast<BackgroundRenderData>(m_page->menu_drawer())) {
        m_multiSourceArray = drawer->imageItemArray();
        // A name the catalogue lacks is kept (the popup then shows none), so Apply does not
        // replace the page's transition unasked.
        m_renderPopUpBtn->setCurrentIndex(m_renderPopUpBtn->findText(drawer->renderName()));
        m_renderName = drawer->renderName();
        m_imageDuration = drawer->everyImageDuration();
        m_renderDuration = drawer->everyRenderDuration();
        m_useRenderDurAsMenuDur = drawer->useRenderDurAsMenuDur();
    }
    selectDuration(m_imageDurationPopBtn, m_customImageDuration, m_imageDuration);
    selectDuration(m_transDurationPopBtn, m_customTransDuration, m_renderDuration);
    m_useSliderShow = m_page->use_menu_drawer();
    {
        // toggled would call setUseSliderShow; the flag was just read from the page and the tab is
        // chosen below, so the signal is kept back.
        const QSignalBlocker block(m_slideshowBox);
        m_slideshowBox->setChecked(m_useSliderShow);
    }
    m_tabs->setCurrentIndex(m_useSliderShow ? 1 : 0);
    reloadTableViewAndSelectionAfterImport();
}

// Shows a stored duration in its popup and custom field without changing the stored value. A
// duration of 3 has the title "3.0" and selects that preset; 2.5 is not among the presets, so the
// custom entry is selected and the field appears.
void BackgroundPictureWindowController::selectDuration(
    QComboBox *popup, QDoubleSpinBox *custom, double seconds)
{
    const QSignalBlocker blockPopup(popup);
    // Without the block, setValue would emit valueChanged, and the setter behind it would clamp
    // the loaded duration and stop the preview.
    const QSignalBlocker blockField(custom);
    const int index = popup->findText(durationTitle(seconds));
    popup->setCurrentIndex(index >= 0 ? index : popup->findText(customTitle));
    custom->setVisible(index < 0);
    custom->setValue(seconds);
}

// Keeps the picture time within its limits and ends a running preview, which still draws with the
// settings it was started with.
void BackgroundPictureWindowController::setImageDuration(double seconds)
{
    // Set before stop(), because stop() rewrites the preview's time label from the total that
    // depends on this value.
    m_imageDuration = std::clamp(seconds, shortestPictureTime, longestPictureTime);
    stop();
    flushSlideshowLabel();
}

// The counterpart for the transition time, where 0 is allowed. Again the value is stored first, so
// that the labels refreshed afterwards show the new total.
void BackgroundPictureWindowController::setRenderDuration(double seconds)
{
    m_renderDuration = std::clamp(seconds, 0.0, longestTransitionTime);
    stop();
    flushSlideshowLabel();
}

void BackgroundPictureWindowController::setRenderName(const QString &name)
{
    m_renderName = name;
    stop();
}

// Computed from the dialog's current list and durations and not from m_currentRenderData, which is
// brought up to date only when play() starts.
double BackgroundPictureWindowController::totalPreviewTime() const
{
    return BackgroundRenderData::totalTime(
        m_multiSourceArray.size(), m_imageDuration, m_renderDuration);
}

void BackgroundPictureWindowController::flushSlideshowLabel()
{
    m_slideshowLabel->setText(
        QStringLiteral("%1 pictures, %2")
            .arg(m_multiSourceArray.size())
            .arg(CommonFunction::timeStrFromSecond(float(totalPreviewTime()))));
}

void BackgroundPictureWindowController::reloadTableView()
{
    m_listView->reloadView();
    flushSlideshowLabel();
}

// Brings list, preview, selection and delete button into line after the picture array was replaced
// or extended. A selection still in the array survives; otherwise the first picture is selected,
// if there is one.
void BackgroundPictureWindowController::reloadTableViewAndSelectionAfterImport()
{
    // A selection that is no longer among the pictures is none.
    if (std::find(m_multiSourceArray.begin(), m_multiSourceArray.end(), m_selectedImageItem)
        == m_multiSourceArray.end())
        m_selectedImageItem.reset();
    reloadTableView();
    b_imageSourceHasChanged();
    if (!m_selectedImageItem && !m_multiSourceArray.empty())
        b_selectBackImageItem(nullptr);
    flushDeleteCommand();
}

// Swaps in a new picture array and updates the length label only. The selection, the list view and
// a running preview are left alone, so a caller that needs them refreshed has to do that itself.
void BackgroundPictureWindowController::replaceMultiSourceArray(
    std::vector<std::shared_ptr<BackPictureItem>> pictures)
{
    m_multiSourceArray = std::move(pictures);
    flushSlideshowLabel();
}

void BackgroundPictureWindowController::b_selectBackImageItem(
    const std::shared_ptr<BackPictureItem> &item)
{
    // Reads as (item or empty list) ? item : first picture. A null item therefore means the first
    // picture, and stays null when there is none.
    m_selectedImageItem = item || m_multiSourceArray.empty() ? item : m_multiSourceArray.front();
    // Must precede the call that shows the picture: stop() switches the preview back to the
    // slideshow and would replace the picture at once.
    stop();
    if (m_selectedImageItem)
        m_previewView->b_showCurrentSelectedPicture(m_selectedImageItem->previewImage());
    for (QWidget *cell : m_listView->cells())
        cell->update();
    m_listView->update();
    flushDeleteCommand();
}

// Moves the selection off the picture about to be deleted, so it has to run while that picture is
// still in the array. With A, B, C listed, B passes the selection to C, C passes it to B, and a
// sole picture leaves none. An item not found in the array changes nothing.
void BackgroundPictureWindowController::b_selectNextImageDataWhenDelete()
{
    const auto it
        = std::find(m_multiSourceArray.begin(), m_multiSourceArray.end(), m_selectedImageItem);
    if (!m_selectedImageItem || it == m_multiSourceArray.end())
        return;
    if (it + 1 != m_multiSourceArray.end())
        m_selectedImageItem = *(it + 1);
    else if (it != m_multiSourceArray.begin())
        m_selectedImageItem = *(it - 1);
    else
        m_selectedImageItem.reset();
    for (QWidget *cell : m_listView->cells())
        cell->update();
    flushDeleteCommand();
}

// Forgets the insert position and rewinds the preview, whose total and pictures no longer match
// the array.
void BackgroundPictureWindowController::b_imageSourceHasChanged()
{
    m_insertIndex = -1;
    stop();
    flushSlideshowLabel();
}

void BackgroundPictureWindowController::deleteSelectedPicture()
{
    if (validateDeleteCommand())
        m_listView->deleteSelectedItems();
}

// Used both for the button's state and as the guard in deleteSelectedPicture. Deleting is barred
// during an import because the insert index was fixed when the import started.
bool BackgroundPictureWindowController::validateDeleteCommand() const
{
    return m_selectedImageItem && !m_importing;
}

void BackgroundPictureWindowController::flushDeleteCommand()
{
    m_deletePicture->setEnabled(validateDeleteCommand());
}

// Starts the preview from 0 with the current settings. When it is already playing, only the view
// and the button are refreshed and the running time goes on.
void BackgroundPictureWindowController::play()
{
    m_previewView->showSlideshow();
    if (!m_isPlay) {
        // The preview draws the dialog's settings as they are now.
        m_currentRenderData->setRenderName(m_renderName);
        m_currentRenderData->setEveryImageDuration(m_imageDuration);
        m_currentRenderData->setEveryRenderDuration(m_renderDuration);
        m_currentRenderData->setImageItemArray(m_multiSourceArray);
        m_currentRenderData->b_updateCurrentRenderWithNameOrSizeChanged();
        // Set before flushPlayButton, which takes the title, the icon and the shown time from this
        // flag.
        m_isPlay = true;
        m_previewView->setPlayTime(0);
        m_playerTimer->start();
    }
    flushPlayButton();
}

// Rewinds the preview to 0 and puts the view back to the slideshow. It is called on nearly every
// change of settings, also while nothing plays; the button and time label are refreshed even then,
// since the total may have changed.
void BackgroundPictureWindowController::stop()
{
    if (!m_previewView)
        return;
    m_previewView->showSlideshow();
    if (m_isPlay) {
        m_playerTimer->stop();
        m_isPlay = false;
        m_previewView->setPlayTime(0);
    }
    flushPlayButton();
}

// One timer tick. Time advances by a fixed step and not by the clock, so late ticks slow the
// preview down instead of skipping. With a total of 0.12 s the ticks show 0.05 and 0.10, and the
// third, at 0.15, stops and rewinds.
void BackgroundPictureWindowController::updateBackPreviewImage()
{
    const double time = m_previewView->playTime() + 0.05;
    if (time > totalPreviewTime()) {
        stop();
        return;
    }
    m_previewView->setPlayTime(time);
    flushPlayButton();
}

QString BackgroundPictureWindowController::playerTimeString() const
{
    return QStringLiteral("%1/%2").arg(
        CommonFunction::timeStrFromSecond(float(m_isPlay ? m_previewView->playTime() : 0)),
        CommonFunction::timeStrFromSecond(float(totalPreviewTime())));
}

void BackgroundPictureWindowController::flushPlayButton()
{
    const QString title = m_isPlay ? QStringLiteral("Pause") : QStringLiteral("Play");
    ThemeArtwork::showOnButton(*m_previewPlay,
        m_isPlay ? QStringLiteral("Clip_Pause") : QStringLiteral("Clip_Play"), title);
    m_previewPlay->setAccessibleName(QStringLiteral("%1 preview").arg(title));
    m_previewTime->setText(playerTimeString());
}

// Draws the part of the picture that scaleRect selects over the whole of an image of the given
// size. A null picture or an empty size gives a null image.
QImage BackgroundPictureWindowController::imageWithPath(const QImage &picture, const QSize &size)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    const QRectF region = CommonFunction::scaleRect(
        QRectF(QPointF(0, 0), QSizeF(size)), QRectF(QPointF(0, 0), QSizeF(picture.size())));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the painter blends over what is there, so transparent
    // areas of the picture would otherwise show garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), picture, region);
    return image;
}

// Reads one file and prepares its previews in both menu proportions, 4:3 and 16:9. It runs on the
// import's worker thread, so it must not touch widgets or dialog state. An unreadable file gives
// null, with the cause left to the reader to put in reason.
std::shared_ptr<BackPictureItem> BackgroundPictureWindowController::createImageDataWithPath(
    const QString &path, QString *reason)
{
    const QImage picture = ControllerFunction::getNSImageFromPath(path, reason);
    if (picture.isNull())
        return {};
    auto item = std::make_shared<BackPictureItem>();
    item->setPath(path);
    item->setPreviewImage4_3(imageWithPath(picture, QSize(640, 480)));
    item->setPreviewImage16_9(imageWithPath(picture, QSize(854, 480)));
    return item;
}

// Reads the files on a worker and inserts the good ones at index, in the order given. It does
// nothing without paths or while another import runs. Adding, deleting and the list are disabled
// meanwhile, so the array the index refers to stays as it is.
void BackgroundPictureWindowController::importImageDataFromFile(const QStringList &paths, int index)
{
    if (paths.isEmpty() || m_importing)
        return;
    m_importing = true;
    m_insertIndex = index;
    m_addPictures->setEnabled(false);
    m_listView->setEnabled(false);
    flushDeleteCommand();
    // Identifies this import. cancelImport raises the counter, by which the delayed sheet and the
    // final callback recognise that they have been overtaken.
    const uint64_t generation = ++m_importGeneration;
    // Shared with the worker, which may outlive the cancel or the dialog. Every import gets a flag
    // of its own, so starting a new one cannot revive a worker told to stop.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_importCancelled = cancelled;
    m_importPhotoProgress->setRange(0, int(paths.size()));
    m_importPhotoProgress->setValue(0);
    // A short import shows no sheet that would only flash.
    if (m_importSheetDelay <= 0)
        openImportWindow();
    else
        QTimer::singleShot(m_importSheetDelay, this, [this, generation] {
            // Both tests are needed: an import that finished normally leaves the generation
            // unchanged, while one cancelled and followed by another leaves m_importing true.
            if (m_importing && generation == m_importGeneration)
                openImportWindow();
        });
    // Guards the queued progress updates: the bar may be gone with the dialog by the time they are
    // run.
    QPointer<QProgressBar> progress(m_importPhotoProgress);
    struct Items
    {
        std::vector<std::shared_ptr<BackPictureItem>> read;
        SkippedFiles::List skipped;
    };
    MenuDialogWorker::run<Items>(
        this,
        [paths, cancelled, progress] {
            Items items;
            // The flag is looked at between files, so a picture being read is finished before the
            // worker ends.
            for (int i = 0; i < paths.size() && !*cancelled; ++i) {
                QString why;
                if (auto item = createImageDataWithPath(paths[i], &why))
                    items.read.push_back(std::move(item));
                else
                    items.skipped.push_back(SkippedFile { paths[i], why });
                // Widgets may be used on the GUI thread only, so the update is queued to the
                // application object's thread. Unreadable files count too: of three files with a
                // bad second one, the bar still reaches 3, while two pictures are added and one is
                // reported.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [progress, done = i + 1] {
                        if (progress)
                            progress->setValue(done);
                    },
                    Qt::QueuedConnection);
            }
            return items;
        },
        [this, index, generation](Items items) {
            // A cancelled import adds nothing, also not the pictures read before the cancel.
            if (generation != m_importGeneration)
                return;
            // Cleared before the reload below, since that ends by computing the delete button's
            // state, which is off while an import runs.
            m_importing = false;
            closeImportWindow();
            m_addPictures->setEnabled(true);
            m_listView->setEnabled(true);
            // Keeps the position inside the array, where insert would otherwise have undefined
            // behaviour: with 3 pictures an index of 5 becomes 3, and -1 becomes 0.
            const auto at = std::clamp<std::ptrdiff_t>(index, 0, m_multiSourceArray.size());
            m_multiSourceArray.insert(
                m_multiSourceArray.begin() + at, items.read.begin(), items.read.end());
            reloadTableViewAndSelectionAfterImport();
            SkippedFiles::show(this, items.skipped);
        });
}

// Drops the running import and gives the controls back at once, without waiting for the worker.
// Harmless when nothing is being imported, so windowDidClose can call it unconditionally.
void BackgroundPictureWindowController::cancelImport()
{
    if (!m_importing)
        return;
    // The worker stops at its next picture; what it still hands back is dropped.
    *m_importCancelled = true;
    ++m_importGeneration;
    m_importing = false;
    m_insertIndex = -1;
    closeImportWindow();
    m_addPictures->setEnabled(true);
    m_listView->setEnabled(true);
    flushDeleteCommand();
}

void BackgroundPictureWindowController::openImportWindow()
{
    m_importPhotoWindow->open();
}

void BackgroundPictureWindowController::closeImportWindow()
{
    const QSignalBlocker block(m_importPhotoWindow); // closing is not a cancel
    m_importPhotoWindow->hide();
}

// Moves the keyboard mark, which is separate from the highlight of the chosen template. The mark
// is drawn only while the scroll area has the focus; an index outside the cells, such as -1,
// clears it.
void BackgroundPictureWindowController::setCurrentTemplateCell(int index)
{
    m_currentCell = index;
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setFocusMarked(m_scroll->hasFocus() && i == m_currentCell);
    if (m_currentCell >= 0 && m_currentCell < m_cells.size())
        m_scroll->ensureWidgetVisible(m_cells[m_currentCell], 0, 0);
}

// Handles focus and keys for the template grid. Keys that move or choose are consumed, so the
// scroll area does not also scroll on them; everything else goes on to the usual handling.
bool BackgroundPictureWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_scroll)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Without a current cell the mark starts at the highlighted template. Focus loss comes
        // this way too, so that the mark is redrawn as absent.
        int current = m_currentCell;
        for (int i = 0; i < m_cells.size() && current < 0; ++i)
            if (m_cells[i]->isHighlighted())
                current = i;
        setCurrentTemplateCell(current);
    } else if (event->type() == QEvent::KeyPress && !m_cells.isEmpty()) {
        // The cells of the first row share its top.
        int columns = 0;
        // Counts the columns from the actual geometry, so the arrow keys follow whatever
        // layoutFrameView produced. With the usual four columns and two cells in all, this gives
        // 2.
        while (columns < m_cells.size() && m_cells[columns]->y() == m_cells[0]->y())
            ++columns;
        const TileKeys::Step step = TileKeys::step(
            *static_cast<QKeyEvent *>(event), m_currentCell, int(m_cells.size()), columns);
        if (step.action == TileKeys::Action::Move) {
            setCurrentTemplateCell(step.target);
            return true;
        }
        if (step.action == TileKeys::Action::Choose) {
            m_cells[step.target]->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Brings the highlights, the radio buttons and the file label into line with the current choice.
// Setting the radio buttons here does not run setUseLocal again, because that hangs on clicked.
void BackgroundPictureWindowController::refreshGrid()
{
    const QString chosen = m_templateSource ? m_templateSource->fullPath() : QString();
    // With "My picture" selected but no file chosen yet, the template stays highlighted, since
    // chosenResource still falls back to it.
    const bool templateShown = m_localPath.isEmpty() || !m_useLocal;
    for (SingleBackgroundView *cell : m_cells)
        cell->setHighlighted(
            templateShown && !chosen.isEmpty() && cell->backSource()->fullPath() == chosen);
    m_templateChoice->setChecked(!m_useLocal);
    m_localChoice->setChecked(m_useLocal);
    m_localLabel->setText(m_localPath);
}

QRectF BackgroundPictureWindowController::imageCanvasRect() const
{
    return m_canvasView->imageCanvasRect();
}

QRectF BackgroundPictureWindowController::imageCropRect() const
{
    return m_canvasView->imageCropRect();
}

// Shows a newly chosen picture with one computed region as both canvas and crop rectangle. These
// are then the values writeToPage reads back, unless the user changes them on the canvas.
void BackgroundPictureWindowController::flushCanvasImageWhenChanged(const QImage &image)
{
    const QRectF region = ControllerFunction::imageCanvasWithMax16_9RectWithImage(image);
    m_canvasView->flushCanvasRectDrawWithImage(image, region, region);
}

void BackgroundPictureWindowController::chooseTemplate(
    const std::shared_ptr<DVDMenuBackgroundResource> &source)
{
    if (!source)
        return;
    m_useLocal = false;
    m_templateSource = source;
    refreshGrid();
    flushCanvasImageWhenChanged(source->backgroundImage());
}

// Switches between template and own picture. Asked for the own picture when none is loaded, it
// shows the template, by the same rule as chosenResource.
void BackgroundPictureWindowController::setUseLocal(bool useLocal)
{
    m_useLocal = useLocal;
    const auto shown = useLocal && m_localPicResource ? m_localPicResource : m_templateSource;
    flushCanvasImageWhenChanged(shown ? shown->backgroundImage() : QImage());
    refreshGrid();
}

// Loads a picture file on a worker and makes it the current choice once it has proved readable. On
// failure the previous choice stays and a message names the file.
void BackgroundPictureWindowController::choosePicturePath(const QString &path)
{
    if (path.isEmpty())
        return;
    m_loading = true;
    // Keeps a second choice from starting while this one loads, so results cannot arrive out of
    // order.
    m_choosePicture->setEnabled(false);
    MenuDialogWorker::run<std::shared_ptr<DVDMenuBackgroundResource>>(
        this, [path] { return DVDMenuBackgroundResource::resourceWithPath(path); },
        [this, path](std::shared_ptr<DVDMenuBackgroundResource> resource) {
            m_loading = false;
            m_choosePicture->setEnabled(true);
            if (!resource || resource->backgroundImage().isNull()) {
                MenuDialogPanels::showAlert(
                    this, QStringLiteral("The picture cannot be read:\n%1").arg(path));
                return;
            }
            // The picture chosen is the one shown and applied: "My picture".
            m_useLocal = true;
            m_localPath = path;
            m_localPicResource = resource;
            refreshGrid();
            flushCanvasImageWhenChanged(resource->backgroundImage());
        });
}

// Sets the flag, the check box and the tab together. The box's signal is blocked because toggled
// is connected to this method and would enter it again.
void BackgroundPictureWindowController::setUseSliderShow(bool useSliderShow)
{
    m_useSliderShow = useSliderShow;
    {
        const QSignalBlocker block(m_slideshowBox);
        m_slideshowBox->setChecked(useSliderShow);
    }
    // The tab of the background in use.
    m_tabs->setCurrentIndex(useSliderShow ? 1 : 0);
}

// The picture Apply writes: the own file if it is selected and loaded, otherwise the template. The
// result is null when neither was ever set.
std::shared_ptr<DVDMenuBackgroundResource> BackgroundPictureWindowController::chosenResource() const
{
    return m_useLocal && m_localPicResource ? m_localPicResource : m_templateSource;
}

// Returns true when Apply must not go on: the slideshow is switched on but has no pictures. The
// user gets a message and the dialog stays open.
bool BackgroundPictureWindowController::refuseEmptySlideshow()
{
    if (!m_useSliderShow || !m_multiSourceArray.empty())
        return false;
    MenuDialogPanels::showAlert(this, QStringLiteral("Please import photos ."));
    return true;
}

// Copies the dialog's settings to one page; Apply to All calls it once per page. The single
// picture is written even when the slideshow is on, so it is there if the slideshow is switched
// off later.
void BackgroundPictureWindowController::writeToPage(DVDPage &page)
{
    page.setUse_menu_drawer(m_useSliderShow);
    page.setBackgourndPictureResource(chosenResource());
    page.setImageCanvasRect(imageCanvasRect());
    page.setImageCropRect(imageCropRect());
    // Each page gets its own array of the same pictures.
    if (const auto drawer = std::dynamic_pointer_cast<BackgroundRenderData>(page.menu_drawer())) {
        // Reached only for a page whose drawer is a BackgroundRenderData; another page gets the
        // flag, picture and rectangles above and no slideshow settings. The update call comes last
        // so that it sees all the new values.
        drawer->setRenderName(m_renderName);
        drawer->setEveryImageDuration(m_imageDuration);
        drawer->setEveryRenderDuration(m_renderDuration);
        drawer->setUseRenderDurAsMenuDur(m_useRenderDurAsMenuDur);
        drawer->setImageItemArray(m_multiSourceArray);
        drawer->b_updateCurrentRenderWithNameOrSizeChanged();
    }
}

// Writes the page, updates the disc's menu duration and closes. Nothing happens while a picture is
// loading, since the choice shown is not yet the one the user asked for.
void BackgroundPictureWindowController::applyAction()
{
    if (isLoading() || refuseEmptySlideshow())
        return;
    if (m_page)
        writeToPage(*m_page);
    if (m_dvd)
        MenuDialogFollowUps::updateDvdMenuDuration(*m_dvd);
    // Has to be last: accept() emits finished, and windowDidClose then clears the picture array
    // that writeToPage copies from.
    accept();
}

// The same for every page of the disc, including the one being edited. The guards run once
// beforehand, so a refusal leaves all pages untouched.
void BackgroundPictureWindowController::applyToAllAction()
{
    if (isLoading() || refuseEmptySlideshow())
        return;
    if (m_dvd) {
        for (const auto &page : m_dvd->pageArray())
            writeToPage(*page);
        MenuDialogFollowUps::updateDvdMenuDuration(*m_dvd);
    }
    accept();
}

// Common end of Apply, Cancel and Escape. It stops the import and the preview, hides the file
// panels and releases the working pictures; pages written by Apply hold their own arrays and are
// not affected.
void BackgroundPictureWindowController::windowDidClose()
{
    // An import still running belongs to this opening only.
    cancelImport();
    stop();
    m_openPanel->hide();
    m_importPanel->hide();
    // The selection is dropped with the array and the list reloaded right after, so that no cell
    // goes on showing a picture the dialog has let go.
    m_multiSourceArray.clear();
    m_selectedImageItem.reset();
    reloadTableView();
    flushDeleteCommand();
    ControllerFunction::displayMenuCanvas();
    MenuDialogFollowUps::setDocumentEdited();
    // The capacity from the pages' lengths as the one computation gives them, also after
    // Cancel.
    if (m_dvd)
        MenuDialogFollowUps::updateDvdMenuDuration(*m_dvd);
    else
        MenuDialogFollowUps::changeCapacityValue();
}
