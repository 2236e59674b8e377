/*
 * Labels and lays out the bar's two buttons from the item it holds, and works out where a dialog
 * opens beside that item. Storing an item changes nothing on screen by itself: the label follows
 * on flushControlViewButtonEnable, and both that call and setDesignFrame lay the buttons out
 * again. Button positions are kept in design units and scaled to the widget's present width.
 */
#include "View/MenuEditView/ItemControlView.h"

#include "AppExtention/Convert/DVDPageItem.h"
#include "View/MenuEditView/MenuEditCanvasView.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

constexpr double buttonY = 5;
constexpr double buttonHeight = 30;
constexpr double editButtonWidth = 110;
constexpr double subMenuButtonWidth = 138;

} // namespace

ItemControlView::ItemControlView(QWidget *parent)
    : QWidget(parent)
    , m_editButton(new QPushButton(QStringLiteral("Edit"), this))
    , m_menuButton(new QPushButton(QStringLiteral("Go to Sub Menu"), this))
{
    setAccessibleName(QStringLiteral("Item bar"));
    m_editButton->setAccessibleName(QStringLiteral("Edit"));
    m_menuButton->setAccessibleName(QStringLiteral("Go to Sub Menu"));
    connect(m_editButton, &QPushButton::clicked, this, [this] {
        if (onEdit)
            onEdit();
    });
    connect(m_menuButton, &QPushButton::clicked, this, [this] {
        if (onGotoSubMenu)
            onGotoSubMenu();
        // The callback may have changed the current item, so the label and layout are rebuilt from
        // the item held now.
        flushControlViewButtonEnable();
    });
    hide();
}

ItemControlView::~ItemControlView() = default;

QString ItemControlView::controlEditTitle(const DVDPageItem *item)
{
    if (item && (item->type() == DVDPageItem::Title || item->type() == DVDPageItem::TextTitle))
        return QStringLiteral("Edit Frame");
    if (item && item->type() == DVDPageItem::StaticText)
        return QStringLiteral("Edit Text");
    return QStringLiteral("Edit");
}

bool ItemControlView::controlGotoSubMenuEnable(const DVDPageItem *item)
{
    return item && item->type() != DVDPageItem::StaticText && item->hasSubPage();
}

QSizeF ItemControlView::barSize(bool withSubMenu)
{
    return withSubMenu ? QSizeF(257, 40) : QSizeF(117, 40);
}

void ItemControlView::setCurrentItem(std::shared_ptr<DVDPageItem> item)
{
    // The buttons go on showing the previous item until flushControlViewButtonEnable runs.
    m_item = std::move(item);
}

void ItemControlView::flushControlViewButtonEnable()
{
    const QString title = editTitle();
    m_editButton->setText(title);
    m_editButton->setAccessibleName(title);
    flushButtonFrameInView();
}

void ItemControlView::setDesignFrame(const QRectF &frame, const QRectF &widgetFrame)
{
    m_designFrame = frame;
    setGeometry(widgetFrame.toAlignedRect());
    flushButtonFrameInView();
}

void ItemControlView::flushButtonFrameInView()
{
    const bool sub = gotoSubMenuEnable();
    // One scale, taken from the widths, serves both axes. A frame 257 wide shown at 514 pixels
    // gives 2, so the edit button lands at 6, 10 with size 220 x 60. Before a frame is set the
    // scale is 1.
    const double scale = m_designFrame.width() > 0 ? width() / m_designFrame.width() : 1.0;
    const auto place = [scale](QPushButton *button, double x, double w) {
        button->setGeometry(
            QRectF(x * scale, buttonY * scale, w * scale, buttonHeight * scale).toAlignedRect());
    };
    place(m_editButton, editButtonX(sub), editButtonWidth);
    m_menuButton->setVisible(sub);
    if (sub)
        place(m_menuButton, subMenuButtonX(), subMenuButtonWidth);
    update();
}

float ItemControlView::dialogOriginX(
    const QRectF &itemOnScreen, float screenWidth, float dialogWidth)
{
    // With a dialog 600 wide on a screen 1920 wide the limit is 1320: an item at 100, 200 wide,
    // gives 350, while one at 1200 would give 1450 and is held to 1320.
    const float wanted = float(itemOnScreen.x() + 50 + itemOnScreen.width());
    const float limit = screenWidth - dialogWidth;
    return std::min(wanted, limit);
}

QRectF ItemControlView::currentItemOnScreen() const
{
    const auto *canvas = qobject_cast<const MenuEditCanvasView *>(parentWidget());
    if (!m_item || !canvas)
        return {};
    const QRectF inCanvas = canvas->designTransform().mapRect(m_item->frame());
    return inCanvas.translated(canvas->mapToGlobal(QPointF(0, 0)));
}

void ItemControlView::resetWndFrame(QWidget *window) const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!window || !m_item || !screen)
        return;
    const QRect frame = window->frameGeometry();
    const float x = dialogOriginX(
        currentItemOnScreen(), float(screen->geometry().width()), float(frame.width()));
    int y = frame.y();
    // Qt sets WA_Moved on an explicit move, including the one below, so the main window's top
    // counts only for the first placement and later calls keep the y.
    if (!window->testAttribute(Qt::WA_Moved))
        if (const QWidget *main = this->window())
            y = main->frameGeometry().top() + 60;
    window->move(int(x), y);
}
