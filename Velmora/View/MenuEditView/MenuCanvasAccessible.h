#pragma once

#include <QAccessibleWidget>

#include <map>
#include <memory>

class DVDPageItem;
class MenuEditShapeView;

// The menu canvas on the accessibility bus: the shape layer is a canvas whose children are
// the page's items in reading order, each with its role (a button, a text, a title's
// picture), its name (the words it shows, or what it is) and its place on the screen.
// Made by the accessibility factory that install() registers. GUI thread only.
class MenuCanvasAccessible : public QAccessibleWidget
{
public:
    explicit MenuCanvasAccessible(MenuEditShapeView *view);
    ~MenuCanvasAccessible() override;

    // Registers the factory once; later calls do nothing.
    static void install();
    // The name an item goes by: its text's words, else the name of the title or clip it
    // plays, else what kind of item it is.
    static QString itemName(const DVDPageItem &item);
    static QAccessible::Role itemRole(const DVDPageItem &item);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    MenuEditShapeView *view() const;

private:
    // One interface per item, kept while the canvas's interface lives; by id, since the
    // accessibility cache owns them.
    mutable std::map<const DVDPageItem *, QAccessible::Id> m_children;
};
