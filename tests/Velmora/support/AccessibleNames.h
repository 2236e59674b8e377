#pragma once

#include <QAccessible>
#include <QStringList>
#include <QWidget>

// The class names of the controls below window that a person can reach (they take focus)
// but a screen reader cannot name: no visible text and no accessible name.
inline QStringList unnamedControls(QWidget &window)
{
    QStringList unnamed;
    for (QWidget *control : window.findChildren<QWidget *>()) {
        if (control->focusPolicy() == Qt::NoFocus || !control->isVisibleTo(&window))
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        if (!accessible || accessible->text(QAccessible::Name).isEmpty())
            unnamed << QString::fromLatin1(control->metaObject()->className());
    }
    return unnamed;
}
