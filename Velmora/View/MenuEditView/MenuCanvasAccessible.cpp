/*
 * Presents the canvas's items, which are not widgets, as accessible children of the shape view.
 * The factory makes one canvas interface per view; child() then makes an item's interface on first
 * request and caches its id. Indexes refer to the view's reading order at the time of the call, so
 * child(), indexOfChild() and focusChild() agree only while that order stands. Item interfaces
 * hold weak references and turn invalid by themselves, and child() replaces a stale one when it
 * meets it.
 */
#include "View/MenuEditView/MenuCanvasAccessible.h"

#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/MediaData.h"
#include "View/MenuEditView/MenuEditShapeView.h"
#include "View/MenuEditView/TextItem/EffectTextImage.h"

#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace {

// One item of the canvas; invalid once its item or the canvas is gone.
class MenuItemAccessible : public QAccessibleInterface
{
public:
    MenuItemAccessible(MenuEditShapeView *view, const std::shared_ptr<DVDPageItem> &item)
        : m_view(view)
        , m_item(item)
    {
    }

    bool isValid() const override { return m_view && !m_item.expired(); }
    // An item has no QObject behind it, so Qt cannot find its interface through one; child()
    // registers it by hand instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> relations(
        QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const auto item = m_item.lock();
        // Only the name is answered; a description, value or help request gets an empty string.
        if (!item || t != QAccessible::Name)
            return {};
        return MenuCanvasAccessible::itemName(*item);
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        const auto item = m_item.lock();
        if (!item || !m_view)
            return {};
        // The item's frame is in design units, so it goes through the canvas transform first.
        // Moving to screen coordinates then shifts only the corner and leaves the size alone.
        const QRect local = m_view->designTransform().mapRect(item->frame()).toAlignedRect();
        return QRect(m_view->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override
    {
        const auto item = m_item.lock();
        return item ? MenuCanvasAccessible::itemRole(*item) : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.selectable = true;
        const auto item = m_item.lock();
        if (!item || !m_view)
            return state;
        const auto selected = m_view->selectedItemArray();
        state.selected = std::find(selected.begin(), selected.end(), item) != selected.end();
        // Keyboard focus stays with the view, so an item counts as focused only when it is the
        // sole selection and the view has focus. focusChild() applies the same rule; change both
        // together.
        state.focused = state.selected && selected.size() == 1 && m_view->hasFocus();
        return state;
    }

    // The lock ends on return, so the pointer serves for comparing identity, as indexOfChild()
    // does, and not for keeping.
    const DVDPageItem *item() const { return m_item.lock().get(); }

private:
    QPointer<MenuEditShapeView> m_view;
    // Weak, so that an interface held by the accessibility cache does not keep a deleted item
    // alive.
    std::weak_ptr<DVDPageItem> m_item;
};

QAccessibleInterface *canvasFactory(const QString &className, QObject *object)
{
    // Qt may ask with the name of each class in the object's inheritance chain, so only the exact
    // name is answered; null lets it go on looking.
    if (className == QLatin1String("MenuEditShapeView"))
        if (auto *view = qobject_cast<MenuEditShapeView *>(object))
            return new MenuCanvasAccessible(view);
    return nullptr;
}

} // namespace

MenuCanvasAccessible::MenuCanvasAccessible(MenuEditShapeView *view)
    : QAccessibleWidget(view, QAccessible::Canvas)
{
}

MenuCanvasAccessible::~MenuCanvasAccessible()
{
    // The cache owns the interfaces and may have dropped some already, so each id is looked up
    // before it is deleted.
    for (const auto &[item, id] : m_children)
        if (QAccessible::accessibleInterface(id))
            QAccessible::deleteAccessibleInterface(id);
}

void MenuCanvasAccessible::install()
{
    // A local static's initialiser runs once, which keeps the factory from being registered twice.
    static const bool installed = [] {
        QAccessible::installFactory(&canvasFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString MenuCanvasAccessible::itemName(const DVDPageItem &item)
{
    // simplified() trims and joins lines, so a text of "My" and "Film" on two lines reads "My
    // Film". A text of blanks alone becomes empty and falls through to the media's name.
    if (const auto text = item.textSource())
        if (const QString words = text->textString().simplified(); !words.isEmpty())
            return words;
    // A title's picture goes by the name of the title or clip it plays.
    const auto media = item.media();
    if (const auto title = std::dynamic_pointer_cast<DVDTitleData>(media);
        title && !title->name().isEmpty())
        return title->name();
    if (const auto clip = std::dynamic_pointer_cast<MediaData>(media);
        clip && !clip->name().isEmpty())
        return clip->name();
    switch (item.type()) {
    case DVDPageItem::PlayButton:
        return QStringLiteral("Play");
    case DVDPageItem::PreviousButton:
        return QStringLiteral("Previous");
    case DVDPageItem::NextButton:
        return QStringLiteral("Next");
    case DVDPageItem::StaticText:
        return QStringLiteral("Text");
    default:
        return QStringLiteral("Title");
    }
}

QAccessible::Role MenuCanvasAccessible::itemRole(const DVDPageItem &item)
{
    switch (item.type()) {
    case DVDPageItem::PlayButton:
    case DVDPageItem::PreviousButton:
    case DVDPageItem::NextButton:
        return QAccessible::Button;
    case DVDPageItem::StaticText:
    case DVDPageItem::TextTitle:
        return QAccessible::StaticText;
    default:
        // A title opens its title or chapter when the disc plays.
        return QAccessible::Link;
    }
}

MenuEditShapeView *MenuCanvasAccessible::view() const
{
    // The constructor accepts only a MenuEditShapeView, so the static cast holds.
    return static_cast<MenuEditShapeView *>(widget());
}

int MenuCanvasAccessible::childCount() const
{
    return int(view()->readingOrderItems().size());
}

QAccessibleInterface *MenuCanvasAccessible::child(int index) const
{
    const auto items = view()->readingOrderItems();
    if (index < 0 || index >= int(items.size()))
        return nullptr;
    const auto &item = items[size_t(index)];
    // The key is a bare address, which a new item can reuse after an old one is freed. isValid()
    // catches this, since the old interface's weak reference has expired; the entry is then
    // dropped and made afresh.
    if (const auto found = m_children.find(item.get()); found != m_children.end()) {
        QAccessibleInterface *known = QAccessible::accessibleInterface(found->second);
        if (known && known->isValid())
            return known;
        if (known)
            QAccessible::deleteAccessibleInterface(found->second);
        m_children.erase(found);
    }
    auto *made = new MenuItemAccessible(view(), item);
    // Registering hands ownership to the accessibility cache, so only the id is kept here.
    m_children[item.get()] = QAccessible::registerAccessibleInterface(made);
    return made;
}

int MenuCanvasAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // An interface of another kind, or null, fails the cast and gives -1.
    const auto *known = dynamic_cast<const MenuItemAccessible *>(child);
    if (!known)
        return -1;
    const auto items = view()->readingOrderItems();
    const auto found = std::find_if(items.begin(), items.end(),
        [known](const auto &item) { return item.get() == known->item(); });
    return found == items.end() ? -1 : int(found - items.begin());
}

QAccessibleInterface *MenuCanvasAccessible::childAt(int x, int y) const
{
    // The last in reading order that holds the point: items drawn later lie on top.
    for (int i = childCount() - 1; i >= 0; --i)
        if (QAccessibleInterface *item = child(i); item && item->rect().contains(x, y))
            return item;
    return nullptr;
}

QAccessibleInterface *MenuCanvasAccessible::focusChild() const
{
    const auto selected = view()->selectedItemArray();
    if (selected.size() != 1 || !view()->hasFocus())
        return nullptr;
    const auto items = view()->readingOrderItems();
    // The selected item is turned into its reading-order index so that child() returns the same
    // cached interface that other callers get. A selected item outside that order gives null.
    const auto found = std::find(items.begin(), items.end(), selected.front());
    return found == items.end() ? nullptr : child(int(found - items.begin()));
}
