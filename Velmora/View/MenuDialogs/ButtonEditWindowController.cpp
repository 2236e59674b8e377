/*
 * Runs the button dialog and writes each change straight into the loaded page item. Loading an
 * item gives it a text if it has none, sets the picture or text page, takes its frame as the base
 * for zooming and fills the grid and panels. From then on the radios, the slider, the grid cells
 * and the file chooser each change the item and finish in itemChanged, which refreshes the editor.
 * The current page number, the zoom base and the item are shared by these paths, so the page
 * number must be set before the zoom controls are updated.
 */
#include "View/MenuDialogs/ButtonEditWindowController.h"

#include "AppExtention/Convert/CustomButtonImageResource.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/MenuEditViewController.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "AppExtention/SkippedFiles.h"
#include "AppExtention/ViewExtention.h"
#include "View/MenuDialogs/ImageFilePanel.h"
#include "View/MenuDialogs/MenuDialogControls.h"
#include "View/MenuDialogs/MenuItemZoom.h"
#include "View/MenuDialogs/ResourceCellView.h"
#include "View/MenuDialogs/ResourceGridView.h"
#include "View/MenuDialogs/SingleButtonView.h"
#include "View/MenuDialogs/TextShadowPanel.h"
#include "View/MenuDialogs/TextStylePanel.h"
#include "View/MenuEditView/TextItem/EffectTextImage.h"

#include <menus/DVDLibraryButtonResource.h>
#include <menus/DVDLibraryResource.h>

#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ButtonEditWindowController::ButtonEditWindowController(QObject *parent)
    : QObject(parent)
{
    buildWindow();
    // Set-up: picture page, every template button.
    m_buttonUseType = 0;
    m_tabs->setCurrentIndex(0);
    // No item is loaded yet, so kind 0 fills the grid with all the template buttons.
    loadButtonVieWithType(0);
}

ButtonEditWindowController::~ButtonEditWindowController()
{
    // The window is created without a parent, so nothing else in this class frees it; the panels,
    // the controls and the undo stack go with it. The guarded pointer is null if the window is
    // already gone, and deleting null does nothing.
    delete m_window;
}

void ButtonEditWindowController::setHost(MenuEditViewController *host)
{
    m_host = host;
    m_textPanel->setHost(host);
    m_shadowPanel->setHost(host);
}

void ButtonEditWindowController::setLibrary(std::shared_ptr<DVDLibraryResource> library)
{
    // The grid is rebuilt at once for the loaded item's kind, because its cells still show the
    // former library.
    m_library = std::move(library);
    loadButtonVieWithType(currentKind());
}

MenuEditViewController *ButtonEditWindowController::host() const
{
    // The result may be null, so callers must test it before use.
    return MenuDialogControls::editor(m_host);
}

std::shared_ptr<DVDLibraryResource> ButtonEditWindowController::library() const
{
    // The application's library is asked for on each call and not stored, so m_library stays null
    // unless one was set explicitly.
    return m_library ? m_library : ControllerFunction::appDelegate().dvdLibSource();
}

std::shared_ptr<DVDResource> ButtonEditWindowController::disc() const
{
    return m_dvd ? m_dvd : ControllerFunction::appDelegate().dvd();
}

void ButtonEditWindowController::redraw()
{
    MenuDialogControls::redrawCanvas(m_host);
}

void ButtonEditWindowController::itemChanged()
{
    MenuDialogControls::itemChanged(m_host);
}

void ButtonEditWindowController::markEdited()
{
    MenuDialogControls::markDocumentEdited(m_host);
}

void ButtonEditWindowController::windowClosed()
{
    // The text is put right before itemChanged, so that the editor is refreshed with the final
    // words. Without a loaded item there is no text to check.
    if (m_item)
        m_textPanel->refuseEmptyText();
    itemChanged();
    markEdited();
}

void ButtonEditWindowController::buildWindow()
{
    m_window = new QDialog;
    m_window->setWindowTitle(QStringLiteral("Button Edit"));
    m_window->setAccessibleName(QStringLiteral("Button Edit"));
    m_window->setStyleSheet(QStringLiteral("QDialog { background-color: rgb(40, 40, 40); }"));
    // Created before the text panel, which receives it in its constructor, and used again for the
    // window's undo actions, so both work on the same history.
    m_undoStack = new QUndoStack(m_window);
    auto *column = new QVBoxLayout(m_window);

    auto *modeRow = new QHBoxLayout;
    m_pictureRadio = new QRadioButton(QStringLiteral("Picture"), m_window);
    m_pictureRadio->setAccessibleName(QStringLiteral("Picture"));
    m_textRadio = new QRadioButton(QStringLiteral("Text"), m_window);
    m_textRadio->setAccessibleName(QStringLiteral("Text"));
    auto *group = new QButtonGroup(m_window);
    // The ids 0 and 1 serve as the use type stored in the item and match the order in which the
    // two tabs are added below.
    group->addButton(m_pictureRadio, 0);
    group->addButton(m_textRadio, 1);
    m_pictureRadio->setChecked(true);
    modeRow->addWidget(m_pictureRadio);
    modeRow->addWidget(m_textRadio);
    modeRow->addStretch(1);
    column->addLayout(modeRow);

    m_tabs = new QTabWidget(m_window);
    m_tabs->setAccessibleName(QStringLiteral("Button Type"));
    MenuDialogControls::hideTabBar(m_tabs); // the radio chooses the page
    auto *picturePage = new QWidget(m_tabs);
    auto *pictureColumn = new QVBoxLayout(picturePage);
    m_grid = new ResourceGridView(QStringLiteral("Buttons"), picturePage);
    pictureColumn->addWidget(m_grid, 1);
    auto *choose = new QPushButton(QStringLiteral("Choose Picture…"), picturePage);
    choose->setAccessibleName(QStringLiteral("Choose Picture"));
    pictureColumn->addWidget(choose, 0, Qt::AlignLeft);
    m_tempZoomContainerView = new QWidget(picturePage);
    m_tempZoomContainerView->setAccessibleName(QStringLiteral("Zoom"));
    // The layout installs itself on the container, and the zoom row is added through it further
    // down, so it must exist by then.
    new QVBoxLayout(m_tempZoomContainerView);
    m_tempZoomContainerView->layout()->setContentsMargins(0, 0, 0, 0);
    pictureColumn->addWidget(m_tempZoomContainerView);
    m_tabs->addTab(picturePage, QStringLiteral("Picture"));

    m_textPanel = new TextStylePanel(TextStylePanel::Mode::ButtonDialog, m_undoStack, m_tabs);
    m_tabs->addTab(m_textPanel, QStringLiteral("Text"));
    column->addWidget(m_tabs, 1);

    m_zoomControlView = new QWidget(m_tempZoomContainerView);
    auto *zoomRow = new QHBoxLayout(m_zoomControlView);
    zoomRow->setContentsMargins(0, 0, 0, 0);
    zoomRow->addWidget(new QLabel(QStringLiteral("Size"), m_zoomControlView));
    m_zoomSlider = new QSlider(Qt::Horizontal, m_zoomControlView);
    m_zoomSlider->setRange(0, MenuItemZoom::sliderSteps);
    m_zoomSlider->setAccessibleName(QStringLiteral("Item size"));
    zoomRow->addWidget(m_zoomSlider, 1);
    m_tempZoomContainerView->layout()->addWidget(m_zoomControlView);

    // Placed below the tabs and not on a page, so the shadow controls stay visible for pictures
    // and texts alike.
    m_shadowPanel = new TextShadowPanel(m_window);
    column->addWidget(m_shadowPanel);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), m_window);
    close->setAccessibleName(QStringLiteral("Close"));
    closeRow->addWidget(close);
    column->addLayout(closeRow);
    m_window->resize(540, 760);
    ViewExtention::noDefaultButtons(m_window);
    MenuDialogControls::addUndoActions(m_window, m_undoStack);

    connect(close, &QPushButton::clicked, m_window, &QDialog::accept);
    // However the window closes, its closing work runs.
    connect(m_window, &QDialog::finished, this, &ButtonEditWindowController::windowClosed);
    // Qt sends idClicked for user clicks but not for setChecked, so loading an item does not run
    // the switch between picture and text.
    connect(group, &QButtonGroup::idClicked, this, &ButtonEditWindowController::setButtonUseType);
    connect(choose, &QPushButton::clicked, this,
        &ButtonEditWindowController::chooseButtonLocalImageAction);
    connect(m_zoomSlider, &QSlider::valueChanged, this, [this](int position) {
        // Moving the slider from code also sends valueChanged. Without this test, showing a zoom
        // would replace the exact value by the one of the nearest slider step and resize the item.
        if (m_loading)
            return;
        m_zoomValue = MenuItemZoom::zoomAtSliderPosition(position, m_minZoom, m_maxZoom);
        zoomChangedAction();
    });
}

// Blocks until the dialog is closed, and windowClosed has run by the time it returns. The item
// remains loaded afterwards, until another one replaces it.
void ButtonEditWindowController::editButtonItem(const std::shared_ptr<DVDPageItem> &item)
{
    updateButtonAttributes(item);
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->exec();
}

// --- kinds and grid ---

int ButtonEditWindowController::buttonType(const DVDLibraryButtonResource &button)
{
    // Only the end of the name counts: "round-play" is a play button, "round-Play" and
    // "play-round" have no kind. No name can match two of the suffixes, so the order of the tests
    // does not matter.
    const QString name = button.name();
    if (name.endsWith(QStringLiteral("-pre"), Qt::CaseSensitive))
        return CustomButtonImageResource::Previous;
    if (name.endsWith(QStringLiteral("-play"), Qt::CaseSensitive))
        return CustomButtonImageResource::Play;
    if (name.endsWith(QStringLiteral("-next"), Qt::CaseSensitive))
        return CustomButtonImageResource::Next;
    return CustomButtonImageResource::None;
}

std::vector<std::shared_ptr<DVDLibraryButtonResource>> ButtonEditWindowController::buttonsOfKind(
    int kind, const DVDLibraryResource *library, const DVDResource *dvd)
{
    std::vector<std::shared_ptr<DVDLibraryButtonResource>> buttons;
    // Kind 0 lets every template through but, for own buttons, means only those stored with type
    // 0. With templates "a-pre" and "b-play" and an own button of type 2, kind 2 gives "b-play"
    // and the own one, while kind 0 gives just the two templates.
    if (library)
        for (const auto &button : library->buttons())
            if (button && (kind == 0 || buttonType(*button) == kind))
                buttons.push_back(button);
    if (dvd)
        for (const auto &custom : dvd->customButtonImageResourceArray())
            if (custom && custom->type() == kind)
                buttons.push_back(custom);
    return buttons;
}

int ButtonEditWindowController::currentKind() const
{
    const auto resource = m_item ? m_item->buttonResource() : nullptr;
    // 0 stands for no item, for an item without a resource and for a name without a known suffix.
    return resource ? buttonType(*resource) : 0;
}

void ButtonEditWindowController::loadButtonVieWithType(int kind)
{
    const auto lib = library();
    const auto dvd = disc();
    // The list and the cells are built in the same order and must be replaced together, since
    // selectButtonAt uses an index into this list.
    m_gridButtons = buttonsOfKind(kind, lib.get(), dvd.get());
    std::vector<ResourceCellView *> cells;
    for (const auto &button : m_gridButtons)
        cells.push_back(new SingleButtonView(button, this));
    m_grid->setCells(std::move(cells));
}

void ButtonEditWindowController::layoutButtonView()
{
    m_grid->layoutCells();
}

std::vector<ResourceCellView *> ButtonEditWindowController::buttonCells() const
{
    return m_grid->cells();
}

void ButtonEditWindowController::selectButtonAt(int index)
{
    // The sign is tested first, because a negative index would turn into a huge number in the
    // cast. An index outside the list does nothing.
    if (index >= 0 && size_t(index) < m_gridButtons.size())
        selectButtonResource(m_gridButtons[size_t(index)]);
}

void ButtonEditWindowController::selectButtonResource(
    const std::shared_ptr<DVDLibraryButtonResource> &button)
{
    // An item that is not a button can be loaded too; its picture must not be replaced by a click
    // in the grid.
    if (!m_isButtonType || !m_item || !button)
        return;
    m_item->setButtonResource(button);
    // The picture's proportions give the button its frame.
    m_item->updateItemImage();
    m_grid->updateCells();
    itemChanged();
}

// --- opening ---

void ButtonEditWindowController::initDefaultButtonMediaTextSource(
    const std::shared_ptr<DVDPageItem> &item)
{
    // An existing text is kept, so opening the dialog again does not reset what the user wrote.
    if (!item || item->textSource())
        return;
    auto text = std::make_shared<EffectTextImage>();
    const int64_t type = item->type();
    text->setTextString(type == DVDPageItem::PlayButton ? QStringLiteral("Play")
            : type == DVDPageItem::PreviousButton       ? QStringLiteral("Previous")
                                                        : QStringLiteral("Next"));
    // This is a copy: the new size reaches the text only through setTextFont.
    QFont font = text->textFont();
    font.setPointSizeF(30);
    text->setTextFont(font);
    text->setMedia(item);
    text->setBackgroundType(EffectTextImage::BackgroundNone);
    text->setBackgroundColor(QColor(128, 0, 128));
    item->setTextSource(text);
}

void ButtonEditWindowController::updateButtonAttributes(const std::shared_ptr<DVDPageItem> &item)
{
    if (!item)
        return;
    m_item = item;
    // The panels and the lines below rely on a text being there, even for a button that shows a
    // picture.
    if (!item->textSource()) {
        initDefaultButtonMediaTextSource(item);
        redraw();
    }
    item->textSource()->setMedia(item);
    // Set before the zoom calls below, which read it to show or hide the slider row and to decide
    // whether the frame becomes the zoom base.
    m_buttonUseType = int(item->buttonUseType());
    m_tabs->setCurrentIndex(m_buttonUseType == 0 ? 0 : 1);
    {
        const QSignalBlocker a(m_pictureRadio), b(m_textRadio);
        (m_buttonUseType == 0 ? m_pictureRadio : m_textRadio)->setChecked(true);
    }
    flushZoomControlViewSuperview();
    updateSelfZoomSlider();
    // For other items the dialog stops here: the grid keeps its buttons but takes no clicks, and
    // the text and shadow panels are not loaded.
    if (!item->isButtonItem()) {
        m_isButtonType = false;
        m_grid->updateCells();
        return;
    }
    m_isButtonType = true;
    loadButtonVieWithType(currentKind());
    m_textPanel->updateTextMediaAttributes(item);
    m_shadowPanel->updateShadowAttributes(item);
}

// --- picture or text, zoom ---

void ButtonEditWindowController::setButtonUseType(int type)
{
    m_buttonUseType = type;
    useImageOrTextAction();
}

void ButtonEditWindowController::useImageOrTextAction()
{
    if (!m_item)
        return;
    {
        const QSignalBlocker a(m_pictureRadio), b(m_textRadio);
        (m_buttonUseType == 0 ? m_pictureRadio : m_textRadio)->setChecked(true);
    }
    if (m_buttonUseType != 0) {
        // The picture's frame is put aside before the text fits the item to its own size. Going
        // back to the picture restores it: a 100 x 40 button is 100 x 40 again, however large its
        // text was.
        m_item->setTitleOldFrame(m_item->frame());
        if (const auto text = m_item->textSource()) {
            text->setMedia(m_item);
            text->updaeDVDPageItemFrameWhenSizeChanged(*text);
        }
        m_tabs->setCurrentIndex(1);
    } else {
        m_item->setFrame(m_item->titleOldFrame());
        m_tabs->setCurrentIndex(0);
    }
    m_item->setButtonUseType(m_buttonUseType);
    flushZoomControlViewSuperview();
    // Runs after the frame was switched, so a restored picture frame becomes the new base at zoom
    // 1.
    updateSelfZoomSlider();
    itemChanged();
}

void ButtonEditWindowController::flushZoomControlViewSuperview()
{
    // Text buttons have no zoom.
    m_zoomControlView->setVisible(m_buttonUseType == 0);
}

void ButtonEditWindowController::updateSelfZoomSlider()
{
    if (!m_item)
        return;
    const auto *editor = host();
    // Without an editor the range is worked out from an empty canvas and no items.
    const auto range
        = MenuItemZoom::range(m_item->frame(), editor ? editor->menuCanvasRect() : QRectF(),
            editor ? editor->sourceArray() : MenuEditViewController::ItemList {});
    m_minZoom = range.min;
    m_maxZoom = range.max;
    m_zoomValue = 1.0f;
    // Zoom 1 means the frame as it is now. A text's frame is not taken as the base, as it follows
    // the words and not the zoom.
    if (m_buttonUseType != 1)
        m_oldFrame = m_item->frame();
    showZoomSlider();
}

void ButtonEditWindowController::showZoomSlider()
{
    // The flag keeps the slider's handler from acting on this change, so m_zoomValue keeps its
    // exact value while the slider shows the matching whole step.
    m_loading = true;
    m_zoomSlider->setValue(MenuItemZoom::sliderPosition(m_zoomValue, m_minZoom, m_maxZoom));
    m_loading = false;
}

void ButtonEditWindowController::setZoomValue(float zoom)
{
    // std::clamp needs the minimum not to exceed the maximum. With the initial range of 0 to 1, a
    // zoom of 1.5 becomes 1.
    m_zoomValue = std::clamp(zoom, m_minZoom, m_maxZoom);
    showZoomSlider();
    // Called here because showZoomSlider silences the slider's own handler.
    zoomChangedAction();
}

void ButtonEditWindowController::zoomChangedAction()
{
    if (!m_item)
        return;
    // Worked out from the base frame and not from the current one, so steps do not multiply: 1.5
    // followed by 2 gives zoom 2 of the base, not 3.
    const QRectF frame = MenuItemZoom::zoomedFrame(m_oldFrame, m_zoomValue);
    m_item->setFrame(frame);
    // The stored picture frame follows, so a later return from text brings back the zoomed size.
    m_item->setTitleOldFrame(frame);
    itemChanged();
}

// --- own pictures ---

bool ButtonEditWindowController::takeButtonLocalImageFile(const QString &path)
{
    if (!m_item)
        return false;
    // Checked before it becomes a button: a picture that does not load is refused.
    QString why;
    if (ControllerFunction::getNSImageFromPath(path, &why).isNull()) {
        const SkippedFiles::List skipped { SkippedFile { path, why } };
        // A presenter that was set takes the place of the standard message. At this point neither
        // the item nor the project has been touched.
        if (m_alertPresenter)
            m_alertPresenter(m_window, SkippedFiles::message(skipped));
        else
            SkippedFiles::show(m_window, skipped);
        return false;
    }
    const auto custom = CustomButtonImageResource::createCustomButtonResourceWithPath(path);
    if (!custom)
        return false;
    // Read before the new resource is set, because currentKind goes by the name of the item's
    // present resource. The stored type then places the own button in the grid of that kind.
    const int kind = currentKind();
    custom->setType(kind);
    m_item->setButtonResource(custom);
    // Without a disc the item still gets the picture, but it joins no project list and so does not
    // appear in the grid.
    if (const auto dvd = disc())
        dvd->addCustomButtonImageResource(custom);
    m_item->updateItemImage();
    // Reloaded after the button was added to the disc, so that the new cell is included.
    loadButtonVieWithType(kind);
    itemChanged();
    return true;
}

void ButtonEditWindowController::chooseButtonLocalImageAction()
{
    // The callback holds a guarded pointer: if the controller is destroyed before a file is
    // chosen, the choice is dropped.
    QPointer<ButtonEditWindowController> self(this);
    ImageFilePanel::open(m_window, QStringLiteral("Choose Picture"), [self](const QString &path) {
        if (self)
            self->takeButtonLocalImageFile(path);
    });
}
