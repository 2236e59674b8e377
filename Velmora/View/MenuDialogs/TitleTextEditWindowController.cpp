/*
 * Drives two modal dialogs that edit one menu page item at a time: one switches a title between
 * rounded picture, framed picture and text, the other edits static text. Both share a single text
 * style panel, a single shadow panel and one undo stack; the panels are moved into whichever
 * dialog or tab is being shown. Loading an item copies its values into the controls with signals
 * held back, so that filling a control does not count as an edit. After that, user changes go
 * straight to the item held in m_item, and most then redraw the host's canvas.
 */
#include "View/MenuDialogs/TitleTextEditWindowController.h"

#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDPageItemSlots.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Float2_2StringTransformer.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/MenuEditViewController.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "AppExtention/ViewExtention.h"
#include "AppTheme/AccessiblePurpose.h"
#include "View/MenuDialogs/ImageFilePanel.h"
#include "View/MenuDialogs/MenuDialogControls.h"
#include "View/MenuDialogs/MenuItemZoom.h"
#include "View/MenuDialogs/PictureWell.h"
#include "View/MenuDialogs/ResourceCellView.h"
#include "View/MenuDialogs/ResourceGridView.h"
#include "View/MenuDialogs/TextShadowPanel.h"
#include "View/MenuDialogs/TextStylePanel.h"
#include "View/MenuEditView/TextItem/EffectTextImage.h"

#include <menus/DVDLibraryFrameResource.h>
#include <menus/DVDLibraryResource.h>
#include <timeline/PlayableMovie.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Makes an empty, margin-free slot for one of the shared panels. The layout set here is what
// moveInto adds to, so a box without a layout cannot be used as a target.
QWidget *container(QWidget *parent, const QString &name)
{
    auto *box = new QWidget(parent);
    box->setAccessibleName(name);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    return box;
}

// Shows the single panel in the container; nothing when it is already there.
void moveInto(QWidget *panel, QWidget *box)
{
    if (!panel || !box || panel->parentWidget() == box)
        return;
    // Adding the panel to this layout reparents it and so takes it out of its former box. Qt hides
    // a widget when its parent changes, hence the show() that follows.
    box->layout()->addWidget(panel);
    panel->show();
}

// The rounding and the still's seconds show two decimals: the rounding slider's step and a
// hundredth of a second. Both are read back by the text's leading number.
const Float2_2StringTransformer twoDecimals {};

} // namespace

TitleTextEditWindowController::TitleTextEditWindowController(QObject *parent)
    : QObject(parent)
{
    // The order matters: buildWindow creates the undo stack that buildStaticTextWindow attaches
    // its actions to, and the frame grid that loadFrameView fills.
    buildWindow();
    buildStaticTextWindow();
    // Set-up before first use.
    loadFrameView();
    showTab(0);
}

TitleTextEditWindowController::~TitleTextEditWindowController()
{
    // Both dialogs are created without a parent, so nothing else in this class would free them.
    // Each one also deletes the shared panels that happen to be inside it at that moment.
    delete m_window;
    delete m_textEditWindow;
}

void TitleTextEditWindowController::setHost(MenuEditViewController *host)
{
    m_host = host;
    m_textPanel->setHost(host);
    m_shadowPanel->setHost(host);
}

// Swaps the source of the frame grid and refills it at once. A null library is allowed:
// loadFrameView and selectFrameAt then fall back to the application's own library.
void TitleTextEditWindowController::setLibrary(std::shared_ptr<DVDLibraryResource> library)
{
    m_library = std::move(library);
    loadFrameView();
}

MenuEditViewController *TitleTextEditWindowController::host() const
{
    return MenuDialogControls::editor(m_host);
}

// Without an editor the result is an empty rectangle, which then goes into the zoom range and
// canvas limit calculations as it is.
QRectF TitleTextEditWindowController::canvasRect() const
{
    const auto *editor = host();
    return editor ? editor->menuCanvasRect() : QRectF();
}

void TitleTextEditWindowController::redraw()
{
    MenuDialogControls::redrawCanvas(m_host);
}

void TitleTextEditWindowController::repositionItemBar()
{
    if (auto *editor = host())
        editor->updateItemControlViewFrame();
}

void TitleTextEditWindowController::markEdited()
{
    MenuDialogControls::markDocumentEdited(m_host);
}

// Runs for both dialogs, since each connects its finished signal here. The empty-text check
// applies only while the text panel is showing the item being edited; after editing a rounded or
// framed picture the panel may still hold an earlier item, which must be left alone.
void TitleTextEditWindowController::windowClosed()
{
    if (m_item && m_textPanel->item() == m_item)
        m_textPanel->refuseEmptyText();
    repositionItemBar();
    markEdited();
}

// --- windows ---

void TitleTextEditWindowController::buildWindow()
{
    m_window = new QDialog;
    m_window->setWindowTitle(QStringLiteral("Frame Edit"));
    m_window->setAccessibleName(QStringLiteral("Frame Edit"));
    m_window->setStyleSheet(QStringLiteral("QDialog { background-color: rgb(40, 40, 40); }"));
    MenuDialogControls::takeFocusOnBackgroundClick(m_window);
    // Created before the text panel because that panel takes the stack in its constructor. It
    // belongs to this window, although the static text window uses it too.
    m_undoStack = new QUndoStack(m_window);
    m_textPanel = new TextStylePanel(TextStylePanel::Mode::TitleDialog, m_undoStack, m_window);
    m_shadowPanel = new TextShadowPanel(m_window);
    m_imageTypeControlView = buildImageTypeControls();

    auto *column = new QVBoxLayout(m_window);
    auto *modeRow = new QHBoxLayout;
    m_pictureRadio = new QRadioButton(QStringLiteral("Picture"), m_window);
    m_pictureRadio->setAccessibleName(QStringLiteral("Picture"));
    m_textRadio = new QRadioButton(QStringLiteral("Text"), m_window);
    m_textRadio->setAccessibleName(QStringLiteral("Text"));
    m_radioGroup = new QButtonGroup(m_window);
    // These ids are what idClicked hands to setRadioSelectIndex, where 1 means text and any other
    // value means picture.
    m_radioGroup->addButton(m_pictureRadio, 0);
    m_radioGroup->addButton(m_textRadio, 1);
    m_pictureRadio->setChecked(true);
    m_useFrameCheckBox = new QCheckBox(QStringLiteral("Use Frame"), m_window);
    m_useFrameCheckBox->setAccessibleName(QStringLiteral("Use Frame"));
    m_useFrameCheckBox->setChecked(true);
    modeRow->addWidget(m_pictureRadio);
    modeRow->addWidget(m_textRadio);
    modeRow->addStretch(1);
    modeRow->addWidget(m_useFrameCheckBox);
    column->addLayout(modeRow);
    auto *zoomRow = new QHBoxLayout;
    zoomRow->addWidget(new QLabel(QStringLiteral("Size"), m_window));
    m_zoomSlider = new QSlider(Qt::Horizontal, m_window);
    // The slider counts steps, not zoom factors. MenuItemZoom converts in both directions using
    // the current minimum and maximum, so the range here stays the same for each item.
    m_zoomSlider->setRange(0, MenuItemZoom::sliderSteps);
    m_zoomSlider->setAccessibleName(QStringLiteral("Item size"));
    zoomRow->addWidget(m_zoomSlider, 1);
    column->addLayout(zoomRow);

    m_tabs = new QTabWidget(m_window);
    m_tabs->setAccessibleName(QStringLiteral("Title Type"));
    MenuDialogControls::hideTabBar(m_tabs); // the radio and the check box choose the tab

    // The order of the addTab calls fixes the indexes passed to showTab: 0 is rounded, 1 is framed
    // and 2 is text. Inserting a tab before one of them would break those calls.
    auto *rounded = new QWidget(m_tabs);
    auto *roundedColumn = new QVBoxLayout(rounded);
    auto *roundRow = new QHBoxLayout;
    roundRow->addWidget(new QLabel(QStringLiteral("Round"), rounded));
    m_roundSlider = new QSlider(Qt::Horizontal, rounded);
    m_roundSlider->setRange(0, 100);
    m_roundSlider->setAccessibleName(QStringLiteral("Round"));
    m_roundField = new QLineEdit(rounded);
    m_roundField->setAccessibleName(QStringLiteral("Round Value"));
    m_roundField->setFixedWidth(56);
    roundRow->addWidget(m_roundSlider, 1);
    roundRow->addWidget(m_roundField);
    roundedColumn->addLayout(roundRow);
    m_roundImageContainer = container(rounded, QStringLiteral("Picture Source"));
    m_roundShadowContainer = container(rounded, QStringLiteral("Shadow"));
    roundedColumn->addWidget(m_roundImageContainer);
    roundedColumn->addWidget(m_roundShadowContainer);
    roundedColumn->addStretch(1);
    m_tabs->addTab(rounded, QStringLiteral("Rounded"));

    auto *framed = new QWidget(m_tabs);
    auto *framedColumn = new QVBoxLayout(framed);
    m_frameGrid = new ResourceGridView(QStringLiteral("Frames"), framed);
    framedColumn->addWidget(m_frameGrid, 1);
    m_frameImageContainer = container(framed, QStringLiteral("Picture Source"));
    m_frameShadowContainer = container(framed, QStringLiteral("Shadow"));
    framedColumn->addWidget(m_frameImageContainer);
    framedColumn->addWidget(m_frameShadowContainer);
    m_tabs->addTab(framed, QStringLiteral("Framed"));

    auto *textTab = new QWidget(m_tabs);
    auto *textColumn = new QVBoxLayout(textTab);
    m_textContainer = container(textTab, QStringLiteral("Text Style"));
    m_textTitleShadowContainer = container(textTab, QStringLiteral("Shadow"));
    textColumn->addWidget(m_textContainer);
    textColumn->addWidget(m_textTitleShadowContainer);
    textColumn->addStretch(1);
    m_tabs->addTab(textTab, QStringLiteral("Text"));
    column->addWidget(m_tabs, 1);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), m_window);
    close->setAccessibleName(QStringLiteral("Close"));
    closeRow->addWidget(close);
    column->addLayout(closeRow);
    m_window->resize(560, 720);

    // Every panel starts in a place of its own, so the first showing lays out as later ones.
    moveInto(m_imageTypeControlView, m_frameImageContainer);
    moveInto(m_shadowPanel, m_frameShadowContainer);
    moveInto(m_textPanel, m_textContainer);
    ViewExtention::noDefaultButtons(m_window);
    MenuDialogControls::addUndoActions(m_window, m_undoStack);

    connect(close, &QPushButton::clicked, m_window, &QDialog::accept);
    // However the window closes (button, Escape, window manager), its closing work runs.
    connect(m_window, &QDialog::finished, this, &TitleTextEditWindowController::windowClosed);
    // idClicked and the check box's clicked signal come from user clicks, not from setChecked.
    // Loading an item can therefore set these buttons without converting the item to another type.
    connect(m_radioGroup, &QButtonGroup::idClicked, this,
        &TitleTextEditWindowController::setRadioSelectIndex);
    connect(
        m_useFrameCheckBox, &QCheckBox::clicked, this, &TitleTextEditWindowController::setUseFrame);
    // valueChanged also fires when code moves the slider, so a load in progress is ignored here.
    // Otherwise, opening the window could resize the item.
    connect(m_zoomSlider, &QSlider::valueChanged, this, [this](int position) {
        if (m_loading)
            return;
        m_zoomValue = MenuItemZoom::zoomAtSliderPosition(position, m_minZoom, m_maxZoom);
        zoomChangedAction();
    });
    connect(m_roundSlider, &QSlider::valueChanged, this, [this](int position) {
        if (m_loading)
            return;
        // The slider works in hundredths: position 37 is stored as a rounding of 0.37.
        m_titleRoundValue = position / 100.0;
        roundChangeUseSlider();
    });
    // editingFinished comes on Return or when the field loses focus, so a half-typed number such
    // as "0." is not applied while the user is still typing.
    connect(m_roundField, &QLineEdit::editingFinished, this,
        &TitleTextEditWindowController::roundChangeUseField);
}

// Builds the one picture source view that showPictureMode moves between the rounded and framed
// tabs. Three source choices share two pages: page 0 holds the still's time controls and page 1
// the local picture.
QWidget *TitleTextEditWindowController::buildImageTypeControls()
{
    auto *view = new QWidget(m_window);
    view->setAccessibleName(QStringLiteral("Picture Source"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    m_imageTypePopup = new QComboBox(view);
    // The chosen index is stored in the item unchanged as its picture source, so the order of
    // these entries has to match the values the item uses.
    m_imageTypePopup->addItems(
        { QStringLiteral("Video"), QStringLiteral("Video Image"), QStringLiteral("Local Image") });
    AccessiblePurpose::nameComboBox(m_imageTypePopup, QStringLiteral("Picture Source"));
    column->addWidget(m_imageTypePopup);
    m_imageTabView = new QStackedWidget(view);
    auto *still = new QWidget(m_imageTabView);
    auto *stillRow = new QHBoxLayout(still);
    m_imageFromTimeSlider = new QSlider(Qt::Horizontal, still);
    m_imageFromTimeSlider->setAccessibleName(QStringLiteral("Still Time"));
    m_videoTimeField = new QLineEdit(still);
    m_videoTimeField->setAccessibleName(QStringLiteral("Still Time Value"));
    m_videoTimeField->setFixedWidth(72);
    stillRow->addWidget(m_imageFromTimeSlider, 1);
    stillRow->addWidget(m_videoTimeField);
    m_imageTabView->addWidget(still);
    auto *local = new QWidget(m_imageTabView);
    auto *localRow = new QHBoxLayout(local);
    m_localImageWell = new PictureWell(QStringLiteral("Picture"), QSize(96, 72), local);
    m_localImageWell->setClearable(true); // "no picture" is a choice of its own
    auto *choose = new QPushButton(QStringLiteral("Choose…"), local);
    choose->setAccessibleName(QStringLiteral("Choose Picture"));
    localRow->addWidget(m_localImageWell);
    localRow->addWidget(choose);
    localRow->addStretch(1);
    m_imageTabView->addWidget(local);
    column->addWidget(m_imageTabView);

    connect(m_imageTypePopup, &QComboBox::activated, this,
        &TitleTextEditWindowController::setUseImageType);
    // The slider counts milliseconds while still times are kept in microseconds: position 2500
    // becomes 2,500,000. Milliseconds let a long movie fit the slider's int range.
    connect(m_imageFromTimeSlider, &QSlider::valueChanged, this, [this](int ms) {
        if (!m_loading)
            setVideoImageFromTime(int64_t(ms) * 1000);
    });
    connect(m_videoTimeField, &QLineEdit::editingFinished, this, [this] {
        const double seconds = ValueTransformer::doubleValue(m_videoTimeField->text());
        // The typed seconds are limited before the conversion so that a huge number cannot
        // overflow the 64-bit integer. The limit to the movie's real length comes later, in
        // setVideoImageFromTime. An entry of 2.5 gives 2,500,000 microseconds.
        setVideoImageFromTime(int64_t(std::clamp(seconds, -1e6, 1e6) * 1e6));
    });
    connect(m_localImageWell, &PictureWell::pictureDropped, this,
        &TitleTextEditWindowController::localImageDragInAction);
    // Clearing takes the same route as a drop, with a null image, so the item's stored picture is
    // replaced by "none" as well as the well's.
    connect(m_localImageWell, &PictureWell::pictureCleared, this,
        [this] { localImageDragInAction(QImage()); });
    connect(choose, &QPushButton::clicked, this, [this] {
        // The file panel's callback holds a guarded pointer because it may run after this
        // controller has been destroyed; the pointer is then null and the chosen path is dropped.
        QPointer<TitleTextEditWindowController> self(this);
        ImageFilePanel::open(
            m_window, QStringLiteral("Choose Picture"), [self](const QString &path) {
                if (self)
                    self->takeLocalImageFile(path);
            });
    });
    return view;
}

// Builds the static text dialog with both of its containers empty. The shared panels still sit in
// the title window at this point and move here when loadStaticTextEditWindow runs. Needs
// buildWindow to have run first, for the undo stack.
void TitleTextEditWindowController::buildStaticTextWindow()
{
    m_textEditWindow = new QDialog;
    m_textEditWindow->setWindowTitle(QStringLiteral("Text"));
    m_textEditWindow->setAccessibleName(QStringLiteral("Edit Text"));
    m_textEditWindow->setStyleSheet(
        QStringLiteral("QDialog { background-color: rgb(40, 40, 40); }"));
    MenuDialogControls::takeFocusOnBackgroundClick(m_textEditWindow);
    auto *column = new QVBoxLayout(m_textEditWindow);
    m_textEditContainer = container(m_textEditWindow, QStringLiteral("Text Style"));
    m_textShadowContainer = container(m_textEditWindow, QStringLiteral("Shadow"));
    column->addWidget(m_textEditContainer);
    column->addWidget(m_textShadowContainer);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), m_textEditWindow);
    close->setAccessibleName(QStringLiteral("Close"));
    closeRow->addWidget(close);
    column->addLayout(closeRow);
    m_textEditWindow->resize(520, 620);
    ViewExtention::noDefaultButtons(m_textEditWindow);
    // The title window's undo: the one text style panel records there.
    MenuDialogControls::addUndoActions(m_textEditWindow, m_undoStack);
    connect(close, &QPushButton::clicked, m_textEditWindow, &QDialog::accept);
    connect(
        m_textEditWindow, &QDialog::finished, this, &TitleTextEditWindowController::windowClosed);
}

// Loads the item before showing the window, then blocks in exec() until the dialog closes. By the
// time this returns, windowClosed has already run through the finished signal.
void TitleTextEditWindowController::editTitleItem(const std::shared_ptr<DVDPageItem> &item)
{
    updateWndSettingWhenEditTitleMedia(item);
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->exec();
}

void TitleTextEditWindowController::editStaticText(const std::shared_ptr<DVDPageItem> &item)
{
    loadStaticTextEditWindow(item);
    m_textEditWindow->setWindowModality(Qt::ApplicationModal);
    m_textEditWindow->exec();
}

// Brings the shared panels over from the title window and points them at the item. With a null
// item only the text panel is moved; m_item and the panels' contents stay as they were.
void TitleTextEditWindowController::loadStaticTextEditWindow(
    const std::shared_ptr<DVDPageItem> &item)
{
    moveInto(m_textPanel, m_textEditContainer);
    if (!item)
        return;
    m_item = item;
    // The text is tied to this item before the panel reads its attributes, because the panel works
    // on the text and the item together.
    if (const auto text = item->textSource())
        text->setMedia(item);
    m_textPanel->updateTextMediaAttributes(item);
    moveInto(m_shadowPanel, m_textShadowContainer);
    m_shadowPanel->updateShadowAttributes(item);
}

// --- loading ---

void TitleTextEditWindowController::showTab(int index)
{
    m_tabs->setCurrentIndex(index);
}

// Puts the picture source and shadow controls into the tab for the chosen mode and shows that tab.
// Only the controls change; callers set the item's own type and frame flag themselves.
void TitleTextEditWindowController::showPictureMode(bool framed)
{
    QWidget *imageBox = framed ? m_frameImageContainer : m_roundImageContainer;
    QWidget *shadowBox = framed ? m_frameShadowContainer : m_roundShadowContainer;
    moveInto(m_imageTypeControlView, imageBox);
    moveInto(m_shadowPanel, shadowBox);
    showTab(framed ? 1 : 0);
    m_radioSelectIndex = 0;
    // The blocker silences the radio's signals only. The button group still keeps the choice
    // exclusive, so the text radio is unchecked.
    const QSignalBlocker block(m_pictureRadio);
    m_pictureRadio->setChecked(true);
}

// Fills the title window from the item. The stored use type picks a first mode, then
// updateAllAttriWhenWindowOpen settles it from the item's type and frame flag, so its choice is
// the one that stands. A null item leaves everything unchanged.
void TitleTextEditWindowController::updateWndSettingWhenEditTitleMedia(
    const std::shared_ptr<DVDPageItem> &item)
{
    if (!item)
        return;
    m_item = item;
    m_window->setWindowTitle(QStringLiteral("Frame Edit"));
    // Makes the zoom, rounding and still time sliders ignore the value changes caused by loading,
    // which would otherwise be written back to the item as edits.
    m_loading = true;
    switch (item->titleUseType()) {
    case DVDPageItem::TitleUseRoundedPicture:
        m_useImageTitle = true;
        m_useFrame = false;
        showPictureMode(false);
        break;
    case DVDPageItem::TitleUseFramedPicture:
        m_useFrame = true;
        showPictureMode(true);
        break;
    case DVDPageItem::TitleUseText:
        moveInto(m_textPanel, m_textContainer);
        m_useTextTitle = true;
        m_useImageTitle = false;
        showTab(2);
        m_radioSelectIndex = 1;
        break;
    default:
        break;
    }
    updateAllAttriWhenWindowOpen();
    m_titleRoundValue = item->titleRoundValue();
    // Rounded rather than cut off, because the product can land just below a whole number: 0.29 *
    // 100 is slightly under 29 in double precision and would otherwise show as 28.
    m_roundSlider->setValue(int(std::lround(m_titleRoundValue * 100)));
    MenuDialogControls::showValue(m_roundField, twoDecimals, m_titleRoundValue);
    // Can be cleared already, since the steps in updateFrameAttributes that move sliders use
    // signal blockers of their own.
    m_loading = false;
    updateFrameAttributes();
    if (item->isTextItem()) {
        if (const auto text = item->textSource())
            text->setMedia(item);
        m_textPanel->updateTextMediaAttributes(item);
    }
    m_shadowPanel->updateShadowAttributes(item);
}

// Decides between text and picture by the item's type, and between framed and rounded by its frame
// flag. It reads m_item without a check, so the caller must have set it. A text title has no use
// for the frame check box, which is hidden.
void TitleTextEditWindowController::updateAllAttriWhenWindowOpen()
{
    if (m_item->type() == DVDPageItem::TextTitle) {
        m_useTextTitle = true;
        m_useImageTitle = false;
        m_useFrameCheckBox->hide();
        moveInto(m_textPanel, m_textContainer);
        moveInto(m_shadowPanel, m_textTitleShadowContainer);
        showTab(2);
        m_radioSelectIndex = 1;
        const QSignalBlocker block(m_textRadio);
        m_textRadio->setChecked(true);
        return;
    }
    m_useImageTitle = true;
    m_useTextTitle = false;
    m_useFrameCheckBox->show();
    m_useFrame = m_item->useFrame();
    {
        const QSignalBlocker block(m_useFrameCheckBox);
        m_useFrameCheckBox->setChecked(m_useFrame);
    }
    showPictureMode(m_useFrame);
}

// Refreshes what depends on the current item: zoom limits, the marked frame cell and the picture
// source controls. m_item must be set, because updateTitleUseImage uses it unchecked.
void TitleTextEditWindowController::updateFrameAttributes()
{
    updateSelfZoomSlider();
    m_frameGrid->updateCells();
    updateTitleUseImage();
}

// Starts a new zoom session. The item's present frame becomes the base, so 1.0 means "as it was on
// opening" and not a fixed size. The limits are worked out from that same frame, the canvas and
// the editor's items, so base and limits have to be renewed together.
void TitleTextEditWindowController::updateSelfZoomSlider()
{
    if (!m_item)
        return;
    const auto *editor = host();
    const auto range = MenuItemZoom::range(m_item->frame(), canvasRect(),
        editor ? editor->sourceArray() : MenuEditViewController::ItemList {});
    m_minZoom = range.min;
    m_maxZoom = range.max;
    m_zoomValue = 1.0f;
    m_oldFrame = m_item->frame();
    showZoomSlider();
}

void TitleTextEditWindowController::showZoomSlider()
{
    // Without the blocker, placing the handle would come back through valueChanged and replace the
    // exact zoom with the one its step stands for.
    const QSignalBlocker block(m_zoomSlider);
    m_zoomSlider->setValue(MenuItemZoom::sliderPosition(m_zoomValue, m_minZoom, m_maxZoom));
}

// Finds the clip whose movie supplies the still: the item's medium itself if it is a clip,
// otherwise the first clip of a title. Gives null for other item types, for a title without clips
// and for other media, and callers treat that as "no movie".
std::shared_ptr<MediaData> TitleTextEditWindowController::currentMediaMediaData() const
{
    if (!m_item
        || (m_item->type() != DVDPageItem::Title && m_item->type() != DVDPageItem::TextTitle))
        return nullptr;
    const auto media = m_item->media();
    if (auto clip = std::dynamic_pointer_cast<MediaData>(media))
        return clip;
    if (const auto title = std::dynamic_pointer_cast<DVDTitleData>(media)) {
        const auto clips = title->mediaDataArray();
        if (!clips.empty())
            return clips.front();
    }
    return nullptr;
}

// Sets up the picture source controls from the item. Without a movie the duration is 0 and the
// time controls are disabled, while the local picture can still be chosen.
void TitleTextEditWindowController::updateTitleUseImage()
{
    m_useImageType = int(m_item->titleUseImageFrom());
    {
        const QSignalBlocker block(m_imageTypePopup);
        m_imageTypePopup->setCurrentIndex(std::clamp(m_useImageType, 0, 2));
    }
    m_imageTabView->setCurrentIndex(m_useImageType == DVDPageItem::ImageFromLocalImage ? 1 : 0);
    const auto clip = currentMediaMediaData();
    const auto movie = clip ? clip->ffmovie() : nullptr;
    m_canEditVideoImage = movie != nullptr;
    m_videoDuration = movie ? std::max<int64_t>(0, movie->duration()) : 0;
    {
        // Shrinking the range can force the slider's value down and emit valueChanged. m_loading
        // is already false here, so without the blocker that would overwrite the item's stored
        // still time.
        const QSignalBlocker block(m_imageFromTimeSlider);
        // The duration is in microseconds and the slider in milliseconds: a 90-second movie gives
        // a maximum of 90,000. The cap keeps very long movies within int.
        m_imageFromTimeSlider->setRange(
            0, int(std::min<int64_t>(m_videoDuration / 1000, INT32_MAX)));
    }
    m_imageFromTimeSlider->setEnabled(m_canEditVideoImage);
    m_videoTimeField->setEnabled(m_canEditVideoImage);
    m_videoImage = m_item->titleVideoImage();
    m_localImage = m_item->titleLocalImage();
    showLocalImage();
    // Every loading takes the still again at the stored time.
    m_videoImageFromTime = m_item->titleVideoImageTime();
    saveCurrentItemVideoImage();
}

// --- actions ---

void TitleTextEditWindowController::setRadioSelectIndex(int index)
{
    m_radioSelectIndex = index;
    useImageOrTextTitleRadioAction();
}

// Converts the item between text title and picture title to match the chosen radio. Both
// directions change the item's type, use type, frame flag and bounds, then move the shared
// controls to the matching tab, so the item and the window change together.
void TitleTextEditWindowController::useImageOrTextTitleRadioAction()
{
    if (!m_item)
        return;
    if (m_radioSelectIndex == 1) {
        m_useImageTitle = false;
        m_useTextTitle = true;
        m_useFrameCheckBox->hide();
        // Saved before the text code below gets to adjust the item's frame; the picture branch
        // takes its width from this when the user switches back.
        m_item->setTitleOldFrame(m_item->frame());
        m_item->setUseFrame(false);
        m_item->setType(DVDPageItem::TextTitle);
        // A text that already exists is kept; only an item without one gets the default text and
        // background.
        if (!m_item->textSource()) {
            auto text = std::make_shared<EffectTextImage>();
            text->setTextString(QStringLiteral("New Title"));
            text->setMedia(m_item);
            text->setBackgroundType(EffectTextImage::BackgroundColor);
            text->setBackgroundColor(QColor(128, 0, 128));
            m_item->setTextSource(text);
        }
        const auto text = m_item->textSource();
        text->setMedia(m_item);
        text->updaeDVDPageItemFrameWhenSizeChanged(*text);
        moveInto(m_textPanel, m_textContainer);
        m_textPanel->updateTextMediaAttributes(m_item);
        m_item->setTitleUseType(DVDPageItem::TitleUseText);
        m_item->setUseStaticImage(true);
        moveInto(m_shadowPanel, m_textTitleShadowContainer);
        showTab(2);
        {
            const QSignalBlocker block(m_textRadio);
            m_textRadio->setChecked(true);
        }
        repositionItemBar();
        redraw();
        return;
    }
    m_useImageTitle = true;
    m_useTextTitle = false;
    m_useFrameCheckBox->show();
    // Read first so that the new picture frame can be centred where the text was.
    const QRectF textFrame = m_item->frame();
    // The text is dropped here, not put aside. Choosing Text again starts from "New Title" with
    // the default background.
    m_item->setTextSource(nullptr);
    m_item->setType(DVDPageItem::Title);
    const double width = m_item->titleOldFrame().width();
    // The picture gets back its former width but not its former height, which is always set to
    // 4:3: a width of 200 gives 200 x 150. The frame is then fitted to the canvas limits, as it
    // may have been centred near an edge.
    QRectF frame(0, 0, width, width * 0.75);
    frame.moveCenter(textFrame.center());
    m_item->setFrame(DVDPageItemSlots::boundInCanvasLimit(frame, canvasRect()));
    m_item->setTitleUseType(
        m_useFrame ? DVDPageItem::TitleUseFramedPicture : DVDPageItem::TitleUseRoundedPicture);
    m_item->setUseFrame(m_useFrame);
    showPictureMode(m_useFrame);
    repositionItemBar();
    redraw();
}

void TitleTextEditWindowController::setUseFrame(bool on)
{
    m_useFrame = on;
    checkUseFrameButtonAction();
}

// Applies m_useFrame to the item. A framed picture is brought to 4:3 around its centre, while a
// rounded one keeps its present bounds. The check box is set here too, so a call that did not come
// from a click also leaves it right.
void TitleTextEditWindowController::checkUseFrameButtonAction()
{
    if (!m_item)
        return;
    {
        const QSignalBlocker block(m_useFrameCheckBox);
        m_useFrameCheckBox->setChecked(m_useFrame);
    }
    m_item->setUseFrame(m_useFrame);
    if (m_useFrame) {
        m_item->setTitleUseType(DVDPageItem::TitleUseFramedPicture);
        QRectF frame = m_item->frame();
        const QPointF centre = frame.center();
        // Shortens the side that is too long, so the picture does not grow. 400 x 150 compares 100
        // with 50 and becomes 200 x 150; 200 x 300 compares 50 with 100 and becomes 200 x 150 as
        // well.
        if (frame.width() / 4 > frame.height() / 3)
            frame.setWidth(frame.height() / 3 * 4);
        else
            frame.setHeight(frame.width() / 4 * 3);
        frame.moveCenter(centre);
        m_item->setFrame(DVDPageItemSlots::boundInCanvasLimit(frame, canvasRect()));
    } else {
        m_item->setTitleUseType(DVDPageItem::TitleUseRoundedPicture);
    }
    showPictureMode(m_useFrame);
    repositionItemBar();
    redraw();
}

// Sets the zoom from code. The value is held to the limits last computed by updateSelfZoomSlider,
// then the slider is moved silently so that zoomChangedAction runs just once.
void TitleTextEditWindowController::setZoomValue(float zoom)
{
    m_zoomValue = std::clamp(zoom, m_minZoom, m_maxZoom);
    showZoomSlider();
    zoomChangedAction();
}

void TitleTextEditWindowController::zoomChangedAction()
{
    if (!m_item)
        return;
    // Scales the frame saved at loading, not the current one. Successive slider moves therefore do
    // not multiply: going to 1.5 and then to 1.2 ends at 1.2 times the saved frame, not 1.8.
    m_item->setFrame(MenuItemZoom::zoomedFrame(m_oldFrame, m_zoomValue));
    repositionItemBar();
    redraw();
}

// The common last step for both rounding controls: it shows the value in the field and stores it
// in the item. m_titleRoundValue must already be within 0 to 1.
void TitleTextEditWindowController::roundChangeUseSlider()
{
    MenuDialogControls::showValue(m_roundField, twoDecimals, m_titleRoundValue);
    if (m_item)
        m_item->setTitleRoundValue(m_titleRoundValue);
}

// Takes a typed rounding and limits it to 0 to 1, so 1.7 becomes 1.0. The field is rewritten at
// the end and then shows the value really used.
void TitleTextEditWindowController::roundChangeUseField()
{
    // Read in double precision, as the item keeps it (the transformer's reverse is a float).
    m_titleRoundValue = std::clamp(ValueTransformer::doubleValue(m_roundField->text()), 0.0, 1.0);
    // Keeps the slider from answering with its coarser value. For a typed 0.375 the slider moves
    // to 38, and its handler would otherwise store 0.38 in place of 0.375.
    m_loading = true;
    m_roundSlider->setValue(int(std::lround(m_titleRoundValue * 100)));
    m_loading = false;
    roundChangeUseSlider();
}

void TitleTextEditWindowController::setUseImageType(int type)
{
    m_useImageType = type;
    imageFromTypePopBtnChanged();
}

// Carries the chosen source to the popup, the item and the visible page. Only the popup index is
// limited to its three entries; the item receives the value as given.
void TitleTextEditWindowController::imageFromTypePopBtnChanged()
{
    {
        const QSignalBlocker block(m_imageTypePopup);
        m_imageTypePopup->setCurrentIndex(std::clamp(m_useImageType, 0, 2));
    }
    if (m_item)
        m_item->setTitleUseImageFrom(m_useImageType);
    m_imageTabView->setCurrentIndex(m_useImageType == DVDPageItem::ImageFromLocalImage ? 1 : 0);
    redraw();
}

// Limits the time to the loaded movie's length and takes a new still. With no movie the length is
// 0, so the time becomes 0 too.
void TitleTextEditWindowController::setVideoImageFromTime(int64_t time)
{
    m_videoImageFromTime = std::clamp<int64_t>(time, 0, m_videoDuration);
    saveCurrentItemVideoImage();
}

// Shows the still time in both controls, then grabs the picture and stores it with its time. For
// 2,500,000 microseconds the slider gets 2500 and the field 2.5 seconds. Without a movie the
// item's stored time and still are left as they are.
void TitleTextEditWindowController::saveCurrentItemVideoImage()
{
    {
        // The slider drops fractions of a millisecond: 1,234,567 microseconds becomes 1234.
        // Unblocked, it would call back with 1,234,000 and replace the finer time.
        const QSignalBlocker block(m_imageFromTimeSlider);
        m_imageFromTimeSlider->setValue(int(m_videoImageFromTime / 1000));
    }
    MenuDialogControls::showValue(
        m_videoTimeField, twoDecimals, double(m_videoImageFromTime) / 1e6);
    const auto clip = currentMediaMediaData();
    const auto movie = clip ? clip->ffmovie() : nullptr;
    if (movie && m_item) {
        m_videoImage = movie->thumbnailAtTime(m_videoImageFromTime, QSizeF(480, 360));
        m_item->setTitleVideoImageTime(m_videoImageFromTime);
        m_item->setTitleVideoImage(m_videoImage);
    }
    redraw();
}

void TitleTextEditWindowController::takeLocalImageFile(const QString &path)
{
    localImageDragInAction(ControllerFunction::getNSImageFromPath(path));
}

void TitleTextEditWindowController::showLocalImage()
{
    m_localImageWell->setPicture(m_localImage);
}

// The meeting point for dropped, chosen and cleared pictures. A null image is valid and means that
// the item has no local picture.
void TitleTextEditWindowController::localImageDragInAction(const QImage &image)
{
    m_localImage = image;
    showLocalImage();
    if (m_item)
        m_item->setTitleLocalImage(image);
    redraw();
}

// --- frame grid ---

void TitleTextEditWindowController::loadFrameView()
{
    std::vector<ResourceGridView::Entry> entries;
    const auto library = m_library ? m_library : ControllerFunction::appDelegate().dvdLibSource();
    if (library) {
        entries = ResourceGridView::entriesFor<DVDLibraryFrameResource>(
            library->frames(), &DVDLibraryFrameResource::frameImage,
            [this](const std::shared_ptr<DVDLibraryFrameResource> &resource) {
                // Looks up the item when the grid asks, not when the entries are built. The first
                // fill happens in the constructor, before an item is set, and the marked frame
                // changes with each selection.
                const auto current = m_item ? m_item->frameResource() : nullptr;
                return current && resource->isEqualToResource(current);
            },
            [this](int index) { selectFrameAt(index); });
    }
    m_frameGrid->setEntries(std::move(entries));
}

void TitleTextEditWindowController::layoutFrameView()
{
    m_frameGrid->layoutCells();
}

std::vector<ResourceCellView *> TitleTextEditWindowController::frameCells() const
{
    return m_frameGrid->cells();
}

// Gives the item the frame at this grid position. The library is chosen exactly as in
// loadFrameView, since the index only makes sense in the list that filled the grid.
void TitleTextEditWindowController::selectFrameAt(int index)
{
    const auto library = m_library ? m_library : ControllerFunction::appDelegate().dvdLibSource();
    if (!library || !m_item || index < 0)
        return;
    const auto frames = library->frames();
    // The list is fetched afresh here, so the index is checked against its present length before
    // use. An index beyond the end is ignored.
    if (index >= frames.size())
        return;
    m_item->setFrameResource(frames[index]);
    m_frameGrid->updateCells();
    redraw();
}

// --- zoom limits, new texts ---

float TitleTextEditWindowController::getMinZoomWithMedia(const DVDPageItem &item) const
{
    return MenuItemZoom::minZoom(item.frame());
}

// Unlike the minimum, which needs the item's frame alone, the maximum also depends on the canvas
// and on the editor's items. Without an editor it is computed with an empty canvas and no items.
float TitleTextEditWindowController::getMaxZoomWithMedia(const DVDPageItem &item) const
{
    const auto *editor = host();
    return MenuItemZoom::maxZoom(item.frame(), canvasRect(),
        editor ? editor->sourceArray() : MenuEditViewController::ItemList {});
}

// Adds a new static text item to the page and returns it. Works only with the page and canvas
// passed in, not with the host or the item being edited.
std::shared_ptr<DVDPageItem> TitleTextEditWindowController::addTextMediaAction(
    DVDPage &page, const QRectF &canvas)
{
    auto text = std::make_shared<EffectTextImage>();
    auto item = std::make_shared<DVDPageItem>();
    item->setFrameResource(nullptr);
    item->setButtonResource(nullptr);
    item->setType(DVDPageItem::StaticText);
    // Item and text are linked in both directions: the item owns a share of the text, and the text
    // is told which item it belongs to.
    item->setTextSource(text);
    text->setMedia(item);
    item->setHasShadow(true);
    item->setShadowAngleValue(45);
    item->setShadowBlursizeValue(4);
    item->setShadowOffsetValue(3.0);
    item->setShadowColor(Qt::black);
    // The item takes the size the text reports, centred on the canvas. A text of 200 x 40 on a 720
    // x 480 canvas starting at 0, 0 is placed at 260, 220.
    QRectF frame(QPointF(), text->size());
    frame.moveCenter(canvas.center());
    item->setFrame(frame);
    item->setTitleOldFrame(frame);
    // The list is taken out, extended and handed back, so the page receives the change through its
    // setter. Appending keeps the existing items in their order.
    auto items = page.itemArray();
    items.push_back(item);
    page.setItemArray(std::move(items));
    return item;
}
