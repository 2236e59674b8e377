/*
 * Gives the application object an accessible interface whose children are just the windows on
 * screen. install() registers a factory and discards an interface made earlier, so that the next
 * query reaches the factory. Count, child and index are all worked out from shownWindows(), so
 * they number the windows alike.
 */
#include "AppTheme/AccessibleApplication.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

namespace {
QAccessibleInterface *applicationFactory(const QString &, QObject *object)
{
    if (object && object == QCoreApplication::instance())
        return new AccessibleApplication;
    // Null lets Qt go on to its other factories for this object.
    return nullptr;
}

bool onScreen(const QAccessibleInterface *window)
{
    QObject *object = window->object();
    if (const auto *widget = qobject_cast<const QWidget *>(object))
        return widget->isVisible();
    if (const auto *handle = qobject_cast<const QWindow *>(object))
        return handle->isVisible();
    return !window->state().invisible;
}
} // namespace

void AccessibleApplication::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(applicationFactory);
        // The bridge may have read the application already: the next query makes ours.
        QAccessibleInterface *made
            = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
        // Qt caches interfaces, so one made before the factory was registered would otherwise keep
        // being returned.
        if (made && !dynamic_cast<AccessibleApplication *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        return true;
    }();
    (void)installed;
}

QList<QAccessibleInterface *> AccessibleApplication::shownWindows() const
{
    QList<QAccessibleInterface *> shown;
    // The base class must be named here and below: the overrides call shownWindows() and would
    // recurse without end.
    const int all = QAccessibleApplication::childCount();
    for (int i = 0; i < all; ++i) {
        QAccessibleInterface *window = QAccessibleApplication::child(i);
        if (window && onScreen(window))
            shown.append(window);
    }
    return shown;
}

int AccessibleApplication::childCount() const
{
    return int(shownWindows().size());
}

QAccessibleInterface *AccessibleApplication::child(int index) const
{
    // The list is rebuilt for each call, so an index holds only until a window is shown or hidden;
    // one out of range gives null.
    return shownWindows().value(index);
}

int AccessibleApplication::indexOfChild(const QAccessibleInterface *child) const
{
    // Gives -1 for a hidden window; the cast only serves the pointer comparison.
    return int(shownWindows().indexOf(const_cast<QAccessibleInterface *>(child)));
}
