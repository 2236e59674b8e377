#include "View/MenuDialogs/ButtonEditWindowController.h"

#include "AppExtention/CommonFunction.h"
#include "AppExtention/Convert/CustomButtonImageResource.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "View/MenuDialogs/MenuDialogFollowUps.h"
#include "View/MenuDialogs/MenuDialogPanels.h"
#include "View/MenuDialogs/MenuDialogWorker.h"
#include "View/MenuDialogs/SingleButtonView.h"
#include "View/MenuEditView/TextItem/EffectTextImage.h"

#include <menus/DVDLibraryButtonResource.h>
#include <menus/DVDLibraryResource.h>

#include <QButtonGroup>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int cell = 90;
constexpr int zoomSteps = 1000; // slider positions between the smallest and largest zoom

} // namespace

int ButtonEditWindowController::buttonType(const DVDLibraryButtonResource &button)
{
    const QString name = button.name();
    if (name.endsWith(QLatin1String("-pre")))
        return 1;
    if (name.endsWith(QLatin1String("-play")))
        return 2;
    if (name.endsWith(QLatin1String("-next")))
        return 3;
    return 0;
}

ButtonEditWindowController::GridLayout ButtonEditWindowController::layoutButtonView(
    int n, float width, float height)
{
    GridLayout grid;
    const int columns = std::max(1, int(std::floor((width - 5) / 95)));
    const int rows = (n + columns - 1) / columns;
    const float gap = std::max(0.0f, (width - float(cell * columns)) / float(columns + 1));
    for (int i = 0; i < n; ++i)
        grid.cells << QRect(int(std::lround((i % columns) * (gap + cell) + gap)),
            (i / columns) * 95 + 5, cell, cell);
    grid.height = std::max(float(cell * rows + 5 * (rows + 1)), height);
    return grid;
}

QRectF ButtonEditWindowController::getValidBigRectWithRect(const QRectF &a, const QRectF &b)
{
    const float minX = std::min(float(a.left()), float(b.left()));
    const float minY = std::min(float(a.top()), float(b.top()));
    const float maxX = std::max(float(a.right()), float(b.right()));
    const float maxY = std::max(float(a.bottom()), float(b.bottom()));
    return { minX, minY, maxX - minX, maxY - minY };
}

float ButtonEditWindowController::getMaxZoomFunction(
    const QRectF &item, const QRectF &canvas, const std::vector<std::pair<int64_t, QRectF>> &others)
{
    const double halfW = item.width() / 2;
    const double halfH = item.height() / 2;
    // An item without size cannot grow.
    if (halfW <= 0 || halfH <= 0)
        return 1;
    double z = std::min({ (canvas.bottom() - item.bottom() + halfH) / halfH,
        (item.top() - canvas.top() + halfH) / halfH,
        (canvas.right() - item.right() + halfW) / halfW,
        (item.left() - canvas.left() + halfW) / halfW });
    for (const auto &[type, frame] : others) {
        if (type == DVDPageItem::StaticText)
            continue;
        const QRectF u = getValidBigRectWithRect(item, frame);
        const double gx = u.width() - item.width() - frame.width();
        const double gy = u.height() - item.height() - frame.height();
        const double zx = (gx + halfW) / halfW;
        const double zy = (gy + halfH) / halfH;
        const bool apartX = gx >= 0;
        const bool apartY = gy >= 0;
        if (apartX && apartY)
            z = std::min(z, std::max(zx, zy));
        else if (apartX)
            z = std::min(z, zx);
        else if (apartY)
            z = std::min(z, zy);
    }
    return float(z);
}

ButtonEditWindowController::ButtonEditWindowController(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Button"));
    setAccessibleName(windowTitle());
    m_pictureChoice = new QRadioButton(QStringLiteral("Picture"), this);
    m_textChoice = new QRadioButton(QStringLiteral("Text"), this);
    auto *choice = new QButtonGroup(this);
    choice->addButton(m_pictureChoice);
    choice->addButton(m_textChoice);
    m_scroll = new QScrollArea(this);
    m_scroll->setAccessibleName(QStringLiteral("Button pictures"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setFixedSize(
        gridWidth + 2 * m_scroll->frameWidth() + m_scroll->verticalScrollBar()->sizeHint().width(),
        200);
    m_grid = new QWidget;
    m_grid->setStyleSheet(QStringLiteral("background: rgb(35, 35, 35);"));
    m_scroll->setWidget(m_grid);
    m_zoomSlider = new QSlider(Qt::Horizontal, this);
    m_zoomSlider->setRange(0, zoomSteps);
    m_zoomSlider->setAccessibleName(QStringLiteral("Zoom"));
    m_chooseImage = new QPushButton(QStringLiteral("Choose Picture…"), this);
    m_chooseImage->setAccessibleName(QStringLiteral("Choose button picture"));
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setDefault(true);
    m_openPanel = MenuDialogPanels::openPanel(this, QStringLiteral("Choose Button Picture"), true);

    auto *choiceRow = new QHBoxLayout;
    choiceRow->addWidget(m_pictureChoice);
    choiceRow->addWidget(m_textChoice);
    choiceRow->addStretch();
    auto *zoomRow = new QHBoxLayout;
    zoomRow->addWidget(new QLabel(QStringLiteral("Zoom:"), this));
    zoomRow->addWidget(m_zoomSlider, 1);
    zoomRow->addWidget(m_chooseImage);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_done);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choiceRow);
    layout->addWidget(m_scroll);
    layout->addLayout(zoomRow);
    layout->addLayout(bottom);

    connect(m_pictureChoice, &QRadioButton::clicked, this, [this] { useImageOrTextAction(0); });
    connect(m_textChoice, &QRadioButton::clicked, this, [this] { useImageOrTextAction(1); });
    connect(m_zoomSlider, &QSlider::valueChanged, this, [this](int value) {
        if (m_loading)
            return;
        zoomChangedAction(m_minZoom + (m_maxZoom - m_minZoom) * float(value) / zoomSteps);
    });
    connect(m_chooseImage, &QPushButton::clicked, this, [this] { m_openPanel->open(); });
    connect(m_openPanel, &QFileDialog::fileSelected, this,
        &ButtonEditWindowController::chooseButtonLocalImagePath);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    // Every way out ends here, also while the open panel has the focus.
    connect(this, &QDialog::finished, this, &ButtonEditWindowController::windowDidClose);
}

ButtonEditWindowController::~ButtonEditWindowController() = default;

int ButtonEditWindowController::showForItem(std::shared_ptr<DVDResource> dvd,
    std::shared_ptr<DVDPage> page, std::shared_ptr<DVDPageItem> item,
    std::shared_ptr<DVDLibraryResource> library, QWidget *parent)
{
    if (parent && parent != parentWidget())
        setParent(parent, windowFlags());
    updateButtonAttributes(std::move(dvd), std::move(page), std::move(item), std::move(library));
    setWindowModality(Qt::ApplicationModal);
    return exec();
}

void ButtonEditWindowController::updateButtonAttributes(std::shared_ptr<DVDResource> dvd,
    std::shared_ptr<DVDPage> page, std::shared_ptr<DVDPageItem> item,
    std::shared_ptr<DVDLibraryResource> library)
{
    m_dvd = std::move(dvd);
    m_page = std::move(page);
    m_item = std::move(item);
    m_library = std::move(library);
    if (!m_item)
        return;
    initDefaultButtonMediaTextSource();
    m_buttonUseType = m_item->buttonUseType() == 0 ? 0 : 1;
    m_pictureChoice->setChecked(m_buttonUseType == 0);
    m_textChoice->setChecked(m_buttonUseType != 0);
    updateSelfZoomSlider();
    m_isButtonType = m_item->isButtonItem();
    if (!m_isButtonType) {
        refreshMarks();
        return;
    }
    const auto resource = m_item->buttonResource();
    loadButtonVieWithType(resource ? buttonType(*resource) : 0);
}

void ButtonEditWindowController::initDefaultButtonMediaTextSource()
{
    if (m_item->textSource())
        return;
    auto text = std::make_shared<EffectTextImage>();
    const int64_t type = m_item->type();
    text->setTextString(type == DVDPageItem::PlayButton ? QStringLiteral("Play")
            : type == DVDPageItem::PreviousButton       ? QStringLiteral("Previous")
                                                        : QStringLiteral("Next"));
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(30);
    text->setTextFont(font);
    text->setMedia(m_item);
    text->setBackgroundType(0);
    text->setBackgroundColor(QColor(128, 0, 128));
    m_item->setTextSource(text);
    ControllerFunction::displayMenuCanvas();
}

void ButtonEditWindowController::loadButtonVieWithType(int kind)
{
    qDeleteAll(m_cells);
    m_cells.clear();
    const auto add = [this](const std::shared_ptr<DVDLibraryButtonResource> &button) {
        auto *view = new SingleButtonView(button, m_grid);
        view->setClickHandler([this](SingleButtonView *v) { cellClicked(v); });
        m_cells << view;
    };
    if (m_library)
        for (const auto &button : m_library->buttons())
            if (kind == 0 || buttonType(*button) == kind)
                add(button);
    if (m_dvd)
        for (const auto &custom : m_dvd->customButtonImageResourceArray())
            if (custom->type() == kind)
                add(custom);
    const GridLayout grid = layoutButtonView(int(m_cells.size()), float(gridWidth),
        float(m_scroll->height() - 2 * m_scroll->frameWidth()));
    for (int i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->setGeometry(grid.cells[i]);
        m_cells[i]->show();
    }
    m_grid->resize(gridWidth, int(std::ceil(grid.height)));
    refreshMarks();
}

void ButtonEditWindowController::refreshMarks()
{
    const auto current = m_item ? m_item->buttonResource() : nullptr;
    for (SingleButtonView *view : m_cells)
        view->setMarked(current && current->isEqualToResource(view->btnSource()));
}

void ButtonEditWindowController::cellClicked(SingleButtonView *view)
{
    if (!m_isButtonType || !m_item)
        return;
    m_item->setButtonResource(view->btnSource());
    refreshMarks();
    ControllerFunction::displayMenuCanvas();
}

void ButtonEditWindowController::updateSelfZoomSlider()
{
    m_zoomSlider->setVisible(m_buttonUseType == 0);
    if (!m_item)
        return;
    const QRectF frame = m_item->frame();
    std::vector<std::pair<int64_t, QRectF>> others;
    if (m_page)
        for (const auto &item : m_page->itemArray())
            others.emplace_back(item->type(), item->frame());
    const QRectF canvas = m_dvd ? m_dvd->menuCanvasRect() : QRectF(0, 0, 854, 480);
    m_maxZoom = getMaxZoomFunction(frame, canvas, others);
    // A button without width, or one already narrower than 30, has no room to shrink: the
    // range never runs backwards.
    m_minZoom = frame.width() > 0 ? float(30 / frame.width()) : 1.0f;
    m_minZoom = std::min(m_minZoom, m_maxZoom);
    m_zoomValue = 1.0f;
    if (m_buttonUseType != 1)
        m_oldFrame = frame;
    m_loading = true;
    const float span = m_maxZoom - m_minZoom;
    m_zoomSlider->setValue(
        span > 0 ? int(std::lround((1.0f - m_minZoom) / span * zoomSteps)) : zoomSteps);
    m_loading = false;
}

void ButtonEditWindowController::zoomChangedAction(float zoom)
{
    if (!m_item)
        return;
    m_zoomValue = std::clamp(zoom, m_minZoom, std::max(m_minZoom, m_maxZoom));
    const QSizeF size(float(std::trunc(m_oldFrame.width())) * m_zoomValue,
        float(std::trunc(m_oldFrame.height())) * m_zoomValue);
    const QRectF frame = CommonFunction::rectForCenter(m_oldFrame.center(), size);
    m_item->setFrame(frame);
    m_item->setTitleOldFrame(frame);
    ControllerFunction::displayMenuCanvas();
}

void ButtonEditWindowController::useImageOrTextAction(int64_t useType)
{
    if (!m_item)
        return;
    m_buttonUseType = useType == 0 ? 0 : 1;
    if (m_buttonUseType == 1) {
        m_item->setTitleOldFrame(m_item->frame());
        if (const auto text = m_item->textSource())
            text->updaeDVDPageItemFrameWhenSizeChanged(*text);
    } else {
        m_item->setFrame(m_item->titleOldFrame());
    }
    m_item->setButtonUseType(m_buttonUseType);
    m_pictureChoice->setChecked(m_buttonUseType == 0);
    m_textChoice->setChecked(m_buttonUseType == 1);
    updateSelfZoomSlider();
    ControllerFunction::displayMenuCanvas();
}

void ButtonEditWindowController::chooseButtonLocalImagePath(const QString &path)
{
    if (path.isEmpty() || !m_item)
        return;
    m_loading = true;
    m_chooseImage->setEnabled(false);
    MenuDialogWorker::run<bool>(
        this, [path] { return !ControllerFunction::getNSImageFromPath(path).isNull(); },
        [this, path](bool readable) {
            m_loading = false;
            m_chooseImage->setEnabled(true);
            if (!readable) {
                MenuDialogPanels::showAlert(
                    this, QStringLiteral("The picture cannot be read:\n%1").arg(path));
                return;
            }
            const auto current = m_item->buttonResource();
            const int kind = current ? buttonType(*current) : 0;
            auto custom = CustomButtonImageResource::createCustomButtonResourceWithPath(path);
            custom->setType(kind);
            m_item->setButtonResource(custom);
            if (m_dvd)
                m_dvd->addCustomButtonImageResource(custom);
            loadButtonVieWithType(kind);
            ControllerFunction::displayMenuCanvas();
        });
}

void ButtonEditWindowController::windowDidClose()
{
    m_openPanel->hide();
    MenuDialogFollowUps::setDocumentEdited();
}
