/*
 * Runs the menu page editor: it builds the tool row and the canvas, holds the page and the single
 * item being edited, and turns the user's commands into changes of the disc model. Page switches
 * go through updateMenuPage, which refreshes the arrows and empties the selection; the selection
 * reaches the item bar through shapeViewSelectionUpdate and updateCurrentItem. The aspect and
 * no-menu controls first store their state in m_aspectIndex and m_useNoMenu, which their actions
 * then read. The disc is fetched through ControllerFunction at each use instead of being kept, so
 * methods test for a missing one.
 */
#include "Controller/MenuEditViewControllerImp.h"

#include "AppExtention/ButtonMenuItem.h"
#include "AppExtention/CommonFunction.h"
#include "AppExtention/Convert/DVDMenuStructure.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDPageItemSlots.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/DataResource.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "AppTheme/AccessiblePurpose.h"
#include "AppTheme/ThemeArtwork.h"
#include "Controller/MainWindowController.h"
#include "Controller/MenuItemDialogs.h"
#include "View/MenuDialogs/BackgroundMusicWindowController.h"
#include "View/MenuDialogs/BackgroundPictureWindowController.h"
#include "View/MenuDialogs/MenuDialogFollowUps.h"
#include "View/MenuDialogs/PlayModeWindowController.h"
#include "View/MenuEditView/ItemControlView.h"
#include "View/MenuEditView/MenuCanvasBgView.h"
#include "View/MenuEditView/MenuEditBackgroundView.h"
#include "View/MenuEditView/MenuEditCanvasView.h"
#include "View/MenuEditView/MenuEditShapeView.h"
#include "View/MenuEditView/MenuUpBgView.h"
#include "View/MenuEditView/NoMenuView.h"
#include "View/MenuEditView/SlideshowMenuTopView.h"
#include "View/MenuEditView/TextItem/EffectTextImage.h"
#include "View/SlideshowView/RenderEditWndCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Finds object in list and returns the entry step places away, or null when the object is not in
// the list or the step leaves it at either end. For the last of three pages and a step of 1 the
// index is 3, so the result is null.
template <class List, class T> T neighbour(const List &list, const T &object, int step)
{
    const auto found = std::find(list.begin(), list.end(), object);
    if (found == list.end())
        return nullptr;
    // The distance is signed, so a step of -1 from the first entry gives -1 and is caught below;
    // the cast to size_t comes after that check.
    const auto index = std::distance(list.begin(), found) + step;
    if (index < 0 || index >= std::ptrdiff_t(list.size()))
        return nullptr;
    return list[size_t(index)];
}

// Keeps the visible text apart from the accessible name, so the "<" button is announced as
// "Previous Page". The parent owns the button.
QPushButton *namedButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(name);
    return button;
}

// The no-menu cover over the canvas, shown exactly while the disc has no menus.
void coverCanvas(NoMenuView *cover, const QWidget *canvas, bool covered)
{
    if (!cover || !canvas)
        return;
    if (covered) {
        // The cover is in no layout, so it is placed by hand. Cover and canvas are both children
        // of the backdrop, which lets the canvas's geometry be used unconverted.
        cover->setGeometry(canvas->geometry());
        cover->raise();
        cover->show();
    } else {
        cover->hide();
    }
}

} // namespace

MenuEditViewControllerImp::MenuEditViewControllerImp()
{
    // The view comes first, so the controller passed to attach already has its canvas and item
    // bar.
    buildView();
    MenuItemDialogs::attach(*this);
}

// A view that was put into a tab has a parent and is left to that parent, which deletes its
// children.
MenuEditViewControllerImp::~MenuEditViewControllerImp()
{
    // A view nobody took is the controller's.
    if (m_view && !m_view->parent())
        delete m_view;
}

// Makes the controller, gives the window a share in it along with the view for the tab, and
// returns the other share. The Disc menu item needs the Video List button, so it is added once the
// constructor has built the view.
std::shared_ptr<MenuEditViewControllerImp> MenuEditViewControllerImp::attachTo(
    MainWindowController &window)
{
    auto controller = std::make_shared<MenuEditViewControllerImp>();
    window.setMenuEditController(controller, controller->view());
    if (controller->m_videoListButton)
        ButtonMenuItem::add(window.discMenu(), QStringLiteral("&Video List"),
            QKeySequence(QStringLiteral("Ctrl+L")), controller->m_videoListButton,
            window.previewItem());
    return controller;
}

// Builds two rows: the tool strip, with the page arrows in a header of their own, and below it the
// backdrop that holds the canvas. Signals are connected last, when every widget they reach exists.
void MenuEditViewControllerImp::buildView()
{
    m_view = new MenuEditBackgroundView;
    m_view->setAccessibleName(QStringLiteral("Menu editor"));
    auto *column = new QVBoxLayout(m_view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The tool row's strip, the page buttons in a header of their own at its left.
    auto *strip = new MenuUpBgView(m_view);
    strip->setAccessibleName(QStringLiteral("Menu page tools"));
    column->addWidget(strip);
    // The controls stand side by side, as on the window's other tool rows.
    auto *tools = new QHBoxLayout(strip);
    tools->setContentsMargins(0, 0, 8, 0);
    tools->setSpacing(0);
    auto *header = new SlideshowMenuTopView(strip);
    header->setAccessibleName(QStringLiteral("Menu pages"));
    auto *pages = new QHBoxLayout(header);
    pages->setContentsMargins(8, 4, 6, 4);
    pages->setSpacing(0);
    tools->addWidget(header);

    // The controls start as children of m_view; adding them to the layouts below moves them to the
    // strip or the header, the widgets those layouts belong to.
    m_previousButton = namedButton(QStringLiteral("<"), QStringLiteral("Previous Page"), m_view);
    m_nextButton = namedButton(QStringLiteral(">"), QStringLiteral("Next Page"), m_view);
    m_aspectControl = new QComboBox(m_view);
    // The order of the entries matters: the index is passed to the disc as its aspect type and
    // read back from it, so 4:3 must stay 0 and 16:9 must stay 1.
    m_aspectControl->addItem(QStringLiteral("4:3"));
    m_aspectControl->addItem(QStringLiteral("16:9"));
    AccessiblePurpose::nameComboBox(m_aspectControl, QStringLiteral("Aspect Ratio"));
    // The window's pop-ups are the dark ones.
    m_aspectControl->setProperty("themeCell", QStringLiteral("DrakPopUpCell"));
    m_noMenuCheckBox = new QCheckBox(QStringLiteral("No Menu"), m_view);
    m_noMenuCheckBox->setAccessibleName(QStringLiteral("No Menu"));
    auto *addText = namedButton(QStringLiteral("Add Text"), QStringLiteral("Add Text"), m_view);
    m_addTextButton = addText;
    auto *picture = namedButton(QStringLiteral("Background"), QStringLiteral("Background"), m_view);
    auto *music = namedButton(QStringLiteral("Music"), QStringLiteral("Music"), m_view);
    auto *playMode
        = namedButton(QStringLiteral("Play Setting"), QStringLiteral("Play Setting"), m_view);
    auto *videoList
        = namedButton(QStringLiteral("Video List"), QStringLiteral("Video List"), m_view);
    m_pictureButton = picture;
    m_musicButton = music;
    m_videoListButton = videoList;
    m_playModeButton = playMode;
    pages->addWidget(m_previousButton);
    pages->addWidget(m_nextButton);
    for (QWidget *control : std::initializer_list<QWidget *> {
             m_aspectControl, m_noMenuCheckBox, addText, picture, music, playMode })
        tools->addWidget(control);
    // The stretch takes the spare width and pushes Video List to the right end of the row.
    tools->addStretch(1);
    tools->addWidget(videoList);

    m_backdrop = new MenuCanvasBgView(m_view);
    // The stretch factor of 1 gives the backdrop the height the strip leaves over.
    column->addWidget(m_backdrop, 1);
    auto *stage = new QVBoxLayout(m_backdrop);
    stage->setContentsMargins(0, 1, 1, 1);
    m_canvas = new MenuEditCanvasView(this, m_backdrop);
    stage->addWidget(m_canvas);
    // Resizes of the canvas are watched so that the cover can follow it; see eventFilter.
    m_canvas->installEventFilter(this);
    m_itemControlView = new ItemControlView(m_canvas);
    m_noMenuView = new NoMenuView(m_backdrop);
    // Without this the cover would appear together with its parent. From here on showNoMenuState
    // decides.
    m_noMenuView->hide();
    m_view->installEventFilter(this);

    connect(m_previousButton, &QPushButton::clicked, this,
        &MenuEditViewControllerImp::previousPageAction);
    connect(m_nextButton, &QPushButton::clicked, this, &MenuEditViewControllerImp::nextPageAction);
    // activated comes from the user's choice, not from setCurrentIndex. It also comes when the
    // current entry is chosen again, which aspectChangedAction filters out. The index is stored
    // first because the action reads it from m_aspectIndex.
    connect(m_aspectControl, &QComboBox::activated, this, [this](int index) {
        m_aspectIndex = index;
        aspectChangedAction();
    });
    // Toggled, not clicked: the accessibility bus's toggle changes the box without a click.
    // The program's own setChecked is blocked.
    connect(m_noMenuCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        m_useNoMenu = checked;
        noMenuCheckButtonAction();
    });
    connect(playMode, &QPushButton::clicked, this,
        &MenuEditViewControllerImp::showPlayModeWindowAction);
    connect(picture, &QPushButton::clicked, this,
        &MenuEditViewControllerImp::showBackgroundPictureWindowAction);
    connect(music, &QPushButton::clicked, this,
        &MenuEditViewControllerImp::showBackgroundMusicWindowAction);
    // The callback captures nothing and looks the window up when it runs, so it does not depend on
    // this controller still existing.
    MenuDialogFollowUps::setChangeCapacityValue([] {
        if (const auto window = ControllerFunction::mainController())
            window->changeCapacityValue();
    });
    connect(
        videoList, &QPushButton::clicked, this, &MenuEditViewControllerImp::editModeChangedAction);
    // Files cannot be added on this tab; a drop gets the alert that points to the place for it.
    m_backdrop->onFilesDropped = [this] { b_showAlertMenuEditCanNotDeleteOrDragIn(); };
    // An item without a sub page needs no test here, since updateMenuPage ignores null.
    m_itemControlView->onGotoSubMenu = [this] {
        if (m_currentItem)
            updateMenuPage(m_currentItem->subPage());
    };
    // No page is set yet, so both arrows start disabled.
    updateLastNextPageButton();
}

// Watches the view for being shown and the canvas for being resized. Both events go on to the base
// class, so nothing is swallowed.
bool MenuEditViewControllerImp::eventFilter(QObject *watched, QEvent *event)
{
    // The event's type first: a canvas being destroyed still sends events, and is then no
    // longer of the type the guarded pointer casts to.
    // Each showing of the menu tab takes the menu model afresh.
    if (event->type() == QEvent::Show && watched == m_view)
        flushDVDPageEditWhenOpen();
    // A hidden cover is left alone, because coverCanvas takes the canvas's geometry afresh
    // whenever it shows the cover.
    if (event->type() == QEvent::Resize && watched == m_canvas && m_noMenuView
        && m_noMenuView->isVisible())
        m_noMenuView->setGeometry(m_canvas->geometry());
    return QObject::eventFilter(watched, event);
}

// Runs the same callback as the item bar's edit command, so both ways of editing behave alike.
// Does nothing without a current item, which means with no item or several items selected.
void MenuEditViewControllerImp::editCurrentItem()
{
    if (m_itemControlView && m_itemControlView->onEdit && currentItem())
        m_itemControlView->onEdit();
}

// Null while there is no canvas, so callers test the result or fall back to an empty selection.
MenuEditShapeView *MenuEditViewControllerImp::shapeView() const
{
    return m_canvas ? m_canvas->shapeView() : nullptr;
}

std::shared_ptr<DVDResource> MenuEditViewControllerImp::dvd() const
{
    return ControllerFunction::appDelegate().dvd();
}

// An empty rectangle when no project is open.
QRectF MenuEditViewControllerImp::menuCanvasRect() const
{
    const auto disc = dvd();
    return disc ? disc->menuCanvasRect() : QRectF();
}

// --- item lists ---

MenuEditViewControllerImp::ItemList MenuEditViewControllerImp::textItemArray() const
{
    // Collects the current page's static texts in page order. Listing has a side effect: each text
    // source is pointed at its item through setMedia, so callers get texts whose link is up to
    // date.
    ItemList texts;
    if (!m_currentMenu)
        return texts;
    for (const auto &item : m_currentMenu->itemArray()) {
        if (item->type() != DVDPageItem::StaticText)
            continue;
        if (const auto text = item->textSource())
            text->setMedia(item);
        texts.push_back(item);
    }
    return texts;
}

MenuEditViewControllerImp::ItemList MenuEditViewControllerImp::pageItemArray() const
{
    // The counterpart of textItemArray: whatever is not a static text. Title texts have a text
    // source as well and get the same setMedia link.
    ItemList items;
    if (!m_currentMenu)
        return items;
    for (const auto &item : m_currentMenu->itemArray()) {
        if (item->type() == DVDPageItem::StaticText)
            continue;
        if (item->type() == DVDPageItem::TextTitle)
            if (const auto text = item->textSource())
                text->setMedia(item);
        items.push_back(item);
    }
    return items;
}

// Static texts first, then the other items. The two lists split the page by type, so an item
// appears in one of them, but the order can differ from the page's own.
MenuEditViewControllerImp::ItemList MenuEditViewControllerImp::sourceArray() const
{
    ItemList items = textItemArray();
    const ItemList others = pageItemArray();
    items.insert(items.end(), others.begin(), others.end());
    return items;
}

// --- taking the model ---

void MenuEditViewControllerImp::flushDVDPageEditWhenOpen()
{
    // Copies the disc's aspect and no-menu flag into the fields and controls, then goes to the
    // first top page. As this runs at each showing of the tab, the user comes back to that page
    // even after leaving from another one.
    const auto disc = dvd();
    if (!disc)
        return;
    m_aspectIndex = int(disc->aspectType());
    // Both fields take the same value, so aspectChangedAction sees no change until the user picks
    // the other shape. If they differed here, the next choice could shift items that are already
    // in place.
    m_lastTimeAspect = m_aspectIndex;
    // A project opened in 4:3 previews its slideshows in 4:3 too.
    if (const auto slideshowEditor = ControllerFunction::imageEditController())
        slideshowEditor->setEnumDisplayRatio(int(m_aspectIndex));
    m_useNoMenu = disc->useNoMenu();
    if (m_aspectControl) {
        const QSignalBlocker block(m_aspectControl);
        m_aspectControl->setCurrentIndex(m_aspectIndex);
    }
    if (m_noMenuCheckBox) {
        // Without the blocker setChecked would emit toggled, and noMenuCheckButtonAction would
        // mark the project edited just because the tab was shown.
        const QSignalBlocker block(m_noMenuCheckBox);
        m_noMenuCheckBox->setChecked(m_useNoMenu);
    }
    // The cover follows the opened project's flag as the check box does: left as it was, a
    // project without menus would show an editable canvas, and one with menus a covered one.
    showNoMenuState();
    DVDPageItemSlots::flushDVDPageEditWhenOpen(*disc);
    const auto tops = disc->noSubMenuArray();
    if (!tops.empty())
        updateMenuPage(tops.front());
}

// --- pages ---

void MenuEditViewControllerImp::setCurrentMenu(const std::shared_ptr<DVDPage> &page)
{
    // Sets the page and repaints without refreshing the arrows, unlike updateMenuPage. Null is
    // accepted here and means no page, in which case the selection is emptied too.
    m_currentMenu = page;
    if (!page)
        clearShapeViewSelection();
    displayCanvasView();
}

void MenuEditViewControllerImp::updateMenuPage(const std::shared_ptr<DVDPage> &page)
{
    // Null is ignored and the current page stays. The page actions rely on this: they pass on the
    // result of neighbour without testing it.
    if (!page)
        return;
    // The page is stored before the calls below, since the arrows' state is worked out from
    // m_currentMenu.
    m_currentMenu = page;
    if (const auto disc = dvd())
        disc->b_initMenuDrawerInDvd();
    if (m_canvas)
        m_canvas->updateViewBoundsWhenMenuPageChanged();
    updateLastNextPageButton();
    if (const auto window = ControllerFunction::mainController())
        window->b_updateDVDMenuMenuRender();
    // The selection still holds items of the page just left; clearing it also resets m_currentItem
    // and hides the item bar.
    clearShapeViewSelection();
}

// Hides the item bar, then sets each arrow's enabled state and picture from the current page and
// m_useNoMenu. Call it after either of those has changed.
void MenuEditViewControllerImp::updateLastNextPageButton()
{
    if (m_itemControlView)
        m_itemControlView->hide();
    const auto showState = [this](QPushButton *button, bool enabled, const QImage &image) {
        if (!button)
            return;
        // With no menus on the disc both arrows are off, whatever neighbours the page has.
        button->setEnabled(enabled && !m_useNoMenu);
        // The arrow stands in for the text; without the picture the text stays.
        if (!image.isNull()) {
            button->setIcon(QIcon(QPixmap::fromImage(image)));
            button->setIconSize(image.size());
            // The accessible name from namedButton stays, so the button can still be identified
            // once its text is gone.
            button->setText(QString());
        }
    };
    showState(m_previousButton, hasLastMenu(), previousMenuImage());
    showState(m_nextButton, hasNextMenu(), nextMenuImage());
    displayCanvasView();
}

// A sub page always counts as having a previous page, namely its parent. Other pages need one
// before them in noSubMenuArray. This must agree with previousPageAction, which the arrow runs.
bool MenuEditViewControllerImp::hasLastMenu() const
{
    if (!m_currentMenu)
        return false;
    if (m_currentMenu->isSubPage())
        return true;
    const auto disc = dvd();
    return disc && neighbour(disc->noSubMenuArray(), m_currentMenu, -1);
}

// A page that is not in noSubMenuArray has no next page, because neighbour returns null for it.
bool MenuEditViewControllerImp::hasNextMenu() const
{
    const auto disc = dvd();
    return m_currentMenu && disc && neighbour(disc->noSubMenuArray(), m_currentMenu, 1);
}

QString MenuEditViewControllerImp::previousMenuImageName(bool hasLastMenu)
{
    return hasLastMenu ? QStringLiteral("PrePage") : QStringLiteral("PrePage2");
}

QString MenuEditViewControllerImp::nextMenuImageName(bool hasNextMenu)
{
    return hasNextMenu ? QStringLiteral("NextPage") : QStringLiteral("NextPage2");
}

QImage MenuEditViewControllerImp::previousMenuImage() const
{
    return ThemeArtwork::image(previousMenuImageName(hasLastMenu()));
}

QImage MenuEditViewControllerImp::nextMenuImage() const
{
    return ThemeArtwork::image(nextMenuImageName(hasNextMenu()));
}

void MenuEditViewControllerImp::previousPageAction()
{
    if (!m_currentMenu)
        return;
    // From a sub page the way back leads up to its parent, not to the sub page before it.
    if (m_currentMenu->isSubPage()) {
        updateMenuPage(m_currentMenu->superPage());
        return;
    }
    // On the first page neighbour gives null and updateMenuPage leaves everything as it is.
    if (const auto disc = dvd())
        updateMenuPage(neighbour(disc->noSubMenuArray(), m_currentMenu, -1));
}

void MenuEditViewControllerImp::nextPageAction()
{
    const auto disc = dvd();
    if (m_currentMenu && disc)
        updateMenuPage(neighbour(disc->noSubMenuArray(), m_currentMenu, 1));
}

// --- selection and the item bar ---

void MenuEditViewControllerImp::displayCanvasView()
{
    // The shape view is a widget of its own and needs its own update. In Qt update() only
    // schedules a repaint, so the repeated calls within one action cost little.
    if (m_canvas) {
        m_canvas->update();
        m_canvas->shapeView()->update();
    }
}

bool MenuEditViewControllerImp::hasSelectedOneItem() const
{
    return shapeView() && shapeView()->selectedItemArray().size() == 1;
}

// The item bar serves exactly one item: with none or, say, two selected, the current item becomes
// null and the bar is hidden.
void MenuEditViewControllerImp::shapeViewSelectionUpdate()
{
    const ItemList selection = shapeView() ? shapeView()->selectedItemArray() : ItemList();
    updateCurrentItem(selection.size() == 1 ? selection.front() : nullptr);
}

// Stores the current item and brings the item bar in line with it; null hides the bar.
void MenuEditViewControllerImp::updateCurrentItem(const std::shared_ptr<DVDPageItem> &item)
{
    m_currentItem = item;
    if (m_itemControlView) {
        // The bar must know the item before its frame is worked out, since
        // updateItemControlViewFrame asks it for gotoSubMenuEnable to find its size.
        m_itemControlView->setCurrentItem(item);
        m_itemControlView->flushControlViewButtonEnable();
        if (item) {
            m_itemControlView->raise();
            updateItemControlViewFrame();
            m_itemControlView->show();
        } else {
            m_itemControlView->hide();
        }
    }
    displayCanvasView();
}

// Empties the shape view's selection, then runs shapeViewSelectionUpdate itself, so that
// m_currentItem is null and the bar hidden when this returns.
void MenuEditViewControllerImp::clearShapeViewSelection()
{
    if (shapeView())
        shapeView()->setSelectedItemArray({});
    displayCanvasView();
    shapeViewSelectionUpdate();
}

// Places the bar 5 units from the item, below it if it fits there, else above, else below after
// all. In design coordinates y grows upwards. With an item 40 high centred at y 100 and a bar 30
// high, the lower place is centred at 100 - 20 - 15 - 5 = 60. Centred at y 30 it would be at -10,
// outside a canvas starting at 0, so the bar goes above, centred at 70.
QRectF MenuEditViewControllerImp::itemControlFrame(
    const QRectF &itemFrame, bool withSubMenu, const QRectF &canvas)
{
    const QSizeF bar = ItemControlView::barSize(withSubMenu);
    const QPointF c = itemFrame.center();
    // The fit test allows 200 units beyond the left and right edges but none vertically, so a bar
    // slightly too wide at the side does not flip to the other place. The chosen frame then goes
    // through boundInCanvasLimit with the real canvas.
    const QRectF limit = canvas.adjusted(-200, 0, 200, 0);
    // A rectangle lies wholly inside the limit when intersecting the two gives the rectangle back
    // unchanged.
    const auto inside = [&limit](const QRectF &r) { return limit.intersected(r) == r; };
    const QRectF below = CommonFunction::rectForCenter(
        QPointF(c.x(), c.y() - itemFrame.height() / 2 - bar.height() / 2 - 5), bar);
    const QRectF above = CommonFunction::rectForCenter(
        QPointF(c.x(), c.y() + itemFrame.height() / 2 + bar.height() / 2 + 5), bar);
    const QRectF chosen = inside(below) ? below : inside(above) ? above : below;
    return DVDPageItemSlots::boundInCanvasLimit(chosen, canvas);
}

void MenuEditViewControllerImp::updateItemControlViewFrame()
{
    if (!m_itemControlView || !m_canvas)
        return;
    const QRectF frame = itemControlFrame(m_currentItem ? m_currentItem->frame() : QRectF(),
        m_itemControlView->gotoSubMenuEnable(), menuCanvasRect());
    // The bar receives its frame twice: in design units, and as designTransform maps it for the
    // canvas.
    m_itemControlView->setDesignFrame(frame, m_canvas->designTransform().mapRect(frame));
}

// --- aspect, menus and the play button ---

double MenuEditViewControllerImp::aspectShift()
{
    // Half the difference of the design widths as the wide canvas sees the narrow one:
    // (854 - 854 x 0.75) / 2. The same figure both ways, so a round trip comes back.
    return (854.0 - 854.0 * 0.75) / 2;
}

// Moves the project from the shape in m_lastTimeAspect to the one in m_aspectIndex: the disc, the
// item frames, the page backgrounds, the slideshow editor and the clips' output size.
void MenuEditViewControllerImp::aspectChangedAction()
{
    // Choosing the same shape again must stop here, or each choice would shift the items once
    // more.
    if (m_aspectIndex == m_lastTimeAspect)
        return;
    const auto disc = dvd();
    if (!disc)
        return;
    const auto pages = disc->pageArray();
    // The disc takes the new shape before menuCanvasRect is read below, so the items are bounded
    // by the new canvas and not the old one.
    disc->setAspectType(m_aspectIndex);
    // Going from 4:3 (index 0) to 16:9 adds 106.75 to x, and going back subtracts it: an item at x
    // 100 moves to 206.75 and returns to 100, unless boundInCanvasLimit had to move it.
    const double shift = m_lastTimeAspect == 0 ? aspectShift() : -aspectShift();
    if (m_canvas)
        m_canvas->updateViewBoundsWhenMenuPageChanged();
    // The item bar was placed for the old frames, so the selection is dropped before they move.
    clearShapeViewSelection();
    const QRectF canvas = menuCanvasRect();
    for (const auto &page : pages) {
        for (const auto &item : page->itemArray())
            item->setFrame(
                DVDPageItemSlots::boundInCanvasLimit(item->frame().translated(shift, 0), canvas));
        page->changedBackgroundImageCropRectIfAspectChanged();
    }
    // Updated after the loop, because the direction of the shift was taken from the old value.
    m_lastTimeAspect = m_aspectIndex;
    // The slideshow preview takes the new shape from its next opening.
    if (const auto slideshowEditor = ControllerFunction::imageEditController())
        slideshowEditor->setEnumDisplayRatio(int(m_aspectIndex));
    // Every clip takes the new output size.
    if (const auto content = ControllerFunction::appDelegate().dateResource()) {
        for (const auto &listPage : content->dvdPageArray())
            for (const auto &title : listPage->titleDataArray())
                for (const auto &media : title->mediaDataArray()) {
                    // For a clip with chapters the size is set on each chapter's movie instead of
                    // the clip's own.
                    if (media->hasSubMedia()) {
                        for (const auto &chapter : media->subMediaArray())
                            disc->changeVideoOutputSizeWithVCMovie(chapter->vcmovie());
                    } else {
                        disc->changeVideoOutputSizeWithVCMovie(media->vcmovie());
                    }
                }
    }
    if (const auto window = ControllerFunction::mainController()) {
        window->b_updateDVDMenuMenuRender();
        window->changeCapacityValue();
    }
    markDocumentEdited();
}

void MenuEditViewControllerImp::showNoMenuState()
{
    // Brings the cover and the controls in line with m_useNoMenu, which the caller sets first.
    // Aspect Ratio, No Menu and Video List stay usable, so the user can turn the menus on again.
    coverCanvas(m_noMenuView, m_canvas, m_useNoMenu);
    // Without menus the page is not on the disc: nothing may change it behind the cover.
    for (QPushButton *button : std::initializer_list<QPushButton *> {
             m_addTextButton, m_pictureButton, m_musicButton, m_playModeButton })
        if (button)
            button->setEnabled(!m_useNoMenu);
    // The items too: no click or key reaches the shape view or the item bar.
    if (m_canvas)
        m_canvas->setEnabled(!m_useNoMenu);
    // The arrows read m_useNoMenu themselves, so they need only a refresh.
    updateLastNextPageButton();
}

void MenuEditViewControllerImp::noMenuCheckButtonAction()
{
    // Cleared first, so that no item stays selected, and thus open to the Delete command, behind
    // the cover.
    clearShapeViewSelection();
    showNoMenuState();
    // The disc gets the flag before the capacity is recomputed, so the new estimate can take it
    // into account.
    if (const auto disc = dvd())
        disc->setUseNoMenu(m_useNoMenu);
    if (m_backdrop)
        m_backdrop->update();
    if (const auto window = ControllerFunction::mainController())
        window->changeCapacityValue();
    markDocumentEdited();
}

void MenuEditViewControllerImp::b_updateDVDButtonsWithShowPlayButtonStatusChanged()
{
    // Follows a change of the play button setting made in the play mode dialog, which calls this
    // as its handler.
    const auto disc = dvd();
    if (!disc)
        return;
    const ItemList selection = shapeView() ? shapeView()->selectedItemArray() : ItemList();
    const bool playSelected = std::any_of(selection.begin(), selection.end(),
        [](const auto &item) { return item->type() == DVDPageItem::PlayButton; });
    // When play buttons have been turned off, a selection containing one is emptied as a whole,
    // other items included, so the item bar does not stay on a button that is no longer shown.
    if (!disc->showPlayButton() && playSelected) {
        shapeView()->setSelectedItemArray({});
        updateCurrentItem(nullptr);
    }
    DVDMenuStructure::updatePreNextButtonForDVDPageArray(*disc);
    displayCanvasView();
    markDocumentEdited();
}

// --- delete and the alerts ---

bool MenuEditViewControllerImp::hasSelectAndSelectedAllPageItemText() const
{
    // The test for an empty selection is needed because all_of is true for an empty range, which
    // would count as "all texts" here.
    const ItemList selection = shapeView() ? shapeView()->selectedItemArray() : ItemList();
    return !selection.empty()
        && std::all_of(selection.begin(), selection.end(),
            [](const auto &item) { return item->type() == DVDPageItem::StaticText; });
}

// Deletes the selection only when it consists of static texts. One text selected together with a
// title removes nothing and brings up the alert; an empty selection does nothing.
void MenuEditViewControllerImp::deleteCurrentTextItem()
{
    const ItemList selection = shapeView() ? shapeView()->selectedItemArray() : ItemList();
    if (hasSelectAndSelectedAllPageItemText()) {
        if (m_currentMenu) {
            for (const auto &item : selection) {
                // Works on a copy of the page's list and hands it back through setItemArray. The
                // loop runs over the selection's own copy, so it is not disturbed.
                auto items = m_currentMenu->itemArray();
                items.erase(std::remove(items.begin(), items.end(), item), items.end());
                m_currentMenu->setItemArray(std::move(items));
            }
        }
        displayCanvasView();
        // Once the items are off the page the shape view must let go of them too.
        clearShapeViewSelection();
        updateCurrentItem(nullptr);
        markDocumentEdited();
        return;
    }
    if (!selection.empty())
        b_showAlertMenuEditCanNotDeleteOrDragIn();
}

// Serves both a refused delete and a refused drop, and chooses its message by the selection. A
// play button takes precedence; with nothing selected, as can happen on a drop, the Video List
// message is shown.
void MenuEditViewControllerImp::b_showAlertMenuEditCanNotDeleteOrDragIn()
{
    const ItemList selection = shapeView() ? shapeView()->selectedItemArray() : ItemList();
    const auto holds = [&selection](int64_t type) {
        return std::any_of(selection.begin(), selection.end(),
            [type](const auto &item) { return item->type() == type; });
    };
    if (holds(DVDPageItem::PlayButton)) {
        showAlert(QStringLiteral("You need click \"Play Setting\" button to add/remove play "
                                 "button ."),
            QStringLiteral("Goto Play Setting"), [this] { showPlayModeWindowAction(); });
        return;
    }
    // The page's previous and next buttons bring no message, even when a title is selected along
    // with them.
    if (holds(DVDPageItem::PreviousButton) || holds(DVDPageItem::NextButton))
        return;
    showAlert(QStringLiteral("You need go to \"Video List\" then add or delete DVD video?"),
        QStringLiteral("Goto Video List"), [this] { editModeChangedAction(); });
}

// A presenter set here replaces the message box. It receives the callback and has to run it itself
// when the default button is chosen.
void MenuEditViewControllerImp::setAlertPresenter(AlertPresenter presenter)
{
    m_alertPresenter = std::move(presenter);
}

void MenuEditViewControllerImp::showAlert(
    const QString &message, const QString &defaultButton, std::function<void()> onDefault)
{
    if (m_alertPresenter) {
        m_alertPresenter(message, defaultButton, std::move(onDefault));
        return;
    }
    QWidget *parent = m_view ? m_view->window() : nullptr;
    // The box is opened without waiting: open() returns at once, so the box lives on the heap and
    // deletes itself on closing, and the callback is moved into the handler below.
    auto *box
        = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAccessibleName(message);
    QPushButton *chosen = box->addButton(defaultButton, QMessageBox::AcceptRole);
    chosen->setAccessibleName(defaultButton);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    box->setDefaultButton(chosen);
    connect(
        box, &QMessageBox::finished, this, [box, chosen, onDefault = std::move(onDefault)](int) {
            // Decides by the button clicked, not by the result code; Cancel or Escape ends the
            // alert without running the callback.
            if (box->clickedButton() == chosen && onDefault)
                onDefault();
        });
    box->open();
}

// Goes through the window when there is one, so that its own edited mark follows; otherwise the
// project's roots are marked directly.
void MenuEditViewControllerImp::markDocumentEdited()
{
    if (const auto window = ControllerFunction::mainController())
        window->setDocumentEdited(true);
    else
        ControllerFunction::appDelegate().setDocumentEdited(true);
}

void MenuEditViewControllerImp::editModeChangedAction()
{
    if (const auto window = ControllerFunction::mainController())
        window->editModeChangedAction();
}

void MenuEditViewControllerImp::showPlayModeWindowAction()
{
    const auto dvd = ControllerFunction::appDelegate().dvd();
    if (!dvd || !m_view)
        return;
    // The dialog is made at first use and then reused, so its handler and the repaint on closing
    // are connected once.
    if (!m_playModeWindow) {
        m_playModeWindow = new PlayModeWindowController(m_view->window());
        m_playModeWindow->setShowPlayButtonChangedHandler(
            [this] { b_updateDVDButtonsWithShowPlayButtonStatusChanged(); });
        connect(m_playModeWindow, &QDialog::finished, this,
            &MenuEditViewControllerImp::displayCanvasView);
    }
    // The disc is passed at each showing, since another project may have been opened since the
    // dialog was made.
    m_playModeWindow->showForDVD(dvd, m_view->window());
}

void MenuEditViewControllerImp::showBackgroundPictureWindowAction()
{
    const ProjectRoots &roots = ControllerFunction::appDelegate();
    const auto dvd = roots.dvd();
    // The picture belongs to a page, so this needs a current page as well as a disc, unlike the
    // play mode dialog.
    if (!dvd || !m_currentMenu || !m_view)
        return;
    if (!m_pictureWindow) {
        m_pictureWindow = new BackgroundPictureWindowController(m_view->window());
        connect(m_pictureWindow, &QDialog::finished, this,
            &MenuEditViewControllerImp::displayCanvasView);
    }
    m_pictureWindow->showForPage(dvd, m_currentMenu, roots.dvdLibSource(), m_view->window());
}

void MenuEditViewControllerImp::showBackgroundMusicWindowAction()
{
    const auto dvd = ControllerFunction::appDelegate().dvd();
    if (!dvd || !m_currentMenu || !m_view)
        return;
    if (!m_musicWindow) {
        m_musicWindow = new BackgroundMusicWindowController(m_view->window());
        connect(
            m_musicWindow, &QDialog::finished, this, &MenuEditViewControllerImp::displayCanvasView);
    }
    // The reused dialog is given the current page each time, so it does not keep working on the
    // page of its last showing.
    m_musicWindow->showForPage(dvd, m_currentMenu, m_view->window());
}
