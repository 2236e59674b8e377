#include "View/MenuDialogs/BackgroundPictureWindowController.h"

#include "AppExtention/Convert/BackPictureItem.h"
#include "AppExtention/Convert/BackgroundRenderData.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "View/MenuDialogs/BgPictureCanvasView.h"
#include "View/MenuDialogs/MenuDialogFollowUps.h"
#include "View/MenuDialogs/MenuDialogPanels.h"
#include "View/MenuDialogs/MenuDialogWorker.h"
#include "View/MenuDialogs/SingleBackgroundView.h"

#include <menus/DVDLibraryResource.h>
#include <menus/DVDMenuBackgroundResource.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int cellWidth = 100;
constexpr int cellHeight = 90;
constexpr int gridWidth = 440; // the grid's content width: four columns

} // namespace

BackgroundPictureWindowController::GridLayout BackgroundPictureWindowController::layoutFrameView(
    int n, float width, float height)
{
    GridLayout grid;
    // A scroll area narrower than one column still shows one.
    const int columns = std::max(1, int((width - 5) / 105));
    const int rows = (n + columns - 1) / columns;
    // Narrower than a column: the cell starts at the left edge.
    const float spacing = std::max(0.0f, (width - float(cellWidth * columns)) / float(columns + 1));
    for (int i = 0; i < n; ++i)
        grid.cells << QRect(int(std::lround((i % columns) * (spacing + cellWidth) + spacing)),
            (i / columns) * 95 + 5, cellWidth, cellHeight);
    grid.height = std::max(float(cellHeight * rows + 5 * (rows + 1)), height);
    return grid;
}

BackgroundPictureWindowController::BackgroundPictureWindowController(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Background Picture"));
    setAccessibleName(windowTitle());

    m_tabs = new QTabWidget(this);
    m_tabs->setAccessibleName(QStringLiteral("Background kind"));
    auto *pictureTab = new QWidget;
    m_scroll = new QScrollArea(pictureTab);
    m_scroll->setAccessibleName(QStringLiteral("Template backgrounds"));
    m_scroll->setFixedSize(
        gridWidth + m_scroll->frameWidth() * 2 + m_scroll->verticalScrollBar()->sizeHint().width(),
        220);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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
    m_localLabel->setAccessibleName(QStringLiteral("Picture file"));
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
    m_tabs->addTab(pictureTab, QStringLiteral("Picture"));

    auto *slideTab = new QWidget;
    m_slideshowBox = new QCheckBox(QStringLiteral("Use picture slideshow"), slideTab);
    m_slideshowLabel = new QLabel(slideTab);
    m_slideshowLabel->setAccessibleName(QStringLiteral("Slideshow pictures"));
    auto *slideLayout = new QVBoxLayout(slideTab);
    slideLayout->addWidget(m_slideshowBox);
    slideLayout->addWidget(m_slideshowLabel);
    slideLayout->addStretch();
    m_tabs->addTab(slideTab, QStringLiteral("Slideshow"));

    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_applyToAllButton = new QPushButton(QStringLiteral("Apply to All"), this);
    m_applyButton = new QPushButton(QStringLiteral("Apply"), this);
    m_applyButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_applyToAllButton);
    buttons->addWidget(m_applyButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    m_openPanel = MenuDialogPanels::openPanel(this, QStringLiteral("Choose Picture"), true);

    connect(m_templateChoice, &QRadioButton::clicked, this, [this] { setUseLocal(false); });
    connect(m_localChoice, &QRadioButton::clicked, this, [this] { setUseLocal(true); });
    connect(m_choosePicture, &QPushButton::clicked, this, [this] { m_openPanel->open(); });
    connect(m_openPanel, &QFileDialog::fileSelected, this,
        &BackgroundPictureWindowController::choosePicturePath);
    connect(m_slideshowBox, &QCheckBox::toggled, this,
        &BackgroundPictureWindowController::setUseSliderShow);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_applyButton, &QPushButton::clicked, this,
        &BackgroundPictureWindowController::applyAction);
    connect(m_applyToAllButton, &QPushButton::clicked, this,
        &BackgroundPictureWindowController::applyToAllAction);
    // Every way out ends here, also while the open panel has the focus.
    connect(this, &QDialog::finished, this, &BackgroundPictureWindowController::windowDidClose);
}

BackgroundPictureWindowController::~BackgroundPictureWindowController() = default;

void BackgroundPictureWindowController::loadTemplatePictureResource(
    const std::shared_ptr<DVDLibraryResource> &library)
{
    qDeleteAll(m_cells);
    m_cells.clear();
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
    const GridLayout grid = layoutFrameView(
        int(m_cells.size()), width, float(m_scroll->height() - 2 * m_scroll->frameWidth()));
    for (int i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->setGeometry(grid.cells[i]);
        m_cells[i]->show();
    }
    m_grid->resize(int(width), int(std::ceil(grid.height)));
}

void BackgroundPictureWindowController::showForPage(std::shared_ptr<DVDResource> dvd,
    std::shared_ptr<DVDPage> page, std::shared_ptr<DVDLibraryResource> library, QWidget *parent)
{
    m_dvd = std::move(dvd);
    m_page = std::move(page);
    if (parent && parent != parentWidget())
        setParent(parent, windowFlags() | Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    if (library != m_library || m_cells.isEmpty())
        loadTemplatePictureResource(library);
    updateSettingWhenPageChanged();
    open();
}

void BackgroundPictureWindowController::updateSettingWhenPageChanged()
{
    m_loading = false;
    if (!m_page)
        return;
    const auto resource = m_page->backgourndPictureResource();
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
    m_canvasView->flushCanvasRectDrawWithImage(resource ? resource->backgroundImage() : QImage(),
        m_page->imageCanvasRect(), m_page->imageCropRect());

    // The slideshow half: the page's pictures and its switch.
    m_multiSourceArray.clear();
    if (const auto drawer = std::dynamic_pointer_cast<BackgroundRenderData>(m_page->menu_drawer()))
        m_multiSourceArray = drawer->imageItemArray();
    m_useSliderShow = m_page->use_menu_drawer();
    {
        const QSignalBlocker block(m_slideshowBox);
        m_slideshowBox->setChecked(m_useSliderShow);
    }
    m_slideshowLabel->setText(QStringLiteral("%1 pictures").arg(m_multiSourceArray.size()));
    m_tabs->setCurrentIndex(m_useSliderShow ? 1 : 0);
    refreshGrid();
}

void BackgroundPictureWindowController::refreshGrid()
{
    const QString chosen = m_templateSource ? m_templateSource->fullPath() : QString();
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

void BackgroundPictureWindowController::setUseLocal(bool useLocal)
{
    m_useLocal = useLocal;
    const auto shown = useLocal && m_localPicResource ? m_localPicResource : m_templateSource;
    flushCanvasImageWhenChanged(shown ? shown->backgroundImage() : QImage());
    refreshGrid();
}

void BackgroundPictureWindowController::choosePicturePath(const QString &path)
{
    if (path.isEmpty())
        return;
    m_loading = true;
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
            m_localPath = path;
            m_localPicResource = resource;
            refreshGrid();
            flushCanvasImageWhenChanged(resource->backgroundImage());
        });
}

void BackgroundPictureWindowController::setUseSliderShow(bool useSliderShow)
{
    m_useSliderShow = useSliderShow;
}

std::shared_ptr<DVDMenuBackgroundResource> BackgroundPictureWindowController::chosenResource() const
{
    return m_useLocal && m_localPicResource ? m_localPicResource : m_templateSource;
}

bool BackgroundPictureWindowController::refuseEmptySlideshow()
{
    if (!m_useSliderShow || !m_multiSourceArray.empty())
        return false;
    MenuDialogPanels::showAlert(this, QStringLiteral("Please import photos ."));
    return true;
}

void BackgroundPictureWindowController::writeToPage(DVDPage &page)
{
    page.setUse_menu_drawer(m_useSliderShow);
    page.setBackgourndPictureResource(chosenResource());
    page.setImageCanvasRect(imageCanvasRect());
    page.setImageCropRect(imageCropRect());
    // The slideshow settings are the page's own, kept as they are; each page gets its own
    // array of the same pictures.
    if (const auto drawer = std::dynamic_pointer_cast<BackgroundRenderData>(page.menu_drawer())) {
        drawer->setImageItemArray(m_multiSourceArray);
        drawer->b_updateCurrentRenderWithNameOrSizeChanged();
    }
}

void BackgroundPictureWindowController::applyAction()
{
    if (m_loading || refuseEmptySlideshow())
        return;
    if (m_page)
        writeToPage(*m_page);
    if (m_dvd)
        MenuDialogFollowUps::updateDvdMenuDuration(*m_dvd);
    accept();
}

void BackgroundPictureWindowController::applyToAllAction()
{
    if (m_loading || refuseEmptySlideshow())
        return;
    if (m_dvd) {
        for (const auto &page : m_dvd->pageArray())
            writeToPage(*page);
        MenuDialogFollowUps::updateDvdMenuDuration(*m_dvd);
    }
    accept();
}

void BackgroundPictureWindowController::windowDidClose()
{
    m_openPanel->hide();
    m_multiSourceArray.clear();
    ControllerFunction::displayMenuCanvas();
    MenuDialogFollowUps::setDocumentEdited();
    MenuDialogFollowUps::changeCapacityValue();
}
